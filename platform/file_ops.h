#pragma once
// File-system services: whole-file reads, memory maps, atomic replacement of
// a document, copies that keep time stamps, moves, the read-only attribute
// (the owner's write bit) and listing files by masks. Failures throw IoError.
//
// A file that another program changes, cuts short, removes or replaces while
// it is read gives FileChangedError (or, when it is gone, an IoError with
// ENOENT), never a crash: a mapping of a file cut short reads zeros where the
// file was, and the reader reports the change instead of what it made of them.

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace platform {

// `path` is what refused: the file, or the folder when it was the folder
// (creating a file in it, removing or renaming one of its entries).
class IoError : public std::runtime_error {
public:
    IoError(const std::string& what, const std::string& path, int err = 0);
    const std::string& path() const { return path_; }
    int error() const { return err_; }

private:
    std::string path_;
    int err_;
};

// Another program changed, cut short or replaced the file while it was read,
// or after it was read and before it was to be replaced.
class FileChangedError : public IoError {
public:
    explicit FileChangedError(const std::string& path,
                              const std::string& what = "another program changed the file");
};

bool FileExists(const std::string& path);       // a regular file (symbolic links followed)
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);       // anything, also a dangling link
int64_t FileSizeOf(const std::string& path);     // -1 when missing
// The identity of the file `path` names (links followed); unknown when none.
FileIdentity IdentityOf(const std::string& path);

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxSize = UINT64_MAX);
// Reads `length` bytes at `offset`; throws IoError when the file is shorter,
// FileChangedError when it changed while it was read. `identity` receives
// the identity of the file read.
std::vector<uint8_t> ReadFileRange(const std::string& path, uint64_t offset, uint64_t length,
                                   FileIdentity* identity = nullptr);
// The last `length` bytes, the same way: one opening of the file, whose size
// is taken from the file opened.
std::vector<uint8_t> ReadFileTail(const std::string& path, uint64_t length, FileIdentity* identity = nullptr);

// True when the file holds `text` anywhere; read a piece at a time, keeping
// little of it in memory.
bool FileContains(const std::string& path, std::string_view text);

// Creates the folder and any missing parents.
void ForceDirectories(const std::string& path);
void DeleteFileAt(const std::string& path);
// Deletes a folder with everything below it; symbolic links are removed, not followed.
void RemoveTree(const std::string& path);
// Renames; across file systems copies (keeping time stamps) and deletes. A
// move either happens or leaves both places as they were: across file
// systems a source that cannot be removed is checked for first, and should
// its removal fail all the same, the copy at the target is taken back (and a
// file it replaced put back where the file system allows).
void MoveFile(const std::string& from, const std::string& to);
// Renames a file or folder, refusing (IoError, EEXIST) when `to` exists;
// a change of case only is allowed on file systems that ignore case.
void RenameNoReplace(const std::string& from, const std::string& to);
// True when both paths name the same file or folder (links followed).
bool SameFile(const std::string& a, const std::string& b);
// Copies with overwrite, keeping the source's mode and time stamps; the copy
// appears complete or not at all.
void CopyFileKeepTimes(const std::string& from, const std::string& to);

// The read-only attribute is the owner's write permission.
bool IsReadOnly(const std::string& path);
void SetReadOnly(const std::string& path, bool readOnly);

// Whether a listing also removes the stale temporary files of interrupted
// writes it meets (see RemoveStaleTemporaryFiles).
enum class StaleTemporaries { Keep, Remove };

// The files below `dir` whose names match one of `masks` ("*.pdf", "*.docx";
// '*' and '?', without regard to case), optionally in subfolders too. Paths
// are `dir` joined with the relative path. Folders reached twice (through
// links) are listed once.
std::vector<std::string> ListFiles(const std::string& dir, const std::vector<std::string>& masks,
                                   bool recursive, StaleTemporaries stale = StaleTemporaries::Keep);
// The files ListFiles lists, handed out in the order of TextSortsBefore
// (platform/text_compare.h) while the listing goes on: `found` is given, in
// that order, each run of files as soon as no file still to be found can sort
// before them, and every file once. A folder reached twice (through links) is
// listed once, under whichever of its paths is listed first, as in ListFiles
// (the folders here are listed in the order of their paths). `found` may take
// the files out of the vector; returning false ends the listing.
void ListFilesSorted(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                     StaleTemporaries stale, const std::function<bool(std::vector<std::string>& files)>& found);
bool MatchesMask(const std::string& name, const std::string& mask);

std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);   // without the trailing '/'
std::string ExtractFileExt(const std::string& path);   // with the dot, "" when none
// The same as a view into the path, for lists of many paths.
std::string_view FileExtOf(std::string_view path);
std::string IncludeTrailingPathDelimiter(const std::string& path);

