#pragma once
// Backup copies of a document, made right before it is rewritten, in the
// folder ".backup" beside it (the dot hides it; the folder tree and the index
// rebuild pass it over). Generation 0 is the newest copy; "Backups" older
// generations stay beside it. The policy that says whether copies are made
// and how many are kept lives here too.

#include <string>

#include "platform/file_outcome.h"

namespace app {

// The most generations besides generation 0: with more, the copies of two
// documents could share a name ("a1.pdf" generation 0 is "a10.pdf", and so
// would be "a.pdf" generation 10).
inline constexpr int kMaxBackupGenerations = 5;

// Whether a backup copy is made before a document is rewritten, and how many
// older generations are kept; one part of the document rules
// (app/core/document_rules.h), which read it from config.ini.
struct BackupPolicy {
    bool makeCopy = true;  // [Prompts] "Backup"
    int olderCopies = 0;   // "Backups": generations kept besides the newest, 0..kMaxBackupGenerations
};

// The backup folder of a document: its folder followed by ".backup".
std::string BackupFolderOf(const std::string& FileName);
// The copy of generation k: the backup folder, '/', the file name without its
// extension, k in decimal, the extension with its dot.
std::string BackupCopyPath(const std::string& FileName, int k);

// A backup copy made before a document is rewritten, put in place only once
// the write succeeded, so that a write that fails leaves every generation as
// it was. The copy waits in the backup folder under a name of its own.
class PendingBackup {
public:
    PendingBackup() = default;
    PendingBackup(PendingBackup&& other) noexcept;
    PendingBackup& operator=(PendingBackup&& other) noexcept;
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;
    // Not committed: the copy goes; the generations stay as they were.
    ~PendingBackup();

    // False when a copy was wanted and could not be made: the document must
    // then not be written.
    bool ok() const { return ok_; }
    // Why not, when not ok (backupCopy set).
    const platform::FileOutcome& failure() const { return failure_; }
    // The write succeeded: the older generations move one up by rename (the
    // oldest kept one is replaced) and the copy becomes generation 0. False
    // when that failed (the generations are then as they were, or moved up).
    bool commit();

private:
    friend PendingBackup PrepareBackup(const std::string& FileName, const BackupPolicy& policy);
    void discard();

    bool ok_ = true;
    platform::FileOutcome failure_;
    std::string document_;  // "" when there is nothing to put in place
    std::string copy_;
    int generations_ = 0;
};

// Copies the document, with its mode and modification time, into its backup
// folder when the policy makes copies, and keeps its older generations.
// Nothing is copied when backups are off or the file does not exist (there is nothing to keep);
// the result is then ok and its commit does nothing.
PendingBackup PrepareBackup(const std::string& FileName, const BackupPolicy& policy);

// Makes generation 0 of the document at once (PrepareBackup, then commit).
// True when the document may now be written.
bool BackupFile(const std::string& FileName, const BackupPolicy& policy);

}  // namespace app
