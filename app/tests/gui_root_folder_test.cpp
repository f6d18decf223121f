// The root folder typed into the Organize tab's field, and what config.ini
// holds after the window closed.

#include <gtest/gtest.h>
#include <QLineEdit>

#include "app/tests/gui_window_fixture.h"
#include "testing/scoped_env.h"

using namespace app;
using app::testing::Pump;
using app::testing::WindowFixture;
using testing_support::ReadText;

namespace {

const std::string kIndexNeeded =
    "Morvel has to create a search index for the current root directory. This may take some time.";

// config.ini after a first start with a root stored, closed with `stored`
// as the root; `rebuilt`: an index rebuild ran to its end.
std::string SettingsAfterClose(const std::string& stored, bool rebuilt, int width, int height) {
    return "[Dateien]\nVerzeichnis=" + stored +
           "\n\n[Prompts]\nConfirm_Delete_tag=1\nInclude_subs=1\nChangeModifyDate=1\nBackup=1\nXML_Prio=1\nTheme="
           "0\n\n" +
           (rebuilt ? "[Catalog]\nExists=1\n\n" : "") + "[Form]\nWidth=" + std::to_string(width) +
           "\nHeight=" + std::to_string(height) + "\n";
}

}  // namespace

TEST(RootFolder, TypedTextsAndTheSettingsFileAfterwards) {
    struct Case {
        const char* what;
        QString typed;          // relative texts start in the root shown
        std::string rootAfter;  // below the fixture's folder; "" for the root itself
        std::string message;    // "" for none; "{}" stands for the fixture's folder
    } cases[] = {
        {"relative", "Letters", "root/Letters/", kIndexNeeded},
        {"relative with ..", "../home/x", "home/x/", kIndexNeeded},
        {"~/x", "~/x", "home/x/", kIndexNeeded},
        {"missing", "Missing", "root/", "The folder {}root/Missing/ does not exist."},
        {"a file", "inv1.pdf", "root/", "{}root/inv1.pdf/ is not a folder."},
        {"LF", "Docs\n[Prompts]\nSeparator=0", "root/",
         "A folder whose name holds a line break cannot be the root folder: the settings cannot store its name."},
        {"CR", "Do\rcs", "root/",
         "A folder whose name holds a line break cannot be the root folder: the settings cannot store its name."},
        {"NUL", QString("Do") + QChar(0) + "cs", "root/",
         "A folder whose name holds a line break cannot be the root folder: the settings cannot store its name."},
        {"empty", "   ", "root/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowFixture f;
        const std::string base = f.dir.path() + "/";
        platform::ForceDirectories(f.root + "Letters");
        platform::ForceDirectories(base + "home/x");
        f.Put("inv1.pdf");
        testing_support::ScopedEnv env{{"HOME", (base + "home").c_str()}};
        f.Settings();
        f.Open();
        ASSERT_EQ(f.Tab().root(), f.root);
        QLineEdit* edit = f.Tab().rootEdit();
        edit->setFocus();
        edit->setText(c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(f.WaitIdle());
        Pump();

        EXPECT_EQ(f.Tab().root(), base + c.rootAfter);
        EXPECT_EQ(edit->text().toStdString(), base + c.rootAfter);  // put back when refused
        std::string message = c.message;
        if (const size_t at = message.find("{}"); at != std::string::npos) message.replace(at, 2, base);
        EXPECT_EQ(f.prompter.messages,
                  message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});

        const int width = f.window->width(), height = f.window->height();
        f.Close();
        EXPECT_EQ(ReadText(f.data + "config.ini"),
                  SettingsAfterClose(base + c.rootAfter, c.message == kIndexNeeded, width, height));
    }
}
