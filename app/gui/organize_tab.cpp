/*
 * Shows the root folder field, the folder tree, the document list, the selected documents' tags
 * and the tag pool, and runs the file and folder commands on them. The constructor builds the
 * widgets, then the actions, then the helpers that need the document list, then the layout and
 * connections, and only then sets the texts. Each handler runs inside Guarded with the prompter.
 * The commands that change files return at once while the RunHost is busy. Cut keeps paths in the
 * session state until paste moves them into the tree's current folder. Renames and moves go
 * through core functions with the session's catalog and rules. Changing the root or renaming a
 * folder emits rebuildRequested.
 */
#include "app/gui/organize_tab.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <set>

#include "app/core/failure_summary.h"
#include "app/core/folder_ops.h"
#include "app/core/write_outcome_text.h"
#include "app/gui/core_text.h"
#include "app/gui/metadata_command.h"
#include "app/gui/metadata_editor.h"
#include "app/gui/pool_tree.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/selected_tags_list.h"
#include "app/gui/slot_guard.h"
#include "platform/desktop_folders.h"
#include "platform/file_ops.h"

namespace app {

OrganizeTab::OrganizeTab(Session& session, Prompter& prompter, DocumentOpener& opener, RunHost& host, QWidget* parent)
        : QWidget(parent), session_(session), prompter_(prompter), opener_(opener), host_(host) {
    // retranslate needs splitter_ and the helpers, so it follows buildLayout. updateFolderCommands
    // needs the tree and the actions to exist.
    buildWidgets();
    buildFolderActions();
    buildHelpers();
    buildLayout();
    connectCommands();
    retranslate();
    updateFolderCommands();
    registerChangingCommands();
}

void OrganizeTab::buildWidgets() {
    rootEdit_ = new QLineEdit(this);
    rootEdit_->setObjectName(QStringLiteral("rootFolderEdit"));
    // eventFilter ends the editing on Return or Enter and when the field loses the focus.
    rootEdit_->installEventFilter(this);
    chooseRoot_ = new QToolButton(this);
    chooseRoot_->setObjectName(QStringLiteral("chooseRootFolder"));
    chooseRoot_->setText(QStringLiteral("…"));
    rebuild_ = new QPushButton(this);
    rebuild_->setObjectName(QStringLiteral("rebuildIndex"));
    folderTree_ = new FolderTree(this);
    folderTree_->setObjectName(QStringLiteral("folderTree"));
    // The list shares the session's catalog and the run host.
    documentList_ = new DocumentList(session_.catalog(), host_, this);
    documentList_->setObjectName(QStringLiteral("documentList"));
    rootLabel_ = new QLabel(this);
    tagListLabel_ = new QLabel(this);
    poolLabel_ = new QLabel(this);
}

void OrganizeTab::buildFolderActions() {
    renameFolder_ = makeAction({}, "renameFolder");
    addFolder_ = makeAction({}, "addFolder");
    deleteFolder_ = makeAction({}, "deleteFolder");
    // Paste starts disabled and is enabled only by a cut.
    paste_ = makeAction(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), "pasteDocuments");
    paste_->setEnabled(false);
    openLocation_ = makeAction(QKeySequence(Qt::Key_F5), "openLocation");
    auto separator = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    // The tree's context menu, in this order, with separators between the groups.
    folderTree_->addActions(
        {renameFolder_, addFolder_, deleteFolder_, separator(), paste_, openLocation_, separator()});
    // The list gets the same paste and open-location action objects, so their enabled state and
    // shortcuts are shared.
    documentList_->setSharedActions(paste_, openLocation_);
    folderTree_->setDragSource(documentList_);
    // A drop onto a folder is accepted only while no run is busy and documents are selected.
    folderTree_->setDropAllowed([this] { return !host_.runBusy() && documentList_->selectedCount() > 0; });
}

void OrganizeTab::registerChangingCommands() {
    // The host registers every command that changes files, and the root controls, so it can
    // disable them while long work runs.
    for (QAction* a :
         {renameFolder_, addFolder_, deleteFolder_, paste_, documentList_->renameAction(), documentList_->cutAction()})
        host_.registerChangingCommand(a);
    for (QWidget* w : std::initializer_list<QWidget*>{rootEdit_, chooseRoot_, rebuild_})
        host_.registerChangingCommand(w);
}

