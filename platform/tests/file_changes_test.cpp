// Files that another program changes while they are read or before they are
// replaced, moves that cannot remove their source, and the temporary files
// that interrupted writes leave behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "platform/file_listing.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "testing/temp_dir.h"
#include "testing/unprivileged.h"

using namespace platform;
using testing_support::TempDir;

namespace {

// What another program does to a file.
enum class Change { None, CutToNothing, CutToHalf, RewrittenInPlace, Replaced, Removed };

// Labels for SCOPED_TRACE, so a failure names the change it was made under.
const char* NameOf(Change c) {
    switch (c) {
        case Change::None: return "unchanged";
        case Change::CutToNothing: return "cut to nothing";
        case Change::CutToHalf: return "cut to half";
        case Change::RewrittenInPlace: return "rewritten in place";
        case Change::Replaced: return "replaced";
        case Change::Removed: return "removed";
    }
    return "?";
}

// Makes `change` to the file at `path` as another program would. stat comes first, so the halving
// and the later time can use the old size and time. ASSERT failures here return from Apply only.
void Apply(Change change, const std::string& path) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    switch (change) {
        case Change::None: break;
        case Change::CutToNothing: ASSERT_EQ(::truncate(path.c_str(), 0), 0); break;
        // For example, 100000 bytes become 50000.
        case Change::CutToHalf: ASSERT_EQ(::truncate(path.c_str(), st.st_size / 2), 0); break;
        case Change::RewrittenInPlace: {
            // Same size, other bytes, and a later time, as an editor saving in place leaves it.
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, "changed", 7, 0), 7);
            // The access time is left as it is (UTIME_OMIT), and the modification time becomes one
            // second later, so a check of size and time sees the change even though the size stays
            // the same.
            const timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
            ASSERT_EQ(::futimens(fd, times), 0);
            ::close(fd);
            break;
        }
        case Change::Replaced: {
            const std::string newer = path + ".newer";
            testing_support::WriteText(newer, "a newer version");
            // The path now names another file, with other contents and another size.
            ASSERT_EQ(::rename(newer.c_str(), path.c_str()), 0);
            break;
        }
        case Change::Removed: ASSERT_EQ(::unlink(path.c_str()), 0); break;
    }
}

// The change a test makes right after the file was opened for reading, or
// right before a new version replaces it.
std::string gPath;
// Set by ChangedBy and read by ChangeAtStep.
Change gChange = Change::None;
FileStep gAtStep = FileStep::OpenedForReading;
// A file system without the exchange of two files: the exchange fails as it does there.
bool gNoExchange = false;

// The hook Morvel's file code calls at each FileStep. EINVAL at Exchanging stands for a file
// system without the exchange; at the chosen step and path the change is made once. 0 is returned
// otherwise.
int ChangeAtStep(FileStep step, const std::string& path) {
    if (step == FileStep::Exchanging && gNoExchange) return EINVAL;
    if (step == gAtStep && path == gPath) {
        Apply(gChange, path);
        gChange = Change::None;  // once
    }
    return 0;
}

// Installs ChangeAtStep for its lifetime and sets the globals it reads, so only one may exist at a
// time. The destructor removes the hook and clears the no-exchange flag, so later tests run
// without either.
class ChangedBy {
public:
    ChangedBy(FileStep step, const std::string& path, Change change, bool noExchange = false) {
        gAtStep = step;
        gPath = path;
        gChange = change;
        gNoExchange = noExchange;
        SetFileStepHook(ChangeAtStep);
    }
    ~ChangedBy() {
        SetFileStepHook(nullptr);
        gNoExchange = false;
    }
};

void WriteFileOfSize(const std::string& path, size_t size) {
    std::vector<uint8_t> bytes(size);
    // Bytes 1, 2, 3 and so on, wrapping at 256, so the file has no long runs of a single value.
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    testing_support::WriteBytes(path, bytes);
}

// Touches every byte, as a parser that walks the whole file does.
uint64_t Sum(std::span<const uint8_t> data) { return std::accumulate(data.begin(), data.end(), uint64_t(0)); }

