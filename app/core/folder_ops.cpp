/*
 * Moves and renames documents and folders on disk, creates and deletes folders, and lists
 * subfolders, keeping the catalog in step only where documents move. MoveDocuments and
 * RenameDocument open a CatalogChangeRun over every path involved and call AboutToChange just
 * before each file operation. Only after that operation succeeds do they pass the old and new path
 * to UpdateIndexAfterMove, which either hands the document's row to its new path or reads the
 * document and indexes it afresh. Renaming, creating and deleting folders leave the catalog alone.
 * Paths are plain byte strings whose trailing '/' is added or stripped as each call needs.
 */
#include "app/core/folder_ops.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "app/core/list_documents.h"
#include "app/core/metadata_io.h"
#include "app/index/catalog_journal.h"
#include "formats/info.h"
#include "formats/outcome_of_exception.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/open_folder.h"
#include "platform/text_compare.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The folder with symbolic links resolved, ending in '/'; "" when it does not exist.
std::string CanonicalFolder(const std::string& folder) {
    const std::string canonical = platform::CanonicalPath(folder);
    if (canonical.empty()) return {};
    return platform::IncludeTrailingPathDelimiter(canonical);
}

// Strips every trailing '/' but keeps a lone "/", so "/a/b//" gives "/a/b" and the root stays "/".
std::string WithoutTrailingDelimiter(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

using platform::FileFailure;
using platform::FileOutcome;

RenameResult RenameFailed(FileOutcome why) { return {RenameStatus::Failed, std::move(why)}; }

}  // namespace

// The NUL test matters because a std::string can hold an embedded zero that a C path call stops
// at, so "a\0b" would name "a".
bool IsAcceptableName(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\0') == std::string::npos;
}

std::string ParentFolder(const std::string& FolderPath) {
    // Trailing delimiters go first so that ExtractFileDir yields the parent rather than the folder
    // itself: "/a/b/" becomes "/a/b", whose directory "/a" then gets its '/' back.
    return platform::IncludeTrailingPathDelimiter(platform::ExtractFileDir(WithoutTrailingDelimiter(FolderPath)));
}

void UpdateIndexAfterMove(Catalog& catalog, const DocumentRules& rules, const std::string& A, const std::string& B,
                          const DocumentIo& io) {
    // A true result means A had a row and that row now carries B, keeping its ID and tags;
    // otherwise B is read and indexed below.
    if (catalog.MoveDocument(A, B)) return;
    // B's old row (a replaced document) would carry the old tags.
    catalog.RemoveDocument(B);
    try {
        formats::Info info;
        info.FileType = kNoReader;
        io.Read(B, info, rules.read);
        catalog.AddFileToCatalog(B, info);
    } catch (const std::exception&) {
        // The document moved; it joins the index at the next rebuild.
    }
}

MoveReport MoveDocuments(const std::vector<std::string>& Sources, const std::string& TargetFolder, Catalog& catalog,
                         const DocumentRules& rules, const ConfirmReplaceFn& ConfirmReplace, const DocumentIo& io) {
    MoveReport report;
    const std::string target = platform::IncludeTrailingPathDelimiter(TargetFolder);
    // Resolved once for the whole run; it is empty when the target folder does not exist, and then
    // every existing source fails as Vanished, with the target folder recorded.
    const std::string canonicalTarget = CanonicalFolder(target);
    // The run in the index's journal: each document's places, source and target.
    std::vector<std::string> places;
    // Source and target of each document go to the journal in source order before anything moves,
    // so the run knows every path that may change.
    for (const std::string& source : Sources) {
        places.push_back(source);
        places.push_back(target + platform::ExtractFileName(source));
    }
    CatalogChangeRun run(catalog, places);
    auto fail = [&](const std::string& path, FileOutcome why) {
        ++report.failed;
        report.failedPaths.push_back(path);
        report.failures.push_back(std::move(why));
    };
    for (const std::string& source : Sources) {
        if (!platform::FileExists(source)) {
            // A source that is gone gets the outcome CheckFileInPlace finds for it rather than a
            // generic failure.
            fail(source, platform::CheckFileInPlace(source));
            continue;
        }
        if (canonicalTarget.empty()) {
            FileOutcome gone = FileOutcome::Failed(FileFailure::Vanished, source);
            gone.folder = WithoutTrailingDelimiter(target);
            fail(source, std::move(gone));
            continue;
        }
        // Into its own folder: nothing to do (a copy-then-delete would lose it).
        if (CanonicalFolder(platform::ExtractFileDir(source) + "/") == canonicalTarget) continue;
        const std::string name = platform::ExtractFileName(source);
        const std::string to = target + name;
        if (platform::PathExists(to)) {
            // A folder of that name, or a target that is the very same file as the source, is
            // refused without asking the user.
            if (platform::DirectoryExists(to) || platform::SameFile(source, to)) {
                fail(source, FileOutcome::Failed(FileFailure::Exists, source));
                continue;
            }
            // With no callback, or when it declines, the existing target stays and the source is
            // listed in kept rather than failed.
            if (!ConfirmReplace || !ConfirmReplace(name)) {
                report.kept.push_back(source);
                continue;
            }
        }
        run.AboutToChange({source, to});
        try {
            platform::MoveFile(source, to);
        } catch (const std::exception&) {
            // A failed move leaves the index untouched; the source is counted as failed and the
            // loop goes on with the next one.
            fail(source, formats::OutcomeOfException(source));
            continue;
        }
        ++report.moved;
        // The index follows only after MoveFile returned, in line with the counter above.
        UpdateIndexAfterMove(catalog, rules, source, to, io);
    }
    return report;
}

