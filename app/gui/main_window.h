#pragma once
// The main window "Morvel": the tabs Organize, Find, Options and About and a
// status bar with a text panel, the version, and during a run a progress bar
// and Cancel. It owns the Session and is the RunHost of every long command.

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/index/catalog.h"
#include "app/core/document_opener.h"
#include "app/core/prompter.h"
#include "app/core/session.h"
#include "app/gui/run_host.h"

class QThread;

namespace app {

class FindTab;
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

class MainWindow : public QMainWindow, public RunHost {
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
    QLabel* statusLabel() const { return statusText_; }
    QLabel* versionLabel() const { return version_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The tabs of the other parts of the window, in place of the placeholders.
    void setFindTab(QWidget* tab) { replaceTab(1, tab); }
    void setOptionsTab(QWidget* tab) { replaceTab(2, tab); }
    void setAboutTab(QWidget* tab) { replaceTab(3, tab); }

    // Gives the rebuild a thread-safe copy of the pool's categories (called on
    // the GUI thread when a rebuild starts; the function it returns runs on
    // the rebuild's thread).
    void setCategorySnapshot(std::function<CategoryOfTagFn()> snapshot) { categorySnapshot_ = std::move(snapshot); }

    // Rebuilds the index on a worker thread; askFirst: ask the user before.
    void rebuildIndex(bool askFirst);

    // RunHost.
    void beginRun(const QString& status, int total) override;
    void runProgress(int done) override;
    bool runCancelled() const override { return cancelRequested_; }
    void endRun() override;
    bool runBusy() const override { return busy_; }
    void registerChangingCommand(QAction* action) override;
    void registerChangingCommand(QWidget* widget) override;
    void showStatus(const QString& text) override;

signals:
    // A rebuilt index was installed (the Find tab empties its results).
    void indexRebuilt();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct RebuildJob;
    struct BusyCursor;

    void buildWidgets();
    // The tag list of the selected documents and the Find tab, connected to
    // the document list, the index and each other.
    void buildTagListAndFind();
    // The Options tab (language, separator, theme, option boxes) and the About tab.
    void buildOptionsAndAbout(const std::string& translationsDir);
    // Tab titles and the status bar's texts in the current language.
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
    void rebuildProgress(const QString& path, int count);
    void finishRebuild();
    void requestCancel();

    Prompter& prompter_;
    DocumentOpener& opener_;
    Session session_;
    QTabWidget* tabs_ = nullptr;
    OrganizeTab* organizeTab_ = nullptr;
    QPointer<SelectedTagsList> selectedTags_;
    QPointer<FindTab> findTab_;
    OptionsTab* optionsTab_ = nullptr;
    std::unique_ptr<StartupUpdateCheck> updateCheck_;
    PoolTree* poolTree_ = nullptr;
    MetadataEditor* metadataEditor_ = nullptr;
    MetadataCommand* metadataCommand_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* version_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;

    // The stored root folder that was not there at start.
    std::string missingRoot_;
    bool busy_ = false;
    bool cancelRequested_ = false;
    bool closeAfterRun_ = false;
    bool shown_ = false;
    bool closed_ = false;
    std::unique_ptr<BusyCursor> busyCursor_;
    // Where the keyboard focus was when the run began; it returns there.
    QPointer<QWidget> focusBeforeRun_;
    std::vector<QPointer<QAction>> changingActions_;
    std::vector<QPointer<QWidget>> changingWidgets_;
    std::vector<bool> actionStates_, widgetStates_;

    std::function<CategoryOfTagFn()> categorySnapshot_;
    std::shared_ptr<RebuildJob> rebuildJob_;
    QThread* rebuildThread_ = nullptr;
};

// "Morvel Version " followed by major.minor.release.
QString VersionCaption();

}  // namespace app