// A process id that names no running process: that of a child that has ended.
pid_t EndedProcess() {
    // The child exits at once and is reaped, so its pid names no running process unless the system
    // hands that pid out again.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::string TemporaryName(const std::string& file, pid_t pid, const std::string& random = "abcdefghij") {
    // Builds the name of a temporary file for `file`, e.g. ".a.pdf.~morvel-4242-abcdefghij.tmp",
    // in the pattern the tests below expect IsTemporaryFileName to accept.
    return "." + file + ".~morvel-" + std::to_string(pid) + "-" + random + ".tmp";
}

// A file written as another program writes it (not through Morvel's writer,
// whose first write in a folder would look for leftovers there).
void Plant(const std::string& path, const std::string& text) {
    // O_TRUNC with mode 0600 gives a new or emptied file holding exactly `text`.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
}

std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    // All names in the folder, without recursion, including those that start with a dot, as the
    // expectations below show. Sorting makes the comparison independent of listing order.
    for (const auto& p : ListFiles(dir, {"*"}, false)) names.push_back(ExtractFileName(p));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// For each size and each change, the hook changes the file just after it is opened. An unchanged
// file must read whole with the right sum; a removal must surface as IoError with ENOENT; every
// other change must surface as FileChangedError.
TEST(FileChanges, AFileChangedWhileItIsReadIsAReadFailureNeverACrash) {
    struct Expect {
        Change change;
        bool changedError;  // FileChangedError; otherwise, for a change, IoError with ENOENT
    };
    const Expect cases[] = {
        {Change::None, false},     {Change::CutToNothing, true},
        {Change::CutToHalf, true}, {Change::RewrittenInPlace, true},
        {Change::Replaced, true},  {Change::Removed, false},
    };
    // Several MiB are mapped; a small file is read into memory.
    for (const size_t size : {size_t(6) << 20, size_t(100000)}) {
        for (const Expect& c : cases) {
            SCOPED_TRACE(std::string(NameOf(c.change)) + ", " + std::to_string(size) + " bytes");
            TempDir dir;
            const std::string path = dir.file("document.pdf");
            WriteFileOfSize(path, size);
            // The change happens inside MappedFile's constructor, right after its open.
            const ChangedBy other(FileStep::OpenedForReading, path, c.change);
            uint64_t sum = 0;
            try {
                const MappedFile file(path);
                EXPECT_EQ(file.identity().size, int64_t(size));
                // parseUnchanged either lets the callback's result stand or throws
                // FileChangedError; the sum is checked only when nothing was thrown.
                file.parseUnchanged([&](std::span<const uint8_t> data) { sum = Sum(data); });
                // Reaching this point means nothing was thrown, which is right only for the
                // unchanged file.
                EXPECT_EQ(c.change, Change::None) << "read without noticing the change";
                EXPECT_EQ(sum, Sum(ReadWholeFile(path)));
            } catch (const FileChangedError& e) {
                EXPECT_TRUE(c.changedError) << e.what();
                EXPECT_EQ(e.path(), path);
            } catch (const IoError& e) {
                EXPECT_EQ(c.change, Change::Removed) << e.what();
                EXPECT_EQ(e.error(), ENOENT) << e.what();
            }
        }
    }
}

// Each of the three readers gets a fresh 300000-byte file and must throw FileChangedError for a
// file halved or rewritten after its open. The range and tail are its last 128 bytes, which a
// halved file no longer holds.
TEST(FileChanges, WholeAndPartialReadsOfAFileCutShortFail) {
    TempDir dir;
    const std::string path = dir.file("song.mp3");
    for (const Change change : {Change::CutToHalf, Change::RewrittenInPlace}) {
        SCOPED_TRACE(NameOf(change));
        WriteFileOfSize(path, 300000);
        {
            const ChangedBy other(FileStep::OpenedForReading, path, change);
            EXPECT_THROW(ReadWholeFile(path), FileChangedError);
        }
        WriteFileOfSize(path, 300000);
        {
            const ChangedBy other(FileStep::OpenedForReading, path, change);
            EXPECT_THROW(ReadFileRange(path, 300000 - 128, 128), FileChangedError);
        }
        WriteFileOfSize(path, 300000);
        {
            const ChangedBy other(FileStep::OpenedForReading, path, change);
            EXPECT_THROW(ReadFileTail(path, 128), FileChangedError);
        }
    }
    WriteFileOfSize(path, 300000);
    FileIdentity identity;
    // An unchanged file: the range comes back whole and fills `identity` with what IdentityOf
    // reports; the 128-byte tail equals the range starting at size − 128.
    EXPECT_EQ(ReadFileRange(path, 300000 - 128, 128, &identity).size(), 128u);
    EXPECT_EQ(identity, IdentityOf(path));
    FileIdentity tailIdentity;
    EXPECT_EQ(ReadFileTail(path, 128, &tailIdentity), ReadFileRange(path, 300000 - 128, 128));
    EXPECT_EQ(tailIdentity, identity);
}

