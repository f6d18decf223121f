/*
 * Chooses the application's look once, before any window exists. The theme is read from config.ini
 * with a throwaway IniFile, and theme 1 applies the Fusion style with a dark palette to the whole
 * application. PaletteIsDark compares a palette's window text with its window background through
 * IsDarkTheme.
 */
#include "app/gui/startup_theme.h"

#include <QApplication>
#include <QStyleFactory>

#include "app/core/about_text.h"
#include "app/core/session.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

namespace app {

namespace {

// Qt's channels run from 0 to 255, so each one fits the byte that Rgb holds.
Rgb ToRgb(const QColor& c) {
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}

}  // namespace

int StartupThemeSetting(const std::string& configFile) {
    try {
        // The file read as the session reads it, so the look and the Options tab agree.
        platform::IniFile ini;
        LoadSettingsFile(configFile, ini);
        return ini.Read(platform::settings::kTheme);
    } catch (...) {
        // Any exception from loading or reading, including a value that is not a number, gives the
        // default.
        return platform::settings::kTheme.def;  // the start-up never fails over its theme
    }
}

// The disabled roles get a mid grey, so disabled text and highlights stand apart from enabled ones
// on the dark background.
QPalette DarkPalette() {
    const QColor window(53, 53, 53), base(35, 35, 35), text(Qt::white), disabled(127, 127, 127);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(45, 45, 45));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(20, 20, 20));
    p.setColor(QPalette::Link, QColor(100, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

bool ApplyStartupTheme(const std::string& appDataDir) {
    // The directory is joined to the file name as it is, so it must already end in '/'. Any theme
    // other than 1 leaves the style and palette untouched and returns false.
    if (StartupThemeSetting(appDataDir + "config.ini") != 1) return false;
    // If Fusion cannot be created, the platform style stays, but the dark palette is still applied
    // and the result is true.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(DarkPalette());
    return true;
}

bool PaletteIsDark(const QPalette& palette) {
    // Window text is passed first and the window background second.
    return IsDarkTheme(ToRgb(palette.color(QPalette::WindowText)), ToRgb(palette.color(QPalette::Window)));
}

}  // namespace app
