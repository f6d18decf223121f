#pragma once
// Text strings of PDF files: the bytes of a string value are UTF-16BE with a
// byte-order mark, UTF-8 with a byte-order mark, or PDFDocEncoding.

#include <optional>
#include <string>
#include <string_view>

namespace formats {

// The UTF-8 form of the bytes of a PDF text string.
std::string PdfTextToUtf8(std::string_view bytes);
// PDFDocEncoding bytes of a UTF-8 text; nullopt when a character has no code.
std::optional<std::string> Utf8ToPdfDoc(std::string_view utf8);
// The bytes a text is stored as: PDFDocEncoding when every character has a
// code there, otherwise UTF-16BE with a byte-order mark.
std::string Utf8ToPdfText(std::string_view utf8);
// A literal string "(...)" holding `bytes`, with "\", "(", ")", CR and LF escaped.
std::string PdfLiteralString(std::string_view bytes);

}  // namespace formats
