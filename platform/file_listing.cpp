// Listing the files of folders by masks, as they come or sorted while the
// listing goes on (platform/file_listing.h).

#include "platform/file_listing.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/file_ops_parts.h"
#include "platform/open_folder.h"
#include "platform/text_compare.h"
#include "platform/text_order.h"

namespace platform {

using namespace file_detail;

namespace {

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// `name` against a mask already in lower case, without regard to the case of
// the name. Iterative wildcard match with one backtrack point: linear in practice.
bool MatchesLoweredMask(std::string_view name, std::string_view mask) {
    size_t i = 0, j = 0, star = std::string::npos, mark = 0;
    while (i < name.size()) {
        if (j < mask.size() && (mask[j] == '?' || mask[j] == LowerByte(name[i]))) {
            ++i;
            ++j;
        } else if (j < mask.size() && mask[j] == '*') {
            star = j++;
            mark = i;
        } else if (star != std::string::npos) {
            j = star + 1;
            i = ++mark;
        } else
            return false;
    }
    while (j < mask.size() && mask[j] == '*') ++j;
    return j == mask.size();
}

// The masks of a listing, each put in lower case once rather than for every name.
class LoweredMasks {
public:
    explicit LoweredMasks(const std::vector<std::string>& masks) {
        for (const std::string& m : masks) masks_.push_back(LowerAscii(m));
    }
    bool Match(std::string_view name) const {
        return std::any_of(masks_.begin(), masks_.end(),
                           [&](const std::string& m) { return MatchesLoweredMask(name, m); });
    }

private:
    std::vector<std::string> masks_;
};

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    return MatchesLoweredMask(name, LowerAscii(mask));
}

namespace {

using SeenFolders = std::set<std::pair<dev_t, ino_t>>;

// The files of a folder that match, and its subfolders when the listing goes
// into them; nothing when it cannot be read.
void ReadFolder(const std::string& dir, const LoweredMasks& masks, bool recursive, StaleTemporaries stale,
                std::vector<std::string>& files, std::vector<std::string>& subdirs) {
    OpenFolder d(dir);
    if (!d.isOpen()) return;
    while (const dirent* e = d.next()) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string full = dir + "/";
        full += name;
        if (stale == StaleTemporaries::Remove)
            if (const pid_t writer = WriterOfTemporaryName(name); writer != 0 && RemoveIfStale(full, writer)) continue;
        if (full.size() >= PATH_MAX) continue;  // a path the system cannot look up
        const bool matches = masks.Match(name);
        // The entry's type spares the lookups of regular files and folders: a
        // regular file (no link) is listed when it matches, a folder goes on
        // the list of subfolders (its own listing looks it up). Links, and
        // entries of a file system that gives no type, are looked up from the
        // folder rather than by the whole path.
        if (e->d_type == DT_REG) {
            if (matches) files.push_back(std::move(full));
            continue;
        }
        if (e->d_type == DT_DIR) {
            if (recursive) subdirs.push_back(std::move(full));
            continue;
        }
        struct stat st;
        if (::fstatat(d.descriptor(), e->d_name, &st, 0) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (recursive) subdirs.push_back(std::move(full));
        } else if (S_ISREG(st.st_mode) && matches) {
            files.push_back(std::move(full));
        }
    }
}

// The identity of a folder (device, inode); false when it cannot be looked up.
bool FolderIdentity(const std::string& dir, std::pair<dev_t, ino_t>& identity) {
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0) return false;
    identity = {dst.st_dev, dst.st_ino};
    return true;
}

// One folder of a listing: its files that match, and its subfolders when the
// listing goes into them. Nothing when the folder was listed before (reached
// again through a link) or cannot be read.
void ListFolder(const std::string& dir, const LoweredMasks& masks, bool recursive, StaleTemporaries stale,
                SeenFolders& seen, std::vector<std::string>& files, std::vector<std::string>& subdirs) {
    std::pair<dev_t, ino_t> identity;
    if (!FolderIdentity(dir, identity) || !seen.insert(identity).second) return;
    ReadFolder(dir, masks, recursive, stale, files, subdirs);
}

