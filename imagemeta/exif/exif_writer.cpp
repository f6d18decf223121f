/*
 * Turns the container's tags into the TIFF structure of a JPEG APP1 segment. WriteToStream first
 * asks UpdateSourceBlock to patch a copy of the block as read; when that cannot be done,
 * BuildBlock lays the block out from scratch. Either result is then wrapped in the APP1 marker,
 * length and identifier, and the length is fixed afterwards. In the scratch layout, WriteIFD
 * writes one directory and collects the stream offsets of its pointer entries in pendingPointers.
 * WriteSubIFDs then writes each directory those pointers lead to and patches the pointer. The
 * update path runs in fixed steps: index tags by entry, collect value ranges, plan, place, then
 * point.
 */
#include "imagemeta/exif/exif_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "imagemeta/exif/exif_data.h"
#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/value_text.h"

namespace imagemeta {

using platform::ByteReader;
using platform::ByteWriter;
using platform::Endian;

namespace {

// The segment length counts its own two bytes and the six identifier bytes, hence the 8 added to
// the block size when this is checked.
const char* const rsExifDataTooLarge = "[TExifWriter.WriteToStream] Data size too large.";
// Formatted with the number of the first directory in the container's unreachable set, as four hex
// digits.
const char* const rsUnreachableDirectory =
    "Damaged EXIF data: the pointer to directory $%.4x holds no offset, so the tags there could not be read.";
const char* const rsThumbnailNotKept =
    "The EXIF thumbnail would be lost: it is kept only where the EXIF data are changed in place, and they cannot "
    "be here.";

// Keeps the next value or directory at an even offset, so 5 bytes become 6 and 6 stay 6.
void AlignEven(std::vector<uint8_t>& v) {
    if (v.size() % 2) v.push_back(0);
}

// Pointers are recognised by their class, not by their tag number.
bool IsPointer(const TTag* tag) { return dynamic_cast<const TSubIFDTag*>(tag) != nullptr; }

using EntryBytes = std::array<uint8_t, 12>;

// The writer must hold the 12 bytes of one entry; any bytes it lacks stay zero, because the array
// is zero-initialised.
EntryBytes ToEntryBytes(const ByteWriter& w) {
    EntryBytes entry{};
    std::copy(w.data().begin(), w.data().end(), entry.begin());
    return entry;
}

// A directory entry whose value (up to four bytes) stands in the entry itself.
EntryBytes EntryWithValue(Endian e, uint16_t number, uint16_t type, uint32_t count, std::span<const uint8_t> value) {
    // The value is padded to four bytes with zeros, so callers pass at most four bytes. A SHORT
    // with count 1 gives 2 value bytes and 2 zero bytes.
    ByteWriter w(e);
    w.u16(number);
    w.u16(type);
    w.u32(count);
    w.bytes(value);
    w.fill(4 - value.size(), 0);
    return ToEntryBytes(w);
}

// A directory entry whose value stands at `offset` of the block.
EntryBytes EntryWithOffset(Endian e, uint16_t number, uint16_t type, uint32_t count, uint32_t offset) {
    ByteWriter w(e);
    w.u16(number);
    w.u16(type);
    w.u32(count);
    w.u32(offset);
    return ToEntryBytes(w);
}

// A pointer to a directory is a LONG; its offset is filled in once the directory has its place.
EntryBytes PointerEntry(Endian e, uint16_t number) { return EntryWithValue(e, number, ttLong, 1, {}); }

// A pointer entry of one of the two types TIFF gives pointers (LONG, IFD),
// which every reader follows.
bool StoredAsPointer(const EntryBytes& bytes, Endian e) {
    // The type is read at byte 2 and the count at byte 4; a pointer with a count other than 1 is
    // not treated as a stored pointer.
    const ByteReader entry(bytes, e);
    const uint16_t type = entry.u16At(2);
    return (type == ttLong || type == ttIFD) && entry.u32At(4) == 1;
}

// The count and byte size a tag is written with: whole elements of its raw bytes.
bool WrittenShape(const TTag* tag, uint32_t& count, uint32_t& size) {
    // An unknown type, with element size 0, or raw data shorter than one element gives false.
    // Trailing bytes that do not fill an element are left out: 7 raw bytes of SHORT give count 3
    // and size 6.
    const uint32_t elem = TagElementSize(tag->TagType);
    if (elem == 0) return false;
    count = uint32_t(tag->RawData.size() / elem);
    size = count * elem;
    return count > 0;
}

}  // namespace

// ExifData refers to the caller's unique_ptr, so the container is looked up on each use; that
// pointer must outlive the writer.
TExifWriter::TExifWriter(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData)
        : TBasicMetadataWriter(imgInfo), ExifData(exifData) {}

TExifData& TExifWriter::Exif() const {
    if (!ExifData) throw EImgMetaWriter("No EXIF data to write.");
    return *ExifData;
}

// A null tag or a volatile one is never written.
bool TExifWriter::IsWritableTag(const TTag* tag) { return tag && !tag->IsVolatile(); }

// EXIF offsets count from the TIFF header. With TiffStart 0, position 26 gives offset 26; a
// position before the header throws.
uint32_t TExifWriter::OffsetFromStart(int64_t position) const {
    if (position < TiffStart) throw EImgMetaWriter("Incorrect stream position");
    return uint32_t(position - TiffStart);
}

void TExifWriter::WriteExifHeader(ByteWriter& stream) {
    // The marker's place is recorded so UpdateSegmentSize can later overwrite the zero length
    // written here.
    SegmentStart = int64_t(stream.size());
    stream.u8(0xFF);
    stream.u8(0xE1);
    stream.u16be(0);
    stream.bytes(std::string_view("Exif\0\0", 6));
}

void TExifWriter::WriteTiffHeader(ByteWriter& stream) {
    // The IFD0 offset 8 holds because the block starts with this 8-byte header and BuildBlock
    // writes IFD0 right after it.
    const uint8_t order = BigEndian ? 'M' : 'I';  // "MM" or "II"
    stream.u8(order);
    stream.u8(order);
    stream.u16(42);
    stream.u32(8);
}

void TExifWriter::WriteTag(ByteWriter& stream, std::vector<uint8_t>& valueArea, uint32_t valueAreaOffset,
                           const TTag* tag) {
    // There are three cases. A pointer gets a placeholder LONG. A value of up to 4 bytes stands in
    // the entry. A longer value goes to valueArea at an even position, and the entry holds
    // valueAreaOffset plus that position. With valueAreaOffset 100 and 5 bytes already queued, the
    // area is padded to 6 and the entry points at 106.
    uint32_t count = 0, size = 0;
    if (!IsWritableTag(tag) || !tag->HasData() || !WrittenShape(tag, count, size)) return;
    const Endian e = stream.endian();
    if (IsPointer(tag)) {
        // WriteSubIFDs fills in the directory's offset.
        stream.bytes(PointerEntry(e, tag->TagNumber()));
    } else if (size <= 4) {
        stream.bytes(EntryWithValue(e, tag->TagNumber(), tag->TagType, count, {tag->RawData.data(), size}));
    } else {
        AlignEven(valueArea);
        stream.bytes(
            EntryWithOffset(e, tag->TagNumber(), tag->TagType, count, valueAreaOffset + uint32_t(valueArea.size())));
        valueArea.insert(valueArea.end(), tag->RawData.begin(), tag->RawData.begin() + size);
    }
}

void TExifWriter::WriteIFD(ByteWriter& stream, std::vector<int64_t>& pendingPointers, uint16_t directory) {
    // The maker-note directory is never laid out as a directory of its own; its pointer is also
    // kept out of pendingPointers below.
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
        if (directory == dirIFD1 && !thumbnail && (tag->TagNumber() == 0x0201 || tag->TagNumber() == 0x0202)) continue;
        tags.push_back(tag);
    }
    // TIFF wants entries in ascending tag order. The stable sort keeps equal numbers in container
    // order.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TTag* a, const TTag* b) { return a->TagNumber() < b->TagNumber(); });
    const int64_t start = int64_t(stream.size());
    const uint32_t n = uint32_t(tags.size());
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link, then the thumbnail if
    // there is one, then the value area. IFD1 at offset 8 with 3 entries and a 1001-byte thumbnail
    // puts the thumbnail at 50 and the value area at 1052.
    uint32_t valueAreaOffset = OffsetFromStart(start + 2 + 12 * int64_t(n) + 4);
    uint32_t thumbnailOffset = 0;
    if (thumbnail) {
        thumbnailOffset = valueAreaOffset;
        // The thumbnail size is rounded up to even to match the alignEven after it is written.
        valueAreaOffset += uint32_t(exif.ThumbnailByteCount() + exif.ThumbnailByteCount() % 2);
    }
    std::vector<uint8_t> valueArea;
    stream.u16(uint16_t(n));
    for (TTag* tag : tags) {
        // The container's offset and length tags are set before WriteTag serialises them, so they
        // describe where the thumbnail lands in this block.
        if (tag->TagID == MakeTagID(dirIFD1, 0x0201)) tag->SetAsInteger(int32_t(thumbnailOffset));
        if (tag->TagID == MakeTagID(dirIFD1, 0x0202)) tag->SetAsInteger(int32_t(exif.ThumbnailByteCount()));
        // The entry's start is recorded before it is written; WriteSubIFDs reads its tag number
        // there and patches its value field.
        if (IsPointer(tag) && tag->TagID != MakeTagID(dirExif, 0x927C))
            pendingPointers.push_back(int64_t(stream.size()));
        WriteTag(stream, valueArea, valueAreaOffset, tag);
    }
    // Padding here keeps whatever follows, such as IFD1 or a sub-directory, at an even offset. It
    // also makes the link computed next match the bytes that follow.
    AlignEven(valueArea);
    const bool linkToIFD1 = directory == dirIFD0 && HasIFD1();
    // BuildBlock writes IFD1 straight after IFD0, which has no thumbnail. IFD1 therefore starts
    // after this link field and IFD0's value area.
    stream.u32(linkToIFD1 ? OffsetFromStart(int64_t(stream.size()) + 4 + int64_t(valueArea.size())) : 0);
    // The thumbnail comes before the values, in the order the offsets were computed above.
    if (thumbnail) {
        exif.SaveThumbnailToStream(stream);
        stream.alignEven();
    }
    stream.bytes(valueArea);
}

