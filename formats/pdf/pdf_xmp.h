#pragma once
// ParseXmp: locates the XMP packet of the catalog's /Metadata object during a
// PDF read, records where it lies and whether it can be rewritten in place,
// and takes the document texts from it.

#include "formats/pdf/xmp_packet.h"

namespace formats {

struct PdfReadState;

// Reads the packet of s.info.MetadataObj; the texts found go to `values`.
void ParseXmp(PdfReadState& s, XmpValues& values);

}  // namespace formats
