#include "app/core/pool_file.h"

#include <algorithm>
#include <cstring>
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
    if (const auto* io = dynamic_cast<const platform::IoError*>(&e); io && io->error() != 0)
        return std::strerror(io->error());
    return e.what();
}

}  // namespace

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n'; }

PoolParseResult ParsePool(std::string_view text) {
    PoolParseResult r;
    if (text.size() > kMaxPoolFileSize) {
        r.error = PoolReadError::NotPoolFile;
        return r;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    TagPool& pool = r.pool;
    pool.beginBatch();
    const TagPool::Node* previous = nullptr;
    int previousLevel = 0;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++lineNo;
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            r.error = PoolReadError::CutShort;
            r.line = lineNo;
            break;
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);

        if (std::any_of(line.begin(), line.end(), IsControl)) {
            r.error = PoolReadError::NotPoolFile;
            r.line = lineNo;
            break;
        }
        size_t indent = 0;
        while (indent < line.size() && (line[indent] == '\t' || line[indent] == ' ')) ++indent;
        std::string nodeText(line.substr(indent));
        const size_t level = indent;

        if (!previous) {
            previous = pool.add(nullptr, std::move(nodeText));  // the first line is a category, whatever its level
            previousLevel = 0;
            continue;
        }
        if (level > size_t(previousLevel) + 1) {
            r.error = PoolReadError::LevelJump;
            r.line = lineNo;
            break;
        }
        if (level == size_t(previousLevel) + 1) {
            if (previousLevel + 1 > kMaxPoolDepth) {
                r.error = PoolReadError::NotPoolFile;
                r.line = lineNo;
                break;
            }
            previous = pool.add(previous, std::move(nodeText));
            previousLevel += 1;
            continue;
        }
        // Same level or shallower: a sibling of the ancestor at the line's level.
        const TagPool::Node* sibling = previous;
        for (int l = previousLevel; l > int(level); --l) sibling = sibling->parent();
        previous = pool.add(sibling->parent(), std::move(nodeText));
        previousLevel = int(level);
    }
    pool.endBatch();
    return r;
}

PoolParseResult ParsePool(std::span<const uint8_t> bytes) {
    return ParsePool(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string SerializePool(const TagPool& pool) {
    std::string out;
    pool.forEach([&](const TagPool::Node& n) {
        out.append(size_t(n.level()), '\t');
        out += n.text();
        out += "\r\n";
    });
    return out;
}

PoolParseResult ReadPoolFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    try {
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
        if (platform::FileHoldsBytes(path, bytes)) return r;
        platform::AtomicFileWriter writer(path);
        writer.write(bytes);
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
    return folder.empty() ? std::string() : platform::IncludeTrailingPathDelimiter(folder);
}

PoolStore::PoolStore(std::string appDataDir)
        : path_(platform::IncludeTrailingPathDelimiter(appDataDir) + "keywords.dat") {}

std::optional<PoolStartNotice> PoolStore::LoadAtStart(TagPool& pool, const platform::IniFile& ini,
                                                      const std::string& programDir) {
    std::string file;
    bool own = false;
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
            writeBlocked_ = true;
        }
    }
    return notice;
}

PoolWriteResult PoolStore::Save(const TagPool& pool) {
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
