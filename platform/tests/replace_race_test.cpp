// A replacement that races another program saving the same file: another
// process renames a newer version over the document at every moment of
// Morvel's write, and no newer version is ever lost.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "platform/safe_replace.h"
#include "testing/child_process.h"
#include "testing/temp_dir.h"

using namespace platform;
using testing_support::TempDir;

namespace {

int64_t NowNs() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// What the two processes share: the race the other program is to run and
// the last one it ran. Both wait by spinning, so that the other program's
// rename follows a start within a microsecond.
struct RaceBoard {
    std::atomic<int64_t> start{0};  // race number to run (from 1); negative: stop
    std::atomic<int64_t> delayNs{0};
    std::atomic<int64_t> againNs{-1};  // a second save this long after the first; negative: none
    std::atomic<int64_t> ran{0};
};
static_assert(std::atomic<int64_t>::is_always_lock_free);

// Shared memory of the test process and its child.
class SharedBoard {
public:
    SharedBoard() {
        void* p = ::mmap(nullptr, sizeof(RaceBoard), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        board_ = p == MAP_FAILED ? nullptr : new (p) RaceBoard;
    }
    ~SharedBoard() {
        if (board_) ::munmap(board_, sizeof(RaceBoard));
    }
    RaceBoard* get() const { return board_; }

private:
    RaceBoard* board_;
};

std::string NewerVersion(int64_t race, bool again) {
    return "newer version " + std::to_string(race) + (again ? ", saved again" : "");
}

bool WriteFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::close(fd) == 0;
}

void WaitNs(int64_t ns) {
    const int64_t until = NowNs() + ns;
    while (NowNs() < until) {}
}

// Another program that saves the document as editors do: it writes its
// version beside it and renames it over the document, at a start the test
// gives and after the delay it names; in some races it saves again.
int OtherProgram(RaceBoard& board, const std::string& document) {
    const std::string newer = document + ".saving", again = document + ".saving-again";
    for (int64_t race = 1;; ++race) {
        if (!WriteFile(newer, NewerVersion(race, false)) || !WriteFile(again, NewerVersion(race, true))) return 2;
        int64_t start;
        const int64_t waitUntil = NowNs() + 60'000'000'000;
        while ((start = board.start.load()) != race) {
            if (start < 0) return ::unlink(newer.c_str()) == 0 && ::unlink(again.c_str()) == 0 ? 0 : 5;
            if (NowNs() > waitUntil) return 3;
        }
        const int64_t secondAfter = board.againNs.load();
        WaitNs(board.delayNs.load());
        if (::rename(newer.c_str(), document.c_str()) != 0) return 4;
        if (secondAfter >= 0) {
            WaitNs(secondAfter);
            if (::rename(again.c_str(), document.c_str()) != 0) return 4;
        }
        board.ran.store(race);
    }
}

// The race the writer is in, for the step hook that starts it at the replace.
RaceBoard* gBoard = nullptr;
std::string gDocument;
int64_t gRaceAtReplace = 0;
int64_t gDelayAtReplace = 0;

int StartRaceAtReplace(FileStep step, const std::string& path) {
    if (step == FileStep::Replacing && gRaceAtReplace != 0 && path == gDocument) {
        gBoard->delayNs.store(gDelayAtReplace);
        gBoard->start.store(std::exchange(gRaceAtReplace, 0));
    }
    return 0;
}

// One write as a document writer makes it: the version read, a new one
// made from it, replaced only over the version read. True when it replaced.
bool WriteFromVersionRead(const std::string& document, const std::function<void()>& afterRead = {}) {
    const FileIdentity read = IdentityOf(document);
    const std::string text = testing_support::ReadText(document);
    if (afterRead) afterRead();
    AtomicFileWriter writer(document);
    writer.write("Morvel's version of " + text);
    writer.replaceOnlyUnchanged(read);
    try {
        writer.commit();
        return true;
    } catch (const FileChangedError&) {
        return false;
    }
}

}  // namespace

// 2,000 races. Half start with the write and spread the other program's
// rename over the whole write (the writer's temporary file, its bytes, its
// flush, the check and the replace); half start as the new version is about
// to replace the document and spread it over the microseconds of the replace
// itself. In half of each, the other program saves a second time right after
// the first, while Morvel may be putting its first version back. Whatever
// the moment, the document then holds the other program's last version:
// either Morvel's write refused ("changed by another program"), or it came
// first and the newer version replaced it. No temporary file stays.
TEST(ReplaceRace, ANewerVersionRenamedOverTheDocumentDuringAWriteIsNeverLost) {
    // On a memory file system where there is one: the flush there costs
    // nothing, and 2,000 writes take a few seconds.
    struct stat shm {};
    const bool inMemory = ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && ::access("/dev/shm", W_OK) == 0;
    const TempDir dir = inMemory ? TempDir("/dev/shm") : TempDir();
    const std::string document = dir.file("report.docx");
    testing_support::WriteText(document, "the first version");

    // How long one write takes here, undisturbed.
    const int64_t began = NowNs();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteFromVersionRead(document));
    const int64_t writeNs = std::max<int64_t>((NowNs() - began) / 20, 1000);

    SharedBoard shared;
    ASSERT_NE(shared.get(), nullptr);
    RaceBoard& board = *shared.get();
    testing_support::ChildProcess other([&] { return OtherProgram(board, document); });
    ASSERT_TRUE(other.started());
    gBoard = &board;
    gDocument = document;
    SetFileStepHook(StartRaceAtReplace);

    constexpr int kRaces = 2000;
    int lost = 0, replaced = 0, refused = 0;
    std::string firstLoss;
    for (int64_t race = 1; race <= kRaces; ++race) {
        const int64_t step = race / 2;
        const bool savedAgain = race % 4 >= 2;
        board.againNs.store(savedAgain ? step * 53 % 100 * 100 : -1);  // 0 to 10 microseconds later
        const auto start = [&] {
            if (race % 2 == 0) {
                board.delayNs.store(step * 131 % 100 * (writeNs * 12 / 10) / 100);
                board.start.store(race);
            } else {
                gDelayAtReplace = step * 37 % 100 * 300;  // 0 to 30 microseconds
                gRaceAtReplace = race;
            }
        };
        (WriteFromVersionRead(document, start) ? replaced : refused) += 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (board.ran.load() != race && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_EQ(board.ran.load(), race) << "the other program stopped";
        const std::string now = testing_support::ReadText(document);
        if (now != NewerVersion(race, savedAgain) && lost++ == 0)
            firstLoss = "race " + std::to_string(race) + ": the document holds \"" + now + "\"";
    }
    SetFileStepHook(nullptr);
    board.start.store(-1);
    EXPECT_EQ(other.Wait(), 0);

    EXPECT_EQ(lost, 0) << "newer versions lost in " << kRaces << " races; " << firstLoss;
    // Both outcomes came about: the races fell before and after the replace.
    EXPECT_GT(replaced, 0);
    EXPECT_GT(refused, 0);
    std::vector<std::string> names;
    for (const auto& p : ListFiles(dir.path(), {"*"}, false)) names.push_back(ExtractFileName(p));
    EXPECT_EQ(names, std::vector<std::string>{"report.docx"});
}
