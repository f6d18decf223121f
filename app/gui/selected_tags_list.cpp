/*
 * Shows the tags that the highlighted documents share and turns each changing command into one run
 * of the tag pipeline. The changing commands return while the host is busy, ask SelectedTags for a
 * TagChange and pass any change to runUpdate. runUpdate runs UpdateTagsOfSelectedFiles under a
 * RunScope, reloads the document list, shows the tags again and reports failures. Add, delete,
 * paste and replace are registered with the RunHost as changing commands. Copy only writes the
 * session's internal tag clipboard and is never disabled here. A drop from the pool is handed to
 * the event loop before it starts a run.
 */
#include "app/gui/selected_tags_list.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "app/core/failure_summary.h"
#include "app/core/run_report.h"
#include "app/core/tag_text.h"
#include "app/gui/core_text.h"
#include "app/gui/pool_drag.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/slot_guard.h"
#include "platform/settings_keys.h"
#include "platform/text_compare.h"

namespace app {

SelectedTagsList::SelectedTagsList(Session& session, RunHost& host, Prompter& prompter, DocumentSelection& documents,
                                   QWidget* parent)
        : QListWidget(parent),
          host_(host),
          documents_(documents),
          session_(session),
          prompter_(prompter),
          selection_(session.catalog()) {
    setObjectName("selectedTagsList");
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    // An entry can be dragged into the pool, and the pool's nodes dropped here.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);

    // Each action's shortcut works only while focus is in this list or its children. Its handler
    // runs inside Guarded, so a throwing command becomes a message box and does not escape the
    // slot.
    auto make = [this](const QKeySequence& key, void (SelectedTagsList::*slot)()) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, slot] { Guarded(prompter_, [&] { (this->*slot)(); }); });
        addAction(action);
        return action;
    };
    addTags_ = make(QKeySequence(Qt::Key_Insert), &SelectedTagsList::addTypedTags);
    deleteTags_ = make(QKeySequence(Qt::Key_Delete), &SelectedTagsList::deleteSelectedTags);
    copyTags_ = make(QKeySequence(Qt::CTRL | Qt::Key_C), &SelectedTagsList::copyTags);
    pasteTags_ = make(QKeySequence(Qt::CTRL | Qt::Key_V), &SelectedTagsList::pasteTags);
    replaceTags_ = make(QKeySequence(Qt::CTRL | Qt::Key_R), &SelectedTagsList::replaceTags);
    addTags_->setObjectName("addTagsAction");
    deleteTags_->setObjectName("deleteTagsAction");
    copyTags_->setObjectName("copyTagsAction");
    pasteTags_->setObjectName("pasteTagsAction");
    replaceTags_->setObjectName("replaceTagsAction");
    retranslate();
    updateCommands();
    // Copy is left out: updateCommands never disables it, and the host does not disable it during
    // a run.
    for (QAction* action : {addTags_, deleteTags_, pasteTags_, replaceTags_}) host_.registerChangingCommand(action);
}

void SelectedTagsList::retranslate() {
    setAccessibleName(tr("Tag(s) of file(s) selected"));
    addTags_->setText(tr("Add tag(s) (separate with ';')"));
    deleteTags_->setText(tr("Delete selected tag(s)"));
    copyTags_->setText(tr("Copy tag(s) to clipboard"));
    pasteTags_->setText(tr("Paste tag(s) from clipboard"));
    replaceTags_->setText(tr("Replace tag(s) with clipboard"));
}

void SelectedTagsList::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

QStringList SelectedTagsList::tags() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << item(i)->text();
    return out;
}

void SelectedTagsList::showShownTags() {
    // Updates stay off while the list is cleared and refilled, so it repaints once with the new
    // tags.
    setUpdatesEnabled(false);
    clear();
    for (const std::string& tag : selection_.Shown()) addItem(TextOf(tag));
    setUpdatesEnabled(true);
}

bool SelectedTagsList::canStart() const { return !host_.runBusy(); }

void SelectedTagsList::updateCommands() {
    // Add and delete need highlighted documents and no busy run; paste and replace also need a
    // non-empty clipboard. For example, with documents highlighted, no run and an empty clipboard,
    // only add and delete are enabled.
    const bool documents = selection_.HasDocuments() && !host_.runBusy();
    const bool clipboard = !session_.state().ClipboardTags.empty();
    addTags_->setEnabled(documents);
    deleteTags_->setEnabled(documents);
    pasteTags_->setEnabled(documents && clipboard);
    replaceTags_->setEnabled(documents && clipboard);
}

