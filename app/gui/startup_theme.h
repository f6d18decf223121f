#pragma once
// The theme chosen at start-up, before any window exists: "Theme" of
// [Prompts] in config.ini, 1 for dark. The choice holds for the whole run;
// the Options tab only stores the next one.

#include <QPalette>
#include <string>

namespace app {

// The stored theme as the start-up reads it: the setting's default when
// config.ini is missing, unreadable or has no "Theme" (or an empty one) or
// one that is not a number; otherwise the stored number. Reads with a store
// of its own and never writes.
int StartupThemeSetting(const std::string& configFile);

// Theme 1: the Fusion style with a dark palette, for the whole application.
// Any other value leaves the platform's look. Call after QApplication exists
// and before the first window. `appDataDir` ends in '/'. True when dark.
bool ApplyStartupTheme(const std::string& appDataDir);

QPalette DarkPalette();

// The palette's window text is brighter than its window background.
bool PaletteIsDark(const QPalette& palette);

}  // namespace app
