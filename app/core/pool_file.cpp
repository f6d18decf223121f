/*
 * Reads and writes the tag pool as indented text lines, and loads and saves the application's own
 * pool file. ParsePool drops a UTF-8 byte-order mark and splits the text with NextLine. PlaceLine
 * turns each line into a level and a text, and PoolPlacer hangs the node under, beside or above
 * the one before; all of this runs inside one beginBatch/endBatch pair. ReadPoolFile adds size and
 * read checks before the parse, and WritePoolFile skips the write when the file already holds the
 * serialized bytes. PoolStore joins these: loadAtStart picks keywords.dat or Example.dat, and when
 * a damaged keywords.dat cannot be copied it sets writeBlocked_, which makes every later save
 * refuse.
 */
#include "app/core/pool_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "formats/outcome_of_exception.h"
#include "platform/data_files.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/ini_file.h"
#include "platform/safe_replace.h"
#include "platform/settings_keys.h"

namespace app {

namespace {

std::string ReasonOf(const std::exception& e) {
    // An IoError with a nonzero system code is described by strerror, giving the system's own
    // words; any other exception, or a code of 0, falls back to what().
    if (const auto* io = dynamic_cast<const platform::IoError*>(&e); io && io->error() != 0)
        return std::strerror(io->error());
    return e.what();
}

}  // namespace

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n'; }

namespace {

// The line that begins at `pos`, without its line end (CR LF, LF or CR);
// `pos` moves past the line end. Nothing when the text ends before one.
std::optional<std::string_view> NextLine(std::string_view text, size_t& pos) {
    const size_t end = text.find_first_of("\r\n", pos);
    // No line end after `pos` means the last line is unterminated, which ParsePool reports as
    // CutShort.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(pos, end - pos);
    // CR followed by LF counts as one line end; a lone CR or LF counts as one byte. For "a\r\nb\n"
    // from pos 0: end is 1, text[2] is LF, so pos becomes 3.
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    return line;
}

// Places the pool file's nodes by their level: each under the node before,
// beside it, or beside one of its ancestors.
class PoolPlacer {
public:
    explicit PoolPlacer(TagPool& pool) : pool_(pool) {}

    PoolReadError place(size_t level, std::string text) {
        if (!previous_) {
            previous_ = pool_.add(nullptr, std::move(text));  // the first line is a category, whatever its level
            previousLevel_ = 0;
            return PoolReadError::None;
        }
        // A line may go at most one level deeper than the line before: a level-3 line after a
        // level-1 line is a LevelJump.
        if (level > size_t(previousLevel_) + 1) return PoolReadError::LevelJump;
        if (level == size_t(previousLevel_) + 1) {
            // Levels count from the first node at 0; a child deeper than kMaxPoolDepth makes the
            // whole text NotPoolFile.
            if (previousLevel_ + 1 > kMaxPoolDepth) return PoolReadError::NotPoolFile;
            previous_ = pool_.add(previous_, std::move(text));
            previousLevel_ += 1;
            return PoolReadError::None;
        }
        // Same level or shallower: a sibling of the ancestor at the line's level.
        const TagPool::Node* sibling = previous_;
        // Climbs previousLevel_ - level parents to the ancestor at the line's level, and the new
        // node becomes that ancestor's sibling. For example, with the previous node at level 3 and
        // a line at level 1, two steps up reach the level-1 ancestor.
        for (int l = previousLevel_; l > int(level); --l) sibling = sibling->parent();
        previous_ = pool_.add(sibling->parent(), std::move(text));
        previousLevel_ = int(level);
        return PoolReadError::None;
    }

private:
    TagPool& pool_;
    const TagPool::Node* previous_ = nullptr;
    int previousLevel_ = 0;
};

// One line into the pool: its level is the number of TABs and spaces before its text.
PoolReadError PlaceLine(PoolPlacer& placer, std::string_view line) {
    // Control bytes are checked on the whole line before the indentation is counted, so a NUL
    // anywhere rejects the file.
    if (std::any_of(line.begin(), line.end(), IsControl)) return PoolReadError::NotPoolFile;
    size_t indent = 0;
    while (indent < line.size() && (line[indent] == '\t' || line[indent] == ' ')) ++indent;
    return placer.place(indent, std::string(line.substr(indent)));
}

}  // namespace

PoolParseResult ParsePool(std::string_view text) {
    PoolParseResult r;
    if (text.size() > kMaxPoolFileSize) {
        r.error = PoolReadError::NotPoolFile;
        return r;
    }
    // The mark is dropped only at the very start; SerializePool never writes one.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    // endBatch also runs when the loop stops on an error, so the nodes placed before the fault
    // stay in r.pool.
    r.pool.beginBatch();
    PoolPlacer placer(r.pool);
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++lineNo;
        const std::optional<std::string_view> line = NextLine(text, pos);
        r.error = line ? PlaceLine(placer, *line) : PoolReadError::CutShort;
        if (!r.ok()) {
            // Lines count from 1; the first failing line is recorded and parsing stops there.
            r.line = lineNo;
            break;
        }
    }
    r.pool.endBatch();
    return r;
}

