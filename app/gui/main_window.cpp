#include "app/gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSizeGrip>
#include <QTabBar>
#include <QThread>
#include <QToolButton>
#include <QTimer>
#include <chrono>

#include "app/core/catalog_rebuild.h"
#include "app/core/result_actions.h"
#include "app/core/version_info.h"
#include "app/core/write_outcome_text.h"
#include "app/gui/about_tab.h"
#include "app/gui/busy_cursor.h"
#include "app/gui/core_text.h"
#include "app/gui/document_list.h"
#include "app/gui/filter_dialog.h"
#include "app/gui/find_tab.h"
#include "app/gui/folder_tree.h"
#include "app/gui/interface_language.h"
#include "app/gui/metadata_command.h"
#include "app/gui/metadata_editor.h"
#include "app/gui/options_tab.h"
#include "app/gui/organize_tab.h"
#include "app/gui/pool_drag.h"
#include "app/gui/pool_tree.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/selected_tags_list.h"
#include "app/gui/slot_guard.h"
#include "app/gui/startup_update_check.h"
#include "platform/file_ops.h"
#include "platform/settings_keys.h"

namespace app {

namespace settings = platform::settings;

QString VersionCaption() { return QStringLiteral("Morvel Version ") + TextOf(GetVersionString()); }

// What the rebuild's thread works on: its own catalog and settings copy.
struct MainWindow::RebuildJob {
    Catalog catalog;
    platform::IniFile ini;
    std::string root;
    std::atomic<bool> cancel{false};
    RebuildResult result;
    std::string error;  // what ended the rebuild early, if anything
};

MainWindow::MainWindow(Prompter& prompter, DocumentOpener& opener, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), opener_(opener), session_(options.appDataDir) {
    setWindowTitle(QStringLiteral("Morvel"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(1233, 709);
    Guarded(prompter_, [this] { session_.Open(); });
    buildWidgets();
    buildTagListAndFind();
    buildOptionsAndAbout(options.translationsDir);
    retranslate();
    Guarded(prompter_, [this] { startUp(); });
    // The update check asks once the window shows; the window never waits for it.
    updateCheck_ = std::make_unique<StartupUpdateCheck>(prompter_, opener_, StartupUpdateCheck::configuredRoot());
    updateCheck_->startWhenShown(this);
}

MainWindow::~MainWindow() {
    if (rebuildThread_) {
        rebuildJob_->cancel = true;
        rebuildThread_->wait();
        delete rebuildThread_;
    }
}

void MainWindow::buildWidgets() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    organizeTab_ = new OrganizeTab(session_, prompter_, opener_, *this);
    tabs_->addTab(organizeTab_, QString());
    tabs_->addTab(new QWidget, QString());
    tabs_->addTab(new QWidget, QString());
    tabs_->addTab(new QWidget, QString());
    setCentralWidget(tabs_);
    // Another tab empties the status text.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { statusText_->clear(); });
    connect(organizeTab_, &OrganizeTab::rebuildRequested, this,
            [this](bool askFirst) { Guarded(prompter_, [&] { rebuildIndex(askFirst); }); });
    buildPoolAndMetadata();

    auto* bar = new QStatusBar(this);
    statusText_ = new QLabel(bar);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusText_->setMinimumWidth(1);
    progress_ = new QProgressBar(bar);
    progress_->setMaximumWidth(200);
    progress_->hide();
    cancel_ = new QPushButton(bar);
    cancel_->setObjectName(QStringLiteral("cancelRun"));
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &MainWindow::requestCancel);
    version_ = new QLabel(bar);
    version_->setAlignment(Qt::AlignCenter);
    bar->addWidget(statusText_, 1);
    bar->addPermanentWidget(progress_);
    bar->addPermanentWidget(cancel_);
    bar->addPermanentWidget(version_);
    setStatusBar(bar);
}

void MainWindow::retranslate() {
    tabs_->setTabText(0, tr("Organize"));
    tabs_->setTabText(1, tr("Find"));
    tabs_->setTabText(2, tr("Options"));
    tabs_->setTabText(3, tr("About"));
    progress_->setAccessibleName(tr("Progress"));
    cancel_->setText(tr("Cancel"));
    if (auto* grip = statusBar()->findChild<QSizeGrip*>()) grip->setAccessibleName(tr("Resize the window"));
    // The tab bar names its scroll buttons once, from Qt's own catalogue.
    for (const char* name : {"Scroll Left", "Scroll Right"}) {
        const QString objectName = QString::fromLatin1(name).remove(QLatin1Char(' ')) + QStringLiteral("Button");
        if (auto* button = tabs_->tabBar()->findChild<QToolButton*>(objectName))
            button->setAccessibleName(QCoreApplication::translate("QTabBar", name));
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void MainWindow::buildOptionsAndAbout(const std::string& translationsDir) {
    OptionsTabSettings settings = OptionsTabSettings::configured();
    settings.translationsDir = TextOf(translationsDir);
    optionsTab_ = new OptionsTab(session_.Ini(), session_.State(), session_.catalog(), prompter_, opener_,
                                 std::move(settings));
    optionsTab_->setRebuildIndex([this] { rebuildIndex(false); });
    optionsTab_->setRunHost(*this);
    // The texts the program sets itself in other tabs, and the date pickers' language.
    connect(optionsTab_, &OptionsTab::languageChanged, this, [this](const QString& code) {
        if (!findTab_) return;
        if (const auto titles = ResultGridTitlesFor(code)) findTab_->setColumnTitles(*titles);
        findTab_->filterDialog()->setPickerLocale(QLocale());
    });
    setOptionsTab(optionsTab_);
    setAboutTab(new AboutTab);
}

void MainWindow::buildTagListAndFind() {
    DocumentList* documents = organizeTab_->documentList();
    selectedTags_ = new SelectedTagsList(*this, *documents, session_.catalog(), session_.Ini(), session_.State(),
                                         prompter_);
    organizeTab_->setTagListWidget(selectedTags_);
    documents->insertTagClipboardActions(selectedTags_->clipboardActions());
    setTabOrder(selectedTags_, poolTree_);  // top to bottom, as they are shown
    connect(documents, &DocumentList::highlightedDocumentsChanged, selectedTags_, &SelectedTagsList::selectionChanged);

    findTab_ = new FindTab(session_.catalog(), session_.State(), prompter_, opener_, this,
                           [this] { return organizeTab_->root(); });
    setFindTab(findTab_);
    connect(this, &MainWindow::indexRebuilt, findTab_, &FindTab::clearResults);

    // The pool: a double-click or a drop on the tag list tags the selected
    // documents; the Find tab's category box offers the pool's categories.
    poolTree_->setApplyTag([this](const std::string& tag) { selectedTags_->addPoolTag(TextOf(tag)); });
    selectedTags_->setPoolDragText([](const QDropEvent& event) {
        const auto text = PoolTextOfDrag(event.mimeData());
        return text ? TextOf(*text) : QString();
    });
    findTab_->setCategories(session_.pool().Categories());
    connect(poolTree_, &PoolTree::categoriesChanged, findTab_,
            [this] { findTab_->setCategories(session_.pool().Categories()); });
    connect(findTab_, &FindTab::navigateRequested, this, [this](const QString&, const QByteArray& folder) {
        Guarded(prompter_, [&] { navigateToFolder(folder.toStdString()); });
    });
}

SelectedTagsList* MainWindow::selectedTagsList() const { return selectedTags_; }

FindTab* MainWindow::findTab() const { return findTab_; }

void MainWindow::navigateToFolder(const std::string& folder) {
    // The Find tab has checked that the folder exists below the root.
    tabs_->setCurrentWidget(organizeTab_);
    DocumentList* documents = organizeTab_->documentList();
    const bool sameFolder = documents->currentFolder() == folder;
    if (!organizeTab_->showFolder(folder)) return;
    if (sameFolder) organizeTab_->reloadDocuments();
    const std::string path = findTab_->currentResultPath();
    if (path.empty() || ResultFolder(path) != folder || !organizeTab_->showDocument(path)) documents->setFocus();
}


void MainWindow::buildPoolAndMetadata() {
    DocumentList* documents = organizeTab_->documentList();
    poolTree_ = new PoolTree(session_.pool(), session_.poolStore(), session_.Ini(), prompter_, session_.ProgramDir());
    poolTree_->setRunHost(this);
    poolTree_->setDocumentSelection(documents);
    organizeTab_->setPoolWidget(poolTree_);
    // The rebuild's worker thread gets a frozen copy of the pool's categories.
    setCategorySnapshot([this] { return session_.pool().CategorySnapshot(); });

    metadataEditor_ = new MetadataEditor(this);
    metadataCommand_ =
        new MetadataCommand(*documents, *metadataEditor_, prompter_, session_.Ini(), session_.catalog(), documents, this);
    metadataCommand_->setRunHost(this);
    documents->insertMetadataAction(metadataCommand_->action());
}

void MainWindow::replaceTab(int index, QWidget* tab) {
    const QString title = tabs_->tabText(index);
    QWidget* old = tabs_->widget(index);
    tabs_->removeTab(index);
    tabs_->insertTab(index, tab, title);
    if (old) old->deleteLater();
}

void MainWindow::startUp() {
    // Language and locale, the option boxes, separator, theme and backups.
    optionsTab_->loadSettings();

    statusText_->clear();
    version_->setText(VersionCaption());
    version_->setMinimumWidth(QFontMetrics(statusBar()->font()).horizontalAdvance(QStringLiteral("Morvel Version 1.0.1")) + 50);

    // The stored size, within the screen.
    int w = session_.Ini().Read(settings::kWidth);
    int h = session_.Ini().Read(settings::kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        w = std::clamp(w, std::min(400, avail.width()), avail.width());
        h = std::clamp(h, std::min(300, avail.height()), avail.height());
        resize(w, h);
        move(avail.center() - rect().center());
    } else {
        resize(std::max(w, 400), std::max(h, 300));
    }

    const Session::StartRoot start = session_.ChooseStartRoot();
    organizeTab_->setRoot(start.folder);
    missingRoot_ = start.missing;
}

void MainWindow::firstShow() {
    tabs_->setCurrentIndex(0);
    poolTree_->expandAll();
    FolderTree* tree = organizeTab_->folderTree();
    organizeTab_->showFolder(tree->root());
    tree->setFocus();
    QTimer::singleShot(0, this, [this] { Guarded(prompter_, [this] { reportStartProblems(); }); });
}

void MainWindow::reportStartProblems() {
    if (const auto& problem = session_.dataFolderProblem())
        prompter_.ShowMessage(BytesOf(tr("Morvel cannot keep its data in the folder %1 (%2). The tag pool, the search "
                                         "index and the settings of this session cannot be saved.")
                                          .arg(DisplayPath(problem->path), TextOf(problem->reason))));
    if (!missingRoot_.empty())
        prompter_.ShowMessage(BytesOf(tr("The root folder %1 was not found. Morvel shows your home folder meanwhile "
                                         "and keeps %1 as the root folder until you choose another one.")
                                          .arg(DisplayPath(missingRoot_))));
    if (const auto& notice = session_.poolStartNotice())
        prompter_.ShowMessage(BytesOf(poolTree_->startNoticeText(*notice)));
    if (session_.indexRefused())
        prompter_.ShowMessage(BytesOf(tr("The search index could not be read. Please rebuild it.")));
    if (session_.settingsRefused())
        prompter_.ShowMessage(BytesOf(tr("The settings file %1 could not be read (%2). The settings of this session "
                                         "will not be saved.")
                                          .arg(DisplayPath(session_.SettingsPath()),
                                               TextOf(session_.settingsProblem()))));
}

void MainWindow::shutDown() {
    const auto failures = session_.Close({organizeTab_->root(), width(), height()});
    if (failures.empty()) return;
    QString message = tr("Not everything could be saved:");
    for (const CloseFailure& f : failures) {
        const QString path = DisplayPath(f.path);
        const QString cause = TextOf(FailureText(f.outcome, FileAction::Write, TranslateCoreText));
        QString line;
        switch (f.file) {
        case SessionFile::Pool:
            line = f.notReadAtStart
                       ? tr("The tag pool %1 was not written because its damaged file could not be kept at start.").arg(path)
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
    if (busy_) {
        // The run stops at its next document; the window closes after it.
        closeAfterRun_ = true;
        requestCancel();
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        Guarded(prompter_, [this] { shutDown(); });
    }
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        Guarded(prompter_, [this] { firstShow(); });
    }
}

// ---------------------------------------------------------------- runs

void MainWindow::registerChangingCommand(QAction* action) {
    changingActions_.emplace_back(action);
    actionStates_.push_back(action->isEnabled());
    if (busy_) action->setEnabled(false);
}

void MainWindow::registerChangingCommand(QWidget* widget) {
    changingWidgets_.emplace_back(widget);
    widgetStates_.push_back(widget->isEnabled());
    if (busy_) widget->setEnabled(false);
}

void MainWindow::beginRun(const QString& status, int total) {
    busy_ = true;
    cancelRequested_ = false;
    busyCursor_ = std::make_unique<BusyCursor>();
    // Cancel takes the focus before the commands go off: otherwise Qt hands it
    // on to the next enabled field, which may be the root field, whose end of
    // editing would start another rebuild.
    focusBeforeRun_ = QApplication::focusWidget();
    cancel_->setEnabled(true);
    cancel_->show();
    for (const QPointer<QWidget>& w : changingWidgets_)
        if (w && focusBeforeRun_ && (w == focusBeforeRun_ || w->isAncestorOf(focusBeforeRun_))) {
            cancel_->setFocus(Qt::OtherFocusReason);
            break;
        }
    for (size_t i = 0; i < changingActions_.size(); ++i)
        if (changingActions_[i]) {
            actionStates_[i] = changingActions_[i]->isEnabled();
            changingActions_[i]->setEnabled(false);
        }
    for (size_t i = 0; i < changingWidgets_.size(); ++i)
        if (changingWidgets_[i]) {
            widgetStates_[i] = changingWidgets_[i]->isEnabled();
            changingWidgets_[i]->setEnabled(false);
        }
    progress_->setRange(0, std::max(total, 0));
    progress_->setValue(0);
    // A rebuild counts its files in the bar's text; every other run shows its share.
    progress_->resetFormat();
    progress_->show();
    showStatus(status);
}

void MainWindow::runProgress(int done) {
    if (progress_->maximum() > 0) progress_->setValue(std::min(done, progress_->maximum()));
    QCoreApplication::processEvents();
}

void MainWindow::endRun() {
    for (size_t i = 0; i < changingActions_.size(); ++i)
        if (changingActions_[i]) changingActions_[i]->setEnabled(actionStates_[i]);
    for (size_t i = 0; i < changingWidgets_.size(); ++i)
        if (changingWidgets_[i]) changingWidgets_[i]->setEnabled(widgetStates_[i]);
    if (cancel_->hasFocus()) {
        if (focusBeforeRun_ && focusBeforeRun_->isEnabled() && focusBeforeRun_->isVisible())
            focusBeforeRun_->setFocus(Qt::OtherFocusReason);
        else
            organizeTab_->folderTree()->setFocus(Qt::OtherFocusReason);
    }
    focusBeforeRun_ = nullptr;
    progress_->hide();
    cancel_->hide();
    busyCursor_.reset();
    busy_ = false;
    cancelRequested_ = false;
    // The commands that depend on the selection follow what is selected now,
    // not what was selected when the run began.
    organizeTab_->updateFolderCommands();
    organizeTab_->documentList()->updateSelectionCommands();
    if (selectedTags_) selectedTags_->updateCommands();
    if (closeAfterRun_) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::requestCancel() {
    cancelRequested_ = true;
    cancel_->setEnabled(false);
    if (rebuildJob_) rebuildJob_->cancel = true;
}

void MainWindow::showStatus(const QString& text) { statusText_->setText(text); }

// ---------------------------------------------------------------- rebuild

void MainWindow::rebuildIndex(bool askFirst) {
    if (busy_) return;
    if (askFirst &&
        !prompter_.Confirm(BytesOf(tr("This will (re)build a search index for the current root directory and subdirectories. "
                              "Depending on the number of files, it might take a while. Continue?"))))
        return;
    std::string root = organizeTab_->root();
    if (root.empty()) return;
    if (root.size() > 1) root.pop_back();

    auto job = std::make_shared<RebuildJob>();
    job->catalog.SetTagSeparator(session_.catalog().TagSeparator());
    if (categorySnapshot_) job->catalog.SetCategoryOfTag(categorySnapshot_());
    job->ini = session_.Ini();
    job->root = root;
    rebuildJob_ = job;
    beginRun(tr("Building the search index…"), 0);

    rebuildThread_ = QThread::create([this, job] {
        RebuildCallbacks callbacks;
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        callbacks.Progress = [this, &last](const std::string& path, int count) {
            // At most about 20 updates a second reach the window.
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(50)) return;
            last = now;
            QMetaObject::invokeMethod(
                this, [this, p = DisplayPath(path), count] { rebuildProgress(p, count); }, Qt::QueuedConnection);
        };
        callbacks.Cancelled = [job] { return job->cancel.load(); };
        try {
            job->result = BuildCatalog(job->catalog, job->root, job->ini, callbacks);
        } catch (const std::exception& e) {
            job->error = e.what();
        } catch (...) {
            job->error = "unknown error";
        }
    });
    connect(rebuildThread_, &QThread::finished, this, [this] { Guarded(prompter_, [this] { finishRebuild(); }); });
    rebuildThread_->start();
}

void MainWindow::rebuildProgress(const QString& path, int count) {
    if (!rebuildJob_) return;
    showStatus(path);
    progress_->setFormat(QString::number(count));
}

void MainWindow::finishRebuild() {
    rebuildThread_->wait();
    delete rebuildThread_;
    rebuildThread_ = nullptr;
    const std::shared_ptr<RebuildJob> job = std::move(rebuildJob_);
    const RebuildResult& r = job->result;
    const bool cancelled = r.Cancelled || job->cancel.load();
    if (!job->error.empty()) {
        showStatus(QString());
    } else if (cancelled) {
        showStatus(tr("Index build cancelled after %1 files.").arg(r.Count));
    } else {
        session_.InstallCatalog(std::move(job->catalog));
        session_.Ini().Write(settings::kCatalogExists, true);
        showStatus(TextOf(CatalogBuiltText(r.Indexed, r.Seconds, DecimalPointOf(session_.State().CurrentLanguage),
                                           BytesOf(tr("Index for %s files built in %s seconds.")))));
    }
    endRun();
    if (!job->error.empty()) {
        prompter_.ShowMessage(BytesOf(tr("The search index could not be built: %1").arg(TextOf(job->error))));
        return;
    }
    if (cancelled) return;
    organizeTab_->reloadDocuments();
    emit indexRebuilt();
    if (!r.FailedFiles.empty()) {
        QString message = tr("%1 file(s) could not be read and are not in the index.").arg(r.FailedFiles.size());
        const size_t shown = std::min<size_t>(r.FailedFiles.size(), 10);
        for (size_t i = 0; i < shown; ++i) message += QLatin1Char('\n') + DisplayPath(r.FailedFiles[i]);
        if (r.FailedFiles.size() > shown) message += QStringLiteral("\n…");
        prompter_.ShowMessage(BytesOf(message));
    }
}

}  // namespace app
