#pragma once
// File-system services: whole-file reads, memory maps, atomic replacement of
// a document, copies that keep time stamps, moves, the read-only attribute
// (the owner's write bit) and listing files by masks. Failures throw IoError.

#include <cstdint>
#include <ctime>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IoError : public std::runtime_error {
public:
    IoError(const std::string& what, const std::string& path, int err = 0);
    const std::string& path() const { return path_; }
    int error() const { return err_; }

private:
    std::string path_;
    int err_;
};

bool FileExists(const std::string& path);       // a regular file (symbolic links followed)
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);       // anything, also a dangling link
int64_t FileSizeOf(const std::string& path);     // -1 when missing

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxSize = UINT64_MAX);
// Reads `length` bytes at `offset`; throws when the file is shorter.
std::vector<uint8_t> ReadFileRange(const std::string& path, uint64_t offset, uint64_t length);

// True when the file holds `text` anywhere; read a piece at a time, keeping
// little of it in memory.
bool FileContains(const std::string& path, std::string_view text);

// Creates the folder and any missing parents.
void ForceDirectories(const std::string& path);
void DeleteFileAt(const std::string& path);
// Deletes a folder with everything below it; symbolic links are removed, not followed.
void RemoveTree(const std::string& path);
// Renames; across file systems copies (keeping time stamps) and deletes.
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

// The files below `dir` whose names match one of `masks` ("*.pdf", "*.docx";
// '*' and '?', without regard to case), optionally in subfolders too. Paths
// are `dir` joined with the relative path. Folders reached twice (through
// links) are listed once.
std::vector<std::string> ListFiles(const std::string& dir, const std::vector<std::string>& masks,
                                   bool recursive);
bool MatchesMask(const std::string& name, const std::string& mask);

std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);   // without the trailing '/'
std::string ExtractFileExt(const std::string& path);   // with the dot, "" when none
// The same as a view into the path, for lists of many paths.
std::string_view FileExtOf(std::string_view path);
std::string IncludeTrailingPathDelimiter(const std::string& path);

// Writes a new version of a file beside it and renames it into place: the
// target is replaced as a whole or, on any failure, left byte for byte as it
// was. The new file keeps the old one's permissions.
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
};

void AtomicReplaceFile(const std::string& target, std::span<const uint8_t> data);

// A read-only view of a whole file, memory-mapped when large.
class MappedFile {
public:
    explicit MappedFile(const std::string& path, uint64_t maxSize = UINT64_MAX);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::span<const uint8_t> data() const { return {data_, size_}; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::vector<uint8_t> buffer_;
};

// A fresh, uniquely named folder inside `parent`, created with mode 0700.
std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix);

std::string ExecutablePath();
std::string ExecutableName();   // file name without extension
std::string ExecutableDir();    // ending in '/'
std::string CurrentDir();       // ending in '/'

}  // namespace platform