void ListInto(const std::string& dir, const LoweredMasks& masks, bool recursive, StaleTemporaries stale,
              SeenFolders& seen, std::vector<std::string>& out) {
    std::vector<std::string> subdirs;
    ListFolder(dir, masks, recursive, stale, seen, out, subdirs);
    for (const auto& s : subdirs) ListInto(s, masks, recursive, stale, seen, out);
}

std::string ListingBase(const std::string& dir) {
    std::string base = dir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

// The primary part of a text's compare key (platform::CompareKey): the base
// letters, folded, in which TextSortsBefore orders texts first.
std::string PrimaryKey(std::string_view text) {
    std::string key = CompareKey(text);
    if (const size_t zero = key.find('\0'); zero != std::string::npos) key.resize(zero);
    return key;
}

// True when every text whose primary key begins with `bound` sorts after
// `text`: their keys differ inside `bound`, the text's being lower there, or
// the text's key ends first.
bool SortsBeforeAllUnder(std::string_view text, std::string_view bound) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string made;
    if (!ascii) made = PrimaryKey(text);
    const size_t size = ascii ? text.size() : made.size();
    const size_t n = std::min(size, bound.size());
    for (size_t i = 0; i < n; ++i) {
        const auto k = static_cast<unsigned char>(ascii ? LowerByte(text[i]) : made[i]);
        const auto b = static_cast<unsigned char>(bound[i]);
        if (k != b) return k < b;
    }
    return size < bound.size();
}

}  // namespace

std::vector<std::string> ListFiles(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                                   StaleTemporaries stale) {
    SeenFolders seen;
    std::vector<std::string> out;
    ListInto(ListingBase(dir), LoweredMasks(masks), recursive, stale, seen, out);
    return out;
}

namespace {

constexpr size_t kNoJob = size_t(-1);

// A folder still to be listed: its path, the primary key of its path with
// "/" (below which all its files sort), and its job when a pool lists it.
struct FolderToList {
    std::string path, bound;
    size_t job = kNoJob;
};

// What listing one folder found: its files in the order of TextSortsBefore
// and its subfolders in the order they are to be listed, last first.
struct FolderContents {
    bool found = false;  // the folder could be looked up
    std::pair<dev_t, ino_t> identity{};
    bool listedBefore = false;  // a pool met it before under another path, and did not list it again
    std::vector<std::string> files;
    std::vector<FolderToList> subfolders;
    std::exception_ptr failed;
};

// The folder's files and subfolders, sorted (the folder's identity is looked up before).
void ReadSorted(const std::string& dir, const LoweredMasks& masks, bool recursive, StaleTemporaries stale,
                FolderContents& out) {
    std::vector<std::string> files, subdirs;
    ReadFolder(dir, masks, recursive, stale, files, subdirs);
    const std::vector<std::string_view> views(files.begin(), files.end());
    out.files.reserve(files.size());
    for (uint32_t i : CompareTextOrder(views)) out.files.push_back(std::move(files[i]));
    out.subfolders.reserve(subdirs.size());
    for (std::string& s : subdirs) {
        std::string bound = PrimaryKey(s + "/");
        out.subfolders.push_back({std::move(s), std::move(bound)});
    }
    std::sort(out.subfolders.begin(), out.subfolders.end(),
              [](const FolderToList& a, const FolderToList& b) { return a.bound > b.bound; });
}

// Threads that list the folders of a tree ahead of the in-order merge: each
// folder's subfolders are listed as soon as they are found, the first of them
// first, so that the merge rarely waits. A folder met a second time (through
// a link) is not listed again here; which of its paths the merge keeps is the
// merge's choice. A waiting thread is woken only for a folder no other woken
// thread will take, the merge only for the folder it waits for.
class FolderPool {
public:
    FolderPool(const LoweredMasks& masks, bool recursive, StaleTemporaries stale, unsigned threads)
            : masks_(masks), recursive_(recursive), stale_(stale) {
        for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
    }
    ~FolderPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        folderAdded_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    FolderPool(const FolderPool&) = delete;
    FolderPool& operator=(const FolderPool&) = delete;

