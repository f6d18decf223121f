#include "app/index/catalog_files.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "app/index/index_compression.h"
#include "platform/data_files.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "platform/side_by_side.h"

namespace app {

namespace {

constexpr uint64_t kMaxFileSize = INT32_MAX;
// No index table comes near this; a file that inflates beyond it is damaged.
constexpr uint64_t kMaxStreamSize = uint64_t(1) << 30;
// A set file is a few lines.
constexpr uint64_t kMaxSetFileSize = 64 * 1024;
constexpr std::string_view kSetFileHead = "Morvel index set 1";

size_t TableIndex(CatalogTable table) { return size_t(table); }

std::string FileNameOf(CatalogTable table) { return std::string(CatalogTableName(table)) + ".dat"; }

constexpr char kSetFileName[] = "Index.set";

// A name of one of the set's own files, which a set file never names as a file to rename.
bool IsOwnFileName(std::string_view name) {
    if (name == kSetFileName) return true;
    for (CatalogTable table : kCatalogTables)
        if (name == FileNameOf(table)) return true;
    return false;
}

uint32_t Checksum(std::span<const uint8_t> bytes) {
    return uint32_t(crc32_z(crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
}

// What a sound file of each table holds: the table's own fields (a field
// that must have a value has one in every row), and only rows appended since
// the table was created, their keys and update orders ascending.
const platform::StreamExpectations& ExpectationsOf(CatalogTable table) {
    static const auto expectations = [] {
        std::array<platform::StreamExpectations, 4> e;
        const Catalog reference;
        for (CatalogTable t : kCatalogTables) e[TableIndex(t)] = {reference.Table(t).Fields(), true};
        return e;
    }();
    return expectations[TableIndex(table)];
}

// The table of a stream, refused unless it is one the table's file may hold.
platform::MemoryTable ReadTableStream(CatalogTable table, std::span<const uint8_t> stream) {
    platform::MemoryTable loaded;
    loaded.LoadFromStream(stream, ExpectationsOf(table));
    return loaded;
}

// Walks the stream of an index file while it is inflated a piece at a time
// (`read` hands the file's bytes over), every row checked and none kept: a
// file that is refused is refused at its first fault, whatever it claims and
// however large it is. Returns the size of its stream.
uint64_t CheckIndexFile(CatalogTable table, const std::function<size_t(std::span<uint8_t>)>& read) {
    platform::TableStreamCheck check(ExpectationsOf(table));
    const uint64_t size =
        InflateRawPieces(read, kMaxStreamSize, [&](std::span<const uint8_t> piece) { check.Feed(piece); });
    check.Finish();
    return size;
}

// Hands a file's bytes over a buffer at a time.
class FileReader {
public:
    explicit FileReader(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) throw platform::IoError("cannot open", path, errno);
    }
    ~FileReader() { ::close(fd_); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    size_t operator()(std::span<uint8_t> buffer) {
        while (true) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n >= 0) return size_t(n);
            if (errno != EINTR) throw platform::IoError("cannot read", path_, errno);
        }
    }

private:
    std::string path_;
    int fd_;
};

// Flushes a file's or a folder's bytes to the disk.
void SyncPath(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) throw platform::IoError("cannot flush", path, errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // A folder whose file system cannot flush folders (EINVAL) has nothing to flush.
    if (rc != 0 && !(folder && err == EINVAL)) throw platform::IoError("cannot flush", path, err);
}

// ---------------------------------------------------------------- the set file

struct SetEntry {
    uint64_t size = 0;
    uint32_t checksum = 0;
    uint64_t streamSize = 0;
    std::string pendingName;  // the temporary file the save wrote the file to
};
using IndexSet = std::array<SetEntry, 4>;

std::string SetFileText(const IndexSet& set) {
    std::string text(kSetFileHead);
    text += '\n';
    for (CatalogTable table : kCatalogTables) {
        const SetEntry& e = set[TableIndex(table)];
        char sum[9];
        std::snprintf(sum, sizeof sum, "%08x", e.checksum);
        text += FileNameOf(table) + ' ' + std::to_string(e.size) + ' ' + sum + ' ' + std::to_string(e.streamSize) +
                ' ' + e.pendingName + '\n';
    }
    return text;
}

// A name of a file in the same folder: no path, not "." or "..".
bool PlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

template <class T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

// The set file's entries; nullopt when it is damaged.
std::optional<IndexSet> ParseSetFile(std::string_view text) {
    auto nextLine = [&](std::string_view& line) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kSetFileHead) return std::nullopt;
    IndexSet set;
    for (CatalogTable table : kCatalogTables) {
        if (!nextLine(line)) return std::nullopt;
        std::string_view parts[4];
        for (auto& part : parts) {
            const size_t space = line.find(' ');
            if (space == std::string_view::npos) return std::nullopt;
            part = line.substr(0, space);
            line.remove_prefix(space + 1);
        }
        SetEntry& e = set[TableIndex(table)];
        if (parts[0] != FileNameOf(table) || !ParseNumber(parts[1], e.size) || parts[2].size() != 8 ||
            !ParseNumber(parts[2], e.checksum, 16) || !ParseNumber(parts[3], e.streamSize) || !PlainFileName(line) ||
            e.size > kMaxFileSize || e.streamSize > kMaxStreamSize)
            return std::nullopt;
        e.pendingName = line;
    }
    if (!text.empty()) return std::nullopt;
    return set;
}

// ---------------------------------------------------------------- load

// A table's file read and inflated, its stream checked, ready to be parsed.
struct ReadFile {
    InflatedBuffer stream;
    std::unique_ptr<platform::TableStreamCheck> check;  // the walk of its rows, which the load needs not repeat
    std::optional<CatalogFileCache::Entry> entry;       // for the cache: the file as read, and its pieces
};

// The table of a file that was read.
platform::MemoryTable TableOf(const ReadFile& file) {
    platform::MemoryTable loaded;
    loaded.LoadFromStream(file.stream.Bytes(), *file.check);
    return loaded;
}

// Reads a table's file a buffer at a time and inflates it to at most
// `streamSize` bytes, every row checked as soon as it is inflated: a file is
// refused at its first fault, and has then taken no more memory than the sound
// rows before it, whatever the set file says of it. With a cache, notes the
// file and its pieces when the file stayed the same while it was read.
// `expected`: the file must be exactly this (size, checksum, stream size).
ReadFile ReadIndexFile(CatalogTable table, const std::string& path, uint64_t streamSize, const SetEntry* expected,
                       bool withCache) {
    const platform::FileIdentity before = withCache ? platform::IdentityOf(path) : platform::FileIdentity{};
    FileReader reader(path);
    const uint64_t maxSize = expected ? expected->size : kMaxFileSize;
    uint64_t size = 0;
    uint32_t checksum = Checksum({});
    auto read = [&](std::span<uint8_t> buffer) {
        const size_t n = reader(buffer);
        size += n;
        if (size > maxSize) throw platform::TableError("an index file larger than expected");
        checksum = uint32_t(crc32_z(checksum, buffer.data(), n));
        return n;
    };
    auto check = std::make_unique<platform::TableStreamCheck>(ExpectationsOf(table));
    DeflatedPieces pieces;
    InflatedBuffer stream = InflateRawChecked(
        read, streamSize, [&](std::span<const uint8_t> piece) { check->Feed(piece); }, withCache ? &pieces : nullptr);
    check->Finish();
    if (expected &&
        (size != expected->size || checksum != expected->checksum || stream.Bytes().size() != expected->streamSize))
        throw platform::TableError("not the file of the index set");
    ReadFile out{std::move(stream), std::move(check), std::nullopt};
    if (withCache && uint64_t(before.size) == size && platform::IdentityOf(path).untouchedSince(before))
        out.entry = CatalogFileCache::Entry{before, std::move(pieces)};
    return out;
}

// Loads one table from its file; false (and the table empty) when it cannot.
// `expected`: the entry of the set file, whose pending file is renamed into
// place when the file there is not the one named; none: a file that nothing
// vouches for, checked whole while inflated before it is loaded. With a
// cache, records the file and its pieces there.
bool LoadTableFile(Catalog& catalog, CatalogTable table, const std::string& Dir, const SetEntry* expected,
                   CatalogFileCache* cache, std::string& pending) {
    const std::string path = CatalogFilePath(Dir, table);
    if (cache) cache->Forget(table);
    try {
        std::optional<ReadFile> file;
        std::optional<platform::MemoryTable> parsed;
        if (expected) {
            try {
                if (uint64_t(platform::FileSizeOf(path)) != expected->size) throw platform::TableError("other size");
                file.emplace(ReadIndexFile(table, path, expected->streamSize, expected, cache != nullptr));
            } catch (const std::exception&) {
                // The save may have ended before it renamed its file into place.
                // Only a file of this table, with the bytes the set names, is renamed.
                const std::string named = Dir + expected->pendingName;
                if (IsOwnFileName(expected->pendingName) || uint64_t(platform::FileSizeOf(named)) != expected->size)
                    throw;
                ReadFile pendingFile = ReadIndexFile(table, named, expected->streamSize, expected, cache != nullptr);
                parsed = TableOf(pendingFile);
                if (::rename(named.c_str(), path.c_str()) == 0) {
                    if (pendingFile.entry) {
                        if (const auto identity = platform::IdentityOf(path); identity.known())
                            pendingFile.entry->identity = identity;
                        else
                            pendingFile.entry.reset();
                    }
                } else {
                    pending = expected->pendingName;  // a read-only folder: used from where it is
                    pendingFile.entry.reset();
                }
                file.emplace(std::move(pendingFile));
            }
        } else {
            const uint64_t streamSize = [&] {
                if (platform::FileSizeOf(path) > int64_t(kMaxFileSize))
                    throw platform::IoError("file is too large", path, EFBIG);
                FileReader reader(path);
                return CheckIndexFile(table, std::ref(reader));
            }();
            file.emplace(ReadIndexFile(table, path, streamSize, nullptr, cache != nullptr));
        }
        platform::MemoryTable loaded = parsed ? std::move(*parsed) : TableOf(*file);
        auto entry = std::move(file->entry);
        file.reset();  // freed before the lookups take their room
        catalog.TakeLoadedTable(table, std::move(loaded));
        if (entry) cache->Remember(table, std::move(*entry));
        return true;
    } catch (const std::exception&) {
        catalog.CreateEmptyTable(table);
        return false;
    }
}

IndexLoad ReadCatalog(Catalog& catalog, const std::string& Dir, CatalogFileCache* cache) {
    IndexLoad result;
    std::optional<IndexSet> set;
    const std::string setPath = IndexSetPath(Dir);
    bool anyFile = false;
    for (CatalogTable table : kCatalogTables) anyFile = anyFile || platform::PathExists(CatalogFilePath(Dir, table));
    if (platform::PathExists(setPath)) {
        try {
            const auto bytes = platform::ReadWholeFile(setPath, kMaxSetFileSize);
            set = ParseSetFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const std::exception&) {}
        if (!set) {
            // A damaged set file vouches for nothing.
            for (CatalogTable table : kCatalogTables) {
                if (cache) cache->Forget(table);
                catalog.CreateEmptyTable(table);
            }
            result.damaged = true;
            return result;
        }
    } else if (!anyFile) {
        // No index yet.
        for (CatalogTable table : kCatalogTables) {
            if (cache) cache->Forget(table);
            catalog.CreateEmptyTable(table);
        }
        return result;
    }

    // The four files side by side: each thread reads, inflates and indexes a
    // table of its own (and writes its own entry of the cache) and touches no other.
    CatalogLoadResult& loaded = result.tables;
    std::array<std::string, 4> pending;
    std::vector<std::function<void()>> jobs;
    for (CatalogTable table : kCatalogTables)
        jobs.push_back([&, table] {
            const size_t i = TableIndex(table);
            loaded[i] = LoadTableFile(catalog, table, Dir, set ? &(*set)[i] : nullptr, cache, pending[i]);
        });
    platform::RunSideBySide(jobs);
    if (set) {
        // Files renamed into place: their new names reach the disk.
        try {
            SyncPath(Dir, true);
        } catch (const std::exception&) {}
    }
    for (const std::string& name : pending)
        if (!name.empty()) result.pendingFiles.push_back(name);
    result.damaged = !std::all_of(loaded.begin(), loaded.end(), [](bool b) { return b; });

    // Keys of a table that starts empty are given anew: rows that point into it
    // would point at other rows.
    if (!loaded[TableIndex(CatalogTable::TDoks)] || !loaded[TableIndex(CatalogTable::TTags)]) {
        catalog.CreateEmptyTable(CatalogTable::TMatch);
        if (cache) cache->Forget(CatalogTable::TMatch);
        loaded[TableIndex(CatalogTable::TMatch)] = false;
    }
    if (!loaded[TableIndex(CatalogTable::TGroups)]) catalog.ForgetTagCategories();
    return result;
}

// ---------------------------------------------------------------- save

// The file the cache knows for a table, mapped, when it is still that file;
// none otherwise. Failing to read it only costs the save its shortcut. Only
// the pieces that are taken over are read from it.
std::unique_ptr<platform::MappedFile> MapKnownFile(const CatalogFileCache::Entry& known, const std::string& path) {
    try {
        if (!platform::IdentityOf(path).untouchedSince(known.identity)) return nullptr;
        auto file = std::make_unique<platform::MappedFile>(path, kMaxFileSize);
        if (int64_t(file->size()) == known.identity.size && platform::IdentityOf(path).untouchedSince(known.identity))
            return file;
    } catch (const std::exception&) {}
    return nullptr;
}

// A table's new file, written beside the old one and flushed, not yet in place.
struct WrittenTable {
    std::unique_ptr<platform::AtomicFileWriter> file;
    SetEntry set;
    DeflateOutput packed;  // the pieces and their counts; the bytes are in the file
};

// The table's stream deflated into its new file a piece at a time, taking
// over the pieces of `earlier` that still hold the same bytes.
WrittenTable WriteTableFile(std::span<const uint8_t> stream, const std::string& path, const EarlierDeflate& earlier,
                            const std::function<void(std::string_view)>& step) {
    const std::string name = platform::ExtractFileName(path);
    WrittenTable out{std::make_unique<platform::AtomicFileWriter>(path), {}, {}};
    uLong sum = crc32_z(0, nullptr, 0);
    uint64_t size = 0, written = 0;
    bool halfStep = false;
    auto put = [&](std::span<const uint8_t> bytes) {
        out.file->write(bytes);
        sum = crc32_z(sum, bytes.data(), bytes.size());
        written += bytes.size();
    };
    const PackedSink sink{[&](uint64_t total) { size = total; },
                          [&](std::span<const uint8_t> bytes) {
                              // The first half, a step, then the rest (tests end the save at each step).
                              const uint64_t half = size / 2;
                              if (!halfStep && written + bytes.size() > half) {
                                  const size_t first = size_t(half - written);
                                  put(bytes.first(first));
                                  step("half of " + name + " written");
                                  halfStep = true;
                                  bytes = bytes.subspan(first);
                              }
                              put(bytes);
                          }};
    out.packed = DeflateRawReusingInto(stream, earlier, sink);
    if (!halfStep) step("half of " + name + " written");
    step(name + " written");
    SyncPath(out.file->tempPath(), false);
    step(name + " flushed");
    out.set = {size, uint32_t(sum), stream.size(), platform::ExtractFileName(out.file->tempPath())};
    return out;
}

// WriteTableFile with the file the cache knows for the table; written again
// without it when that file changed while its pieces were taken over.
WrittenTable WriteTable(std::span<const uint8_t> stream, CatalogTable table, const std::string& Dir,
                        CatalogFileCache* cache, const std::function<void(std::string_view)>& step) {
    const std::string path = CatalogFilePath(Dir, table);
    const CatalogFileCache::Entry* known = cache && cache->Of(table) ? &*cache->Of(table) : nullptr;
    const std::unique_ptr<platform::MappedFile> earlierFile = known ? MapKnownFile(*known, path) : nullptr;
    if (!earlierFile) return WriteTableFile(stream, path, {}, step);
    WrittenTable out = WriteTableFile(stream, path, {earlierFile->data(), &known->pieces}, step);
    try {
        earlierFile->checkUnchanged();
        if (platform::IdentityOf(path).untouchedSince(known->identity)) return out;
    } catch (const std::exception&) {}
    out = {};
    return WriteTableFile(stream, path, {}, step);
}

// The tables' streams, made side by side (each thread reads one table).
std::vector<std::vector<uint8_t>> TableStreams(const Catalog& catalog) {
    std::vector<std::vector<uint8_t>> streams(kCatalogTables.size());
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < streams.size(); ++i)
        jobs.push_back([&, i] { streams[i] = catalog.Table(kCatalogTables[i]).SaveToStream(); });
    platform::RunSideBySide(jobs);
    return streams;
}

