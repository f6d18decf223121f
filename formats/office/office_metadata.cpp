#include "formats/office/office_metadata.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "formats/format_error.h"
#include "formats/office/office_package.h"
#include "formats/office/office_xml.h"
#include "formats/office/package_manifest.h"
#include "formats/outcome_of_exception.h"
#include "formats/tag_list.h"
#include "platform/file_reading.h"
#include "platform/text_compare.h"
#include "platform/text_helpers.h"

namespace formats {

using platform::CheckFileWritable;
using platform::FileFailure;
using platform::FileOutcome;

namespace {

struct FieldElement {
    std::string Info::*field;
    const char* element;
};

// OOXML core properties, in the order the writer writes them.
const FieldElement kDocxFields[] = {
    {&Info::Keywords, "cp:keywords"},         {&Info::Author, "dc:creator"},       {&Info::Title, "dc:title"},
    {&Info::Subject, "dc:subject"},           {&Info::Comments, "dc:description"}, {&Info::Category, "cp:category"},
    {&Info::CreationDate, "dcterms:created"},
};
constexpr const char* kDocxModified = "dcterms:modified";

// OpenDocument elements besides the keywords. The author is read only.
const FieldElement kOdfReadFields[] = {
    {&Info::Title, "dc:title"},
    {&Info::Author, "dc:creator"},
    {&Info::Subject, "dc:subject"},
    {&Info::Comments, "dc:description"},
    {&Info::CreationDate, "meta:creation-date"},
    {&Info::ModDate, "dc:date"},
};
// In the order the writer writes them (after the keywords).
const FieldElement kOdfWriteFields[] = {
    {&Info::Title, "dc:title"},          {&Info::Subject, "dc:subject"},
    {&Info::Comments, "dc:description"}, {&Info::CreationDate, "meta:creation-date"},
    {&Info::ModDate, "dc:date"},
};
constexpr const char* kOdfKeyword = "meta:keyword";
constexpr const char* kOdfMetaHolder = "office:meta";

bool IsBlank(std::string_view s) { return platform::Trim(s).empty(); }

// A field the record holds goes into the document; an emptied field reaches
// it only when the document holds its element, which then becomes empty.
// Returns the element when the document had to get a new one.
pugi::xml_node WriteField(pugi::xml_document& doc, const char* element, const std::string& value,
                          pugi::xml_node holder) {
    const bool existed = bool(FindElement(doc, element));
    if (!existed && value.empty()) return {};
    const pugi::xml_node written = ReplaceXmlElement(doc, element, value, holder);
    return existed ? pugi::xml_node() : written;
}

// True when an element around `node` (the document element aside) is one the
// OpenDocument writer empties or removes: a keyword or the element of a field
// it writes.
bool InsideRewrittenElement(pugi::xml_node node) {
    for (pugi::xml_node n = node.parent(); n.type() == pugi::node_element && n.parent().type() == pugi::node_element;
         n = n.parent()) {
        const std::string_view name = n.name();
        if (name == kOdfKeyword) return true;
        for (const FieldElement& f : kOdfWriteFields)
            if (name == f.element) return true;
    }
    return false;
}

// The element that holds the metadata of an OpenDocument part: the first one
// that no edit empties, else a new one at the end of the document element.
pugi::xml_node OdfMetaHolder(pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = NextInDocumentOrder(n))
        if (n.type() == pugi::node_element && std::string_view(n.name()) == kOdfMetaHolder &&
            !InsideRewrittenElement(n))
            return n;
    pugi::xml_node holder = doc.document_element().append_child(kOdfMetaHolder);
    DeclarePrefixIfMissing(holder, "office");
    return holder;
}

// OOXML dates carry the type W3CDTF; a date element the writer adds gets it.
void TypeNewDocxDate(pugi::xml_node date) {
    if (!date) return;
    date.append_attribute("xsi:type").set_value("dcterms:W3CDTF");
    DeclarePrefixIfMissing(date, "xsi");
}

void ReadDocxPart(Info& info, std::string_view bytes, const std::string& FileName, const std::string& partName,
                  bool ReadAll) {
    const XmlPart part(bytes, FileName, partName);
    for (pugi::xml_node child = part.Root().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string text = TextContent(child);
        if (text.empty()) continue;
        const std::string_view name = child.name();
        if (name == kDocxModified) {
            info.ModDate = text;
            continue;
        }
        for (const FieldElement& f : kDocxFields)
            if (name == f.element) info.*(f.field) = text;
        if (!ReadAll && name == "cp:keywords") return;
    }
}

void ReadOdfPart(Info& info, std::string_view bytes, const std::string& FileName, bool ReadAll, char separator) {
    const XmlPart part(bytes, FileName, kOdfMetadataPart);
    std::vector<std::string> keywords;
    for (pugi::xml_node n = part.Doc().first_child(); n; n = NextInDocumentOrder(n)) {
        if (n.type() != pugi::node_element) continue;
        const std::string_view name = n.name();
        if (name == kOdfKeyword) {
            // One element per keyword: every one of them counts.
            std::string text = TextContent(n);
            if (!ReadAll) {
                keywords.assign(1, std::move(text));
                break;
            }
            if (!text.empty()) keywords.push_back(std::move(text));
            continue;
        }
        for (const FieldElement& f : kOdfReadFields)
            if (name == f.element) info.*(f.field) = TextContent(n);
    }
    // Each element is one tag, also a lone one whose text holds a space.
    info.Keywords = TagTextOf(keywords, separator);
}

// Runs `body` over an OpenDocument part whose bytes may be encrypted: when
// they are no XML and the manifest says the part is encrypted, the document
// is protected by a password.
template <typename Body>
auto UnlessEncrypted(const OfficePackage& entries, const std::string& partName, Body body) {
    try {
        return body();
    } catch (const PasswordError&) {
        throw;
    } catch (const FormatError&) {
        if (IsEncryptedOdfEntry(entries, partName))
            throw PasswordError("the document is protected by a password", entries.FileName());
        throw;
    }
}

using PartEdit = std::function<std::string(std::string_view)>;

// The lists that name a new metadata part, and the part with the record's
// fields written into it.
std::vector<PackagePart> WithEditedPart(NewMetadataPart made, const PartEdit& edit) {
    std::vector<PackagePart> parts = std::move(made.lists);
    parts.push_back({made.part.name, edit(made.part.data)});
    return parts;
}

// The parts an OOXML write puts into the package: its core properties
// edited, or new ones with the lists that name them. None when the package
// has nowhere to name them.
std::vector<PackagePart> DocxWriteParts(const OfficePackage& entries, const PartEdit& edit) {
    const DocxCorePart core = LocateDocxCorePart(entries);
    if (core.bytes) return {{core.name, edit(*core.bytes)}};
    if (core.name.empty()) return {};
    std::optional<NewMetadataPart> made = NewDocxCorePart(entries, core.name);
    return made ? WithEditedPart(std::move(*made), edit) : std::vector<PackagePart>();
}

// The same for an OpenDocument package and its meta.xml.
std::vector<PackagePart> OdfWriteParts(const OfficePackage& entries, const PartEdit& edit) {
    if (const std::optional<std::string> meta = entries.ReadEntry(kOdfMetadataPart))
        return {{kOdfMetadataPart, UnlessEncrypted(entries, kOdfMetadataPart, [&] { return edit(*meta); })}};
    std::optional<NewMetadataPart> made = NewOdfMetaPart(entries);
    return made ? WithEditedPart(std::move(*made), edit) : std::vector<PackagePart>();
}

std::string IsoDateTime(const platform::DateTime& t) {
    using platform::ZeroPadded;
    return ZeroPadded(t.year, 4) + "-" + ZeroPadded(t.month, 2) + "-" + ZeroPadded(t.day, 2) + "T" +
           ZeroPadded(t.hour, 2) + ":" + ZeroPadded(t.minute, 2) + ":" + ZeroPadded(t.second, 2);
}

// What the writer of one kind of package does its own way.
struct PackageWriter {
    std::vector<PackagePart> (*parts)(const OfficePackage& entries, const PartEdit& edit);
    bool openDocument;
    std::string (*stamp)(const platform::Clock& clock);
    std::string (*edit)(std::string_view part, const Info& info, const std::string& FileName);
};

// One package cycle of a writer: check the document, take its metadata part
// (or make one), edit it and write the new package beside the document.
FileOutcome WritePackageParts(const std::string& FileName, const platform::FileIdentity& readFrom,
                              const PackageWriter& writer, const PartEdit& edit, std::time_t now) {
    // Like a document that cannot be deleted, a read-only one is not rewritten.
    if (FileOutcome state = CheckFileWritable(FileName); !state) return state;
    return CatchWriteFailures(FileName, [&] {
        const platform::MappedFile file(FileName);
        if (readFrom.known() && file.identity() != readFrom) return FileOutcome::Failed(FileFailure::Changed, FileName);
        std::unique_ptr<OfficePackage> package;
        std::vector<PackagePart> parts;
        file.parseUnchanged([&](std::span<const uint8_t> data) {
            package = std::make_unique<OfficePackage>(data, FileName);
            parts = writer.parts(*package, edit);
        });
        if (parts.empty()) return FileOutcome::Failed(FileFailure::NoMetadata, FileName);
        RewritePackage(FileName, *package, parts, writer.openDocument, now, &file);
        return FileOutcome::Done(FileName);
    });
}

// Stamps the modification date when `options` ask for it, then writes the
// fields of `info` into the package's metadata part.
FileOutcome WritePackageInfo(const std::string& FileName, Info info, const WriteOptions& options,
                             const platform::Clock& clock, const PackageWriter& writer) {
    if (options.ChangeModifyDate) info.ModDate = writer.stamp(clock);
    return WritePackageParts(
        FileName, info.ReadFrom, writer, [&](std::string_view part) { return writer.edit(part, info, FileName); },
        clock.now());
}

}  // namespace

