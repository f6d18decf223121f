#pragma once
// The error family of the image-metadata library. EImgMeta is the base of
// every error it raises; readers raise EImgMetaReader, writers EImgMetaWriter.
// Text conversions that fail (a number, a date) raise EImgMetaConversion and
// conversions of numbers out of range EImgMetaRange; both are EImgMeta too, so a
// caller that catches EImgMeta catches everything this library raises.

#include <stdexcept>
#include <string>

namespace imagemeta {

class EImgMeta : public std::runtime_error {
public:
    explicit EImgMeta(const std::string& message) : std::runtime_error(message) {}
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