// The thumbnail offset and length tags alone do not call for IFD1, because WriteIFD drops them
// when there is no thumbnail.
bool TExifWriter::HasIFD1() const {
    const TExifData& exif = Exif();
    if (exif.HasThumbnail()) return true;
    for (int i = 0; i < exif.TagCount(); ++i) {
        const TTag* tag = exif.Tags(i);
        if (DirectoryOf(tag->TagID) == dirIFD1 && IsWritableTag(tag) && tag->HasData() && tag->TagNumber() != 0x0201 &&
            tag->TagNumber() != 0x0202)
            return true;
    }
    return false;
}

void TExifWriter::WriteSubIFDs(ByteWriter& stream, std::vector<int64_t>& pendingPointers) {
    // Each directory is written once; a second pointer to it gets the offset already recorded.
    std::map<uint16_t, uint32_t> written;
    // The loop goes by index because WriteIFD appends further pointers to this vector while it
    // runs. Directories are written breadth-first, and push_back would invalidate iterators.
    for (size_t next = 0; next < pendingPointers.size(); ++next) {
        const int64_t entry = pendingPointers[next];
        // The directory to write is the pointer entry's tag number, its first two bytes.
        const uint16_t directory = ByteReader(stream.data(), stream.endian()).u16At(uint64_t(entry));
        const auto it = written.find(directory);
        const uint32_t offset = it != written.end() ? it->second : OffsetFromStart(int64_t(stream.size()));
        // Byte 8 of an entry is its value field. A new directory's offset is the current end,
        // taken before WriteIFD writes it there.
        stream.patchU32(size_t(entry) + 8, offset);
        if (it != written.end()) continue;
        written[directory] = offset;
        WriteIFD(stream, pendingPointers, directory);
    }
    pendingPointers.clear();
}

