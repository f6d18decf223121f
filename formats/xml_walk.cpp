/*
 * Depth-first, non-recursive walking over pugixml nodes, bounded by a scope node, plus collecting
 * of text.
 */
#include "formats/xml_walk.h"

namespace formats {

pugi::xml_node NextWithin(pugi::xml_node node, pugi::xml_node scope, bool descend) {
    if (descend)
        if (pugi::xml_node child = node.first_child()) return child;
    // Climbing stops at scope, so neither the scope's siblings nor its ancestors' siblings are
    // ever returned.
    for (; node && node != scope; node = node.parent())
        if (pugi::xml_node next = node.next_sibling()) return next;
    return {};
}

pugi::xml_node NextInDocumentOrder(pugi::xml_node node) { return NextWithin(node, {}); }

std::string TextContent(pugi::xml_node node) {
    std::string text;
    for (pugi::xml_node n = node.first_child(); n; n = NextWithin(n, node))
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
    return text;
}

}  // namespace formats
