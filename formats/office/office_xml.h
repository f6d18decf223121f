#pragma once
// The metadata part of an office package as an XML document: parsed from the
// bytes of the entry, edited, and written back in its own encoding with its
// declaration and without re-indenting anything.

#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "formats/xml_walk.h"  // NextInDocumentOrder, TextContent

namespace formats {

class XmlPart {
public:
    // Parses `bytes`; FormatError (naming the file and the part) when they
    // are not well-formed XML or hold no element.
    XmlPart(std::string_view bytes, const std::string& fileName, const std::string& partName);

    pugi::xml_document& Doc() { return doc_; }
    const pugi::xml_document& Doc() const { return doc_; }
    pugi::xml_node Root() const { return doc_.document_element(); }
    // The part as bytes again.
    std::string Serialize() const;

private:
    pugi::xml_document doc_;
    pugi::xml_encoding encoding_ = pugi::encoding_utf8;
    bool bom_ = false;
    std::string declaration_;  // as it stood, with the line break after it
};

// The first element named `name` (qualified name, exact) in document order.
pugi::xml_node FindElement(const pugi::xml_document& doc, std::string_view name);
// Every element named `name`, in document order.
std::vector<pugi::xml_node> FindElements(const pugi::xml_document& doc, std::string_view name);
// Every element named `name` below the document element that lies inside no
// other element of that name, in document order. Removing one of them frees
// its descendants, never another of them: the list stays valid while its
// elements are removed one by one.
std::vector<pugi::xml_node> FindOutermostElements(const pugi::xml_document& doc, std::string_view name);
// Gives `element` the text `value` as its only content.
void SetTextContent(pugi::xml_node element, const std::string& value);

// Gives the first element named `Name` the text `Value`: the element keeps
// its place among its siblings and its attributes. When the document has no
// such element, a new one is appended to `Holder` (the element that holds the
// metadata), with a namespace declaration for its prefix when none is in
// scope. Returns the element.
pugi::xml_node ReplaceXmlElement(pugi::xml_document& Doc, const std::string& Name, const std::string& Value,
                                 pugi::xml_node Holder);

// Declares the namespace of `element`'s prefix on it when no ancestor does and
// the prefix is one of the office metadata prefixes.
void DeclarePrefixIfMissing(pugi::xml_node element, std::string_view prefix);

}  // namespace formats
