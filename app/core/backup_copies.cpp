#include "app/core/backup_copies.h"

#include <algorithm>

#include "platform/file_ops.h"
#include "platform/ini_file.h"

namespace app {

namespace {

// The folder part of a path with its trailing '/', "" when there is none.
std::string FolderPart(const std::string& FileName) { return FileName.substr(0, FileName.rfind('/') + 1); }

}  // namespace

std::string BackupFolderOf(const std::string& FileName) { return FolderPart(FileName) + ".backup"; }

std::string BackupCopyPath(const std::string& FileName, int k) {
    const std::string name = platform::ExtractFileName(FileName);
    const std::string ext = platform::ExtractFileExt(name);
    return BackupFolderOf(FileName) + "/" + name.substr(0, name.size() - ext.size()) + std::to_string(k) + ext;
}

int BackupGenerations(const platform::IniFile& Ini) {
    return std::clamp(Ini.ReadInteger(platform::settings::kBackups, 0), 0, kMaxBackupGenerations);
}

bool BackupFile(const std::string& FileName, const platform::IniFile& Ini, formats::WriteOutcome* why) {
    if (!platform::FileExists(FileName)) return true;
    if (!Ini.ReadBool(platform::settings::kBackup, true)) return true;
    const std::string folder = BackupFolderOf(FileName);
    const std::string newest = BackupCopyPath(FileName, 0);
    // A temporary name of Morvel's own: left by an interrupted run, it goes
    // with the next write in the backup folder.
    const std::string part = platform::TemporaryPathBeside(newest);
    auto failed = [&](formats::WriteOutcome outcome) {
        outcome.backupCopy = true;
        if (why) *why = std::move(outcome);
        return false;
    };
    try {
        if (platform::PathExists(folder) && !platform::DirectoryExists(folder))
            return failed(formats::WriteOutcome::Failed(formats::WriteFailure::Other, FileName,
                                                        "a file stands where the folder \"" + folder + "\" belongs"));
        platform::ForceDirectories(folder);
        // The copy first: when it fails, the older generations stay as they are.
        platform::CopyFileKeepTimes(FileName, part);
        for (int k = BackupGenerations(Ini) - 1; k >= 0; --k) {
            const std::string from = BackupCopyPath(FileName, k);
            if (platform::FileExists(from)) platform::MoveFile(from, BackupCopyPath(FileName, k + 1));
        }
        platform::MoveFile(part, newest);
        return true;
    } catch (const std::exception&) {
        formats::WriteOutcome outcome = formats::OutcomeOfException(FileName);
        try {
            if (platform::PathExists(part)) platform::DeleteFileAt(part);
        } catch (const std::exception&) {
        }
        return failed(std::move(outcome));
    }
}

}  // namespace app
