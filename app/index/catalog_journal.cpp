#include "app/index/catalog_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "app/index/catalog_files.h"
#include "platform/byte_reader.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"

namespace app {

namespace {

constexpr std::string_view kMagic = "Morvel index journal 1\n";
// No record comes near this (a run's paths go in pieces of kPathsPerRecord
// bytes); a longer one is damage.
constexpr uint32_t kMaxRecord = 16u << 20;
constexpr size_t kPathsPerRecord = 1u << 20;
// A journal beyond this is not read (a rebuild makes a new index).
constexpr uint64_t kMaxJournal = uint64_t(1) << 30;
constexpr uint64_t kMaxSetFile = 64 * 1024;

uint32_t Checksum(std::span<const uint8_t> bytes) {
    return uint32_t(crc32_z(crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
}

uint32_t Checksum(std::string_view bytes) {
    return Checksum({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// ---------------------------------------------------------------- records

// The kinds of record.
enum Kind : char {
    kHead = 'H',       // the set's identity, the root
    kBegin = 'B',      // a run begins: the boot, its paths
    kMorePaths = 'P',  // more paths of the run
    kAbout = 'I',      // paths about to be changed
    kDocument = 'S',   // a document's record in the index
    kMoved = 'M',      // from, to
    kRemoved = 'D',    // a path
    kEnd = 'E',        // the run ended
    kSaving = 'W',     // a save of the whole index begins: its root
};

class Payload {
public:
    explicit Payload(char kind) { bytes_.push_back(kind); }
    Payload& u8(uint8_t v) {
        bytes_.push_back(char(v));
        return *this;
    }
    Payload& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Payload& text(std::string_view t) {
        u32(uint32_t(t.size()));
        bytes_.append(t);
        return *this;
    }
    Payload& texts(const std::vector<std::string>& list) {
        u32(uint32_t(list.size()));
        for (const std::string& t : list) text(t);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A record framed: its length, its checksum, its bytes.
std::string Framed(const std::string& payload) {
    std::string frame;
    for (const uint32_t v : {uint32_t(payload.size()), Checksum(payload)})
        for (int i = 0; i < 4; ++i) frame.push_back(char((v >> (8 * i)) & 0xFF));
    return frame + payload;
}

struct Record {
    char kind = 0;
    std::string a, b;
    std::vector<std::string> list;
    std::optional<std::string> created, modified;
};

std::string Text(platform::ByteReader& r) { return r.string(r.u32le()); }

std::vector<std::string> Texts(platform::ByteReader& r) {
    const uint32_t count = r.u32le();
    std::vector<std::string> list;
    // Each text takes at least its length: a count beyond the bytes fails there.
    for (uint32_t i = 0; i < count; ++i) list.push_back(Text(r));
    return list;
}

// Throws platform::BoundsError (or std::invalid_argument) for a record that is not one.
Record Decode(std::span<const uint8_t> payload) {
    platform::ByteReader r(payload);
    Record rec;
    rec.kind = char(r.u8());
    switch (rec.kind) {
        case kHead:
        case kMoved:
            rec.a = Text(r);
            rec.b = Text(r);
            break;
        case kBegin:
            rec.a = Text(r);
            rec.list = Texts(r);
            break;
        case kMorePaths:
        case kAbout: rec.list = Texts(r); break;
        case kDocument: {
            rec.a = Text(r);
            const uint8_t dates = r.u8();
            if (dates & 1) rec.created = Text(r);
            if (dates & 2) rec.modified = Text(r);
            rec.list = Texts(r);
            break;
        }
        case kRemoved:
        case kSaving: rec.a = Text(r); break;
        case kEnd: break;
        default: throw std::invalid_argument("not a record of the index's journal");
    }
    if (!r.atEnd()) throw std::invalid_argument("a record with bytes after its end");
    return rec;
}

// The sound records of a journal: where each lies, up to the first that is
// cut off or damaged.
struct Frames {
    std::vector<std::pair<size_t, size_t>> records;  // offset and length of each payload
    size_t soundLength = 0;
};

Frames ReadFrames(std::span<const uint8_t> data) {
    Frames frames;
    size_t pos = kMagic.size();
    frames.soundLength = pos;
    while (data.size() - pos >= 8) {
        const uint32_t length = platform::LoadU32(data.data() + pos, platform::Endian::Little);
        const uint32_t sum = platform::LoadU32(data.data() + pos + 4, platform::Endian::Little);
        if (length == 0 || length > kMaxRecord || length > data.size() - pos - 8) break;
        const auto payload = data.subspan(pos + 8, length);
        if (Checksum(payload) != sum) break;
        try {
            (void)Decode(payload);
        } catch (const std::exception&) {
            break;
        }
        frames.records.emplace_back(pos + 8, length);
        pos += 8 + length;
        frames.soundLength = pos;
    }
    return frames;
}

// The runs of the records replayed: which paths may have changed without a record.
class RunsInDoubt {
public:
    void Take(const Record& rec) {
        switch (rec.kind) {
            case kBegin:
                open_ = true;
                boot_ = rec.a;
                [[fallthrough]];
            case kMorePaths: runPaths_.insert(runPaths_.end(), rec.list.begin(), rec.list.end()); break;
            case kAbout:
                for (const std::string& p : rec.list)
                    if (pending_.insert(p).second) pendingOrder_.push_back(p);
                break;
            case kDocument:
            case kRemoved: pending_.erase(rec.a); break;
            case kMoved:
                pending_.erase(rec.a);
                pending_.erase(rec.b);
                break;
            case kEnd:
                open_ = false;
                runPaths_.clear();
                pending_.clear();
                pendingOrder_.clear();
                break;
            default: break;
        }
    }
    // Of a run cut off: in the same boot every record written is there, and
    // only the paths about to change without their record are in doubt; after
    // another boot, every path of the run.
    std::vector<std::string> InDoubt(const std::string& boot) const {
        std::vector<std::string> out;
        if (!open_) return out;
        std::unordered_set<std::string> seen;
        auto add = [&](const std::string& p) {
            if (seen.insert(p).second) out.push_back(p);
        };
        const bool sameBoot = !boot.empty() && boot == boot_;
        if (!sameBoot)
            for (const std::string& p : runPaths_) add(p);
        for (const std::string& p : pendingOrder_)
            if (pending_.count(p)) add(p);
        return out;
    }

private:
    bool open_ = false;
    std::string boot_;
    std::vector<std::string> runPaths_;
    std::unordered_set<std::string> pending_;
    std::vector<std::string> pendingOrder_;
};

void Apply(Catalog& catalog, const Record& rec, size_t& replayed) {
    switch (rec.kind) {
        case kDocument: {
            DocumentEntry entry;
            entry.Created = rec.created;
            entry.Modified = rec.modified;
            entry.Tags = rec.list;
            catalog.ReindexEntry(rec.a, entry);
            break;
        }
        case kMoved: catalog.MoveDocument(rec.a, rec.b); break;
        case kRemoved: catalog.RemoveDocument(rec.a); break;
        default: return;
    }
    ++replayed;
}

// The record of the journal `data` at `i` among its sound frames.
Record RecordAt(std::span<const uint8_t> data, const Frames& frames, size_t i) {
    const auto [offset, length] = frames.records[i];
    return Decode(data.subspan(offset, length));
}

// Where a replay starts, and the index's root.
struct ReplayStart {
    size_t from = 1;
    std::string root;
};

// After the head when the journal is the set's; after the last save that
// began, when that save placed another set. Nothing when the journal belongs
// to neither.
std::optional<ReplayStart> FindReplayStart(std::span<const uint8_t> data, const Frames& frames,
                                           const std::string& setIdentity) {
    if (frames.records.empty()) return std::nullopt;
    const Record head = RecordAt(data, frames, 0);
    if (head.kind != kHead) return std::nullopt;
    std::optional<std::string> savedRoot;
    size_t afterSave = 0;
    for (size_t i = 1; i < frames.records.size(); ++i) {
        const auto [offset, length] = frames.records[i];
        if (char(data[offset]) != kSaving) continue;
        savedRoot = RecordAt(data, frames, i).a;
        afterSave = i + 1;
    }
    if (!setIdentity.empty() && head.a == setIdentity) return ReplayStart{1, head.b};
    if (savedRoot && !setIdentity.empty()) return ReplayStart{afterSave, *savedRoot};
    return std::nullopt;
}

// The records from `from` on, applied to the catalog, which records none of
// them in its own journal meanwhile; their runs, for the paths in doubt.
RunsInDoubt ApplyRecords(Catalog& catalog, std::span<const uint8_t> data, const Frames& frames, size_t from,
                         size_t& replayed) {
    CatalogRecorder* own = catalog.Journal();
    catalog.SetJournal(nullptr);
    RunsInDoubt runs;
    try {
        for (size_t i = from; i < frames.records.size(); ++i) {
            const Record rec = RecordAt(data, frames, i);
            runs.Take(rec);
            Apply(catalog, rec, replayed);
        }
    } catch (...) {
        catalog.SetJournal(own);
        throw;
    }
    catalog.SetJournal(own);
    return runs;
}

}  // namespace

std::string CatalogJournalPath(const std::string& Dir) { return Dir + "Index.log"; }

// Records written with write(2) outlive a killed process, but not the
// machine's going down: the boot tells which of the two ended a run.
std::string MachineBootId() {
    // A file of the kernel's, which tells no size: read as a stream.
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    if (!std::getline(file, id) || id.size() > 64) return {};
    return id;
}

std::string IndexSetIdentity(const std::string& Dir) {
    const std::string path = IndexSetPath(Dir);
    if (!platform::PathExists(path)) return "none";
    try {
        const auto bytes = platform::ReadWholeFile(path, kMaxSetFile);
        char id[32];
        std::snprintf(id, sizeof id, "%zu-%08x", bytes.size(), Checksum(bytes));
        return id;
    } catch (const std::exception&) {
        return {};
    }
}

JournalReplay ReplayCatalogJournal(Catalog& catalog, const std::string& Dir, const std::string& setIdentity,
                                   const std::optional<std::string>& thisBoot) {
    JournalReplay out;
    const std::string path = CatalogJournalPath(Dir);
    if (!platform::FileExists(path)) return out;
    std::optional<platform::MappedFile> file;
    try {
        file.emplace(path, kMaxJournal);
    } catch (const std::exception&) {
        return out;
    }
    const std::span<const uint8_t> data = file->data();
    if (data.size() < kMagic.size() ||
        std::string_view(reinterpret_cast<const char*>(data.data()), kMagic.size()) != kMagic)
        return out;
    const Frames frames = ReadFrames(data);
    const std::optional<ReplayStart> start = FindReplayStart(data, frames, setIdentity);
    if (!start) return out;
    out.root = start->root;
    out.belongs = true;
    out.soundLength = frames.soundLength;
    out.records = frames.records.size() - 1;
    const RunsInDoubt runs = ApplyRecords(catalog, data, frames, start->from, out.replayed);
    out.inDoubt = runs.InDoubt(thisBoot ? *thisBoot : MachineBootId());
    return out;
}

// ---------------------------------------------------------------- writing

CatalogJournal::~CatalogJournal() { Stop(); }

void CatalogJournal::Stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void CatalogJournal::Start(const std::string& Dir, const std::string& setIdentity, const std::string& root) {
    Stop();
    path_ = CatalogJournalPath(Dir);
    failure_.clear();
    runDepth_ = 0;
    const std::string bytes = std::string(kMagic) + Framed(Payload(kHead).text(setIdentity).text(root).bytes());
    try {
        platform::AtomicReplaceFile(path_, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    } catch (const std::exception& e) {
        failure_ = e.what();
        throw;
    }
    Continue(Dir, bytes.size(), false);
}

void CatalogJournal::Continue(const std::string& Dir, uint64_t soundLength, bool holdsRecords) {
    Stop();
    path_ = CatalogJournalPath(Dir);
    failure_.clear();
    runDepth_ = 0;
    holdsRecords_ = holdsRecords;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        Fail(std::strerror(err));
        throw platform::IoError("cannot open", path_, err);
    }
    // A record cut off at the end goes, so that the next one follows the sound ones.
    struct stat st;
    if (::fstat(fd_, &st) == 0 && uint64_t(st.st_size) > soundLength && ::ftruncate(fd_, off_t(soundLength)) != 0) {
        const int err = errno;
        Fail(std::strerror(err));
        throw platform::IoError("cannot write", path_, err);
    }
}

void CatalogJournal::Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    Stop();
}

void CatalogJournal::Append(const std::string& payload) {
    if (fd_ < 0) return;
    if (payload.size() > kMaxRecord) {
        Fail("a change too large for the journal");
        return;
    }
    const std::string frame = Framed(payload);
    holdsRecords_ = true;
    const char* p = frame.data();
    size_t n = frame.size();
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail(std::strerror(errno));
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

void CatalogJournal::Flush() {
    if (fd_ >= 0 && ::fsync(fd_) != 0) Fail(std::strerror(errno));
}

void CatalogJournal::AppendPaths(char kind, const std::string& head, const std::vector<std::string>& paths) {
    // In pieces of about kPathsPerRecord bytes; the first piece of a run's
    // start carries its head (the boot) in a record of its own kind.
    size_t at = 0;
    bool first = true;
    while (first || at < paths.size()) {
        std::vector<std::string> piece;
        size_t bytes = 0;
        while (at < paths.size() && (piece.empty() || bytes + paths[at].size() <= kPathsPerRecord)) {
            bytes += paths[at].size() + 4;
            piece.push_back(paths[at++]);
        }
        Payload payload(first ? kind : char(kMorePaths));
        if (first && kind == kBegin) payload.text(head);
        Append(payload.texts(piece).bytes());
        first = false;
    }
}

void CatalogJournal::BeginRun(const std::vector<std::string>& paths) {
    AppendPaths(runDepth_++ == 0 ? char(kBegin) : char(kMorePaths), MachineBootId(), paths);
    Flush();
}

void CatalogJournal::AboutToChange(const std::vector<std::string>& paths) {
    Append(Payload(kAbout).texts(paths).bytes());
}

void CatalogJournal::EndRun() {
    if (runDepth_ == 0 || --runDepth_ > 0) return;
    Append(Payload(kEnd).bytes());
    Flush();
}

void CatalogJournal::Document(const std::string& path, const DocumentEntry& entry) {
    Payload p(kDocument);
    p.text(path).u8(uint8_t((entry.Created ? 1 : 0) | (entry.Modified ? 2 : 0)));
    if (entry.Created) p.text(*entry.Created);
    if (entry.Modified) p.text(*entry.Modified);
    Append(p.texts(entry.Tags).bytes());
}

void CatalogJournal::Moved(const std::string& from, const std::string& to) {
    Append(Payload(kMoved).text(from).text(to).bytes());
}

void CatalogJournal::Removed(const std::string& path) { Append(Payload(kRemoved).text(path).bytes()); }

void CatalogJournal::SavingFor(const std::string& root) {
    Append(Payload(kSaving).text(root).bytes());
    Flush();
}

// ---------------------------------------------------------------- a run

CatalogChangeRun::CatalogChangeRun(const Catalog& catalog, const std::vector<std::string>& paths)
        : journal_(catalog.Journal()) {
    if (journal_) journal_->BeginRun(paths);
}

CatalogChangeRun::~CatalogChangeRun() {
    try {
        if (journal_) journal_->EndRun();
    } catch (...) {
        // Only memory can fail here; the next save of the index holds the run.
    }
}

void CatalogChangeRun::AboutToChange(const std::vector<std::string>& paths) {
    if (journal_) journal_->AboutToChange(paths);
}

}  // namespace app
