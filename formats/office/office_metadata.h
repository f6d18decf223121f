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
#include "formats/message_callback.h"

namespace platform { class IniFile; }

namespace formats {

inline constexpr const char* kDocxMetadataPart = "docProps/core.xml";
inline constexpr const char* kOdfMetadataPart = "meta.xml";

// Fill `info` (reset first, FileType 1 or 2) from the document's metadata
// part; a package without one gives the reset record. A file that is not a
// usable package raises before the record is touched; a damaged part raises
// after the reset. With ReadAll false a reader stops at the keywords.
void ReadDocxInfo(Info& info, const std::string& FileName, bool ReadAll, const platform::IniFile& Ini);
void ReadOdfInfo(Info& info, const std::string& FileName, bool ReadAll, const platform::IniFile& Ini);

// Write the fields of `info` into the document's metadata part. False when
// the document is not a usable package, has no metadata part, is read-only,
// or the new package cannot be written; in that last case `onMessage` also
// receives rserrorwhiletr. On false the document is unchanged.
bool WriteDocxInfo(const std::string& FileName, Info info, const platform::IniFile& Ini,
                   const MessageCallback& onMessage = {});
bool WriteOdfInfo(const std::string& FileName, Info info, const platform::IniFile& Ini,
                  const MessageCallback& onMessage = {});

// The same readers over a package already in memory.
void ReadDocxInfoFrom(Info& info, std::span<const uint8_t> package, const std::string& FileName, bool ReadAll,
                      const platform::IniFile& Ini);
void ReadOdfInfoFrom(Info& info, std::span<const uint8_t> package, const std::string& FileName, bool ReadAll,
                     const platform::IniFile& Ini);

// The metadata part `part` with the fields of `info` written into it (the
// writers' edit, without the package). `info.ModDate` is taken as it is:
// the writers stamp it first when "ChangeModifyDate" is on.
std::string EditDocxCorePart(std::string_view part, const Info& info, const std::string& FileName);
std::string EditOdfMetaPart(std::string_view part, const Info& info, const platform::IniFile& Ini,
                            const std::string& FileName);

// The modification dates the writers stamp: OOXML in UTC with "Z"
// ("2024-03-05T13:07:09Z"), OpenDocument in local time with milliseconds and
// no zone ("2024-03-05T14:07:09.000"), both from platform::CurrentClock().
std::string DocxModifiedNow();
std::string OdfDateNow();

}  // namespace formats
