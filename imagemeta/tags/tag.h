#pragma once
// Tag objects: one metadata item exactly as the file stores it (type, count,
// raw bytes in the file's byte order), converted on request into numbers,
// rationals, arrays and text, and back. Errors are EImgMeta.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagemeta/tags/tag_defs.h"
#include "imagemeta/utils/value_helpers.h"

namespace imagemeta {

// The class a tag of `type` gets when its definition names none: integer
// types TIntegerTag, ASCII TStringTag, rationals TFloatTag, UNDEFINED
// TBinaryTag, IFD TSubIFDTag; none for the other types.
TagFactory TagFactoryOfType(TTagType type);

class TTag {
public:
    TTag() = default;
    virtual ~TTag() = default;
    TTag(const TTag&) = default;
    TTag& operator=(const TTag&) = default;

    TagId TagID = 0;
    std::string Description;
    TTagGroup Group = tgUnknown;
    std::string Name;
    // The definition's type; the EXIF reader replaces it by the file's type.
    TTagType TagType = 0;
    int32_t Count = 0;
    // The values as stored, in the tag's byte order.
    std::vector<uint8_t> RawData;
    std::string FormatString;
    std::string LookupTable;
    char ListSeparator = ',';
    TTagOptions Options = 0;

    // Where the EXIF reader found the tag: the offset of its 12-byte entry
    // within the EXIF block; -1 for a tag that was not read from a block.
    int64_t EntryOffset = -1;

    // The virtual constructor: copies the definition's fields and takes the
    // options; the raw bytes stay empty.
    virtual void Create(const TTagDef& def, TTagOptions options);
    // A tag of class `tagClass` with toBigEndian when asked and toDefFlag
    // when the definition's flag is set.
    static std::unique_ptr<TTag> CreateFromDef(TagFactory tagClass, const TTagDef& def, bool bigEndian);
    // Through the virtual constructor with the given options.
    static std::unique_ptr<TTag> CreateWithOptions(TagFactory tagClass, const TTagDef& def, TTagOptions options);

    bool BigEndian() const { return Options & toBigEndian; }
    bool DecodeValue() const { return Options & toDecodeValue; }
    bool IsVolatile() const { return Options & toVolatile; }
    bool HasData() const { return !RawData.empty(); }
    uint16_t TagNumber() const { return TagNumberOf(TagID); }
    platform::Endian ByteOrder() const { return BigEndian() ? platform::Endian::Big : platform::Endian::Little; }

    // Copies the bytes; Count becomes their length divided by the element size.
    void SetRawData(std::span<const uint8_t> bytes);

    virtual double GetAsFloat() const;
    virtual std::vector<double> GetAsFloatArray() const;
    virtual int32_t GetAsInteger() const;
    virtual std::vector<int32_t> GetAsIntegerArray() const;
    virtual TRationalValue GetAsRational() const;
    virtual std::vector<TRationalValue> GetAsRationalArray() const;
    virtual std::string GetAsString() const;
    virtual void SetAsFloat(double value);
    virtual void SetAsFloatArray(const std::vector<double>& values);
    virtual void SetAsInteger(int32_t value);
    virtual void SetAsIntegerArray(const std::vector<int32_t>& values);
    virtual void SetAsRational(TRationalValue value);
    virtual void SetAsRationalArray(const std::vector<TRationalValue>& values);
    virtual void SetAsString(const std::string& value);

protected:
    // Raises EImgMeta with `text`, its "%s" replaced by the tag's name.
    [[noreturn]] void RaiseNamed(const char* text) const;
};

class TNumericTag : public TTag {};

class TIntegerTag : public TNumericTag {
public:
    // Item i at byte i * element size; false when it does not lie inside the raw bytes.
    bool ReadItem(int i, int32_t& value) const;
    // Stores the low bits of `value` at item i (the raw bytes must be sized).
    void WriteItem(int i, int32_t value, bool checkRange);

    double GetAsFloat() const override;
    std::vector<double> GetAsFloatArray() const override;
    int32_t GetAsInteger() const override;
    std::vector<int32_t> GetAsIntegerArray() const override;
    TRationalValue GetAsRational() const override;
    std::vector<TRationalValue> GetAsRationalArray() const override;
    std::string GetAsString() const override;
    void SetAsInteger(int32_t value) override;
    void SetAsIntegerArray(const std::vector<int32_t>& values) override;
    void SetAsString(const std::string& value) override;
};

// An offset into the file, counted from OffsetBase (the TIFF header).
class TOffsetTag : public TIntegerTag {
public:
    int64_t OffsetBase = 0;
};

// The pointer tag of a sub-directory.
class TSubIFDTag : public TOffsetTag {
public:
    void Create(const TTagDef& def, TTagOptions options) override;
};

class TFloatTag : public TNumericTag {
public:
    virtual bool GetFloatItem(int i, double& value) const;
    virtual bool GetRationalItem(int i, TRationalValue& value) const;
    virtual void SetFloatItem(int i, double value);
    virtual void SetRationalItem(int i, TRationalValue value);
    void WriteRationalItem(int i, TRationalValue value);
    static bool IsNearInteger(double value);

    double GetAsFloat() const override;
    std::vector<double> GetAsFloatArray() const override;
    int32_t GetAsInteger() const override;
    std::vector<int32_t> GetAsIntegerArray() const override;
    TRationalValue GetAsRational() const override;
    std::vector<TRationalValue> GetAsRationalArray() const override;
    std::string GetAsString() const override;
    void SetAsFloat(double value) override;
    void SetAsFloatArray(const std::vector<double>& values) override;
    void SetAsInteger(int32_t value) override;
    void SetAsIntegerArray(const std::vector<int32_t>& values) override;
    void SetAsRational(TRationalValue value) override;
    void SetAsRationalArray(const std::vector<TRationalValue>& values) override;
    void SetAsString(const std::string& value) override;

private:
    void PrepareItems(int n);
};

class TStringTag : public TTag {
public:
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

class TBinaryTag : public TTag {
public:
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

// Maker notes, kept as uninterpreted bytes.
class TMakerNoteTag : public TBinaryTag {
public:
};

}  // namespace imagemeta
