#pragma once
// The main window "Morvel": the tabs Organize, Find, Options and About above
// the status bar. It owns the Session, makes the tabs, the status bar (the
// RunHost of every long command) and the index rebuild runner, and connects
// them; it starts up (settings, size, root folder, the start-up messages)
// and closes (the session's files saved, failures in one message).

#include <QMainWindow>
#include <memory>
#include <string>

#include "app/core/document_opener.h"
#include "app/core/prompter.h"
#include "app/core/session.h"

class QTabWidget;

namespace app {

class AboutTab;
class FindTab;
class IndexRebuildRunner;
class OptionsTab;
class OrganizeTab;
class RunStatusBar;
class StartupUpdateCheck;

struct MainWindowOptions {
    // The application-data folder; empty for the per-user default.
    std::string appDataDir;
    // The folder of the translation catalogues; empty: the program's own "translations".
    std::string translationsDir;
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(Prompter& prompter, DocumentOpener& opener, MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    Session& session() { return session_; }
    Prompter& prompter() { return prompter_; }
    DocumentOpener& opener() { return opener_; }
    QTabWidget* tabs() const { return tabs_; }
    OrganizeTab* organizeTab() const { return organizeTab_; }
    FindTab* findTab() const { return findTab_; }
    OptionsTab* optionsTab() const { return optionsTab_; }
    AboutTab* aboutTab() const { return aboutTab_; }
    RunStatusBar* runStatusBar() const { return statusBar_; }
    IndexRebuildRunner* indexRebuildRunner() const { return rebuildRunner_; }

    // Rebuilds the index of the root folder beside the window; askFirst: ask the user before.
    void rebuildIndex(bool askFirst);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The tabs and the status bar, made in place.
    void buildWidgets(const std::string& translationsDir);
    // The requests of the tabs, the runs and the rebuild, between the parts.
    void connectParts();
    // Tab titles in the current language.
    void retranslate();
    // Shows a folder of a search result on the Organize tab, with the result's
    // document selected when it is listed there.
    void navigateToFolder(const std::string& folder);
    // Start-up: settings and language, size, root folder.
    void startUp();
    // First show: Organize tab, root folder selected, start-up messages.
    void firstShow();
    void reportStartProblems();
    // Close: index, window settings and config.ini; failures in one message.
    void shutDown();

    Prompter& prompter_;
    DocumentOpener& opener_;
    Session session_;
    RunStatusBar* statusBar_ = nullptr;
    IndexRebuildRunner* rebuildRunner_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    OrganizeTab* organizeTab_ = nullptr;
    FindTab* findTab_ = nullptr;
    OptionsTab* optionsTab_ = nullptr;
    AboutTab* aboutTab_ = nullptr;
    std::unique_ptr<StartupUpdateCheck> updateCheck_;

    // The stored root folder that was not there at start, and the folder
    // shown meanwhile.
    std::string missingRoot_;
    std::string missingRootShown_;
    bool closeAfterRun_ = false;
    bool shown_ = false;
    bool closed_ = false;
};

}  // namespace app
