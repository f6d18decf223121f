// The index rebuild over a tree of 50,000 real documents of every kind
// (copies of the test fixtures under other names, one in 250 of them damaged),
// generated once into a temporary folder: the sequential rebuild (one reader
// on the calling thread), the parallel one (two readers per core), and the floor
// beside them: the same listing and the same files read whole, each into a
// buffer, on one thread per core. The benchmark runs with TZ unset, as a desktop
// session starts the program (the C library then consults /etc/localtime for
// every local-time conversion); it says so in its labels.
//
// readers:1 and readers:0 run with a warm page cache; cold:1 runs evict the
// tree's pages first (syncfs of the tree's file system, then posix_fadvise
// DONTNEED on every file, no other file of the machine dropped).
//
// Counters:
//   docs_per_second  documents through the rebuild per second of wall time
//   speedup          (parallel only) its documents per second over the sequential run's
//   over_floor       (parallel and cold runs) its time over the floor's on a thread
//                    per core, listing included in both; on the floors read on as
//                    many threads as the rebuild has readers, the parallel run's
//                    time over that floor's (warm)
//   over_floor_as_many_threads  (cold run) its time over the cold floor on as many
//                    threads as the rebuild has readers
//   peak_rss_MB      peak resident memory of a forked child that runs one rebuild
//                    (getrusage of the child through wait4: ru_maxrss), which
//                    includes what the child shares with this process at the fork
//   growth_MB        that peak minus the child's resident memory at the fork
//                    (/proc/self/statm): the memory the rebuild itself took
//   peak_ratio, growth_ratio  (parallel only) its figures over the sequential run's
//   machine_speedup  (parallel only) what the machine gives at that moment: the
//                    speedup of a plain compute loop split over as many threads
//                    (on a shared, busy machine it falls well below the core count)
//   over_floor       (BM_ListAndReadFloor) the parallel run's time over the warm
//                    floor with the listing overlapped as the rebuild does it:
//                    the files read whole as they are listed, on as many threads
//                    as the rebuild has readers, or on a thread per core
//   MiB_read         (floors) the bytes read: of the files whole, or of the
//                    ranges the readers read (see below)
//   over_needed_floor  (cold run) its time over the cold floor of the ranges the readers read
// Both memory figures come from children forked before this process runs any
// rebuild itself, so both start from the same state.
//
// Four environment variables add labelled figures or runs; none changes the
// tree of the figures above unless it is named:
//   MORVEL_REBUILD_SHAPE=5|50|500|deep  the tree's shape: that many documents a
//                    folder (500 when unset), or a deep tree (20 a folder, the
//                    folders nested about twelve levels deep); every label says which
//   MORVEL_REBUILD_CORPUS=without-encrypted-pdf  the tree without the copies of
//                    the encrypted PDF fixtures (their places taken by the other
//                    fixtures in turn); every label then says so
//   MORVEL_REBUILD_RANGES=<file>  adds the cold floor of only what the readers
//                    read: per file the byte ranges listed in <file> (lines
//                    "<path below the tree> <offset> <length>"), each read with
//                    one pread, the files opened and closed as the floor does.
//                    scripts/rebuild_ranges writes that file from a trace of
//                    the system calls of one sequential rebuild of the same tree
//   MORVEL_REBUILD_TRACE=1  adds BM_RebuildForTrace: one sequential rebuild and
//                    nothing else, for that trace (its label names the tree's folder);
//                    =all:N instead runs N rebuilds on every core, for a profile:
//                    with MORVEL_PERF_CONTROL=<fifo> (perf record --control
//                    fifo:<fifo> -D -1) the recording is on during those runs only

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/catalog_rebuild.h"
#include "app/core/metadata_io.h"
#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/ini_file.h"
#include "platform/memory_settings.h"
#include "testing/temp_dir.h"

