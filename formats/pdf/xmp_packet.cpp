#include "formats/pdf/xmp_packet.h"

#include <pugixml.hpp>

#include <cstring>
#include <optional>
#include <span>
#include <sstream>

#include "formats/pdf/pdf_date.h"
#include "formats/tag_list.h"
#include "formats/xml_walk.h"
#include "platform/text_compare.h"

namespace formats {

namespace {

constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* kXmp = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kPdf = "http://ns.adobe.com/pdf/1.3/";
constexpr size_t kReserve = 2048;
// Writers nest a packet's elements a dozen levels deep; a packet nested far
// deeper is taken as damaged (the namespace look-ups climb the ancestors of
// every element).
constexpr size_t kMaxDepth = 100;

constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment | pugi::parse_comments | pugi::parse_pi;

std::string_view PrefixOf(std::string_view qname) {
    const size_t c = qname.find(':');
    return c == std::string_view::npos ? std::string_view() : qname.substr(0, c);
}

std::string_view LocalOf(std::string_view qname) {
    const size_t c = qname.find(':');
    return c == std::string_view::npos ? qname : qname.substr(c + 1);
}

// The prefix an attribute binds: "p" for "xmlns:p", the empty one for
// "xmlns"; nothing for an attribute that binds none.
std::optional<std::string_view> PrefixBoundBy(std::string_view attribute) {
    if (!attribute.starts_with("xmlns")) return std::nullopt;
    attribute.remove_prefix(5);
    if (attribute.empty()) return std::string_view();
    if (attribute[0] != ':') return std::nullopt;
    return attribute.substr(1);
}

// True for the attribute that binds `prefix`.
bool BindsPrefix(std::string_view attribute, std::string_view prefix) {
    const std::optional<std::string_view> bound = PrefixBoundBy(attribute);
    return bound && *bound == prefix;
}

// The namespace URI bound to `prefix` where `node` stands: the value of the
// first binding attribute of the nearest element that has one.
std::string_view NamespaceOf(pugi::xml_node node, std::string_view prefix) {
    for (pugi::xml_node n = node; n; n = n.parent())
        if (n.type() == pugi::node_element)
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                if (BindsPrefix(a.name(), prefix)) return a.value();
    return {};
}

// The last place of `what` in `text` (as rfind), found by its first byte.
size_t LastPlaceOf(std::string_view text, std::string_view what) {
    if (what.empty() || what.size() > text.size()) return what.empty() ? text.size() : std::string_view::npos;
    size_t limit = text.size() - what.size() + 1;  // places [0, limit) are candidates
    while (limit > 0) {
        const void* at = ::memrchr(text.data(), what[0], limit);
        if (!at) break;
        const size_t pos = size_t(static_cast<const char*>(at) - text.data());
        if (text.compare(pos, what.size(), what) == 0) return pos;
        limit = pos;
    }
    return std::string_view::npos;
}

bool Is(pugi::xml_node n, const char* uri, std::string_view local) {
    return n.type() == pugi::node_element && LocalOf(n.name()) == local && NamespaceOf(n, PrefixOf(n.name())) == uri;
}

// The walks below go without recursion: a packet may nest elements as deep as
// its size allows.

// The descriptions below `n`, none of them inside another.
void Descriptions(pugi::xml_node n, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node c = n.first_child(); c;) {
        const bool description = Is(c, kRdf, "Description");
        if (description) out.push_back(c);
        c = NextWithin(c, n, !description);
    }
}

// The first rdf:RDF element below `n`.
pugi::xml_node FindRdf(pugi::xml_node n) {
    for (pugi::xml_node c = n.first_child(); c; c = NextWithin(c, n))
        if (Is(c, kRdf, "RDF")) return c;
    return {};
}

bool HasRdf(pugi::xml_node n) { return bool(FindRdf(n)); }

bool NestsDeeperThan(const pugi::xml_document& doc, size_t limit) {
    size_t depth = 0;
    for (pugi::xml_node n = doc.first_child(); n;) {
        if (pugi::xml_node child = n.first_child()) {
            if (++depth > limit) return true;
            n = child;
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            if (n == doc) return false;
            --depth;
        }
        n = n.next_sibling();
    }
    return false;
}

struct Found {
    pugi::xml_node Description;
    pugi::xml_node Element;
    pugi::xml_attribute Attribute;
    explicit operator bool() const { return Element || Attribute; }
};

// The namespace bindings in force at an element, the nearest first: the
// prefixes of a description and its properties are looked up here instead of
// climbing the ancestors once per property and name.
class Bindings {
public:
    explicit Bindings(pugi::xml_node at) {
        for (pugi::xml_node n = at; n; n = n.parent())
            if (n.type() == pugi::node_element)
                for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                    if (const std::optional<std::string_view> prefix = PrefixBoundBy(a.name()))
                        list_.emplace_back(*prefix, a.value());
    }
    // The namespace of `prefix` on `owner`, an element standing where the
    // bindings were taken or a child of it.
    std::string_view Of(pugi::xml_node owner, std::string_view prefix, bool child) const {
        if (child)
            for (pugi::xml_attribute a = owner.first_attribute(); a; a = a.next_attribute())
                if (BindsPrefix(a.name(), prefix)) return a.value();
        for (const auto& [p, uri] : list_)
            if (p == prefix) return uri;
        return {};
    }

private:
    std::vector<std::pair<std::string_view, std::string_view>> list_;
};

struct PropertyName {
    const char* uri;
    std::string_view local;
};

// Finds each named property at its first place, in one walk over the
// descriptions: description by description, its attributes before its
// elements (a nested description is no property of the one around it).
void FindProperties(const std::vector<pugi::xml_node>& descs, std::span<const PropertyName> names,
                    std::span<Found> found) {
    size_t missing = names.size();
    const auto take = [&](std::string_view uri, std::string_view qname, const Found& place) {
        const std::string_view local = LocalOf(qname);
        for (size_t i = 0; i < names.size(); ++i)
            if (!found[i] && names[i].local == local && uri == names[i].uri) {
                found[i] = place;
                --missing;
            }
    };
    for (pugi::xml_node d : descs) {
        if (missing == 0) return;
        const Bindings bindings(d);
        for (pugi::xml_attribute a = d.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view prefix = PrefixOf(a.name());
            if (prefix.empty() || prefix == "xmlns") continue;
            take(bindings.Of(d, prefix, false), a.name(), {d, {}, a});
        }
        for (pugi::xml_node c = d.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) take(bindings.Of(c, PrefixOf(c.name()), true), c.name(), {d, c, {}});
    }
}

Found FindProperty(const std::vector<pugi::xml_node>& descs, const char* uri, std::string_view local) {
    const PropertyName name{uri, local};
    Found found;
    FindProperties(descs, {&name, 1}, {&found, 1});
    return found;
}

pugi::xml_node Container(pugi::xml_node prop) {
    for (pugi::xml_node c = prop.first_child(); c; c = c.next_sibling())
        if (Is(c, kRdf, "Alt") || Is(c, kRdf, "Bag") || Is(c, kRdf, "Seq")) return c;
    return {};
}

std::vector<pugi::xml_node> Items(pugi::xml_node container) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling())
        if (Is(c, kRdf, "li")) out.push_back(c);
    return out;
}

