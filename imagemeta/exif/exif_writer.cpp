#include "imagemeta/exif/exif_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "imagemeta/container/img_info.h"
#include "imagemeta/exif/exif_data.h"
#include "imagemeta/utils/errors.h"

namespace imagemeta {

using platform::ByteWriter;
using platform::Endian;

namespace {

const char* const rsExifDataTooLarge = "[TExifWriter.WriteToStream] Data size too large.";

void AlignEven(std::vector<uint8_t>& v) {
    if (v.size() % 2) v.push_back(0);
}

bool IsPointer(const TTag* tag) { return dynamic_cast<const TSubIFDTag*>(tag) != nullptr; }

// The count and byte size a tag is written with: whole elements of its raw bytes.
bool WrittenShape(const TTag* tag, uint32_t& count, uint32_t& size) {
    const uint32_t elem = TagElementSize(tag->TagType);
    if (elem == 0) return false;
    count = uint32_t(tag->RawData.size() / elem);
    size = count * elem;
    return count > 0;
}

}  // namespace

TExifWriter::TExifWriter(TImgInfo& imgInfo) : TBasicMetadataWriter(imgInfo) {}

TExifData& TExifWriter::Exif() const {
    if (!ImgInfo.ExifData) throw EImgMetaWriter("No EXIF data to write.");
    return *ImgInfo.ExifData;
}

bool TExifWriter::IsWritableTag(const TTag* tag) { return tag && !tag->IsVolatile(); }

uint32_t TExifWriter::OffsetFromStart(int64_t position) const {
    if (position < TiffStart) throw EImgMetaWriter("Incorrect stream position");
    return uint32_t(position - TiffStart);
}

void TExifWriter::WriteExifHeader(ByteWriter& stream) {
    SegmentStart = int64_t(stream.size());
    stream.u8(0xFF);
    stream.u8(0xE1);
    stream.u16be(0);
    stream.bytes(std::string_view("Exif\0\0", 6));
}

void TExifWriter::WriteTiffHeader(ByteWriter& stream) {
    stream.bytes(BigEndian ? "MM" : "II");
    stream.u16(42);
    stream.u32(8);
}

void TExifWriter::WriteTag(ByteWriter& stream, std::vector<uint8_t>& valueArea, uint32_t valueAreaOffset,
                           const TTag* tag) {
    uint32_t count = 0, size = 0;
    if (!IsWritableTag(tag) || !tag->HasData() || !WrittenShape(tag, count, size)) return;
    const Endian e = stream.endian();
    std::array<uint8_t, 12> entry{};
    PutU16(entry.data(), tag->TagNumber(), e);
    if (IsPointer(tag)) {
        // Pointers are LONG; WriteSubIFDs fills in the directory's offset.
        PutU16(entry.data() + 2, ttLong, e);
        PutU32(entry.data() + 4, 1, e);
    } else {
        PutU16(entry.data() + 2, tag->TagType, e);
        PutU32(entry.data() + 4, count, e);
        if (size <= 4) {
            std::memcpy(entry.data() + 8, tag->RawData.data(), size);
        } else {
            AlignEven(valueArea);
            PutU32(entry.data() + 8, valueAreaOffset + uint32_t(valueArea.size()), e);
            valueArea.insert(valueArea.end(), tag->RawData.begin(), tag->RawData.begin() + size);
        }
    }
    stream.bytes(entry);
}

void TExifWriter::WriteIFD(ByteWriter& stream, std::vector<int64_t>& pendingPointers, uint16_t directory) {
    if (directory == dirMakerNote) return;
    TExifData& exif = Exif();
    const bool thumbnail = directory == dirIFD1 && exif.HasThumbnail();
    std::vector<TTag*> tags;
    for (int i = 0; i < exif.TagCount(); ++i) {
        TTag* tag = exif.Tags(i);
        uint32_t count = 0, size = 0;
        if (DirectoryOf(tag->TagID) != directory || !IsWritableTag(tag) || !tag->HasData() ||
            !WrittenShape(tag, count, size))
            continue;
        // Without thumbnail bytes, IFD1 names none.
        if (directory == dirIFD1 && !thumbnail && (tag->TagNumber() == 0x0201 || tag->TagNumber() == 0x0202))
            continue;
        tags.push_back(tag);
    }
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TTag* a, const TTag* b) { return a->TagNumber() < b->TagNumber(); });
    const int64_t start = int64_t(stream.size());
    const uint32_t n = uint32_t(tags.size());
    uint32_t valueAreaOffset = OffsetFromStart(start + 2 + 12 * int64_t(n) + 4);
    uint32_t thumbnailOffset = 0;
    if (thumbnail) {
        thumbnailOffset = valueAreaOffset;
        valueAreaOffset += uint32_t(exif.ThumbnailByteCount() + exif.ThumbnailByteCount() % 2);
    }
    std::vector<uint8_t> valueArea;
    stream.u16(uint16_t(n));
    for (TTag* tag : tags) {
        if (tag->TagID == MakeTagID(dirIFD1, 0x0201)) tag->SetAsInteger(int32_t(thumbnailOffset));
        if (tag->TagID == MakeTagID(dirIFD1, 0x0202)) tag->SetAsInteger(int32_t(exif.ThumbnailByteCount()));
        if (IsPointer(tag) && tag->TagID != MakeTagID(dirExif, 0x927C)) pendingPointers.push_back(int64_t(stream.size()));
        WriteTag(stream, valueArea, valueAreaOffset, tag);
    }
    AlignEven(valueArea);
    const bool linkToIFD1 = directory == dirIFD0 && HasIFD1();
    stream.u32(linkToIFD1 ? OffsetFromStart(int64_t(stream.size()) + 4 + int64_t(valueArea.size())) : 0);
    if (thumbnail) {
        exif.SaveThumbnailToStream(stream);
        stream.alignEven();
    }
    stream.bytes(valueArea);
}

