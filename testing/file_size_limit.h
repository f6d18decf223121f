#pragma once
// Test support: while a FileSizeLimit lives, no file of the process can grow
// past the limit (writes beyond it fail with EFBIG), so tests can make a
// writer fail half-way as a full disk would.

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <stdexcept>

namespace testing_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit failed");
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit old_;
    sighandler_t oldHandler_;
};

}  // namespace testing_support