// ---------------------------------------------------------------- showing

void SelectedTagsList::selectionChanged() {
    // The shown tags and HasDocuments follow whatever paths DocumentSelection reports now.
    selection_.Select(documents_.selectedPaths());
    showShownTags();
    updateCommands();
}

// ---------------------------------------------------------------- the run

void SelectedTagsList::runUpdate(const TagChange& change) {
    // The paths are taken before the run, so the same documents are reselected afterwards. With
    // none highlighted, no run starts.
    const std::vector<std::string> paths = selection_.Paths();
    if (paths.empty()) return;
    // The folder is captured before the run, so the refresh returns to it even if the user browsed
    // elsewhere.
    const std::string folder = documents_.currentFolder();
    TagUpdateCallbacks callbacks;
    // The pipeline's file name is dropped and only the count reaches the progress bar. Cancel is
    // polled through the host.
    callbacks.progress = [this](const std::string&, int done) { host_.runProgress(done); };
    callbacks.cancelled = [this] { return host_.runCancelled(); };
    callbacks.io = &session_.documents();

    TagUpdateResult result;
    {
        // The braces limit the RunScope to the pipeline call. The refresh and messages below come
        // after it is destroyed. If the pipeline throws, they are skipped and the exception goes
        // to the caller's guard.
        const RunScope run(host_, tr("%1 files are being updated...").arg(paths.size()), int(paths.size()));
        result = UpdateTagsOfSelectedFiles(paths, change, session_.catalog(), session_.rules(), callbacks);
    }

    // The same documents again, by path, the first of them current; the tag
    // list shows what the files hold now (also when a write failed, or the
    // user went to another folder meanwhile) before any message about it.
    documents_.refreshAndReselect(folder, paths, paths.front());
    selectionChanged();
    // The status panel is emptied and the run's report takes its place. The report counts against
    // every path of the run.
    host_.showStatus(QString());
    host_.showRunReport(TextOf(TagRunReport(result, paths.size(), TranslateCoreText)));
    reportRun(result);
}

void SelectedTagsList::reportRun(const TagUpdateResult& result) {
    // An empty summary shows no box; its error flag chooses an error box over a plain message.
    const FailureSummary failures = SummarizeTagRun(result, TranslateCoreText);
    if (!failures.text.empty()) {
        if (failures.error)
            prompter_.ShowError(failures.text);
        else
            prompter_.ShowMessage(failures.text);
    }
    // At most kFailuresNamed files are named, one line each as "file: tag, tag". When more files
    // lost tags, a last line "..." stands for the rest.
    if (!result.leftOut.empty()) {
        QString lines;
        for (size_t i = 0; i < result.leftOut.size() && i < kFailuresNamed; ++i) {
            QStringList tags;
            for (const std::string& tag : result.leftOut[i].tags) tags << TextOf(tag);
            lines += QStringLiteral("\n") +
                     tr("%1: %2").arg(TextOf(result.leftOut[i].file), tags.join(QStringLiteral(", ")));
        }
        if (result.leftOut.size() > kFailuresNamed) lines += QStringLiteral("\n...");
        prompter_.ShowMessage(
            BytesOf(tr("Not every tag fits into these files. They keep every tag they held; these were left out:%1")
                        .arg(lines)));
    }
}

// ---------------------------------------------------------------- commands

void SelectedTagsList::addTypedTags() {
    if (!canStart()) return;
    // The selection is refreshed first, so the typed tags are compared with what the highlighted
    // documents hold now.
    selectionChanged();
    if (!selection_.HasDocuments()) return;
    std::string typed;
    // Cancelling the prompt or confirming an empty text ends the command without a run.
    if (!prompter_.InputQuery("Morvel", BytesOf(tr("Add a tag to selected files")), typed) || typed.empty()) return;
    // Only tags that do not show yet: typing shown ones changes nothing.
    if (const auto change = selection_.AddTyped(typed, separator())) runUpdate(*change);
}

void SelectedTagsList::deleteSelectedTags() {
    if (!canStart()) return;
    std::vector<std::string> entries;
    for (const QListWidgetItem* entry : selectedItems()) entries.push_back(BytesOf(entry->text()));
    // When the chosen entries give no change, the command ends before any confirmation is asked.
    const auto change = selection_.Delete(entries);
    if (!change) return;
    // The question is asked only when the kConfirmDeleteTag setting is on; declining ends the
    // command.
    if (session_.ini().Read(platform::settings::kConfirmDeleteTag) &&
        !prompter_.Confirm(BytesOf(tr("This will delete tag(s) from the file(s) selected. Continue?"))))
        return;
    runUpdate(*change);
}

