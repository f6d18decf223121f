#pragma once
// Helpers of the office tests: fixture paths, small packages and compound
// files made on the fly, and the list of a package's entries.

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/file_reading.h"
#include "testing/temp_dir.h"

namespace office_test {

inline const std::string kData = std::string(MORVEL_TEST_DATA) + "/office";

struct Entry {
    std::string name;
    std::string data;
    bool stored = false;
};

// Writes a zip package with `entries` in their order to `path`.
inline void MakePackage(const std::string& path, const std::vector<Entry>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const Entry& e : entries) {
        zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        const zip_int64_t i = zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_GUESS);
        if (i < 0) throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(za, uint64_t(i), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
}

inline std::vector<uint8_t> PackageBytes(const std::vector<Entry>& entries) {
    testing_support::TempDir dir;
    MakePackage(dir.file("p.zip"), entries);
    return platform::ReadWholeFile(dir.file("p.zip"));
}

struct EntryInfo {
    std::string name;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    bool operator==(const EntryInfo&) const = default;
};

// The entries of a package file in their order.
inline std::vector<EntryInfo> ListEntries(const std::string& path) {
    std::vector<EntryInfo> out;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) return out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, uint64_t(i), ZIP_FL_ENC_RAW, &st);
        out.push_back({st.name, st.comp_method, st.crc, st.comp_size});
    }
    zip_discard(za);
    return out;
}

inline std::string ReadEntry(const std::string& path, const std::string& name) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) return {};
    std::string out;
    if (zip_file_t* f = zip_fopen(za, name.c_str(), 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        zip_fclose(f);
    }
    zip_discard(za);
    return out;
}

inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;

// A compound file (the container of the older binary office formats and of
// password-protected OOXML documents) of 512-byte sectors: the header, the FAT in sector 0 and
// the directory (four entries a sector) from sector 1 on, one stream entry
// for each name after the root.
inline std::vector<uint8_t> CompoundFile(const std::vector<std::string>& streams) {
    const uint32_t directorySectors = uint32_t(streams.size() + 1 + 3) / 4;
    platform::ByteWriter w;
    w.bytes(std::vector<uint8_t>{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
    w.fill(16, 0);  // class id
    w.u16(0x3E);
    w.u16(3);
    w.u16(0xFFFE);
    w.u16(9);  // 512-byte sectors
    w.u16(6);
    w.fill(6, 0);
    w.u32(0);  // directory sectors (none counted in version 3)
    w.u32(1);  // FAT sectors
    w.u32(1);  // first directory sector
    w.u32(0);
    w.u32(4096);
    w.u32(kEndOfChain);  // no mini FAT
    w.u32(0);
    w.u32(kEndOfChain);  // no DIFAT sectors
    w.u32(0);
    w.u32(0);  // the FAT is sector 0
    for (int i = 1; i < 109; ++i) w.u32(kFree);
    // Sector 0, the FAT: itself, then the directory's chain.
    w.u32(kFatSector);
    for (uint32_t s = 1; s <= directorySectors; ++s) w.u32(s == directorySectors ? kEndOfChain : s + 1);
    while (w.size() < 1024) w.u32(kFree);
    std::vector<std::string> names = {"Root Entry"};
    names.insert(names.end(), streams.begin(), streams.end());
    for (size_t i = 0; i < size_t(directorySectors) * 4; ++i) {
        const size_t start = w.size();
        if (i < names.size()) {
            for (char c : names[i]) w.u16(uint16_t(uint8_t(c)));
            w.fill(64 - (w.size() - start), 0);
            w.u16(uint16_t(2 * (names[i].size() + 1)));
            w.u8(i == 0 ? 5 : 2);  // root storage, stream
        }
        w.fill(128 - (w.size() - start), 0);
    }
    return w.take();
}

// How often `what` occurs in `text` (overlapping occurrences count).
inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace office_test
