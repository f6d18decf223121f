#include "app/core/tag_pipeline.h"

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_text.h"
#include "formats/mp3/mp3.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"

namespace app {

namespace {

constexpr int32_t kNoReader = -1;

using formats::WriteFailure;
using formats::WriteOutcome;

// What became of one document.
struct DocumentOutcome {
    WriteOutcome write;
    bool shortened = false;
};

struct Run {
    const std::vector<std::string>& files;
    const std::string& removeTags;
    const std::string& addTags;
    char separator;
    Catalog& catalog;
    const platform::IniFile& ini;
    ReadDocumentFn read;
    WriteDocumentFn write;

    DocumentOutcome Update(const std::string& file) const {
        if (WriteOutcome there = formats::CheckFileInPlace(file); !there.ok()) return {there};
        // A fresh record for each document, so that nothing of the previous
        // one (above all its FileType) can reach this one's writer.
        formats::Info info;
        info.FileType = kNoReader;
        try {
            read(file, info);
        } catch (const std::exception&) {
            return {formats::OutcomeOfFailedRead(file)};
        }
        if (info.FileType == kNoReader) return {WriteOutcome::Failed(WriteFailure::NotSupported, file)};

        info.Keywords = files.size() == 1
                            ? SingleDocumentKeywords(info.Keywords, IndexedTagsOf(catalog, file), removeTags,
                                                     addTags, separator)
                            : MergeKeywords(info.Keywords, removeTags, addTags, separator);
        TrimTagSeparators(info);
        bool shortened = FitKeywordsToFormat(file, info, separator);

        if (WriteOutcome backup; !BackupFile(file, ini, &backup)) return {backup};
        if (WriteOutcome written = write(file, info); !written.ok()) return {written};

        // The index takes what the document holds now.
        formats::Info stored;
        stored.FileType = kNoReader;
        try {
            read(file, stored);
        } catch (...) {
            stored.FileType = kNoReader;
        }
        if (stored.FileType == kNoReader) stored = info;
        else if (!SameTagsAsIndexed(stored.Keywords, info.Keywords)) shortened = true;

        for (const std::string& tag : IndexedTagsOf(catalog, file)) {
            formats::TagList one(catalog.TagSeparator());
            one.Add(tag);
            catalog.RemoveTagsFromCatalog(file, one);
        }
        catalog.AddFileToCatalog(file, stored);
        return {WriteOutcome::Done(file), shortened};
    }
};

}  // namespace

std::vector<std::string> IndexedTagsOf(const Catalog& catalog, const std::string& FileName) {
    std::vector<std::string> tags;
    const int32_t doc = catalog.DocIDOfFile(FileName);
    if (doc == -1) return tags;
    for (platform::RowId m : catalog.TMatch.FindAll(Catalog::matchFile, doc))
        tags.push_back(catalog.TagOfTagID(catalog.TMatch.GetInt(m, Catalog::matchTag)));
    return tags;
}

bool FitKeywordsToFormat(const std::string& FileName, formats::Info& info, char Separator) {
    if (info.FileType != formats::ftMp3) return false;
    formats::TMP3Info mp3;
    mp3.SetFilename(FileName);
    std::vector<std::string> tags = formats::SplitDelimited(info.Keywords, Separator);
    bool dropped = false;
    while (true) {
        const std::string text = formats::JoinDelimited(tags, Separator);
        mp3.SetComment(text);
        if (mp3.Comment() == text || tags.empty()) {
            info.Keywords = text;
            return dropped;
        }
        tags.pop_back();
        dropped = true;
    }
}

TagUpdateResult UpdateTagsOfSelectedFiles(const std::vector<std::string>& FileNames, const std::string& RemoveTags,
                                          const std::string& AddTags, char Separator, Catalog& catalog,
                                          const platform::IniFile& Ini, const TagUpdateCallbacks& callbacks) {
    ReadDocumentFn read = callbacks.ReadDocument;
    if (!read) read = [&Ini](const std::string& f, formats::Info& info) { ReadMetaData(f, info, Ini); };
    WriteDocumentFn write = callbacks.WriteDocument;
    if (!write) write = [&Ini](const std::string& f, const formats::Info& info) { return WriteMetaData(f, info, Ini); };
    const Run run{FileNames, RemoveTags, AddTags, Separator, catalog, Ini, read, write};

    TagUpdateResult result;
    int done = 0;
    for (const std::string& file : FileNames) {
        if (callbacks.Cancelled && callbacks.Cancelled()) {
            result.Cancelled = true;
            break;
        }
        DocumentOutcome outcome;
        try {
            outcome = run.Update(file);
        } catch (const std::exception&) {
            outcome = {formats::OutcomeOfException(file)};
        } catch (...) {
            outcome = {WriteOutcome::Failed(WriteFailure::Other, file)};
        }
        if (!outcome.write.ok()) {
            ++result.Errors;
            result.Failures.push_back(std::move(outcome.write));
        } else {
            ++result.Written;
            if (outcome.shortened) result.ShortenedFiles.push_back(file);
        }
        ++done;
        if (callbacks.Progress) callbacks.Progress(file, done);
    }
    return result;
}

}  // namespace app
