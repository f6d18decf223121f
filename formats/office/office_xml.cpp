/*
 * Holds one XML part of an office package as a pugixml document. The part is parsed from the
 * entry's bytes, edited through Doc(), and turned back into bytes by Serialize in the encoding,
 * BOM and declaration text it came with. Whitespace text and line ends are kept and the output is
 * not indented, so whatever the edits leave alone comes back byte for byte. The free functions
 * find elements by exact qualified name in document order, replace an element's text and declare a
 * known metadata prefix; ReplaceXmlElement chains them to set one value, creating its element when
 * it is absent.
 */
#include "formats/office/office_xml.h"

#include <cstring>
#include <utility>

#include "formats/format_error.h"

namespace formats {

namespace {

// Line ends stay as they are, so that the part is written back unchanged.
constexpr unsigned kParseOptions = (pugi::parse_full | pugi::parse_ws_pcdata) & ~pugi::parse_eol;

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The namespaces of the prefixes that office metadata parts use.
const std::pair<const char*, const char*> kKnownNamespaces[] = {
    {"cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"dcterms", "http://purl.org/dc/terms/"},
    {"dcmitype", "http://purl.org/dc/dcmitype/"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
};

}  // namespace

XmlPart::XmlPart(std::string_view bytes, const std::string& fileName, const std::string& partName) {
    // parse_ws_pcdata keeps whitespace-only text, so the original indentation survives the raw
    // save; encoding_auto takes the encoding from the BOM or the declaration.
    const pugi::xml_parse_result r = doc_.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
    if (!r)
        throw FormatError("the part '" + partName + "' is not well-formed XML (" + r.description() + " at byte " +
                              std::to_string(r.offset) + ")",
                          fileName);
    // A buffer holding only comments or processing instructions parses without error yet has no
    // document element.
    if (!doc_.document_element()) throw FormatError("the part '" + partName + "' holds no element", fileName);
    encoding_ = r.encoding;
    // Serialize writes a BOM back only when the input had one.
    bom_ = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    // The declaration goes back as it stood, quotes and the line break
    // after it (which lies outside every node) included.
    if (encoding_ == pugi::encoding_utf8) {
        std::string_view rest = bytes.substr(bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        const size_t end = rest.find("?>");
        if (rest.starts_with("<?xml") && end != std::string_view::npos) {
            size_t stop = end + 2;
            // For `<?xml version="1.0"?>` followed by CRLF, "?>" lies at 19, so stop is 21 and
            // then 23, and all 23 bytes are kept.
            if (rest.substr(stop, 2) == "\r\n")
                stop += 2;
            else if (rest.substr(stop, 1) == "\n")
                stop += 1;
            declaration_ = rest.substr(0, stop);
        }
    }
}

std::string XmlPart::Serialize() const {
    StringWriter w;
    // format_no_declaration only suppresses a default declaration; a declaration node parsed from
    // the input is still written, in pugixml's own form.
    doc_.save(w, "", pugi::format_raw | pugi::format_no_declaration | (bom_ ? pugi::format_write_bom : 0u), encoding_);
    if (!declaration_.empty()) {
        const size_t start = w.out.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        const size_t end = w.out.find("?>", start);
        // That rendering, from "<?xml" to just past "?>", is replaced by the stored text; for
        // parts not in UTF-8, declaration_ stays empty and pugixml's form remains.
        if (w.out.compare(start, 5, "<?xml") == 0 && end != std::string::npos)
            w.out.replace(start, end + 2 - start, declaration_);
    }
    return std::move(w.out);
}

pugi::xml_node FindElement(const pugi::xml_document& doc, std::string_view name) {
    // Nested elements are visited too, so a match deep in the tree counts; a null node comes back
    // when nothing matches.
    for (pugi::xml_node n = doc.first_child(); n; n = NextInDocumentOrder(n))
        if (n.type() == pugi::node_element && name == n.name()) return n;
    return {};
}

std::vector<pugi::xml_node> FindElements(const pugi::xml_document& doc, std::string_view name) {
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node n = doc.first_child(); n; n = NextInDocumentOrder(n))
        if (n.type() == pugi::node_element && name == n.name()) found.push_back(n);
    return found;
}

std::vector<pugi::xml_node> FindOutermostElements(const pugi::xml_document& doc, std::string_view name) {
    std::vector<pugi::xml_node> found;
    const pugi::xml_node root = doc.document_element();
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_element && name == n.name()) {
            found.push_back(n);
            // Past the element's subtree: what lies inside goes with it.
            while (n && n != root && !n.next_sibling()) n = n.parent();
            n = n && n != root ? n.next_sibling() : pugi::xml_node();
        } else {
            n = NextWithin(n, root);
        }
    }
    return found;
}

void SetTextContent(pugi::xml_node element, const std::string& value) {
    while (pugi::xml_node child = element.first_child()) element.remove_child(child);
    if (!value.empty()) element.append_child(pugi::node_pcdata).set_value(value.c_str());
}

void DeclarePrefixIfMissing(pugi::xml_node element, std::string_view prefix) {
    if (prefix.empty()) return;
    const std::string attribute = "xmlns:" + std::string(prefix);
    for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent())
        if (n.attribute(attribute.c_str())) return;
    for (const auto& [known, uri] : kKnownNamespaces)
        if (prefix == known) {
            element.append_attribute(attribute.c_str()).set_value(uri);
            return;
        }
}

pugi::xml_node ReplaceXmlElement(pugi::xml_document& Doc, const std::string& Name, const std::string& Value,
                                 pugi::xml_node Holder) {
    pugi::xml_node element = FindElement(Doc, Name);
    if (!element) {
        if (!Holder) Holder = Doc.document_element();
        element = Holder.append_child(Name.c_str());
        const size_t colon = Name.find(':');
        // Only a newly made element gets a declaration: "dc:title" yields prefix "dc", and
        // xmlns:dc is added unless it is already in scope. A name without a colon gets none.
        if (colon != std::string::npos) DeclarePrefixIfMissing(element, std::string_view(Name).substr(0, colon));
    }
    SetTextContent(element, Value);
    return element;
}

}  // namespace formats
