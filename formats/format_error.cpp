/*
 * Builds the text a FormatError reports, putting the file name in front when one is given and the
 * offset after it.
 */
#include "formats/format_error.h"

namespace formats {

namespace {
std::string Describe(const std::string& message, const std::string& file, int64_t offset) {
    std::string s = file.empty() ? message : file + ": " + message;
    // The default offset of -1 leaves the position out.
    if (offset >= 0) s += " (at offset " + std::to_string(offset) + ")";
    return s;
}
}  // namespace

FormatError::FormatError(const std::string& message, const std::string& file, int64_t offset)
        : std::runtime_error(Describe(message, file, offset)), file_(file), offset_(offset), message_(message) {}

}  // namespace formats
