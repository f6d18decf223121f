/*
 * Reads and edits the lists of an office package that name its metadata part. Each list is parsed
 * into an XmlPart and searched by local names. It is changed only by appending elements or setting
 * attributes, then serialized back, so unchanged bytes are kept. LocateDocxCorePart follows the
 * package relationships to the core properties. NewDocxCorePart and NewOdfMetaPart return an empty
 * metadata part together with just the lists that had to change. IsEncryptedOdfEntry looks for
 * encryption-data in the manifest.
 */
#include "formats/office/package_manifest.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "formats/format_error.h"
#include "formats/office/metadata_parts.h"
#include "formats/office/office_xml.h"
#include "platform/ascii.h"
#include "platform/text_compare.h"

namespace formats {

namespace {

constexpr const char* kPackageRelationships = "_rels/.rels";
constexpr const char* kContentTypes = "[Content_Types].xml";
constexpr const char* kOdfManifest = "META-INF/manifest.xml";

// The relationship type of the core properties, and the one that early
// writers used in its place (readers take both).
constexpr std::string_view kCoreRelationship =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
// CoreRelationship accepts either type; a relationship added by NewDocxCorePart always carries
// kCoreRelationship.
constexpr std::string_view kEarlyCoreRelationship =
    "http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties";
constexpr const char* kCoreContentType = "application/vnd.openxmlformats-package.core-properties+xml";

// The lists are matched by local names: their elements stand in one
// namespace, bound to whatever prefix (or none) the writer chose.
std::string_view LocalName(std::string_view qualified) {
    const size_t colon = qualified.find(':');
    // "cp:coreProperties" gives "coreProperties"; a name without a colon is returned whole.
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view PrefixOf(std::string_view qualified) {
    const size_t colon = qualified.find(':');
    // Unlike LocalName, the colon stays, so "manifest:manifest" gives "manifest:" and a bare name
    // gives empty; either can be prepended as it is.
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon + 1);
}

bool IsElement(pugi::xml_node node, std::string_view localName) {
    return node.type() == pugi::node_element && LocalName(node.name()) == localName;
}

std::string_view AttributeValue(pugi::xml_node node, std::string_view localName) {
    for (pugi::xml_attribute a : node.attributes())
        if (LocalName(a.name()) == localName && !std::string_view(a.name()).starts_with("xmlns")) return a.value();
    return {};
}

// Appends an element named `localName`, with the prefix of `parent`, after
// the last element child of `parent`, on a line of its own when that one
// stands on one.
pugi::xml_node AppendLikeSiblings(pugi::xml_node parent, std::string_view localName) {
    const std::string name = std::string(PrefixOf(parent.name())) + std::string(localName);
    pugi::xml_node last = parent.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    if (!last) return parent.append_child(name.c_str());
    const pugi::xml_node added = parent.insert_child_after(name.c_str(), last);
    // Take a parent holding a newline and two spaces, then <A/>, then a newline. That leading
    // whitespace is copied between A and the new element, so the new one is indented like A and
    // the final newline stays before the closing tag.
    const pugi::xml_node before = last.previous_sibling();
    if (before.type() == pugi::node_pcdata && platform::Trim(before.value()).empty())
        parent.insert_child_after(pugi::node_pcdata, last).set_value(before.value());
    return added;
}

void SetAttribute(pugi::xml_node element, const std::string& name, std::string_view value) {
    pugi::xml_attribute a = element.attribute(name.c_str());
    if (!a) a = element.append_attribute(name.c_str());
    a.set_value(std::string(value).c_str());
}

// The entry name that a package relationship's target names, or empty when
// it names nothing inside the package. Targets are relative to the package's
// root; "." steps are dropped, and a ".." step leads outside.
std::string EntryOfTarget(std::string_view target) {
    std::string name;
    size_t start = 0;
    while (start <= target.size()) {
        const size_t end = std::min(target.find('/', start), target.size());
        const std::string_view step = target.substr(start, end - start);
        if (step == "..") return {};
        // "/docProps/./core.xml" splits into "", "docProps", "." and "core.xml" and gives
        // "docProps/core.xml", so a leading slash counts as the package root.
        if (!step.empty() && step != ".") {
            if (!name.empty()) name += '/';
            name += step;
        }
        start = end + 1;
    }
    // Backslashes are not split here; IsSafeEntryName rejects a ".." between backslashes, a drive
    // letter and an empty result.
    return IsSafeEntryName(name) ? name : std::string();
}

pugi::xml_node CoreRelationship(const XmlPart& relationships) {
    // Only direct children of the root are looked at, and the first match wins.
    for (pugi::xml_node r = relationships.Root().first_child(); r; r = r.next_sibling()) {
        if (!IsElement(r, "Relationship")) continue;
        const std::string_view type = AttributeValue(r, "Type");
        if (type == kCoreRelationship || type == kEarlyCoreRelationship) return r;
    }
    return {};
}

// "rId" and the lowest number that makes an Id none of `relationships` has.
std::string FreshRelationshipId(const XmlPart& relationships) {
    std::set<std::string> taken;
    for (pugi::xml_node r = relationships.Root().first_child(); r; r = r.next_sibling())
        if (IsElement(r, "Relationship")) taken.insert(platform::LowerAscii(AttributeValue(r, "Id")));
    for (size_t n = 1;; ++n)
        if (!taken.count("rid" + std::to_string(n))) return "rId" + std::to_string(n);
}

// Gives part `name` the core-properties type in the content types; false
// when it has that type already.
bool TypeCorePart(XmlPart& contentTypes, const std::string& name) {
    // PartName values in the content types begin with a slash and are compared ignoring ASCII
    // case.
    const std::string partName = "/" + name;
    pugi::xml_node root = contentTypes.Root();
    for (pugi::xml_node o = root.first_child(); o; o = o.next_sibling())
        if (IsElement(o, "Override") &&
            platform::LowerAscii(AttributeValue(o, "PartName")) == platform::LowerAscii(partName)) {
            if (AttributeValue(o, "ContentType") == kCoreContentType) return false;
            // An override that gives the part another type is retyped in place rather than
            // duplicated.
            SetAttribute(o, "ContentType", kCoreContentType);
            return true;
        }
    pugi::xml_node o = AppendLikeSiblings(root, "Override");
    SetAttribute(o, "PartName", partName);
    SetAttribute(o, "ContentType", kCoreContentType);
    return true;
}

// The root declares the cp, dc, dcterms, dcmitype and xsi prefixes, so DeclarePrefixIfMissing
// finds them in scope on any value element added later; XmlPart keeps the CRLF after the UTF-8
// declaration.
constexpr const char* kEmptyCoreProperties =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "</cp:coreProperties>";

// The OpenDocument version the manifest declares (on its root, or on the
// entry of the document itself), or empty.
std::string OdfVersion(const XmlPart& manifest) {
    std::string_view version = AttributeValue(manifest.Root(), "version");
    for (pugi::xml_node e = manifest.Root().first_child(); e && version.empty(); e = e.next_sibling())
        if (IsElement(e, "file-entry") && AttributeValue(e, "full-path") == "/") version = AttributeValue(e, "version");
    // Only digits and dots pass, because EmptyOdfMeta puts the value unescaped into a quoted
    // attribute; "1.2" is kept, anything else becomes empty.
    const bool plain = !version.empty() && std::all_of(version.begin(), version.end(),
                                                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    return plain ? std::string(version) : std::string();
}

std::string EmptyOdfMeta(const std::string& version) {
    // With an empty version the office:version attribute is left out.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"" +
           (version.empty() ? std::string() : " office:version=\"" + version + "\"") +
           "><office:meta/></office:document-meta>";
}

pugi::xml_node ManifestEntry(const XmlPart& manifest, std::string_view name) {
    for (pugi::xml_node e = manifest.Root().first_child(); e; e = e.next_sibling())
        if (IsElement(e, "file-entry") && AttributeValue(e, "full-path") == name) return e;
    return {};
}

}  // namespace

DocxCorePart LocateDocxCorePart(const OfficePackage& entries) {
    DocxCorePart core{kDocxMetadataPart, entries.ReadEntry(kDocxMetadataPart)};
    // The fixed name wins whenever that entry exists, and its root is not checked.
    if (core.bytes) return core;
    const std::optional<std::string> bytes = entries.ReadEntry(kPackageRelationships);
    // Without relationships, or without a core relationship, the fixed name comes back without
    // bytes.
    if (!bytes) return core;
    const XmlPart relationships(*bytes, entries.FileName(), kPackageRelationships);
    const pugi::xml_node r = CoreRelationship(relationships);
    if (!r) return core;
    // An external target, or one that leads out of the package, leaves the name empty and no bytes
    // are read.
    core.name =
        AttributeValue(r, "TargetMode") == "External" ? std::string() : EntryOfTarget(AttributeValue(r, "Target"));
    if (!core.name.empty()) core.bytes = entries.ReadEntry(core.name);
    // A part of another kind is never taken for the core properties.
    if (core.bytes && LocalName(XmlPart(*core.bytes, entries.FileName(), core.name).Root().name()) != "coreProperties")
        return {};
    return core;
}

std::optional<NewMetadataPart> NewDocxCorePart(const OfficePackage& entries, const std::string& name) {
    const std::optional<std::string> types = entries.ReadEntry(kContentTypes);
    const std::optional<std::string> rels = entries.ReadEntry(kPackageRelationships);
    // Both lists must exist, even when only one of them would change.
    if (!types || !rels) return std::nullopt;
    NewMetadataPart made{{name, kEmptyCoreProperties}, {}};

    XmlPart contentTypes(*types, entries.FileName(), kContentTypes);
    if (TypeCorePart(contentTypes, name)) made.lists.push_back({kContentTypes, contentTypes.Serialize()});

    XmlPart relationships(*rels, entries.FileName(), kPackageRelationships);
    // An existing core relationship is left alone even when it names another part; the new Target
    // is `name`, relative to the package root.
    if (!CoreRelationship(relationships)) {
        pugi::xml_node r = AppendLikeSiblings(relationships.Root(), "Relationship");
        // The new element has no Id yet, so FreshRelationshipId counts only the others.
        SetAttribute(r, "Id", FreshRelationshipId(relationships));
        SetAttribute(r, "Type", kCoreRelationship);
        SetAttribute(r, "Target", name);
        made.lists.push_back({kPackageRelationships, relationships.Serialize()});
    }
    return made;
}

std::optional<NewMetadataPart> NewOdfMetaPart(const OfficePackage& entries) {
    const std::optional<std::string> bytes = entries.ReadEntry(kOdfManifest);
    if (!bytes) return std::nullopt;
    XmlPart manifest(*bytes, entries.FileName(), kOdfManifest);
    NewMetadataPart made{{kOdfMetadataPart, EmptyOdfMeta(OdfVersion(manifest))}, {}};
    if (!ManifestEntry(manifest, kOdfMetadataPart)) {
        // The attributes take the root's prefix, such as "manifest:full-path", so they fall in the
        // namespace the writer bound.
        const std::string prefix(PrefixOf(manifest.Root().name()));
        pugi::xml_node e = AppendLikeSiblings(manifest.Root(), "file-entry");
        SetAttribute(e, prefix + "full-path", kOdfMetadataPart);
        SetAttribute(e, prefix + "media-type", "text/xml");
        made.lists.push_back({kOdfManifest, manifest.Serialize()});
    }
    return made;
}

bool IsEncryptedOdfEntry(const OfficePackage& entries, const std::string& name) {
    try {
        const std::optional<std::string> bytes = entries.ReadEntry(kOdfManifest);
        if (!bytes) return false;
        const XmlPart manifest(*bytes, entries.FileName(), kOdfManifest);
        const pugi::xml_node entry = ManifestEntry(manifest, name);
        // A null entry has no children, so an unlisted name gives false; only direct children of
        // the entry are checked.
        for (pugi::xml_node child = entry.first_child(); child; child = child.next_sibling())
            if (IsElement(child, "encryption-data")) return true;
        return false;
    } catch (const FormatError&) {
        return false;  // a damaged manifest says nothing
    }
}

}  // namespace formats
