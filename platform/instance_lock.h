#pragma once
// One Morvel per data folder: the folder's lock file "morvel.lock", locked
// (flock) for as long as the process that took it runs, and holding that
// process's id for the message of a second start. The system lets the lock
// go when its process ends in any way (a crash, kill -9), so a lock file left
// by a process that is gone is simply taken over.

#include <sys/types.h>

#include <string>

namespace platform {

class InstanceLock {
public:
    enum class State {
        Held,           // this process holds the folder
        HeldElsewhere,  // another process holds it: holder() says which, when known
        Unavailable,    // no lock could be taken (no folder, no lock file, no locks on this file system)
    };

    // Tries to take the lock of `folder` (created when missing), without waiting.
    explicit InstanceLock(const std::string& folder);
    // Lets the lock go; the file stays (removing it would let a third
    // process lock a file that a second one is about to lock).
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // The process that holds the folder (HeldElsewhere); 0 when its file
    // names none.
    pid_t holder() const { return holder_; }
    // Why no lock could be taken (Unavailable), in the system's words.
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    State state_ = State::Unavailable;
    pid_t holder_ = 0;
    std::string reason_;
};

// The name of the lock file in a data folder.
inline constexpr const char* kInstanceLockName = "morvel.lock";

}  // namespace platform
