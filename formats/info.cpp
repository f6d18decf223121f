/*
 * Resets a record by moving a default-built Info over it, carrying across only its type and
 * cross-reference scratch.
 */
#include "formats/info.h"

#include <utility>

namespace formats {

void ClearInfo(Info& info) {
    Info fresh;
    fresh.FileType = info.FileType;
    fresh.CurEntry = info.CurEntry;
    fresh.XRefEntries = std::move(info.XRefEntries);
    info = std::move(fresh);
}

}  // namespace formats