PoolParseResult ParsePool(std::span<const uint8_t> bytes) {
    return ParsePool(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string SerializePool(const TagPool& pool) {
    std::string out;
    pool.forEach([&](const TagPool::Node& n) {
        // Writes one TAB per level and CR LF after every line, the last one too, so reading the
        // output back never gives CutShort.
        out.append(size_t(n.level()), '\t');
        out += n.text();
        out += "\r\n";
    });
    return out;
}

PoolParseResult ReadPoolFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    try {
        // An oversized file is reported as NotPoolFile before any byte is read; ReadWholeFile is
        // given the same limit.
        if (platform::FileSizeOf(path) > int64_t(kMaxPoolFileSize)) {
            PoolParseResult r;
            r.error = PoolReadError::NotPoolFile;
            return r;
        }
        bytes = platform::ReadWholeFile(path, kMaxPoolFileSize);
    } catch (const std::exception& e) {
        PoolParseResult r;
        r.error = PoolReadError::Unreadable;
        r.detail = ReasonOf(e);
        return r;
    }
    return ParsePool(bytes);
}

PoolWriteResult WritePoolFile(const std::string& path, const TagPool& pool) {
    PoolWriteResult r;
    r.file = path;
    try {
        // A read-only file is the user's wish: it is not replaced.
        platform::CheckDataFileReplaceable(path);
        // A file that holds this pool already stays as it is.
        const std::string bytes = SerializePool(pool);
        // A file that already holds exactly these bytes is left untouched, and r stays ok.
        if (platform::FileHoldsBytes(path, bytes)) return r;
        platform::AtomicFileWriter writer(path);
        writer.write(bytes);
        // Only commit puts the new bytes in place of `path`; an exception before it leaves `path`
        // with its old bytes.
        writer.commit();
    } catch (const std::exception& e) {
        r.ok = false;
        r.reason = ReasonOf(e);
        r.outcome = formats::OutcomeOfException(path);
    }
    return r;
}

std::string PoolBackupFolder(const platform::IniFile& ini, const std::string& programDir) {
    const std::string set = ini.Read(platform::settings::kBackupPath);
    const std::string& folder = set.empty() ? programDir : set;
    // Empty when neither the setting nor `programDir` names a folder, and the caller then looks
    // for no Example.dat.
    return folder.empty() ? std::string() : platform::IncludeTrailingPathDelimiter(folder);
}

PoolStore::PoolStore(std::string appDataDir)
        : path_(platform::IncludeTrailingPathDelimiter(appDataDir) + "keywords.dat") {}

std::optional<PoolStartNotice> PoolStore::loadAtStart(TagPool& pool, const platform::IniFile& ini,
                                                      const std::string& programDir) {
    std::string file;
    bool own = false;
    // keywords.dat is used whenever it exists, even if parsing later fails. Example.dat is only a
    // fallback and is never marked `own`, so it is never copied aside.
    if (platform::PathExists(path_)) {
        file = path_;
        own = true;
    } else {
        const std::string folder = PoolBackupFolder(ini, programDir);
        if (!folder.empty() && platform::FileExists(folder + "Example.dat")) file = folder + "Example.dat";
    }
    if (file.empty()) {
        pool.clear();
        return std::nullopt;
    }

    PoolParseResult read = ReadPoolFile(file);
    // The pool takes the parsed nodes even after an error, so what was read before the fault
    // survives.
    pool = std::move(read.pool);
    if (read.ok()) return std::nullopt;

    PoolStartNotice notice;
    notice.file = file;
    notice.error = read.error;
    notice.line = read.line;
    notice.detail = read.detail;
    if (own) {
        // The damaged original is kept before anything can write keywords.dat.
        try {
            notice.keptCopy = platform::KeepDamagedCopy(path_);
        } catch (const std::exception&) {
            notice.copyFailed = true;
            // Without a kept copy, the damaged keywords.dat is the only record of its bytes, so
            // save refuses for the rest of the session.
            writeBlocked_ = true;
        }
    }
    return notice;
}

PoolWriteResult PoolStore::save(const TagPool& pool) {
    // Returns a failed, blocked result naming keywords.dat without touching the file.
    if (writeBlocked_) {
        PoolWriteResult r;
        r.ok = false;
        r.file = path_;
        r.blocked = true;
        return r;
    }
    return WritePoolFile(path_, pool);
}

}  // namespace app