QAction* OrganizeTab::makeAction(const QKeySequence& shortcut, const QString& name) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    // With this context a shortcut fires only while the focus is inside a widget the action
    // belongs to, or one of its children.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return action;
}

void OrganizeTab::buildHelpers() {
    // All of these helpers take the document list, so they are built after buildWidgets.
    pool_ = new PoolTree(session_, host_, prompter_, *documentList_, this);
    metadataEditor_ = new MetadataEditor(this);
    metadataCommand_ =
        new MetadataCommand(session_, host_, prompter_, *documentList_, *metadataEditor_, documentList_, this);
    documentList_->insertMetadataAction(metadataCommand_->action());
    tagList_ = new SelectedTagsList(session_, host_, prompter_, *documentList_, this);
    documentList_->insertTagClipboardActions(tagList_->clipboardActions());
    setTabOrder(documentList_, tagList_);
    setTabOrder(tagList_, pool_);  // top to bottom, as they are shown

    // A new highlight in the list refreshes the tag list of the selected documents.
    connect(documentList_, &DocumentList::highlightedDocumentsChanged, tagList_,
            [this] { Guarded(prompter_, [this] { tagList_->selectionChanged(); }); });
    // A double-click on a tag of the pool tags the selected documents.
    connect(pool_, &PoolTree::applyTagRequested, tagList_,
            [this](const QString& tag) { Guarded(prompter_, [&] { tagList_->addPoolTag(tag); }); });
}

void OrganizeTab::buildLayout() {
    // The label's mnemonic focuses the root field.
    rootLabel_->setBuddy(rootEdit_);
    auto* top = new QHBoxLayout;
    top->addWidget(rootLabel_);
    top->addWidget(rootEdit_, 1);
    top->addWidget(chooseRoot_);
    top->addSpacing(12);
    top->addWidget(rebuild_);

    // The labels name the lists below them.
    tagListLabel_->setBuddy(tagList_);
    poolLabel_->setBuddy(pool_);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(tagListLabel_);
    rightLayout->addWidget(tagList_, 1);
    rightLayout->addWidget(poolLabel_);
    rightLayout->addWidget(pool_, 2);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // No pane can be dragged down to nothing. The stretch factors split extra width 2:5:2, and
    // setSizes gives the starting widths.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(folderTree_);
    splitter->addWidget(documentList_);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setStretchFactor(2, 2);
    splitter->setSizes({260, 640, 300});
    splitter_ = splitter;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
}

void OrganizeTab::nameAfterLabel(QWidget* widget, const QLabel* label) {
    // The accessible name is the label's text without colons: "My pool of tags:" becomes "My pool
    // of tags". The null check allows a widget not yet built.
    if (widget) widget->setAccessibleName(label->text().remove(QLatin1Char(':')));
}

void OrganizeTab::retranslate() {
    chooseRoot_->setToolTip(tr("Choose root folder"));
    chooseRoot_->setAccessibleName(tr("Choose root folder"));
    rebuild_->setText(tr("Rebuild search index"));
    folderTree_->setAccessibleName(tr("Folders"));
    documentList_->setAccessibleName(tr("Documents"));
    rootLabel_->setText(tr("Root folder:"));
    tagListLabel_->setText(tr("Tag(s) of file(s) selected:"));
    poolLabel_->setText(tr("My pool of tags:"));
    nameAfterLabel(tagList_, tagListLabel_);
    nameAfterLabel(pool_, poolLabel_);
    renameFolder_->setText(tr("Rename folder"));
    addFolder_->setText(tr("Add folder"));
    deleteFolder_->setText(tr("Delete folder"));
    paste_->setText(tr("Paste File(s)"));
    openLocation_->setText(tr("Open location in file manager"));
    // Every handle is named, including handle 0, which QSplitter keeps hidden.
    for (int i = 0; i < splitter_->count(); ++i) splitter_->handle(i)->setAccessibleName(tr("Resize the panes"));
}

void OrganizeTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void OrganizeTab::connectCommands() {
    // Each action's triggered signal calls the member function paired with it.
    const std::pair<QAction*, void (OrganizeTab::*)()> commands[] = {
        {documentList_->openAction(), &OrganizeTab::openSelectedDocument},
        {documentList_->renameAction(), &OrganizeTab::renameSelectedDocument},
        {documentList_->cutAction(), &OrganizeTab::cutSelectedDocuments},
        {paste_, &OrganizeTab::pasteDocuments},
        {openLocation_, &OrganizeTab::openCurrentFolder},
        {renameFolder_, &OrganizeTab::renameFolder},
        {addFolder_, &OrganizeTab::addFolder},
        {deleteFolder_, &OrganizeTab::deleteFolder},
    };
    // The commands that change files end the report of the last run.
    const std::set<QAction*> changing = {
        documentList_->renameAction(), documentList_->cutAction(), paste_, renameFolder_, addFolder_, deleteFolder_};
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, [this, handler, ends = changing.count(action) > 0] {
            if (ends && !host_.runBusy()) host_.showRunReport(QString());
            Guarded(prompter_, [&] { (this->*handler)(); });
        });
    connect(documentList_, &DocumentList::openRequested, this,
            [this] { Guarded(prompter_, [this] { openSelectedDocument(); }); });
    connect(documentList_, &DocumentList::statusText, this, [this](const QString& t) { host_.showStatus(t); });
    connect(chooseRoot_, &QToolButton::clicked, this, [this] { Guarded(prompter_, [this] { chooseRootFolder(); }); });
    // The button asks before rebuilding, so it passes true.
    connect(rebuild_, &QPushButton::clicked, this, [this] { emit rebuildRequested(true); });
    connect(folderTree_, &FolderTree::folderSelected, this, [this] {
        Guarded(prompter_, [this] {
            // Choosing a folder lists its documents and updates which folder commands are enabled.
            documentList_->showFolder(folderTree_->currentFolder());
            updateFolderCommands();
        });
    });
    connect(folderTree_, &FolderTree::documentsDropped, this, [this](const QByteArray& folder) {
        // A drop clears the run report even while busy; the move itself then returns early while
        // busy.
        host_.showRunReport(QString());
        Guarded(prompter_, [&] { moveSelectedDocumentsTo(folder.toStdString()); });
    });
}

void OrganizeTab::updateFolderCommands() {
    // No folder is selected when currentFolder is empty. All three commands are disabled then, and
    // also while a run is busy.
    const bool any = !folderTree_->currentFolder().empty();
    // The root is not deleted; renaming it moves the root.
    deleteFolder_->setEnabled(any && !folderTree_->rootSelected() && !host_.runBusy());
    renameFolder_->setEnabled(any && !host_.runBusy());
    addFolder_->setEnabled(any && !host_.runBusy());
}

void OrganizeTab::updateCommands() {
    updateFolderCommands();
    documentList_->updateSelectionCommands();
    tagList_->updateCommands();
}

// A request to enable paste is ignored while busy, so paste stays off then.
void OrganizeTab::setPasteEnabled(bool enabled) { paste_->setEnabled(enabled && !host_.runBusy()); }

bool OrganizeTab::setRoot(const std::string& folder) {
    // If the tree refuses the folder, nothing else changes. Otherwise the field shows the tree's
    // form of the root and the list is emptied.
    if (!folderTree_->setRoot(folder)) return false;
    rootEdit_->setText(DisplayPath(folderTree_->root()));
    documentList_->showFolder({});
    updateFolderCommands();
    return true;
}

bool OrganizeTab::showFolder(const std::string& folder) {
    const bool ok = folderTree_->selectFolder(folder);
    // The list is reloaded only when the folder differs, so its current selection survives.
    if (ok && documentList_->currentFolder() != folderTree_->currentFolder())
        documentList_->showFolder(folderTree_->currentFolder());
    return ok;
}

