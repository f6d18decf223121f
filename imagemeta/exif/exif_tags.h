#pragma once
// Tag classes with a text or number form of their own for particular EXIF
// tags: the UserComment (which holds the organizer's tags of a JPEG picture),
// version numbers, the components configuration, Windows XP texts, dates,
// GPS positions, exposure times, shutter speed and aperture.

#include <span>
#include <string>

#include "imagemeta/tags/tag.h"
#include "imagemeta/utils/date_time.h"

namespace imagemeta {

// The character code in the first 8 bytes: "ASCII", "UNICODE" (UTF-16 in the
// tag's byte order), 8 zero bytes (Windows-1252) or "JIS" (not supported:
// reads as no text; the EXIF reader adds a warning).
class TUserCommentTag : public TBinaryTag {
public:
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    static bool IsJisEncoded(std::span<const uint8_t> raw);
};

class TVersionTag : public TBinaryTag {
public:
    std::string Separator;
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

class TComponentsConfigTag : public TBinaryTag {
public:
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

// Little-endian UTF-16 text whatever the block's byte order.
class TXPTag : public TBinaryTag {
public:
    std::string GetAsString() const override;
};

class TDateTimeTag : public TStringTag {
public:
    // 0 when the text names no valid date and time.
    DateSerial GetAsDateTime() const;
    void SetAsDateTime(DateSerial value);
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;

private:
    std::string DisplayPattern() const;
};

// Degrees, minutes and seconds.
class TGPSPositionTag : public TFloatTag {
public:
    double GetAsFloat() const override;
    std::string GetAsString() const override;
    void SetAsFloat(double value) override;
    void SetAsString(const std::string& value) override;
};

// Seconds.
class TExposureTimeTag : public TFloatTag {
public:
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

// Stored as the APEX time value; numbers and text are the exposure time.
class TShutterSpeedTag : public TExposureTimeTag {
public:
    bool GetRationalItem(int i, TRationalValue& value) const override;
    void SetFloatItem(int i, double value) override;
    void SetRationalItem(int i, TRationalValue value) override;
};

// Stored as the APEX aperture value; numbers are the F-number.
class TApertureTag : public TFloatTag {
public:
    bool GetFloatItem(int i, double& value) const override;
    bool GetRationalItem(int i, TRationalValue& value) const override;
    void SetFloatItem(int i, double value) override;
    void SetRationalItem(int i, TRationalValue value) override;
};

}  // namespace imagemeta