// A simple property's text, or the items of an array property.
std::vector<std::string> ValuesOf(const Found& f) {
    if (f.Attribute) return {f.Attribute.value()};
    if (pugi::xml_node box = Container(f.Element)) {
        std::vector<std::string> out;
        for (pugi::xml_node li : Items(box)) out.push_back(platform::TrimmedCopy(TextContent(li)));
        return out;
    }
    return {TextContent(f.Element)};
}

// The x-default item of a language alternative, else its first item.
std::string AltText(const Found& f) {
    if (!f) return {};
    if (f.Element)
        if (pugi::xml_node box = Container(f.Element)) {
            const auto items = Items(box);
            for (pugi::xml_node li : items)
                if (std::string_view(li.attribute("xml:lang").value()) == "x-default")
                    return platform::TrimmedCopy(TextContent(li));
            return items.empty() ? std::string() : platform::TrimmedCopy(TextContent(items.front()));
        }
    return platform::TrimmedCopy(ValuesOf(f).front());
}

std::string Joined(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (const std::string& s : items) {
        if (s.empty()) continue;
        if (!out.empty()) out += sep;
        out += s;
    }
    return out;
}

std::string SimpleText(const Found& f) { return f ? Joined(ValuesOf(f), ", ") : std::string(); }

struct Parsed {
    pugi::xml_document Doc;
    std::string Head, Tail, After;
    bool Ok = false;
};

