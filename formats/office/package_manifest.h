#pragma once
// What an office package's own lists say about its metadata part, and how
// they change when a write gives a package the metadata part it lacked, as
// office programs do when they save:
// - OOXML: the package relationships ("_rels/.rels") name the core-properties
//   part (usually "docProps/core.xml"); "[Content_Types].xml" gives its type.
// - OpenDocument: "META-INF/manifest.xml" lists "meta.xml" with its media
//   type, and says which entries are encrypted with a password.
// The lists are read through OfficePackage::ReadEntry; damaged lists raise FormatError.

#include <optional>
#include <string>
#include <vector>

#include "formats/office/office_package.h"

namespace formats {

// Where an OOXML package keeps its core properties.
struct DocxCorePart {
    // "docProps/core.xml", or the part that the package relationships name as
    // the core properties when that one is missing; empty when they name one
    // that cannot be an entry of the package (outside it, or external) or a
    // part that holds no core properties.
    std::string name;
    std::optional<std::string> bytes;  // when the package has the part
};
DocxCorePart LocateDocxCorePart(const OfficePackage& entries);

// A metadata part that a package lacks, and the package's lists that change
// to name it.
struct NewMetadataPart {
    PackagePart part;  // without any metadata yet
    std::vector<PackagePart> lists;
};

// A core-properties part `name` for an OOXML package without one: its
// content type in "[Content_Types].xml", and a relationship of the package
// to it in "_rels/.rels" unless one names it already. Nothing when the
// package lacks either list.
std::optional<NewMetadataPart> NewDocxCorePart(const OfficePackage& entries, const std::string& name);

// "meta.xml" for an OpenDocument package without one, of the version the
// manifest declares, listed in the manifest (which is left as it is when it
// lists it already). Nothing when the package has no manifest.
std::optional<NewMetadataPart> NewOdfMetaPart(const OfficePackage& entries);

// True when the manifest says that entry `name` is encrypted: the document
// is protected by a password.
bool IsEncryptedOdfEntry(const OfficePackage& entries, const std::string& name);

}  // namespace formats