std::vector<uint8_t> TExifWriter::BuildBlock() {
    ByteWriter block(BigEndian ? Endian::Big : Endian::Little);
    // The block's buffer begins with the TIFF header, so offsets equal buffer positions.
    TiffStart = 0;
    std::vector<int64_t> pending;
    WriteTiffHeader(block);
    WriteIFD(block, pending, dirIFD0);
    // Sub-directories queued by IFD0 and IFD1 are written only after both, which keeps the IFD0
    // link computed in WriteIFD correct.
    if (HasIFD1()) WriteIFD(block, pending, dirIFD1);
    WriteSubIFDs(block, pending);
    return block.take();
}

void TExifWriter::WriteToStream(ByteWriter& stream, TImgFormat format) {
    TBasicMetadataWriter::WriteToStream(stream, format);
    if (format != ifJpeg) Error("Image format not supported.");
    const TExifData& exif = Exif();
    // A tag of such a directory would stand where no reader finds it.
    if (!exif.UnreachableDirectories.empty())
        Error(Format(rsUnreachableDirectory, {*exif.UnreachableDirectories.begin()}));
    // Patching the block as read comes first. Only when that is impossible is the block built
    // anew, and then a thumbnail held only by the old block would be lost.
    std::optional<std::vector<uint8_t>> block = UpdateSourceBlock();
    if (!block) {
        if (exif.ThumbnailOnlyInBlock) Error(rsThumbnailNotKept);
        block = BuildBlock();
    }
    if (block->size() + 8 > kMaxSegmentLength) Error(rsExifDataTooLarge);
    WriteExifHeader(stream);
    stream.bytes(*block);
    // The length field is patched now that the segment's end is known.
    UpdateSegmentSize(stream, SegmentStart);
}

