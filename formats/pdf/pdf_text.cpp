/*
 * Converts between the bytes of PDF text strings and UTF-8. Reading picks UTF-16BE or UTF-8 by a
 * byte-order mark and otherwise maps each byte through PDFDocEncoding; writing tries
 * PDFDocEncoding first and falls back to UTF-16BE. PdfDocChar is the one table both directions
 * consult.
 */
#include "formats/pdf/pdf_text.h"

#include <cstdint>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/text_codec.h"

namespace formats {

namespace {

// PDFDocEncoding where it differs from ISO-8859-1; 0 marks a byte without a character.
char32_t PdfDocChar(uint8_t b) {
    static const char32_t k18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    static const char32_t k80[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                     0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                     0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                     0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};
    // Each table is indexed by the byte's offset in its range: byte 0x85 reads k80[5] and byte
    // 0x1A reads k18[2]. Every other byte, NUL included, stands for the code point of the same
    // value.
    if (b >= 0x18 && b <= 0x1F) return k18[b - 0x18];
    if (b >= 0x80 && b <= 0xA0) return k80[b - 0x80];
    if (b == 0xAD) return 0;
    return b;
}

}  // namespace

std::string PdfTextToUtf8(std::string_view bytes) {
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 2;
        std::string out = platform::Utf16ToUtf8({p, bytes.size() - 2}, platform::Endian::Big);
        std::string clean;
        // Any U+0000 in the UTF-16 data is dropped, since in UTF-8 only that character gives a
        // zero byte.
        for (char c : out)
            if (c != 0) clean.push_back(c);
        return clean;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        const std::string_view rest = bytes.substr(3);
        // Valid UTF-8 after the mark is returned as is; otherwise it goes through the platform
        // decoder and encoder.
        if (platform::IsValidUtf8(rest)) return std::string(rest);
        return platform::EncodeUtf8(platform::DecodeUtf8(rest));
    }
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const char32_t cp = PdfDocChar(uint8_t(c));
        // A result of 0, which covers NUL, 0xAD and the table's zero slot, drops the byte.
        if (cp != 0) platform::AppendUtf8(out, cp);
    }
    return out;
}

std::optional<std::string> Utf8ToPdfDoc(std::string_view utf8) {
    std::string out;
    for (char32_t cp : platform::DecodeUtf8(utf8)) {
        // One byte when a code point below 0x100 maps to itself; U+00AD and U+0085, whose bytes
        // stand for other characters, fall to the search below.
        if (cp < 0x100 && cp != 0 && PdfDocChar(uint8_t(cp)) == cp) {
            out.push_back(char(cp));
            continue;
        }
        bool found = false;
        for (int b = 0x18; b <= 0xA0 && !found; ++b) {
            // The cp >= 0x100 test keeps U+0000 from matching the zero slot, so only characters of
            // the two remapped ranges can match.
            if (PdfDocChar(uint8_t(b)) == cp && cp >= 0x100) {
                out.push_back(char(b));
                found = true;
            }
        }
        // One character without a code makes Utf8ToPdfText fall back to UTF-16.
        if (!found) return std::nullopt;
    }
    return out;
}

std::string Utf8ToPdfText(std::string_view utf8) {
    if (auto doc = Utf8ToPdfDoc(utf8)) return *doc;
    // Text with a character outside PDFDocEncoding, converted to big-endian UTF-16 by the platform
    // codec.
    const std::vector<uint8_t> u16 = platform::Utf8ToUtf16(utf8, platform::Endian::Big, true);
    return std::string(u16.begin(), u16.end());
}

std::string PdfLiteralString(std::string_view bytes) {
    std::string out = "(";
    for (char c : bytes) {
        // LF is escaped as \n too; every other byte, NUL and bytes above 0x7F included, is copied
        // as it is.
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '(': out += "\\("; break;
            case ')': out += "\\)"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out.push_back(c);
        }
    }
    return out + ")";
}

}  // namespace formats
