#pragma once
// The XMP packet of a PDF: reading the document texts from it and merging
// new values into it. Properties are found by namespace, in element or
// attribute form; everything the merge does not manage stays as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

struct XmpValues {
    bool Found = false;  // the packet holds an RDF description
    std::string Keywords, Title, Subject, Producer, Author, Creator, CreationDate, ModDate;
};

// The texts of a packet. Keywords: pdf:Keywords, else the dc:subject items
// joined with `separator`. Only Keywords when `readAll` is false.
XmpValues ParseXmpPacket(std::string_view packet, char separator, bool readAll);

// The values a merge sets: a text replaces the property, an empty text
// removes it, no value leaves it as it is.
struct XmpUpdate {
    std::optional<std::vector<std::string>> Tags;  // dc:subject
    std::optional<std::string> Keywords;           // pdf:Keywords, only where the packet has it
    std::optional<std::string> Title, Author, Subject, Creator, Producer;
    // XMP dates (ISO 8601). A date that is no XMP date leaves the property as
    // it is; one that names the instant the property names leaves its text.
    std::optional<std::string> CreateDate, ModifyDate;
};

// The packet with the values of `update` merged in, padded with white space
// to exactly `length` bytes; nullopt when the packet cannot be parsed or the
// result does not fit. A `length` of 0 pads with a reserve of 2 KB instead.
std::optional<std::string> MergeXmpPacket(std::string_view packet, const XmpUpdate& update, size_t length);

// A new packet holding the values of `update`, with a reserve of white space.
std::string NewXmpPacket(const XmpUpdate& update);

}  // namespace formats