// A tail longer than the file, or a part past its end, is refused; a whole
// file's tail is the file.
TEST(FileChanges, PartsBeyondTheEndAreRefused) {
    TempDir dir;
    const std::string path = dir.file("short.mp3");
    WriteFileOfSize(path, 100);
    const std::vector<uint8_t> whole = ReadWholeFile(path);
    EXPECT_EQ(ReadFileTail(path, 100), whole);
    // A tail of zero bytes is empty, not an error.
    EXPECT_EQ(ReadFileTail(path, 0).size(), 0u);
    EXPECT_THROW(ReadFileTail(path, 101), IoError);
    EXPECT_THROW(ReadFileTail(path, UINT64_MAX), IoError);
    // Offset 1 plus 100 bytes ends at 101, past a file of 100.
    EXPECT_THROW(ReadFileRange(path, 1, 100), IoError);
    // An offset of UINT64_MAX must fail, not wrap around to a small end.
    EXPECT_THROW(ReadFileRange(path, UINT64_MAX, 1), IoError);
    try {
        ReadFileTail(dir.file("missing.mp3"), 128);
        ADD_FAILURE() << "a missing file was read";
    } catch (const IoError& e) {
        EXPECT_EQ(e.error(), ENOENT);
    }
}

// Small files are read into a buffer their thread keeps for the next one: a
// file read after a larger one, or while another is open, shows its own bytes
// and its own size.
TEST(FileChanges, FilesReadOneAfterAnotherEachShowTheirOwnBytes) {
    TempDir dir;
    std::vector<std::string> paths;
    // Sizes ordered so that a file often follows a larger one, including an empty file and one of
    // 900000 bytes.
    for (const size_t size : {size_t(70000), size_t(5), size_t(0), size_t(4096), size_t(900000), size_t(3)}) {
        paths.push_back(dir.file("f" + std::to_string(size)));
        std::vector<uint8_t> bytes(size);
        // The bytes depend on the size, so two files differ even at their first byte.
        for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + size);
        testing_support::WriteBytes(paths.back(), bytes);
    }
    for (int round = 0; round < 2; ++round) {
        for (const std::string& p : paths) {
            const MappedFile file(p);
            const std::vector<uint8_t> want = ReadWholeFile(p);
            ASSERT_EQ(file.size(), want.size()) << p;
            EXPECT_TRUE(std::equal(want.begin(), want.end(), file.data().begin())) << p;
            // One read while this one is open.
            const MappedFile inner(paths[0]);
            EXPECT_EQ(inner.size(), 70000u);
            EXPECT_TRUE(std::equal(inner.data().begin(), inner.data().end(), ReadWholeFile(paths[0]).begin()));
            EXPECT_TRUE(std::equal(want.begin(), want.end(), file.data().begin())) << p << " after the inner read";
        }
    }
}

// A named pipe in the place of a document is refused at once, not waited on.
TEST(FileChanges, ANamedPipeIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string path = dir.file("pipe.pdf");
    // Opening a FIFO for reading blocks until a writer appears; all three readers must throw
    // IoError instead.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_THROW(MappedFile{path}, IoError);
    EXPECT_THROW(ReadWholeFile(path), IoError);
    EXPECT_THROW(ReadFileTail(path, 128), IoError);
}

// Reading a mapped page past a truncated end raises SIGBUS. After a MappedFile has been made, a
// bus error in a mapping Morvel did not make must still end the process.
TEST(FileChangesDeathTest, ABusErrorOutsideMorvelsMappingsStillEndsTheProcess) {
    TempDir dir;
    const std::string path = dir.file("big.bin");
    WriteFileOfSize(path, size_t(2) << 20);
    { const MappedFile installsTheHandler(path); }
    EXPECT_DEATH(
        {
            const int fd = ::open(path.c_str(), O_RDONLY);
            auto* p = static_cast<volatile const uint8_t*>(::mmap(nullptr, 2 << 20, PROT_READ, MAP_SHARED, fd, 0));
            ::truncate(path.c_str(), 0);
            std::fprintf(stderr, "%d\n", int(p[1 << 20]));
        },
        "");
}

