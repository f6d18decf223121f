#include "formats/office/plain_package.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/office/package_limits.h"
#include "platform/ascii.h"
#include "platform/byte_reader.h"
#include "platform/zlib_stream.h"

namespace formats {

namespace {

// Thrown by the byte reader past the end of the data, and wherever a package
// turns out not to be plain: the caller then goes to the zip library.
struct NotPlainPackage {};

[[noreturn]] void NotPlain() { throw NotPlainPackage{}; }

void Require(bool condition) {
    if (!condition) NotPlain();
}

constexpr char kEndMark[4] = {'P', 'K', 5, 6};  // the end record's signature
constexpr uint32_t kCentralMagic = 0x02014b50;  // "PK\1\2"
constexpr uint32_t kLocalMagic = 0x04034b50;    // "PK\3\4"
constexpr uint32_t kZip64LocatorMagic = 0x07064b50;
constexpr uint64_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30, kZip64LocatorSize = 20;
// The zip library looks for the end record in this many bytes at the end.
constexpr uint64_t kEndSearchSize = 65535 + kEndSize + kZip64LocatorSize;

constexpr uint16_t kFlagEncrypted = 1u << 0;
constexpr uint16_t kMethodStore = 0, kMethodDeflate = 8;
constexpr uint8_t kOsUnix = 3;
constexpr uint32_t kUnixTypeMask = 0170000, kUnixSymlink = 0120000;

struct Entry {
    uint16_t flags = 0, method = 0;
    uint32_t crc = 0, compressedSize = 0, size = 0, offset = 0;
    std::string_view name;
};

bool PlainText(std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) { return c != 0 && c < 0x80; });
}

std::string_view Text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Calls `each` with the id of every extra field. The fields must split
// cleanly into (id, length, data) records: unzip refuses a package whose
// fields do not.
template <typename Each>
void ForEachExtraField(std::span<const uint8_t> extra, Each each) {
    platform::ByteReader r(extra, platform::Endian::Little, [](const std::string&, uint64_t) { NotPlain(); });
    while (!r.atEnd()) {
        const uint16_t id = r.u16();
        const uint16_t length = r.u16();
        r.skip(length);
        each(id);
    }
}

// A central record's extra fields may be none the zip library reads sizes,
// offsets, names or encryption from.
void CheckCentralExtraFields(std::span<const uint8_t> extra) {
    ForEachExtraField(extra,
                      [](uint16_t id) { Require(id != 0x0001 && id != 0x7075 && id != 0x6375 && id != 0x9901); });
}

// One inflater per thread, reset for each part rather than set up anew.
class Inflater {
public:
    Inflater() {
        if (!z_.Ready()) NotPlain();
    }

    // True when `in` is one whole DEFLATE stream that unpacks to exactly out.size() bytes.
    bool InflateExactly(std::span<const uint8_t> in, std::string& out) {
        if (!z_.Reset()) return false;
        // zlib takes at most 4 GiB a call; a part is far smaller (kMaxPartSize).
        z_->next_in = const_cast<Bytef*>(in.data());
        z_->avail_in = uInt(in.size());
        z_->next_out = reinterpret_cast<Bytef*>(out.data());
        z_->avail_out = uInt(out.size());
        const int rc = inflate(&*z_, Z_FINISH);
        return rc == Z_STREAM_END && z_->avail_in == 0 && z_->avail_out == 0;
    }

private:
    platform::ZlibStream z_ = platform::ZlibStream::RawInflater();
};

// The first end record signature in [from, to), or null.
const uint8_t* FindEndMark(const uint8_t* from, const uint8_t* to) {
    while (to - from >= 4) {
        const auto* p = static_cast<const uint8_t*>(std::memchr(from, kEndMark[0], size_t(to - from) - 3));
        if (!p) return nullptr;
        if (std::memcmp(p, kEndMark, 4) == 0) return p;
        from = p + 1;
    }
    return nullptr;
}

using Reader = platform::ByteReader;

// Where the end record puts the central directory.
struct Directory {
    uint64_t end = 0;  // where the end record begins
    uint32_t offset = 0;
    uint16_t entries = 0;
};

// The end record: the only "PK\5\6" in the library's search window, its
// comment inside the file. Bytes after the comment are left alone, as
// other readers leave them.
Directory ReadEndRecord(std::span<const uint8_t> data, Reader& r) {
    const uint64_t size = data.size();
    const uint64_t windowStart = size > kEndSearchSize ? size - kEndSearchSize : 0;
    const uint8_t* const stop = data.data() + size;
    const uint8_t* mark = FindEndMark(data.data() + windowStart, stop);
    Require(mark != nullptr && !FindEndMark(mark + 1, stop));
    Directory d;
    d.end = uint64_t(mark - data.data());
    Require(d.end + kEndSize <= size);
    r.seek(d.end + 4);
    const uint32_t disks = r.u32();  // this disk and the directory's disk
    const uint16_t entriesHere = r.u16();
    d.entries = r.u16();
    const uint32_t directorySize = r.u32();
    d.offset = r.u32();
    const uint16_t commentLength = r.u16();
    Require(disks == 0 && entriesHere == d.entries && d.entries > 0 && d.entries != 0xFFFF);
    Require(directorySize != 0xFFFFFFFF && d.offset != 0xFFFFFFFF);
    Require(d.end + kEndSize + commentLength <= size);
    Require(uint64_t(d.offset) + directorySize == d.end);
    Require(d.end < kZip64LocatorSize || r.u32At(d.end - kZip64LocatorSize) != kZip64LocatorMagic);
    return d;
}