bool OrganizeTab::showDocument(const std::string& path) {
    // The document's folder, with a trailing delimiter, is selected first. For example
    // "/a/b/c.pdf" gives "/a/b/". The call fails if the folder or the item is not found.
    if (!showFolder(platform::IncludeTrailingPathDelimiter(platform::ExtractFileDir(path)))) return false;
    QTreeWidgetItem* item = documentList_->itemOfPath(path);
    if (!item) return false;
    // The document alone, whatever modifier key is still held (Ctrl+O).
    documentList_->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    documentList_->scrollToItem(item);
    documentList_->setFocus();
    return true;
}

void OrganizeTab::reloadDocuments() { documentList_->reloadDocuments(); }

// ---------------------------------------------------------------- documents

void OrganizeTab::openPath(const std::string& path) {
    bool opened = false;
    if (!path.empty()) {
        try {
            // An empty path, a false result or any std::exception all lead to the same single
            // message.
            opened = opener_.OpenPath(path);
        } catch (const std::exception&) {
            opened = false;
        }
    }
    if (!opened) prompter_.ShowMessage(BytesOf(tr("Error while trying to open the document.")));
}

void OrganizeTab::openSelectedDocument() {
    const auto paths = documentList_->selectedPaths();
    // Several selected documents open nothing. No selection reaches openPath with an empty path,
    // which shows the error.
    if (paths.size() > 1) return;
    openPath(paths.empty() ? std::string() : paths[0]);
}

void OrganizeTab::openCurrentFolder() {
    // F5 reads the folders and the documents shown again as well, so that
    // what another program changed shows whether or not its watch told.
    refreshFolders();
    documentList_->reloadDocuments();
    const std::string folder = folderTree_->currentFolder();
    // After the reload, the current folder itself is opened.
    if (!folder.empty()) openPath(folder);
}

void OrganizeTab::refreshFolders() { folderTree_->refresh(); }

void OrganizeTab::renameSelectedDocument() {
    if (host_.runBusy()) return;
    const auto paths = documentList_->selectedPaths();
    if (paths.size() != 1) return;
    const std::string folder = documentList_->currentFolder();
    // The old name is the path with the folder prefix removed: folder "/d/" and path "/d/x.pdf"
    // give "x.pdf".
    const std::string oldName = paths[0].substr(folder.size());
    std::string newName = oldName;
    // InputQuery edits newName in place. Cancelling ends the rename.
    if (!prompter_.InputQuery("Morvel", BytesOf(tr("Enter new filename")), newName)) return;
    const RenameResult renamed =
        RenameDocument(folder, oldName, newName, session_.catalog(), session_.rules(), session_.documents());
    switch (renamed.status) {
        case RenameStatus::Unchanged: return;
        case RenameStatus::Failed:
            prompter_.ShowError(BytesOf(tr("File could not be renamed.")) + "\n" +
                                FailureText(renamed.outcome, FileAction::Rename, TranslateCoreText));
            return;
        case RenameStatus::Renamed:
            // The list is read again and the document under its new name is selected and made
            // current.
            documentList_->refreshAndReselect(folder, {folder + newName}, folder + newName);
            return;
    }
}

void OrganizeTab::cutSelectedDocuments() {
    if (host_.runBusy()) return;
    // A new cut replaces the previous list. Nothing moves until paste.
    session_.state().CutFiles = documentList_->selectedPaths();
    setPasteEnabled(true);
}

ConfirmReplaceFn OrganizeTab::confirmReplace() {
    // The move functions call this once for each name that already exists in the target. Returning
    // false keeps the existing document.
    return [this](const std::string& name) {
        return prompter_.Confirm(
            BytesOf(tr("A document named %1 already exists in the target folder. Replace it?").arg(DisplayPath(name))));
    };
}

void OrganizeTab::reportMoves(const MoveReport& report) {
    // Nothing is shown when no move failed. At most kFailuresNamed failures are described, and
    // "..." marks any beyond them.
    if (report.failed <= 0) return;
    std::string message = BytesOf(tr("%1 document(s) could not be moved.").arg(report.failed));
    for (size_t i = 0; i < report.failures.size() && i < kFailuresNamed; ++i)
        message += "\n" + FailureText(report.failures[i], FileAction::Move, TranslateCoreText);
    if (report.failures.size() > kFailuresNamed) message += "\n...";
    prompter_.ShowError(message);
}