void Split(std::string_view packet, Parsed& p) {
    size_t headEnd = 0;
    const size_t begin = packet.find("<?xpacket begin=");
    if (begin != std::string_view::npos && begin < 16) {
        const size_t e = packet.find("?>", begin);
        if (e != std::string_view::npos) headEnd = e + 2;
    }
    size_t tailStart = packet.size(), tailEnd = packet.size();
    const size_t end = LastPlaceOf(packet, "<?xpacket end=");
    if (end != std::string_view::npos && end >= headEnd) {
        const size_t e = packet.find("?>", end);
        if (e != std::string_view::npos) {
            tailStart = end;
            tailEnd = e + 2;
        }
    }
    // The padding before the end (kilobytes of white space) is no part of the XML.
    const std::string_view middle = platform::TrimEnd(packet.substr(headEnd, tailStart - headEnd));
    p.Head.assign(packet.substr(0, headEnd));
    p.Tail.assign(packet.substr(tailStart, tailEnd - tailStart));
    p.After.assign(packet.substr(tailEnd));
    p.Ok = p.Doc.load_buffer(middle.data(), middle.size(), kParseOptions, pugi::encoding_utf8) &&
           !NestsDeeperThan(p.Doc, kMaxDepth) && HasRdf(p.Doc);
}

// ---- merging ----

std::string PrefixFor(pugi::xml_node desc, const char* uri, const char* preferred) {
    // A prefix already bound to the namespace where the description stands.
    for (pugi::xml_node n = desc; n; n = n.parent())
        if (n.type() == pugi::node_element)
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                if (std::string_view(a.name()).substr(0, 6) == "xmlns:" && std::string_view(a.value()) == uri)
                    return std::string(a.name() + 6);
    std::string prefix = preferred;
    for (int i = 1; !NamespaceOf(desc, prefix).empty(); ++i) prefix = preferred + std::to_string(i);
    desc.append_attribute(("xmlns:" + prefix).c_str()) = uri;
    return prefix;
}

void RemoveAll(std::vector<pugi::xml_node>& descs, const char* uri, const char* local) {
    while (Found f = FindProperty(descs, uri, local)) {
        if (f.Attribute)
            f.Description.remove_attribute(f.Attribute);
        else
            f.Description.remove_child(f.Element);
    }
}

pugi::xml_node NewElement(pugi::xml_node desc, const char* uri, const char* preferred, const char* local) {
    const std::string prefix = PrefixFor(desc, uri, preferred);
    return desc.append_child((prefix + ":" + local).c_str());
}

void SetSimple(std::vector<pugi::xml_node>& descs, const char* uri, const char* prefix, const char* local,
               const std::string& value) {
    Found f = FindProperty(descs, uri, local);
    if (value.empty()) {
        RemoveAll(descs, uri, local);
        return;
    }
    if (f && SimpleText(f) == value) return;
    if (f.Attribute) {
        f.Attribute.set_value(value.c_str());
        return;
    }
    pugi::xml_node e = f.Element ? f.Element : NewElement(descs.front(), uri, prefix, local);
    while (e.first_child()) e.remove_child(e.first_child());
    e.append_child(pugi::node_pcdata).set_value(value.c_str());
}