// ---- Writing into the block as read ----

namespace {

// `bytes` holds the entry as it will be written, except a pointer's value, which
// PointAtDirectories patches. `original` stays -1 for a new entry. `finalOffset` is where the
// entry ends up in the output.
struct PlannedEntry {
    uint16_t number = 0;
    EntryBytes bytes{};
    const TTag* tag = nullptr;  // set for a changed or new entry
    int64_t original = -1;      // offset of the entry as read
    int child = -1;             // directory a pointer leads to
    uint32_t finalOffset = 0;
};

// `rewrite` sends the directory to the end of the block. `link` keeps the next-directory offset as
// read, and `linkOffset` is where that link stands, or -1 when it lies outside the block.
struct PlannedDirectory {
    bool original = false;
    uint32_t offset = 0;
    bool rewrite = false;
    uint32_t link = 0;
    int64_t linkOffset = -1;
    std::vector<PlannedEntry> entries;
};

// The same tests WriteIFD applies, so both paths leave out the same tags.
bool WritableTag(const TTag* tag) {
    uint32_t count = 0, size = 0;
    return TExifWriter::IsWritableTag(tag) && tag->HasData() && WrittenShape(tag, count, size);
}

// The block as read with the container's changes: plans every directory
// (entries kept, changed or added), places the directories that changed at
// the end, then points every pointer at its directory's place.
class SourceBlockUpdate {
public:
    // out_ begins as a copy of the whole block, and every change either patches it or appends to
    // it; block_ keeps reading the bytes as read. block_ is built from src_, so the members'
    // declaration order matters.
    SourceBlockUpdate(TExifData& exif, Endian e) : exif_(exif), src_(*exif.Source), block_(src_.Block, e), out_(e) {
        out_.bytes(src_.Block);
    }

    // False when a tag of IFD1 has no directory of the block to go to.
    bool Fits() const;
    std::vector<uint8_t> Run();

private:
    void IndexTagsByEntry();
    void CollectValueRanges();
    bool OwnsRange(uint32_t off, uint32_t len) const;
    uint32_t Append(std::span<const uint8_t> value);
    bool ReuseOldValuePlace(const TTag* tag, uint32_t count, uint32_t size, PlannedEntry& entry);
    void MakeEntry(const TTag* tag, PlannedEntry& entry);
    bool Unchanged(const TTag* tag, const EntryBytes& bytes) const;
    void PlanDirectories();
    void PlanEntriesAsRead(const ExifBlockSource::Directory& read, PlannedDirectory& dir);
    void PlanAddedEntries(uint16_t number, PlannedDirectory& dir);
    void PlaceDirectories();
    void PointAtDirectories();

