#pragma once
// The main window "Morvel": the tabs Organize, Find, Options and About above
// the status bar. It owns the Session, the status bar (the RunHost of every
// long command) and the index rebuild runner, and connects them.

#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>
#include <memory>
#include <string>

#include "app/core/document_opener.h"
#include "app/core/prompter.h"
#include "app/core/session.h"

namespace app {

class FindTab;
class IndexRebuildRunner;
class RunStatusBar;
class OptionsTab;
class OrganizeTab;
class StartupUpdateCheck;
class SelectedTagsList;
class MetadataCommand;
class MetadataEditor;
class PoolTree;

struct MainWindowOptions {
    // The application-data folder; empty for the per-user default.
    std::string appDataDir;
    // The folder of the translation catalogues; empty: the program's own "translations".
    std::string translationsDir;
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(Prompter& prompter, DocumentOpener& opener, MainWindowOptions options = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    Session& session() { return session_; }
    Prompter& prompter() { return prompter_; }
    DocumentOpener& opener() { return opener_; }
    QTabWidget* tabs() const { return tabs_; }
    OrganizeTab* organizeTab() const { return organizeTab_; }
    // The tags of the selected documents, on the Organize tab.
    SelectedTagsList* selectedTagsList() const;
    FindTab* findTab() const;
    OptionsTab* optionsTab() const { return optionsTab_; }
    // The tag pool on the Organize tab, and the metadata window with its F3 command.
    PoolTree* poolTree() const { return poolTree_; }
    MetadataEditor* metadataEditor() const { return metadataEditor_; }
    MetadataCommand* metadataCommand() const { return metadataCommand_; }
    RunStatusBar* runStatusBar() const { return statusBar_; }
    IndexRebuildRunner* indexRebuildRunner() const { return rebuildRunner_; }

    // The tabs of the other parts of the window, in place of the placeholders.
    void setFindTab(QWidget* tab) { replaceTab(1, tab); }
    void setOptionsTab(QWidget* tab) { replaceTab(2, tab); }
    void setAboutTab(QWidget* tab) { replaceTab(3, tab); }

    // Rebuilds the index of the root folder beside the window; askFirst: ask the user before.
    void rebuildIndex(bool askFirst);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWidgets();
    // The tag list of the selected documents and the Find tab, connected to
    // the document list, the index and each other.
    void buildTagListAndFind();
    // The Options tab (language, separator, theme, option boxes) and the About tab.
    void buildOptionsAndAbout(const std::string& translationsDir);
    // Tab titles in the current language.
    void retranslate();
    // Shows a folder of a search result on the Organize tab, with the result's
    // document selected when it is listed there.
    void navigateToFolder(const std::string& folder);
    // The tag pool in its slot of the Organize tab; F3 on the document list.
    void buildPoolAndMetadata();
    void replaceTab(int index, QWidget* tab);
    // Start-up: settings and language, status bar, size, root folder.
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
    QPointer<SelectedTagsList> selectedTags_;
    QPointer<FindTab> findTab_;
    OptionsTab* optionsTab_ = nullptr;
    std::unique_ptr<StartupUpdateCheck> updateCheck_;
    PoolTree* poolTree_ = nullptr;
    MetadataEditor* metadataEditor_ = nullptr;
    MetadataCommand* metadataCommand_ = nullptr;

    // The stored root folder that was not there at start.
    std::string missingRoot_;
    bool closeAfterRun_ = false;
    bool shown_ = false;
    bool closed_ = false;
};

}  // namespace app