// An array property: "Alt" with one x-default item, or "Bag"/"Seq" of items.
void SetArray(std::vector<pugi::xml_node>& descs, const char* local, const char* kind,
              const std::vector<std::string>& items, bool unchanged) {
    if (items.empty()) {
        RemoveAll(descs, kDc, local);
        return;
    }
    Found f = FindProperty(descs, kDc, local);
    const bool alt = std::string_view(kind) == "Alt";
    if (f && unchanged) return;
    if (f.Attribute) {
        f.Description.remove_attribute(f.Attribute);
        f = {};
    }
    pugi::xml_node prop = f.Element ? f.Element : NewElement(descs.front(), kDc, "dc", local);
    const std::string rdf = PrefixFor(prop, kRdf, "rdf");
    pugi::xml_node box = Container(prop);
    if (alt && box && Is(box, kRdf, "Alt")) {
        // Keep the other languages; set or add the default one.
        for (pugi::xml_node li : Items(box))
            if (std::string_view(li.attribute("xml:lang").value()) == "x-default") {
                while (li.first_child()) li.remove_child(li.first_child());
                li.append_child(pugi::node_pcdata).set_value(items.front().c_str());
                return;
            }
        pugi::xml_node li = box.prepend_child((rdf + ":li").c_str());
        li.append_attribute("xml:lang") = "x-default";
        li.append_child(pugi::node_pcdata).set_value(items.front().c_str());
        return;
    }
    while (prop.first_child()) prop.remove_child(prop.first_child());
    box = prop.append_child((rdf + ":" + kind).c_str());
    for (const std::string& item : items) {
        pugi::xml_node li = box.append_child((rdf + ":li").c_str());
        if (alt) li.append_attribute("xml:lang") = "x-default";
        li.append_child(pugi::node_pcdata).set_value(item.c_str());
    }
}

std::string ArrayKey(const Found& f) { return f ? Joined(ValuesOf(f), "\x01") : std::string(); }

// One x-default text of a language alternative (title, description) or the
// one item of a sequence (creator); none leaves the property as it is.
void SetText(std::vector<pugi::xml_node>& descs, const char* local, const char* kind,
             const std::optional<std::string>& value) {
    if (!value) return;
    const bool alt = std::string_view(kind) == "Alt";
    const Found f = FindProperty(descs, kDc, local);
    const bool unchanged = (alt ? AltText(f) : SimpleText(f)) == *value;
    SetArray(descs, local, kind, value->empty() ? std::vector<std::string>() : std::vector<std::string>{*value},
             unchanged);
}

// Two dates that name one instant, written to the same precision (a fraction
// of a second aside).
bool SameInstant(const PdfDateParts& a, const PdfDateParts& b) {
    const auto zone = [](const PdfDateParts& p) {
        const int minutes = p.ZoneHour * 60 + p.ZoneMinute;
        return p.Zone == '-' ? -minutes : minutes;
    };
    return a.Fields == b.Fields && a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
           a.Minute == b.Minute && a.Second == b.Second && (a.Zone == 0) == (b.Zone == 0) && zone(a) == zone(b);
}

// An XMP date property. Only an XMP date is written: another text leaves the
// property as it is, and so does a date that names the instant the property
// already names (its text stays byte for byte).
void SetDate(std::vector<pugi::xml_node>& descs, const char* local, const std::optional<std::string>& value) {
    if (!value) return;
    if (!value->empty()) {
        const std::optional<PdfDateParts> wanted = ParseXmpDate(*value);
        if (!wanted) return;
        if (const Found f = FindProperty(descs, kXmp, local)) {
            const std::optional<PdfDateParts> held = ParseXmpDate(platform::TrimmedCopy(SimpleText(f)));
            if (held && SameInstant(*held, *wanted)) return;
        }
    }
    SetSimple(descs, kXmp, "xmp", local, *value);
}

struct StringWriter : pugi::xml_writer {
    std::string Out;
    void write(const void* data, size_t size) override { Out.append(static_cast<const char*>(data), size); }
};

