#pragma once
// The pool file "keywords.dat" (also every pool backup and "Example.dat"):
// one line per node in pool order, one TAB per level before the text, CR LF
// after every line, the last one too, no byte-order mark. The bytes of a text are written as
// they are held, so a text that is not UTF-8 comes back unchanged. An empty
// pool is an empty file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/core/tag_pool.h"
#include "platform/file_outcome.h"

namespace platform {
class IniFile;
}

namespace app {

// Larger files are not pool files.
inline constexpr uint64_t kMaxPoolFileSize = 16u << 20;
// Deeper nesting is not read (a tree that deep is no pool of tags).
inline constexpr int kMaxPoolDepth = 64;

enum class PoolReadError {
    None,
    LevelJump,    // a line two or more levels deeper than the line before
    NotPoolFile,  // too large, a NUL or other control byte (binary data), or nested too deep
    Unreadable,   // the file could not be read at all
    CutShort,     // the last line has no line end: the file ends in the middle of it
};

struct PoolParseResult {
    // The nodes read up to the error (all of them when there is none).
    TagPool pool;
    PoolReadError error = PoolReadError::None;
    int line = 0;        // 1-based line of the error; 0 when the file as a whole is at fault
    std::string detail;  // what the system said (Unreadable)

    bool ok() const { return error == PoolReadError::None; }
};

// A byte below 0x20 other than TAB, CR and LF: no pool text holds one.
bool IsControl(char c);

// Reads a pool file's text. Every line ends with a line end (CR LF, LF or
// CR): a last line without one is what a file cut short in the middle of a
// line looks like, and is not taken as a node (CutShort), for a node cut
// short would become a tag or category of its own.
PoolParseResult ParsePool(std::span<const uint8_t> bytes);
PoolParseResult ParsePool(std::string_view bytes);
std::string SerializePool(const TagPool& pool);

// Reads a pool file; a file that cannot be read gives Unreadable.
PoolParseResult ReadPoolFile(const std::string& path);

struct PoolWriteResult {
    bool ok = true;
    std::string file;
    std::string reason;             // what the system said
    platform::FileOutcome outcome;  // the cause, in words a user understands
    bool blocked = false;           // refused: a damaged keywords.dat could not be kept at start
};

// Writes the pool to a temporary file beside `path` and renames it over
// `path`; on failure `path` keeps its old bytes. A folder, or a file whose
// read-only attribute is set, is refused.
PoolWriteResult WritePoolFile(const std::string& path, const TagPool& pool);

// ---- "keywords.dat" in the application-data folder.

// What happened to the pool at start, for one message.
struct PoolStartNotice {
    std::string file;  // the file that was read
    PoolReadError error = PoolReadError::None;
    int line = 0;
    std::string detail;
    std::string keptCopy;     // the damaged keywords.dat kept as this file; "" when none
    bool copyFailed = false;  // the copy could not be made: keywords.dat is not written this session
};

class PoolStore {
public:
    // `appDataDir` ends in '/'.
    explicit PoolStore(std::string appDataDir);

    const std::string& path() const { return path_; }

    // Loads the pool at start: "keywords.dat" when it exists; otherwise
    // "Example.dat" in the folder "BackupPath" names when it is set, else in
    // `programDir` (the folder of the program); otherwise an empty pool.
    // A damaged keywords.dat keeps the nodes read before the fault, and its
    // bytes are kept as "keywords.dat.bad" (or the next free ".badN") before
    // anything can write keywords.dat.
    std::optional<PoolStartNotice> loadAtStart(TagPool& pool, const platform::IniFile& ini,
                                               const std::string& programDir);
    // Writes keywords.dat; refused while a damaged original could not be kept.
    PoolWriteResult save(const TagPool& pool);
    bool writeBlocked() const { return writeBlocked_; }

private:
    std::string path_;
    bool writeBlocked_ = false;
};

// The folder in which "Example.dat" is looked for, and restores start:
// "BackupPath" when set, else `programDir`. Ends in '/'.
std::string PoolBackupFolder(const platform::IniFile& ini, const std::string& programDir);

}  // namespace app
