#include "app/core/metadata_editing.h"

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_text.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/text_compare.h"

namespace app {

namespace {

using formats::Info;

constexpr MetaRow kTitle{MetaField::Title, "Title", &Info::Title};
constexpr MetaRow kSubject{MetaField::Subject, "Subject", &Info::Subject};
constexpr MetaRow kAuthor{MetaField::Author, "Author", &Info::Author};
constexpr MetaRow kCreator{MetaField::Creator, "Creator", &Info::Creator};
constexpr MetaRow kProducer{MetaField::Producer, "Producer", &Info::Producer};
constexpr MetaRow kTags{MetaField::Tags, "Tags", &Info::Keywords};
constexpr MetaRow kCreated{MetaField::CreationDate, "Date of creation", &Info::CreationDate};
constexpr MetaRow kModified{MetaField::ModDate, "Date of modification", &Info::ModDate};
constexpr MetaRow kComments{MetaField::Comments, "Comments", &Info::Comments};
constexpr MetaRow kCategory{MetaField::Category, "Category", &Info::Category};
constexpr MetaRow kArtist{MetaField::Artist, "Artist", &Info::Artist};
constexpr MetaRow kAlbum{MetaField::Album, "Album", &Info::Album};
constexpr MetaRow kYear{MetaField::Year, "Year", &Info::Year};

}  // namespace

std::vector<MetaRow> RowsFor(int32_t FileType) {
    switch (FileType) {
        case formats::ftPdf: return {kTitle, kSubject, kAuthor, kCreator, kProducer, kTags, kCreated, kModified};
        case formats::ftOoxml: return {kTitle, kSubject, kAuthor, kComments, kTags, kCategory, kCreated, kModified};
        case formats::ftOpenDocument: return {kTitle, kSubject, kComments, kTags, kCreated, kModified};
        case formats::ftMp3: return {kTitle, kArtist, kAlbum, kYear, kTags};
        default: return {};
    }
}

bool SameMetaData(const Info& A, const Info& B) {
    return A.Title == B.Title && A.Author == B.Author && A.Subject == B.Subject && A.Producer == B.Producer &&
           A.Keywords == B.Keywords && A.CreationDate == B.CreationDate && A.ModDate == B.ModDate &&
           A.Creator == B.Creator && A.Comments == B.Comments && A.Category == B.Category && A.Artist == B.Artist &&
           A.Album == B.Album && A.Year == B.Year;
}

MetaDataWriter DefaultMetaDataWriter(const platform::IniFile& ini) {
    return [&ini](const std::string& file, const Info& info) { return WriteMetaData(file, info, ini); };
}

FullMetaDataResult ShowFullMetaData(const std::string& FileName, const MetaDataEditing& with) {
    FullMetaDataResult result;
    result.file = FileName;
    auto finish = [&](FullMetaDataResult::Kind kind, std::string detail = {}) {
        result.kind = kind;
        result.detail = std::move(detail);
        return result;
    };
    auto failed = [&](FullMetaDataResult::Kind kind, formats::WriteOutcome why) {
        result.outcome = std::move(why);
        return finish(kind, result.outcome.detail);
    };

    if (UpperExtension(FileName) == "JPG") return finish(FullMetaDataResult::JpgRefused);
    if (!platform::FileExists(FileName)) return failed(FullMetaDataResult::Vanished, formats::CheckFileInPlace(FileName));
    if (!HasReader(FileName)) return finish(FullMetaDataResult::NoFields);

    Info Old;
    try {
        ReadMetaData(FileName, Old, with.ini);
    } catch (const std::exception&) {
        return failed(FullMetaDataResult::Unreadable, formats::OutcomeOfFailedRead(FileName));
    }
    if (RowsFor(Old.FileType).empty()) return finish(FullMetaDataResult::NoFields);

    Info New = Old;
    with.edit(New);
    if (SameMetaData(New, Old)) return finish(FullMetaDataResult::Unchanged);

    if (with.trimTagSeparators) with.trimTagSeparators(New);
    else TrimTagSeparators(New);

    bool backedUp = false;
    formats::WriteOutcome backup = formats::WriteOutcome::Failed(formats::WriteFailure::NoBackup, FileName);
    try {
        backedUp = with.backupFile ? with.backupFile(FileName) : BackupFile(FileName, with.ini, &backup);
    } catch (const std::exception&) {
        backup = formats::OutcomeOfException(FileName);
        backup.backupCopy = true;
    }
    if (!backedUp) return failed(FullMetaDataResult::BackupFailed, backup);

    // New carries the identity of the file read when the window opened: the
    // writer replaces only that file.
    formats::WriteOutcome written;
    try {
        written = with.writer ? with.writer(FileName, New) : WriteMetaData(FileName, New, with.ini);
    } catch (const std::exception&) {
        return failed(FullMetaDataResult::WriteFailed, formats::OutcomeOfException(FileName));
    }
    if (!written.ok()) return failed(FullMetaDataResult::WriteFailed, written);

    // The old tags as the index recorded them: split at the separator found
    // in them, without separator characters, trimmed.
    const std::string_view oldTags = platform::Trim(Old.Keywords);
    const char separator = formats::DetectSeparator(oldTags);
    formats::TagList removed(separator);
    for (const std::string& piece : formats::SplitDelimited(oldTags, separator))
        removed.Add(platform::Trim(formats::RemoveChar(formats::RemoveChar(piece, ','), ';')));
    with.catalog.RemoveTagsFromCatalog(FileName, removed);
    with.catalog.AddFileToCatalog(FileName, New);
    return finish(FullMetaDataResult::Written);
}

}  // namespace app
