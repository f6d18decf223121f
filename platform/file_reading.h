#pragma once
// Reading files: whole, a range or the tail, looking for a text, and a
// read-only view of a whole file (memory-mapped when large). Failures throw
// IoError (platform/file_ops.h).
//
// A file that another program changes, cuts short, removes or replaces while
// it is read gives FileChangedError (or, when it is gone, an IoError with
// ENOENT), never a crash: a mapping of a file cut short reads zeros where the
// file was, and the reader reports the change instead of what it made of them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_ops.h"

namespace platform {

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

}  // namespace platform
