/*
 * Builds the main window and runs its life from start-up to close. The constructor opens the
 * session, makes the tabs and the status bar, connects them, sets their texts and starts up, and
 * runs the risky steps inside Guarded with the Prompter. The RunStatusBar is the RunHost shared by
 * the rebuild runner and every tab. Its cancelRequested stops a rebuild, and its runEnded lets a
 * close that had to wait for a run go ahead. The flags shown_ and closed_ make the first-show work
 * and the shutdown happen once each; closeAfterRun_ carries a close request across a busy run.
 */
#include "app/gui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "app/core/result_actions.h"
#include "app/core/write_outcome_text.h"
#include "app/gui/about_tab.h"
#include "app/gui/core_text.h"
#include "app/gui/filter_dialog.h"
#include "app/gui/find_tab.h"
#include "app/gui/index_rebuild_runner.h"
#include "app/gui/interface_language.h"
#include "app/gui/options_tab.h"
#include "app/gui/organize_tab.h"
#include "app/gui/pool_tree.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/run_status_bar.h"
#include "app/gui/slot_guard.h"
#include "app/gui/startup_update_check.h"
#include "platform/desktop_folders.h"
#include "platform/settings_keys.h"

namespace app {

namespace settings = platform::settings;

MainWindow::MainWindow(Prompter& prompter, DocumentOpener& opener, MainWindowOptions options, QWidget* parent)
        : QMainWindow(parent), prompter_(prompter), opener_(opener), session_(options.appDataDir) {
    setWindowTitle(QStringLiteral("Morvel"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(1233, 709);
    Guarded(prompter_, [this] { session_.open(); });
    buildWidgets(options.translationsDir);
    connectParts();
    retranslate();
    Guarded(prompter_, [this] { startUp(); });
    // The update check asks once the window shows; the window never waits for it.
    updateCheck_ = std::make_unique<StartupUpdateCheck>(prompter_, opener_, StartupUpdateCheck::configuredRoot());
    updateCheck_->startWhenShown(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWidgets(const std::string& translationsDir) {
    // The status bar first: every tab registers its changing commands with it.
    // It joins the window below the tabs, after them in the focus chain.
    statusBar_ = new RunStatusBar;
    // The runner reports through the status bar as its RunHost, so the status bar is made first.
    // The runner is a child of the window and dies with it.
    rebuildRunner_ = new IndexRebuildRunner(session_, *statusBar_, prompter_, this);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    organizeTab_ = new OrganizeTab(session_, prompter_, opener_, *statusBar_);
    tabs_->addTab(organizeTab_, QString());
    // The Find tab gets a function rather than a folder, so it reads the Organize tab's root each
    // time it asks, not the root at construction.
    findTab_ = new FindTab(session_, *statusBar_, prompter_, opener_, [this] { return organizeTab_->root(); });
    tabs_->addTab(findTab_, QString());
    OptionsTabSettings optionsSettings = OptionsTabSettings::configured();
    // The folder given in the options always replaces the configured one; an empty one is passed
    // on as empty.
    optionsSettings.translationsDir = TextOf(translationsDir);
    optionsTab_ = new OptionsTab(session_, *statusBar_, prompter_, opener_, std::move(optionsSettings));
    tabs_->addTab(optionsTab_, QString());
    aboutTab_ = new AboutTab;
    tabs_->addTab(aboutTab_, QString());
    setCentralWidget(tabs_);
    setStatusBar(statusBar_);
    // After a run that ended with Cancel focused, the focus goes to the folders.
    statusBar_->setFocusHome(organizeTab_->folderTree());
}

void MainWindow::connectParts() {
    // Another tab empties the status text.
    connect(tabs_, &QTabWidget::currentChanged, statusBar_, [this] { statusBar_->showStatus(QString()); });

    // The index is rebuilt on request of the Organize tab (the button, a new
    // root, a renamed folder) and of the Options tab (a new separator).
    connect(organizeTab_, &OrganizeTab::rebuildRequested, this,
            [this](bool askFirst) { Guarded(prompter_, [&] { rebuildIndex(askFirst); }); });
    connect(optionsTab_, &OptionsTab::rebuildRequested, this,
            [this](bool askFirst) { Guarded(prompter_, [&] { rebuildIndex(askFirst); }); });
    // Each progress report of the rebuild goes straight to the status bar's count.
    connect(rebuildRunner_, &IndexRebuildRunner::progress, statusBar_, &RunStatusBar::showCount);
    connect(statusBar_, &RunStatusBar::cancelRequested, rebuildRunner_, &IndexRebuildRunner::cancel);
    // A rebuilt index: the document list shows its tags, the Find tab's results go.
    connect(rebuildRunner_, &IndexRebuildRunner::rebuilt, organizeTab_, [this] {
        Guarded(prompter_, [this] {
            organizeTab_->refreshFolders();
            organizeTab_->reloadDocuments();
        });
    });
    connect(rebuildRunner_, &IndexRebuildRunner::rebuilt, findTab_, &FindTab::clearResults);
    // The close is queued rather than called here, so the window closes once control is back in
    // the event loop. The status bar has then finished ending the run, and closeEvent runs again.
    connect(statusBar_, &RunStatusBar::runEnded, this, [this] {
        organizeTab_->updateCommands();
        if (closeAfterRun_) QTimer::singleShot(0, this, &QWidget::close);
    });

    // The Find tab's category box offers the pool's categories; a result leads
    // back to its folder on the Organize tab.
    PoolTree* pool = organizeTab_->poolTree();
    // The box is filled once now and again on every categoriesChanged of the pool tree.
    findTab_->setCategories(session_.pool().categories());
    connect(pool, &PoolTree::categoriesChanged, findTab_,
            [this] { findTab_->setCategories(session_.pool().categories()); });
    // Only the folder argument is used; the text argument is ignored.
    connect(findTab_, &FindTab::navigateRequested, this, [this](const QString&, const QByteArray& folder) {
        Guarded(prompter_, [&] { navigateToFolder(folder.toStdString()); });
    });

    // The texts the program sets itself in other tabs, and the date pickers' language.
    connect(optionsTab_, &OptionsTab::languageChanged, this, [this](const QString& code) {
        // Titles exist only for "de" and "en"; another code keeps the current ones. QLocale() is
        // the default locale at the time of the signal.
        if (const auto titles = ResultGridTitlesFor(code)) findTab_->setColumnTitles(*titles);
        findTab_->filterDialog()->setPickerLocale(QLocale());
    });
}

void MainWindow::retranslate() {
    // The indexes 0 to 3 follow the order of addTab in buildWidgets.
    tabs_->setTabText(0, tr("Organize"));
    tabs_->setTabText(1, tr("Find"));
    tabs_->setTabText(2, tr("Options"));
    tabs_->setTabText(3, tr("About"));
    // The tab bar names its scroll buttons once, from Qt's own catalogue.
    for (const char* name : {"Scroll Left", "Scroll Right"}) {
        // For example, "Scroll Left" gives the object name "ScrollLeftButton". A button that is
        // not found is skipped, and its name comes from the "QTabBar" context of Qt's catalogue.
        const QString objectName = QString::fromLatin1(name).remove(QLatin1Char(' ')) + QStringLiteral("Button");
        if (auto* button = tabs_->tabBar()->findChild<QToolButton*>(objectName))
            button->setAccessibleName(QCoreApplication::translate("QTabBar", name));
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A LanguageChange arrives whenever a catalogue is installed or removed application-wide.
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void MainWindow::rebuildIndex(bool askFirst) { rebuildRunner_->rebuild(organizeTab_->root(), askFirst); }

void MainWindow::navigateToFolder(const std::string& folder) {
    // The Find tab has checked that the folder exists below the root.
    tabs_->setCurrentWidget(organizeTab_);
    DocumentList* documents = organizeTab_->documentList();
    // This is read before showFolder, which changes the current folder. In the same folder the
    // list is reloaded explicitly, so it shows the files as they are now.
    const bool sameFolder = documents->currentFolder() == folder;
    // If the folder cannot be shown, the Organize tab stays current with no selection change.
    if (!organizeTab_->showFolder(folder)) return;
    if (sameFolder) organizeTab_->reloadDocuments();
    const std::string path = findTab_->currentResultPath();
    // The result's document is selected only when the current result lies in this very folder and
    // the list can show it. In every other case the focus goes to the document list.
    if (path.empty() || ResultFolder(path) != folder || !organizeTab_->showDocument(path)) documents->setFocus();
}

void MainWindow::startUp() {
    // Language and locale, the option boxes, separator, theme and backups.
    optionsTab_->loadSettings();

    statusBar_->showStatus(QString());

    // The stored size, within the screen.
    int w = session_.ini().Read(settings::kWidth);
    // The size is clamped to the available screen area, with a lower bound of 400 by 300, or less
    // when the screen is smaller. For example, a stored 5000 by 100 on a 1920 by 1040 area gives
    // 1920 by 300, which is then centred. Without a screen, only the lower bounds apply.
    int h = session_.ini().Read(settings::kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        w = std::clamp(w, std::min(400, avail.width()), avail.width());
        h = std::clamp(h, std::min(300, avail.height()), avail.height());
        resize(w, h);
        move(avail.center() - rect().center());
    } else {
        resize(std::max(w, 400), std::max(h, 300));
    }

    const Session::StartRoot start = session_.chooseStartRoot();
    organizeTab_->setRoot(start.folder);
    // missingRoot_ stays empty unless the stored root was missing; reportStartProblems reads it
    // once the window shows.
    missingRoot_ = start.missing;
    missingRootShown_ = start.folder;
}

void MainWindow::firstShow() {
    tabs_->setCurrentIndex(0);
    organizeTab_->poolTree()->expandAll();
    FolderTree* tree = organizeTab_->folderTree();
    organizeTab_->showFolder(tree->root());
    tree->setFocus();
    // The messages wait until control is back in the event loop, so they come after the show event
    // has finished.
    QTimer::singleShot(0, this, [this] { Guarded(prompter_, [this] { reportStartProblems(); }); });
}

// Each problem gets its own message, in the order checked here. The index build for the root comes
// after all of them.
void MainWindow::reportStartProblems() {
    if (const auto& problem = session_.dataFolderProblem())
        prompter_.ShowMessage(BytesOf(tr("Morvel cannot keep its data in the folder %1 (%2). The tag pool, the search "
                                         "index and the settings of this session cannot be saved.")
                                          .arg(DisplayPath(problem->path), TextOf(problem->reason))));
    if (!missingRoot_.empty()) {
        const QString text =
            missingRootShown_ == platform::HomeFolder()
                ? tr("The root folder %1 was not found. Morvel shows your home folder meanwhile and keeps %1 as the "
                     "root folder until you choose another one.")
                      .arg(DisplayPath(missingRoot_))
                : tr("The root folder %1 was not found. Morvel shows your documents folder %2 meanwhile and keeps %1 "
                     "as the root folder until you choose another one.")
                      .arg(DisplayPath(missingRoot_), DisplayPath(missingRootShown_));
        prompter_.ShowMessage(BytesOf(text));
    }
    if (const auto& notice = session_.poolStartNotice())
        prompter_.ShowMessage(BytesOf(organizeTab_->poolTree()->startNoticeText(*notice)));
    if (session_.indexRefused())
        prompter_.ShowMessage(BytesOf(tr("The search index could not be read. Please rebuild it.")));
    if (session_.settingsRefused())
        prompter_.ShowMessage(
            BytesOf(tr("The settings file %1 could not be read (%2). The settings of this session "
                       "will not be saved.")
                        .arg(DisplayPath(session_.settingsPath()), TextOf(session_.settingsProblem()))));
    if (const auto& notice = session_.settingsStartNotice())
        prompter_.ShowMessage(
            BytesOf(tr("The settings file %1 is damaged (%2): it was kept as %3, and Morvel goes "
                       "on with the settings it could read in it.")
                        .arg(DisplayPath(notice->file), TextOf(notice->fault), DisplayPath(notice->keptCopy))));
    if (const size_t mended = session_.indexBroughtUpToDate())
        prompter_.ShowMessage(BytesOf(tr("The last session of Morvel ended while it was changing documents. The "
                                         "search index was brought up to date with the %1 document(s) concerned.")
                                          .arg(mended)));
    // A root without an index of its own (the first start among them) gets one.
    if (session_.indexNeedsBuild()) organizeTab_->buildIndexForRoot();
}

void MainWindow::shutDown() {
    // The root and the current size are stored with the session's files. No failures means no
    // message.
    const auto failures = session_.close({organizeTab_->root(), width(), height()});
    if (failures.empty()) return;
    QString message = tr("Not everything could be saved:");
    // Each failure adds one line below the heading. notReadAtStart picks the wording that says the
    // file was left unwritten on purpose.
    for (const CloseFailure& f : failures) {
        const QString path = DisplayPath(f.path);
        const QString cause = TextOf(FailureText(f.outcome, FileAction::Write, TranslateCoreText));
        QString line;
        switch (f.file) {
            case SessionFile::Pool:
                line = f.notReadAtStart
                           ? tr("The tag pool %1 was not written because its damaged file could not be kept at start.")
                                 .arg(path)
                           : tr("The tag pool: %1").arg(cause);
                break;
            case SessionFile::Index: line = tr("The search index: %1").arg(cause); break;
            case SessionFile::Settings:
                line = f.notReadAtStart
                           ? tr("The settings file %1 was not written because it could not be read at start (%2).")
                                 .arg(path, TextOf(f.reason))
                           : tr("The settings: %1").arg(cause);
                break;
        }
        message += QLatin1Char('\n') + line;
    }
    prompter_.ShowError(BytesOf(message));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While a run is busy, the close is refused and the run is cancelled. The runEnded handler
    // then closes the window again.
    if (statusBar_->runBusy()) {
        // The run stops at its next document; the window closes after it.
        closeAfterRun_ = true;
        statusBar_->requestCancel();
        event->ignore();
        return;
    }
    // closed_ keeps a second close event from saving the session twice. The event is accepted
    // either way.
    if (!closed_) {
        closed_ = true;
        Guarded(prompter_, [this] { shutDown(); });
    }
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window hidden and shown again keeps its state, because the first-show work runs only once.
    if (!shown_) {
        shown_ = true;
        Guarded(prompter_, [this] { firstShow(); });
    }
}

}  // namespace app
