#pragma once
// The byte-level scanning routines of the PDF reader and writer. They work in
// place on the loaded file with a cursor (an offset into the data) and never
// read outside it: a scan that reaches the end of the data ends as "not found".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class AtomicFileWriter;
}

namespace formats {

using PdfBytes = std::span<const uint8_t>;

// True when the bytes at the cursor begin with `text` (a prefix comparison);
// the cursor moves past the text on success only.
bool MatchText(PdfBytes d, size_t& cur, std::string_view text);

// Scans forward for `key` at dictionary depth 0 or 1, counting "<<" and ">>"
// and stepping over literal strings. True with the cursor just after the key;
// false when the dictionary the scan started in closes (cursor on the second
// ">" of that pair) or the data ends. A longer name that begins with the key
// is not the key.
bool FindDictKey(PdfBytes d, size_t& cur, std::string_view key);

// Moves past the end of a dictionary; `depth` counts the "<<" already open.
// True with the cursor after the ">>" that brings the depth to 0; false when
// a ">>" takes it below 0 (cursor after it) or the data ends. Literal strings
// are stepped over. At `limit` it returns true at once.
bool SkipDictionary(PdfBytes d, size_t& cur, size_t limit, int depth);

// Passes blanks, line feeds and carriage returns below `limit`.
void SkipWhiteSpace(PdfBytes d, size_t& cur, size_t limit);

// Forward: the first occurrence starting at or after the cursor and before
// `upper`; backward: the last occurrence whose final byte lies at or before
// the cursor and strictly after `lower` (and that starts at or after `lower`).
// Success leaves the cursor just after the occurrence; failure at `upper`
// (forward) or `lower` (backward).
bool SearchText(PdfBytes d, size_t& cur, size_t upper, std::string_view text, size_t lower, bool forward);

// Steps over bytes below '0', then reads decimal digits. No digit: false, the
// cursor on the first byte at or above '0'. A value beyond 32 bits raises
// FormatError.
bool ParseNumber(PdfBytes d, size_t& cur, int32_t& value);

// The text of a hexadecimal string (the characters between "<" and ">"),
// decoded to UTF-8: white space is ignored, digits of either case are read,
// a final unpaired digit is ignored; the bytes are text with a UTF-16BE
// byte-order mark or else PDFDocEncoding. Any other character raises FormatError.
std::string DecodeHexUtf16(std::string_view hex);
// The raw bytes of a hexadecimal string, by the same rules.
std::string DecodeHexBytes(std::string_view hex);

// The unsigned big-endian value of `width` bytes (1 to 4; any other width
// gives 0). The caller makes sure the bytes lie inside the data.
int32_t BigEndian(const uint8_t* p, int width);

// Writes every byte of `s`; a failed write raises platform::IoError.
void WriteStringToStream(platform::AtomicFileWriter& stream, std::string_view s);

// "0" for values below 10, otherwise empty.
std::string LeadingZero(int value);

}  // namespace formats
