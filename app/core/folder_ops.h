#pragma once
// Moving and renaming documents, and adding, renaming and deleting folders,
// with the index kept in step. A document is never lost: a move is one
// rename(2) (across file systems a complete copy is renamed into the target
// before the source goes), a rename never replaces an existing file, and the
// index changes only after the file operation succeeded.
//
// Folders are passed ending in '/'; paths are the file system's bytes.

#include <functional>
#include <string>
#include <vector>

#include "app/core/document_rules.h"
#include "app/core/metadata_io.h"
#include "app/index/catalog.h"
#include "platform/file_outcome.h"

namespace app {

// A name typed for a document or folder: refused when empty, "." or "..", or
// when it holds '/' or a NUL byte.
bool IsAcceptableName(const std::string& Name);

// Asked before a document of the same name in the target folder is
// replaced; receives that name. True replaces it.
using ConfirmReplaceFn = std::function<bool(const std::string& Name)>;

struct MoveReport {
    int moved = 0;
    int failed = 0;  // vanished sources, refused targets, failed renames and copies
    std::vector<std::string> failedPaths;
    std::vector<platform::FileOutcome> failures;  // why, for each of failedPaths (FailureText words it)
    std::vector<std::string> kept;                // not moved because the user kept the target
};

// Moves each document into TargetFolder. A document already in that folder
// (same folder on disk) stays untouched. An existing document of the same
// name is replaced only when ConfirmReplace agrees; a folder in its place
// makes the move fail. A moved document that was indexed keeps its index
// row (ID and tags); one that was not is read and indexed at its new place.
// A document that cannot be moved stays where it was, once, with its index
// row: no copy of it is left at the target. `io` reads a document to be indexed.
MoveReport MoveDocuments(const std::vector<std::string>& Sources, const std::string& TargetFolder, Catalog& catalog,
                         const DocumentRules& rules, const ConfirmReplaceFn& ConfirmReplace,
                         const DocumentIo& io = FormatsIo());

// The index after a document moved from A to B: A's row takes B, or B is
// read (through `io`) and indexed when A was not indexed. A document that
// cannot be read stays out of the index.
void UpdateIndexAfterMove(Catalog& catalog, const DocumentRules& rules, const std::string& A, const std::string& B,
                          const DocumentIo& io = FormatsIo());

enum class RenameStatus { Renamed, Unchanged, Failed };

struct RenameResult {
    RenameStatus status = RenameStatus::Unchanged;
    platform::FileOutcome outcome;  // why, when it failed (FailureText words it)
};

// Renames Folder + OldName to Folder + NewName and updates the index. An
// unacceptable name or an existing target fails; the same name is Unchanged.
// `io` reads the document when it was not indexed.
RenameResult RenameDocument(const std::string& Folder, const std::string& OldName, const std::string& NewName,
                            Catalog& catalog, const DocumentRules& rules, const DocumentIo& io = FormatsIo());

// Renames the folder within its parent; NewPath receives the new folder
// path (ending in '/'). The index is left to a rebuild.
RenameResult RenameFolder(const std::string& FolderPath, const std::string& NewName, std::string& NewPath);

enum class AddFolderStatus { Created, Nothing, Failed };

// Creates Parent + Text, where '/' in Text makes several levels. An empty
// Text creates nothing. The cleaned path must lie below Root and must not
// exist yet; Created receives it (ending in '/').
AddFolderStatus AddFolder(const std::string& Root, const std::string& Parent, const std::string& Text,
                          std::string& Created);

enum class DeleteFolderStatus { Deleted, NotEmpty, Failed };

// Removes an empty folder.
DeleteFolderStatus DeleteFolder(const std::string& FolderPath);

// The names of the folders directly in Folder (links to folders included),
// hidden ones (a name beginning with ".", ".backup" among them) left out, in
// a file manager's order: without regard to case, numbers by their value
// ("Year2" before "Year10").
std::vector<std::string> ListSubfolders(const std::string& Folder);

// The folder that holds a folder path, ending in '/' ("/a/b/" gives "/a/").
std::string ParentFolder(const std::string& FolderPath);

}  // namespace app
