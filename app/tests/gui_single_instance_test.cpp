// A second start on a data folder that a running Morvel holds: the message
// that Morvel is already running, in the language that Morvel stored, and
// the start ends; a free folder, or one whose holder is gone, starts.

#include "app/gui/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include <QProcess>

#include "app/tests/fake_prompter.h"
#include "platform/file_ops.h"
#include "testing/temp_dir.h"

using namespace app;
using platform::InstanceLock;
using testing_support::TempDir;

TEST(SingleInstance, ASecondStartSaysThatMorvelRunsInTheStoredLanguageAndEnds) {
    const struct {
        const char* settings;
        const char* start;
    } cases[] = {
        {"", "Morvel is already running (process "},
        {"[Prompts]\nLanguage=de\n", "Morvel l\xC3\xA4uft bereits (Prozess "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        TempDir dir;
        const std::string data = dir.path() + "/";
        testing_support::WriteText(data + "config.ini", c.settings);
        const InstanceLock running(data);
        ASSERT_EQ(running.state(), InstanceLock::State::Held);
        const std::string before = testing_support::ReadText(data + "config.ini");

        const InstanceLock second(data);
        FakePrompter prompter;
        EXPECT_FALSE(ClaimDataFolder(second, data, prompter, MORVEL_TRANSLATIONS_DIR));
        ASSERT_EQ(prompter.errors.size(), 1u);
        const std::string& message = prompter.errors[0];
        EXPECT_TRUE(message.starts_with(c.start)) << message;
        EXPECT_NE(message.find(std::to_string(::getpid())), std::string::npos) << message;
        EXPECT_NE(message.find(dir.path()), std::string::npos) << message;
        // Nothing of the running Morvel's files changed.
        EXPECT_EQ(testing_support::ReadText(data + "config.ini"), before);

        // The running one goes on undisturbed.
        FakePrompter quiet;
        EXPECT_TRUE(ClaimDataFolder(running, data, quiet, MORVEL_TRANSLATIONS_DIR));
        EXPECT_TRUE(quiet.messages.empty());
    }
    // The texts are English again for whatever runs next.
    EXPECT_TRUE(AlreadyRunningText(7, "/d/").startsWith("Morvel is already running (process 7)"));
}

// Another process holds the lock (flock(1), as a running Morvel holds it);
// once it is gone, the next start goes on.
TEST(SingleInstance, AnotherProcessHoldsTheFolderUntilItEnds) {
    TempDir dir;
    const std::string data = dir.path() + "/";
    QProcess holder;
    // -o: flock itself holds the lock while its command (cat, which ends
    // when its input closes) runs.
    holder.start("flock", {"-o", QString::fromStdString(data + platform::kInstanceLockName), "cat"});
    ASSERT_TRUE(holder.waitForStarted());
    // Until flock has the lock; the tries meanwhile wrote this process's id
    // into the file, where flock writes none.
    const std::string file = data + platform::kInstanceLockName;
    for (int i = 0; i < 500 && InstanceLock(data).state() == InstanceLock::State::Held; ++i) ::usleep(10000);
    ASSERT_EQ(::truncate(file.c_str(), 0), 0);  // in place: the lock is the file's

    {
        const InstanceLock second(data);
        ASSERT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
        FakePrompter prompter;
        EXPECT_FALSE(ClaimDataFolder(second, data, prompter, MORVEL_TRANSLATIONS_DIR));
        ASSERT_EQ(prompter.errors.size(), 1u);
        // The file names no process: the message names the folder alone.
        EXPECT_EQ(prompter.errors[0], "Morvel is already running with its data in " + data +
                                          ". Please use the window that is open; "
                                          "this start ends.");
    }

    holder.kill();  // as a crash ends a Morvel
    ASSERT_TRUE(holder.waitForFinished());
    holder.closeWriteChannel();
    // flock's child shares the lock until it closes its copy of the file just
    // before it runs cat: a start in that moment still finds the folder held.
    auto next = std::make_unique<InstanceLock>(data);
    for (int i = 0; i < 500 && next->state() != InstanceLock::State::Held; ++i) {
        next.reset();
        ::usleep(10000);
        next = std::make_unique<InstanceLock>(data);
    }
    EXPECT_EQ(next->state(), InstanceLock::State::Held);
    FakePrompter prompter;
    EXPECT_TRUE(ClaimDataFolder(*next, data, prompter, MORVEL_TRANSLATIONS_DIR));
    EXPECT_TRUE(prompter.messages.empty());
}