CatalogSaveCounts WriteCatalog(const Catalog& catalog, const std::string& Dir, CatalogFileCache* cache,
                               const SaveStepHook& afterStep) {
    auto step = [&](std::string_view name) {
        if (afterStep) afterStep(name);
    };
    // Found now rather than at the renames, when other files may be in place already.
    for (CatalogTable table : kCatalogTables) platform::CheckDataFileReplaceable(CatalogFilePath(Dir, table));
    platform::CheckDataFileReplaceable(IndexSetPath(Dir));

    // The four streams; then each table in turn deflated into its new file
    // beside the file the cache knows for it, so that no compressed stream is
    // held whole, and only one table's stream beside the catalog once the
    // first is written. The new files lie beside the old ones, each flushed.
    const size_t n = kCatalogTables.size();
    std::vector<std::vector<uint8_t>> streams = TableStreams(catalog);
    IndexSet set;
    std::vector<WrittenTable> files(n);
    CatalogSaveCounts counts;
    for (size_t i = 0; i < n; ++i) {
        files[i] = WriteTable(streams[i], kCatalogTables[i], Dir, cache, step);
        std::vector<uint8_t>().swap(streams[i]);
        set[i] = files[i].set;
        counts.reusedPieces += files[i].packed.reused;
        counts.deflatedPieces += files[i].packed.deflated;
        ++counts.filesWritten;
    }
    SyncPath(Dir, true);
    step("folder flushed");

    // The set file names the new files: from here on they are the index.
    {
        platform::AtomicFileWriter setFile(IndexSetPath(Dir));
        setFile.write(SetFileText(set));
        step("set file written");
        setFile.commit();
        step("set file in place");
    }
    SyncPath(Dir, true);
    step("folder flushed after the set file");

    // From the first rename on, the files on disk are no longer the ones known.
    if (cache)
        for (CatalogTable table : kCatalogTables) cache->Forget(table);
    for (size_t i = 0; i < n; ++i) {
        files[i].file->commit();
        step(FileNameOf(kCatalogTables[i]) + " in place");
    }
    SyncPath(Dir, true);
    step("folder flushed after the renames");
    if (cache) {
        for (size_t i = 0; i < n; ++i)
            if (const auto identity = platform::IdentityOf(CatalogFilePath(Dir, kCatalogTables[i]));
                identity.known() && uint64_t(identity.size) == set[i].size)
                cache->Remember(kCatalogTables[i], {identity, std::move(files[i].packed.pieces)});
        cache->SetLastSave(counts);
    }
    return counts;
}

}  // namespace

