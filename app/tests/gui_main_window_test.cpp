#include "app/gui/main_window.h"

#include <gtest/gtest.h>

#include "app/tests/fake_prompter.h"
#include "platform/settings_keys.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

TEST(MainWindow, OpensWithFourTabsAndTheVersion) {
    TempDir dir;
    FakePrompter prompter;
    TForm1 form(prompter, {dir.file("data")});
    EXPECT_EQ(form.windowTitle(), "Morvel");
    ASSERT_EQ(form.PageControl1->count(), 4);
    EXPECT_EQ(form.PageControl1->tabText(0), "Organize");
    EXPECT_EQ(form.PageControl1->tabText(1), "Find");
    EXPECT_EQ(form.PageControl1->tabText(2), "Options");
    EXPECT_EQ(form.PageControl1->tabText(3), "About");
    EXPECT_EQ(form.StatusPanel1->text(), "Morvel Version 1.0.1");
    EXPECT_TRUE(form.StatusPanel0->text().isEmpty());
    EXPECT_TRUE(platform::DirectoryExists(dir.file("data")));
    EXPECT_EQ(form.AppDataDir(), dir.file("data") + "/");
    EXPECT_EQ(form.State().TagSeparator, ';');
    EXPECT_TRUE(prompter.messages.empty());
}

TEST(MainWindow, RestoresAndSavesTheSettings) {
    TempDir dir;
    testing_support::WriteText(dir.file("config.ini"),
                               "[Form]\nWidth=900\nHeight=600\n[Dateien]\nVerzeichnis=/srv/docs/\n[Prompts]\nSeparator=2\n");
    FakePrompter prompter;
    {
        TForm1 form(prompter, {dir.path()});
        EXPECT_EQ(form.width(), 900);
        EXPECT_EQ(form.height(), 600);
        EXPECT_EQ(form.RootFolder(), "/srv/docs/");
        EXPECT_EQ(form.State().TagSeparator, ' ');
        form.Ini().WriteBool(platform::settings::kBackup, true);  // in memory only until close
        EXPECT_FALSE(platform::IniFile(dir.file("config.ini")).ValueExists(platform::settings::kBackup));
        form.resize(1000, 700);
        form.close();
    }
    platform::IniFile ini(dir.file("config.ini"));
    EXPECT_EQ(ini.ReadInteger(platform::settings::kWidth, 0), 1000);
    EXPECT_EQ(ini.ReadInteger(platform::settings::kHeight, 0), 700);
    EXPECT_EQ(ini.ReadString(platform::settings::kRootFolder, ""), "/srv/docs/");
    EXPECT_TRUE(ini.ReadBool(platform::settings::kBackup, false));
    EXPECT_TRUE(prompter.messages.empty());
}