    TExifData& exif_;
    const ExifBlockSource& src_;
    ByteReader block_;
    ByteWriter out_;
    std::map<uint32_t, const TTag*> byEntry_;
    // Value ranges of the block, to know whether a value's bytes are its own.
    std::multimap<uint32_t, uint32_t> ranges_;
    std::map<uint16_t, PlannedDirectory> dirs_;
    std::set<const TTag*> placed_;
    std::map<uint16_t, uint32_t> location_;
};

// IFD1 is planned only when the block already has it, and nothing would link a new IFD1 from IFD0.
bool SourceBlockUpdate::Fits() const {
    for (int i = 0; i < exif_.TagCount(); ++i)
        if (DirectoryOf(exif_.Tags(i)->TagID) == dirIFD1 && WritableTag(exif_.Tags(i)) &&
            !src_.Directories.count(dirIFD1))
            return false;
    return true;
}

std::vector<uint8_t> SourceBlockUpdate::Run() {
    // The order is needed. Entries are indexed before planning looks tags up by entry. Ranges are
    // collected before values may be overwritten. Directories are placed before pointers read
    // their locations.
    IndexTagsByEntry();
    CollectValueRanges();
    PlanDirectories();
    PlaceDirectories();
    PointAtDirectories();
    return out_.take();
}

void SourceBlockUpdate::IndexTagsByEntry() {
    for (int i = 0; i < exif_.TagCount(); ++i) {
        const TTag* tag = exif_.Tags(i);
        // A tag whose offset names no entry as read is treated as a new entry later.
        if (tag->EntryOffset >= 0 && src_.TagEntries.count(uint32_t(tag->EntryOffset)))
            byEntry_[uint32_t(tag->EntryOffset)] = tag;
    }
}

void SourceBlockUpdate::CollectValueRanges() {
    for (const auto& [number, dir] : src_.Directories)
        for (uint32_t i = 0; i < dir.EntriesRead; ++i) {
            // Only entries that were read are counted, stopping at the block's end. Values of 4
            // bytes or fewer stand in the entry and occupy no range.
            const uint64_t at = uint64_t(dir.Offset) + 2 + 12 * uint64_t(i);
            if (!block_.contains(at, 12)) break;
            const uint32_t size = block_.u32At(at + 4) * TagElementSize(TTagType(block_.u16At(at + 2)));
            if (size > 4) ranges_.emplace(block_.u32At(at + 8), size);
        }
}

bool SourceBlockUpdate::OwnsRange(uint32_t off, uint32_t len) const {
    // The range being checked is among the collected ones, so exactly one overlap means no other
    // entry shares its bytes. Two entries both pointing at 200 with 10 bytes give 2, and the place
    // is not reused.
    int users = 0;
    for (const auto& [o, l] : ranges_)
        if (o < off + len && off < o + l) ++users;
    return users == 1;
}

// Appends a value at an even offset of the block.
uint32_t SourceBlockUpdate::Append(std::span<const uint8_t> value) {
    out_.alignEven();
    const uint32_t at = uint32_t(out_.size());
    out_.bytes(value);
    return at;
}

// Writes the value over the old one when that is large enough and no other
// entry uses it.
bool SourceBlockUpdate::ReuseOldValuePlace(const TTag* tag, uint32_t count, uint32_t size, PlannedEntry& entry) {
    // A new entry has no old place. An inline old value, one smaller than the new, or one reaching
    // outside the block is not reused. An old 20-byte value replaced by 12 bytes keeps 8 zero
    // bytes at oldOffset+12.
    if (entry.original < 0) return false;
    const uint64_t old = uint64_t(entry.original);
    const uint32_t oldSize = block_.u32At(old + 4) * TagElementSize(TTagType(block_.u16At(old + 2)));
    const uint32_t oldOffset = block_.u32At(old + 8);
    if (oldSize <= 4 || oldSize < size || !block_.contains(oldOffset, oldSize) || !OwnsRange(oldOffset, oldSize))
        return false;
    out_.patchBytes(oldOffset, {tag->RawData.data(), size});
    out_.patchFill(size_t(oldOffset) + size, oldSize - size, 0);
    entry.bytes = EntryWithOffset(out_.endian(), entry.number, tag->TagType, count, oldOffset);
    return true;
}

void SourceBlockUpdate::MakeEntry(const TTag* tag, PlannedEntry& entry) {
    const Endian e = out_.endian();
    entry.number = tag->TagNumber();
    entry.tag = tag;
    // A pointer leads to the directory numbered like its tag; its offset is patched once
    // directories are placed.
    if (IsPointer(tag)) {
        entry.bytes = PointerEntry(e, entry.number);
        entry.child = entry.number;
        return;
    }
    uint32_t count = 0, size = 0;
    WrittenShape(tag, count, size);
    if (size <= 4) {
        entry.bytes = EntryWithValue(e, entry.number, tag->TagType, count, {tag->RawData.data(), size});
        return;
    }
    if (ReuseOldValuePlace(tag, count, size, entry)) return;
    // The old value's bytes stay in the block unreferenced.
    entry.bytes = EntryWithOffset(e, entry.number, tag->TagType, count, Append({tag->RawData.data(), size}));
}

// Type, count and raw data must all match. Raw data longer than count × element size counts as
// changed, as does an out-of-block offset.
bool SourceBlockUpdate::Unchanged(const TTag* tag, const EntryBytes& bytes) const {
    const ByteReader entry(bytes, out_.endian());
    const TTagType type = TTagType(entry.u16At(2));
    const uint32_t count = entry.u32At(4);
    const uint64_t size = uint64_t(count) * TagElementSize(type);
    if (tag->TagType != type || uint32_t(tag->Count) != count || tag->RawData.size() != size) return false;
    std::span<const uint8_t> value = entry.bytesAt(8, std::min<uint64_t>(size, 4));
    if (size > 4) {
        const uint32_t off = entry.u32At(8);
        if (!block_.contains(off, size)) return false;
        value = block_.bytesAt(off, size);
    }
    return std::equal(tag->RawData.begin(), tag->RawData.end(), value.begin());
}

void SourceBlockUpdate::PlanDirectories() {
    // Directories are planned breadth-first from IFD0, and from IFD1 when it was read. A directory
    // the block lacks is rewritten in full.
    std::deque<uint16_t> work{dirIFD0};
    if (src_.Directories.count(dirIFD1)) work.push_back(dirIFD1);
    while (!work.empty()) {
        const uint16_t number = work.front();
        work.pop_front();
        if (dirs_.count(number) || number == dirMakerNote) continue;
        PlannedDirectory& dir = dirs_[number];
        const auto found = src_.Directories.find(number);
        if (found != src_.Directories.end())
            PlanEntriesAsRead(found->second, dir);
        else
            dir.rewrite = true;
        PlanAddedEntries(number, dir);
        // Children come both from pointers as read and from pointer tags added to this directory.
        for (const PlannedEntry& entry : dir.entries)
            if (entry.child >= 0 && entry.child != number) work.push_back(uint16_t(entry.child));
    }
}

void SourceBlockUpdate::PlanEntriesAsRead(const ExifBlockSource::Directory& read, PlannedDirectory& dir) {
    dir.original = true;
    dir.offset = read.Offset;
    // The link follows every stored entry, so it is located by the stored count, not by how many
    // entries were read; an unreadable count gives 0.
    const uint16_t stored = block_.contains(dir.offset, 2) ? block_.u16At(dir.offset) : 0;
    const uint64_t linkAt = uint64_t(dir.offset) + 2 + 12 * uint64_t(stored);
    if (block_.contains(linkAt, 4)) {
        dir.link = block_.u32At(linkAt);
        dir.linkOffset = int64_t(linkAt);
    }
    for (uint32_t i = 0; i < read.EntriesRead; ++i) {
        const uint32_t at = dir.offset + 2 + 12 * i;
        if (!block_.contains(at, 12)) break;
        PlannedEntry entry;
        entry.original = at;
        entry.number = block_.u16At(at);
        const std::span<const uint8_t> bytes = block_.bytesAt(at, 12);
        std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());
        const auto pointer = src_.PointerEntries.find(at);
        if (pointer != src_.PointerEntries.end()) entry.child = pointer->second;
        // Entries the reader did not turn into tags are kept byte for byte.
        if (src_.TagEntries.count(at)) {
            const auto t = byEntry_.find(at);
            const TTag* tag = t == byEntry_.end() ? nullptr : t->second;
            // Dropping the entry changes the directory's entry count, so it must be rewritten.
            if (!tag || !WritableTag(tag)) {
                dir.rewrite = true;  // the tag was removed or emptied
                continue;
            }
            placed_.insert(tag);
            if (IsPointer(tag)) {
                if (entry.child < 0) entry.child = tag->TagNumber();
                // Stored as another integer type, it is written back as a LONG,
                // pointing where it pointed (or at the directory's new place).
                if (!StoredAsPointer(entry.bytes, out_.endian())) {
                    entry.bytes =
                        EntryWithOffset(out_.endian(), entry.number, ttLong, 1, uint32_t(tag->GetAsInteger()));
                    entry.tag = tag;
                }
            } else if (!(tag->TagID == MakeTagID(dirIFD1, 0x0201)) && !Unchanged(tag, entry.bytes)) {
                MakeEntry(tag, entry);
            }
        }
        dir.entries.push_back(entry);
    }
}

