/*
 * Reads JPEG and TIFF metadata into the TImgInfo containers (EXIF, IPTC, XMP, the comment and the
 * JFIF header) and writes JPEG pictures back by merging those containers into a source picture.
 * LoadFromStream picks the format from the first bytes, walks the JPEG segments and fills each
 * container from the first segment of its kind, recording that segment's position in loaded_
 * together with the source size and copies of the header and comment. SaveToFile maps the source,
 * refuses a file whose identity differs from the one recorded at load, and has JpegMerge build the
 * whole output in memory before the target is replaced. JpegMerge places containers that came from
 * no source segment after the leading APP0 segments, then copies, regenerates or drops each source
 * segment. Segment positions only count when the merge source is the loaded picture with the same
 * size, so a load must come before a save of the same file.
 */
#include "imagemeta/container/img_info.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "imagemeta/container/jpeg_segments.h"
#include "imagemeta/container/xmp_data.h"
#include "imagemeta/exif/exif_reader.h"
#include "imagemeta/exif/exif_writer.h"
#include "imagemeta/iptc/iptc_data.h"
#include "imagemeta/iptc/iptc_rw.h"
#include "imagemeta/utils/date_time.h"
#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/value_text.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "platform/text_helpers.h"

namespace imagemeta {

// Messages given to Error; the %s and %.2x fields are filled through Format with a file name or a
// segment code, which %.2x shows as two hex digits after $FF.
const char* const rsfilenotfounderror = "File \"%s\" not found.";
const char* const rsunknownimageformat = "Unknown image format.";
const char* const rsimagedatafilenotspecified =
    "The metadata structure is not linked to an image. Specify the name of the file providing the image data.";
const char* const rsimagedatafilenotexisting = "File \"%s\" providing the image data does not exist.";
const char* const rscannotsavetounknownfileformat =
    "The metadata structure cannot be saved because the file format of the receiving file is not known or not "
    "supported.";
const char* const rswritingnotimplemented = "Writing of %s files not yet implemented.";
const char* const rsincompletejpegsegmentheader = "Defective JPEG structure: Incomplete segment header";
const char* const rsjpegsegmentmarkerexpected = "Defective JPEG structure: Segment marker ($FF) expected.";
const char* const rsjpegreadwriteerrorinsegment = "Read/write error in segment $FF%.2x";
const char* const rsjpegcompresseddatawriting = "Writing error of compressed data.";
const char* const rsfileisreadonly = "File \"%s\" is read-only.";
const char* const rsjpegnoimagedata = "Defective JPEG structure: the file ends before its image data.";

namespace {

// An EXIF APP1 payload opens with these six bytes; ReadApp1Segment skips them so the EXIF reader
// starts at the TIFF header.
const char kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

using platform::StartsWith;

// The signatures include their terminating zero byte, so a payload that merely begins with the
// letters, such as "JFIFX", is not taken as a header.
bool IsJfif(std::span<const uint8_t> p) { return StartsWith(p, {"JFIF\0", 5}); }
bool IsJfxx(std::span<const uint8_t> p) { return StartsWith(p, {"JFXX\0", 5}); }
bool IsExif(std::span<const uint8_t> p) { return StartsWith(p, {kExifSignature, sizeof kExifSignature}); }
bool IsXmp(std::span<const uint8_t> p) { return StartsWith(p, {kXmpSignature, kXmpSignatureSize}); }

// The length field counts its own two bytes plus the payload but not the marker, so a 10-byte
// payload is written as length 12. A payload longer than 65533 bytes would not fit in 16 bits,
// which is why WriteComment and MergeJfif check that size first.
void PutSegment(platform::ByteWriter& out, uint8_t code, std::span<const uint8_t> payload) {
    out.u8(0xFF);
    out.u8(code);
    out.u16be(uint16_t(payload.size() + 2));
    out.bytes(payload);
}

}  // namespace

TImgInfo::TImgInfo() = default;
TImgInfo::~TImgInfo() = default;

// Error always throws, so code after a call to it is not reached; the switch in SaveToFile relies
// on this in place of break.
void TImgInfo::Error(const std::string& msg) const { throw EImgMeta(msg); }

// Any existing container is replaced and Warnings is cleared; ReadExifBlock saves and restores the
// warnings around this call for that reason.
TExifData* TImgInfo::CreateExifData(bool bigEndian) {
    Warnings.clear();
    ExifData = std::make_unique<TExifData>(bigEndian);
    return ExifData.get();
}

TIptcData* TImgInfo::CreateIptcData() {
    Warnings.clear();
    IptcData = std::make_unique<TIptcData>();
    return IptcData.get();
}

TXMPData* TImgInfo::CreateXmpData() {
    Warnings.clear();
    XMPData = std::make_unique<TXMPData>();
    return XMPData.get();
}

// A container with no tags counts as no EXIF or IPTC at all, while any XMP container counts even
// when it is empty.
bool TImgInfo::HasExif() const { return ExifData && ExifData->TagCount() > 0; }
bool TImgInfo::HasIptc() const { return IptcData && IptcData->TagCount() > 0; }
bool TImgInfo::HasXmp() const { return XMPData != nullptr; }
bool TImgInfo::HasThumbnail() const { return (ExifData && ExifData->HasThumbnail()) || !JfxxData.empty(); }

// FF D8 is the JPEG start marker; "II" followed by 42, 0 and "MM" followed by 0, 42 are the
// little- and big-endian TIFF headers. Input shorter than two bytes is unknown.
TImgFormat TImgInfo::DetectImageFormat(std::span<const uint8_t> data) {
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) return ifJpeg;
    if (data.size() >= 4) {
        if (data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) return ifTiff;
        if (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42) return ifTiff;
    }
    return ifUnknown;
}

