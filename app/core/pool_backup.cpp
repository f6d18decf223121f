/*
 * Runs the pool's backup and restore through the Prompter's save and open dialogs, with
 * WritePoolFile and ReadPoolFile doing the file work. A backup keeps the chosen name in the
 * caller's string and stores its folder in the backup-path setting. A restore only reads that
 * setting and replaces the pool only after a read without fault.
 */
#include "app/core/pool_backup.h"

#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

namespace app {

namespace {

// Returns the folder with a trailing delimiter, or "" for a name without a folder.
std::string FolderOf(const std::string& fileName) {
    const std::string dir = platform::ExtractFileDir(fileName);
    return dir.empty() ? std::string() : platform::IncludeTrailingPathDelimiter(dir);
}

}  // namespace

PoolBackupOutcome BackupPool(const TagPool& pool, platform::IniFile& ini, Prompter& prompter, std::string& lastFileName,
                             const PoolDialogTexts& texts, const std::string& programDir) {
    PoolBackupOutcome out;
    std::string fileName = lastFileName;
    // The first use starts in the configured backup folder; later ones start in the last file's
    // folder.
    const std::string start = lastFileName.empty() ? PoolBackupFolder(ini, programDir) : FolderOf(lastFileName);
    if (prompter.SaveFileName(texts.title, texts.filter, start, fileName)) {
        out.write = WritePoolFile(fileName, pool);
        // A failed write returns before the name and the setting change.
        if (!out.write.ok) {
            out.kind = PoolBackupOutcome::Failed;
            return out;
        }
        out.kind = PoolBackupOutcome::Written;
        lastFileName = fileName;
    }
    // A folder whose name holds a line break cannot be remembered: the
    // setting keeps the folder before.
    const std::string folder = FolderOf(lastFileName);
    if (platform::settings::IsStorableText(folder)) ini.Write(platform::settings::kBackupPath, folder);
    return out;
}

PoolRestoreOutcome RestorePool(TagPool& pool, const platform::IniFile& ini, Prompter& prompter,
                               const PoolDialogTexts& texts, const std::string& programDir) {
    PoolRestoreOutcome out;
    std::string fileName;
    // Cancel returns with an empty file and the pool untouched.
    if (!prompter.OpenFileName(texts.title, texts.filter, PoolBackupFolder(ini, programDir), fileName)) return out;
    out.file = fileName;
    PoolParseResult read = ReadPoolFile(fileName);
    if (!read.ok()) {
        out.kind = PoolRestoreOutcome::Failed;
        out.error = read.error;
        out.line = read.line;
        out.detail = read.detail;
        return out;
    }
    // The whole pool is replaced by the one read; nothing is merged.
    pool = std::move(read.pool);
    out.kind = PoolRestoreOutcome::Restored;
    return out;
}

}  // namespace app
