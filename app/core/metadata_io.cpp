/*
 * Picks a reader by the file's upper-cased extension through kReadableExtensions and a writer by
 * the record's FileType, and FormatsIo wraps both as a DocumentIo. RewriteDocument keeps a fixed
 * order. It prepares the backup and writes only when the backup could be made. It commits the
 * backup only after a successful write. It then reads the document back into a fresh record and
 * re-indexes with what was read, which also checks that the tags written are the tags the document
 * now holds.
 */
#include "app/core/metadata_io.h"

#include "app/core/backup_copies.h"
#include "formats/mp3/mp3.h"
#include "formats/office/office_metadata.h"
#include "formats/outcome_of_exception.h"
#include "formats/pdf/pdf_reader.h"
#include "formats/pdf/pdf_writer.h"
#include "formats/tag_list.h"
#include "imagemeta/container/jpeg_tags.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/text_compare.h"

namespace app {

// ExtractFileExt keeps the dot, so substr(1) drops it: "report.pdf" gives ".pdf", then "PDF". A
// name without an extension stays "" and is not cut.
std::string UpperExtension(const std::string& FileName) {
    const std::string ext = platform::ExtractFileExt(FileName);
    return platform::UpperAscii(ext.empty() ? ext : ext.substr(1));
}

namespace {

// The entry of kReadableExtensions for the file's extension, if any.
const ReadableExtension* ReadableExtensionOf(const std::string& FileName) {
    // The entries are upper case and the lookup uses the upper-cased extension, so "x.Pdf" and
    // "x.PDF" both match; the first matching entry wins.
    const std::string ext = UpperExtension(FileName);
    for (const ReadableExtension& r : kReadableExtensions)
        if (r.Extension == ext) return &r;
    return nullptr;
}

}  // namespace

std::optional<formats::FileTypeCode> ReadableKind(const std::string& FileName) {
    const ReadableExtension* r = ReadableExtensionOf(FileName);
    return r ? std::optional(r->Kind) : std::nullopt;
}

DocumentKind DocumentKindOf(const std::string& FileName) {
    const ReadableExtension* r = ReadableExtensionOf(FileName);
    return r ? r->Document : DocumentKind::Other;
}

bool HasReader(const std::string& FileName) { return ReadableKind(FileName).has_value(); }

std::vector<std::string> ReadableFileMasks() {
    std::vector<std::string> masks;
    for (const ReadableExtension& r : kReadableExtensions) masks.push_back("*." + std::string(r.Extension));
    return masks;
}

// An extension without an entry returns before the switch, leaving `info` untouched; the switch
// has a case for each code the table uses.
void ReadMetaData(const std::string& FileName, formats::Info& info, const formats::ReadOptions& options) {
    const std::optional<formats::FileTypeCode> kind = ReadableKind(FileName);
    if (!kind) return;
    switch (*kind) {
        case formats::ftMp3: formats::ReadMp3Info(info, FileName); break;
        case formats::ftPdf: formats::ReadPdfInfo(info, FileName, options); break;
        case formats::ftOoxml: formats::ReadDocxInfo(info, FileName, options); break;
        case formats::ftOpenDocument: formats::ReadOdfInfo(info, FileName, options); break;
        case formats::ftJpeg: imagemeta::ReadJpgInfo(info, FileName); break;
    }
}

// Dispatch goes by the record's FileType, not by the file name. The JPEG writer gets only the
// keywords and ReadFrom, and MP3 takes neither options nor clock. Any other code, kNoReader
// included, is NotSupported.
platform::FileOutcome WriteMetaData(const std::string& FileName, const formats::Info& info,
                                    const formats::WriteOptions& options, const platform::Clock& clock) {
    switch (info.FileType) {
        case formats::ftPdf: return formats::WritePdfInfo(FileName, info, options, clock);
        case formats::ftOoxml: return formats::WriteDocxInfo(FileName, info, options, clock);
        case formats::ftOpenDocument: return formats::WriteOdfInfo(FileName, info, options, clock);
        case formats::ftJpeg: return imagemeta::WriteJpgKeywords(FileName, info.Keywords, info.ReadFrom);
        case formats::ftMp3: return formats::WriteMp3Info(FileName, info);
        default: return platform::FileOutcome::Failed(platform::FileFailure::NotSupported, FileName);
    }
}

namespace {

// Holds no state, so one instance can serve calls from several threads. Write leaves out the
// clock, so WriteMetaData uses its default SystemClock.
class FormatsDocumentIo final : public DocumentIo {
public:
    void Read(const std::string& FileName, formats::Info& info, const formats::ReadOptions& options) const override {
        ReadMetaData(FileName, info, options);
    }
    platform::FileOutcome Write(const std::string& FileName, const formats::Info& info,
                                const formats::WriteOptions& options) const override {
        return WriteMetaData(FileName, info, options);
    }
};

}  // namespace

// A function-local static: built once on first call, with C++ guaranteeing that concurrent first
// calls see a single initialisation.
const DocumentIo& FormatsIo() {
    static const FormatsDocumentIo io;
    return io;
}

// Compares the tag lists TagsOfText makes from each text rather than the raw strings, so texts
// that join the same tags with different separators agree.
bool HoldsTheTagsWritten(const std::string& readBack, const std::string& written) {
    return formats::TagsOfText(readBack).Items() == formats::TagsOfText(written).Items();
}

RewriteResult RewriteDocument(const std::string& FileName, const formats::Info& info, Catalog& catalog,
                              const DocumentRules& rules, const DocumentIo& io) {
    RewriteResult result;
    // The backup comes before the write: if a wanted copy cannot be made, nothing is written and
    // the outcome says why.
    PendingBackup backup = PrepareBackup(FileName, rules.backup);
    if (!backup.ok()) {
        result.outcome = backup.failure();
        return result;
    }
    result.outcome = formats::CatchWriteFailures(FileName, [&] { return io.Write(FileName, info, rules.write); });
    if (!result.outcome.ok()) return result;  // the copy goes with `backup`
    // Committing only after a successful write leaves the backup generations untouched by a failed
    // one.
    backup.commit();

    // The index takes what the document holds now, and the write has done its
    // work only when the document reads back with the tags it was given: a
    // writer that put them where no reader looks, or left a document that no
    // longer reads, has failed, whatever it said.
    result.stored.FileType = kNoReader;
    try {
        io.Read(FileName, result.stored, rules.read);
    } catch (const std::exception&) {
        // The document no longer reads. The outcome turns to a read failure, and the index gets
        // the record that was written, because nothing was read back.
        result.outcome = formats::OutcomeOfFailedRead(FileName);
        result.stored = info;
        catalog.ReindexDocument(FileName, result.stored);
        return result;
    }
    // No reader filled the record: the record written stands for what the document holds.
    if (result.stored.FileType == kNoReader) result.stored = info;
    // A tag mismatch marks the outcome Damaged, but the index still takes what the document really
    // holds.
    if (!HoldsTheTagsWritten(result.stored.Keywords, info.Keywords))
        result.outcome = platform::FileOutcome::Failed(platform::FileFailure::Damaged, FileName,
                                                       "the tags written could not be read back");
    catalog.ReindexDocument(FileName, result.stored);
    return result;
}

}  // namespace app
