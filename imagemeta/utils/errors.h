#pragma once
// The error family of the image-metadata library. EImgMeta is the base of
// every error it raises; readers raise EImgMetaReader, writers EImgMetaWriter.
// Text conversions that fail (a number, a date) raise EImgMetaConversion and
// conversions of numbers out of range EImgMetaRange; both are EImgMeta too, so a
// caller that catches EImgMeta catches everything this library raises.
// EImgMeta is a formats::FormatError (by the house rule for readers), whose
// text is the message alone: the library does not know the file's name.

#include <string>

#include "formats/format_error.h"

namespace imagemeta {

class EImgMeta : public formats::FormatError {
public:
    explicit EImgMeta(const std::string& message) : formats::FormatError(message) {}
};

class EImgMetaReader : public EImgMeta {
public:
    using EImgMeta::EImgMeta;
};

class EImgMetaWriter : public EImgMeta {
public:
    using EImgMeta::EImgMeta;
};

class EImgMetaConversion : public EImgMeta {
public:
    using EImgMeta::EImgMeta;
};

class EImgMetaRange : public EImgMeta {
public:
    using EImgMeta::EImgMeta;
};

// "Range check error."
extern const char* const kRangeCheckErrorText;

}  // namespace imagemeta
