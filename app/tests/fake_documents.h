#pragma once
// Scripted documents for the tag pipeline: a file's whole content is its tag
// text. The reader and the writer count their calls, and a test can make a
// document fail, leave FileType unset, or run a hook before each write.
// AddIndexedDocuments writes such documents and indexes them.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/core/tag_pipeline.h"
#include "app/index/catalog.h"
#include "app/tests/scripted_io.h"
#include "testing/temp_dir.h"

namespace app {

struct FakeDocuments {
    std::set<std::string> failingWrites;  // the writer answers "failed"
    std::set<std::string> unknownKinds;   // the reader leaves FileType alone
    std::set<std::string> throwingReads;  // the reader throws
    std::set<std::string> silentWrites;   // the writer answers "done" and leaves the file as it was
    std::function<void(const std::string&)> beforeWrite;
    int reads = 0, writes = 0;
    std::vector<std::string> written;

    ReadDocumentFn reader() {
        return [this](const std::string& file, formats::Info& info) {
            ++reads;
            if (throwingReads.count(file)) throw std::runtime_error("damaged");
            const auto bytes = testing_support::ReadBytes(file);
            info.Keywords.assign(bytes.begin(), bytes.end());
            if (!unknownKinds.count(file)) info.FileType = formats::ftPdf;
        };
    }
    WriteDocumentFn writer() {
        return [this](const std::string& file, const formats::Info& info) {
            if (beforeWrite) beforeWrite(file);
            ++writes;
            if (failingWrites.count(file)) return platform::FileOutcome::Failed(platform::FileFailure::ReadOnly, file);
            if (!silentWrites.count(file)) testing_support::WriteText(file, info.Keywords);
            written.push_back(file);
            return platform::FileOutcome::Done(file);
        };
    }
    // The reader and the writer as a DocumentIo.
    ScriptedIo io{reader(), writer()};
    TagUpdateCallbacks callbacks() {
        TagUpdateCallbacks c;
        c.io = &io;
        return c;
    }
};

// Writes the scripted document `file` holding `tags` and indexes it with them.
inline void AddIndexedDocument(Catalog& catalog, const std::string& file, const std::string& tags) {
    testing_support::WriteText(file, tags);
    formats::Info info;
    info.Keywords = tags;
    catalog.AddFileToCatalog(file, info);
}

// One indexed scripted document for each entry of `tagsOfDocuments`: doc01.pdf,
// doc02.pdf ... in `folder`. Their paths, in that order (the order of a list
// sorted by name).
inline std::vector<std::string> AddIndexedDocuments(Catalog& catalog, const testing_support::TempDir& folder,
                                                    const std::vector<std::string>& tagsOfDocuments) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < tagsOfDocuments.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        paths.push_back(folder.file("doc" + std::string(number.size() < 2 ? "0" : "") + number + ".pdf"));
        AddIndexedDocument(catalog, paths.back(), tagsOfDocuments[i]);
    }
    return paths;
}

inline std::string ReadText(const std::string& file) {
    const auto bytes = testing_support::ReadBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace app
