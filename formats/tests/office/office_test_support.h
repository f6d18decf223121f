#pragma once
// Helpers of the office tests: fixture paths, small packages made on the fly
// and the list of a package's entries.

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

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

// How often `what` occurs in `text` (overlapping occurrences count).
inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace office_test