namespace {

// TZ unset before anything reads the time zone; the heap set as the
// program's start sets it.
[[maybe_unused]] const bool kTimeZoneUnset = [] {
    ::unsetenv("TZ");
    ::tzset();
    platform::FixHeapThresholds();
    return true;
}();

constexpr int kDocuments = 50'000;
constexpr int kDamagedEvery = 250;  // one document in 250 is damaged

// The shape of the tree (MORVEL_REBUILD_SHAPE): 5, 50 or 500 documents a
// folder, ten folders an area; or "deep": 20 documents a folder, the folders
// nested twelve levels deep, two subfolders to a folder (a folder's documents
// beside its subfolders). The default is 500 a folder.
struct TreeShape {
    int perFolder = 500;
    bool deep = false;
};

const TreeShape& Shape() {
    static const TreeShape shape = [] {
        const char* env = std::getenv("MORVEL_REBUILD_SHAPE");
        const std::string_view name = env ? env : "";
        if (name == "deep") return TreeShape{20, true};
        if (name == "5") return TreeShape{5, false};
        if (name == "50") return TreeShape{50, false};
        if (name.empty() || name == "500") return TreeShape{500, false};
        throw std::runtime_error("MORVEL_REBUILD_SHAPE is 5, 50, 500 or deep");
    }();
    return shape;
}

std::string ShapeNote() {
    return Shape().deep ? "deep tree, 20 a folder" : std::to_string(Shape().perFolder) + " a folder";
}

// The folder (below the tree's root, ending in '/') of folder number `folder`.
std::string FolderPath(int folder) {
    if (!Shape().deep) return "area-" + std::to_string(folder / 10) + "/folder-" + std::to_string(folder) + "/";
    // Folder n's parent is (n - 1) / 2: a binary tree, 2,500 folders about twelve levels deep.
    std::vector<int> chain;
    for (int n = folder; n > 0; n = (n - 1) / 2) chain.push_back(n);
    std::string path = "top/";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "level-" + std::to_string(*it) + "/";
    return path;
}

// The tree as built, or without the copies of the encrypted PDF fixtures.
bool WithoutEncryptedPdfs() {
    const char* corpus = std::getenv("MORVEL_REBUILD_CORPUS");
    return corpus && std::string_view(corpus) == "without-encrypted-pdf";
}

bool IsEncryptedPdf(const std::string& ext, const std::vector<uint8_t>& bytes) {
    static constexpr std::string_view kEncrypt = "/Encrypt";
    if (ext != ".pdf" && ext != ".PDF") return false;
    return std::search(bytes.begin(), bytes.end(), kEncrypt.begin(), kEncrypt.end()) != bytes.end();
}

// The generated tree, removed when the process ends. The fixtures that read
// without failure make the bulk of it, each copied under many names; every
// kDamagedEvery-th document is damaged instead: in turn a fixture that fails
// to read (a broken package, a zip bomb, a file that is no zip) or a good one
// cut to half its length.
struct BenchTree {
    testing_support::TempDir dir;
    std::string root = dir.path() + "/";
    int documents = 0;

    BenchTree() {
        const std::string source = MORVEL_SOURCE_DIR;
        std::vector<std::string> fixtures = app::ListCatalogFiles(source + "/formats/tests/data", true);
        for (const auto& f : app::ListCatalogFiles(source + "/imagemeta/tests/data", true)) fixtures.push_back(f);
        struct Fixture {
            std::string ext;
            std::vector<uint8_t> bytes;
        };
        std::vector<Fixture> good, damaged;
        const formats::ReadOptions options;
        for (const auto& f : fixtures) {
            Fixture x{platform::ExtractFileExt(f), platform::ReadWholeFile(f)};
            if (WithoutEncryptedPdfs() && IsEncryptedPdf(x.ext, x.bytes)) continue;
            bool reads = true;
            try {
                formats::Info info;
                app::ReadMetaData(f, info, options);
            } catch (const std::exception&) {
                reads = false;
            }
            if (reads) {
                Fixture cut = x;
                cut.bytes.resize(cut.bytes.size() / 2);
                damaged.push_back(std::move(cut));
            }
            (reads ? good : damaged).push_back(std::move(x));
        }
        for (int i = 0; i < kDocuments; ++i) {
            const int perFolder = Shape().perFolder;
            const std::string dirPath = root + FolderPath(i / perFolder);
            if (i % perFolder == 0) platform::ForceDirectories(dirPath);
            const bool isDamaged = i % kDamagedEvery == kDamagedEvery - 1;
            const Fixture& f =
                isDamaged ? damaged[size_t(i / kDamagedEvery) % damaged.size()] : good[size_t(i) % good.size()];
            WriteFile(dirPath + "document-" + std::to_string(i) + f.ext, f.bytes);
        }
        documents = kDocuments;
    }

