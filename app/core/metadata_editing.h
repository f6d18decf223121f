#pragma once
// Showing and editing every metadata field of one document: the rows each
// kind of document shows, the comparison that decides whether anything is
// written, and the command itself with the editing window and the writer
// passed in.

#include <functional>
#include <string>
#include <vector>

#include "app/core/metadata_io.h"
#include "app/index/catalog.h"
#include "formats/info.h"
#include "platform/file_outcome.h"

namespace app {

enum class MetaField {
    Title,
    Subject,
    Author,
    Creator,
    Producer,
    Tags,
    CreationDate,
    ModDate,
    Comments,
    Category,
    Artist,
    Album,
    Year,
};

struct MetaRow {
    MetaField field;
    const char* key;                     // the key's English text ("Title", "Date of creation" ...)
    std::string formats::Info::*member;  // the field shown in the row
};

// The rows of a kind of document: PDF and OOXML 8, OpenDocument 6, MP3 5;
// none for a JPEG picture or an unknown kind.
std::vector<MetaRow> RowsFor(int32_t FileType);
// True when the two records agree, exactly, in every field the editor shows.
bool SameMetaData(const formats::Info& A, const formats::Info& B);

// Shows the record's rows in a window and leaves the edited values in it.
using MetaDataEditStep = std::function<void(formats::Info&)>;

struct MetaDataEditing {
    const DocumentRules& rules;
    Catalog& catalog;
    MetaDataEditStep edit;
    const DocumentIo& io = FormatsIo();  // the session's in the window
};

// A value the document does not hold as it was entered: the format cut it
// (an MP3 field holds 30 bytes, its year 4) or could not keep it.
struct ValueNotStored {
    MetaField field;
    std::string entered;
    std::string stored;
};

struct FullMetaDataResult {
    enum Kind {
        JpgRefused,   // "This function is not available for JPG files."
        Vanished,     // the document is no longer there
        Unreadable,   // reading it failed (detail)
        NoFields,     // a kind without rows: no window
        Unchanged,    // nothing edited: nothing written
        Written,      // written, index up to date with what the file holds
        WriteFailed,  // not written (outcome says why); index and backups as they were
    } kind = Unchanged;
    std::string file;
    std::string detail;
    platform::FileOutcome outcome;  // why, for Vanished, Unreadable and WriteFailed
    // Written: the edited values the document does not hold as entered.
    std::vector<ValueNotStored> notStored;
};

// Reads the document, lets `with.edit` change a copy of its record and,
// when something changed, trims the tag text and rewrites the document
// (RewriteDocument: backup, write, read back, index). The write replaces the
// document only while it is the very file read when the window opened: one
// that another program changed meanwhile is WriteFailed, Changed. Every field of the
// record is written, an emptied one as empty. Afterwards each edited value is
// compared with what the document holds (tags as tags; dates, which the
// writers may stamp or reformat, are left out).
FullMetaDataResult ShowFullMetaData(const std::string& FileName, const MetaDataEditing& with);

}  // namespace app
