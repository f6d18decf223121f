#include "app/core/tag_pipeline.h"

#include "app/index/catalog_journal.h"
#include "formats/mp3/mp3.h"
#include "formats/outcome_of_exception.h"

namespace app {

namespace {

using platform::FileFailure;
using platform::FileOutcome;

// What became of one document.
struct DocumentOutcome {
    FileOutcome write;
    bool written = false;
    std::vector<std::string> leftOut;
};

// A document left as it was, and why.
DocumentOutcome NotWritten(FileOutcome why) { return {std::move(why), false, {}}; }

DocumentOutcome UpdateDocument(const std::string& file, const TagChange& change, Catalog& catalog,
                               const DocumentRules& rules, const DocumentIo& io) {
    if (FileOutcome there = platform::CheckFileInPlace(file); !there.ok()) return NotWritten(there);
    // A fresh record for each document, so that nothing of the previous one
    // (above all its FileType) can reach this one's writer.
    formats::Info info;
    info.FileType = kNoReader;
    try {
        io.Read(file, info, rules.read);
    } catch (const std::exception&) {
        return NotWritten(formats::OutcomeOfFailedRead(file));
    }
    if (info.FileType == kNoReader) return NotWritten(FileOutcome::Failed(FileFailure::NotSupported, file));

    ChangedTags tags = ApplyTagChange(info.Keywords, change, rules.separator(), TagTextFitsFormat(file, info));
    if (!tags.fits) return NotWritten(FileOutcome::Failed(FileFailure::TooLarge, file));
    if (!tags.changed) {
        // Nothing to write; the index learns what the document holds all the same.
        catalog.ReindexDocument(file, info);
        return {FileOutcome::Done(file), false, std::move(tags.leftOut)};
    }
    info.Keywords = std::move(tags.text);

    RewriteResult rewritten = RewriteDocument(file, info, catalog, rules, io);
    if (!rewritten.outcome.ok()) return NotWritten(std::move(rewritten.outcome));
    return {std::move(rewritten.outcome), true, std::move(tags.leftOut)};
}

}  // namespace

TagTextFits TagTextFitsFormat(const std::string& FileName, const formats::Info& info) {
    if (info.FileType != formats::ftMp3) return {};
    auto mp3 = std::make_shared<formats::TMP3Info>();
    mp3->SetFilename(FileName);
    return [mp3](const std::string& text) {
        mp3->SetComment(text);
        return mp3->Comment() == text;
    };
}

TagUpdateResult UpdateTagsOfSelectedFiles(const std::vector<std::string>& FileNames, const TagChange& change,
                                          Catalog& catalog, const DocumentRules& rules,
                                          const TagUpdateCallbacks& callbacks) {
    const DocumentIo& io = callbacks.io ? *callbacks.io : FormatsIo();
    TagUpdateResult result;
    int done = 0;
    // The run in the index's journal: a run cut off is finished at the next
    // start by reading again the document it was at.
    CatalogChangeRun run(catalog, FileNames);
    for (const std::string& file : FileNames) {
        if (callbacks.cancelled && callbacks.cancelled()) {
            result.cancelled = true;
            break;
        }
        run.AboutToChange({file});
        DocumentOutcome outcome;
        try {
            outcome = UpdateDocument(file, change, catalog, rules, io);
        } catch (const std::exception&) {
            outcome = NotWritten(formats::OutcomeOfException(file));
        } catch (...) {
            outcome = NotWritten(FileOutcome::Failed(FileFailure::Other, file));
        }
        if (!outcome.write.ok()) {
            ++result.errors;
            result.failures.push_back(std::move(outcome.write));
        } else {
            ++(outcome.written ? result.written : result.unchanged);
            if (!outcome.leftOut.empty()) result.leftOut.push_back({file, std::move(outcome.leftOut)});
        }
        ++done;
        if (callbacks.progress) callbacks.progress(file, done);
    }
    return result;
}

}  // namespace app