// When the identity cannot be read, FileName, FileSize and FileDate keep their earlier values.
void TImgInfo::SetFileInfo(const std::string& fileName) {
    const platform::FileIdentity identity = platform::IdentityOf(fileName);
    if (identity.known()) SetFileInfo(fileName, identity);
}

void TImgInfo::SetFileInfo(const std::string& fileName, const platform::FileIdentity& identity) {
    FileName = fileName;
    FileSize = identity.size;
    FileDate = DateSerialFromUnixSeconds(double(identity.modifiedSeconds));
}

// ---- loading ----

void TImgInfo::LoadFromFile(const std::string& fileName) {
    // The file is opened first; its size and date come from the file opened.
    // When it cannot be opened, the steps go as they go for a file that is
    // not there or cannot be read: looked up by its name.
    std::optional<platform::MappedFile> file;
    try {
        file.emplace(fileName);
    } catch (const platform::IoError&) {
        // A missing file gets the not-found message; any other open failure records the name and
        // rethrows the original IoError.
        if (!platform::FileExists(fileName)) Error(Format(rsfilenotfounderror, {fileName}));
        Warnings.clear();
        SetFileInfo(fileName);
        LoadedFrom = {};
        throw;
    }
    Warnings.clear();
    SetFileInfo(fileName, file->identity());
    // LoadedFrom stays empty until parsing returns, so after a failed parse SaveToFile finds no
    // known identity and skips its unchanged-file check.
    LoadedFrom = {};
    file->parseUnchanged([&](std::span<const uint8_t> data) { LoadFromStream(data); });
    LoadedFrom = file->identity();
}

// loaded_ and imageData_ are reset first so that segment positions from an earlier load cannot
// steer a later merge.
void TImgInfo::LoadFromStream(std::span<const uint8_t> data) {
    Warnings.clear();
    loaded_ = LoadedSegments();
    imageData_ = false;
    ImgFormat = DetectImageFormat(data);
    switch (ImgFormat) {
        case ifJpeg: ReadJpeg(data); break;
        case ifTiff: ReadTiff(data); break;
        default: Error(rsunknownimageformat);
    }
}

void TImgInfo::ReadTiff(std::span<const uint8_t> data) { ReadExifBlock(data, ifTiff); }

