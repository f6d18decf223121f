#pragma once
// IPTC metadata of a JPEG: the IPTC-IIM datasets (as tags) and the other
// Photoshop image resource blocks of its APP13 segment. After a read the
// container remembers every dataset as it was stored, so that a write puts
// back byte for byte what nobody changed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagemeta/tags/tag_def_list.h"
#include "imagemeta/tags/tag_list.h"
#include "imagemeta/utils/date_time.h"

namespace imagemeta {

inline constexpr uint16_t kIptcResourceID = 1028;

TagId IptcTagID(uint8_t record, uint8_t dataset);

// The definitions of the IPTC datasets: built once, never changed.
const TTagDefList& IptcTagDefs();
void BuildIptcTagDefs();
const TTagDef* FindIptcTagDef(TagId id);

class TAdobeImageResourceBlock {
public:
    uint16_t ID = 0;
    std::string Name;
    // Empty for the IPTC block, which is rebuilt from the tags.
    std::vector<uint8_t> Data;
};

// One dataset as read: its identifier and all its bytes (marker, numbers,
// size fields, value).
struct IptcStoredDataset {
    TagId ID = 0;
    std::vector<uint8_t> Bytes;
};

class TIptcData {
public:
    TIptcData();
    virtual ~TIptcData() = default;
    TIptcData(const TIptcData&) = delete;
    TIptcData& operator=(const TIptcData&) = delete;

    TTagList TagList;
    std::vector<std::unique_ptr<TAdobeImageResourceBlock>> ImageResourceBlocks;

    void Clear();
    void AddImageResourceBlock(uint16_t id, const std::string& name, const std::vector<uint8_t>& data);
    void GetImageResourceBlock(int index, uint16_t& id, std::string& name, std::vector<uint8_t>& data) const;
    int ImageResourceBlockCount() const { return int(ImageResourceBlocks.size()); }

    // The container owns `tag` afterwards; -1 for none.
    int AddOrReplaceTag(std::unique_ptr<TTag> tag);
    void AppendValue(const TTag& tag, TTag& existing);
    TTag* TagByID(TagId id) const;
    int IndexOfTagID(TagId id) const { return TagList.IndexOfTagID(id); }
    TTag* TagByIndex(int index) const { return TagList.Items(index); }
    int TagCount() const { return TagList.Count(); }

    // The datasets of the IPTC block as read, in file order.
    std::vector<IptcStoredDataset> StoredDatasets;
    // Marks the present tags and blocks as the state read from the file.
    void MarkAsRead();
    // Whether the tags or blocks differ from the state read from the file.
    bool Changed() const;
    // Whether the tag differs from its value as read (a new tag always does).
    bool TagChanged(const TTag& tag) const;

private:
    struct ReadState {
        std::map<TagId, std::vector<uint8_t>> Values;
        std::vector<std::tuple<uint16_t, std::string, std::vector<uint8_t>>> Blocks;
    };
    std::unique_ptr<ReadState> read_;
};

// IPTC tag classes.
class TIptcStringTag : public TStringTag {
public:
    int32_t MaxLength = 0;
    void Create(const TTagDef& def, TTagOptions options) override;
};

class TIptcCodedCharacterSetTag : public TIptcStringTag {
public:
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

// Several values, stored joined by the byte 1.
class TIptcMultiStringTag : public TIptcStringTag {
public:
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    // Adds a value cut to MaxLength bytes.
    virtual void AddString(const std::string& value);
};

class TIptcObjectAttrTag : public TIptcMultiStringTag {
public:
    void AddString(const std::string& value) override;
};

class TIptcUrgencyTag : public TIptcStringTag {
public:
    void SetAsString(const std::string& value) override;
};

class TIptcDateTag : public TIptcStringTag {
public:
    DateSerial GetAsDate() const;
    void SetAsDate(DateSerial value);
    std::string DateFormat() const;
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

class TIptcTimeTag : public TIptcStringTag {
public:
    DateSerial GetAsTime() const;
    // Stores "hhnnss" and the local zone of the moment.
    void SetAsTime(DateSerial value);
    std::string TimeFormat() const;
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

}  // namespace imagemeta
