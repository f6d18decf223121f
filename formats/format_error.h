#pragma once
// The error family of the document formats: a reader that meets damaged or
// unreadable input raises FormatError with the file, the offset and a message.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace formats {

class FormatError : public std::runtime_error {
public:
    FormatError(const std::string& message, const std::string& file = {}, int64_t offset = -1);
    const std::string& file() const { return file_; }
    int64_t offset() const { return offset_; }
    const std::string& message() const { return message_; }

private:
    std::string file_;
    int64_t offset_;
    std::string message_;
};

// The document is protected by a password: its content (or its metadata) is
// encrypted and cannot be read without one. Readers raise it instead of a
// plain FormatError so that the user is told why, not that the file is damaged.
class PasswordError : public FormatError {
public:
    using FormatError::FormatError;
};

}  // namespace formats
