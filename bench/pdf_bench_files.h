/*
 * Writes synthetic PDF files near a requested size for the PDF benchmarks and keeps them in a
 * fixed folder for reuse. MakePdf lays out four fixed objects (catalog, page tree, Info dictionary
 * with keywords, XMP metadata stream with 2,000 spaces of padding), adds 64 KiB random filler
 * streams until the size is nearly reached, then writes the cross-reference table and trailer that
 * point back at them.
 */
#pragma once
// Generated PDF files of a given size for the PDF benchmarks: a catalog, an
// Info dictionary, an XMP packet with padding and filler streams of 64 KiB.

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/safe_replace.h"

namespace pdf_bench {

// Zero-pads an offset to the ten digits of an xref entry, so 9 becomes 0000000009.
inline std::string Digits10(size_t v) {
    std::string s = std::to_string(v);
    return std::string(10 - s.size(), '0') + s;
}

// Writes a file of about `bytes` bytes and returns its path.
inline std::string MakePdf(const std::string& dir, size_t bytes) {
    const std::string path = dir + "/generated-" + std::to_string(bytes) + ".pdf";
    // A file already there for this size is reused, which with BenchDir's fixed folder spares
    // later runs the writing.
    if (platform::FileSizeOf(path) > 0) return path;
    std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:subject><rdf:Bag><rdf:li>bench</rdf:li></rdf:Bag>"
        "</dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>" +
        std::string(2000, ' ') + "<?xpacket end=\"w\"?>";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
                                        "<< /Type /Pages /Kids [] /Count 0 >>",
                                        "<< /Title (Benchmark) /Author (Morvel) /Keywords (a;b;c) >>",
                                        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(packet.size()) +
                                            " >>\nstream\n" + packet + "\nendstream"};
    std::mt19937 rng(1);
    std::string filler(65536, '\0');
    for (char& c : filler) c = char(rng());
    const std::string fillerObject = "<< /Length 65536 >>\nstream\n" + filler + "\nendstream";
    platform::AtomicFileWriter w(path);
    std::string head = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    size_t size = 0;
    auto put = [&](const std::string& s) {
        w.write(s);
        size += s.size();
    };
    put(head);
    // Filler objects of a little over 65,536 bytes are added while the size is below bytes -
    // 70000, after the four fixed objects are in; for 100,000 bytes one filler is added and the
    // file ends near 68 KB.
    for (size_t i = 0; size < bytes - 70000 || i < objects.size(); ++i) {
        offsets.push_back(size);
        put(std::to_string(i + 1) + " 0 obj\n" + (i < objects.size() ? objects[i] : fillerObject) + "\nendobj\n");
    }
    const size_t xref = size;
    std::string table = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) table += Digits10(o) + " 00000 n \n";
    put(table + "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    w.commit();
    return path;
}

inline std::string BenchDir() {
    const std::string dir = "/tmp/morvel-pdf-bench";
    platform::ForceDirectories(dir);
    return dir;
}

}  // namespace pdf_bench
