#include "app/core/tag_pipeline.h"

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_text.h"
#include "formats/mp3/mp3.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"

namespace app {

namespace {

// The writers answer with a WriteOutcome or, in older form, with a bool.
[[maybe_unused]] formats::WriteOutcome ToOutcome(formats::WriteOutcome outcome, const std::string&) { return outcome; }
[[maybe_unused]] formats::WriteOutcome ToOutcome(bool ok, const std::string& FileName) {
    return ok ? formats::WriteOutcome::Done(FileName)
              : formats::WriteOutcome::Failed(formats::WriteFailure::Other, FileName);
}

constexpr int32_t kNoReader = -1;

// What the run does with one document.
enum class DocumentOutcome { Written, Shortened, Failed };

struct Run {
    const std::vector<std::string>& files;
    const std::string& removeTags;
    const std::string& addTags;
    char separator;
    Catalog& catalog;
    const platform::IniFile& ini;
    ReadDocumentFn read;
    WriteDocumentFn write;
    const formats::MessageCallback& message;

    DocumentOutcome Update(const std::string& file) const {
        if (!platform::FileExists(file)) return DocumentOutcome::Failed;
        // A fresh record for each document, so that nothing of the previous
        // one (above all its FileType) can reach this one's writer.
        formats::Info info;
        info.FileType = kNoReader;
        read(file, info);
        if (info.FileType == kNoReader) return DocumentOutcome::Failed;

        info.Keywords = files.size() == 1
                            ? SingleDocumentKeywords(info.Keywords, IndexedTagsOf(catalog, file), removeTags,
                                                     addTags, separator)
                            : MergeKeywords(info.Keywords, removeTags, addTags, separator);
        TrimTagSeparators(info);
        bool shortened = FitKeywordsToFormat(file, info, separator);

        if (!BackupFile(file, ini)) return DocumentOutcome::Failed;
        if (!write(file, info, message).ok()) return DocumentOutcome::Failed;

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
        return shortened ? DocumentOutcome::Shortened : DocumentOutcome::Written;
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
    if (!write)
        write = [&Ini](const std::string& f, const formats::Info& info, const formats::MessageCallback& onMessage) {
            return ToOutcome(WriteMetaData(f, info, Ini, onMessage), f);
        };
    const Run run{FileNames, RemoveTags, AddTags, Separator, catalog, Ini, read, write, callbacks.Message};

    TagUpdateResult result;
    int done = 0;
    for (const std::string& file : FileNames) {
        if (callbacks.Cancelled && callbacks.Cancelled()) {
            result.Cancelled = true;
            break;
        }
        DocumentOutcome outcome = DocumentOutcome::Failed;
        try {
            outcome = run.Update(file);
        } catch (...) {
            outcome = DocumentOutcome::Failed;
        }
        if (outcome == DocumentOutcome::Failed) {
            ++result.Errors;
            result.FailedFiles.push_back(file);
        } else {
            ++result.Written;
            if (outcome == DocumentOutcome::Shortened) result.ShortenedFiles.push_back(file);
        }
        ++done;
        if (callbacks.Progress) callbacks.Progress(file, done);
    }
    return result;
}

}  // namespace app
