// One Morvel per data folder: a second process finds the folder held and
// learns by whom; a lock whose process is gone, by its end or by kill -9, is
// taken over.

#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_ops.h"
#include "testing/temp_dir.h"

using platform::InstanceLock;
using testing_support::TempDir;

namespace {

// A child process that takes the lock of `folder`, says so through a pipe
// and then waits until it is killed or its pipe closes.
struct LockingChild {
    pid_t pid = -1;
    int toChild = -1;

    explicit LockingChild(const std::string& folder) {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const InstanceLock lock(folder);
            const char state = lock.state() == InstanceLock::State::Held ? 'H' : 'x';
            if (::write(ready[1], &state, 1) != 1) ::_exit(2);
            char c;
            while (::read(hold[0], &c, 1) < 0) {}  // until the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        toChild = hold[1];
        char state = 0;
        if (::read(ready[0], &state, 1) != 1 || state != 'H') pid = -1;
        ::close(ready[0]);
    }
    // Ends the child with `signal` (0: lets it end by itself) and waits for it.
    void End(int signal) {
        if (pid <= 0) return;
        if (signal) ::kill(pid, signal);
        ::close(toChild);
        toChild = -1;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {}
        pid = -1;
    }
    ~LockingChild() { End(SIGKILL); }
};

std::string HolderText(const std::string& folder) {
    return testing_support::ReadText(folder + "/" + platform::kInstanceLockName);
}

}  // namespace

TEST(InstanceLock, ASecondProcessFindsTheFolderHeldAndByWhom) {
    TempDir dir;
    const std::string data = dir.file("data");  // made by the lock
    LockingChild first(data);
    ASSERT_GT(first.pid, 0);
    EXPECT_EQ(HolderText(data), std::to_string(first.pid) + "\n");

    const InstanceLock second(data);
    EXPECT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
    EXPECT_EQ(second.holder(), first.pid);
    // The refused start changed nothing of the holder's file.
    EXPECT_EQ(HolderText(data), std::to_string(first.pid) + "\n");

    // Another data folder is another lock.
    const InstanceLock elsewhere(dir.file("other"));
    EXPECT_EQ(elsewhere.state(), InstanceLock::State::Held);
}

TEST(InstanceLock, TheLockOfAProcessThatIsGoneIsTakenOver) {
    for (int signal : {SIGKILL, 0}) {
        SCOPED_TRACE(signal ? "killed" : "ended");
        TempDir dir;
        LockingChild first(dir.path());
        ASSERT_GT(first.pid, 0);
        const pid_t gone = first.pid;
        first.End(signal);
        // The file still names the process that is gone.
        ASSERT_EQ(HolderText(dir.path()), std::to_string(gone) + "\n");

        const InstanceLock next(dir.path());
        EXPECT_EQ(next.state(), InstanceLock::State::Held);
        EXPECT_EQ(HolderText(dir.path()), std::to_string(::getpid()) + "\n");
    }
}

TEST(InstanceLock, AStaleFileWithAnyContentIsTakenOverAndTheLockEndsWithItsHolder) {
    for (const char* left : {"999999999\n", "", "not a number", "12345678901234567890123456789"}) {
        SCOPED_TRACE(left);
        TempDir dir;
        testing_support::WriteText(dir.file(platform::kInstanceLockName), left);
        {
            const InstanceLock lock(dir.path());
            EXPECT_EQ(lock.state(), InstanceLock::State::Held);
            const InstanceLock again(dir.path());  // a second start within one process is refused too
            EXPECT_EQ(again.state(), InstanceLock::State::HeldElsewhere);
            EXPECT_EQ(again.holder(), ::getpid());
        }
        EXPECT_EQ(InstanceLock(dir.path()).state(), InstanceLock::State::Held);
    }
}

TEST(InstanceLock, NoFolderForTheLockIsUnavailableNotHeldElsewhere) {
    TempDir dir;
    testing_support::WriteText(dir.file("file"), "x");
    const InstanceLock lock(dir.file("file") + "/data");
    EXPECT_EQ(lock.state(), InstanceLock::State::Unavailable);
    EXPECT_FALSE(lock.reason().empty());
}
