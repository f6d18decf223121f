// Why a tag run, a rename or a move failed, as the user reads it: each cause
// made to happen for real (a read-only file or folder, another program that
// removes or replaces the document, a damaged file), a full disk by an error
// number injected where the system reports it, and the message shown for it.
// Nothing is lost or left half done: the document stays as it was, once, and
// the index knows it where it is.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <cerrno>

#include "app/core/failure_summary.h"
#include "app/core/folder_ops.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_pipeline.h"
#include "app/core/text_template.h"
#include "app/core/write_outcome_text.h"
#include "app/tests/scripted_io.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "testing/temp_dir.h"
#include "testing/unprivileged.h"

using namespace app;
using testing_support::TempDir;

namespace {

const std::string kPdfData = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/pdf";

// A full disk where a test wants one: a write into a file whose path holds
// gFullAt fails with ENOSPC, as the system reports it.
std::string gFullAt;
int FullDisk(platform::FileStep step, const std::string& path) {
    return step == platform::FileStep::Writing && !gFullAt.empty() && path.find(gFullAt) != std::string::npos ? ENOSPC
                                                                                                              : 0;
}

enum class Cause {
    ReadOnlyFile,
    ReadOnlyFolder,
    TargetReadOnly,
    DiskFull,
    Vanished,
    TargetGone,
    Changed,
    Damaged,
    NameTaken,
    BadName,
    Immutable,
};
enum class Action { TagRun, TagRunWithBackup, Rename, Move, MoveAcross };

struct Row {
    Cause cause;
    Action action;
    const char* message;  // {doc}, {folder}, {target} stand for the paths
};

// One case's documents: the document in its folder, indexed, and a target
// folder for moves (on another file system for a move across).
struct Place {
    TempDir dir;
    std::string folder = dir.path() + "/docs";
    std::string doc = folder + "/report.pdf";
    std::string target;
    std::string other;  // the folder on another file system, "" when there is none
    std::vector<uint8_t> original;

    explicit Place(bool across) {
        platform::ForceDirectories(folder);
        platform::CopyFileKeepTimes(kPdfData + "/classic.pdf", doc);
        original = testing_support::ReadBytes(doc);
        struct stat shm {
        }, here{};
        if (across && ::stat("/dev/shm", &shm) == 0 && ::stat(dir.path().c_str(), &here) == 0 &&
            shm.st_dev != here.st_dev)
            other = platform::MakeUniqueDirectory("/dev/shm", "morvel-test-");
        target = across ? other : dir.path() + "/target";
        if (!target.empty()) platform::ForceDirectories(target);
    }
    ~Place() {
        ::chmod(folder.c_str(), 0755);
        if (!target.empty()) ::chmod(target.c_str(), 0755);
        if (!other.empty()) try {
                platform::RemoveTree(other);
            } catch (...) {}
    }
    std::string Fill(const std::string& text) const {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            if (text.compare(i, 5, "{doc}") == 0)
                out += doc, i += 5;
            else if (text.compare(i, 8, "{folder}") == 0)
                out += folder, i += 8;
            else if (text.compare(i, 8, "{target}") == 0)
                out += target, i += 8;
            else
                out += text[i++];
        }
        return out;
    }
};

// Runs the row's action on the prepared place and gives the message the user
// sees, followed by a note for anything that broke the rules.
std::string MessageOf(const Row& row, const Place& p) {
    Catalog catalog;
    platform::IniFile ini;
    ini.Write(platform::settings::kBackup, row.action == Action::TagRunWithBackup);
    formats::Info indexed;
    indexed.Keywords = "old";
    catalog.AddFileToCatalog(p.doc, indexed);
    std::string message, broken;

    switch (row.action) {
        case Action::TagRun:
        case Action::TagRunWithBackup: {
            TagUpdateCallbacks callbacks;
            const ScriptedIo io([&](const std::string& file, formats::Info& info) {
                ReadMetaData(file, info, RulesOf(ini).read);
                // Another program, between the reading and the writing.
                if (row.cause == Cause::Vanished) platform::DeleteFileAt(file);
                if (row.cause == Cause::Changed) testing_support::WriteText(file, "a newer version");
            });
            callbacks.io = &io;
            const TagUpdateResult r =
                UpdateTagsOfSelectedFiles({p.doc}, {{}, {"new"}}, catalog, RulesOf(ini), callbacks);
            const FailureSummary s = SummarizeTagRun(r);
            message = s.text;
            if (!s.error) broken += " [not shown as an error]";
            if (row.cause == Cause::Changed && testing_support::ReadText(p.doc) != "a newer version")
                broken += " [the newer version was overwritten]";
            if (catalog.JoinedMatches(p.doc, false) != "old") broken += " [the index changed]";
            break;
        }
        case Action::Rename: {
            const std::string name = row.cause == Cause::NameTaken ? "taken.pdf"
                                     : row.cause == Cause::BadName ? "../x.pdf"
                                                                   : "renamed.pdf";
            const RenameResult renamed = RenameDocument(p.folder, "report.pdf", name, catalog, RulesOf(ini));
            if (renamed.status != RenameStatus::Failed) broken += " [renamed]";
            message = FailureText(renamed.outcome, FileAction::Rename);
            if (platform::PathExists(p.folder + "/renamed.pdf")) broken += " [a file of the new name]";
            break;
        }
        case Action::Move:
        case Action::MoveAcross: {
            const MoveReport r = MoveDocuments({p.doc}, p.target, catalog, RulesOf(ini), nullptr);
            if (r.failed != 1 || r.failures.size() != 1) return "[moved]";
            message = FailureText(r.failures[0], FileAction::Move);
            if (platform::PathExists(p.target + "/report.pdf")) broken += " [a copy at the target]";
            if (catalog.DocIDOfFile(p.target + "/report.pdf") != -1 || catalog.DocIDOfFile(p.doc) == -1)
                broken += " [the index does not know the document where it is]";
            break;
        }
    }
    // The document as it was (unless the cause was to remove or change it).
    if (row.cause != Cause::Vanished && row.cause != Cause::Changed && row.cause != Cause::Damaged &&
        testing_support::ReadBytes(p.doc) != p.original)
        broken += " [the document changed]";
    return message + broken;
}

}  // namespace

