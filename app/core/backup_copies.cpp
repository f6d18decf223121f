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
    return std::clamp(Ini.Read(platform::settings::kBackups), 0, kMaxBackupGenerations);
}

bool BackupFile(const std::string& FileName, const platform::IniFile& Ini) {
    if (!platform::FileExists(FileName)) return true;
    if (!Ini.Read(platform::settings::kBackup)) return true;
    const std::string folder = BackupFolderOf(FileName);
    const std::string newest = BackupCopyPath(FileName, 0);
    const std::string part = folder + "/." + platform::ExtractFileName(newest) + ".part";
    try {
        if (platform::PathExists(folder) && !platform::DirectoryExists(folder)) return false;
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
        try {
            if (platform::PathExists(part)) platform::DeleteFileAt(part);
        } catch (const std::exception&) {
        }
        return false;
    }
}

}  // namespace app