// When the TIFF header cannot be read, no container is made. Otherwise the warnings gathered so
// far survive CreateExifData, which clears them, and a failed read drops the half-filled container
// so HasExif is false and the error still propagates.
void TImgInfo::ReadExifBlock(std::span<const uint8_t> block, TImgFormat format) {
    platform::ByteReader stream = TBasicMetadataReader::MakeStream(block);
    TExifReader reader(*this, ExifData);
    bool bigEndian = false;
    if (!reader.ReadTiffHeader(stream, bigEndian)) return;
    const std::vector<std::string> warnings = Warnings;
    CreateExifData(bigEndian);
    Warnings = warnings;
    try {
        reader.ReadFromStream(stream, format);
    } catch (...) {
        ExifData.reset();
        throw;
    }
}

// Faults the walk found become warnings rather than errors. Only the first JFIF header, EXIF
// block, XMP packet, IPTC block and non-empty comment are read, and their indexes go into loaded_.
void TImgInfo::ReadJpeg(std::span<const uint8_t> data) {
    const JpegLayout layout = WalkJpegSegments(data);
    if (layout.StrayBytes) AddWarning("Unexpected bytes between JPEG segments were skipped.");
    if (layout.Truncated)
        AddWarning(Format("JPEG segment $FF%.2x runs past the end of the file.", {layout.TruncatedCode}));
    if (layout.TooManySegments) AddWarning("Too many JPEG segments; the rest was not read.");
    // Image data counts as present only when the walk stopped at a start-of-scan marker (DA);
    // JpegMerge refuses to save a picture without it.
    imageData_ = layout.TailCode == 0xDA;
    if (!imageData_) AddWarning(rsjpegnoimagedata);
    for (size_t i = 0; i < layout.Segments.size(); ++i) {
        const JpegSegment& seg = layout.Segments[i];
        const std::span<const uint8_t> payload = seg.Payload(data);
        switch (seg.Code) {
            // In a baseline frame header (C0) the sample precision byte comes first, followed by
            // big-endian height and width, so five bytes are needed; no other frame code sets the
            // size.
            case 0xC0:
                if (payload.size() >= 5) {
                    ImgHeight = platform::LoadU16(payload.data() + 1, platform::Endian::Big);
                    ImgWidth = platform::LoadU16(payload.data() + 3, platform::Endian::Big);
                }
                break;
            case 0xE0:
                // A JFIF header of any version: the walk goes on.
                if (IsJfif(payload) && loaded_.Jfif == LoadedSegments::kNone) {
                    HeaderSegment.assign(payload.begin(), payload.end());
                    loaded_.Jfif = i;
                } else if (IsJfxx(payload) && payload.size() > 6) {
                    JfxxData.assign(payload.begin() + 6, payload.end());
                }
                break;
            case 0xE1: ReadApp1Segment(payload, i); break;
            case 0xED: ReadApp13Segment(payload, i); break;
            case 0xFE:
                if ((MetadataKinds & mdkComment) && !payload.empty() && loaded_.Comment == LoadedSegments::kNone) {
                    Comment.assign(payload.begin(), payload.end());
                    loaded_.Comment = i;
                }
                break;
            default: break;
        }
    }
    // The header and comment are copied into loaded_ so the merge can tell later whether a caller
    // changed them.
    loaded_.Valid = true;
    loaded_.SourceSize = data.size();
    loaded_.HeaderSegment = HeaderSegment;
    loaded_.CommentText = Comment;
}

void TImgInfo::ReadApp1Segment(std::span<const uint8_t> payload, size_t index) {
    if (!(MetadataKinds & (mdkExif | mdkExifNoMakerNotes | mdkXmp))) return;
    if (IsExif(payload)) {
        if (loaded_.Exif != LoadedSegments::kNone) return;  // a further EXIF block stays as it is
        ReadExifBlock(payload.subspan(6), ifJpeg);
        // The position is recorded only when a container was made; an EXIF block whose TIFF header
        // failed is treated by the merge as a block that was not loaded.
        if (ExifData) loaded_.Exif = index;
    } else if (IsXmp(payload) && (MetadataKinds & mdkXmp) && loaded_.Xmp == LoadedSegments::kNone) {
        // The container and its position are set before parsing, so a packet that fails to parse
        // still counts as the loaded one. The length given to the parser is the payload less the
        // signature.
        CreateXmpData();
        loaded_.Xmp = index;
        platform::ByteReader stream = TBasicMetadataReader::MakeStream(payload);
        stream.skip(kXmpSignatureSize);
        try {
            XMPData->LoadFromStream(stream, int64_t(payload.size() - kXmpSignatureSize));
        } catch (const EImgMeta& e) {
            // Kept as it is; only the lines are missing.
            AddWarning(std::string("Error reading XMP data: ") + e.what());
        }
    }
}

