#pragma once
// Small pieces of PDF object syntax on top of the scanner: white space and
// comments, literal and hexadecimal strings, numbers, references, and the
// entries of a dictionary. Everything is bounded by an end offset and never
// reads outside the data; damaged syntax gives false or an empty result.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pdf/pdf_scan.h"

namespace formats {

bool IsPdfWhite(uint8_t b);
bool IsPdfDelimiter(uint8_t b);
// Passes white space and comments below `end`.
void SkipPdfSpace(PdfBytes d, size_t& cur, size_t end);

// A literal string at the cursor ("("): its bytes by the PDF rules (balanced
// parentheses, escapes, octal codes, line continuation, line ends as LF).
bool ReadLiteralString(PdfBytes d, size_t& cur, size_t end, std::string& bytes);
// A hexadecimal string at the cursor ("<" not followed by "<"); non-hex
// characters inside raise FormatError.
bool ReadHexString(PdfBytes d, size_t& cur, size_t end, std::string& bytes);
// Either kind of string.
bool ReadPdfString(PdfBytes d, size_t& cur, size_t end, std::string& bytes);

// A signed integer (a number with a fraction gives its integer part).
bool ReadPdfInteger(PdfBytes d, size_t& cur, size_t end, int64_t& value);
// A name at the cursor ("/..."), returned with its slash and #xx codes as written.
bool ReadPdfName(PdfBytes d, size_t& cur, size_t end, std::string& name);
// Steps over one object: number, name, string, array, dictionary, keyword;
// "N G R" counts as one. Nesting is limited.
bool SkipPdfValue(PdfBytes d, size_t& cur, size_t end);

struct PdfRef {
    int32_t Num = -1;
    int32_t Gen = 0;
};
// "N G R" at the cursor.
bool ReadPdfRef(PdfBytes d, size_t& cur, size_t end, PdfRef& ref);

// One entry of a dictionary: the key (with its slash) and where its value lies.
struct DictEntry {
    std::string Key;
    size_t KeyStart = 0;
    size_t ValueStart = 0;
    size_t ValueEnd = 0;
};

// A parsed dictionary: where it starts ("<<") and ends (after ">>").
struct PdfDict {
    size_t Start = 0;
    size_t End = 0;
    std::vector<DictEntry> Entries;

    const DictEntry* Find(std::string_view key) const;
};

// The dictionary whose "<<" is the next token at or after the cursor.
bool ReadPdfDict(PdfBytes d, size_t cur, size_t end, PdfDict& dict);

// The bytes of a value as written.
std::string_view ValueText(PdfBytes d, const DictEntry& e);
// A dictionary value read as an integer, a name, a reference or a string.
std::optional<int64_t> DictInteger(PdfBytes d, const PdfDict& dict, std::string_view key);
std::optional<std::string> DictName(PdfBytes d, const PdfDict& dict, std::string_view key);
std::optional<PdfRef> DictRef(PdfBytes d, const PdfDict& dict, std::string_view key);
std::optional<std::string> DictString(PdfBytes d, const PdfDict& dict, std::string_view key);

// Rewrites every string of a stretch of PDF syntax through `convert` (which
// gets and returns raw bytes); the new strings are written as literal strings.
// Everything else is copied as it stands.
std::string MapPdfStrings(std::string_view text, const std::function<std::string(const std::string&)>& convert);

}  // namespace formats
