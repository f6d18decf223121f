/*
 * Makes and rotates the backup copies of a document. PrepareBackup copies it under a temporary
 * name into the .backup folder beside it. The PendingBackup it returns either commits, shifting
 * the older generations up and renaming the copy into generation 0, or, when dropped uncommitted,
 * deletes the copy. Every step takes the names of the generations from BackupCopyPath, so they all
 * agree on them.
 */
#include "app/core/backup_copies.h"

#include <algorithm>

#include "formats/outcome_of_exception.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/safe_replace.h"

namespace app {

namespace {

// The folder part of a path with its trailing '/', "" when there is none.
std::string FolderPart(const std::string& FileName) { return FileName.substr(0, FileName.rfind('/') + 1); }

}  // namespace

// FolderPart's rfind gives npos for a name without '/', and npos + 1 wraps to 0, so "docs/a.pdf"
// gives "docs/.backup" and "a.pdf" gives ".backup".
std::string BackupFolderOf(const std::string& FileName) { return FolderPart(FileName) + ".backup"; }

std::string BackupCopyPath(const std::string& FileName, int k) {
    const std::string name = platform::ExtractFileName(FileName);
    const std::string ext = platform::ExtractFileExt(name);
    // For "docs/a.pdf" and k = 2 this gives "docs/.backup/a2.pdf".
    return BackupFolderOf(FileName) + "/" + name.substr(0, name.size() - ext.size()) + std::to_string(k) + ext;
}

PendingBackup::PendingBackup(PendingBackup&& other) noexcept { *this = std::move(other); }

PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept {
    if (this != &other) {
        discard();
        ok_ = other.ok_;
        failure_ = std::move(other.failure_);
        document_ = std::move(other.document_);
        copy_ = std::move(other.copy_);
        generations_ = other.generations_;
        // Emptied so that the source's destructor does not delete the copy that is now owned here.
        other.document_.clear();
        other.copy_.clear();
    }
    return *this;
}

PendingBackup::~PendingBackup() { discard(); }

void PendingBackup::discard() {
    if (copy_.empty()) return;
    try {
        if (platform::PathExists(copy_)) platform::DeleteFileAt(copy_);
    } catch (const std::exception&) {}
    copy_.clear();
    document_.clear();
}

bool PendingBackup::commit() {
    // Nothing is pending (no file, backups off, a failed prepare, or already committed or
    // discarded), so the prepare's verdict stands.
    if (document_.empty()) return ok_;
    try {
        // Goes from the highest generation down, so each move goes into a name already vacated:
        // with 2 generations, 1 moves to 2, then 0 to 1, then the copy to 0.
        for (int k = generations_ - 1; k >= 0; --k) {
            const std::string from = BackupCopyPath(document_, k);
            if (platform::FileExists(from)) platform::MoveFile(from, BackupCopyPath(document_, k + 1));
        }
        platform::MoveFile(copy_, BackupCopyPath(document_, 0));
        copy_.clear();
        document_.clear();
        return true;
    } catch (const std::exception&) {
        // Deletes the temporary copy; the generations already moved stay where they went.
        discard();
        return false;
    }
}

PendingBackup PrepareBackup(const std::string& FileName, const BackupPolicy& policy) {
    PendingBackup backup;
    if (!platform::FileExists(FileName)) return backup;
    if (!policy.makeCopy) return backup;
    const std::string folder = BackupFolderOf(FileName);
    // A temporary name of Morvel's own: left by an interrupted run, it goes
    // with a later write in the backup folder.
    const std::string copy = platform::TemporaryPathBeside(BackupCopyPath(FileName, 0));
    auto failed = [&](platform::FileOutcome why) {
        why.backupCopy = true;
        backup.failure_ = std::move(why);
        backup.ok_ = false;
        return std::move(backup);
    };
    try {
        if (platform::PathExists(folder) && !platform::DirectoryExists(folder))
            return failed(platform::FileOutcome::Failed(platform::FileFailure::NoBackup, FileName,
                                                        "a file stands where the folder \"" + folder + "\" belongs"));
        platform::ForceDirectories(folder);
        platform::CopyFileKeepTimes(FileName, copy);
        backup.document_ = FileName;
        backup.copy_ = copy;
        backup.generations_ = std::clamp(policy.olderCopies, 0, kMaxBackupGenerations);
    } catch (const std::exception&) {
        platform::FileOutcome why = formats::OutcomeOfException(FileName);
        try {
            // copy_ is not yet set here, so the destructor would not remove a partial copy.
            if (platform::PathExists(copy)) platform::DeleteFileAt(copy);
        } catch (const std::exception&) {}
        return failed(std::move(why));
    }
    return backup;
}

bool BackupFile(const std::string& FileName, const BackupPolicy& policy) {
    PendingBackup backup = PrepareBackup(FileName, policy);
    return backup.ok() && backup.commit();
}

}  // namespace app