void OrganizeTab::pasteDocuments() {
    if (host_.runBusy()) return;
    // The cut list and the target folder are read now. With an empty list or no folder selected,
    // nothing is moved.
    auto& cut = session_.state().CutFiles;
    const std::string folder = folderTree_->currentFolder();
    MoveReport report;
    if (!cut.empty() && !folder.empty()) {
        report =
            MoveDocuments(cut, folder, session_.catalog(), session_.rules(), confirmReplace(), session_.documents());
    }
    // Whatever the outcome, the target folder is shown, the cut list is emptied and paste is
    // disabled. Failures are reported last.
    documentList_->showFolder(folder);
    cut.clear();
    setPasteEnabled(false);
    reportMoves(report);
}

void OrganizeTab::moveSelectedDocumentsTo(const std::string& folder) {
    if (host_.runBusy()) return;
    const auto paths = documentList_->selectedPaths();
    if (paths.empty()) return;
    const MoveReport report =
        MoveDocuments(paths, folder, session_.catalog(), session_.rules(), confirmReplace(), session_.documents());
    // Documents that stayed keep their selection.
    std::vector<std::string> stayed;
    for (const auto& p : paths)
        if (platform::FileExists(p)) stayed.push_back(p);
    documentList_->refreshAndReselect(documentList_->currentFolder(), stayed, documentList_->currentPath());
    reportMoves(report);
}

// ---------------------------------------------------------------- folders

void OrganizeTab::renameFolder() {
    if (host_.runBusy()) return;
    const std::string folder = folderTree_->currentFolder();
    if (folder.empty()) return;
    // Asking first means the rebuild below is already agreed to.
    if (!prompter_.Confirm(BytesOf(tr("The index must be rebuilt after renaming folders. Do you want to continue?"))))
        return;
    // Once the user agreed, the index is rebuilt however the rename ends.
    std::string name = platform::ExtractFileName(folder.substr(0, folder.size() - 1));
    std::string renamed;
    RenameResult result;
    if (prompter_.InputQuery(BytesOf(tr("Rename")), BytesOf(tr("New directory name:")), name))
        result = RenameFolder(folder, name, renamed);
    if (result.status == RenameStatus::Failed)
        prompter_.ShowError(BytesOf(tr("Folder could not be renamed.")) + "\n" +
                            FailureText(result.outcome, FileAction::Rename, TranslateCoreText));
    if (result.status == RenameStatus::Renamed) {
        // Renaming the root makes the new path the root, tells the session and selects it. Any
        // other folder is reloaded in the tree at its new path.
        if (folder == folderTree_->root()) {
            setRoot(renamed);
            session_.rootChosen(root());
            folderTree_->selectFolder(renamed);
        } else {
            folderTree_->reload(renamed);
        }
    }
    // Emitted after a cancel or a failure too, and with false because the user was asked above.
    emit rebuildRequested(false);
}

void OrganizeTab::addFolder() {
    if (host_.runBusy()) return;
    const std::string folder = folderTree_->currentFolder();
    if (folder.empty()) return;
    std::string name;
    // The name starts empty. Cancelling ends the command.
    if (!prompter_.InputQuery(BytesOf(tr("Add directory")), BytesOf(tr("New directory name:")), name)) return;
    std::string created;
    // The result Nothing returns quietly. Created reloads the current folder so the new child
    // shows.
    switch (AddFolder(folderTree_->root(), folder, name, created)) {
        case AddFolderStatus::Nothing: return;
        case AddFolderStatus::Failed: prompter_.ShowMessage(BytesOf(tr("Folder could not be created."))); return;
        case AddFolderStatus::Created: folderTree_->reload(folder); return;
    }
}

