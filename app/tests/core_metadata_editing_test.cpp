/*
 * Tests the metadata editing command end to end: the field rows for each document type, the exact
 * comparison of shown fields, and what ShowFullMetaData returns for refused, missing, unreadable,
 * unchanged, written and failed documents. The Editing helper builds a MetaDataEditing from an
 * IniFile's rules, a Catalog, a scripted change callback that counts its calls, and a ScriptedIo
 * that can put a test writer in place of the real one. TaggedPdf copies a PDF fixture, writes
 * keywords into it and adds it to the catalog, so the index and the document agree before each
 * run. Each check then compares the document's bytes and mtime, the number of files in the backup
 * folder, and the catalog's joined tags.
 */
#include "app/core/metadata_editing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_text.h"
#include "app/tests/scripted_io.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

// Fixture root under the source tree; callers append a format folder such as "pdf" or "mp3".
const std::string kFormats = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/";

// Collects the key of each row that RowsFor returns, in order, so a row layout can be compared as
// one plain list.
std::vector<std::string> Keys(int32_t type) {
    std::vector<std::string> keys;
    for (const MetaRow& r : RowsFor(type)) keys.push_back(r.key);
    return keys;
}

// Combines seconds and the nanosecond part, so a file that was not touched can be checked finer
// than whole seconds.
int64_t MTimeNs(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The editing command with a scripted edit (and, when set, writer).
struct Editing {
    platform::IniFile ini;
    Catalog catalog;
    // The default change edits nothing; tests replace it before Run to script what the user typed.
    std::function<void(formats::Info&)> change = [](formats::Info&) {};
    // Counts calls into the edit callback; it stays 0 when ShowFullMetaData stops before offering
    // the edit.
    int edits = 0;
    WriteDocumentFn writer;  // empty: the real writer

    FullMetaDataResult Run(const std::string& file) {
        // The writer is passed through as it stands, so when it is empty the real writer is used.
        const ScriptedIo io({}, writer);
        // The lambda captures this object by reference, so `edits` and `change` are read at the
        // moment of the call rather than when Run starts.
        MetaDataEditing with{RulesOf(ini), catalog,
                             [&](formats::Info& info) {
                                 ++edits;
                                 change(info);
                             },
                             io};
        return ShowFullMetaData(file, with);
    }
    // The tags the catalog holds for the file, used to check the index after a run.
    std::string Tags(const std::string& file) const { return catalog.JoinedMatches(file, false); }
};

// The files in the document's backup folder.
size_t BackupFiles(const std::string& file) {
    const std::string folder = BackupFolderOf(file);
    // A missing folder counts as zero files, which is how tests see that no backup was made.
    if (!platform::DirectoryExists(folder)) return 0;
    // Counts every entry in the folder by walking the directory iterator to its end.
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A copy of a PDF fixture carrying `keywords`, indexed as the rebuild would.
std::string TaggedPdf(const TempDir& dir, Editing& e, const std::string& keywords) {
    const std::string pdf = testing_support::CopyFixture(kFormats + "pdf", "classic.pdf", dir, "doc.pdf");
    formats::Info info;
    // Reads the fixture's metadata first so that the rewrite keeps the other fields and only
    // Keywords changes.
    ReadMetaData(pdf, info, RulesOf(e.ini).read);
    info.Keywords = keywords;
    EXPECT_TRUE(WriteMetaData(pdf, info, RulesOf(e.ini).write));
    // Indexing with the same Info keeps the catalog in step with the document, so a test can see
    // whether a run replaces the old tags.
    e.catalog.AddFileToCatalog(pdf, info);
    return pdf;
}

}  // namespace

TEST(MetadataEditing, RowsPerKindOfDocument) {
    using V = std::vector<std::string>;
    // Rows are compared as whole ordered lists, so adding, dropping or moving a row for any kind
    // fails here.
    EXPECT_EQ(Keys(formats::ftPdf), (V{"Title", "Subject", "Author", "Creator", "Producer", "Tags", "Date of creation",
                                       "Date of modification"}));
    EXPECT_EQ(Keys(formats::ftOoxml), (V{"Title", "Subject", "Author", "Comments", "Tags", "Category",
                                         "Date of creation", "Date of modification"}));
    EXPECT_EQ(Keys(formats::ftOpenDocument),
              (V{"Title", "Subject", "Comments", "Tags", "Date of creation", "Date of modification"}));
    EXPECT_EQ(Keys(formats::ftMp3), (V{"Title", "Artist", "Album", "Year", "Tags"}));
    // JPEG has no editable rows, and type numbers outside the known kinds, such as 99 or -1, give
    // an empty list.
    EXPECT_TRUE(RowsFor(formats::ftJpeg).empty());
    EXPECT_TRUE(RowsFor(99).empty());
    EXPECT_TRUE(RowsFor(-1).empty());
    // Each row carries a member pointer; for MP3 the "Tags" row at index 4 maps to Keywords.
    EXPECT_EQ(RowsFor(formats::ftMp3)[4].member, &formats::Info::Keywords);
}

TEST(MetadataEditing, SameMetaDataComparesTheShownFieldsExactly) {
    const formats::Info base;
    // Each listed member, changed on its own from the default, must make the two records differ.
    for (auto member :
         {&formats::Info::Title, &formats::Info::Author, &formats::Info::Subject, &formats::Info::Producer,
          &formats::Info::Keywords, &formats::Info::CreationDate, &formats::Info::ModDate, &formats::Info::Creator,
          &formats::Info::Comments, &formats::Info::Category, &formats::Info::Artist, &formats::Info::Album,
          &formats::Info::Year}) {
        formats::Info other = base;
        other.*member = "x";
        EXPECT_FALSE(SameMetaData(base, other));
    }
    formats::Info a, b;
    a.Title = "Report";
    b.Title = "report";
    // The comparison is case-sensitive: "Report" and "report" differ.
    EXPECT_FALSE(SameMetaData(a, b));
    b.Title = "Report";
    b.XmpPacket = "<x/>";
    b.FileType = formats::ftMp3;
    // XmpPacket and FileType are not among the compared fields, so records that differ only there
    // count as the same.
    EXPECT_TRUE(SameMetaData(a, b));
}

TEST(MetadataEditing, RefusedAndUnreadableDocumentsOpenNoWindow) {
    TempDir dir;
    Editing e;
    testing_support::WriteText(dir.file("picture.jpg"), "x");
    testing_support::WriteText(dir.file("broken.docx"), "no zip at all");
    testing_support::WriteText(dir.file("notes.txt"), "text");
    struct Case {
        std::string file;
        FullMetaDataResult::Kind kind;
    };
    // Four outcomes that end before the edit: a .jpg is refused by its extension, a missing .pdf
    // has vanished, a .docx that is not a zip is unreadable, and a .txt has no fields.
    const Case cases[] = {
        {dir.file("picture.jpg"), FullMetaDataResult::JpgRefused},
        {dir.file("gone.pdf"), FullMetaDataResult::Vanished},
        {dir.file("broken.docx"), FullMetaDataResult::Unreadable},
        {dir.file("notes.txt"), FullMetaDataResult::NoFields},
    };
    for (const Case& c : cases) {
        const FullMetaDataResult r = e.Run(c.file);
        EXPECT_EQ(r.kind, c.kind) << c.file;
        EXPECT_EQ(r.file, c.file);
    }
    // None of these cases reaches the edit callback or creates a backup folder.
    EXPECT_EQ(e.edits, 0);
    EXPECT_FALSE(platform::PathExists(dir.file(".backup")));
}

TEST(MetadataEditing, NoChangeLeavesTheDocumentAlone) {
    TempDir dir;
    Editing e;
    const std::string pdf = TaggedPdf(dir, e, "a;b");
    const auto before = testing_support::ReadBytes(pdf);
    const int64_t mtime = MTimeNs(pdf);
    // Assigns the title to itself, so the callback runs but the record still compares equal to
    // what was read.
    e.change = [](formats::Info& info) { info.Title = info.Title; };
    EXPECT_EQ(e.Run(pdf).kind, FullMetaDataResult::Unchanged);
    EXPECT_EQ(e.edits, 1);
    EXPECT_EQ(BackupFiles(pdf), 0u);
    EXPECT_EQ(testing_support::ReadBytes(pdf), before);
    // Unchanged means no write at all: the same bytes, the same nanosecond mtime, and no backup.
    EXPECT_EQ(MTimeNs(pdf), mtime);
}

TEST(MetadataEditing, EditedTagsReachTheDocumentAndTheIndex) {
    struct Case {
        const char* name;
        std::string before, typed, written, indexed;
    };
    // Columns are the document's keywords before the run, what the edit sets, what is read back,
    // and what the catalog joins; a trailing separator is trimmed in both the document and the
    // index.
    const Case cases[] = {
        {"a;b to a;c", "a;b", "a;c", "a;c", "a;c"},
        {"a trailing ';' is trimmed", "a;b", "a;b;c;", "a;b;c", "a;b;c"},
        // Tags written with another separator lose their old pairs all the same.
        {"a,b under ';'", "a,b", "x", "x", "x"},
        {"a, b with spaces", " a, b ", "b", "b", "b"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Editing e;
        const std::string pdf = TaggedPdf(dir, e, c.before);
        e.change = [&](formats::Info& info) { info.Keywords = c.typed; };
        EXPECT_EQ(e.Run(pdf).kind, FullMetaDataResult::Written) << c.name;
        // Each successful write leaves exactly one backup, at copy index 0.
        EXPECT_EQ(BackupFiles(pdf), 1u) << c.name;
        EXPECT_TRUE(platform::FileExists(BackupCopyPath(pdf, 0))) << c.name;
        formats::Info back;
        ReadMetaData(pdf, back, RulesOf(e.ini).read);
        EXPECT_EQ(back.Keywords, c.written) << c.name;
        EXPECT_EQ(e.Tags(pdf), c.indexed) << c.name;
        // Looking up the tag "b" finds the document only while its new tags still contain b, so
        // the old pairs are dropped from the index.
        EXPECT_EQ(e.catalog.JoinedMatches("b", true), c.indexed.find('b') != std::string::npos ? pdf : "") << c.name;
    }
}

TEST(MetadataEditing, AFailedWriteLeavesTheIndexAndTheBackupsAlone) {
    struct Case {
        const char* name;
        WriteDocumentFn writer;
        bool backupFolderBlocked;
        platform::FileFailure failure;
    };
    // Three failures: the writer reports ReadOnly, the writer throws and the cause is reported as
    // Other, or the backup copy cannot be made and the cause is NoBackup.
    const Case cases[] = {
        {"writer answers false",
         [](const std::string& f, const formats::Info&) {
             return platform::FileOutcome::Failed(platform::FileFailure::ReadOnly, f, "read-only");
         },
         false, platform::FileFailure::ReadOnly},
        {"writer throws",
         [](const std::string&, const formats::Info&) -> platform::FileOutcome { throw std::runtime_error("boom"); },
         false, platform::FileFailure::Other},
        {"backup fails", {}, true, platform::FileFailure::NoBackup},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Editing e;
        const std::string pdf = TaggedPdf(dir, e, "a;b");
        const auto before = testing_support::ReadBytes(pdf);
        // A plain file takes the name the backup folder would use, so no backup copy can be
        // created.
        if (c.backupFolderBlocked) testing_support::WriteText(dir.file(".backup"), "a file in the folder's place");
        e.writer = c.writer;
        e.change = [](formats::Info& info) { info.Keywords = "c"; };
        const FullMetaDataResult r = e.Run(pdf);
        EXPECT_EQ(r.kind, FullMetaDataResult::WriteFailed) << c.name;
        EXPECT_EQ(r.outcome.cause, c.failure) << c.name;
        // In every case no backup copy remains, the catalog keeps "a;b", and the document's bytes
        // are as they were.
        EXPECT_EQ(BackupFiles(pdf), 0u) << c.name;
        EXPECT_EQ(e.Tags(pdf), "a;b") << c.name;
        EXPECT_EQ(testing_support::ReadBytes(pdf), before) << c.name;
    }
}

TEST(MetadataEditing, AnMp3YearIsWrittenAfterABackupCopy) {
    TempDir dir;
    const platform::IniFile ini;
    Catalog catalog;
    const std::string mp3 = testing_support::CopyFixture(kFormats + "mp3", "latin1-space-padded.mp3", dir, "song.mp3");
    const auto before = testing_support::ReadBytes(mp3);
    // The default steps: the pipeline's trim, the backup copy, WriteMetaData.
    const MetaDataEditing with{RulesOf(ini), catalog,
                               [](formats::Info& info) {
                                   EXPECT_EQ(info.FileType, formats::ftMp3);
                                   info.Year = "1999";
                                   // Leading and trailing separators are trimmed, so ";x;" is
                                   // written and indexed as "x".
                                   info.Keywords = ";x;";
                               },
                               FormatsIo()};
    EXPECT_EQ(ShowFullMetaData(mp3, with).kind, FullMetaDataResult::Written);
    formats::Info back;
    ReadMetaData(mp3, back, RulesOf(ini).read);
    EXPECT_EQ(back.Year, "1999");
    EXPECT_EQ(back.Keywords, "x");
    // The backup copy holds the file's bytes from before the write.
    EXPECT_EQ(testing_support::ReadBytes(BackupCopyPath(mp3, 0)), before);
    EXPECT_EQ(catalog.JoinedMatches(mp3, false), "x");
}