std::string DocxModifiedNow(const platform::Clock& clock) { return IsoDateTime(clock.nowUtc()) + "Z"; }

std::string OdfDateNow(const platform::Clock& clock) { return IsoDateTime(clock.nowLocal()) + ".000"; }

void ReadDocxInfoFrom(Info& info, std::span<const uint8_t> package, const std::string& FileName,
                      const ReadOptions& options) {
    // A file that is no usable package fails here, before the record changes.
    const OfficePackage entries(package, FileName, kDocxMetadataPart);
    ClearInfo(info);
    info.FileType = ftOoxml;
    const DocxCorePart core = LocateDocxCorePart(entries);
    if (core.bytes) ReadDocxPart(info, *core.bytes, FileName, core.name, options.ReadAll);
}

void ReadOdfInfoFrom(Info& info, std::span<const uint8_t> package, const std::string& FileName,
                     const ReadOptions& options) {
    const OfficePackage entries(package, FileName, kOdfMetadataPart);
    ClearInfo(info);
    info.FileType = ftOpenDocument;
    const std::optional<std::string> meta = entries.ReadEntry(kOdfMetadataPart);
    if (!meta) return;
    UnlessEncrypted(entries, kOdfMetadataPart,
                    [&] { ReadOdfPart(info, *meta, FileName, options.ReadAll, options.Separator); });
}

