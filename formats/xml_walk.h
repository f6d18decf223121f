#pragma once
// Walks over a pugixml tree in document order without recursion, which a
// part or packet nested as deep as its size allows would exhaust the stack
// with. Shared by the office metadata parts and the XMP packets of PDFs.

#include <string>

#include <pugixml.hpp>

namespace formats {

// The node after `node` in document order that lies below `scope` (depth
// first: first child, else next sibling, else the next sibling of the nearest
// ancestor below `scope` that has one), or an empty node past the scope's
// last. An empty `scope` walks to the end of the document. `descend` false
// skips what lies inside `node`.
pugi::xml_node NextWithin(pugi::xml_node node, pugi::xml_node scope, bool descend = true);
// The node after `node` in document order, or an empty node at the end of the document.
pugi::xml_node NextInDocumentOrder(pugi::xml_node node);
// The texts (character data and CDATA) of all descendants of `node`, joined in document order.
std::string TextContent(pugi::xml_node node);

}  // namespace formats
