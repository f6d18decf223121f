#pragma once
// What a reader or writer of the formats is told by its caller. The formats
// read no settings: the application makes these from its own and passes them
// down. The defaults are those of the settings.

#include "formats/tag_list.h"

namespace formats {

struct ReadOptions {
    // The separator a reader joins keywords with that the document keeps one
    // by one (OpenDocument's keyword elements, the entries of an XMP
    // packet's keyword list); one of kTagSeparators.
    char Separator = kDefaultTagSeparator;
    // In a PDF file with a cross-reference stream, the Info dictionary only
    // fills what the XMP packet lacks; off, it wins there too.
    bool XmlPrio = true;
    // False: a reader may stop once it has the keywords.
    bool ReadAll = true;
};

struct WriteOptions {
    // The PDF and office writers stamp the time of the write as the
    // document's modification date; off, the date read is kept.
    bool ChangeModifyDate = true;
};

}  // namespace formats