    // A plain write: the tree is scratch data, no need to flush it to the disk.
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
            throw std::runtime_error("cannot write " + path);
    }
};

const BenchTree& Tree() {
    static const auto tree = std::make_unique<BenchTree>();
    return *tree;
}

app::RebuildResult RunOnce(int readers) {
    app::Catalog catalog;
    catalog.SetCategoryOfTag([](const std::string& tag) {
        return !tag.empty() && (tag[0] == 'a' || tag[0] == 'A') ? std::string("starts with a") : std::string();
    });
    return app::BuildCatalog(catalog, Tree().root, app::DocumentRules(), {}, readers);
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Memory {
    double peakMiB = 0, growthMiB = 0;
};

// One rebuild in a forked child: its peak resident memory, and that peak less
// its resident memory at the fork.
Memory MeasureMemory(int readers) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const long atStart = ResidentKiB();
        RunOnce(readers);
        const ssize_t n = ::write(fds[1], &atStart, sizeof atStart);
        ::_exit(n == sizeof atStart ? 0 : 1);
    }
    ::close(fds[1]);
    long atStart = 0;
    const ssize_t n = pid > 0 ? ::read(fds[0], &atStart, sizeof atStart) : 0;
    ::close(fds[0]);
    struct rusage usage {};
    int status = 0;
    if (pid <= 0 || ::wait4(pid, &status, 0, &usage) != pid || status != 0 || n != sizeof atStart) return {};
    return {double(usage.ru_maxrss) / 1024, double(usage.ru_maxrss - atStart) / 1024};
}

// Peak memory of one sequential and one parallel rebuild, each in a child
// forked before this process has run any rebuild itself, so that both start
// from the same state.
struct MemoryFigures {
    Memory sequential, parallel;
};

const MemoryFigures& MemoryOfBothRuns() {
    static const MemoryFigures figures{MeasureMemory(1), MeasureMemory(app::kAllCores)};
    return figures;
}

// The speedup of a plain compute loop on every core over one core, now.
double MachineSpeedup() {
    auto loop = [](uint64_t n) {
        uint64_t x = 1;
        for (uint64_t i = 0; i < n; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
        benchmark::DoNotOptimize(x);
    };
    constexpr uint64_t kSteps = 400'000'000;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    auto timed = [&](unsigned n) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < n; ++t) pool.emplace_back(loop, kSteps / n);
        for (auto& t : pool) t.join();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    return timed(1) / timed(threads);
}

// The documents of the tree as the rebuild lists and keeps them.
std::vector<std::string> ListedDocuments() {
    std::vector<std::string> documents = app::ListCatalogFiles(Tree().root, true);
    std::erase_if(documents, [](const std::string& path) { return app::SkippedByRebuild(Tree().root, path); });
    return documents;
}

// Byte ranges of a file: offset, length.
using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