void TImgInfo::ReadApp13Segment(std::span<const uint8_t> payload, size_t index) {
    if (!(MetadataKinds & mdkIptc)) return;
    // Such a block is classed as App13 by the merge and copied as it is when IPTC is among the
    // metadata kinds.
    if (!IsPhotoshopSignature(payload)) {
        AddWarning("An APP13 segment without Photoshop image resources is kept as it is.");
        return;
    }
    if (loaded_.Iptc != LoadedSegments::kNone) return;
    CreateIptcData();
    TIPTCReader reader(*this, IptcData);
    platform::ByteReader stream = TBasicMetadataReader::MakeStream(payload);
    try {
        reader.ReadFromStream(stream, ifJpeg);
    } catch (...) {
        IptcData.reset();
        throw;
    }
    // The position is set only after a read that returned; a throwing read leaves no container and
    // no position.
    loaded_.Iptc = index;
}

// ---- saving ----

void TImgInfo::Save() { SaveToFile(FileName, ""); }

// The source defaults to FileName. The output is built in full from the mapped source before the
// target is opened, so the target may be the source file itself.
void TImgInfo::SaveToFile(const std::string& fileName, const std::string& imgFileName) {
    const std::string source = imgFileName.empty() ? FileName : imgFileName;
    if (source.empty()) Error(rsimagedatafilenotspecified);
    if (!platform::FileExists(source)) Error(Format(rsimagedatafilenotexisting, {source}));
    Warnings.clear();
    std::vector<uint8_t> output;
    // The picture this container was loaded from must still be the file it was.
    const bool loadedSource = source == FileName;
    // The identity is known only after a LoadFromFile whose parse returned, and it is checked only
    // when the image data comes from that same file.
    const platform::FileIdentity unchanged = loadedSource ? LoadedFrom : platform::FileIdentity();
    {
        const platform::MappedFile file(source);
        if (unchanged.known() && file.identity() != unchanged) throw platform::FileChangedError(source);
        TImgFormat format = ImgFormat;
        // A container whose format is unknown takes the format found in the source bytes.
        if (format == ifUnknown) format = DetectImageFormat(file.data());
        switch (format) {
            case ifJpeg:
                file.parseUnchanged([&](std::span<const uint8_t> data) { output = MergeJpeg(data, loadedSource); });
                break;
            // TIFF and unknown formats end in an error without break, because Error throws.
            case ifTiff: Error(Format(rswritingnotimplemented, {"TIFF"}));
            case ifUnknown: Error(rscannotsavetounknownfileformat);
            default: Error(rsimageformatnotsupported);
        }
    }
    if (platform::FileExists(fileName) && platform::IsReadOnly(fileName)) Error(Format(rsfileisreadonly, {fileName}));
    platform::AtomicFileWriter w(fileName);
    // When the source is written over, the identity recorded at load is handed to the writer as
    // well.
    if (unchanged.known() && fileName == source) w.replaceOnlyUnchanged(unchanged);
    w.write(output);
    w.commit();
}

namespace {

// Jfif, Exif, Xmp and Iptc are segments whose payload carries the signature of a container; App0,
// App1 and App13 are the same codes without that signature.
enum class SegmentKind { Jfif, App0, Exif, Xmp, App1, Iptc, App13, Comment, Other };

SegmentKind KindOf(const JpegSegment& seg, std::span<const uint8_t> payload) {
    switch (seg.Code) {
        case 0xE0: return IsJfif(payload) ? SegmentKind::Jfif : SegmentKind::App0;
        case 0xE1: return IsExif(payload) ? SegmentKind::Exif : IsXmp(payload) ? SegmentKind::Xmp : SegmentKind::App1;
        case 0xED: return IsPhotoshopSignature(payload) ? SegmentKind::Iptc : SegmentKind::App13;
        case 0xFE: return SegmentKind::Comment;
        default: return SegmentKind::Other;
    }
}

}  // namespace

