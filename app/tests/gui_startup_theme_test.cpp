/*
 * Checks that ApplyStartupTheme switches the application to the Fusion style with a dark palette
 * only when config.ini's Prompts section holds Theme=1, with section and key matched in either
 * case, and otherwise leaves the palette exactly as it was. Each case also checks that the About
 * tab's HTML follows the palette and that the file is left unwritten. LookGuard puts style and
 * palette back after every case, so no case starts from the look the previous one set.
 * StartupThemeSetting must read 0 from missing, unreadable or unrelated files.
 */
#include "app/gui/startup_theme.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "app/gui/about_tab.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

// Puts the application's look back as the test found it.
struct LookGuard {
    // Style name and palette are captured when the guard is built, that is, before the case
    // changes anything.
    QString style = QApplication::style()->name();
    QPalette palette = QApplication::palette();
    ~LookGuard() {
        // The style is rebuilt from its name, since the guard keeps only the name.
        QApplication::setStyle(QStyleFactory::create(style));
        QApplication::setPalette(palette);
    }
};

}  // namespace

TEST(StartupTheme, DarkOnlyForAStoredThemeOne) {
    std::string garbled;
    // 4096 bytes from arithmetic rather than ini text; because 37 and 256 share no factor, each
    // run of 256 bytes holds every byte value once.
    for (int i = 0; i < 4096; ++i) garbled += static_cast<char>((i * 37 + i / 256) % 256);
    struct Case {
        const char* name;
        std::optional<std::string> config;  // nullopt: no config.ini
        bool dark;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"1", "[Prompts]\nTheme=1\n", true},
        {"lower case", "[prompts]\ntheme=1\n", true},
        {"garbled", garbled, false},
        {"garbled, Theme=1 in it", std::string("[Prompts]\nTheme=1\n\0", 20), false},
        {"empty value", "[prompts]\ntheme=\n", false},
        {"0", "[Prompts]\nTheme=0\n", false},
        {"2", "[Prompts]\nTheme=2\n", false},
        {"-1", "[Prompts]\nTheme=-1\n", false},
        {"x", "[Prompts]\nTheme=x\n", false},
    };
    // A known non-dark baseline, so the dark cases can only come from ApplyStartupTheme.
    QApplication::setPalette(QApplication::style()->standardPalette());
    ASSERT_FALSE(PaletteIsDark(QApplication::palette()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookGuard guard;
        TempDir dir;
        if (c.config) testing_support::WriteText(dir.file("config.ini"), *c.config);
        // Taken per case, after the guard, so a light case can be compared with exactly what it
        // started from.
        const QPalette before = QApplication::palette();

        EXPECT_EQ(ApplyStartupTheme(dir.path() + "/"), c.dark);

        EXPECT_EQ(PaletteIsDark(QApplication::palette()), c.dark);
        if (c.dark) {
            EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
            EXPECT_EQ(QApplication::palette().color(QPalette::Window), DarkPalette().color(QPalette::Window));
        } else {
            EXPECT_EQ(QApplication::palette(), before);
        }
        AboutTab about;
        EXPECT_NE(about.html().find(c.dark ? "color:White" : "color:Black"), std::string::npos);
        EXPECT_EQ(about.html().find(c.dark ? "color:Black" : "color:White"), std::string::npos);

        // Read with a store of its own, never written.
        if (c.config) {
            // Read as raw bytes so the NUL bytes of the garbled cases are compared too.
            const auto bytes = testing_support::ReadBytes(dir.file("config.ini"));
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), *c.config);
        } else {
            EXPECT_FALSE(platform::PathExists(dir.file("config.ini")));
        }
    }
}

TEST(StartupTheme, SettingAsTheStartUpReadsIt) {
    TempDir dir;
    EXPECT_EQ(StartupThemeSetting(dir.file("none.ini")), 0);
    // Handing a folder instead of a file reads as no setting, not as an error.
    EXPECT_EQ(StartupThemeSetting(dir.path()), 0);  // a folder: unreadable
    testing_support::WriteText(dir.file("a.ini"), "[Prompts]\nTheme=0\n");
    EXPECT_EQ(StartupThemeSetting(dir.file("a.ini")), 0);
    // Theme counts only inside the Prompts section.
    testing_support::WriteText(dir.file("b.ini"), "[Other]\nTheme=1\n");
    EXPECT_EQ(StartupThemeSetting(dir.file("b.ini")), 0);
}