// With the exchange of two files and, as on a file system without it, with
// the check right before the rename.
TEST(FileChanges, AReplacementHappensOnlyOverTheFileItWasMadeFrom) {
    // The hook changes the target at the Replacing step, after the new content is written.
    // replaceOnlyUnchanged(read) makes commit refuse when the path no longer holds the file whose
    // identity was taken; a removed target gives IoError with ENOENT.
    const struct {
        Change change;
        bool changedError;  // FileChangedError; otherwise IoError with ENOENT
    } cases[] = {
        {Change::RewrittenInPlace, true},
        {Change::Replaced, true},
        {Change::CutToHalf, true},
        {Change::Removed, false},
    };
    // With noExchange the Exchanging step fails with EINVAL, as on a file system without the
    // exchange.
    for (const bool noExchange : {false, true}) {
        SCOPED_TRACE(noExchange ? "without the exchange" : "with the exchange");
        for (const auto& c : cases) {
            SCOPED_TRACE(NameOf(c.change));
            TempDir dir;
            const std::string path = dir.file("report.docx");
            testing_support::WriteText(path, "the version that was read");
            const FileIdentity read = IdentityOf(path);
            const ChangedBy other(FileStep::Replacing, path, c.change, noExchange);
            try {
                AtomicFileWriter w(path);
                w.write(std::string("Morvel's new version"));
                w.replaceOnlyUnchanged(read);
                w.commit();
                ADD_FAILURE() << "replaced";
            } catch (const FileChangedError& e) {
                EXPECT_TRUE(c.changedError);
            } catch (const IoError& e) {
                EXPECT_FALSE(c.changedError);
                EXPECT_EQ(e.error(), ENOENT);
            }
            // What the other program left stands; no temporary file remains.
            if (c.change == Change::Replaced) {
                EXPECT_EQ(testing_support::ReadText(path), "a newer version");
            } else if (c.change == Change::RewrittenInPlace) {
                EXPECT_EQ(testing_support::ReadText(path).substr(0, 7), "changed");
            } else if (c.change == Change::CutToHalf) {
                // A file cut to half keeps 12 of the 25 bytes of "the version that was read".
                EXPECT_EQ(testing_support::ReadText(path), "the version ");
            }
            // Only report.docx remains, or nothing once it was removed, so the writer's temporary
            // file is gone in every case.
            EXPECT_EQ(NamesIn(dir.path()), c.change == Change::Removed ? std::vector<std::string>{}
                                                                       : std::vector<std::string>{"report.docx"});
        }
        // The file that was read is replaced: the new version keeps its mode,
        // and the old one is gone.
        TempDir dir;
        const std::string path = dir.file("report.docx");
        testing_support::WriteText(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        // Change::None makes no change, but noExchange still applies to this replacement.
        const ChangedBy nothing(FileStep::Replacing, path, Change::None, noExchange);
        AtomicFileWriter w(path);
        w.write(std::string("new"));
        w.replaceOnlyUnchanged(IdentityOf(path));
        w.commit();
        EXPECT_EQ(testing_support::ReadText(path), "new");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The new file keeps 0640, the mode of the file it replaced.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"report.docx"});
    }
}

