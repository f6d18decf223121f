#pragma once
// The one stand-in for the session's DocumentIo in the tests: documents read
// and written by the test's own steps; a step not given is the formats' own
// (FormatsIo), with the options the caller passes.

#include <functional>
#include <string>
#include <utility>

#include "app/core/metadata_io.h"

namespace app {

// Reads a document's metadata into `info` (whose FileType is kNoReader on entry).
using ReadDocumentFn = std::function<void(const std::string& FileName, formats::Info& info)>;
// Writes `info` into the document and says how it went.
using WriteDocumentFn = std::function<platform::FileOutcome(const std::string& FileName, const formats::Info& info)>;

class ScriptedIo : public DocumentIo {
public:
    explicit ScriptedIo(ReadDocumentFn read = {}, WriteDocumentFn write = {})
            : read_(std::move(read)), write_(std::move(write)) {}

    void Read(const std::string& FileName, formats::Info& info, const formats::ReadOptions& options) const override {
        if (read_)
            read_(FileName, info);
        else
            FormatsIo().Read(FileName, info, options);
    }
    platform::FileOutcome Write(const std::string& FileName, const formats::Info& info,
                                const formats::WriteOptions& options) const override {
        return write_ ? write_(FileName, info) : FormatsIo().Write(FileName, info, options);
    }

private:
    ReadDocumentFn read_;
    WriteDocumentFn write_;
};

}  // namespace app