// A JPEG built anew from a source picture and the container's metadata: the
// segments a container holds that no source segment held are made first and
// go in after the APP0 segments at the start; every source segment is then
// copied, rewritten from its container or dropped, in its place; the image
// data follows as it was.
class JpegMerge {
public:
    JpegMerge(TImgInfo& img, std::span<const uint8_t> source, bool loadedSource);
    std::vector<uint8_t> Run();

private:
    using SegmentWriter = void (JpegMerge::*)(platform::ByteWriter&);

    static JpegLayout WalkSource(const TImgInfo& img, std::span<const uint8_t> source);
    // Whether source segment `i` is the one a container was loaded from.
    bool Loaded(size_t which, size_t i) const { return same_ && which == i; }
    // Whether a container is already represented by a source segment. When the source is another
    // picture, every non-empty container counts as new and goes in at the insertion point.
    bool AnyLoaded(size_t which) const { return same_ && which != TImgInfo::LoadedSegments::kNone; }

    void WriteExif(platform::ByteWriter& out);
    void WriteXmp(platform::ByteWriter& out);
    void WriteIptc(platform::ByteWriter& out);
    void WriteComment(platform::ByteWriter& out);
    platform::ByteWriter NewSegments();
    size_t InsertionPoint() const;

    void Copy(const JpegSegment& seg);
    void Replace(const JpegSegment& seg, SegmentWriter write);
    void KeepUnlessOursReplaces(const JpegSegment& seg, bool haveOwn);
    void MergeSegment(size_t i);
    void MergeJfif(size_t i, const JpegSegment& seg);
    void MergeExif(size_t i, const JpegSegment& seg);
    void MergeXmp(size_t i, const JpegSegment& seg);
    void MergeIptc(size_t i, const JpegSegment& seg);
    void MergeComment(size_t i, const JpegSegment& seg);

    // loaded_ refers to the positions held by img_, and layout_ is walked once in the constructor
    // and shared by every step of Run.
    TImgInfo& img_;
    const TImgInfo::LoadedSegments& loaded_;
    const std::span<const uint8_t> source_;
    const JpegLayout layout_;
    // The source is the picture the containers were loaded from: their
    // segments are known by position.
    const bool same_;
    platform::ByteWriter out_{platform::Endian::Big};
};

// A different source size is enough to treat the source as another picture: with a source one byte
// longer than the one loaded, every container is written as new and every existing block of its
// kind gives way.
JpegMerge::JpegMerge(TImgInfo& img, std::span<const uint8_t> source, bool loadedSource)
        : img_(img),
          loaded_(img.loaded_),
          source_(source),
          layout_(WalkSource(img, source)),
          same_(loadedSource && loaded_.Valid && loaded_.SourceSize == source.size()) {}

JpegLayout JpegMerge::WalkSource(const TImgInfo& img, std::span<const uint8_t> source) {
    // Stricter than ReadJpeg: a truncated segment, too many segments or a missing start of scan
    // all throw here where a load only warned.
    if (source.size() < 2 || source[0] != 0xFF || source[1] != 0xD8) img.Error(rsjpegsegmentmarkerexpected);
    JpegLayout layout = WalkJpegSegments(source);
    if (layout.Truncated) img.Error(Format(rsjpegreadwriteerrorinsegment, {layout.TruncatedCode}));
    if (layout.TooManySegments) img.Error(rsincompletejpegsegmentheader);
    // Other programs show a picture cut off inside its scan; one that ends
    // before it is no picture, and the save does not pass it off as one.
    if (layout.TailCode != 0xDA) img.Error(rsjpegnoimagedata);
    return layout;
}

