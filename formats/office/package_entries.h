#pragma once
// The entries of an office package in memory, read by name: straight from the
// central directory while the package is plain (see plain_package.h), through
// the zip library (OfficePackage) once it is not.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "formats/office/office_package.h"

namespace formats {

class PackageEntries {
public:
    // Reads entry `first` (ASCII letters without regard to case): a file
    // that is no usable package raises here, damage within the entry only
    // when it is read.
    PackageEntries(std::span<const uint8_t> data, const std::string& fileName, const std::string& first);
    // Reads the entries of a package already opened through the library.
    explicit PackageEntries(const OfficePackage& package);
    ~PackageEntries();
    PackageEntries(const PackageEntries&) = delete;
    PackageEntries& operator=(const PackageEntries&) = delete;

    const std::string& FileName() const { return fileName_; }
    // The entry's unpacked bytes (at most kMaxPartSize), or nothing when the
    // package has no entry of that name; FormatError when it is damaged.
    std::optional<std::string> Read(const std::string& name);

private:
    void Open();

    std::span<const uint8_t> data_;
    std::string fileName_;
    std::unique_ptr<OfficePackage> owned_;
    const OfficePackage* package_ = nullptr;
    // Entry `first` as the plain reading gave it.
    std::string firstName_;
    std::optional<std::string> first_;
};

}  // namespace formats