void SourceBlockUpdate::PlanAddedEntries(uint16_t number, PlannedDirectory& dir) {
    for (int i = 0; i < exif_.TagCount(); ++i) {
        const TTag* tag = exif_.Tags(i);
        // Tags not yet placed are new to this directory, and any addition forces a rewrite.
        if (DirectoryOf(tag->TagID) != number || placed_.count(tag) || !WritableTag(tag)) continue;
        placed_.insert(tag);
        PlannedEntry entry;
        MakeEntry(tag, entry);
        dir.entries.push_back(entry);
        dir.rewrite = true;
    }
}

// Directories with other entries than before are written anew at the end.
void SourceBlockUpdate::PlaceDirectories() {
    // An unchanged directory has only its original entries, which are patched where they stood. A
    // rewritten one is sorted, appended at an even offset with its link as read, and its old copy
    // is left unreferenced. dirs_ is a map, so rewritten directories are appended in order of
    // number.
    for (auto& [number, dir] : dirs_) {
        if (!dir.rewrite) {
            location_[number] = dir.offset;
            for (PlannedEntry& entry : dir.entries) {
                entry.finalOffset = uint32_t(entry.original);
                out_.patchBytes(size_t(entry.original), entry.bytes);
            }
            continue;
        }
        std::stable_sort(dir.entries.begin(), dir.entries.end(),
                         [](const PlannedEntry& a, const PlannedEntry& b) { return a.number < b.number; });
        out_.alignEven();
        const uint32_t at = uint32_t(out_.size());
        location_[number] = at;
        out_.u16(uint16_t(dir.entries.size()));
        for (size_t i = 0; i < dir.entries.size(); ++i) {
            dir.entries[i].finalOffset = at + 2 + 12 * uint32_t(i);
            out_.bytes(dir.entries[i].bytes);
        }
        dir.linkOffset = int64_t(at) + 2 + 12 * int64_t(dir.entries.size());
        out_.u32(dir.link);
    }
}

