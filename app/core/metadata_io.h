#pragma once
// The one place that chooses a document's reader (by its extension) and its
// writer (by Info::FileType). The tag pipeline, the index rebuild, the
// metadata editor, the folder operations and metatool all go through here.

#include <string>

#include "formats/info.h"
#include "formats/message_callback.h"

namespace platform { class IniFile; }

namespace app {

// The extension of `FileName` without its dot, ASCII letters upper-cased.
std::string UpperExtension(const std::string& FileName);
// True when ReadMetaData has a reader for the file's extension.
bool HasReader(const std::string& FileName);

// Fills `info` with the reader for the file's extension; an extension without
// a reader leaves `info` as it was. What a reader raises passes through.
void ReadMetaData(const std::string& FileName, formats::Info& info, const platform::IniFile& Ini);

// Writes `info` with the writer for info.FileType. False when the writer
// reported failure or no writer exists; what a writer raises passes through.
// A writer's message for the user (an office package that could not be
// rewritten) goes to `onMessage`.
bool WriteMetaData(const std::string& FileName, const formats::Info& info, const platform::IniFile& Ini,
                   const formats::MessageCallback& onMessage = {});

}  // namespace app