RenameResult RenameDocument(const std::string& Folder, const std::string& OldName, const std::string& NewName,
                            Catalog& catalog, const DocumentRules& rules, const DocumentIo& io) {
    // The comparison is byte for byte, so a change of case alone is a real rename.
    if (NewName == OldName) return {RenameStatus::Unchanged, {}};
    const std::string folder = platform::IncludeTrailingPathDelimiter(Folder);
    const std::string from = folder + OldName, to = folder + NewName;
    // The name is checked before the file, so a bad name reports BadName even for a document that
    // has vanished.
    if (!IsAcceptableName(NewName)) return RenameFailed(FileOutcome::Failed(FileFailure::BadName, from));
    if (!platform::FileExists(from)) return RenameFailed(platform::CheckFileInPlace(from));
    CatalogChangeRun run(catalog, {from, to});
    run.AboutToChange({from, to});
    try {
        // An existing target makes this throw, which turns into Failed with the outcome taken from
        // the exception.
        platform::RenameNoReplace(from, to);
    } catch (const std::exception&) {
        return RenameFailed(formats::OutcomeOfException(from));
    }
    UpdateIndexAfterMove(catalog, rules, from, to, io);
    return {RenameStatus::Renamed, {}};
}

RenameResult RenameFolder(const std::string& FolderPath, const std::string& NewName, std::string& NewPath) {
    const std::string from = WithoutTrailingDelimiter(FolderPath);
    if (NewName == platform::ExtractFileName(from)) return {RenameStatus::Unchanged, {}};
    if (!IsAcceptableName(NewName)) return RenameFailed(FileOutcome::Failed(FileFailure::BadName, from));
    if (!platform::DirectoryExists(from)) return RenameFailed(FileOutcome::Failed(FileFailure::Vanished, from));
    // ParentFolder strips the delimiters itself, so it takes FolderPath as given; `to` has no
    // trailing '/'.
    const std::string to = ParentFolder(FolderPath) + NewName;
    try {
        platform::RenameNoReplace(from, to);
    } catch (const std::exception&) {
        return RenameFailed(formats::OutcomeOfException(from));
    }
    // NewPath is written only on success and is left as it was on every failure.
    NewPath = to + "/";
    return {RenameStatus::Renamed, {}};
}

AddFolderStatus AddFolder(const std::string& Root, const std::string& Parent, const std::string& Text,
                          std::string& Created) {
    if (Text.empty()) return AddFolderStatus::Nothing;
    // A leading '/' is refused because std::filesystem's operator/ would let an absolute Text
    // replace Parent entirely.
    if (Text.find('\0') != std::string::npos || Text.front() == '/') return AddFolderStatus::Failed;
    const fs::path root = fs::path(WithoutTrailingDelimiter(Root)).lexically_normal();
    // lexically_normal folds "." and "..", so an escape is caught: Root "/r/", Parent "/r/a/" and
    // Text "../../b" give "/b", whose relative path "../b" is refused.
    const fs::path path = (fs::path(platform::IncludeTrailingPathDelimiter(Parent)) / Text).lexically_normal();
    // Below the root, and not the root itself.
    const fs::path rel = path.lexically_relative(root);
    // rel is "." for the root itself (Text "." or "x/.."), and empty when the two paths share no
    // root.
    if (rel.empty() || rel == "." || *rel.begin() == "..") return AddFolderStatus::Failed;
    // A Text ending in '/' leaves a trailing '/' in the normalised path, e.g. "/r/a/new/"; it is
    // stripped before the checks.
    const std::string created = WithoutTrailingDelimiter(path.string());
    // Any existing path, file or folder, fails, so an existing folder is never reported as
    // Created.
    if (platform::PathExists(created)) return AddFolderStatus::Failed;
    try {
        platform::ForceDirectories(created);
    } catch (const std::exception&) {
        return AddFolderStatus::Failed;
    }
    Created = created + "/";
    return AddFolderStatus::Created;
}

std::vector<std::string> ListSubfolders(const std::string& Folder) {
    std::vector<std::string> names;
    const std::string folder = platform::IncludeTrailingPathDelimiter(Folder);
    platform::OpenFolder d(folder);
    while (const dirent* e = d.next()) {
        const std::string name = e->d_name;
        // Hidden folders (".cache", ".config", the backup folders ".backup")
        // are not shown, as a file manager does not show them; "." and ".."
        // are among them.
        if (name.starts_with(".")) continue;
        if (d.isFolder(*e)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return platform::NaturalSortsBefore(a, b); });
    return names;
}

DeleteFolderStatus DeleteFolder(const std::string& FolderPath) {
    const int error = platform::RemoveEmptyFolder(WithoutTrailingDelimiter(FolderPath));
    if (error == 0) return DeleteFolderStatus::Deleted;
    // rmdir(2) may report a non-empty directory as either ENOTEMPTY or EEXIST, so both map to
    // NotEmpty.
    return error == ENOTEMPTY || error == EEXIST ? DeleteFolderStatus::NotEmpty : DeleteFolderStatus::Failed;
}

}  // namespace app
