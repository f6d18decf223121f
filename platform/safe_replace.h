#pragma once
// Replacing a document safely: a new version is written beside the file and
// renamed into place, so the file is replaced as a whole or, on any failure,
// left byte for byte as it was; optionally only while it is still the version
// it was read as. Also the names of the temporary files of such writes, and
// the removal of those an interrupted write left. Failures throw IoError
// (platform/file_ops.h).

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "platform/file_identity.h"
#include "platform/file_ops.h"

namespace platform {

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
    // Appends `length` bytes of another file starting at `offset`: a part the
    // caller knows to be there. A source that ends before it (another program
    // cut it short meanwhile) throws FileChangedError.
    void copyFrom(const std::string& source, uint64_t offset, uint64_t length);
    uint64_t written() const { return written_; }
    const std::string& tempPath() const { return tempPath_; }
    // The new file takes this mode and these time stamps instead of the
    // target's mode, set before it is renamed in (a moved document arrives
    // complete, never without its times).
    void keepModeAndTimes(uint32_t mode, const std::timespec& accessed, const std::timespec& modified);
    // The target must still be the file of this identity when it is replaced
    // (the file the new version was made from). Commit then exchanges the new
    // version with the file at the path in one step and checks the file that
    // came out: when it is not this one, another program changed or replaced
    // the file meanwhile; its version is put back and commit throws
    // FileChangedError (IoError with ENOENT when the file is gone). On a file
    // system without the exchange the check comes right before the rename.
    void replaceOnlyUnchanged(const FileIdentity& identity);
    // Sets the mode, flushes the new version's bytes to the disk (once),
    // renames it over the target and then flushes the folder (once), so that
    // the replace lasts through a power cut.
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

}  // namespace platform