std::string IndexSetPath(const std::string& Dir) { return Dir + kSetFileName; }

void SaveCatalog(const Catalog& catalog, const std::string& Dir) { WriteCatalog(catalog, Dir, nullptr, {}); }

CatalogSaveCounts SaveCatalog(const Catalog& catalog, const std::string& Dir, CatalogFileCache& cache) {
    return WriteCatalog(catalog, Dir, &cache, {});
}

CatalogSaveCounts SaveCatalog(const Catalog& catalog, const std::string& Dir, CatalogFileCache* cache,
                              const SaveStepHook& afterStep) {
    return WriteCatalog(catalog, Dir, cache, afterStep);
}

void LoadCatalogStream(Catalog& catalog, CatalogTable table, std::span<const uint8_t> stream) {
    catalog.TakeLoadedTable(table, ReadTableStream(table, stream));
}

void LoadCatalogTable(Catalog& catalog, CatalogTable table, std::span<const uint8_t> fileBytes) {
    size_t at = 0;
    const uint64_t streamSize = CheckIndexFile(table, [&](std::span<uint8_t> buffer) {
        const size_t n = std::min(buffer.size(), fileBytes.size() - at);
        std::copy_n(fileBytes.begin() + long(at), n, buffer.begin());
        at += n;
        return n;
    });
    LoadCatalogStream(catalog, table, InflateRaw(fileBytes, streamSize).Bytes());
}

IndexLoad LoadIndexFiles(Catalog& catalog, const std::string& Dir, CatalogFileCache* cache) {
    return ReadCatalog(catalog, Dir, cache);
}

CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir) {
    return ReadCatalog(catalog, Dir, nullptr).tables;
}

CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir, CatalogFileCache& cache) {
    return ReadCatalog(catalog, Dir, &cache).tables;
}

std::vector<std::string> KeepDamagedIndexFiles(const std::string& Dir) {
    std::vector<std::string> paths;
    for (CatalogTable table : kCatalogTables) paths.push_back(CatalogFilePath(Dir, table));
    paths.push_back(IndexSetPath(Dir));
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        if (!platform::PathExists(path)) continue;
        const std::string bad = platform::FreeBadCopyName(path);
        // A second name for the same bytes: the file stays in place, and
        // the save's rename leaves the bytes under the second name.
        if (::link(path.c_str(), bad.c_str()) != 0) platform::CopyFileKeepTimes(path, bad);
        kept.push_back(bad);
    }
    return kept;
}

}  // namespace app
