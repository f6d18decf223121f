// Listing the files of folders by masks, as they come or sorted while the
// listing goes on (platform/file_listing.h).

#include "platform/file_listing.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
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

// One folder of a listing: its files that match, and its subfolders when the
// listing goes into them. Nothing when the folder was listed before (reached
// again through a link) or cannot be read.
void ListFolder(const std::string& dir, const LoweredMasks& masks, bool recursive, StaleTemporaries stale,
                SeenFolders& seen, std::vector<std::string>& files, std::vector<std::string>& subdirs) {
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0 || !seen.insert({dst.st_dev, dst.st_ino}).second) return;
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

void ListFilesSorted(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                     StaleTemporaries stale, const std::function<bool(std::vector<std::string>& files)>& found) {
    // The folders are listed depth first, each one's subfolders in the order
    // of their paths, so that the files mostly come in their final order. A
    // file is handed out once it is the first in that order of the files found
    // and not handed out, and sorts before every path below the folders still
    // to be listed: each such folder is held as the primary key of its path
    // with "/", and a file whose key is lower inside the least of those keys
    // sorts before anything found later.
    const LoweredMasks lowered(masks);
    SeenFolders seen;
    struct Folder {
        std::string path, bound;
    };
    std::vector<Folder> toList{{ListingBase(dir), {}}};
    std::multiset<std::string> bounds;
    // The files found and not handed out: runs sorted in themselves, merged
    // through a heap ordered by each run's next file.
    struct Run {
        std::vector<std::string> files;
        size_t next = 0;
    };
    std::vector<Run> runs;
    auto later = [&](size_t a, size_t b) {
        return TextSortsBefore(runs[b].files[runs[b].next], runs[a].files[runs[a].next]);
    };
    std::vector<size_t> heap, freeRuns;
    std::vector<std::string> batch, files, subdirs;
    while (!toList.empty()) {
        const Folder folder = std::move(toList.back());
        toList.pop_back();
        if (!folder.bound.empty()) bounds.erase(bounds.find(folder.bound));
        files.clear();
        subdirs.clear();
        ListFolder(folder.path, lowered, recursive, stale, seen, files, subdirs);
        // The subfolders go on the stack last first, so that the first is listed next.
        std::vector<Folder> next;
        next.reserve(subdirs.size());
        for (std::string& s : subdirs) {
            std::string bound = PrimaryKey(s + "/");
            bounds.insert(bound);
            next.push_back({std::move(s), std::move(bound)});
        }
        std::sort(next.begin(), next.end(), [](const Folder& a, const Folder& b) { return a.bound > b.bound; });
        for (Folder& f : next) toList.push_back(std::move(f));
        if (!files.empty()) {
            const std::vector<std::string_view> views(files.begin(), files.end());
            const std::vector<uint32_t> order = CompareTextOrder(views);
            size_t r;
            if (freeRuns.empty()) {
                r = runs.size();
                runs.emplace_back();
            } else {
                r = freeRuns.back();
                freeRuns.pop_back();
            }
            runs[r].files.clear();
            runs[r].next = 0;
            runs[r].files.reserve(order.size());
            for (uint32_t i : order) runs[r].files.push_back(std::move(files[i]));
            heap.push_back(r);
            std::push_heap(heap.begin(), heap.end(), later);
        }
        batch.clear();
        while (!heap.empty()) {
            Run& run = runs[heap.front()];
            if (!bounds.empty() && !SortsBeforeAllUnder(run.files[run.next], *bounds.begin())) break;
            std::pop_heap(heap.begin(), heap.end(), later);
            const size_t r = heap.back();
            heap.pop_back();
            batch.push_back(std::move(runs[r].files[runs[r].next++]));
            if (runs[r].next < runs[r].files.size()) {
                heap.push_back(r);
                std::push_heap(heap.begin(), heap.end(), later);
            } else {
                runs[r].files.clear();
                freeRuns.push_back(r);
            }
        }
        if (!batch.empty() && !found(batch)) return;
    }
}

}  // namespace platform
