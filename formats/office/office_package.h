#pragma once
// Office documents (OOXML and OpenDocument) are zip packages whose metadata
// sits in one XML part. OfficePackage opens a package held in memory, checks
// every entry before anything is taken from it, and reads single entries (a
// plain package's straight from its central directory, see plain_package.h);
// RewritePackage writes a new package with some entries replaced or added
// beside the document and renames it over the original.
//
// An entry whose name is absolute or climbs out with "..", a symbolic link, an
// entry encrypted at the zip level, two entries of one name, or a package that
// would unpack to more than the limits below make the package count as
// damaged. What other readers accept is accepted: bytes after the end record,
// local headers that say less or more than the central directory (a data
// descriptor, Zip64 or padding fields only there, another time).

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/office/package_limits.h"

struct zip;

namespace platform {
class MappedFile;
}

namespace formats {

class OfficePackage {
public:
    // Opens the package in `data` through the zip library, which must outlive
    // the object. Throws FormatError (naming `fileName`) when the data is not
    // a zip package, is damaged, or holds an entry that is unsafe to unpack;
    // PasswordError when it is the encrypted container of a password-protected
    // OOXML document.
    OfficePackage(std::span<const uint8_t> data, const std::string& fileName);
    // Opens the package in `data` for reading entries by name, and reads
    // entry `first` at once. While the package is plain (plain_package.h) its
    // entries come straight from its central directory, the zip library's
    // answer without its cost; the package is opened through the library, as
    // above, as soon as it is not, or when anything else is asked of it. A
    // file that is no usable package raises here, damage within an entry only
    // when the entry is read.
    OfficePackage(std::span<const uint8_t> data, const std::string& fileName, const std::string& first);
    ~OfficePackage();
    OfficePackage(const OfficePackage&) = delete;
    OfficePackage& operator=(const OfficePackage&) = delete;

    const std::string& FileName() const { return fileName_; }
    uint64_t Count() const {
        Library();
        return count_;
    }
    // The entry's name as stored (raw bytes).
    std::string Name(uint64_t index) const;
    // The index of the entry named `name` (ASCII letters without regard to
    // case, as a file system of the documents' home platform finds it), or -1.
    int64_t Find(const std::string& name) const;
    bool IsStored(uint64_t index) const;
    // The entry's unpacked bytes; FormatError when it is damaged or unpacks to
    // more than `maxSize` bytes.
    std::string Read(uint64_t index, uint64_t maxSize = kMaxPartSize) const;
    // The unpacked bytes (at most kMaxPartSize) of the entry named `name`
    // (found as Find finds it), or nothing when the package has no such
    // entry; FormatError when it is damaged.
    std::optional<std::string> ReadEntry(const std::string& name) const;

    struct zip* Archive() const {
        return Library();
    }

private:
    [[noreturn]] void Fail(const std::string& message) const;
    // The package opened through the zip library, opened and checked on first use.
    struct zip* Library() const;
    void OpenLibrary() const;
    void CheckEntries() const;

    std::span<const uint8_t> data_;
    std::string fileName_;
    mutable struct zip* archive_ = nullptr;
    mutable uint64_t count_ = 0;
    // Entry `first` as the plain reading gave it, while the library is not open.
    std::string firstName_;
    std::optional<std::string> first_;
};

// A part that a write puts into a package: it replaces the entry of its name
// (found as OfficePackage::Find finds it), or follows the last entry when the
// package has none.
struct PackagePart {
    std::string name;
    std::string data;
};

// Writes a new package holding the entries of `package` in their order, each
// copied as it is (compressed data, time, attributes, extra fields, comment),
// except those that `parts` replace: their content becomes the part's data
// (deflated); the parts the package lacks follow at the end. With
// `mimetypeFirst` (OpenDocument), an entry named "mimetype" goes first and is
// stored uncompressed, as OpenDocument requires. The package is written to a
// temporary file beside `fileName` and renamed over it, keeping its mode; on
// any failure the temporary file goes away, the document stays as it was, and
// FormatError (or platform::IoError, with the system's error number) is
// thrown. The new parts are dated `partTime`, as are entries without a time.
// With `source`, the mapped file the package was read from, the new package
// replaces the document only while it is that file, unchanged (otherwise
// platform::FileChangedError).
void RewritePackage(const std::string& fileName, const OfficePackage& package, const std::vector<PackagePart>& parts,
                    bool mimetypeFirst, std::time_t partTime, const platform::MappedFile* source = nullptr);

}  // namespace formats
