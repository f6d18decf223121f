#include <QApplication>

#include "app/gui/document_icons.h"
#include "app/gui/main_window.h"
#include "app/gui/qt_document_opener.h"
#include "app/gui/qt_prompter.h"
#include "app/gui/single_instance.h"
#include "app/gui/startup_theme.h"
#include "app/gui/termination_watch.h"
#include "platform/ini_file.h"
#include "platform/instance_lock.h"
#include "platform/memory_settings.h"

int main(int argc, char* argv[]) {
    // Before any thread: the rebuild's readers then keep their heaps small.
    platform::FixHeapThresholds();
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Morvel"));
    application.setDesktopFileName(QStringLiteral("morvel"));
    application.setWindowIcon(app::ApplicationIcon());
    const std::string appDataDir = platform::DefaultAppDataDir();
    app::ApplyStartupTheme(appDataDir);  // before any window
    app::QtPrompter prompter;
    // One Morvel per data folder: a second start says so and ends.
    const platform::InstanceLock dataFolderLock(appDataDir);
    if (!app::ClaimDataFolder(dataFolderLock, appDataDir, prompter)) return 1;
    app::QtDocumentOpener opener;
    app::MainWindow window(prompter, opener);
    prompter.setParent(&window);
    // A signal to end, or the end of the desktop session, closes the window as its close box does.
    app::TerminationWatch termination(window);
    window.show();
    return application.exec();
}