    size_t Submit(std::string path) {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(path), false, {}});
        pending_.push_back(jobs_.size() - 1);
        const size_t wake = ThreadsToWake(0);
        for (size_t k = 0; k < wake; ++k) folderAdded_.notify_one();
        return jobs_.size() - 1;
    }

    // What the folder of `job` holds, once listed.
    FolderContents Take(size_t job) {
        std::unique_lock lock(mutex_);
        waitsFor_ = job;
        folderListed_.wait(lock, [&] { return jobs_[job].done; });
        waitsFor_ = kNoJob;
        return std::move(jobs_[job].contents);
    }

private:
    struct Job {
        std::string path;
        bool done = false;
        FolderContents contents;
    };

    // Waiting threads to wake for the folders pending (under the lock), the
    // calling thread going on with `self` of them.
    size_t ThreadsToWake(size_t self) {
        const size_t open = pending_.size() > self + wakeups_ ? pending_.size() - self - wakeups_ : 0;
        const size_t wake = std::min(idle_, open);
        idle_ -= wake;
        wakeups_ += wake;
        return wake;
    }

    void List(const std::string& path, FolderContents& out) {
        out.found = FolderIdentity(path, out.identity);
        if (!out.found) return;
        {
            std::lock_guard lock(mutex_);
            out.listedBefore = !seen_.insert(out.identity).second;
        }
        if (!out.listedBefore) ReadSorted(path, masks_, recursive_, stale_, out);
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!stop_ && pending_.empty()) {
                ++idle_;
                folderAdded_.wait(lock, [this] { return wakeups_ > 0 || stop_; });
                if (wakeups_ > 0)
                    --wakeups_;
                else
                    --idle_;
            }
            if (stop_) return;
            const size_t job = pending_.back();
            pending_.pop_back();
            const std::string& path = jobs_[job].path;  // a deque's elements stay where they are
            lock.unlock();
            FolderContents contents;
            try {
                List(path, contents);
            } catch (...) {
                contents.failed = std::current_exception();
            }
            lock.lock();
            Done(job, std::move(contents));
        }
    }

    // Hands a listed folder over and queues its subfolders (under the lock).
    void Done(size_t job, FolderContents contents) {
        for (FolderToList& sub : contents.subfolders) {
            jobs_.push_back({sub.path, false, {}});
            sub.job = jobs_.size() - 1;
            pending_.push_back(sub.job);  // the first to list is the last, taken next
        }
        jobs_[job].contents = std::move(contents);
        jobs_[job].done = true;
        if (waitsFor_ == job) folderListed_.notify_one();
        const size_t wake = ThreadsToWake(1);
        for (size_t k = 0; k < wake; ++k) folderAdded_.notify_one();
    }

    const LoweredMasks& masks_;
    const bool recursive_;
    const StaleTemporaries stale_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;  // guards everything below
    std::condition_variable folderAdded_, folderListed_;
    std::deque<Job> jobs_;
    std::vector<size_t> pending_;  // jobs not yet taken by a thread, the next last
    SeenFolders seen_;
    size_t idle_ = 0, wakeups_ = 0, waitsFor_ = kNoJob;
    bool stop_ = false;
};

// Threads that list folders for a sorted listing: a few, beside the readers
// that usually take what it lists.
unsigned ListingThreads() { return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u); }

// The contents of the next folder in the merge's order, or nothing when it
// was listed before (by the merge) or cannot be looked up.
FolderContents NextFolder(const FolderToList& folder, FolderPool* pool, SeenFolders& seen, const LoweredMasks& masks,
                          bool recursive, StaleTemporaries stale) {
    FolderContents c;
    if (folder.job != kNoJob) {
        c = pool->Take(folder.job);
        if (c.failed) std::rethrow_exception(c.failed);
        if (!c.found || !seen.insert(c.identity).second) return {};
        if (!c.listedBefore) return c;
        c = {};  // the pool met it first under another path: listed here under this one
    } else if (!FolderIdentity(folder.path, c.identity) || !seen.insert(c.identity).second) {
        return {};
    }
    ReadSorted(folder.path, masks, recursive, stale, c);
    return c;
}