bool TExifWriter::HasIFD1() const {
    const TExifData& exif = Exif();
    if (exif.HasThumbnail()) return true;
    for (int i = 0; i < exif.TagCount(); ++i) {
        const TTag* tag = exif.Tags(i);
        if (DirectoryOf(tag->TagID) == dirIFD1 && IsWritableTag(tag) && tag->HasData() &&
            tag->TagNumber() != 0x0201 && tag->TagNumber() != 0x0202)
            return true;
    }
    return false;
}

void TExifWriter::WriteSubIFDs(ByteWriter& stream, std::vector<int64_t>& pendingPointers) {
    std::map<uint16_t, uint32_t> written;
    for (size_t next = 0; next < pendingPointers.size(); ++next) {
        const int64_t entry = pendingPointers[next];
        const uint16_t directory = platform::LoadU16(stream.data().data() + entry, stream.endian());
        const auto it = written.find(directory);
        const uint32_t offset = it != written.end() ? it->second : OffsetFromStart(int64_t(stream.size()));
        stream.patchU32(size_t(entry) + 8, offset);
        if (it != written.end()) continue;
        written[directory] = offset;
        WriteIFD(stream, pendingPointers, directory);
    }
    pendingPointers.clear();
}

std::vector<uint8_t> TExifWriter::BuildBlock() {
    ByteWriter block(BigEndian ? Endian::Big : Endian::Little);
    TiffStart = 0;
    std::vector<int64_t> pending;
    WriteTiffHeader(block);
    WriteIFD(block, pending, dirIFD0);
    if (HasIFD1()) WriteIFD(block, pending, dirIFD1);
    WriteSubIFDs(block, pending);
    return block.take();
}

void TExifWriter::WriteToStream(ByteWriter& stream, TImgFormat format) {
    TBasicMetadataWriter::WriteToStream(stream, format);
    if (format != ifJpeg) Error("Image format not supported.");
    std::optional<std::vector<uint8_t>> block = UpdateSourceBlock();
    if (!block) block = BuildBlock();
    if (block->size() + 8 > kMaxSegmentLength) Error(rsExifDataTooLarge);
    WriteExifHeader(stream);
    stream.bytes(*block);
    UpdateSegmentSize(stream, SegmentStart);
}

// ---- Writing into the block as read ----

namespace {

struct PlannedEntry {
    uint16_t number = 0;
    std::array<uint8_t, 12> bytes{};
    const TTag* tag = nullptr;   // set for a changed or new entry
    int64_t original = -1;       // offset of the entry as read
    int child = -1;              // directory a pointer leads to
    uint32_t finalOffset = 0;
};

struct PlannedDirectory {
    bool original = false;
    uint32_t offset = 0;
    bool rewrite = false;
    uint32_t link = 0;
    int64_t linkOffset = -1;
    std::vector<PlannedEntry> entries;
};

}  // namespace

