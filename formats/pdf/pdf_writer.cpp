#include "formats/pdf/pdf_writer.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <span>

#include "formats/outcome_of_exception.h"
#include "formats/pdf/pdf_crypt.h"
#include "formats/pdf/pdf_date.h"
#include "formats/pdf/pdf_info_fields.h"
#include "formats/pdf/pdf_syntax.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/xmp_packet.h"
#include "formats/tag_list.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "platform/text_helpers.h"

namespace formats {

using platform::CheckFileWritable;
using platform::FileFailure;
using platform::FileOutcome;

namespace {

// A file from this size on is searched for a signature through reads rather
// than through its mapping.
constexpr uint64_t kSearchPiecewiseFrom = 4u << 20;

// A signature covers byte ranges of the file; its bytes must never move.
bool IsSigned(PdfBytes d) {
    return ::memmem(d.data(), d.size(), kSignatureRangesKey.data(), kSignatureRangesKey.size()) != nullptr;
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

// What an update needs of the read: a PDF with its catalog and a chain of
// cross-reference sections followed whole, the file unchanged since, a key
// for an encrypted one, and room for two objects.
bool CanUpdate(PdfBytes original, const Info& info) {
    if (!info.IsPdf || info.RootObj < 0 || info.StartXRef < 0 || info.XRefSize <= 0) return false;
    if (!info.PdfDamage.empty()) return false;
    if (info.PdfFileSize >= 0 && uint64_t(info.PdfFileSize) != original.size()) return false;
    if (info.Encrypted && !info.Crypt.Derived) return false;
    return info.XRefSize <= INT32_MAX - 2;  // else no object number left for new objects
}

// What the packet gets for a text of the record. The packet follows the
// record as the Info dictionary does, except where that would drop a value
// that only the packet holds: a field that is empty as it was read (the Info
// dictionary wins in a file with a classic cross-reference table, even where
// it has nothing) leaves the packet's property as it is. A field the caller
// emptied removes it.
std::optional<std::string> XmpText(const Info& info, std::string Info::*field) {
    const std::string& value = info.*field;
    if (value.empty() && !ChangedSinceRead(info, field)) return std::nullopt;
    return value;
}

// The same for a date, which the packet holds only in XMP form: a date that
// does not convert leaves the property as it is, unless the caller changed
// the field, which removes the packet's value that no longer agrees.
std::optional<std::string> XmpDate(const Info& info, std::string Info::*field) {
    const std::string date = ToXmpDate(info.*field);
    if (!date.empty() && ParseXmpDate(date)) return date;
    if (!ChangedSinceRead(info, field)) return std::nullopt;
    return std::string();
}

// `modXmp`: the stamp of the write, or nothing when the record's date stands.
XmpUpdate XmpUpdateOf(const Info& info, const std::optional<std::string>& modXmp) {
    XmpUpdate u;
    u.Keywords = XmpText(info, &Info::Keywords);
    // One item of the subject bag per tag, as every reader of the text reads it.
    if (u.Keywords) u.Tags = TagsOfText(*u.Keywords).Items();
    u.Title = XmpText(info, &Info::Title);
    u.Author = XmpText(info, &Info::Author);
    u.Subject = XmpText(info, &Info::Subject);
    u.Creator = XmpText(info, &Info::Creator);
    u.Producer = XmpText(info, &Info::Producer);
    u.CreateDate = XmpDate(info, &Info::CreationDate);
    u.ModifyDate = modXmp ? modXmp : XmpDate(info, &Info::ModDate);
    return u;
}

// The merged packet in place when that is safe and it fits (update.Patch);
// otherwise the packet of a new metadata stream, whose number is taken from
// info.XRefSize. False when a new stream is needed but the catalog is unknown.
bool PlaceXmpPacket(PdfBytes original, Info& info, const XmpUpdate& u, PdfUpdate& update, std::string& newPacket,
                    int32_t& metaObj, std::optional<bool> holdsSignature) {
    if (info.XmpInPlace && PacketUnchanged(original, info) &&
        !(holdsSignature ? *holdsSignature : IsSigned(original))) {
        if (auto merged = MergeXmpPacket(info.XmpPacket, u, size_t(info.XmpLength))) {
            update.PatchOffset = info.XmpOffset;
            update.Patch = std::move(*merged);
            return true;
        }
    }
    if (info.RootDict.empty()) return false;
    auto merged = MergeXmpPacket(info.XmpPacket, u, 0);
    newPacket = merged ? *merged : NewXmpPacket(u);
    metaObj = info.XRefSize++;
    return true;
}

// The objects appended after the original bytes, with their offsets for the
// cross-reference section.
class AppendedObjects {
public:
    AppendedObjects(const Info& info, size_t base, std::string& out) : info_(info), base_(base), out_(out) {}

    void InfoDictionary(int32_t infoGen, const std::string& creationPdf);
    // False when the catalog cannot be given its /Metadata entry.
    bool MetadataAndCatalog(int32_t metaObj, const std::string& packet);
    void CrossReferenceAndTrailer(int32_t infoGen);

private:
    std::string EncryptString(int32_t num, int32_t gen, const std::string& bytes) const {
        return info_.Encrypted ? PdfEncrypt(info_.Crypt, info_.Crypt.StringMethod, num, gen, bytes) : bytes;
    }
    void Begin(int32_t num, int32_t gen) { objects_.push_back({num, gen, base_ + out_.size()}); }

    const Info& info_;
    const size_t base_;
    std::string& out_;
    std::vector<NewObject> objects_;
};

void AppendedObjects::InfoDictionary(int32_t infoGen, const std::string& creationPdf) {
    out_ += "\r\n";
    Begin(info_.InfoObj, infoGen);
    out_ += std::to_string(info_.InfoObj) + " " + std::to_string(infoGen) + " obj\r\n<<";
    for (const PdfInfoField& f : kPdfInfoFields) {
        const std::string& value = f.Field == &Info::CreationDate ? creationPdf : info_.*f.Field;
        if (!value.empty())
            out_ += std::string(f.Key) + " " +
                    PdfLiteralString(EncryptString(info_.InfoObj, infoGen, Utf8ToPdfText(value))) + "\r\n";
    }
    if (!info_.InfoKeys.empty()) {
        out_ += info_.Encrypted
                    ? MapPdfStrings(info_.InfoKeys,
                                    [&](const std::string& s) { return EncryptString(info_.InfoObj, infoGen, s); })
                    : info_.InfoKeys;
    }
    out_ += ">>\r\nendobj\r\n";
}

bool AppendedObjects::MetadataAndCatalog(int32_t metaObj, const std::string& packet) {
    std::string data = packet;
    if (info_.Encrypted && info_.Crypt.EncryptMetadata)
        data = PdfEncrypt(info_.Crypt, info_.Crypt.StreamMethod, metaObj, 0, data);
    Begin(metaObj, 0);
    out_ += std::to_string(metaObj) + " 0 obj\r\n<</Type /Metadata /Subtype /XML /Length " +
            std::to_string(data.size()) + ">>\r\nstream\r\n" + data + "\r\nendstream\r\nendobj\r\n";
    std::string catalog = CatalogWithMetadata(info_.RootDict, metaObj);
    if (catalog.empty()) return false;
    if (info_.Encrypted)
        catalog = MapPdfStrings(catalog,
                                [&](const std::string& s) { return EncryptString(info_.RootObj, info_.RootGen, s); });
    Begin(info_.RootObj, info_.RootGen);
    out_ +=
        std::to_string(info_.RootObj) + " " + std::to_string(info_.RootGen) + " obj\r\n" + catalog + "\r\nendobj\r\n";
    return true;
}

// One cross-reference section; consecutive numbers share a subsection.
void AppendedObjects::CrossReferenceAndTrailer(int32_t infoGen) {
    std::sort(objects_.begin(), objects_.end(), [](const NewObject& a, const NewObject& b) { return a.Num < b.Num; });
    const size_t xref = base_ + out_.size();
    out_ += "xref\r\n";
    for (size_t i = 0; i < objects_.size();) {
        size_t j = i + 1;
        while (j < objects_.size() && objects_[j].Num == objects_[j - 1].Num + 1) ++j;
        out_ += std::to_string(objects_[i].Num) + " " + std::to_string(j - i) + "\r\n";
        for (; i < j; ++i)
            out_ += platform::ZeroPadded(int64_t(objects_[i].Offset), 10) + " " +
                    platform::ZeroPadded(objects_[i].Gen, 5) + " n\r\n";
    }
    out_ += "trailer\r\n<<\r\n/Root " + std::to_string(info_.RootObj) + " " + std::to_string(info_.RootGen) + " R";
    out_ += "/Info " + std::to_string(info_.InfoObj) + " " + std::to_string(infoGen) + " R";
    if (!info_.FileID.empty()) out_ += "/ID [" + info_.FileID + "] ";
    out_ += "/Size " + std::to_string(info_.XRefSize) + "\r\n/Prev " + std::to_string(info_.StartXRef) + "\r\n";
    out_ += info_.TrailerKeys;
    out_ += ">>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF";
}

}  // namespace

PdfUpdate BuildPdfUpdate(PdfBytes original, Info info, const WriteOptions& options, const platform::DateTime& now,
                         std::optional<bool> holdsSignature) {
    PdfUpdate update;
    if (!CanUpdate(original, info)) return update;
    const bool stamp = options.ChangeModifyDate;

    const std::string creationPdf = ToPdfDate(info.CreationDate);
    const XmpUpdate xmp = XmpUpdateOf(info, stamp ? std::optional(XmpDateStamp(now)) : std::nullopt);
    info.ModDate = stamp ? PdfDateStamp(now) : ToPdfDate(info.ModDate);

    const int32_t infoGen = info.InfoObj < 0 ? 0 : info.InfoGen;
    if (info.InfoObj < 0) info.InfoObj = info.XRefSize++;

    std::string newPacket;
    int32_t metaObj = -1;
    if (info.HasXmpPacket && !info.XmpPacket.empty() &&
        !PlaceXmpPacket(original, info, xmp, update, newPacket, metaObj, holdsSignature))
        return update;

    AppendedObjects objects(info, original.size(), update.Appended);
    objects.InfoDictionary(infoGen, creationPdf);
    if (metaObj >= 0 && !objects.MetadataAndCatalog(metaObj, newPacket)) return PdfUpdate{};
    objects.CrossReferenceAndTrailer(infoGen);
    update.Ok = true;
    return update;
}

namespace {

// No object number left for the new objects, or a structure the update
// cannot point to.
FileOutcome CannotUpdate(const std::string& path, const Info& info) {
    const bool full = info.XRefSize > INT32_MAX - 2;
    return FileOutcome::Failed(full ? FileFailure::TooLarge : FileFailure::Damaged, path,
                               full ? "no object number left" : "the document's structure cannot take an update");
}

// The new version: the original's bytes, the patch in place of the bytes it
// replaces, and the appended objects after them.
void WriteNewVersion(platform::AtomicFileWriter& w, const std::string& path, uint64_t size, const PdfUpdate& update) {
    if (update.PatchOffset >= 0) {
        const uint64_t at = uint64_t(update.PatchOffset), after = at + update.Patch.size();
        w.copyFrom(path, 0, at);
        WriteStringToStream(w, update.Patch);
        w.copyFrom(path, after, size - after);
    } else {
        w.copyFrom(path, 0, size);
    }
    WriteStringToStream(w, update.Appended);
}

// The update of a large file, built while the kernel copies the file whole
// into the new version `w`: the file is searched for a signature a piece at
// a time (so that the write keeps few of its pages in memory), and that
// search, which reads every byte once more, runs beside the copy instead of
// before it. A failure of the copy is thrown here.
PdfUpdate UpdateWhileCopying(platform::AtomicFileWriter& w, const std::string& path, const platform::MappedFile& file,
                             const Info& info, const WriteOptions& options, const platform::Clock& clock) {
    // Waited for on every way out, an exception included: the future of
    // std::async joins its thread when it is destroyed.
    std::future<void> copied =
        std::async(std::launch::async, [&w, &path, size = file.size()] { w.copyFrom(path, 0, size); });
    const bool holdsSignature = platform::FileContains(path, kSignatureRangesKey);
    copied.get();
    PdfUpdate update;
    file.parseUnchanged(
        [&](PdfBytes data) { update = BuildPdfUpdate(data, info, options, clock.nowLocal(), holdsSignature); });
    return update;
}

// The rest of a new version that holds the whole original already: the
// patch written over the bytes it replaces (the same bytes as copying
// around it), then the appended objects after the original's end.
void FinishCopiedVersion(platform::AtomicFileWriter& w, const PdfUpdate& update) {
    if (update.PatchOffset >= 0)
        w.writeAt(uint64_t(update.PatchOffset),
                  std::span(reinterpret_cast<const uint8_t*>(update.Patch.data()), update.Patch.size()));
    WriteStringToStream(w, update.Appended);
}

}  // namespace

FileOutcome WritePdfInfo(const std::string& FileName, const Info& info, const WriteOptions& options,
                         const platform::Clock& clock) {
    if (FileOutcome state = CheckFileWritable(FileName); !state) return state;
    if (!info.IsPdf) return FileOutcome::Failed(FileFailure::Damaged, FileName, "not a PDF file");
    if (info.Encrypted && !info.Crypt.Derived) return FileOutcome::Failed(FileFailure::Encrypted, FileName);
    // An update appended to a broken chain would leave a file that other
    // programs cannot open any more; one that replaces an unread Info
    // dictionary would lose it.
    if (!info.PdfDamage.empty()) return FileOutcome::Failed(FileFailure::Damaged, FileName, info.PdfDamage);
    return CatchWriteFailures(FileName, [&] {
        std::optional<platform::MappedFile> file;
        file.emplace(FileName);
        const uint64_t size = file->size();
        if ((info.PdfFileSize >= 0 && uint64_t(info.PdfFileSize) != size) ||
            (info.ReadFrom.known() && file->identity() != info.ReadFrom))
            return FileOutcome::Failed(FileFailure::Changed, FileName);
        PdfUpdate update;
        if (size < kSearchPiecewiseFrom) {
            file->parseUnchanged(
                [&](PdfBytes data) { update = BuildPdfUpdate(data, info, options, clock.nowLocal()); });
            if (!update.Ok) return CannotUpdate(FileName, info);
            platform::AtomicFileWriter w(FileName);
            w.replaceOnlyUnchanged(file->identity());
            WriteNewVersion(w, FileName, size, update);
            w.commit();
        } else {
            platform::AtomicFileWriter w(FileName);
            w.replaceOnlyUnchanged(file->identity());
            update = UpdateWhileCopying(w, FileName, *file, info, options, clock);
            if (!update.Ok) return CannotUpdate(FileName, info);
            FinishCopiedVersion(w, update);
            // Unmapped before the replace, which can then give the old
            // version's space back without waiting for it.
            file.reset();
            w.commit();
        }
        return FileOutcome::Done(FileName);
    });
}

}  // namespace formats