void ReadDocxInfo(Info& info, const std::string& FileName, const ReadOptions& options) {
    const platform::MappedFile file(FileName);
    file.parseUnchanged([&](std::span<const uint8_t> data) { ReadDocxInfoFrom(info, data, FileName, options); });
    info.ReadFrom = file.identity();
}

void ReadOdfInfo(Info& info, const std::string& FileName, const ReadOptions& options) {
    const platform::MappedFile file(FileName);
    file.parseUnchanged([&](std::span<const uint8_t> data) { ReadOdfInfoFrom(info, data, FileName, options); });
    info.ReadFrom = file.identity();
}

std::string EditDocxCorePart(std::string_view bytes, const Info& info, const std::string& FileName) {
    XmlPart part(bytes, FileName, kDocxMetadataPart);
    pugi::xml_document& doc = part.Doc();
    const pugi::xml_node holder = part.Root();
    for (const FieldElement& f : kDocxFields) {
        const pugi::xml_node added = WriteField(doc, f.element, info.*(f.field), holder);
        if (f.field == &Info::CreationDate) TypeNewDocxDate(added);
    }
    TypeNewDocxDate(WriteField(doc, kDocxModified, info.ModDate, holder));
    return part.Serialize();
}

std::string EditOdfMetaPart(std::string_view bytes, const Info& info, const std::string& FileName) {
    XmlPart part(bytes, FileName, kOdfMetadataPart);
    pugi::xml_document& doc = part.Doc();
    OdfMetaHolder(doc);  // made now when missing, so that new elements follow it

    // One element per tag, where the first old keyword stood (or at the end
    // of the metadata); the old elements go, with every keyword element a
    // damaged part has nested inside them.
    const std::vector<pugi::xml_node> old = FindOutermostElements(doc, kOdfKeyword);
    const std::vector<std::string> tags = SplitTagText(info.Keywords);
    pugi::xml_node anchor;
    for (pugi::xml_node k : old)
        if (!InsideRewrittenElement(k)) {
            anchor = k;
            break;
        }
    pugi::xml_node holder = anchor ? pugi::xml_node() : OdfMetaHolder(doc);
    for (const std::string& tag : tags) {
        pugi::xml_node k =
            anchor ? anchor.parent().insert_child_before(kOdfKeyword, anchor) : holder.append_child(kOdfKeyword);
        SetTextContent(k, tag);
        DeclarePrefixIfMissing(k, "meta");
    }
    for (pugi::xml_node k : old) {
        // The line break and indent that stood before an old keyword go too.
        const pugi::xml_node before = k.previous_sibling();
        if (before.type() == pugi::node_pcdata && IsBlank(before.value())) k.parent().remove_child(before);
        k.parent().remove_child(k);
    }

    // Each field empties an element, which may have held the metadata
    // element of a damaged part: it is looked up anew for each.
    for (const FieldElement& f : kOdfWriteFields) WriteField(doc, f.element, info.*(f.field), OdfMetaHolder(doc));
    return part.Serialize();
}

FileOutcome WriteDocxInfo(const std::string& FileName, Info info, const WriteOptions& options,
                          const platform::Clock& clock) {
    return WritePackageInfo(FileName, std::move(info), options, clock,
                            {DocxWriteParts, false, DocxModifiedNow, EditDocxCorePart});
}

FileOutcome WriteOdfInfo(const std::string& FileName, Info info, const WriteOptions& options,
                         const platform::Clock& clock) {
    return WritePackageInfo(FileName, std::move(info), options, clock,
                            {OdfWriteParts, true, OdfDateNow, EditOdfMetaPart});
}

}  // namespace formats