// Morvel's own temporary files: a new version of a file is written beside it
// under the name "." + the file's name + ".~morvel-" + the writer's process
// id + "-" + ten random letters and digits + ".tmp", and held locked (flock)
// while it is written. No other program makes such names; the document list
// and the index never show them (their extension is ".tmp").
//
// A fresh name of that kind beside `path`, for a file written by this
// process (for example a copy that is renamed into place later).
std::string TemporaryPathBeside(const std::string& path);
// True for a name of that kind (the file name alone).
bool IsTemporaryFileName(const std::string& name);
// Removes the temporary files in `folder` whose writing process is gone: its
// process id names no running process and no one holds the file's lock.
// Nothing else is touched, and what cannot be removed stays. Returns the
// number removed.
int RemoveStaleTemporaryFiles(const std::string& folder);

// Writes a new version of a file beside it and renames it into place: the
// target is replaced as a whole or, on any failure, left byte for byte as it
// was. The new file keeps the old one's permissions. The first writer in a
// folder during a run of the program removes the folder's stale temporary
// files.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::span<const uint8_t> data);
    void write(const std::string& text);
    // Writes at an absolute offset of the new file (for formats whose writer
    // goes back to patch headers); does not move the position of write().
    void writeAt(uint64_t offset, std::span<const uint8_t> data);
    // Appends `length` bytes of another file starting at `offset`.
    void copyFrom(const std::string& source, uint64_t offset, uint64_t length);
    uint64_t written() const { return written_; }
    const std::string& tempPath() const { return tempPath_; }
    // The new file takes this mode and these time stamps instead of the
    // target's mode, set before it is renamed in (a moved document arrives
    // complete, never without its times).
    void keepModeAndTimes(uint32_t mode, const std::timespec& accessed, const std::timespec& modified);
    // The target must still be the file of this identity when it is replaced
    // (the file the new version was made from): commit checks it as its last
    // step before the rename and throws FileChangedError when another program
    // changed or replaced it meanwhile (IoError with ENOENT when it is gone).
    void replaceOnlyUnchanged(const FileIdentity& identity);
    // Flushes, sets the mode and renames over the target.
    void commit();

private:
    std::string target_;
    std::string tempPath_;
    int fd_ = -1;
    uint64_t written_ = 0;
    bool committed_ = false;
    bool keepAttributes_ = false;
    uint32_t mode_ = 0;
    std::timespec times_[2] = {};
    FileIdentity expected_;
};

void AtomicReplaceFile(const std::string& target, std::span<const uint8_t> data);

// A read-only view of a whole file, memory-mapped when large. A mapped file
// that another program cuts short does not bring the process down: from that
// moment the view reads zeros, and checkUnchanged reports the change.
class MappedFile {
public:
    explicit MappedFile(const std::string& path, uint64_t maxSize = UINT64_MAX);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::span<const uint8_t> data() const { return {data_, size_}; }
    size_t size() const { return size_; }
    // The file as it was when it was opened.
    const FileIdentity& identity() const { return identity_; }
    // Throws FileChangedError when the file changed, was cut short or was
    // replaced since it was opened, IoError with ENOENT when it is gone: what
    // data() showed may then be a mix of versions, or zeros.
    void checkUnchanged() const;
    // Runs `parse` over data(); when the file changed meanwhile, the change is
    // what is thrown, whatever `parse` made of the bytes or threw.
    template <typename Parse>
    void parseUnchanged(Parse&& parse) const {
        try {
            parse(data());
        } catch (...) {
            checkUnchanged();
            throw;
        }
        checkUnchanged();
    }

private:
    std::string path_;
    int fd_ = -1;
    FileIdentity identity_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mappedLength_ = 0;  // 0: read into buffer_
    int guard_ = -1;           // the mapping's entry in the table of guarded mappings
    std::vector<uint8_t> buffer_;
};

// For tests: the steps of the file services at which a test may step in. The
// hook runs at each step with the path concerned; a non-zero result fails the
// step with that error number, as if the system had reported it.
enum class FileStep {
    OpenedForReading,  // a file is open for reading, nothing of it read yet
    Writing,           // bytes are about to be written to a new version (the temporary file)
    Replacing,         // a new version is complete and about to replace the file
};
using FileStepHook = int (*)(FileStep step, const std::string& path);
void SetFileStepHook(FileStepHook hook);

// A fresh, uniquely named folder inside `parent`, created with mode 0700.
std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix);

std::string ExecutablePath();
std::string ExecutableName();   // file name without extension
std::string ExecutableDir();    // ending in '/'
std::string CurrentDir();       // ending in '/'

}  // namespace platform