std::string Padding(size_t n) {
    std::string pad(n, ' ');
    for (size_t i = 99; i < n; i += 100) pad[i] = '\n';
    if (n > 0) pad[n - 1] = '\n';
    return pad;
}

const char* const kSkeleton =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:format>application/pdf</dc:format></rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";

// ---- reading ----

// The properties a read takes.
enum ReadProperty {
    rpKeywords,
    rpSubject,
    rpTitle,
    rpDescription,
    rpCreator,
    rpProducer,
    rpTool,
    rpCreated,
    rpModified,
    rpCount
};

constexpr PropertyName kReadNames[rpCount] = {
    {kPdf, "Keywords"}, {kDc, "subject"},      {kDc, "title"},       {kDc, "description"}, {kDc, "creator"},
    {kPdf, "Producer"}, {kXmp, "CreatorTool"}, {kXmp, "CreateDate"}, {kXmp, "ModifyDate"},
};

}  // namespace

XmpValues ParseXmpPacket(std::string_view packet, char separator, bool readAll) {
    XmpValues v;
    Parsed p;
    Split(packet, p);
    if (!p.Ok) return v;
    v.Found = true;
    std::vector<pugi::xml_node> descs;
    Descriptions(p.Doc, descs);
    Found found[rpCount];
    FindProperties(descs, kReadNames, found);
    v.Keywords = SimpleText(found[rpKeywords]);
    if (v.Keywords.empty())
        if (const Found& f = found[rpSubject]) v.Keywords = TagTextOf(ValuesOf(f), separator);
    if (!readAll) return v;
    v.Title = AltText(found[rpTitle]);
    v.Subject = AltText(found[rpDescription]);
    v.Author = SimpleText(found[rpCreator]);
    v.Producer = SimpleText(found[rpProducer]);
    v.Creator = SimpleText(found[rpTool]);
    v.CreationDate = platform::TrimmedCopy(SimpleText(found[rpCreated]));
    v.ModDate = platform::TrimmedCopy(SimpleText(found[rpModified]));
    return v;
}

std::optional<std::string> MergeXmpPacket(std::string_view packet, const XmpUpdate& u, size_t length) {
    Parsed p;
    Split(packet, p);
    if (!p.Ok) return std::nullopt;
    std::vector<pugi::xml_node> descs;
    Descriptions(p.Doc, descs);
    if (descs.empty()) {
        pugi::xml_node rdf = FindRdf(p.Doc);
        const std::string prefix = std::string(PrefixOf(rdf.name()));
        pugi::xml_node d = rdf.append_child((prefix + ":Description").c_str());
        d.append_attribute((prefix + ":about").c_str()) = "";
        descs.push_back(d);
    }
    if (u.Tags)
        SetArray(descs, "subject", "Bag", *u.Tags,
                 ArrayKey(FindProperty(descs, kDc, "subject")) == Joined(*u.Tags, "\x01"));
    if (u.Keywords && FindProperty(descs, kPdf, "Keywords")) SetSimple(descs, kPdf, "pdf", "Keywords", *u.Keywords);
    SetText(descs, "title", "Alt", u.Title);
    SetText(descs, "creator", "Seq", u.Author);
    SetText(descs, "description", "Alt", u.Subject);
    SetDate(descs, "CreateDate", u.CreateDate);
    SetDate(descs, "ModifyDate", u.ModifyDate);
    if (u.Creator) SetSimple(descs, kXmp, "xmp", "CreatorTool", *u.Creator);
    if (u.Producer) SetSimple(descs, kPdf, "pdf", "Producer", *u.Producer);

    StringWriter w;
    p.Doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    const size_t fixed = p.Head.size() + w.Out.size() + p.Tail.size() + p.After.size();
    const size_t target = length == 0 ? fixed + kReserve : length;
    if (fixed > target) return std::nullopt;
    return p.Head + w.Out + Padding(target - fixed) + p.Tail + p.After;
}

std::string NewXmpPacket(const XmpUpdate& update) { return *MergeXmpPacket(kSkeleton, update, 0); }

}  // namespace formats
