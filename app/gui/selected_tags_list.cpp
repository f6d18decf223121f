#include "app/gui/selected_tags_list.h"

#include <QAction>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEvent>
#include <QDropEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "app/core/tag_text.h"
#include "app/core/write_outcome_text.h"
#include "app/gui/pool_drag.h"
#include "app/gui/slot_guard.h"
#include "platform/text_compare.h"

namespace app {

namespace {

// At most this many failed documents are named in the message of a run.
constexpr size_t kFailuresNamed = 10;

std::string Std(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SelectedTagsList::SelectedTagsList(RunHost& host, DocumentSelection& documents, Catalog& catalog,
                                   platform::IniFile& ini, MainState& state, Prompter& prompter, QWidget* parent)
    : QListWidget(parent), host_(host), documents_(documents), catalog_(catalog), ini_(ini), state_(state),
      prompter_(prompter) {
    setObjectName("selectedTagsList");
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    // An entry can be dragged into the pool.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);

    auto make = [this](const QKeySequence& key, void (SelectedTagsList::*slot)()) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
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
    updatePasteState();
    for (QAction* action : {addTags_, deleteTags_, pasteTags_, replaceTags_}) host_.registerChangingCommand(action);
}

void SelectedTagsList::setDocumentIo(ReadDocumentFn read, WriteDocumentFn write) {
    read_ = std::move(read);
    write_ = std::move(write);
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

void SelectedTagsList::setPoolDragText(PoolDragText poolDragText) {
    poolDragText_ = std::move(poolDragText);
    setDragDropMode(poolDragText_ ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
}

template <class F>
void SelectedTagsList::guarded(F&& handler) {
    Guarded(prompter_, std::forward<F>(handler));
}

char SelectedTagsList::separator() const {
    return state_.TagSeparator ? state_.TagSeparator : formats::GetTagSeparator(ini_);
}

QStringList SelectedTagsList::tags() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << item(i)->text();
    return out;
}

formats::TagList SelectedTagsList::shownTags() const {
    formats::TagList tags(separator());
    for (int i = 0; i < count(); ++i) tags.Add(Std(item(i)->text()));
    return tags;
}

void SelectedTagsList::showTags(const formats::TagList& tags) {
    setUpdatesEnabled(false);
    clear();
    for (const std::string& tag : tags) addItem(Q(tag));
    setUpdatesEnabled(true);
}

bool SelectedTagsList::canStart() const { return !host_.runBusy(); }

void SelectedTagsList::updatePasteState() { pasteTags_->setEnabled(!state_.ClipboardTags.empty()); }

// ---------------------------------------------------------------- showing

void SelectedTagsList::selectionChanged() {
    guarded([&] {
        // Deselecting keeps the list; only a new selection recomputes it.
        if (!documents_.selectedPaths().empty()) showCommonTags();
    });
}

void SelectedTagsList::showCommonTags() {
    std::vector<std::string> texts;
    for (const std::string& path : documents_.selectedPaths()) texts.push_back(catalog_.GetMatches(path, false));
    formats::TagList tags(separator());
    for (const std::string& tag : CommonTags(texts, catalog_.TagSeparator())) tags.Add(tag);
    showTags(tags);
}

// ---------------------------------------------------------------- the run

void SelectedTagsList::runUpdate(const std::vector<std::string>& paths, const std::string& removeTags,
                                 const std::string& addTags, const std::vector<std::string>& reselect,
                                 const std::string& current) {
    const std::string folder = documents_.currentFolder();
    TagUpdateCallbacks callbacks;
    callbacks.Progress = [this](const std::string&, int done) { host_.runProgress(done); };
    callbacks.Cancelled = [this] { return host_.runCancelled(); };
    callbacks.ReadDocument = read_;
    callbacks.WriteDocument = write_;

    host_.beginRun(tr("%1 files are being updated...").arg(paths.size()), int(paths.size()));
    TagUpdateResult result;
    try {
        result = UpdateTagsOfSelectedFiles(paths, removeTags, addTags, separator(), catalog_, ini_, callbacks);
    } catch (...) {
        host_.endRun();
        host_.showStatus(QString());
        throw;
    }
    host_.endRun();
    updatePasteState();

    documents_.refreshAndReselect(folder, reselect, current);
    // The list shows what the files hold now (also when a write failed, or the
    // user went to another folder meanwhile) before any message about it.
    if (!documents_.selectedPaths().empty()) showCommonTags();
    host_.showStatus(QString());

    if (result.Errors > 0) {
        std::string text = Std(tr("An error occured while updating tags. %1 file(s) may be opened by another "
                                  "application or write-protected.")
                                   .arg(result.Errors));
        for (size_t i = 0; i < result.Failures.size() && i < kFailuresNamed; ++i) {
            const formats::WriteOutcome& failure = result.Failures[i];
            text += "\n" + FillWriteOutcome(Std(QCoreApplication::translate(kWriteOutcomeContext,
                                                                             WriteOutcomeTemplate(failure))),
                                            failure);
        }
        if (result.Failures.size() > kFailuresNamed) text += "\n...";
        prompter_.ShowMessage(text);
    }
    if (!result.ShortenedFiles.empty()) {
        QStringList names;
        for (const std::string& file : result.ShortenedFiles) names << Q(file);
        prompter_.ShowMessage(Std(tr("Not every tag fits into these files; they keep the tags that fit:\n%1")
                                      .arg(names.join('\n'))));
    }
}

// ---------------------------------------------------------------- commands

void SelectedTagsList::addTypedTags() {
    guarded([&] {
        if (!canStart()) return;
        const std::vector<std::string> paths = documents_.selectedPaths();
        if (paths.empty()) return;
        std::string typed;
        if (!prompter_.InputQuery("Morvel", Std(tr("Add a tag to selected files")), typed) || typed.empty()) return;
        formats::TagList tags = shownTags();
        bool added = false;
        for (const std::string& tag : SplitTags(typed, separator()))
            if (!tags.Contains(tag)) {
                tags.Add(tag);
                added = true;
            }
        if (!added) return;  // every typed tag already shows
        showTags(tags);
        runUpdate(paths, "", tags.DelimitedText(), paths, documents_.currentPath());
    });
}

void SelectedTagsList::deleteSelectedTags() {
    guarded([&] {
        if (!canStart()) return;
        const std::vector<std::string> paths = documents_.selectedPaths();
        if (paths.empty() || selectedItems().isEmpty()) return;
        const std::string current = documents_.currentPath();
        if (ini_.Read(platform::settings::kConfirmDeleteTag) &&
            !prompter_.Confirm(Std(tr("This will delete tag(s) from the file(s) selected. Continue?"))))
            return;
        formats::TagList removed(separator()), kept(separator());
        for (int i = 0; i < count(); ++i) (item(i)->isSelected() ? removed : kept).Add(Std(item(i)->text()));
        showTags(kept);
        runUpdate(paths, removed.DelimitedText(), kept.DelimitedText(), {current}, current);
        showCommonTags();
    });
}

void SelectedTagsList::copyTags() {
    guarded([&] {
        if (count() == 0) return;
        state_.ClipboardTags = shownTags().DelimitedText();
        updatePasteState();
    });
}

void SelectedTagsList::pasteTags() {
    guarded([&] {
        if (!canStart() || state_.ClipboardTags.empty()) return;
        const std::vector<std::string> paths = documents_.selectedPaths();
        if (paths.empty()) return;
        formats::TagList tags = shownTags();
        for (const std::string& tag : SplitTags(state_.ClipboardTags, separator())) tags.Add(tag);
        showTags(tags);
        state_.ClipboardTags.clear();
        updatePasteState();
        runUpdate(paths, "", tags.DelimitedText(), paths, documents_.currentPath());
    });
}

void SelectedTagsList::replaceTags() {
    guarded([&] {
        if (!canStart() || state_.ClipboardTags.empty()) return;
        const std::vector<std::string> paths = documents_.selectedPaths();
        if (paths.empty()) return;
        const std::string old = shownTags().DelimitedText();
        const formats::TagList tags = SplitTags(state_.ClipboardTags, separator());
        showTags(tags);
        state_.ClipboardTags.clear();
        updatePasteState();
        runUpdate(paths, old, tags.DelimitedText(), paths, documents_.currentPath());
    });
}

void SelectedTagsList::addPoolTag(const QString& text) {
    guarded([&] {
        if (!canStart()) return;
        const std::string tag(platform::Trim(Std(text)));
        if (tag.empty()) return;
        const bool hadSelection = !documents_.selectedPaths().empty();
        documents_.selectFirstIfNone();
        const std::vector<std::string> paths = documents_.selectedPaths();
        if (paths.empty()) return;  // the folder holds no document
        if (!hadSelection) showCommonTags();
        const std::string current = documents_.currentPath();
        formats::TagList tags = shownTags();
        if (tags.Contains(tag)) {
            prompter_.ShowMessage(Std(tr("The file is already tagged with this tag.")));
            return;
        }
        tags.Add(tag);
        showTags(tags);
        runUpdate(paths, "", tags.DelimitedText(), {current}, current);
        documents_.selectFirstIfNone();
        showCommonTags();
    });
}

// ---------------------------------------------------------------- menu and drops

void SelectedTagsList::contextMenuEvent(QContextMenuEvent* event) {
    guarded([&] {
        // Adding and deleting need a selected document.
        const bool haveDocuments = !documents_.selectedPaths().empty();
        QMenu menu(this);
        for (QAction* action : {addTags_, deleteTags_}) {
            if (haveDocuments) {
                menu.addAction(action);
            } else {
                QAction* shown = menu.addAction(action->text());
                shown->setShortcut(action->shortcut());
                shown->setEnabled(false);
            }
        }
        menu.addSeparator();
        menu.addActions({copyTags_, pasteTags_, replaceTags_});
        menu.exec(event->globalPos());
    });
}

void SelectedTagsList::dragEnterEvent(QDragEnterEvent* event) {
    if (poolDragText_ && !poolDragText_(*event).isEmpty()) event->acceptProposedAction();
    else event->ignore();
}

void SelectedTagsList::dragMoveEvent(QDragMoveEvent* event) {
    if (poolDragText_ && !poolDragText_(*event).isEmpty()) event->acceptProposedAction();
    else event->ignore();
}

QMimeData* SelectedTagsList::currentEntryDrag() const {
    const QListWidgetItem* entry = currentItem();
    return entry ? MakeTagEntryDrag(Std(entry->text())) : nullptr;
}

void SelectedTagsList::startDrag(Qt::DropActions) {
    // Only the current entry travels, and only as a copy: the list keeps it.
    QMimeData* mime = currentEntryDrag();
    if (!mime) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void SelectedTagsList::dropEvent(QDropEvent* event) {
    const QString text = poolDragText_ ? poolDragText_(*event) : QString();
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The run starts once the drag has ended, not inside it.
    QPointer<SelectedTagsList> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self) self->addPoolTag(text);
    });
}

}  // namespace app
