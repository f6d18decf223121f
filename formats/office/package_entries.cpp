/*
 * Serves package entries by name. It reads first with the plain central-directory reader on the
 * raw bytes. Once that reader finds the package not plain, it reads through an owned OfficePackage
 * for every later read. The entry named in the constructor is read at once and cached.
 */
#include "formats/office/package_entries.h"

#include "formats/office/plain_package.h"

namespace formats {

PackageEntries::PackageEntries(std::span<const uint8_t> data, const std::string& fileName, const std::string& first)
        : data_(data), fileName_(fileName), firstName_(first) {
    std::string part;
    switch (ReadPlainPackagePart(data_, first, kMaxPartSize, part)) {
        case PlainPart::Read: first_ = std::move(part); break;
        case PlainPart::Missing: break;
        case PlainPart::NotPlain:
            firstName_.clear();
            Open();
            break;
    }
}

// The package is borrowed, not owned, and must outlive this object.
PackageEntries::PackageEntries(const OfficePackage& package) : fileName_(package.FileName()), package_(&package) {}

PackageEntries::~PackageEntries() = default;

void PackageEntries::Open() {
    owned_ = std::make_unique<OfficePackage>(data_, fileName_);
    package_ = owned_.get();
}

std::optional<std::string> PackageEntries::Read(const std::string& name) {
    if (!package_) {
        // The cached entry is nullopt when it was missing.
        if (name == firstName_) return first_;
        std::string part;
        switch (ReadPlainPackagePart(data_, name, kMaxPartSize, part)) {
            case PlainPart::Read: return part;
            case PlainPart::Missing: return std::nullopt;
            case PlainPart::NotPlain: Open(); break;
        }
    }
    const int64_t index = package_->Find(name);
    if (index < 0) return std::nullopt;
    return package_->Read(uint64_t(index));
}

}  // namespace formats