TEST(FailureMessages, EachCauseIsNamedForTagRunsRenamesAndMoves) {
    const Row rows[] = {
        // The tag run's summary of one failure: the failure itself, its cause
        // first in the message, with no sentence that guesses at a cause
        // before it.
        {Cause::ReadOnlyFile, Action::TagRun, "\"{doc}\" could not be written: the file is read-only."},
        {Cause::ReadOnlyFolder, Action::TagRun,
         "\"{doc}\" could not be written: the folder \"{folder}\" is read-only."},
        {Cause::Changed, Action::TagRun,
         "\"{doc}\" could not be written: another program changed the file after it was read. Please try "
         "again."},
        {Cause::DiskFull, Action::TagRun, "\"{doc}\" could not be written: there is no space left on the disk."},
        {Cause::Vanished, Action::TagRun, "\"{doc}\" could not be written: the file is no longer there."},
        {Cause::Damaged, Action::TagRun,
         "\"{doc}\" could not be written: the file is damaged or is not what its name says."},
        {Cause::ReadOnlyFolder, Action::TagRunWithBackup,
         "\"{doc}\" was not written: no backup copy could be made, since the folder \"{folder}\" is "
         "read-only."},
        {Cause::DiskFull, Action::TagRunWithBackup,
         "\"{doc}\" was not written: no backup copy could be made, since there is no space left on the disk."},
        // Renames.
        {Cause::ReadOnlyFolder, Action::Rename,
         "\"{doc}\" could not be renamed: the folder \"{folder}\" is read-only."},
        {Cause::Vanished, Action::Rename, "\"{doc}\" could not be renamed: it is no longer there."},
        {Cause::NameTaken, Action::Rename,
         "\"{doc}\" could not be renamed: there is already a file or folder of the new name."},
        {Cause::BadName, Action::Rename, "\"{doc}\" could not be renamed: the new name is not allowed."},
        // Moves, within one file system and across two.
        {Cause::ReadOnlyFolder, Action::Move, "\"{doc}\" could not be moved: the folder \"{folder}\" is read-only."},
        {Cause::TargetReadOnly, Action::Move, "\"{doc}\" could not be moved: the folder \"{target}\" is read-only."},
        {Cause::Vanished, Action::Move, "\"{doc}\" could not be moved: it is no longer there."},
        {Cause::TargetGone, Action::Move, "\"{doc}\" could not be moved: the folder \"{target}\" is no longer there."},
        {Cause::ReadOnlyFolder, Action::MoveAcross,
         "\"{doc}\" could not be moved: the folder \"{folder}\" is read-only."},
        {Cause::TargetReadOnly, Action::MoveAcross,
         "\"{doc}\" could not be moved: the folder \"{target}\" is read-only."},
        {Cause::DiskFull, Action::MoveAcross, "\"{doc}\" could not be moved: there is no space left on the disk."},
        {Cause::Immutable, Action::MoveAcross, "\"{doc}\" could not be moved: the file is read-only."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const Place p(row.action == Action::MoveAcross);
        if (row.action == Action::MoveAcross && p.other.empty()) {
            std::printf("skipped: /dev/shm is not another file system here\n");
            continue;
        }
        gFullAt.clear();
        switch (row.cause) {
            case Cause::ReadOnlyFile: ASSERT_EQ(::chmod(p.doc.c_str(), 0444), 0); break;
            case Cause::ReadOnlyFolder: ASSERT_EQ(::chmod(p.folder.c_str(), 0555), 0); break;
            case Cause::TargetReadOnly: ASSERT_EQ(::chmod(p.target.c_str(), 0555), 0); break;
            case Cause::DiskFull:
                gFullAt = row.action == Action::TagRunWithBackup ? "/.backup/"
                          : row.action == Action::MoveAcross     ? p.target + "/"
                                                                 : p.folder + "/.report.pdf.~morvel-";
                break;
            case Cause::Vanished:
                if (row.action != Action::TagRun) platform::DeleteFileAt(p.doc);
                break;
            case Cause::TargetGone: platform::RemoveTree(p.target); break;
            case Cause::Damaged: testing_support::WriteText(p.doc, "%PDF-1.4 and nothing a reader could use"); break;
            case Cause::NameTaken: testing_support::WriteText(p.folder + "/taken.pdf", "another document"); break;
            default: break;
        }
        platform::SetFileStepHook(gFullAt.empty() ? nullptr : FullDisk);
        std::string message;
        if (row.cause == Cause::Immutable) {
            // Only root may make a file immutable, and it stays so for root too.
            if (!testing_support::SetImmutable(p.doc, true)) {
                std::printf("skipped: no immutable files here (root on ext4 or the like needed)\n");
                continue;
            }
            message = MessageOf(row, p);
            testing_support::SetImmutable(p.doc, false);
        } else {
            // As root, folder permissions would not stop anything: the case
            // runs as an ordinary user.
            const auto r =
                testing_support::RunUnprivileged({p.dir.path(), p.target}, [&] { return MessageOf(row, p); });
            ASSERT_TRUE(r.ran) << r.output;
            message = r.output;
        }
        platform::SetFileStepHook(nullptr);
        EXPECT_EQ(message, p.Fill(row.message));
    }
}

TEST(FailureMessages, TheSummaryOfARunNamesTheFirstFailuresAndCountsTheRest) {
    using platform::FileFailure;
    using platform::FileOutcome;
    auto failures = [](int n, FileFailure why) {
        std::vector<FileOutcome> out;
        for (int i = 0; i < n; ++i) out.push_back(FileOutcome::Failed(why, "/docs/" + std::to_string(i) + ".pdf"));
        return out;
    };
    EXPECT_EQ(SummarizeFailures(0, {}).text, "");
    EXPECT_FALSE(SummarizeFailures(0, {}).error);

    const FailureSummary many = SummarizeFailures(12, failures(12, FileFailure::ReadOnly));
    EXPECT_TRUE(many.error);
    // Counted, then each cause: no guess at a cause ahead of them.
    std::string expected = "12 file(s) could not be updated.\n";
    for (int i = 0; i < 10; ++i)
        expected += "\"/docs/" + std::to_string(i) + ".pdf\" could not be written: the file is read-only.\n";
    EXPECT_EQ(many.text, expected + "... and 2 more.");

    std::vector<FileOutcome> mixed = failures(1, FileFailure::ReadOnly);
    mixed.push_back(FileOutcome::Failed(FileFailure::DiskFull, "/docs/b.pdf"));
    EXPECT_EQ(SummarizeFailures(2, mixed).text,
              "2 file(s) could not be updated.\n\"/docs/0.pdf\" could not be written: the file is read-only.\n"
              "\"/docs/b.pdf\" could not be written: there is no space left on the disk.");
    // Failures without their reasons: counted, and not said to be write-protected.
    EXPECT_EQ(SummarizeFailures(3, {}).text, "3 file(s) could not be updated.");
    EXPECT_EQ(SummarizeFailures(3, failures(1, FileFailure::Changed)).text,
              "3 file(s) could not be updated.\n\"/docs/0.pdf\" could not be written: another program changed the "
              "file after it was read. Please try again.\n... and 2 more.");
    // One failure alone is its own message.
    const FailureSummary one = SummarizeFailures(1, failures(1, FileFailure::ReadOnlyFolder));
    EXPECT_TRUE(one.error);
    EXPECT_EQ(one.text, "\"/docs/0.pdf\" could not be written: its folder is read-only.");
    EXPECT_EQ(SummarizeFailures(1, {}).text, "1 file(s) could not be updated.");
    // In the interface language, through the window's translation.
    const FailureSummary german = SummarizeFailures(2, failures(2, FileFailure::DiskFull), [](const char* english) {
        return std::string(english) == "%s file(s) could not be updated." ? std::string("%s Datei(en) nicht")
                                                                          : std::string("[") + english + "]";
    });
    EXPECT_EQ(german.text,
              "2 Datei(en) nicht\n[\"/docs/0.pdf\" could not be written: there is no space left on the disk.]\n"
              "[\"/docs/1.pdf\" could not be written: there is no space left on the disk.]");
}
