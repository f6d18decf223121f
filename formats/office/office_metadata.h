#pragma once
// The metadata of office documents: OOXML packages (DOCX, XLSX, PPTX; the
// core-properties part "docProps/core.xml") and OpenDocument packages (ODT,
// ODS, ODP, ODG; the part "meta.xml"), carried between the package and Info.
//
// Readers take only the metadata part from the package, in memory; writers
// replace that one part and write the new package beside the document before
// it replaces the original (see office_package.h).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/info.h"
#include "formats/office/metadata_parts.h"
#include "formats/options.h"
#include "platform/clock.h"
#include "platform/file_outcome.h"

namespace formats {

// Fill `info` (reset first, FileType 1 or 2) from the document's metadata
// part; a package without one gives the reset record. An OOXML package
// without "docProps/core.xml" is read from the part its relationships name as
// the core properties, if any. A file that is not a usable package raises
// before the record is touched; a damaged part raises after the reset. A
// document protected by a password raises PasswordError. With ReadAll false
// a reader stops at the keywords.
void ReadDocxInfo(Info& info, const std::string& FileName, const ReadOptions& options);
void ReadOdfInfo(Info& info, const std::string& FileName, const ReadOptions& options);

// Write the fields of `info` into the document's metadata part, stamping the
// time of `clock` as the modification date when ChangeModifyDate is on. A
// package without a metadata part gets one, named in the package's lists as
// office programs name it (see package_manifest.h). Done when the document
// was replaced by its new package; otherwise the document is unchanged and
// the outcome says why: not a usable package or a damaged metadata part
// (Damaged), protected by a password (Encrypted), no list that could name a
// new metadata part (NoMetadata), read-only, missing, a folder, or the new
// package could not be written.
platform::FileOutcome WriteDocxInfo(const std::string& FileName, Info info, const WriteOptions& options,
                                    const platform::Clock& clock = platform::SystemClock());
platform::FileOutcome WriteOdfInfo(const std::string& FileName, Info info, const WriteOptions& options,
                                   const platform::Clock& clock = platform::SystemClock());

// The same readers over a package already in memory.
void ReadDocxInfoFrom(Info& info, std::span<const uint8_t> package, const std::string& FileName,
                      const ReadOptions& options);
void ReadOdfInfoFrom(Info& info, std::span<const uint8_t> package, const std::string& FileName,
                     const ReadOptions& options);

// The metadata part `part` with the fields of `info` written into it (the
// writers' edit, without the package). `info.ModDate` is taken as it is:
// the writers stamp it first when ChangeModifyDate is on.
std::string EditDocxCorePart(std::string_view part, const Info& info, const std::string& FileName);
std::string EditOdfMetaPart(std::string_view part, const Info& info, const std::string& FileName);

// The modification dates the writers stamp: OOXML in UTC with "Z"
// ("2024-03-05T13:07:09Z"), OpenDocument in local time with milliseconds and
// no zone ("2024-03-05T14:07:09.000"), both the time of `clock`.
std::string DocxModifiedNow(const platform::Clock& clock);
std::string OdfDateNow(const platform::Clock& clock);

}  // namespace formats
