/*
 * Locates the XMP packet of the metadata object during a read: inside an object stream, in the
 * object's own stream, or by scanning the file from the read cursor. Where it lies and whether it
 * may be rewritten in place go on the Info record, and ParseXmpPacket takes the texts from it.
 */
#include "formats/pdf/pdf_xmp.h"

#include "formats/pdf/pdf_reader_state.h"
#include "formats/pdf/pdf_xref_stream.h"

namespace formats {

namespace {

// The third way: a packet found by scanning the file from the cursor.
bool ScanForPacket(PdfReadState& s, std::string& text) {
    size_t cur = s.Cur;
    if (!SearchText(s.Data, cur, s.Data.size(), "<?xpacket begin=", 0, true)) return false;
    // The packet spans from the 16-byte begin marker through the "?>" that follows the end marker.
    const size_t from = cur - 16;
    size_t end = cur;
    if (!SearchText(s.Data, end, s.Data.size(), "<?xpacket end=", 0, true)) return false;
    if (!SearchText(s.Data, end, s.Data.size(), "?>", 0, true)) return false;
    text.assign(reinterpret_cast<const char*>(s.Data.data()) + from, end - from);
    return true;
}

}  // namespace

void ParseXmp(PdfReadState& s, XmpValues& values) {
    Info& info = s.info;
    info.XmpInPlace = false;
    std::string text;
    const int32_t num = info.MetadataObj;
    if (IsInObjStm(s, num)) {
        // Such a packet has no position of its own in the file.
        ExtractFromObjStm(s, num, text);
    } else if (PdfObject obj; LoadObject(s, num, obj)) {
        PdfStreamData data;
        const bool decoded = ReadStream(s, obj, true, data);
        // With no stream data, XmpInPlace stays false and the other packet fields stay as they
        // were.
        if (data.DataStart == 0) return;
        info.XmpOffset = int32_t(data.DataStart);
        info.XmpLength = int32_t(data.Length);
        if (!decoded) return;
        text.assign(data.Decoded.begin(), data.Decoded.end());
        const bool encrypted =
            info.Encrypted && info.Crypt.EncryptMetadata && info.Crypt.StreamMethod != PdfCryptKey::cmNone;
        const size_t zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
        // An in-place rewrite overwrites the stored bytes, so they must be the packet itself,
        // unchanged: unfiltered, unencrypted, with a checked nonzero length and no zero byte.
        info.XmpInPlace =
            !data.Filtered && !encrypted && data.LengthChecked && zero == std::string::npos && data.Length > 0;
    } else if (!ScanForPacket(s, text)) {
        info.HasXmpPacket = false;
        info.XmpOffset = -1;
        return;
    }
    values = ParseXmpPacket(text, s.Separator, s.ReadAll);
    info.HasXmpPacket = values.Found;
    if (values.Found)
        info.XmpPacket = std::move(text);
    else
        info.XmpInPlace = false;
}

}  // namespace formats
