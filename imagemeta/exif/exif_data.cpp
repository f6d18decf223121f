/*
 * Holds the EXIF tags of a picture in TagList and finds them by numeric ID or by name, which may
 * be qualified with a group. New tags are built from their definitions. A tag outside IFD0 and
 * IFD1 first gets the pointer tags of the directories above it. ReadingDepth pairs BeginReading
 * with EndReading so the callbacks fire only for the outermost pair. The thumbnail is kept as raw
 * JPEG bytes, and loading one can rewrite the IFD1 tags that describe it.
 */
#include "imagemeta/exif/exif_data.h"

#include "imagemeta/exif/exif_tag_table.h"
#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/value_helpers.h"
#include "platform/ascii.h"

namespace imagemeta {

// The definitions are built before any lookup, since TagByID and AddTagByName create tags from
// them.
TExifData::TExifData(bool bigEndian) : BigEndian(bigEndian) { BuildExifTagDefs(); }

TTagOptions TExifData::ExportTagOptions() const {
    TTagOptions options = 0;
    // Maps the container's export flags onto tag options, which every tag made by CreateTagFromDef
    // receives.
    if (ExportOptions & kExportDecodeValue) options |= toDecodeValue;
    if (ExportOptions & kExportTruncateLists) options |= toTruncateLists;
    if (ExportOptions & kExportBinaryAsChars) options |= toBinaryAsChars;
    return options;
}

TTag* TExifData::FindTagByID(TagId id) const {
    const int i = IndexOfTagID(id);
    return i < 0 ? nullptr : TagList.Items(i);
}

TTag* TExifData::TagByID(TagId id) {
    if (TTag* tag = FindTagByID(id)) return tag;
    // Gives nullptr when the ID has no definition or AddTag refuses the new tag.
    return CreateTagFromDef(FindExifTagDef(id));
}

int TExifData::IndexOfTagName(std::string_view name) const {
    std::string group, tagName;
    // Qualification is decided on the raw name, before SplitQualifiedName splits it.
    const bool qualified = name.find('.') != std::string_view::npos;
    SplitQualifiedName(name, group, tagName);
    const std::string wanted = platform::LowerAscii(tagName);
    // Unqualified names match the first tag of any group, ignoring ASCII case, so "usercomment"
    // finds UserComment.
    if (!qualified) {
        for (int i = 0; i < TagCount(); ++i)
            if (platform::LowerAscii(Tags(i)->Name) == wanted) return i;
        return -1;
    }
    // Groups are tried in number order. A match in a lower-numbered group wins, even when a
    // matching tag of a higher group comes earlier in the list.
    for (int g = 0; g < kTagGroupCount; ++g) {
        if (!GroupNameMatches(TTagGroup(g), group)) continue;
        for (int i = 0; i < TagCount(); ++i)
            if (Tags(i)->Group == g && platform::LowerAscii(Tags(i)->Name) == wanted) return i;
    }
    return -1;
}

TTag* TExifData::TagByName(std::string_view name) const {
    const int i = IndexOfTagName(name);
    return i < 0 ? nullptr : TagList.Items(i);
}

TTag* TExifData::AddTagByName(std::string_view name) {
    if (TTag* tag = TagByName(name)) return tag;
    return CreateTagFromDef(FindExifTagDefByName(name));
}

TTag* TExifData::CreateTagFromDef(const TTagDef* def) {
    if (!def) return nullptr;
    TTagOptions options = ExportTagOptions();
    if (BigEndian) options |= toBigEndian;
    const int i = AddTag(TTag::CreateWithOptions(def->TagClass, *def, options));
    return i < 0 ? nullptr : TagList.Items(i);
}

TTag* TExifData::FindParentTag(const TTag* tag) const {
    if (!tag) return nullptr;
    const int i = TagList.IndexOfParent(tag->TagID);
    return i < 0 ? nullptr : TagList.Items(i);
}

int TExifData::AddTag(std::unique_ptr<TTag> tag) {
    if (!tag) return -1;
    const uint16_t dir = DirectoryOf(tag->TagID);
    if (dir != dirIFD0 && dir != dirIFD1) {
        // The pointer tag is added through AddOrReplaceTag, whose own AddTag first adds that
        // pointer's parent. A deep directory thus gets its whole chain of pointers before the tag
        // itself.
        while (!FindParentTag(tag.get())) {
            const TTagDef* parentDef = FindExifTagDefByNumber(dir);
            // A pointer row that lies in the same directory would never end.
            if (!parentDef || DirectoryOf(parentDef->TagID) == dir) return -1;
            if (AddOrReplaceTag(TTag::CreateFromDef(&NewTagOf<TSubIFDTag>, *parentDef, BigEndian)) < 0) return -1;
        }
    }
    return TagList.Add(std::move(tag));
}

int TExifData::AddOrReplaceTag(std::unique_ptr<TTag> tag) {
    if (!tag) return -1;
    const int i = IndexOfTagID(tag->TagID);
    // An unknown ID is added together with its parents; a known one is replaced at the same index.
    if (i < 0) return AddTag(std::move(tag));
    TagList.Replace(i, std::move(tag));
    return i;
}

void TExifData::BeginReading() {
    // Nested calls fire once: Begin, Begin, End, End fires OnBeginReading on the first and
    // OnEndReading on the last.
    if (++ReadingDepth == 1 && OnBeginReading) OnBeginReading();
}

void TExifData::EndReading() {
    if (--ReadingDepth == 0 && OnEndReading) OnEndReading();
}

void TExifData::RemoveThumbnailTags() {
    // Deleting from the back keeps the indices still to be visited valid.
    for (int i = TagCount() - 1; i >= 0; --i)
        if (Tags(i)->Group == tgExifThumbnail) TagList.Delete(i);
}

void TExifData::LoadThumbnailFromStream(platform::ByteReader& stream, int64_t size, bool withTags) {
    Thumbnail.clear();
    // The old thumbnail and, with withTags, its tags are gone before anything is read, so a
    // failure below leaves neither.
    if (withTags) RemoveThumbnailTags();
    int width = 0, height = 0;
    if (!ReadJpegImageSize(stream, width, height)) throw EImgMeta("Only jpeg images accepted for thumbnail.");
    const uint64_t count = size < 0 ? stream.size() : uint64_t(size);
    if (count > kMaxThumbnailSize) throw EImgMeta("Thumbnail too large.");
    if (stream.remaining() < count) throw EImgMeta("Could not read thumbnail image.");
    const auto bytes = stream.bytes(count);
    Thumbnail.assign(bytes.begin(), bytes.end());
    if (withTags) {
        auto set = [&](uint16_t tag, int32_t value) {
            if (TTag* t = TagByID(MakeTagID(dirIFD1, tag))) t->SetAsInteger(value);
        };
        set(0x0103, 6);
        set(0x0100, width);
        set(0x0101, height);
        set(0x0201, 0);
        set(0x0202, int32_t(count));
        ThumbnailOnlyInBlock = false;  // IFD1 now names this thumbnail
    }
}

void TExifData::SaveThumbnailToStream(platform::ByteWriter& stream) const {
    // Writes nothing when there is no thumbnail.
    if (HasThumbnail()) stream.bytes(Thumbnail);
}

}  // namespace imagemeta