// The listing, then every listed file opened, its size looked up and the
// ranges that `rangesOf(path, size, ranges)` puts into `ranges` read, each
// with one pread into a buffer of its reading thread, the files handed out
// one at a time, on `threads` threads. Returns the bytes read.
template <class RangesOf>
uint64_t ReadListedFiles(unsigned threads, const RangesOf& rangesOf) {
    const std::vector<std::string> documents = ListedDocuments();
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> total{0};
    auto work = [&] {
        std::vector<uint8_t> buffer;
        Ranges ranges;
        uint64_t bytes = 0;
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < documents.size();) {
            const int fd = ::open(documents[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st;
            ranges.clear();
            if (::fstat(fd, &st) == 0) rangesOf(documents[i], uint64_t(st.st_size), ranges);
            for (const auto& [offset, length] : ranges) {
                if (buffer.size() < length) buffer.resize(length);
                size_t done = 0;
                while (done < length) {
                    const ssize_t n = ::pread(fd, buffer.data() + done, length - done, off_t(offset + done));
                    if (n <= 0) break;
                    done += size_t(n);
                }
                bytes += done;
            }
            ::close(fd);
        }
        total += bytes;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    return total;
}

// The floor: every listed file read whole. Returns the bytes read.
uint64_t ReadWholeFiles(unsigned threads) {
    return ReadListedFiles(threads,
                           [](const std::string&, uint64_t size, Ranges& ranges) { ranges.emplace_back(0, size); });
}

// The floor as the rebuild runs: the listing on a thread of its own, handing
// each folder's files over as it lists them, and `threads` threads reading
// every listed file whole as soon as it is listed, a few files at a time.
// Returns the bytes read.
uint64_t ListAndReadWholeFiles(unsigned threads) {
    std::mutex mutex;
    std::vector<std::string> listed;  // guarded by mutex
    size_t claimed = 0;               // guarded by mutex
    bool done = false;                // guarded by mutex
    std::atomic<uint64_t> total{0};
    std::thread lister([&] {
        platform::ListFilesSorted(
            Tree().root, app::ReadableFileMasks(), true, platform::StaleTemporaries::Keep,
            [&](std::vector<std::string>& files) {
                std::erase_if(files, [](const std::string& path) { return app::SkippedByRebuild(Tree().root, path); });
                std::lock_guard lock(mutex);
                for (std::string& f : files) listed.push_back(std::move(f));
                return true;
            });
        std::lock_guard lock(mutex);
        done = true;
    });
    auto work = [&] {
        std::vector<uint8_t> buffer;
        std::vector<std::string> mine;
        uint64_t bytes = 0;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                const size_t count = std::min<size_t>(8, listed.size() - claimed);
                mine.assign(listed.begin() + ptrdiff_t(claimed), listed.begin() + ptrdiff_t(claimed + count));
                claimed += count;
                if (mine.empty() && done) break;
            }
            if (mine.empty()) {  // the listing is ahead of nothing yet: a short nap, no wake-ups
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            for (const std::string& path : mine) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) continue;
                struct stat st;
                if (::fstat(fd, &st) == 0) {
                    if (buffer.size() < size_t(st.st_size)) buffer.resize(size_t(st.st_size));
                    for (size_t got = 0; got < size_t(st.st_size);) {
                        const ssize_t n = ::pread(fd, buffer.data() + got, size_t(st.st_size) - got, off_t(got));
                        if (n <= 0) break;
                        got += size_t(n);
                    }
                    bytes += uint64_t(st.st_size);
                }
                ::close(fd);
            }
        }
        total += bytes;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    lister.join();
    return total;
}

// Drops the tree's pages from the page cache. The file system is synced
// first: dirty pages (the tree has just been written) would stay in the cache,
// and their write-back would compete with the reads that follow.
void EvictTree() {
    if (const int root = ::open(Tree().root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
        ::syncfs(root);
        ::close(root);
    }
    for (const std::string& path : ListedDocuments()) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Seconds per run of the earlier benchmarks, for the ratios of the later ones
// (the benchmarks run in the order they are registered).
double sequentialSeconds = 0, parallelSeconds = 0, floorSeconds = 0, coldFloorSeconds = 0;
double coldFloorReadersSeconds = 0;  // the cold floor on as many threads as the rebuild's readers

std::string TimeZoneNote() {
    return std::string(std::getenv("TZ") ? "TZ set" : "TZ unset") + ", " + ShapeNote() +
           (WithoutEncryptedPdfs() ? ", without encrypted PDFs" : ", with encrypted PDFs");
}

void BM_Rebuild(benchmark::State& state) {
    const int readers = int(state.range(0));
    const int documents = Tree().documents;
    const MemoryFigures& memory = MemoryOfBothRuns();
    RunOnce(readers);  // warm the page cache and the allocator
    int failures = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const app::RebuildResult r = RunOnce(readers);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.Count != documents) state.SkipWithError("not every document was visited");
        failures = r.Failures;
    }
    const double perRun = seconds / std::max<double>(1, double(state.iterations()));
    const double docsPerSecond = double(documents) / std::max(perRun, 1e-9);
    const Memory& m = readers == 1 ? memory.sequential : memory.parallel;
    state.counters["docs_per_second"] = docsPerSecond;
    state.counters["failures"] = failures;
    state.counters["peak_rss_MB"] = m.peakMiB;
    state.counters["growth_MB"] = m.growthMiB;
    if (readers == 1) {
        sequentialSeconds = perRun;
        state.SetLabel("sequential, " + TimeZoneNote());
    } else {
        parallelSeconds = perRun;
        if (sequentialSeconds > 0) state.counters["speedup"] = sequentialSeconds / perRun;
        state.counters["machine_speedup"] = MachineSpeedup();
        if (memory.sequential.peakMiB > 0) state.counters["peak_ratio"] = m.peakMiB / memory.sequential.peakMiB;
        if (memory.sequential.growthMiB > 0) state.counters["growth_ratio"] = m.growthMiB / memory.sequential.growthMiB;
        state.SetLabel("parallel, " + std::to_string(app::AllCoresReaders()) + " readers, " + TimeZoneNote());
    }
}

