/*
 * Reads and writes the APP13 payload. The reader checks the Photoshop signature, walks the "8BIM"
 * resource blocks, parses the first IPTC block (1028) into tags, records every dataset's full
 * bytes in StoredDatasets, keeps every other block as raw bytes, and finally calls MarkAsRead. The
 * writer emits the APP13 marker with a placeholder size and the signature, then each block. The
 * first IPTC block with empty Data is regenerated from StoredDatasets and the current tags.
 * WriteApp13Header must run before UpdateSegmentSize, because it records SegmentStart.
 */
#include "imagemeta/iptc/iptc_rw.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "imagemeta/iptc/iptc_data.h"
#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/value_text.h"
#include "platform/text_codec.h"

namespace imagemeta {

using platform::ByteReader;
using platform::ByteWriter;

// Messages for Error and LogWarning; Format fills in the %d and %s placeholders.
const char* const rsincorrectfilestructure = "Incorrect file structure";
const char* const rsnovalidiptcsignature = "No valid IPTC signature";
const char* const rsnovalidiptcfile = "No valid IPTC file";
const char* const rsiptcextendeddatasizenotsupported = "Data size %d not supported for an IPTC extended dataset.";
const char* const rstagtypenotsupported = "Tag \"%s\" has an unsupported type.";
const char* const rsimageresourcenametoolong = "Image resource name \"%s\" too long.";
const char* const rsimageformatnotsupported = "Image format not supported.";

bool IsPhotoshopSignature(std::span<const uint8_t> payload) {
    return payload.size() >= kPhotoshopSignatureSize &&
           std::memcmp(payload.data(), kPhotoshopSignature, kPhotoshopSignatureSize) == 0;
}

namespace {

// True only for datasets that have a definition in the table. Only those become tags on read, and
// the writer drops the stored bytes of such a dataset once its tag is removed.
bool WasReadAsTag(TagId id) {
    const uint8_t record = uint8_t(TagNumberOf(id) >> 8);
    return (record == 1 || record == 2 || record == 8) && FindIptcTagDef(id);
}

}  // namespace

// ---- TIPTCReader ----

TIptcData& TIPTCReader::Iptc() const {
    // IptcData refers to a pointer the caller owns, so the container may be set after the reader
    // is constructed; it is checked only when needed.
    if (!IptcData) throw EImgMetaReader("No IPTC container to read into.");
    return *IptcData;
}

void TIPTCReader::ReadFromStream(ByteReader& stream, TImgFormat format) {
    TBasicMetadataReader::ReadFromStream(stream, format);
    if (stream.remaining() < kPhotoshopSignatureSize) Error(rsincorrectfilestructure);
    if (!IsPhotoshopSignature(stream.bytes(kPhotoshopSignatureSize))) Error(rsnovalidiptcsignature);
    bool iptcRead = false;
    while (!stream.atEnd()) {
        // A few bytes after the last block (padding) end the list.
        if (stream.remaining() < 4) break;
        const auto signature = stream.bytes(4);
        // A block without the "8BIM" signature ends the list without an error.
        if (std::memcmp(signature.data(), "8BIM", 4) != 0) break;
        if (stream.atEnd()) Error(rsincorrectfilestructure);
        uint16_t id = 0;
        std::string name;
        std::vector<uint8_t> data;
        ReadImageResourceBlock(stream, id, name, data);
        // The IPTC block is stored with empty Data as a marker; the writer rebuilds that block
        // from the tags.
        if (id == kIptcResourceID && !iptcRead) {
            Iptc().AddImageResourceBlock(id, name, {});
            ReadIptcData(data);
            iptcRead = true;
        } else {
            // A second IPTC block is kept as it is.
            Iptc().AddImageResourceBlock(id, name, data);
        }
    }
    // Must run after all tags and blocks are in place, since it snapshots them as the unchanged
    // state.
    Iptc().MarkAsRead();
}

// Layout: a big-endian u16 ID, a Pascal name (length byte plus bytes) padded to an even size, a
// big-endian u32 size, then the data padded to an even size. A name of length 0 is one byte, which
// is odd, so one pad byte is skipped; length 3 makes four bytes and needs no pad. Every read is
// checked first with need.
void TIPTCReader::ReadImageResourceBlock(ByteReader& stream, uint16_t& id, std::string& name,
                                         std::vector<uint8_t>& data) {
    auto need = [&](uint64_t n) {
        if (stream.remaining() < n) Error(rsincorrectfilestructure);
    };
    need(3);
    id = stream.u16be();
    const uint8_t n = stream.u8();
    need(n);
    name = stream.string(n);
    if (!name.empty() && name.back() == '\0') name.pop_back();
    // A pad byte that is missing at the very end is tolerated.
    if ((1 + n) % 2 && !stream.atEnd()) stream.skip(1);
    need(4);
    const uint32_t size = stream.u32be();
    need(size);
    const auto bytes = stream.bytes(size);
    data.assign(bytes.begin(), bytes.end());
    if (size % 2 && !stream.atEnd()) stream.skip(1);
}

// The loop needs the marker, record and dataset bytes before it can start. Every dataset's bytes,
// from the marker to the end of the value, are saved even when no tag holds it. A repeated
// multi-string dataset appends to the existing tag, while any other repeated dataset replaces it,
// so the last one wins.
void TIPTCReader::ReadIptcData(std::span<const uint8_t> data) {
    TIptcData& iptc = Iptc();
    iptc.TagList.Clear();
    iptc.StoredDatasets.clear();
    size_t i = 0;
    while (i + 2 < data.size()) {
        if (data[i] == 0) break;  // padding
        if (data[i] != 0x1C) Error(rsnovalidiptcfile);
        const size_t start = i++;
        std::unique_ptr<TTag> tag = ReadIptcDataset(data, i);
        const TagId id = IptcTagID(data[start + 1], data[start + 2]);
        iptc.StoredDatasets.push_back({id, std::vector<uint8_t>(data.begin() + long(start), data.begin() + long(i))});
        if (!tag) continue;
        TTag* existing = iptc.TagByID(id);
        if (existing && dynamic_cast<TIptcMultiStringTag*>(tag.get()))
            iptc.AppendValue(*tag, *existing);
        else
            iptc.AddOrReplaceTag(std::move(tag));
    }
}

// position starts just after the 0x1C marker. With bit 15 set in the size field, the low 15 bits
// give the number of size bytes that follow, and only 2 or 4 are accepted: 0x8004 means the size
// is in the next four bytes, big-endian. position is advanced before the definition lookup, so a
// skipped dataset is still consumed.
std::unique_ptr<TTag> TIPTCReader::ReadIptcDataset(std::span<const uint8_t> data, size_t& position) {
    size_t i = position;
    if (data.size() - i < 4) Error(rsnovalidiptcfile);
    const uint8_t record = data[i];
    const uint8_t dataset = data[i + 1];
    uint64_t size = platform::LoadU16(&data[i + 2], platform::Endian::Big);
    i += 4;
    if (size & 0x8000) {
        const uint32_t n = uint32_t(size & 0x7FFF);
        if (n != 2 && n != 4) Error(Format(rsiptcextendeddatasizenotsupported, {n}));
        if (data.size() - i < n) Error(rsnovalidiptcfile);
        size = n == 2 ? platform::LoadU16(&data[i], platform::Endian::Big)
                      : platform::LoadU32(&data[i], platform::Endian::Big);
        i += n;
    }
    if (size > data.size() - i) Error(rsnovalidiptcfile);
    const std::span<const uint8_t> value = data.subspan(i, size_t(size));
    position = i + size_t(size);

    const TagId id = IptcTagID(record, dataset);
    if (!WasReadAsTag(id)) return nullptr;
    const TTagDef* def = FindIptcTagDef(id);
    std::unique_ptr<TTag> tag = TTag::CreateFromDef(nullptr, *def, true);
    if (def->TagType == ttAscii) {
        std::string text(value.begin(), value.end());
        // Text that is not valid UTF-8 is treated as CP1252 and converted.
        if (!platform::IsValidUtf8(text)) text = platform::Cp1252ToUtf8(text);
        try {
            if (auto* date = dynamic_cast<TIptcDateTag*>(tag.get())) {
                // Forcing the raw format makes SetAsString parse the stored form; clearing it
                // afterwards lets display use the settings again.
                date->FormatString = "yyyymmdd";
                date->SetAsString(text);
                date->FormatString.clear();
            } else if (auto* time = dynamic_cast<TIptcTimeTag*>(tag.get())) {
                time->FormatString = "hhnnss";
                time->SetAsString(text);
                time->FormatString.clear();
            } else if (auto* multi = dynamic_cast<TIptcMultiStringTag*>(tag.get())) {
                multi->AddString(text);
            } else {
                tag->SetAsString(text);
            }
        } catch (const EImgMeta& e) {
            // A value its class refuses (such as a letter for Urgency) is kept as stored.
            if (auto* str = dynamic_cast<TStringTag*>(tag.get())) str->TStringTag::SetAsString(text);
            LogWarning(e.what());
        }
    } else if (def->TagType == ttShort) {
        // A value shorter than two bytes leaves the tag at its initial value.
        if (value.size() >= 2) tag->SetAsInteger(platform::LoadU16(value.data(), platform::Endian::Big));
    } else {
        LogWarning(Format(rstagtypenotsupported, {def->Name}));
    }
    return tag;
}

// ---- TIPTCWriter ----

TIptcData& TIPTCWriter::Iptc() const {
    if (!IptcData) throw EImgMetaWriter("No IPTC data to write.");
    return *IptcData;
}

// When there are tags but no blocks, an empty IPTC block is added so that the tags get written.
// Any other block is copied with its size and padded to an even length.
void TIPTCWriter::WriteToStream(ByteWriter& stream, TImgFormat format) {
    TBasicMetadataWriter::WriteToStream(stream, format);
    if (format != ifJpeg) Error(rsimageformatnotsupported);
    WriteApp13Header(stream);
    TIptcData& iptc = Iptc();
    if (iptc.TagCount() > 0 && iptc.ImageResourceBlocks.empty()) iptc.AddImageResourceBlock(kIptcResourceID, "", {});
    bool iptcWritten = false;
    for (const auto& block : iptc.ImageResourceBlocks) {
        if (block->ID == kIptcResourceID && block->Data.empty() && !iptcWritten) {
            WriteIptcImageResource(stream, block->Name);
            iptcWritten = true;
            continue;
        }
        WriteImageResourceHeader(stream, block->ID, block->Name);
        stream.u32be(uint32_t(block->Data.size()));
        stream.bytes(block->Data);
        stream.alignEven();
    }
    UpdateSegmentSize(stream, SegmentStart);
}

// The size is written as 0 here and patched later by UpdateSegmentSize from SegmentStart, the
// offset of the 0xFF byte. The signature's 14 bytes include its terminating zero.
void TIPTCWriter::WriteApp13Header(ByteWriter& stream) {
    SegmentStart = int64_t(stream.size());
    stream.u8(0xFF);
    stream.u8(0xED);
    stream.u16be(0);
    stream.bytes(std::string_view(kPhotoshopSignature, kPhotoshopSignatureSize));
}

void TIPTCWriter::WriteImageResourceHeader(ByteWriter& stream, uint16_t id, const std::string& name) {
    stream.bytes("8BIM");
    stream.u16be(id);
    std::string n = name;
    // The length is held in one byte, so the name is cut to 255 bytes.
    if (n.size() > 255) {
        LogWarning(Format(rsimageresourcenametoolong, {name}));
        n.resize(255);
    }
    // A Pascal string padded to an even size.
    stream.u8(uint8_t(n.size()));
    stream.bytes(n);
    if ((1 + n.size()) % 2) stream.u8(0);
}

void TIPTCWriter::WriteIptcImageResource(ByteWriter& stream, const std::string& name) {
    TIptcData& iptc = Iptc();
    WriteImageResourceHeader(stream, kIptcResourceID, name);
    ByteWriter buffer(platform::Endian::Big);
    // Datasets as they were read, in their order; a changed tag in the place
    // of its first dataset; new tags at the end.
    std::set<TagId> stored;
    for (const IptcStoredDataset& d : iptc.StoredDatasets) {
        // True only for the first stored dataset with this ID.
        const bool first = stored.insert(d.ID).second;
        const TTag* tag = iptc.TagByID(d.ID);
        if (!tag) {
            if (!WasReadAsTag(d.ID)) buffer.bytes(d.Bytes);  // datasets no tag holds stay
            continue;
        }
        // An unchanged tag replays each of its stored datasets verbatim, repeats included. A
        // changed tag is written once, at its first position; WriteTag emits all its values there,
        // so later occurrences are skipped.
        if (!iptc.TagChanged(*tag))
            buffer.bytes(d.Bytes);
        else if (first)
            WriteTag(buffer, *tag);
    }
    // Tags that were never read are appended in list order.
    for (int i = 0; i < iptc.TagCount(); ++i)
        if (!stored.count(iptc.TagByIndex(i)->TagID)) WriteTag(buffer, *iptc.TagByIndex(i));
    // The size field counts the unpadded data; alignEven then adds a pad byte when the size is
    // odd.
    stream.u32be(uint32_t(buffer.size()));
    stream.bytes(buffer.data());
    stream.alignEven();
}

// A short value is written as exactly its first two raw bytes. String text ends at the first zero
// byte. Multi-string text is split on byte 1 into separate datasets: "a\x01b" becomes datasets "a"
// and "b", and empty text still produces one empty dataset.
void TIPTCWriter::WriteTag(ByteWriter& stream, const TTag& tag) {
    const uint16_t number = tag.TagNumber();
    const uint8_t header[3] = {0x1C, uint8_t(number >> 8), uint8_t(number)};
    if (tag.TagType == ttShort) {
        if (tag.RawData.size() >= 2) WriteDataset(stream, header, std::span(tag.RawData).first(2));
        return;
    }
    if (tag.TagType != ttAscii) Error(Format(rstagtypenotsupported, {tag.Name}));
    const auto zero = std::find(tag.RawData.begin(), tag.RawData.end(), uint8_t(0));
    const std::span<const uint8_t> text(tag.RawData.begin(), zero);
    if (!dynamic_cast<const TIptcMultiStringTag*>(&tag)) {
        WriteDataset(stream, header, text);
        return;
    }
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == 0x01) {
            WriteDataset(stream, header, text.subspan(start, i - start));
            start = i + 1;
        }
}

// Bit 15 of the size field marks the extended form, so 32768 to 65535 bytes use 0x8002 followed by
// two size bytes; 40000 is written as 80 02 9C 40. Larger values use 0x8004 followed by four size
// bytes.
void TIPTCWriter::WriteDataset(ByteWriter& stream, const uint8_t header[3], std::span<const uint8_t> data) {
    stream.bytes(std::span<const uint8_t>(header, 3));
    if (data.size() < 32768) {
        stream.u16be(uint16_t(data.size()));
    } else if (data.size() <= 65535) {
        stream.u16be(0x8002);
        stream.u16be(uint16_t(data.size()));
    } else {
        stream.u16be(0x8004);
        stream.u32be(uint32_t(data.size()));
    }
    stream.bytes(data);
}

}  // namespace imagemeta