TEST(TemporaryFiles, NamesNoOtherProgramMakes) {
    // The temporary path lies in the same folder, is named after the file, this process's pid and
    // a random part, and differs from call to call.
    const std::string t = TemporaryPathBeside("/docs/Report.pdf");
    const std::string name = ExtractFileName(t);
    EXPECT_EQ(ExtractFileDir(t), "/docs");
    EXPECT_EQ(name.rfind(".Report.pdf.~morvel-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
    EXPECT_TRUE(name.ends_with(".tmp"));
    EXPECT_TRUE(IsTemporaryFileName(name));
    EXPECT_NE(TemporaryPathBeside("/docs/Report.pdf"), t);
    // A name of 255 bytes keeps its temporary name within the limit.
    EXPECT_LE(ExtractFileName(TemporaryPathBeside("/docs/" + std::string(255, 'x'))).size(), 255u);
    // Each of these breaks the pattern in one way: no marker, no leading dot, a pid that is not a
    // number, an uppercase or nine-letter random part, an empty pid, no '~', or another ending.
    for (const char* other : {".Report.pdf.tmp", "Report.pdf", ".Report.pdf.~morvel-x-abcdefghij.tmp",
                              ".Report.pdf.~morvel-12-ABCDEFGHIJ.tmp", ".Report.pdf.~morvel-12-abcdefghi.tmp",
                              ".Report.pdf.~morvel--abcdefghij.tmp", "Report.pdf.~morvel-12-abcdefghij.tmp",
                              ".Report.pdf.morvel-12-abcdefghij.tmp", ".Report.pdf.part"})
        EXPECT_FALSE(IsTemporaryFileName(other)) << other;
}

// One temporary of an ended process is removed. One of this process is kept, because its writer is
// alive. One of an ended process is kept while another descriptor holds its flock, and removed
// once the lock is released. The other names stay.
TEST(TemporaryFiles, OnlyThoseWhoseWriterIsGoneAreRemoved) {
    TempDir dir;
    const pid_t gone = EndedProcess();
    const std::string stale = TemporaryName("a.pdf", gone);
    const std::string mine = TemporaryName("b.pdf", ::getpid());
    const std::string locked = TemporaryName("c.pdf", gone, "0123456789");  // a writer elsewhere holds its lock
    const std::vector<std::string> others = {"a.pdf", ".a.pdf.tmp", ".a.pdf.~morvel-x-abcdefghij.tmp", ".a.pdf.part"};
    for (const auto& n : {stale, mine, locked}) Plant(dir.file(n), "half a document");
    for (const auto& n : others) Plant(dir.file(n), "not ours");
    const int held = ::open(dir.file(locked).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // The count of files removed: only the stale one.
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), 1);
    std::vector<std::string> expected = others;
    expected.push_back(mine);
    expected.push_back(locked);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir.path()), expected);
    ::close(held);
    // After close releases the flock, the locked file counts as stale.
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), 1);  // its lock is free now
    // A missing folder gives 0, not an error.
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.file("no such folder")), 0);
}