// Seconds per run of `read` (a floor: returns the bytes it read), the tree's
// pages evicted before each run when `cold`; `bytes` gets the last run's.
template <class Read>
double FloorSecondsPerRun(benchmark::State& state, bool cold, const Read& read, uint64_t& bytes) {
    double seconds = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            EvictTree();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        bytes = read();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds / std::max<double>(1, double(state.iterations()));
}

// The floor, warm or cold (range 0): the same files read whole, on a thread
// per core (range 1 = 0: the floor the ratios are taken against), or on as
// many threads as the parallel rebuild has readers (range 1 = 1).
void BM_ReadWholeFloor(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const bool asManyAsReaders = state.range(1) != 0;
    const unsigned threads = asManyAsReaders ? app::AllCoresReaders() : Cores();
    ReadWholeFiles(threads);  // warm
    uint64_t bytes = 0;
    const double perRun = FloorSecondsPerRun(
        state, cold, [threads] { return ReadWholeFiles(threads); }, bytes);
    if (!asManyAsReaders)
        (cold ? coldFloorSeconds : floorSeconds) = perRun;
    else if (cold)
        coldFloorReadersSeconds = perRun;
    state.counters["MiB_read"] = double(bytes) / (1 << 20);
    state.counters["docs_per_second"] = double(Tree().documents) / std::max(perRun, 1e-9);
    if (!cold && parallelSeconds > 0) state.counters["over_floor"] = parallelSeconds / perRun;
    state.SetLabel(std::string(cold ? "cold" : "warm") + " floor, " + std::to_string(threads) + " threads");
}

// The floor as the rebuild runs (warm): the listing overlapped with the
// reading of the files whole, on as many threads as the parallel rebuild has
// readers (range 0 = 1) or on a thread per core (range 0 = 0). over_floor is
// the parallel rebuild's time over this floor's.
void BM_ListAndReadFloor(benchmark::State& state) {
    const unsigned threads = state.range(0) != 0 ? app::AllCoresReaders() : Cores();
    ListAndReadWholeFiles(threads);  // warm
    uint64_t bytes = 0;
    const double perRun = FloorSecondsPerRun(
        state, false, [threads] { return ListAndReadWholeFiles(threads); }, bytes);
    state.counters["MiB_read"] = double(bytes) / (1 << 20);
    state.counters["docs_per_second"] = double(Tree().documents) / std::max(perRun, 1e-9);
    if (parallelSeconds > 0) state.counters["over_floor"] = parallelSeconds / perRun;
    state.SetLabel("warm floor, listing overlapped, " + std::to_string(threads) + " threads, " + TimeZoneNote());
}

// The byte ranges the readers read, per path below the tree's folder, from
// the file MORVEL_REBUILD_RANGES names; empty when it is not set.
const std::map<std::string, Ranges>& NeededRanges() {
    static const std::map<std::string, Ranges> ranges = [] {
        std::map<std::string, Ranges> byPath;
        const char* file = std::getenv("MORVEL_REBUILD_RANGES");
        if (!file || !*file) return byPath;
        std::ifstream in(file);
        if (!in) throw std::runtime_error(std::string("cannot read ") + file);
        std::string path;
        uint64_t offset = 0, length = 0;
        while (in >> path >> offset >> length) byPath[path].emplace_back(offset, length);
        return byPath;
    }();
    return ranges;
}

// The floor of only what the readers read: of every listed file the ranges
// the readers read of it (a file of which they read nothing only opened and
// looked at). Returns the bytes read.
uint64_t ReadNeededRanges(unsigned threads) {
    const size_t rootLength = Tree().root.size();
    return ReadListedFiles(threads, [&](const std::string& path, uint64_t, Ranges& ranges) {
        const auto it = NeededRanges().find(path.substr(rootLength));
        if (it != NeededRanges().end()) ranges = it->second;
    });
}