// New segments go in before the segment at insertAt. With the codes E0, E0, DB, for example, they
// follow the second APP0; when every segment is APP0 or there are none, they are appended after
// the loop. Everything from TailStart on, the scan included, is copied unchanged.
std::vector<uint8_t> JpegMerge::Run() {
    const platform::ByteWriter fresh = NewSegments();
    const size_t insertAt = InsertionPoint();
    out_.u8(0xFF);
    out_.u8(0xD8);
    for (size_t i = 0; i < layout_.Segments.size(); ++i) {
        if (i == insertAt) out_.bytes(fresh.data());
        MergeSegment(i);
    }
    if (insertAt == layout_.Segments.size()) out_.bytes(fresh.data());
    out_.bytes(source_.subspan(layout_.TailStart));
    return out_.take();
}

void JpegMerge::WriteExif(platform::ByteWriter& out) {
    TExifWriter writer(img_, img_.ExifData);
    // The regenerated block keeps the byte order the container was created with.
    writer.BigEndian = img_.ExifData->BigEndian;
    writer.WriteToStream(out, ifJpeg);
}

void JpegMerge::WriteXmp(platform::ByteWriter& out) { TXMPWriter(img_, img_.XMPData).WriteToStream(out, ifJpeg); }

void JpegMerge::WriteIptc(platform::ByteWriter& out) { TIPTCWriter(img_, img_.IptcData).WriteToStream(out, ifJpeg); }

void JpegMerge::WriteComment(platform::ByteWriter& out) {
    // 65533 is the largest payload whose length field, which counts its own two bytes, still fits
    // in 16 bits.
    if (img_.Comment.size() > 65533) img_.Error("Comment too large for one JPEG segment.");
    PutSegment(out, 0xFE, platform::AsBytes(img_.Comment));
}

// The segments a container holds that no source segment held.
platform::ByteWriter JpegMerge::NewSegments() {
    const TMetadataKinds kinds = img_.MetadataKinds;
    platform::ByteWriter fresh(platform::Endian::Big);
    // Each container is written here only when it holds something and came from no segment of this
    // source.
    if (img_.HasExif() && !AnyLoaded(loaded_.Exif)) WriteExif(fresh);
    if ((kinds & mdkXmp) && img_.HasXmp() && !AnyLoaded(loaded_.Xmp)) WriteXmp(fresh);
    if ((kinds & mdkIptc) && img_.HasIptc() && !AnyLoaded(loaded_.Iptc)) WriteIptc(fresh);
    if ((kinds & mdkComment) && img_.HasComment() && !AnyLoaded(loaded_.Comment)) WriteComment(fresh);
    return fresh;
}

// New segments follow the APP0 segments at the start: a JFIF header stays in
// front of a first EXIF block, as other writers place it and every reader
// accepts, and keeps the picture's density.
size_t JpegMerge::InsertionPoint() const {
    size_t at = 0;
    while (at < layout_.Segments.size() && layout_.Segments[at].Code == 0xE0) ++at;
    return at;
}

// The segment as it was, fill bytes before its marker included.
void JpegMerge::Copy(const JpegSegment& seg) { out_.bytes(source_.subspan(seg.Start, seg.End - seg.Start)); }

// A regenerated segment that equals the original is copied as it was.
void JpegMerge::Replace(const JpegSegment& seg, SegmentWriter write) {
    // The comparison runs from the marker on, without fill bytes; when the bytes match, Copy keeps
    // those fill bytes too.
    platform::ByteWriter made(platform::Endian::Big);
    (this->*write)(made);
    const std::span<const uint8_t> m(made.data());
    const std::span<const uint8_t> asRead = source_.subspan(seg.Marker, seg.End - seg.Marker);
    if (std::equal(m.begin(), m.end(), asRead.begin(), asRead.end()))
        Copy(seg);
    else
        out_.bytes(m);
}

// A block of a kind the containers hold that is not the one they were loaded
// from: a further block of the same picture stays; another picture's gives
// way to ours when we have one.
void JpegMerge::KeepUnlessOursReplaces(const JpegSegment& seg, bool haveOwn) {
    // When the source is the loaded picture, a second block of a kind is kept beside the loaded
    // one. A block from another picture is dropped when a container of ours was already written by
    // NewSegments, and kept when we have none.
    if (same_ || !haveOwn) Copy(seg);
}

