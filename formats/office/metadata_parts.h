#pragma once
// The names of the parts that hold an office document's metadata, as office
// programs name them: shared by the readers and writers (office_metadata.h)
// and by what the package's own lists say about the part (package_manifest.h).

namespace formats {

// OOXML's core properties.
inline constexpr const char* kDocxMetadataPart = "docProps/core.xml";
// OpenDocument's metadata.
inline constexpr const char* kOdfMetadataPart = "meta.xml";

}  // namespace formats
