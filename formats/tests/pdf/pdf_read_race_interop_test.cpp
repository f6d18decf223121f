// metatool reading a PDF of several MiB, 2,000 times over, while another
// process saves the file in place again and again as editors do (cut to
// nothing, then written anew): every run ends with the document's record or
// with a read failure, never by a signal, and never with the empty record of
// a file read while it was empty or half written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "bench/pdf_bench_files.h"
#include "platform/file_moves.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace {

// Saves `bytes` into `path` in place until the process is ended.
[[noreturn]] void SaveInPlaceForever(const std::string& path, const std::vector<uint8_t>& bytes) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0) ::_exit(2);
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 256 << 10));
            if (n <= 0) ::_exit(3);
            done += size_t(n);
        }
        ::close(fd);
    }
}

}  // namespace

TEST(PdfReadRace, MetatoolReadsAFileSavedInPlaceMeanwhileWithoutASignal) {
    testing_support::TempDir dir;
    const std::string made = pdf_bench::MakePdf(dir.path(), size_t(4) << 20);
    const std::string path = dir.file("saved-in-place.pdf");
    platform::MoveFile(made, path);
    const std::vector<uint8_t> bytes = testing_support::ReadBytes(path);

    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) SaveInPlaceForever(path, bytes);

    const std::string printed = dir.file("record.txt");
    const int devNull = ::open("/dev/null", O_WRONLY);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&quiet, devNull, STDERR_FILENO);
    const std::string tool = MORVEL_METATOOL;
    char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("read"), const_cast<char*>(path.c_str()),
                    nullptr};
    int read = 0, failed = 0;
    std::vector<std::string> signals, withoutTexts;
    for (int run = 0; run < 2000; ++run) {
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, tool.c_str(), &quiet, nullptr, argv, environ), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status))
            signals.push_back(std::to_string(run) + ": " + ::strsignal(WTERMSIG(status)));
        else if (WEXITSTATUS(status) == 0) {
            ++read;
            if (testing_support::ReadText(printed).find("\nTitle=Benchmark\n") == std::string::npos)
                withoutTexts.push_back(std::to_string(run));
        } else if (WEXITSTATUS(status) == 1)
            ++failed;
        else
            signals.push_back(std::to_string(run) + ": exit code " + std::to_string(WEXITSTATUS(status)));
    }
    posix_spawn_file_actions_destroy(&quiet);
    ::close(devNull);
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);

    EXPECT_TRUE(signals.empty()) << signals.size() << " runs ended otherwise, the first " << signals.front();
    EXPECT_TRUE(withoutTexts.empty()) << withoutTexts.size()
                                      << " runs succeeded without the document's texts, the first "
                                      << withoutTexts.front();
    std::printf("2000 reads while the file was saved in place: %d read it, %d reported a read failure\n", read, failed);
}