void JpegMerge::MergeSegment(size_t i) {
    const JpegSegment& seg = layout_.Segments[i];
    const TMetadataKinds kinds = img_.MetadataKinds;
    // When its kind is not among MetadataKinds, an EXIF, IPTC, other APP13 or comment segment is
    // left out of the output, while an XMP segment is copied.
    switch (KindOf(seg, seg.Payload(source_))) {
        case SegmentKind::Jfif: MergeJfif(i, seg); break;
        case SegmentKind::Exif:
            if (kinds & (mdkExif | mdkExifNoMakerNotes)) MergeExif(i, seg);
            break;
        case SegmentKind::Xmp:
            if (kinds & mdkXmp)
                MergeXmp(i, seg);
            else
                Copy(seg);
            break;
        case SegmentKind::Iptc:
            if (kinds & mdkIptc) MergeIptc(i, seg);
            break;
        case SegmentKind::App13:
            if (kinds & mdkIptc) Copy(seg);
            break;
        case SegmentKind::Comment:
            if (kinds & mdkComment) MergeComment(i, seg);
            break;
        default:
            // Other APPn (ICC profiles, extended XMP, APP0 that is no JFIF
            // header), tables, frame headers: as they are, in their place.
            Copy(seg);
    }
}

void JpegMerge::MergeJfif(size_t i, const JpegSegment& seg) {
    // The header is rewritten only for the loaded segment and only when HeaderSegment differs from
    // the copy taken at load; otherwise the original bytes stay.
    if (Loaded(loaded_.Jfif, i) && img_.HeaderSegment != loaded_.HeaderSegment) {
        if (img_.HeaderSegment.size() > 65533) img_.Error("JFIF header too large for one JPEG segment.");
        PutSegment(out_, 0xE0, img_.HeaderSegment);
    } else {
        Copy(seg);
    }
}

void JpegMerge::MergeExif(size_t i, const JpegSegment& seg) {
    // A loaded EXIF block whose container is now empty or gone is dropped.
    if (Loaded(loaded_.Exif, i)) {
        if (img_.HasExif()) Replace(seg, &JpegMerge::WriteExif);
    } else {
        KeepUnlessOursReplaces(seg, img_.HasExif());
    }
}

void JpegMerge::MergeXmp(size_t i, const JpegSegment& seg) {
    if (Loaded(loaded_.Xmp, i)) {
        if (!img_.HasXmp()) return;
        // An unchanged packet is copied byte for byte, without going through the writer.
        if (img_.XMPData->Packet == img_.XMPData->LoadedPacket)
            Copy(seg);
        else
            Replace(seg, &JpegMerge::WriteXmp);
    } else {
        KeepUnlessOursReplaces(seg, img_.HasXmp());
    }
}

void JpegMerge::MergeIptc(size_t i, const JpegSegment& seg) {
    // A missing container drops the loaded block, an unchanged one copies it, and a changed one is
    // regenerated unless it now holds neither tags nor resource blocks.
    if (Loaded(loaded_.Iptc, i)) {
        const TIptcData* iptc = img_.IptcData.get();
        if (!iptc) return;
        // Emptied of tags and resources, the block goes.
        if (!iptc->Changed())
            Copy(seg);
        else if (iptc->TagCount() > 0 || iptc->ImageResourceBlockCount() > 0)
            Replace(seg, &JpegMerge::WriteIptc);
    } else {
        KeepUnlessOursReplaces(seg, img_.HasIptc());
    }
}

void JpegMerge::MergeComment(size_t i, const JpegSegment& seg) {
    // An unchanged comment is copied, a changed non-empty one is rewritten, and an emptied one is
    // dropped.
    if (Loaded(loaded_.Comment, i)) {
        if (img_.Comment == loaded_.CommentText)
            Copy(seg);
        else if (img_.HasComment())
            WriteComment(out_);
    } else {
        KeepUnlessOursReplaces(seg, img_.HasComment());
    }
}

std::vector<uint8_t> TImgInfo::MergeJpeg(std::span<const uint8_t> source, bool loadedSource) {
    return JpegMerge(*this, source, loadedSource).Run();
}

}  // namespace imagemeta