// The first write in a folder removes only that folder's stale temporaries. A recursive listing
// with StaleTemporaries::Remove also cleans the subfolders, hidden .backup among them, and lists
// the same files as a plain listing.
TEST(TemporaryFiles, TheFirstWriteInAFolderAndARebuildsListingRemoveStaleOnes) {
    TempDir dir;
    const pid_t gone = EndedProcess();
    ForceDirectories(dir.file("sub/.backup"));
    const std::vector<std::string> stale = {dir.file(TemporaryName("a.pdf", gone)),
                                            dir.file("sub/" + TemporaryName("b.pdf", gone)),
                                            dir.file("sub/.backup/" + TemporaryName("b0.pdf", gone))};
    for (const auto& p : stale) Plant(p, "half a document");

    {
        AtomicFileWriter w(dir.file("a.pdf"));
        EXPECT_FALSE(PathExists(stale[0]));
        EXPECT_TRUE(PathExists(stale[1]));  // another folder
        // Its own temporary file is held locked while it is written.
        const int fd = ::open(w.tempPath().c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // The writer holds an exclusive flock on its temporary file, so a non-blocking attempt
        // from another descriptor fails.
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
        EXPECT_TRUE(IsTemporaryFileName(ExtractFileName(w.tempPath())));
        w.write(std::string("new"));
        w.commit();
    }
    Plant(dir.file("sub/b.pdf"), "b");
    // Removing stale temporaries does not change which .pdf files are listed.
    EXPECT_EQ(ListFiles(dir.path(), {"*.pdf"}, true), ListFiles(dir.path(), {"*.pdf"}, true, StaleTemporaries::Remove));
    EXPECT_FALSE(PathExists(stale[1]));
    EXPECT_FALSE(PathExists(stale[2]));
    EXPECT_EQ(NamesIn(dir.file("sub")), std::vector<std::string>{"b.pdf"});
}

namespace {

// A folder on another file system than `here`, or "" when there is none.
std::string OtherFileSystem(const TempDir& here) {
    struct stat shm {
    }, tmp{};
    // /dev/shm qualifies only if its device differs from the temporary folder's; a folder of its
    // own is then made there.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(here.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) return {};
    return MakeUniqueDirectory("/dev/shm", "morvel-test-");
}

}  // namespace

TEST(MoveAcrossFileSystems, ASourceThatCannotGoLeavesBothPlacesAsTheyWere) {
    TempDir here;
    const std::string other = OtherFileSystem(here);
    if (other.empty()) GTEST_SKIP() << "/dev/shm is not another file system here";
    // Removes the folder made on the other file system however the test ends; errors during
    // cleanup are dropped.
    struct RemoveOther {
        std::string p;
        ~RemoveOther() {
            try {
                RemoveTree(p);
            } catch (...) {}
        }
    } cleanup{other};
    const std::string from = here.file("src/doc.pdf");
    ForceDirectories(here.file("src"));
    testing_support::WriteText(from, "the document");

    // A read-only folder: found before anything is copied.
    ASSERT_EQ(::chmod(here.file("src").c_str(), 0555), 0);
    // Runs the move as an ordinary user, since root passes permission checks on the folder.
    const auto readOnly = testing_support::RunUnprivileged({here.path(), other}, [&] {
        try {
            MoveFile(from, other + "/doc.pdf");
            return std::string("moved");
        } catch (const IoError& e) {
            return std::to_string(e.error()) + " " + e.path();
        }
    });
    ::chmod(here.file("src").c_str(), 0755);
    if (!readOnly.ran) GTEST_SKIP() << "cannot run as an ordinary user: " << readOnly.output;
    // MoveFile reports EACCES with the source folder's path, found before copying, so the source
    // stays and no target is made.
    EXPECT_EQ(readOnly.output, std::to_string(EACCES) + " " + here.file("src"));
    EXPECT_EQ(testing_support::ReadText(from), "the document");
    EXPECT_FALSE(PathExists(other + "/doc.pdf"));

    // A source that refuses only when it is removed (immutable): the copy is
    // taken back and a file it replaced put back.
    testing_support::WriteText(other + "/doc.pdf", "the target's own document");
    // An immutable file can be read and copied but not removed, so the failure comes only after
    // the copy is made.
    if (!testing_support::SetImmutable(from, true))
        GTEST_SKIP() << "no immutable files here (root on ext4 or the like needed)";
    try {
        MoveFile(from, other + "/doc.pdf");
        ADD_FAILURE() << "moved";
    } catch (const IoError& e) {
        // EPERM names the source. The copy is taken back and the target's earlier document
        // restored, with no temporary file left beside it.
        EXPECT_EQ(e.error(), EPERM);
        EXPECT_EQ(e.path(), from);
    }
    testing_support::SetImmutable(from, false);
    EXPECT_EQ(testing_support::ReadText(from), "the document");
    EXPECT_EQ(testing_support::ReadText(other + "/doc.pdf"), "the target's own document");
    EXPECT_EQ(NamesIn(other), std::vector<std::string>{"doc.pdf"});
}

// Four operations on a file in a read-only folder, run as an ordinary user: each must fail with
// EACCES and name the folder, not the file.
TEST(FileOps, AFolderThatRefusesIsNamedAsWhatRefused) {
    TempDir dir;
    ForceDirectories(dir.file("locked"));
    ForceDirectories(dir.file("open"));
    testing_support::WriteText(dir.file("locked/doc.pdf"), "doc");
    ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0555), 0);
    const auto r = testing_support::RunUnprivileged({dir.path()}, [&] {
        std::string out;
        auto attempt = [&](const std::function<void()>& step) {
            try {
                step();
                out += "done;";
            } catch (const IoError& e) {
                out += std::to_string(e.error()) + " " + e.path() + ";";
            }
        };
        // Constructing the writer alone fails, because its temporary file has to be created in the
        // folder.
        attempt([&] { AtomicFileWriter w(dir.file("locked/doc.pdf")); });
        attempt([&] { RenameNoReplace(dir.file("locked/doc.pdf"), dir.file("locked/new.pdf")); });
        attempt([&] { MoveFile(dir.file("locked/doc.pdf"), dir.file("open/doc.pdf")); });
        attempt([&] { DeleteFileAt(dir.file("locked/doc.pdf")); });
        return out;
    });
    ::chmod(dir.file("locked").c_str(), 0755);
    if (!r.ran) GTEST_SKIP() << "cannot run as an ordinary user: " << r.output;
    // The expected output is four times EACCES and the locked folder's path, each followed by ';'.
    const std::string refused = std::to_string(EACCES) + " " + dir.file("locked") + ";";
    EXPECT_EQ(r.output, refused + refused + refused + refused);
}
