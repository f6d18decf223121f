#include "formats/pdf/pdf_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "formats/pdf/pdf_crypt.h"
#include "formats/pdf/pdf_date.h"
#include "formats/pdf/pdf_syntax.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/xmp_packet.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"

namespace formats {

namespace {

std::string Digits(int64_t v, size_t width) {
    std::string s = std::to_string(v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

// A signature covers byte ranges of the file; its bytes must never move.
bool IsSigned(PdfBytes d) {
    static const char kKey[] = "/ByteRange";
    return ::memmem(d.data(), d.size(), kKey, sizeof kKey - 1) != nullptr;
}

// The packet at XmpOffset is still the one that was read.
bool PacketUnchanged(PdfBytes d, const Info& info) {
    if (info.XmpOffset <= 0 || info.XmpLength <= 0) return false;
    const uint64_t end = uint64_t(info.XmpOffset) + uint64_t(info.XmpLength);
    if (end > d.size() || info.XmpPacket.size() != size_t(info.XmpLength)) return false;
    return std::memcmp(d.data() + info.XmpOffset, info.XmpPacket.data(), info.XmpPacket.size()) == 0;
}

// The catalog with /Metadata pointing to object `meta`.
std::string CatalogWithMetadata(const std::string& catalog, int32_t meta) {
    const PdfBytes b(reinterpret_cast<const uint8_t*>(catalog.data()), catalog.size());
    PdfDict dict;
    if (!ReadPdfDict(b, 0, b.size(), dict)) return {};
    const std::string ref = std::to_string(meta) + " 0 R";
    if (const DictEntry* e = dict.Find("/Metadata"))
        return catalog.substr(0, e->ValueStart) + ref + catalog.substr(e->ValueEnd);
    return catalog.substr(0, dict.End - 2) + "/Metadata " + ref + ">>" + catalog.substr(dict.End);
}

struct NewObject {
    int32_t Num, Gen;
    size_t Offset;
};

}  // namespace

PdfUpdate BuildPdfUpdate(PdfBytes original, Info info, const platform::IniFile& Ini, const platform::DateTime& now) {
    PdfUpdate update;
    if (!info.IsPdf || info.RootObj < 0 || info.StartXRef < 0 || info.XRefSize <= 0) return update;
    if (info.PdfFileSize >= 0 && uint64_t(info.PdfFileSize) != original.size()) return update;
    if (info.Encrypted && !info.Crypt.Derived) return update;
    if (info.XRefSize > INT32_MAX - 2) return update;  // no object number left for new objects
    const char separator = GetTagSeparator(Ini);
    const bool stamp = Ini.ReadBool("Prompts", "ChangeModifyDate", true);

    const std::string creationPdf = ToPdfDate(info.CreationDate);
    const std::string modPdf = stamp ? PdfDateStamp(now) : ToPdfDate(info.ModDate);
    const std::string modXmp = stamp ? XmpDateStamp(now) : ToXmpDate(info.ModDate);
    info.ModDate = modPdf;

    const int32_t infoGen = info.InfoObj < 0 ? 0 : info.InfoGen;
    if (info.InfoObj < 0) info.InfoObj = info.XRefSize++;

    // The XMP packet: in place when it is safe and the merged packet fits,
    // otherwise a new metadata stream and a new version of the catalog.
    std::string newPacket;
    int32_t metaObj = -1;
    if (info.HasXmpPacket && !info.XmpPacket.empty()) {
        XmpUpdate u;
        TagList tags = NewTagList(separator);
        tags.SetDelimitedText(info.Keywords);
        for (const std::string& t : tags)
            if (!t.empty()) u.Tags.push_back(t);
        u.Keywords = info.Keywords;
        u.Title = info.Title;
        u.Author = info.Author;
        u.Subject = info.Subject;
        u.Creator = info.Creator;
        u.Producer = info.Producer;
        u.CreateDate = ToXmpDate(info.CreationDate);
        u.ModifyDate = modXmp;
        bool inPlace = false;
        if (info.XmpInPlace && PacketUnchanged(original, info) && !IsSigned(original)) {
            if (auto merged = MergeXmpPacket(info.XmpPacket, u, size_t(info.XmpLength))) {
                update.PatchOffset = info.XmpOffset;
                update.Patch = std::move(*merged);
                inPlace = true;
            }
        }
        if (!inPlace) {
            if (info.RootDict.empty()) return update;
            auto merged = MergeXmpPacket(info.XmpPacket, u, 0);
            newPacket = merged ? *merged : NewXmpPacket(u);
            metaObj = info.XRefSize++;
        }
    }

    auto encrypt = [&](int32_t num, int32_t gen, const std::string& bytes) {
        return info.Encrypted ? PdfEncrypt(info.Crypt, info.Crypt.StringMethod, num, gen, bytes) : bytes;
    };

    // The appended update.
    const size_t base = original.size();
    std::string& out = update.Appended;
    std::vector<NewObject> objects;
    out += "\r\n";
    objects.push_back({info.InfoObj, infoGen, base + out.size()});
    out += std::to_string(info.InfoObj) + " " + std::to_string(infoGen) + " obj\r\n<<";
    const std::pair<const char*, const std::string*> texts[] = {
        {"/Title ", &info.Title},       {"/Author ", &info.Author},   {"/Keywords ", &info.Keywords},
        {"/Subject ", &info.Subject},   {"/Creator ", &info.Creator}, {"/Producer ", &info.Producer},
        {"/CreationDate ", &creationPdf}, {"/ModDate ", &info.ModDate}};
    for (const auto& [key, value] : texts)
        if (!value->empty())
            out += key + PdfLiteralString(encrypt(info.InfoObj, infoGen, Utf8ToPdfText(*value))) + "\r\n";
    if (!info.InfoKeys.empty()) {
        out += info.Encrypted ? MapPdfStrings(info.InfoKeys, [&](const std::string& s) { return encrypt(info.InfoObj, infoGen, s); })
                              : info.InfoKeys;
    }
    out += ">>\r\nendobj\r\n";

    if (metaObj >= 0) {
        std::string data = newPacket;
        if (info.Encrypted && info.Crypt.EncryptMetadata)
            data = PdfEncrypt(info.Crypt, info.Crypt.StreamMethod, metaObj, 0, data);
        objects.push_back({metaObj, 0, base + out.size()});
        out += std::to_string(metaObj) + " 0 obj\r\n<</Type /Metadata /Subtype /XML /Length " +
               std::to_string(data.size()) + ">>\r\nstream\r\n" + data + "\r\nendstream\r\nendobj\r\n";
        std::string catalog = CatalogWithMetadata(info.RootDict, metaObj);
        if (catalog.empty()) return PdfUpdate{};
        if (info.Encrypted)
            catalog = MapPdfStrings(catalog, [&](const std::string& s) { return encrypt(info.RootObj, info.RootGen, s); });
        objects.push_back({info.RootObj, info.RootGen, base + out.size()});
        out += std::to_string(info.RootObj) + " " + std::to_string(info.RootGen) + " obj\r\n" + catalog +
               "\r\nendobj\r\n";
    }

    // One cross-reference section; consecutive numbers share a subsection.
    std::sort(objects.begin(), objects.end(), [](const NewObject& a, const NewObject& b) { return a.Num < b.Num; });
    const size_t xref = base + out.size();
    out += "xref\r\n";
    for (size_t i = 0; i < objects.size();) {
        size_t j = i + 1;
        while (j < objects.size() && objects[j].Num == objects[j - 1].Num + 1) ++j;
        out += std::to_string(objects[i].Num) + " " + std::to_string(j - i) + "\r\n";
        for (; i < j; ++i) out += Digits(int64_t(objects[i].Offset), 10) + " " + Digits(objects[i].Gen, 5) + " n\r\n";
    }
    out += "trailer\r\n<<\r\n/Root " + std::to_string(info.RootObj) + " " + std::to_string(info.RootGen) + " R";
    out += "/Info " + std::to_string(info.InfoObj) + " " + std::to_string(infoGen) + " R";
    if (!info.FileID.empty()) out += "/ID [" + info.FileID + "] ";
    out += "/Size " + std::to_string(info.XRefSize) + "\r\n/Prev " + std::to_string(info.StartXRef) + "\r\n";
    out += info.TrailerKeys;
    out += ">>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF";
    update.Ok = true;
    return update;
}

WriteOutcome WritePdfInfoOutcome(const std::string& FileName, const Info& info, const platform::IniFile& Ini,
                                 const platform::Clock& clock) {
    if (WriteOutcome state = CheckFileWritable(FileName); !state) return state;
    if (!info.IsPdf) return WriteOutcome::Failed(WriteFailure::Damaged, FileName, "not a PDF file");
    if (info.Encrypted && !info.Crypt.Derived) return WriteOutcome::Failed(WriteFailure::Encrypted, FileName);
    return CatchWriteFailures(FileName, [&] {
        const platform::MappedFile file(FileName);
        const uint64_t size = file.size();
        if (info.PdfFileSize >= 0 && uint64_t(info.PdfFileSize) != size)
            return WriteOutcome::Failed(WriteFailure::Changed, FileName);
        const PdfUpdate update = BuildPdfUpdate(file.data(), info, Ini, clock.nowLocal());
        if (!update.Ok) {
            // No object number left for the new objects, or a structure the
            // update cannot point to.
            const bool full = info.XRefSize > INT32_MAX - 2;
            return WriteOutcome::Failed(full ? WriteFailure::TooLarge : WriteFailure::Damaged, FileName,
                                        full ? "no object number left" : "the document's structure cannot take an update");
        }
        platform::AtomicFileWriter w(FileName);
        if (update.PatchOffset >= 0) {
            const uint64_t at = uint64_t(update.PatchOffset), after = at + update.Patch.size();
            w.copyFrom(FileName, 0, at);
            WriteStringToStream(w, update.Patch);
            w.copyFrom(FileName, after, size - after);
        } else {
            w.copyFrom(FileName, 0, size);
        }
        WriteStringToStream(w, update.Appended);
        w.commit();
        return WriteOutcome::Done(FileName);
    });
}

bool WritePdfInfo(const std::string& FileName, const Info& info, const platform::IniFile& Ini,
                  const platform::Clock& clock) {
    return WritePdfInfoOutcome(FileName, info, Ini, clock).ok();
}

}  // namespace formats