double coldNeededFloorSeconds = 0;

// The cold floor of only the ranges the readers read, on a thread per core.
void BM_ReadNeededFloor(benchmark::State& state) {
    if (NeededRanges().empty()) {
        state.SkipWithError("MORVEL_REBUILD_RANGES names no ranges (scripts/rebuild_ranges writes them)");
        for (auto _ : state) {}
        return;
    }
    size_t files = 0;
    for (const std::string& path : ListedDocuments()) files += NeededRanges().count(path.substr(Tree().root.size()));
    uint64_t bytes = 0;
    const double perRun = FloorSecondsPerRun(
        state, true, [] { return ReadNeededRanges(Cores()); }, bytes);
    coldNeededFloorSeconds = perRun;
    state.counters["MiB_read"] = double(bytes) / (1 << 20);
    state.counters["files_with_ranges"] = double(files);
    state.counters["docs_per_second"] = double(Tree().documents) / std::max(perRun, 1e-9);
    state.SetLabel("cold floor of the ranges the readers read, " + std::to_string(Cores()) + " threads, " +
                   TimeZoneNote());
}

// Tells perf (perf record --control fifo:<fifo>) to start or stop recording.
void PerfControl(const char* command) {
    const char* fifo = std::getenv("MORVEL_PERF_CONTROL");
    if (!fifo || !*fifo) return;
    if (FILE* f = std::fopen(fifo, "w")) {
        std::fputs(command, f);
        std::fclose(f);
    }
}

// One sequential rebuild, nothing else: what scripts/rebuild_ranges traces;
// or (MORVEL_REBUILD_TRACE=all:N) N rebuilds on every core for a profile.
void BM_RebuildForTrace(benchmark::State& state) {
    const std::string_view mode = std::getenv("MORVEL_REBUILD_TRACE");
    const bool allCores = mode.starts_with("all:");
    const int runs = allCores ? std::max(1, std::atoi(mode.data() + 4)) : 1;
    Tree();
    for (auto _ : state) {
        PerfControl("enable\n");
        for (int i = 0; i < runs; ++i) {
            const app::RebuildResult r = RunOnce(allCores ? app::kAllCores : 1);
            if (r.Count != Tree().documents) state.SkipWithError("not every document was visited");
        }
        PerfControl("disable\n");
    }
    state.SetLabel("tree " + Tree().root + (allCores ? ", " + std::to_string(runs) + " runs on every core" : ""));
}

// The parallel rebuild with a cold page cache, against the cold floor.
void BM_RebuildCold(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EvictTree();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const app::RebuildResult r = RunOnce(app::kAllCores);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.Count != Tree().documents) state.SkipWithError("not every document was visited");
    }
    const double perRun = seconds / std::max<double>(1, double(state.iterations()));
    state.counters["docs_per_second"] = double(Tree().documents) / std::max(perRun, 1e-9);
    if (coldFloorSeconds > 0) state.counters["over_floor"] = perRun / coldFloorSeconds;
    if (coldNeededFloorSeconds > 0) state.counters["over_needed_floor"] = perRun / coldNeededFloorSeconds;
    if (coldFloorReadersSeconds > 0) state.counters["over_floor_as_many_threads"] = perRun / coldFloorReadersSeconds;
    state.SetLabel("cold, parallel, " + TimeZoneNote());
}

}  // namespace

BENCHMARK(BM_Rebuild)
    ->ArgName("readers")
    ->Arg(1)
    ->Arg(app::kAllCores)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ListAndReadFloor)
    ->ArgName("as_many_threads_as_readers")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadWholeFloor)
    ->ArgNames({"cold", "as_many_threads_as_readers"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
[[maybe_unused]] const bool kOptionalBenchmarks = [] {
    if (std::getenv("MORVEL_REBUILD_RANGES"))
        benchmark::RegisterBenchmark("BM_ReadNeededFloor/cold:1", BM_ReadNeededFloor)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    if (std::getenv("MORVEL_REBUILD_TRACE"))
        benchmark::RegisterBenchmark("BM_RebuildForTrace", BM_RebuildForTrace)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();
BENCHMARK(BM_RebuildCold)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
