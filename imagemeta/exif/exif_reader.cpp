/*
 * Walks the TIFF structure of an EXIF block and turns each directory entry into a tag of the
 * shared TExifData. TExifReader::ReadFromStream copies the block into Source when the picture is a
 * JPEG, then starts at IFD0. ReadIFD walks the entries through ReadIFDEntry, which checks each
 * value against the stream and hands it to ReadTag. Pointers lead back into ReadIFD through
 * ReadIFDAt, bounded by visited_, depth_ and entries_. IFD0's link leads to IFD1, whose offset and
 * size tags, caught in ReadTag, let ReadThumbnail load the thumbnail afterwards, and a MakerNote
 * entry hands its bytes to a reader chosen by Make and Model that writes into the same container.
 */
#include "imagemeta/exif/exif_reader.h"

#include <cstring>

#include "imagemeta/exif/exif_data.h"
#include "imagemeta/exif/exif_tag_table.h"
#include "imagemeta/exif/exif_tags.h"
#include "imagemeta/tags/tag.h"
#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/value_text.h"
#include "platform/ascii.h"
#include "platform/text_compare.h"

namespace imagemeta {

using platform::ByteReader;

namespace {

// Passed as pointerEntry when a directory is reached by IFD0's link rather than by an entry, so
// ReadIFDAt records nothing for it in Source->PointerEntries.
constexpr uint64_t kNoPointerEntry = UINT64_MAX;

// Restores the stream position when it goes out of scope.
class PositionGuard {
public:
    // Takes the position at construction and seeks back to it on destruction, also when an
    // exception leaves the scope, so a nested directory or thumbnail read returns the stream to
    // the walk that started it.
    explicit PositionGuard(ByteReader& s) : s_(s), pos_(s.pos()) {}
    ~PositionGuard() { s_.seek(pos_); }
    PositionGuard(const PositionGuard&) = delete;
    PositionGuard& operator=(const PositionGuard&) = delete;

private:
    ByteReader& s_;
    size_t pos_;
};

// FLOAT and DOUBLE values, which no tag class reads, are kept as raw bytes with their type.
TagFactory ClassOfType(TTagType type) {
    // Reached only for entries without a table row; the type's own class is used when
    // TagFactoryOfType gives one.
    const TagFactory cls = TagFactoryOfType(type);
    return cls ? cls : &NewTagOf<TBinaryTag>;
}

}  // namespace

// ---- TBasicExifReader ----

TBasicExifReader::TBasicExifReader(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData)
        : TBasicMetadataReader(imgInfo), ExifData(exifData) {}

// ExifData refers to a pointer the picture owns, so the container may be made after the reader; it
// is checked on every use, and a missing one ends the read with EImgMetaReader.
TExifData& TBasicExifReader::Exif() const {
    if (!ExifData) throw EImgMetaReader("No EXIF container to read into.");
    return *ExifData;
}

// The base reader has no table, so ReadTag builds a temporary definition for every entry it reads.
const TTagDef* TBasicExifReader::FindTagDef(TagId) const { return nullptr; }

// Example: a LONG pointer with bytes 00 00 00 1A in a big-endian block gives 26; an SSHORT holding
// FFFF gives -1 and so no offset, as does any DataCount other than 1.
std::optional<uint32_t> TBasicExifReader::PointerOffset(const IfdRecord& entry) const {
    if (entry.DataCount != 1) return std::nullopt;
    const platform::Endian e = BigEndian ? platform::Endian::Big : platform::Endian::Little;
    const uint8_t* v = entry.ValueField;
    int64_t offset = -1;
    switch (entry.DataType) {
        case ttByte: offset = v[0]; break;
        case ttSByte: offset = int8_t(v[0]); break;
        case ttShort: offset = platform::LoadU16(v, e); break;
        case ttSShort: offset = int16_t(platform::LoadU16(v, e)); break;
        case ttLong:
        case ttIFD: offset = platform::LoadU32(v, e); break;
        case ttSLong: offset = int32_t(platform::LoadU32(v, e)); break;
        default: break;
    }
    // offset stays -1 for the types the switch skips, so this one test rejects both those types
    // and negative values.
    if (offset < 0) return std::nullopt;
    return uint32_t(offset);
}

// Example: with TiffStart 12 and offset 8 the directory is read at stream position 20. Each
// refusal below only warns, and the caller's walk goes on.
void TBasicExifReader::ReadIFDAt(ByteReader& stream, uint64_t offset, uint16_t directory, uint64_t pointerEntry) {
    const uint64_t pos = uint64_t(TiffStart) + offset;
    if (pos >= stream.size()) {
        LogWarning(Format("Directory $%.4x at offset %d lies outside the EXIF data.", {directory, offset}));
        return;
    }
    // visited_ holds absolute positions, so two pointers to one directory, or a loop back to it,
    // read it only once.
    if (visited_.count(pos)) {
        LogWarning(Format("Directory $%.4x at offset %d was already read.", {directory, offset}));
        return;
    }
    // depth_ counts directories open in this call chain; the size of visited_ counts every
    // directory read so far, bounding the total.
    if (depth_ >= kMaxDepth || int(visited_.size()) >= kMaxDirectories) {
        LogWarning(Format("Too many nested directories; directory $%.4x is not read.", {directory}));
        return;
    }
    visited_.insert(pos);
    // Records the pointer entry's offset from the TIFF header, so a write can tell which entry
    // leads to which directory.
    if (ExifData && ExifData->Source && pointerEntry != kNoPointerEntry)
        ExifData->Source->PointerEntries[uint32_t(pointerEntry - uint64_t(TiffStart))] = directory;
    PositionGuard guard(stream);
    stream.seek(pos);
    ++depth_;
    // depth_ is restored on both the normal and the exceptional way out, so a failure deep inside
    // does not leave later reads refused.
    try {
        ReadIFD(stream, directory);
    } catch (...) {
        --depth_;
        throw;
    }
    --depth_;
}

void TBasicExifReader::ReadIFD(ByteReader& stream, uint16_t directory) {
    const uint64_t start = stream.pos();
    // IFD0 is read directly, not through ReadIFDAt, so its start is marked here too, and a pointer
    // back to it is refused.
    visited_.insert(start);
    // Returns before NoteDirectory, so a directory without a count is not recorded in Source.
    if (stream.remaining() < 2) return;  // no entry count: an empty directory
    const uint16_t count = stream.u16();
    // Also returns before NoteDirectory: no IFD1 layout is recorded and no IFD1 tags are read.
    if (directory == dirIFD1 && count > 10) {
        LogWarning("More thumbnail tags than expected.");
        Exif().ThumbnailOnlyInBlock = true;
        return;
    }
    // p advances 12 bytes per entry; example: a count of 3 read at position 20 gives entries at
    // 22, 34 and 46, and p ends at 58, where the link to the next directory stands.
    uint64_t p = stream.pos();
    uint32_t walked = 0;
    for (uint32_t i = 1; i <= count; ++i) {
        // entries_ counts entries over every directory this reader walks, so kMaxEntries bounds
        // the whole block, and the warning is given once.
        if (entries_ >= kMaxEntries) {
            if (!entriesWarned_) LogWarning("Too many directory entries; the rest of the EXIF data is not read.");
            entriesWarned_ = true;
            break;
        }
        if (!stream.contains(p, 12)) {
            LogWarning(Format("Read incomplete IFD record at stream position %d.", {p}));
            break;
        }
        ++entries_;
        if (!ReadIFDEntry(stream, p, directory, i, walked)) break;
        p += 12;
    }
    // Leaves the stream after the last entry walked, where TExifReader::ReadIFD reads IFD0's link.
    stream.seek(p);
    NoteDirectory(directory, start, walked);
}

bool TBasicExifReader::ReadIFDEntry(ByteReader& stream, uint64_t p, uint16_t directory, uint32_t i, uint32_t& walked) {
    IfdRecord rec;
    rec.Position = p;
    stream.seek(p);
    rec.TagID = stream.u16();
    rec.DataType = stream.u16();
    rec.DataCount = stream.u32();
    // The four value bytes are kept raw so PointerOffset and inline values can read them by type;
    // DataValue reads the same bytes as one 32-bit number.
    const auto field = stream.bytesAt(p + 8, 4);
    std::memcpy(rec.ValueField, field.data(), 4);
    rec.DataValue = stream.u32();
    // An all-zero entry counts as walked but makes no tag; a zero tag number and type with
    // anything else in count or value ends the directory instead.
    if (rec.TagID == 0 && rec.DataType == 0 && rec.DataCount == 0 && rec.DataValue == 0) {
        walked = i;
        return true;
    }
    if (rec.TagID == 0 && rec.DataType == 0) return false;
    // Set before the checks below, so entries skipped with a warning still count as walked.
    walked = i;
    // Only TExifReader answers true here, for table rows whose class is TSubIFDTag.
    if (IsDirectoryPointer(directory, rec.TagID) && !PointerOffset(rec)) {
        // The entry stays in the block as it is. A tag added to that
        // directory would need a second pointer beside it, which readers
        // do not follow: the writer refuses the block.
        LogWarning(
            Format("The pointer to directory $%.4x (type %d, %d values) holds no offset; the directory is "
                   "not read.",
                   {rec.TagID, rec.DataType, rec.DataCount}));
        Exif().UnreachableDirectories.insert(rec.TagID);
        return true;
    }
    // Types outside 1 to 13 have no element size, so the entry is skipped.
    if (rec.DataType < 1 || rec.DataType > 13) {
        LogWarning(Format("Incorrect tag type %d: Index=%d, TagID=$%.04x, File:\"%s\"",
                          {rec.DataType, i, rec.TagID, ImgInfo.FileName}));
        return true;
    }
    // Computed in 64 bits so a count near 2^32 times an element size of 8 cannot wrap before the
    // bounds check.
    const uint64_t size = uint64_t(rec.DataCount) * TagElementSize(TTagType(rec.DataType));
    if (size == 0) return true;
    std::span<const uint8_t> value;
    // Values of up to four bytes sit in the entry itself; example: two SHORTs (4 bytes) are read
    // at p+8, three SHORTs (6 bytes) at TiffStart plus DataValue.
    if (size <= 4) {
        value = stream.bytesAt(p + 8, size);
    } else if (stream.contains(uint64_t(TiffStart) + rec.DataValue, size)) {
        value = stream.bytesAt(uint64_t(TiffStart) + rec.DataValue, size);
    } else {
        LogWarning(Format("Value of tag $%.4x in directory $%.4x lies outside the EXIF data.", {rec.TagID, directory}));
        return true;
    }
    const int index = ReadTag(stream, rec, value, directory);
    // In TExifReader, ReadTag makes a TSubIFDTag for every IFD-type entry and follows it itself,
    // so followed is true; a maker note reader follows such pointers here instead, and visited_
    // prevents a second read either way.
    if (rec.DataType == ttIFD) {
        const bool followed =
            index >= 0 && FollowsSubIFDTags() && dynamic_cast<TSubIFDTag*>(Exif().Tags(index)) != nullptr;
        if (!followed && uint64_t(TiffStart) + rec.DataValue < stream.size())
            ReadIFDAt(stream, rec.DataValue, rec.TagID, p);
    }
    return true;
}

// Example: Exif noted at offset 200 and then again at 900 drops Source, so no later write reuses
// the block; noted again at 200 it is only recorded anew.
void TBasicExifReader::NoteDirectory(uint16_t directory, uint64_t start, uint32_t walked) {
    if (!ExifData || !ExifData->Source) return;
    auto& dirs = ExifData->Source->Directories;
    const uint32_t offset = uint32_t(start - uint64_t(TiffStart));
    const auto it = dirs.find(directory);
    if (it != dirs.end() && it->second.Offset != offset) {
        // Two directories of one number: a later write cannot tell them apart.
        ExifData->Source.reset();
    } else {
        dirs[directory] = {offset, walked};
    }
}

int TBasicExifReader::ReadTag(ByteReader&, const IfdRecord& entry, std::span<const uint8_t> value, uint16_t directory) {
    const TagId id = MakeTagID(directory, entry.TagID);
    const TTagDef* def = FindTagDef(id);
    TTagDef temporary;
    if (!def) {
        temporary.TagID = id;
        temporary.TagType = TTagType(entry.DataType);
        temporary.TagClass = ClassOfType(TTagType(entry.DataType));
        temporary.Group = Exif().TagList.GetGroupOfTagID(id);
        def = &temporary;
    }
    // Example: the default ExportOptions of 25 sets the decode and list bits, so tags get
    // toTruncateLists and toDecodeValue, plus toBigEndian for an MM block.
    TTagOptions options = 0;
    if (BigEndian) options |= toBigEndian;
    // Only the list and decode bits are mapped here, not toBinaryAsChars.
    const uint8_t exportOptions = Exif().ExportOptions;
    if (exportOptions & kExportTruncateLists) options |= toTruncateLists;
    if (exportOptions & kExportDecodeValue) options |= toDecodeValue;
    // Every pointer to a directory is a sub-directory tag, whatever its row says.
    const TagFactory tagClass = entry.DataType == ttIFD ? &NewTagOf<TSubIFDTag> : def->TagClass;
    std::unique_ptr<TTag> tag = TTag::CreateWithOptions(tagClass, *def, options);
    // The tag keeps the entry's own type and count even where its row says otherwise.
    tag->TagType = TTagType(entry.DataType);
    tag->SetRawData(value);
    tag->Count = int32_t(entry.DataCount);
    // EntryOffset and TagEntries count from the TIFF header, the same base Source uses for
    // directories and pointer entries.
    tag->EntryOffset = int64_t(entry.Position) - TiffStart;
    const int index = Exif().AddOrReplaceTag(std::move(tag));
    if (index >= 0 && Exif().Source) Exif().Source->TagEntries.insert(uint32_t(entry.Position - uint64_t(TiffStart)));
    return index;
}

// ---- TExifReader ----

TExifReader::TExifReader(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData)
        : TBasicExifReader(imgInfo, exifData) {
    // TiffStart stays -1 until ReadTiffHeader sets it.
    TiffStart = -1;
}

bool TExifReader::IsExifSignature(ByteReader& stream) {
    static const uint8_t signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Compares without consuming and skips only on a match, so a failed test leaves the stream
    // where it was.
    if (stream.remaining() < 6) return false;
    const auto b = stream.bytesAt(stream.pos(), 6);
    if (std::memcmp(b.data(), signature, 6) != 0) return false;
    stream.skip(6);
    return true;
}

bool TExifReader::ReadTiffHeader(ByteReader& stream, bool& bigEndian) {
    // Set even when the header then proves invalid.
    TiffStart = int64_t(stream.pos());
    if (stream.remaining() < 8) return false;
    const auto h = stream.bytes(8);
    if (h[0] == 'M' && h[1] == 'M')
        BigEndian = true;
    else if (h[0] == 'I' && h[1] == 'I')
        BigEndian = false;
    else
        return false;
    bigEndian = BigEndian;
    const platform::Endian e = BigEndian ? platform::Endian::Big : platform::Endian::Little;
    stream.setEndian(e);
    // The magic number 42 in the chosen byte order, then IFD0's offset from the header start;
    // example: TiffStart 12 and offset 8 put IFD0 at 20. An offset equal to the stream size
    // passes, and ReadIFD then finds no count.
    if (platform::LoadU16(h.data() + 2, e) != 42) return false;
    const uint64_t ifd0 = uint64_t(TiffStart) + platform::LoadU32(h.data() + 4, e);
    if (ifd0 > stream.size()) return false;
    stream.seek(ifd0);
    return true;
}

const TTagDef* TExifReader::FindTagDef(TagId id) const { return FindExifTagDef(id); }

bool TExifReader::IsDirectoryPointer(uint16_t directory, uint16_t tag) const {
    const TTagDef* def = FindTagDef(MakeTagID(directory, tag));
    return def && def->TagClass == &NewTagOf<TSubIFDTag>;
}

void TExifReader::ReadFromStream(ByteReader& stream, TImgFormat format) {
    // Reset so that values from an earlier read cannot load a thumbnail when this block has no
    // IFD1 offset tags.
    ThumbnailPos = -1;
    ThumbnailLen = 0;
    TBasicMetadataReader::ReadFromStream(stream, format);
    TExifData& exif = Exif();
    // Source is made before the walk so ReadIFDAt, NoteDirectory and ReadTag record into it; the
    // copy runs from TiffStart to the end of the stream.
    if (format == ifJpeg) {
        ExifBlockSource source;
        const auto block = stream.data().subspan(size_t(TiffStart));
        source.Block.assign(block.begin(), block.end());
        source.BigEndian = BigEndian;
        exif.Source = std::move(source);
    }
    // BeginReading and EndReading are paired on every way out, exceptions included.
    exif.BeginReading();
    try {
        ReadIFD(stream, dirIFD0);
        // Done only when NoteDirectory has not dropped Source, and after the walk, once
        // ReadThumbnail has filled Thumbnail.
        if (exif.Source) exif.Source->Thumbnail = exif.Thumbnail;
    } catch (...) {
        exif.EndReading();
        throw;
    }
    exif.EndReading();
}

void TExifReader::ReadIFD(ByteReader& stream, uint16_t directory) {
    TBasicExifReader::ReadIFD(stream, directory);
    if (directory == dirIFD0) {
        if (stream.remaining() < 4) return;
        // A link of 0 means no IFD1, and IFD1 is read with kNoPointerEntry, as no entry points to
        // it.
        const uint32_t link = stream.u32();
        if (link > 0 && uint64_t(TiffStart) + link < stream.size()) ReadIFDAt(stream, link, dirIFD1, kNoPointerEntry);
    } else if (directory == dirIFD1) {
        // By now IFD1's offset and size tags have set ThumbnailPos and ThumbnailLen through
        // ReadTag.
        ReadThumbnail(stream);
    }
}

// A thumbnail is never a reason to refuse a picture: one the container cannot
// hold stays in the block as it is.
void TExifReader::ReadThumbnail(ByteReader& stream) {
    // Nothing to load when IFD1 gave no offset or a size of 0 or less.
    if (ThumbnailPos < 0 || ThumbnailLen <= 0) return;
    TExifData& exif = Exif();
    // ThumbnailPos already includes TiffStart; example: TiffStart 12 and ThumbnailOffset 500 give
    // 512.
    if (!stream.contains(uint64_t(ThumbnailPos), uint64_t(ThumbnailLen))) {
        LogWarning("The thumbnail image lies outside the EXIF data.");
        exif.ThumbnailOnlyInBlock = true;
        return;
    }
    PositionGuard guard(stream);
    stream.seek(uint64_t(ThumbnailPos));
    // Only EImgMeta errors become a warning; others still end the read.
    try {
        exif.LoadThumbnailFromStream(stream, ThumbnailLen, false);
    } catch (const EImgMeta& e) {
        LogWarning(std::string(e.what()) + " The thumbnail is kept as it is.");
        exif.ThumbnailOnlyInBlock = true;
    }
}

int TExifReader::ReadTag(ByteReader& stream, const IfdRecord& entry, std::span<const uint8_t> value,
                         uint16_t directory) {
    const int index = TBasicExifReader::ReadTag(stream, entry, value, directory);
    if (index < 0) return index;
    TTag* tag = Exif().Tags(index);
    // Offset tags, such as ThumbnailOffset, get TiffStart as their base.
    if (auto* offsetTag = dynamic_cast<TOffsetTag*>(tag)) offsetTag->OffsetBase = TiffStart;
    // Make and Model come from IFD0 or Exif, the later one read winning; they must be known before
    // the MakerNote entry, since they choose its reader.
    switch (tag->TagID) {
        case MakeTagID(dirIFD0, 0x010F):
        case MakeTagID(dirExif, 0x010F): Make = tag->GetAsString(); break;
        case MakeTagID(dirIFD0, 0x0110):
        case MakeTagID(dirExif, 0x0110): Model = tag->GetAsString(); break;
        // The offset is taken as unsigned 32 bits, so a value above 2^31 is not negative, then
        // made absolute.
        case MakeTagID(dirIFD1, 0x0201): ThumbnailPos = TiffStart + int64_t(uint32_t(tag->GetAsInteger())); break;
        case MakeTagID(dirIFD1, 0x0202): ThumbnailLen = tag->GetAsInteger(); break;
        case MakeTagID(dirIFD1, 0x0111): Exif().ThumbnailOnlyInBlock = true; break;  // a thumbnail in strips
        case MakeTagID(dirExif, 0x9000): ExifVersion.assign(value.begin(), value.end()); break;
        case MakeTagID(dirExif, 0x9286):
            if (TUserCommentTag::IsJisEncoded(value)) LogWarning("JIS-encoded user comment is not supported.");
            break;
        case MakeTagID(dirExif, 0x927C):
            if ((ImgInfo.MetadataKinds & mdkExif) && !(ImgInfo.MetadataKinds & mdkExifNoMakerNotes)) {
                // As in ReadIFDEntry, a value of four bytes or fewer lies in the entry at
                // Position+8.
                const uint64_t dataPos = value.size() <= 4 ? entry.Position + 8 : uint64_t(TiffStart) + entry.DataValue;
                PositionGuard guard(stream);
                stream.seek(dataPos);
                // The maker note reader writes into the same ExifData with the same TiffStart and
                // byte order; with an empty registry it is the default reader, which reads
                // nothing.
                std::unique_ptr<TMakerNoteReader> reader = FindMakerNoteReaderClass(Make, Model)(
                    ImgInfo, ExifData, TiffStart, Make, Model, ExifVersion, BigEndian);
                reader->ReadFromStream(stream, ImgFormat);
            }
            break;
        default: break;
    }
    // Every sub-directory tag, from a table row or an IFD-type entry, is followed; the entry's tag
    // number becomes the directory's number.
    if (dynamic_cast<TSubIFDTag*>(tag)) ReadIFDAt(stream, uint32_t(tag->GetAsInteger()), entry.TagID, entry.Position);
    return index;
}

// ---- TMakerNoteReader ----

TMakerNoteReader::TMakerNoteReader(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData, int64_t tiffStart,
                                   const std::string& make, const std::string& model, const std::string& exifVersion,
                                   bool bigEndian)
        : TBasicExifReader(imgInfo, exifData), ExifVersion(exifVersion), Make(make), Model(model) {
    // Maker note offsets count from the main TIFF header.
    TiffStart = tiffStart;
    BigEndian = bigEndian;
}

// Errors only warn, so a damaged maker note does not end the read.
void TMakerNoteReader::Error(const std::string& msg) { LogWarning(msg); }

const TTagDef* TMakerNoteReader::FindTagDef(TagId id) const { return TagDefs.FindByID(id); }

void TMakerNoteReader::ReadFromStream(ByteReader& stream, TImgFormat format) {
    // DataStart is taken only on the first call, before the base read can move the stream, and the
    // stream returns there before Prepare; without definitions from GetTagDefs nothing is read,
    // and ReadIFD follows IFD-type pointers itself as FollowsSubIFDTags is false.
    if (DataStart == -1) DataStart = int64_t(stream.pos());
    TBasicMetadataReader::ReadFromStream(stream, format);
    GetTagDefs();
    if (TagDefs.Count() == 0) return;
    stream.seek(uint64_t(DataStart));
    if (Prepare(stream)) ReadIFD(stream, dirMakerNote);
}

namespace {

std::unique_ptr<TMakerNoteReader> NewMakerNoteReader(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData,
                                                     int64_t tiffStart, const std::string& make,
                                                     const std::string& model, const std::string& exifVersion,
                                                     bool bigEndian) {
    return std::make_unique<TMakerNoteReader>(imgInfo, exifData, tiffStart, make, model, exifVersion, bigEndian);
}

}  // namespace

// Made on first use; entries are searched in their order.
std::vector<MakerNoteReaderEntry>& MakerNoteReaderRegistry() {
    static std::vector<MakerNoteReaderEntry> registry;
    return registry;
}

// Example: make "Abc Co" uppercased contains the maker "ABC", so an entry listing "Abc" matches;
// its Model must then equal the model ignoring case, unless either is empty. The first match wins,
// otherwise the default reader is returned.
MakerNoteReaderFactory FindMakerNoteReaderClass(const std::string& make, const std::string& model) {
    const std::string upperMake = platform::UpperAscii(make);
    for (const MakerNoteReaderEntry& e : MakerNoteReaderRegistry()) {
        for (const std::string& maker : Split(e.Makers, ";")) {
            // Empty names, as from ";;", are skipped.
            if (maker.empty() || upperMake.find(platform::UpperAscii(maker)) == std::string::npos) continue;
            if (e.Model.empty() || model.empty() || platform::SameText(e.Model, model)) return e.ReaderClass;
        }
    }
    return &NewMakerNoteReader;
}

}  // namespace imagemeta
