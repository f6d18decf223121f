#pragma once
// The EXIF tag table: one process-wide definition list, built on first use
// and never changed afterwards, so every tag and reader may keep pointers
// into it.

#include <string_view>

#include "imagemeta/tags/tag_def_list.h"

namespace imagemeta {

// The table (218 rows: IFD0, IFD1, Exif, GPS and Interoperability).
const TTagDefList& ExifTagDefs();
// Makes sure the table exists; it is built once and never rebuilt.
void BuildExifTagDefs();
const TTagDef* FindExifTagDef(TagId id);
const TTagDef* FindExifTagDefByName(std::string_view name);
const TTagDef* FindExifTagDefByNumber(uint16_t tagNumber);

}  // namespace imagemeta
