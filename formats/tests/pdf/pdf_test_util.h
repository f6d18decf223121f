#pragma once
// Test support: small PDF files built in memory, with correct offsets.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/info.h"
#include "formats/pdf/pdf_reader.h"
#include "platform/file_reading.h"

namespace pdf_test {

inline std::string Compress(const std::string& data) {
    uLongf n = compressBound(uLong(data.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
              9);
    out.resize(n);
    return out;
}

inline std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

inline std::string Digits10(size_t v) {
    std::string s = std::to_string(v);
    return std::string(10 - s.size(), '0') + s;
}

// A file with the objects (number -> body), a classic table and a trailer
// holding `trailer` (the text inside "<< >>"; /Size is added when absent).
// `offsets` receives each object's offset.
inline std::string ClassicPdf(const std::map<int, std::string>& objects, const std::string& trailer,
                              std::map<int, size_t>* offsets = nullptr, const std::string& head = "%PDF-1.4\n") {
    std::string out = head;
    std::map<int, size_t> at;
    for (const auto& [num, body] : objects) {
        at[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int size = objects.empty() ? 1 : objects.rbegin()->first + 1;
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n)
        out += at.count(n) ? Digits10(at[n]) + " 00000 n \n" : std::string("0000000000 00000 f \n");
    out += "trailer\n<< " + (trailer.find("/Size") == std::string::npos ? "/Size " + std::to_string(size) + " " : "") +
           trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    if (offsets) *offsets = at;
    return out;
}

// Appends an update with new versions of objects and a classic section.
inline std::string AppendUpdate(const std::string& base, const std::map<int, std::string>& objects,
                                const std::string& trailer) {
    std::string out = base;
    std::map<int, size_t> at;
    for (const auto& [num, body] : objects) {
        at[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n";
    for (const auto& [num, off] : at) out += std::to_string(num) + " 1\n" + Digits10(off) + " 00000 n \n";
    out += "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The bytes of a fixture in the tests' data folder.
inline std::string Fixture(const std::string& name) {
    const std::vector<uint8_t> bytes = platform::ReadWholeFile(std::string(MORVEL_TEST_DATA) + "/pdf/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The file with the cross-reference section that the newest trailer's /Prev
// points to overwritten by zero bytes, as a damaged copy holds it: the chain
// from startxref breaks after its first section.
inline std::string WithPrevSectionZeroed(std::string pdf) {
    const size_t newest = std::stoul(pdf.substr(pdf.rfind("startxref") + 10));
    const size_t prev = std::stoul(pdf.substr(pdf.find("/Prev", newest) + 6));
    const size_t end = pdf.find("trailer", prev);
    std::fill(pdf.begin() + long(prev), pdf.begin() + long(end), '\0');
    return pdf;
}

inline formats::Info Read(const std::string& pdf, bool xmlPrio = true, bool readAll = true) {
    formats::ReadOptions options;
    options.XmlPrio = xmlPrio;
    options.ReadAll = readAll;
    formats::Info info;
    formats::ParsePdfInfo(info, {reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}, options);
    return info;
}

}  // namespace pdf_test