// One record of the central directory, at the reader's place.
Entry ReadCentralRecord(Reader& r) {
    Require(r.u32() == kCentralMagic);
    Entry e;
    const uint16_t madeBy = r.u16();
    r.u16();  // the version needed
    e.flags = r.u16();
    e.method = r.u16();
    r.skip(4);  // the DOS time and date
    e.crc = r.u32();
    e.compressedSize = r.u32();
    e.size = r.u32();
    const uint16_t nameLength = r.u16(), extraLength = r.u16(), entryCommentLength = r.u16();
    const uint16_t disk = r.u16();
    r.u16();  // internal attributes
    const uint32_t external = r.u32();
    e.offset = r.u32();
    const std::span<const uint8_t> name = r.bytes(nameLength);
    CheckCentralExtraFields(r.bytes(extraLength));
    const std::span<const uint8_t> comment = r.bytes(entryCommentLength);
    Require(disk == 0 && nameLength > 0 && PlainText(name) && PlainText(comment));
    Require(e.compressedSize != 0xFFFFFFFF && e.size != 0xFFFFFFFF && e.offset != 0xFFFFFFFF);
    Require((e.flags & kFlagEncrypted) == 0 && (e.method == kMethodStore || e.method == kMethodDeflate));
    e.name = Text(name);
    // OfficePackage's own checks.
    Require(IsSafeEntryName(e.name));
    Require(!(madeBy >> 8 == kOsUnix && ((external >> 16) & kUnixTypeMask) == kUnixSymlink));
    return e;
}

// The central directory: exactly `entries` records, filling it to its end,
// no two names alike byte for byte (the library refuses those).
std::vector<Entry> ReadCentralDirectory(const Directory& d, uint64_t size, Reader& r) {
    std::vector<Entry> list;
    list.reserve(d.entries);
    r.seek(d.offset);
    const uint64_t unpackedLimit = std::max(kMaxUnpackedSize, size * kMaxExpansion);
    uint64_t unpacked = 0;
    for (uint32_t i = 0; i < d.entries; ++i) {
        list.push_back(ReadCentralRecord(r));
        unpacked += list.back().size;
        Require(unpacked <= unpackedLimit);
    }
    Require(r.pos() == d.end);
    std::vector<std::string_view> names;
    names.reserve(list.size());
    for (const Entry& e : list) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    Require(std::adjacent_find(names.begin(), names.end()) == names.end());
    return list;
}

// Each entry starts with a local header of its name and lies before the
// central directory. The rest of the local header (its time, sizes, CRC,
// flags and extra fields) is not compared with the central record: the
// central directory describes the entry, for the zip library as for
// other readers, and writers differ in what they repeat locally.
void CheckLocalHeaders(const std::vector<Entry>& list, uint32_t directoryOffset, Reader& r) {
    uint64_t lowest = list.front().offset, highest = list.front().offset;
    for (const Entry& e : list) {
        lowest = std::min<uint64_t>(lowest, e.offset);
        highest = std::max<uint64_t>(highest, uint64_t(e.offset) + e.compressedSize + e.name.size() + kLocalSize);
        Require(lowest <= directoryOffset && highest <= directoryOffset);
        r.seek(e.offset);
        Require(r.u32() == kLocalMagic);
        r.skip(22);
        const uint16_t nameLength = r.u16(), extraLength = r.u16();
        Require(Text(r.bytes(nameLength)) == e.name);
        ForEachExtraField(r.bytes(extraLength), [](uint16_t) {});
    }
}

// The entry's bytes, which must unpack to exactly its size and CRC.
void Unpack(const Entry& e, uint64_t maxSize, Reader& r, std::string& part) {
    Require(e.size <= maxSize);
    r.seek(uint64_t(e.offset) + 26);
    const uint16_t nameLength = r.u16(), extraLength = r.u16();
    r.skip(uint64_t(nameLength) + extraLength);
    const std::span<const uint8_t> packed = r.bytes(e.compressedSize);
    part.assign(e.size, '\0');
    if (e.method == kMethodStore) {
        Require(e.compressedSize == e.size);
        if (e.size > 0) std::memcpy(part.data(), packed.data(), e.size);
    } else {
        static thread_local Inflater inflater;
        Require(inflater.InflateExactly(packed, part));
    }
    Require(uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(part.data()), uInt(part.size()))) == e.crc);
}

PlainPart Read(std::span<const uint8_t> data, std::string_view wanted, uint64_t maxSize, std::string& part) {
    Reader r(data, platform::Endian::Little, [](const std::string&, uint64_t) { NotPlain(); });
    Require(data.size() >= kEndSize && wanted.size() > 0);
    const Directory directory = ReadEndRecord(data, r);
    const std::vector<Entry> list = ReadCentralDirectory(directory, data.size(), r);
    CheckLocalHeaders(list, directory.offset, r);
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Entry& e) { return platform::EqualIgnoringAsciiCase(e.name, wanted); });
    if (found == list.end()) return PlainPart::Missing;
    Unpack(*found, maxSize, r, part);
    return PlainPart::Read;
}

}  // namespace

PlainPart ReadPlainPackagePart(std::span<const uint8_t> data, std::string_view name, uint64_t maxSize,
                               std::string& part) {
    try {
        return Read(data, name, maxSize, part);
    } catch (const NotPlainPackage&) {
        part.clear();
        return PlainPart::NotPlain;
    }
}

}  // namespace formats