void SelectedTagsList::copyTags() {
    // An empty list copies nothing and leaves the earlier clipboard as it was.
    if (count() == 0) return;
    // updateCommands follows, so paste and replace become enabled once the clipboard holds tags.
    session_.state().ClipboardTags = selection_.ClipboardText(separator());
    updateCommands();
}

void SelectedTagsList::pasteTags() { useClipboard(&SelectedTags::Paste); }

void SelectedTagsList::replaceTags() { useClipboard(&SelectedTags::Replace); }

// The member pointer picks SelectedTags::Paste or SelectedTags::Replace; both read the same
// clipboard text.
void SelectedTagsList::useClipboard(ClipboardChange change) {
    if (!canStart() || session_.state().ClipboardTags.empty()) return;
    selectionChanged();
    const auto tagChange = (selection_.*change)(session_.state().ClipboardTags);
    if (!tagChange) return;
    // The clipboard is emptied only when a change came out of it, and before the run starts.
    // updateCommands then disables paste and replace.
    session_.state().ClipboardTags.clear();
    updateCommands();
    runUpdate(*tagChange);
}

void SelectedTagsList::addPoolTag(const QString& text) {
    if (!canStart()) return;
    // A drop with nothing selected tags the first document.
    documents_.selectFirstIfNone();
    selectionChanged();
    const SelectedTags::PoolTag pool = selection_.AddPoolTag(BytesOf(text));
    // When the documents already carry the tag, a message is shown and no run starts. When there
    // is no change and no such flag, nothing happens.
    if (pool.AlreadyTagged) {
        prompter_.ShowMessage(BytesOf(tr("The file is already tagged with this tag.")));
        return;
    }
    if (pool.Change) runUpdate(*pool.Change);
}

// ---------------------------------------------------------------- menu and drops

void SelectedTagsList::contextMenuEvent(QContextMenuEvent* event) {
    // The menu shows the same actions as the shortcuts, so its entries are enabled and disabled
    // with them. The menu's exec runs inside the guard.
    Guarded(prompter_, [&] {
        QMenu menu(this);
        menu.addActions({addTags_, deleteTags_});
        menu.addSeparator();
        menu.addActions({copyTags_, pasteTags_, replaceTags_});
        menu.exec(event->globalPos());
    });
}

QString SelectedTagsList::poolDragText(const QDropEvent& event) {
    // A drag that PoolTextOfDrag does not recognise gives an empty string, and callers take that
    // as "not ours".
    const auto text = PoolTextOfDrag(event.mimeData());
    return text ? TextOf(*text) : QString();
}

void SelectedTagsList::dragEnterEvent(QDragEnterEvent* event) {
    // Qt needs acceptance on both enter and move; otherwise the drop is refused over the list.
    if (!poolDragText(*event).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SelectedTagsList::dragMoveEvent(QDragMoveEvent* event) {
    if (!poolDragText(*event).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

QMimeData* SelectedTagsList::currentEntryDrag() const {
    const QListWidgetItem* entry = currentItem();
    // With no current entry there is nothing to drag, and the caller gets null.
    return entry ? MakeTagEntryDrag(BytesOf(entry->text())) : nullptr;
}

// The offered actions are ignored: only a copy is offered.
void SelectedTagsList::startDrag(Qt::DropActions) {
    // Only the current entry travels, and only as a copy: the list keeps it.
    QMimeData* mime = currentEntryDrag();
    if (!mime) return;
    // The drag is parented to the list. Per Qt, QDrag takes ownership of the mime data set on it.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void SelectedTagsList::dropEvent(QDropEvent* event) {
    const QString text = poolDragText(*event);
    // A drop that carries no pool tag or category is ignored and changes nothing.
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The run starts once the drag has ended, not inside it.
    QPointer<SelectedTagsList> self(this);
    // The single-shot timer is tied to this list and fires on a later pass of the event loop. The
    // pointer is checked again before use, and the add runs guarded because nothing may leave the
    // timer's handler.
    QTimer::singleShot(0, this, [self, text] {
        if (self) Guarded(self->prompter_, [&] { self->addPoolTag(text); });
    });
}

}  // namespace app
