#include "platform/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/byte_reader.h"
#include "platform/clock.h"
#include "platform/file_listing.h"
#include "platform/file_moves.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "platform/text_order.h"
#include "testing/temp_dir.h"

using namespace platform;
using testing_support::TempDir;

namespace {

mode_t ModeOf(const std::string& p) {
    struct stat st;
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& p : ListFiles(dir.path(), {"*"}, true)) out.push_back(p.substr(dir.path().size() + 1));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(AtomicFileWriter, ReplacesWholeAndKeepsTheMode) {
    TempDir dir;
    const std::string doc = dir.file("doc.pdf");
    testing_support::WriteText(doc, "old content");
    ::chmod(doc.c_str(), 0640);
    {
        AtomicFileWriter w(doc);
        w.write(std::string("new "));
        w.copyFrom(doc, 4, 7);  // "content" from the old file
        w.commit();
    }
    const auto bytes = ReadWholeFile(doc);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new content");
    EXPECT_EQ(ModeOf(doc), 0640u);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"doc.pdf"});
}

TEST(AtomicFileWriter, WriteAtPatchesEarlierBytes) {
    TempDir dir;
    const std::string doc = dir.file("doc.zip");
    testing_support::WriteText(doc, "old");
    {
        AtomicFileWriter w(doc);
        w.writeAt(0, AsBytes("....body"));
        w.writeAt(0, AsBytes("HEAD"));  // back to patch the header
        w.writeAt(8, AsBytes("-end"));
        EXPECT_EQ(w.written(), 12u);
        w.commit();
    }
    const auto bytes = ReadWholeFile(doc);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "HEADbody-end");
}

TEST(AtomicFileWriter, AFailureLeavesTheOriginalUntouched) {
    TempDir dir;
    const std::string doc = dir.file("doc.mp3");
    testing_support::WriteText(doc, "original");
    {
        AtomicFileWriter w(doc);
        w.write(std::string("half"));
        // Reading past the end of the source fails mid-way.
        EXPECT_THROW(w.copyFrom(doc, 0, 1000), IoError);
    }  // not committed: the temporary file goes away
    const auto bytes = ReadWholeFile(doc);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "original");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"doc.mp3"});
    EXPECT_THROW(AtomicFileWriter(dir.file("no/such/folder/x")), IoError);
}

TEST(AtomicFileWriter, ALargeReplacedVersionGoesAwayWhileAReaderKeepsIt) {
    // A large version that came out is given back to the file system beside
    // the write; its name goes at once, a reader still reads it whole.
    TempDir dir;
    const std::string doc = dir.file("doc.pdf");
    const std::string old(9u << 20, 'o');
    testing_support::WriteText(doc, old);
    const int reader = ::open(doc.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    {
        AtomicFileWriter w(doc);
        w.replaceOnlyUnchanged(IdentityOf(doc));
        w.copyFrom(doc, 0, 4);
        w.write(std::string("-new"));
        w.commit();
    }
    EXPECT_EQ(testing_support::ReadText(doc), "oooo-new");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"doc.pdf"});
    std::string kept(old.size() + 1, '\0');
    EXPECT_EQ(::pread(reader, kept.data(), kept.size(), 0), ssize_t(old.size()));
    kept.resize(old.size());
    EXPECT_TRUE(kept == old);
    ::close(reader);
}