std::optional<std::vector<uint8_t>> TExifWriter::UpdateSourceBlock() {
    TExifData& exif = Exif();
    if (!exif.Source) return std::nullopt;
    const ExifBlockSource& src = *exif.Source;
    if (src.BigEndian != BigEndian || src.Thumbnail != exif.Thumbnail || !src.Directories.count(dirIFD0))
        return std::nullopt;
    const Endian e = BigEndian ? Endian::Big : Endian::Little;
    std::vector<uint8_t> out = src.Block;
    auto inBlock = [&](uint64_t off, uint64_t len) { return off <= src.Block.size() && len <= src.Block.size() - off; };

    std::map<uint32_t, const TTag*> byEntry;
    for (int i = 0; i < exif.TagCount(); ++i) {
        const TTag* tag = exif.Tags(i);
        if (tag->EntryOffset >= 0 && src.TagEntries.count(uint32_t(tag->EntryOffset)))
            byEntry[uint32_t(tag->EntryOffset)] = tag;
    }
    auto writable = [](const TTag* tag) {
        uint32_t count = 0, size = 0;
        return TExifWriter::IsWritableTag(tag) && tag->HasData() && WrittenShape(tag, count, size);
    };
    for (int i = 0; i < exif.TagCount(); ++i)
        if (DirectoryOf(exif.Tags(i)->TagID) == dirIFD1 && writable(exif.Tags(i)) && !src.Directories.count(dirIFD1))
            return std::nullopt;

    // Value ranges of the block, to know whether a value's bytes are its own.
    std::multimap<uint32_t, uint32_t> ranges;
    for (const auto& [number, dir] : src.Directories)
        for (uint32_t i = 0; i < dir.EntriesRead; ++i) {
            const uint64_t at = uint64_t(dir.Offset) + 2 + 12 * uint64_t(i);
            if (!inBlock(at, 12)) break;
            const uint32_t size = platform::LoadU32(&src.Block[at + 4], e) *
                                  TagElementSize(TTagType(platform::LoadU16(&src.Block[at + 2], e)));
            if (size > 4) ranges.emplace(platform::LoadU32(&src.Block[at + 8], e), size);
        }
    auto ownsRange = [&](uint32_t off, uint32_t len) {
        int users = 0;
        for (const auto& [o, l] : ranges)
            if (o < off + len && off < o + l) ++users;
        return users == 1;
    };
    // Appends a value at an even offset of the block.
    auto append = [&](const uint8_t* data, size_t len) {
        AlignEven(out);
        const uint32_t at = uint32_t(out.size());
        out.insert(out.end(), data, data + len);
        return at;
    };
    auto makeEntry = [&](const TTag* tag, PlannedEntry& entry) {
        entry.number = tag->TagNumber();
        entry.tag = tag;
        entry.bytes.fill(0);
        PutU16(entry.bytes.data(), entry.number, e);
        if (IsPointer(tag)) {
            PutU16(entry.bytes.data() + 2, ttLong, e);
            PutU32(entry.bytes.data() + 4, 1, e);
            entry.child = entry.number;
            return;
        }
        uint32_t count = 0, size = 0;
        WrittenShape(tag, count, size);
        PutU16(entry.bytes.data() + 2, tag->TagType, e);
        PutU32(entry.bytes.data() + 4, count, e);
        if (size <= 4) {
            std::memcpy(entry.bytes.data() + 8, tag->RawData.data(), size);
            return;
        }
        // The old value's place when it is large enough and no other entry uses it.
        if (entry.original >= 0) {
            const uint8_t* old = src.Block.data() + entry.original;
            const uint32_t oldSize = platform::LoadU32(old + 4, e) * TagElementSize(TTagType(platform::LoadU16(old + 2, e)));
            const uint32_t oldOffset = platform::LoadU32(old + 8, e);
            if (oldSize > 4 && oldSize >= size && inBlock(oldOffset, oldSize) && ownsRange(oldOffset, oldSize)) {
                std::memcpy(out.data() + oldOffset, tag->RawData.data(), size);
                std::fill(out.begin() + oldOffset + size, out.begin() + oldOffset + oldSize, uint8_t(0));
                PutU32(entry.bytes.data() + 8, oldOffset, e);
                return;
            }
        }
        PutU32(entry.bytes.data() + 8, append(tag->RawData.data(), size), e);
    };
    auto unchanged = [&](const TTag* tag, const uint8_t* bytes) {
        const TTagType type = TTagType(platform::LoadU16(bytes + 2, e));
        const uint32_t count = platform::LoadU32(bytes + 4, e);
        const uint64_t size = uint64_t(count) * TagElementSize(type);
        if (tag->TagType != type || uint32_t(tag->Count) != count || tag->RawData.size() != size) return false;
        const uint8_t* value = bytes + 8;
        if (size > 4) {
            const uint32_t off = platform::LoadU32(bytes + 8, e);
            if (!inBlock(off, size)) return false;
            value = src.Block.data() + off;
        }
        return std::equal(tag->RawData.begin(), tag->RawData.end(), value);
    };

    std::map<uint16_t, PlannedDirectory> dirs;
    std::set<const TTag*> placed;
    std::deque<uint16_t> work{dirIFD0};
    if (src.Directories.count(dirIFD1)) work.push_back(dirIFD1);
    while (!work.empty()) {
        const uint16_t number = work.front();
        work.pop_front();
        if (dirs.count(number) || number == dirMakerNote) continue;
        PlannedDirectory& dir = dirs[number];
        const auto found = src.Directories.find(number);
        if (found != src.Directories.end()) {
            dir.original = true;
            dir.offset = found->second.Offset;
            const uint16_t stored = inBlock(dir.offset, 2) ? platform::LoadU16(&src.Block[dir.offset], e) : 0;
            const uint64_t linkAt = uint64_t(dir.offset) + 2 + 12 * uint64_t(stored);
            if (inBlock(linkAt, 4)) {
                dir.link = platform::LoadU32(&src.Block[linkAt], e);
                dir.linkOffset = int64_t(linkAt);
            }
            for (uint32_t i = 0; i < found->second.EntriesRead; ++i) {
                const uint32_t at = dir.offset + 2 + 12 * i;
                if (!inBlock(at, 12)) break;
                PlannedEntry entry;
                entry.original = at;
                entry.number = platform::LoadU16(&src.Block[at], e);
                std::memcpy(entry.bytes.data(), &src.Block[at], 12);
                const auto pointer = src.PointerEntries.find(at);
                if (pointer != src.PointerEntries.end()) entry.child = pointer->second;
                if (src.TagEntries.count(at)) {
                    const auto t = byEntry.find(at);
                    const TTag* tag = t == byEntry.end() ? nullptr : t->second;
                    if (!tag || !writable(tag)) {
                        dir.rewrite = true;  // the tag was removed or emptied
                        continue;
                    }
                    placed.insert(tag);
                    if (IsPointer(tag)) {
                        if (entry.child < 0) entry.child = tag->TagNumber();
                    } else if (!(tag->TagID == MakeTagID(dirIFD1, 0x0201)) && !unchanged(tag, entry.bytes.data())) {
                        makeEntry(tag, entry);
                    }
                }
                dir.entries.push_back(entry);
            }
        } else {
            dir.rewrite = true;
        }
        for (int i = 0; i < exif.TagCount(); ++i) {
            const TTag* tag = exif.Tags(i);
            if (DirectoryOf(tag->TagID) != number || placed.count(tag) || !writable(tag)) continue;
            placed.insert(tag);
            PlannedEntry entry;
            makeEntry(tag, entry);
            dir.entries.push_back(entry);
            dir.rewrite = true;
        }
        for (const PlannedEntry& entry : dir.entries)
            if (entry.child >= 0 && entry.child != number) work.push_back(uint16_t(entry.child));
    }

    // Directories with other entries than before are written anew at the end.
    std::map<uint16_t, uint32_t> location;
    for (auto& [number, dir] : dirs) {
        if (!dir.rewrite) {
            location[number] = dir.offset;
            for (PlannedEntry& entry : dir.entries) {
                entry.finalOffset = uint32_t(entry.original);
                std::memcpy(out.data() + entry.original, entry.bytes.data(), 12);
            }
            continue;
        }
        std::stable_sort(dir.entries.begin(), dir.entries.end(),
                         [](const PlannedEntry& a, const PlannedEntry& b) { return a.number < b.number; });
        AlignEven(out);
        const uint32_t at = uint32_t(out.size());
        location[number] = at;
        out.resize(out.size() + 2 + 12 * dir.entries.size() + 4, 0);
        PutU16(out.data() + at, uint16_t(dir.entries.size()), e);
        for (size_t i = 0; i < dir.entries.size(); ++i) {
            dir.entries[i].finalOffset = at + 2 + 12 * uint32_t(i);
            std::memcpy(out.data() + dir.entries[i].finalOffset, dir.entries[i].bytes.data(), 12);
        }
        dir.linkOffset = int64_t(at) + 2 + 12 * int64_t(dir.entries.size());
        PutU32(out.data() + dir.linkOffset, dir.link, e);
    }
    // Pointers to directories that moved or are new.
    for (auto& [number, dir] : dirs)
        for (const PlannedEntry& entry : dir.entries) {
            if (entry.child < 0) continue;
            const auto loc = location.find(uint16_t(entry.child));
            if (loc == location.end()) continue;
            const auto was = src.Directories.find(uint16_t(entry.child));
            if (entry.tag == nullptr && was != src.Directories.end() && was->second.Offset == loc->second) continue;
            PutU32(out.data() + entry.finalOffset + 8, loc->second, e);
        }
    if (location[dirIFD0] != src.Directories.at(dirIFD0).Offset) PutU32(out.data() + 4, location[dirIFD0], e);
    const auto ifd1 = src.Directories.find(dirIFD1);
    if (ifd1 != src.Directories.end() && location.count(dirIFD1) && location[dirIFD1] != ifd1->second.Offset &&
        dirs[dirIFD0].linkOffset >= 0)
        PutU32(out.data() + dirs[dirIFD0].linkOffset, location[dirIFD1], e);
    return out;
}

}  // namespace imagemeta
