#include "formats/office/compound_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/byte_reader.h"

namespace formats {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Sector numbers above this are markers (end of chain, free, ...).
constexpr uint32_t kLastSector = 0xFFFFFFF9;
constexpr uint32_t kHeaderFatSectors = 109;  // the FAT sectors the header lists itself
constexpr uint64_t kDirectoryEntrySize = 128;
constexpr uint8_t kStreamEntry = 2;

// Thrown wherever the container turns out damaged.
struct DamagedContainer {};

// The directory of a compound file: a chain of sectors, followed through the
// file allocation table (FAT), whose own sectors the header lists, the first
// 109 itself and the rest in a chain of DIFAT sectors.
class CompoundDirectory {
public:
    explicit CompoundDirectory(std::span<const uint8_t> data)
            : r_(data, platform::Endian::Little, [](const std::string&, uint64_t) { throw DamagedContainer{}; }) {
        shift_ = r_.u16At(0x1E);
        if (r_.u16At(0x1C) != 0xFFFE || (shift_ != 9 && shift_ != 12)) throw DamagedContainer{};
        perSector_ = (uint32_t(1) << shift_) / 4;
        // No chain holds more sectors than the file.
        chainLimit_ = data.size() >> shift_;
        ReadFatSectors();
    }

    // Calls `each` with the name (UTF-16LE, without its terminator) and the
    // type of every directory entry.
    template <typename Each>
    void ForEachEntry(Each each) const {
        uint32_t sector = r_.u32At(0x30);
        for (uint64_t n = 0; sector <= kLastSector; ++n) {
            if (n > chainLimit_) throw DamagedContainer{};
            const uint64_t at = Offset(sector);
            for (uint64_t k = 0; k < (uint64_t(1) << shift_) / kDirectoryEntrySize; ++k) {
                const uint64_t entry = at + k * kDirectoryEntrySize;
                const uint16_t nameBytes = r_.u16At(entry + 64);
                if (nameBytes >= 2 && nameBytes <= 64) each(r_.bytesAt(entry, nameBytes - 2u), r_.u8At(entry + 66));
            }
            sector = Next(sector);
        }
    }

private:
    uint64_t Offset(uint32_t sector) const { return (uint64_t(sector) + 1) << shift_; }

    uint32_t Next(uint32_t sector) const {
        const uint64_t fatSector = sector / perSector_;
        if (fatSector >= fat_.size()) throw DamagedContainer{};
        return r_.u32At(Offset(fat_[fatSector]) + uint64_t(sector % perSector_) * 4);
    }

    void ReadFatSectors() {
        const uint32_t count = r_.u32At(0x2C);
        if (count > chainLimit_) throw DamagedContainer{};
        fat_.reserve(count);
        for (uint32_t i = 0; i < std::min(count, kHeaderFatSectors); ++i) fat_.push_back(r_.u32At(0x4C + 4 * i));
        uint32_t difat = r_.u32At(0x44);
        for (uint64_t n = 0; fat_.size() < count; ++n) {
            if (difat > kLastSector || n > chainLimit_) throw DamagedContainer{};
            const uint64_t at = Offset(difat);
            for (uint32_t i = 0; i + 1 < perSector_ && fat_.size() < count; ++i) fat_.push_back(r_.u32At(at + 4 * i));
            difat = r_.u32At(at + 4 * uint64_t(perSector_ - 1));
        }
        if (std::any_of(fat_.begin(), fat_.end(), [](uint32_t s) { return s > kLastSector; })) throw DamagedContainer{};
    }

    platform::ByteReader r_;
    uint16_t shift_ = 0;
    uint32_t perSector_ = 0;
    uint64_t chainLimit_ = 0;
    std::vector<uint32_t> fat_;
};

bool IsName(std::span<const uint8_t> utf16, std::string_view ascii) {
    if (utf16.size() != 2 * ascii.size()) return false;
    for (size_t i = 0; i < ascii.size(); ++i)
        if (utf16[2 * i] != uint8_t(ascii[i]) || utf16[2 * i + 1] != 0) return false;
    return true;
}

}  // namespace

bool IsCompoundFile(std::span<const uint8_t> data) {
    return data.size() >= sizeof kSignature && std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

bool HoldsEncryptedPackage(std::span<const uint8_t> data) {
    if (!IsCompoundFile(data)) return false;
    try {
        bool info = false, package = false;
        CompoundDirectory(data).ForEachEntry([&](std::span<const uint8_t> name, uint8_t type) {
            if (type != kStreamEntry) return;
            info = info || IsName(name, "EncryptionInfo");
            package = package || IsName(name, "EncryptedPackage");
        });
        return info && package;
    } catch (const DamagedContainer&) {
        return false;
    }
}

}  // namespace formats