TEST(FileOps, CopyKeepsTimeStampsAndMode) {
    TempDir dir;
    const std::string a = dir.file("a.txt"), b = dir.file("b.txt");
    testing_support::WriteText(a, "abc");
    ::chmod(a.c_str(), 0604);
    struct timespec times[2] = {{1000000000, 0}, {1100000000, 500}};
    ::utimensat(AT_FDCWD, a.c_str(), times, 0);
    CopyFileKeepTimes(a, b);
    struct stat st;
    ::stat(b.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(ModeOf(b), 0604u);
    EXPECT_EQ(ReadWholeFile(b), ReadWholeFile(a));
}

TEST(FileOps, ReadOnlyIsTheOwnersWriteBit) {
    TempDir dir;
    const std::string f = dir.file("x");
    testing_support::WriteText(f, "x");
    EXPECT_FALSE(IsReadOnly(f));
    SetReadOnly(f, true);
    EXPECT_TRUE(IsReadOnly(f));
    EXPECT_EQ(ModeOf(f) & 0222, 0u);
    SetReadOnly(f, false);
    EXPECT_FALSE(IsReadOnly(f));
}

TEST(FileOps, ListFilesByMasks) {
    TempDir dir;
    ForceDirectories(dir.file("sub/deeper"));
    for (const char* n : {"a.PDF", "b.docx", "c.txt", "sub/d.pdf", "sub/deeper/e.Docx"})
        testing_support::WriteText(dir.file(n), "x");
    auto list = [&](bool rec) {
        std::vector<std::string> out;
        for (const auto& p : ListFiles(dir.path(), {"*.pdf", "*.docx"}, rec))
            out.push_back(p.substr(dir.path().size() + 1));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(list(false), (std::vector<std::string>{"a.PDF", "b.docx"}));
    EXPECT_EQ(list(true), (std::vector<std::string>{"a.PDF", "b.docx", "sub/d.pdf", "sub/deeper/e.Docx"}));
    EXPECT_TRUE(MatchesMask("~$x.docx", "~$*"));
    EXPECT_FALSE(MatchesMask("x.docx", "*.doc"));
    EXPECT_TRUE(MatchesMask("a.b.c", "*.?"));
}

TEST(FileOps, ListFilesFollowsLinksAndListsRegularFilesOnly) {
    TempDir dir;
    ForceDirectories(dir.file("real"));
    ForceDirectories(dir.file("folder.pdf"));
    testing_support::WriteText(dir.file("real/a.pdf"), "x");
    ASSERT_EQ(::symlink("real/a.pdf", dir.file("link.pdf").c_str()), 0);
    ASSERT_EQ(::symlink("real", dir.file("linked").c_str()), 0);
    ASSERT_EQ(::symlink("missing.pdf", dir.file("dangling.pdf").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe.pdf").c_str(), 0600), 0);
    for (const bool recursive : {false, true}) {
        std::vector<std::string> out;
        for (const auto& p : ListFiles(dir.path(), {"*.pdf"}, recursive))
            out.push_back(p.substr(dir.path().size() + 1));
        std::sort(out.begin(), out.end());
        // The folder reached twice (itself and through its link) is listed once, under whichever name came first.
        if (recursive) {
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[0], "link.pdf");
            EXPECT_TRUE(out[1] == "real/a.pdf" || out[1] == "linked/a.pdf") << out[1];
        } else {
            EXPECT_EQ(out, (std::vector<std::string>{"link.pdf"}));
        }
    }
}

// Trees whose folder names make a walk of the folders differ from the sorted
// order of the paths: "-" and "." sort before "/", accented letters beside
// their base letters only when the rest of the path agrees, names that differ
// in case alone, and bytes that are no UTF-8.
TEST(FileOps, ListFilesSortedHandsOutEveryFileInTheOrderOfTheirPaths) {
    const std::vector<std::vector<const char*>> trees = {
        {"a/x.pdf", "a-b/x.pdf", "a.pdf", "a b/x.pdf", "ab/x.pdf", "a/b/c.pdf", "a/b.pdf", "a/b-c.pdf"},
        {"\xC3\xA4/b.pdf", "a/z.pdf", "a/a.pdf", "\xC3\xA4/z.pdf", "\xC3\xA4.pdf", "a.pdf", "b/a.pdf"},
        {"A/y.pdf", "a/x.pdf", "A/x.pdf", "a/y.pdf", "B.pdf", "b.pdf", "b/a.pdf"},
        {"bad\xC3/x.pdf", "bad\xC3.pdf", "bad\xC3x/y.pdf", "bad\xE2\x82/q/y.pdf", "bad\xE2\x82.pdf", "bad/x.pdf"},
        {"\xC3\x9F/a.pdf", "ss/b.pdf", "st.pdf", "s.pdf",
         "\xC3\x9F"
         "a/c.pdf",
         "sr/d.pdf", "\xC3\xBF/e.pdf", "y/f.pdf", "\xC5\x81/g.pdf", "l/h.pdf", "\xC5\x82/i.pdf"},
        {"one.pdf"},
        {},
    };
    for (const auto& tree : trees) {
        TempDir dir;
        for (const char* rel : tree) {
            ForceDirectories(ExtractFileDir(dir.file(rel)));
            testing_support::WriteText(dir.file(rel), "x");
        }
        testing_support::WriteText(dir.file("notes.txt"), "not listed");
        for (const bool recursive : {false, true}) {
            std::vector<std::string> want = ListFiles(dir.path(), {"*.pdf"}, recursive);
            SortTexts(want);
            std::vector<std::string> got;
            int calls = 0;
            ListFilesSorted(dir.path(), {"*.pdf"}, recursive, StaleTemporaries::Keep,
                            [&](std::vector<std::string>& files) {
                                EXPECT_FALSE(files.empty());
                                ++calls;
                                for (std::string& f : files) got.push_back(std::move(f));
                                return true;
                            });
            EXPECT_EQ(got, want) << (tree.empty() ? "" : tree[0]) << (recursive ? " recursive" : "");
            EXPECT_LE(calls, int(want.size()));
        }
    }
}

// The files of the first folders are handed out before the later folders are
// listed, and a false answer ends the listing.
TEST(FileOps, ListFilesSortedHandsOutFilesBeforeTheListingEnds) {
    TempDir dir;
    for (const char* rel : {"a/1.pdf", "a/2.pdf", "b/3.pdf", "c/d/4.pdf", "c/5.pdf", "e.pdf"}) {
        ForceDirectories(ExtractFileDir(dir.file(rel)));
        testing_support::WriteText(dir.file(rel), "x");
    }
    std::vector<std::vector<std::string>> batches;
    ListFilesSorted(dir.path(), {"*.pdf"}, true, StaleTemporaries::Keep, [&](std::vector<std::string>& files) {
        batches.push_back(files);
        return true;
    });
    // "c/5.pdf" sorts before "c/d/": it comes once "c" is listed; "e.pdf",
    // found first, sorts after "c/" and waits for the folders below it.
    const std::vector<std::vector<std::string>> want = {{dir.file("a/1.pdf"), dir.file("a/2.pdf")},
                                                        {dir.file("b/3.pdf")},
                                                        {dir.file("c/5.pdf")},
                                                        {dir.file("c/d/4.pdf"), dir.file("e.pdf")}};
    EXPECT_EQ(batches, want);

    std::vector<std::string> first;
    int calls = 0;
    ListFilesSorted(dir.path(), {"*.pdf"}, true, StaleTemporaries::Keep, [&](std::vector<std::string>& files) {
        ++calls;
        first = files;
        return false;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(first, want[0]);
}

// Folders are listed ahead of the order they are handed out in, on several
// threads: a folder reached twice (through a link, and in a loop of links)
// still comes once, under the path that sorts first, whichever path was
// listed first; many folders make the threads race.
TEST(FileOps, ListFilesSortedKeepsTheFirstPathOfAFolderReachedTwice) {
    TempDir dir;
    std::vector<std::string> want;
    for (int f = 0; f < 200; ++f) {
        const std::string folder = "f" + std::to_string(1000 + f);
        ForceDirectories(dir.file(folder + "/inner"));
        for (const char* name : {"/a.pdf", "/inner/b.pdf"}) {
            testing_support::WriteText(dir.file(folder + name), "x");
            want.push_back(dir.file(folder + name));
        }
    }
    ForceDirectories(dir.file("a"));
    ForceDirectories(dir.file("z/real"));
    testing_support::WriteText(dir.file("z/real/x.pdf"), "x");
    ASSERT_EQ(::symlink("../z/real", dir.file("a/link").c_str()), 0);
    ASSERT_EQ(::symlink("..", dir.file("z/real/loop").c_str()), 0);
    // "a/link" sorts first; its "loop" is "z", whose "real" is "a/link" again.
    want.insert(want.begin(), dir.file("a/link/x.pdf"));
    for (int run = 0; run < 20; ++run) {
        std::vector<std::string> got;
        ListFilesSorted(dir.path(), {"*.pdf"}, true, StaleTemporaries::Keep, [&](std::vector<std::string>& files) {
            for (std::string& f : files) got.push_back(std::move(f));
            return true;
        });
        ASSERT_EQ(got, want) << "run " << run;
    }
}

TEST(FileOps, FileContainsFindsATextAcrossItsReads) {
    TempDir dir;
    const std::string key = "/ByteRange";
    const size_t piece = size_t(1) << 20;  // what one read takes
    struct Case {
        size_t at;  // where the text starts; SIZE_MAX: nowhere
        size_t size;
    } cases[] = {
        {0, 100},
        {90, 100},
        {piece - 3, 3 * piece},
        {piece - key.size(), 2 * piece},
        {piece, 2 * piece},
        {2 * piece - 1 - key.size(), 2 * piece},
        {SIZE_MAX, 3 * piece},
        {SIZE_MAX, 0},
    };
    for (const Case& c : cases) {
        std::string bytes(c.size, 'x');
        if (c.at != SIZE_MAX) bytes.replace(c.at, key.size(), key);
        const std::string path = dir.file("f" + std::to_string(c.at) + "-" + std::to_string(c.size));
        testing_support::WriteText(path, bytes);
        EXPECT_EQ(FileContains(path, key), c.at != SIZE_MAX) << c.at << " in " << c.size;
        if (c.at != SIZE_MAX) {
            // A text cut off at the end of the file is not there.
            bytes.resize(c.at + key.size() - 1);
            testing_support::WriteText(path, bytes);
            EXPECT_FALSE(FileContains(path, key)) << c.at << " cut";
        }
    }
    EXPECT_THROW(FileContains(dir.file("missing"), key), IoError);
}

// The folder services core asks of the system: the canonical path of a
// folder (links and dots resolved, "" for nothing), removing a folder only
// when empty, and whether entries may be made in a folder.
TEST(FileOps, CanonicalPathRemoveEmptyFolderAndFolderWriteError) {
    TempDir dir;
    const std::string real = CanonicalPath(dir.path());
    ASSERT_FALSE(real.empty());
    ForceDirectories(dir.file("a/b"));
    ASSERT_EQ(::symlink(dir.file("a").c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(CanonicalPath(dir.file("link/b/../b")), real + "/a/b");
    EXPECT_EQ(CanonicalPath(dir.file("missing")), "");

    EXPECT_EQ(FolderWriteError(dir.file("a")), 0);
    EXPECT_EQ(FolderWriteError(dir.file("missing")), ENOENT);

    const int notEmpty = RemoveEmptyFolder(dir.file("a"));
    EXPECT_TRUE(notEmpty == ENOTEMPTY || notEmpty == EEXIST) << notEmpty;
    EXPECT_TRUE(DirectoryExists(dir.file("a/b")));
    EXPECT_EQ(RemoveEmptyFolder(dir.file("a/b")), 0);
    EXPECT_FALSE(PathExists(dir.file("a/b")));
    EXPECT_EQ(RemoveEmptyFolder(dir.file("a/b")), ENOENT);
}

TEST(FileOps, PathPieces) {
    EXPECT_EQ(ExtractFileName("/a/b/c.pdf"), "c.pdf");
    EXPECT_EQ(ExtractFileDir("/a/b/c.pdf"), "/a/b");
    EXPECT_EQ(ExtractFileExt("/a/b.d/c"), "");
    EXPECT_EQ(ExtractFileExt("/a/c.tar.gz"), ".gz");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
}

TEST(Clock, LocalTimeAppliesTheZoneOffset) {
    FixedClock c(1700000000, 330);  // 2023-11-14 22:13:20 UTC, zone +05:30
    const DateTime u = c.nowUtc();
    EXPECT_EQ(u.year, 2023);
    EXPECT_EQ(u.hour, 22);
    const DateTime l = c.nowLocal();
    EXPECT_EQ(l.day, 15);
    EXPECT_EQ(l.hour, 3);
    EXPECT_EQ(l.minute, 43);
    EXPECT_EQ(l.offsetMinutes, 330);
}