// The files found and not yet handed out, in runs each sorted in itself,
// merged through a heap ordered by each run's next file; and the bounds of
// the folders still to be listed.
class SortedRuns {
public:
    void AddBound(const std::string& bound) { bounds_.insert(bound); }
    void EndBound(const std::string& bound) {
        if (!bound.empty()) bounds_.erase(bounds_.find(bound));
    }
    void Add(std::vector<std::string> files) {
        if (files.empty()) return;
        size_t r;
        if (freeRuns_.empty()) {
            r = runs_.size();
            runs_.emplace_back();
        } else {
            r = freeRuns_.back();
            freeRuns_.pop_back();
        }
        runs_[r] = {std::move(files), 0};
        heap_.push_back(r);
        std::push_heap(heap_.begin(), heap_.end(), Later{runs_});
    }
    // Moves into `batch`, in order, every file that sorts before every path
    // below the folders still to be listed.
    void TakeReady(std::vector<std::string>& batch) {
        while (!heap_.empty()) {
            Run& run = runs_[heap_.front()];
            if (!bounds_.empty() && !SortsBeforeAllUnder(run.files[run.next], *bounds_.begin())) break;
            std::pop_heap(heap_.begin(), heap_.end(), Later{runs_});
            const size_t r = heap_.back();
            heap_.pop_back();
            batch.push_back(std::move(runs_[r].files[runs_[r].next++]));
            if (runs_[r].next < runs_[r].files.size()) {
                heap_.push_back(r);
                std::push_heap(heap_.begin(), heap_.end(), Later{runs_});
            } else {
                runs_[r].files.clear();
                freeRuns_.push_back(r);
            }
        }
    }

private:
    struct Run {
        std::vector<std::string> files;
        size_t next = 0;
    };
    // Orders the heap by each run's next file, the least on top.
    struct Later {
        const std::vector<Run>& runs;
        bool operator()(size_t a, size_t b) const {
            return TextSortsBefore(runs[b].files[runs[b].next], runs[a].files[runs[a].next]);
        }
    };
    std::vector<Run> runs_;
    std::vector<size_t> heap_, freeRuns_;
    std::multiset<std::string> bounds_;
};

}  // namespace

void ListFilesSorted(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                     StaleTemporaries stale, const std::function<bool(std::vector<std::string>& files)>& found) {
    // The folders are merged depth first, each one's subfolders in the order
    // of their paths, so that the files mostly come in their final order. A
    // file is handed out once it is the first in that order of the files found
    // and not handed out, and sorts before every path below the folders still
    // to be listed: each such folder is held as the primary key of its path
    // with "/", and a file whose key is lower inside the least of those keys
    // sorts before anything found later. Below the first folder a pool lists
    // the folders ahead of the merge (which then mostly finds them listed);
    // the merge alone decides which path of a folder reached twice is kept.
    const LoweredMasks lowered(masks);
    SeenFolders seen;
    std::optional<FolderPool> pool;
    if (recursive) pool.emplace(lowered, recursive, stale, ListingThreads());
    const std::string base = ListingBase(dir);
    std::vector<FolderToList> toList{{base, {}, pool ? pool->Submit(base) : kNoJob}};
    SortedRuns runs;
    std::vector<std::string> batch;
    while (!toList.empty()) {
        const FolderToList folder = std::move(toList.back());
        toList.pop_back();
        runs.EndBound(folder.bound);
        FolderContents contents = NextFolder(folder, pool ? &*pool : nullptr, seen, lowered, recursive, stale);
        for (FolderToList& sub : contents.subfolders) {
            runs.AddBound(sub.bound);
            toList.push_back(std::move(sub));
        }
        runs.Add(std::move(contents.files));
        batch.clear();
        runs.TakeReady(batch);
        if (!batch.empty() && !found(batch)) return;
    }
}

}  // namespace platform