// Pointers to directories that moved or are new, the header's IFD0 offset
// and IFD0's link to IFD1.
void SourceBlockUpdate::PointAtDirectories() {
    // A pointer is patched when its entry is new or changed, or when its directory is new or
    // moved; an untouched pointer to an unmoved directory is left alone.
    for (auto& [number, dir] : dirs_)
        for (const PlannedEntry& entry : dir.entries) {
            if (entry.child < 0) continue;
            const auto loc = location_.find(uint16_t(entry.child));
            if (loc == location_.end()) continue;
            const auto was = src_.Directories.find(uint16_t(entry.child));
            if (entry.tag == nullptr && was != src_.Directories.end() && was->second.Offset == loc->second) continue;
            out_.patchU32(size_t(entry.finalOffset) + 8, loc->second);
        }
    // Bytes 4 to 7 of the TIFF header hold IFD0's offset.
    if (location_[dirIFD0] != src_.Directories.at(dirIFD0).Offset) out_.patchU32(4, location_[dirIFD0]);
    const auto ifd1 = src_.Directories.find(dirIFD1);
    // linkOffset already points into IFD0's new copy when IFD0 was rewritten.
    if (ifd1 != src_.Directories.end() && location_.count(dirIFD1) && location_[dirIFD1] != ifd1->second.Offset &&
        dirs_[dirIFD0].linkOffset >= 0)
        out_.patchU32(size_t(dirs_[dirIFD0].linkOffset), location_[dirIFD1]);
}

}  // namespace

// The update is skipped when nothing was read, the byte order or thumbnail differs, IFD0 was not
// read, or IFD1 tags have no IFD1 to go to.
std::optional<std::vector<uint8_t>> TExifWriter::UpdateSourceBlock() {
    TExifData& exif = Exif();
    if (!exif.Source) return std::nullopt;
    const ExifBlockSource& src = *exif.Source;
    if (src.BigEndian != BigEndian || src.Thumbnail != exif.Thumbnail || !src.Directories.count(dirIFD0))
        return std::nullopt;
    SourceBlockUpdate update(exif, BigEndian ? Endian::Big : Endian::Little);
    if (!update.Fits()) return std::nullopt;
    return update.Run();
}

}  // namespace imagemeta
