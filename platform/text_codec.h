#pragma once
// Conversion between the text encodings documents use: UTF-8 (our own),
// UTF-16 in either byte order, ISO-8859-1 and Windows-1252 (the "ANSI code
// page" of the documents' home platform). Invalid input never throws: bad
// UTF-8 or UTF-16 sequences become U+FFFD.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_reader.h"

namespace platform {

bool IsValidUtf8(std::string_view s);

// Code points of a UTF-8 text; invalid sequences give U+FFFD.
std::u32string DecodeUtf8(std::string_view s);
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view cps);

// UTF-16 bytes (no byte-order mark handling; an odd last byte is dropped).
std::string Utf16ToUtf8(std::span<const uint8_t> bytes, Endian endian);
std::vector<uint8_t> Utf8ToUtf16(std::string_view s, Endian endian, bool withBom = false);

std::string Latin1ToUtf8(std::string_view bytes);
// nullopt when a character does not fit into ISO-8859-1.
std::optional<std::string> Utf8ToLatin1(std::string_view s);

std::string Cp1252ToUtf8(std::string_view bytes);
// nullopt when a character does not fit into Windows-1252.
std::optional<std::string> Utf8ToCp1252(std::string_view s);

// The ANSI code page of the documents' home platform is Windows-1252.
inline std::string AnsiToUtf8(std::string_view bytes) { return Cp1252ToUtf8(bytes); }

// The longest prefix of `s` of at most `maxBytes` bytes that does not end
// inside a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view s, size_t maxBytes);

}  // namespace platform