void OrganizeTab::deleteFolder() {
    if (host_.runBusy()) return;
    const std::string folder = folderTree_->currentFolder();
    // The root is never deleted here. Deleting only succeeds for an empty folder, after which the
    // tree is reloaded from the parent.
    if (folder.empty() || folderTree_->rootSelected()) return;
    switch (DeleteFolder(folder)) {
        case DeleteFolderStatus::NotEmpty:
            prompter_.ShowMessage(BytesOf(tr("Directory does not seem to be empty.")));
            return;
        case DeleteFolderStatus::Failed: prompter_.ShowMessage(BytesOf(tr("Folder could not be deleted."))); return;
        case DeleteFolderStatus::Deleted: folderTree_->reload(ParentFolder(folder)); return;
    }
}

// ---------------------------------------------------------------- root folder

void OrganizeTab::changeRoot(const std::string& folder) {
    // Nothing changes unless the tree accepts the folder. Then the session learns the new root and
    // the root becomes the selected folder.
    if (!setRoot(folder)) return;
    session_.rootChosen(root());
    folderTree_->selectFolder(folderTree_->root());
    // The message and the focus change below take the focus from the root field. The FocusOut
    // event would call endRootEditing again, and this flag makes that call return.
    endingRootEdit_ = true;
    buildIndexForRoot();
    endingRootEdit_ = false;
}

void OrganizeTab::buildIndexForRoot() {
    // The user is only told, not asked, so the rebuild request carries false.
    prompter_.ShowMessage(
        BytesOf(tr("Morvel has to create a search index for the current root directory. This may take some time.")));
    folderTree_->setFocus(Qt::OtherFocusReason);
    emit rebuildRequested(false);
}

bool OrganizeTab::acceptRoot(const RootFolderCheck& check) {
    switch (check.status) {
        // Empty rejects silently. Every other failure shows a message naming the reason.
        case RootFolderStatus::Found: return true;
        case RootFolderStatus::Empty: return false;
        case RootFolderStatus::Unstorable:
            prompter_.ShowMessage(
                BytesOf(tr("A folder whose name holds a line break cannot be the root folder: "
                           "the settings cannot store its name.")));
            return false;
        case RootFolderStatus::Missing:
            prompter_.ShowMessage(BytesOf(tr("The folder %1 does not exist.").arg(DisplayPath(check.folder))));
            return false;
        case RootFolderStatus::NotAFolder:
            prompter_.ShowMessage(BytesOf(tr("%1 is not a folder.").arg(DisplayPath(check.folder))));
            return false;
    }
    return false;
}

RootFolderCheck OrganizeTab::checkRoot(const std::string& text) const {
    // A relative path starts in the root shown now.
    const std::string home = platform::HomeFolder();
    // A relative path is resolved against the current root, or against the home folder when no
    // root is set yet.
    const std::string base = folderTree_->root().empty() ? home : folderTree_->root();
    return CheckRootFolder(text, base, home);
}

void OrganizeTab::chooseRootFolder() {
    if (host_.runBusy()) return;
    std::string folder;
    // The dialog starts at the path the field shows. Cancelling ends the command.
    if (!prompter_.ChooseFolder(BytesOf(tr("Root folder")), PathOf(rootEdit_->text()), folder)) return;
    const RootFolderCheck check = checkRoot(folder);
    if (acceptRoot(check)) changeRoot(check.folder);
}

void OrganizeTab::endRootEditing() {
    // This returns while changeRoot or a message from here is in progress, and while a run is
    // busy.
    if (endingRootEdit_ || host_.runBusy()) return;
    // Spaces around the text are ignored.
    const RootFolderCheck check = checkRoot(PathOf(rootEdit_->text().trimmed()));
    if (check.status == RootFolderStatus::Found) {
        changeRoot(check.folder);
        return;
    }
    // The field shows the root again before any message takes the focus.
    rootEdit_->setText(DisplayPath(folderTree_->root()));
    endingRootEdit_ = true;
    // The flag stops the focus loss caused by the message from running this method again.
    acceptRoot(check);
    endingRootEdit_ = false;
}

bool OrganizeTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rootEdit_) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Return and Enter are consumed, so they go no further after they end the editing.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Guarded(prompter_, [this] { endRootEditing(); });
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Losing the focus to a popup such as the context menu, or to another window, does not
            // end the editing.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                Guarded(prompter_, [this] { endRootEditing(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace app
