/*
 * Drives the full metadata window for one document. RowsFor chooses which Info fields a file type
 * shows. ShowFullMetaData reads the document, lets the caller edit a copy, and writes it back
 * through RewriteDocument inside a journal run. FitEditedTags sits between the edit and the write,
 * shortening tag text that the format cannot hold. After the write, each shown field as typed is
 * compared with what the document stored, and every difference is reported.
 */
#include "app/core/metadata_editing.h"

#include "app/core/metadata_io.h"
#include "app/core/tag_pipeline.h"
#include "app/core/tag_text.h"
#include "app/index/catalog_journal.h"
#include "formats/outcome_of_exception.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/text_compare.h"

namespace app {

namespace {

using formats::Info;

// Each row pairs a field with its label and a pointer to the Info member holding it, so any field
// can be read or compared through row.member; tags live in Keywords.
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

// Edited tags that do not fit where the document keeps them (an MP3 file's
// comment) are cut at whole tags, as a tag run cuts them, rather than inside
// one: the tags the document held and kept come first, then the new ones in
// the order typed while they fit.
void FitEditedTags(const std::string& FileName, const Info& Old, Info& New, char separator) {
    if (New.Keywords == Old.Keywords) return;
    const TagTextFits fits = TagTextFitsFormat(FileName, Old);
    // An empty fits function means the format sets no limit; in either case the typed text goes
    // through whole.
    if (!fits || fits(New.Keywords)) return;
    const formats::TagList before = formats::TagsOfText(Old.Keywords), after = formats::TagsOfText(New.Keywords);
    TagChange change;
    // Tags to remove come from the old tag set; tags to add come from SplitTagText in typed order,
    // so the new ones are cut from the end.
    for (const std::string& tag : before)
        if (!after.Contains(tag)) change.remove.push_back(tag);
    for (const std::string& tag : formats::SplitTagText(New.Keywords))
        if (!before.Contains(tag)) change.add.push_back(tag);
    const ChangedTags fitted = ApplyTagChange(Old.Keywords, change, separator, fits);
    // When even the fitted text does not fit, New.Keywords stays as typed and the write goes on
    // with it.
    if (fitted.fits) New.Keywords = fitted.text;
}

}  // namespace

std::vector<MetaRow> RowsFor(int32_t FileType) {
    switch (FileType) {
        case formats::ftPdf: return {kTitle, kSubject, kAuthor, kCreator, kProducer, kTags, kCreated, kModified};
        case formats::ftOoxml: return {kTitle, kSubject, kAuthor, kComments, kTags, kCategory, kCreated, kModified};
        case formats::ftOpenDocument: return {kTitle, kSubject, kComments, kTags, kCreated, kModified};
        case formats::ftMp3: return {kTitle, kArtist, kAlbum, kYear, kTags};
        // Any other type gets no rows, which ShowFullMetaData reports as NoFields.
        default: return {};
    }
}

bool SameMetaData(const Info& A, const Info& B) {
    // Exactly the thirteen fields that the rows name are compared, so a change to any other Info
    // member counts as no change.
    return A.Title == B.Title && A.Author == B.Author && A.Subject == B.Subject && A.Producer == B.Producer &&
           A.Keywords == B.Keywords && A.CreationDate == B.CreationDate && A.ModDate == B.ModDate &&
           A.Creator == B.Creator && A.Comments == B.Comments && A.Category == B.Category && A.Artist == B.Artist &&
           A.Album == B.Album && A.Year == B.Year;
}

FullMetaDataResult ShowFullMetaData(const std::string& FileName, const MetaDataEditing& with) {
    FullMetaDataResult result;
    result.file = FileName;
    auto finish = [&](FullMetaDataResult::Kind kind, std::string detail = {}) {
        result.kind = kind;
        result.detail = std::move(detail);
        return result;
    };

    // JPG files are refused by their extension alone, before the file is even looked for.
    if (UpperExtension(FileName) == "JPG") return finish(FullMetaDataResult::JpgRefused);
    if (!platform::FileExists(FileName)) {
        result.outcome = platform::CheckFileInPlace(FileName);
        return finish(FullMetaDataResult::Vanished);
    }
    if (!HasReader(FileName)) return finish(FullMetaDataResult::NoFields);

    // Old carries the identity of the file read now, when the window opens:
    // the write at its close replaces only that very file, unchanged.
    Info Old;
    try {
        with.io.Read(FileName, Old, with.rules.read);
    } catch (const std::exception& e) {
        result.outcome = formats::OutcomeOfFailedRead(FileName);
        return finish(FullMetaDataResult::Unreadable, e.what());
    }
    // Rows are chosen by the type the reader found, not by the extension.
    if (RowsFor(Old.FileType).empty()) return finish(FullMetaDataResult::NoFields);

    Info New = Old;
    with.edit(New);
    // The comparison comes before trimming, so an edit that only adds separators still goes on to
    // be written.
    if (SameMetaData(New, Old)) return finish(FullMetaDataResult::Unchanged);
    TrimTagSeparators(New);
    // entered holds the text after trimming but before fitting, so tags cut by FitEditedTags show
    // up in notStored.
    const Info entered = New;
    FitEditedTags(FileName, Old, New, with.rules.separator());

    // One run of the index's journal: the document is named before it is written.
    CatalogChangeRun run(with.catalog, {FileName});
    run.AboutToChange({FileName});
    RewriteResult rewritten = RewriteDocument(FileName, New, with.catalog, with.rules, with.io);
    if (!rewritten.outcome.ok()) {
        result.outcome = std::move(rewritten.outcome);
        return finish(FullMetaDataResult::WriteFailed, result.outcome.detail);
    }
    result.outcome = std::move(rewritten.outcome);
    for (const MetaRow& row : RowsFor(New.FileType)) {
        if (row.field == MetaField::CreationDate || row.field == MetaField::ModDate) continue;
        const std::string& typed = entered.*row.member;
        const std::string& stored = rewritten.stored.*row.member;
        // Tags are compared as item lists, so a different separator or spacing does not count;
        // other fields are compared trimmed, so leading or trailing spaces are ignored.
        const bool same = row.field == MetaField::Tags
                              ? formats::TagsOfText(typed).Items() == formats::TagsOfText(stored).Items()
                              : platform::Trim(typed) == platform::Trim(stored);
        if (!same) result.notStored.push_back({row.field, typed, stored});
    }
    return finish(FullMetaDataResult::Written);
}

}  // namespace app
