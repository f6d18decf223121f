/*
 * Shows the tag pool as a tree and runs the pool's commands from its context menu, double-clicks
 * and drops. rebuild mirrors the pool into items, keeping items_ as the map from node id to item.
 * Every item carries its node id, so items never hold node pointers. Each command goes through a
 * core pool function; only a Done outcome leads to poolChanged, which rebuilds, and to savePool,
 * which writes the pool at once. categoriesChanged is emitted only when the pool's category list
 * differs from the last one announced. applyTagRequested is emitted when a tag is double-clicked
 * while documents are selected.
 */
#include "app/gui/pool_tree.h"
#include "app/core/session.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QStyle>

#include "app/core/pool_backup.h"
#include "app/core/pool_commands.h"
#include "app/core/prompter.h"
#include "app/core/write_outcome_text.h"
#include "app/gui/core_text.h"
#include "app/gui/document_selection.h"
#include "app/gui/pool_drag.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/run_host.h"
#include "app/gui/slot_guard.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "platform/text_compare.h"

namespace app {

namespace {

// nodeOf reads this role back and looks the id up in the pool, so an item whose node has been
// removed yields null rather than a dangling pointer.
constexpr int kNodeIdRole = Qt::UserRole;

}  // namespace

PoolTree::PoolTree(Session& session, RunHost& host, Prompter& prompter, const DocumentSelection& documents,
                   QWidget* parent)
        : QTreeWidget(parent),
          pool_(session.pool()),
          store_(session.poolStore()),
          ini_(session.ini()),
          prompter_(prompter),
          host_(host),
          documents_(documents),
          programDir_(session.programDir()) {
    setObjectName(QStringLiteral("poolTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setExpandsOnDoubleClick(true);
    categoryIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
    tagIcon_ = style()->standardIcon(QStyle::SP_FileIcon);

    // The menu is built before retranslate, which sets the texts of its actions, and before
    // connectCommands, which connects them.
    buildMenu();
    retranslate();
    // These two stay disabled until currentNodeChanged, reached through rebuild below, gets a menu
    // state from PoolMenuStateFor.
    addTag_->setEnabled(false);
    deleteItem_->setEnabled(false);
    connectCommands();
    // rebuild comes last, so the items, the current node and the menu state exist once
    // construction ends.
    rebuild();
}

// The context menu: the pool's commands and its backup and restore.
void PoolTree::buildMenu() {
    menu_ = new QMenu(this);
    addCategory_ = menu_->addAction(QString());
    addTag_ = menu_->addAction(QString());
    deleteItem_ = menu_->addAction(QString());
    menu_->addSeparator();
    backup_ = menu_->addAction(QString());
    restore_ = menu_->addAction(QString());
}

void PoolTree::connectCommands() {
    connect(addCategory_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { addCategoryToPool(); }); });
    connect(addTag_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { addTagToPool(); }); });
    connect(deleteItem_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { deleteItemFromPool(); }); });
    connect(backup_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { backupPool(); }); });
    connect(restore_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { restorePool(); }); });

    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { Guarded(prompter_, [this, current] { currentNodeChanged(current); }); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { Guarded(prompter_, [this, item] { applyDoubleClicked(item); }); });
}

void PoolTree::retranslate() {
    setAccessibleName(tr("My pool of tags"));
    setHeaderLabel(tr("Categories and tags"));
    addCategory_->setText(tr("Add category"));
    addTag_->setText(tr("Add tag"));
    deleteItem_->setText(tr("Delete item"));
    backup_->setText(tr("Backup Pool of Tags"));
    restore_->setText(tr("Restore Pool of Tags"));
}

void PoolTree::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void PoolTree::setNodeIcons(const QIcon& category, const QIcon& tag) {
    categoryIcon_ = category;
    tagIcon_ = tag;
    // Here the icon follows whether the item has a parent item, whereas rebuild chooses it by the
    // node's isCategory.
    for (auto it = items_.cbegin(); it != items_.cend(); ++it)
        it.value()->setIcon(0, it.value()->parent() ? tagIcon_ : categoryIcon_);
}

// ---------------------------------------------------------------- the view

void PoolTree::rebuild() {
    // Expanded nodes and the current node stay as they were.
    QSet<quint64> expanded;
    // The expanded ids are collected before clear() deletes the items, because afterwards they can
    // only be matched by id.
    for (auto it = items_.cbegin(); it != items_.cend(); ++it)
        if (it.value()->isExpanded()) expanded.insert(it.key());
    const QTreeWidgetItem* was = currentItem();
    // A value of 0 stands for no current item.
    const quint64 current = was ? was->data(0, kNodeIdRole).toULongLong() : 0;

    // The blocker keeps clear() and setCurrentItem from emitting currentItemChanged mid-rebuild.
    // currentNodeChanged is then called exactly once after unblocking, even when no item is
    // current.
    QSignalBlocker block(this);
    clear();
    items_.clear();
    // Each node after its parent, in pool order.
    pool_.forEach([this](const TagPool::Node& node) {
        // This relies on forEach giving a parent before its children. A parent not yet in items_
        // gives null here, and the node would then be placed at the top level.
        QTreeWidgetItem* parent = node.parent() ? items_.value(node.parent()->id()) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, TextOf(node.text()));
        item->setData(0, kNodeIdRole, quint64(node.id()));
        item->setIcon(0, node.isCategory() ? categoryIcon_ : tagIcon_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        items_.insert(node.id(), item);
    });
    for (quint64 id : expanded)
        if (QTreeWidgetItem* item = items_.value(id)) item->setExpanded(true);
    // A node that no longer exists finds no item, so the tree is left with no current item.
    QTreeWidgetItem* now = items_.value(current);
    if (now) setCurrentItem(now);
    block.unblock();
    currentNodeChanged(now);
}

const TagPool::Node* PoolTree::nodeOf(const QTreeWidgetItem* item) const {
    return item ? pool_.findById(item->data(0, kNodeIdRole).toULongLong()) : nullptr;
}

QTreeWidgetItem* PoolTree::itemOf(const TagPool::Node* node) const { return node ? items_.value(node->id()) : nullptr; }

const TagPool::Node* PoolTree::selectedNode() const { return nodeOf(currentItem()); }

void PoolTree::currentNodeChanged(QTreeWidgetItem* current) {
    // When PoolMenuStateFor gives no state, the three actions keep whatever enabled state they
    // had.
    if (const auto state = PoolMenuStateFor(nodeOf(current))) {
        addCategory_->setEnabled(state->addCategory);
        addTag_->setEnabled(state->addTag);
        deleteItem_->setEnabled(state->deleteItem);
    }
    announceCategories();
}

void PoolTree::poolChanged() { rebuild(); }

void PoolTree::announceCategories() {
    std::vector<std::string> categories = pool_.categories();
    // This comparison keeps the signal from firing on changes that leave the categories unchanged.
    // For example, adding a tag to an existing category emits nothing.
    if (categories == announced_) return;
    announced_ = std::move(categories);
    emit categoriesChanged();
}

void PoolTree::contextMenuEvent(QContextMenuEvent* event) {
    // exec blocks until the menu closes; a chosen action then runs its command through the slots
    // connected in connectCommands.
    menu_->exec(event->globalPos());
    event->accept();
}

bool PoolTree::busy() const { return host_.runBusy(); }

// ---------------------------------------------------------------- commands

void PoolTree::addCategoryToPool() {
    std::string answer;
    // Cancelling ends the command. The answer is passed as typed, and AddCategoryToPool decides
    // whether it is a valid new name.
    if (!prompter_.InputQuery("Morvel", BytesOf(tr("Add a category name")), answer)) return;
    finishAdd(AddCategoryToPool(pool_, answer));
}

void PoolTree::addTagToPool() {
    const TagPool::Node* category = selectedNode();
    // A tag can only be added under a category that is current; otherwise the command does
    // nothing.
    if (!category || !category->isCategory()) return;
    std::string answer;
    if (!prompter_.InputQuery("Morvel", BytesOf(tr("Add a tag")), answer)) return;
    finishAdd(AddTagToPool(pool_, category, answer));
}

// Only Done has changed the pool, so only Done rebuilds and saves. Name problems show a message,
// while Nothing and Unchanged stay silent.
void PoolTree::finishAdd(const PoolResult& result) {
    switch (result.outcome) {
        case PoolOutcome::Done:
            poolChanged();
            savePool();
            return;
        case PoolOutcome::BadName:
            prompter_.ShowMessage(BytesOf(tr("A tag or category cannot contain tabs or line breaks.")));
            return;
        case PoolOutcome::CategoryExists: prompter_.ShowMessage(BytesOf(tr("Category already exists."))); return;
        case PoolOutcome::TagExists: prompter_.ShowMessage(BytesOf(tr("This tag already exists."))); return;
        case PoolOutcome::Nothing:
        case PoolOutcome::Unchanged: return;
    }
}

void PoolTree::deleteItemFromPool() {
    const TagPool::Node* node = selectedNode();
    if (!node) return;
    // The question is asked only when the confirm-delete setting is on; answering no leaves the
    // pool untouched.
    if (ini_.Read(platform::settings::kConfirmDeleteTag) &&
        !prompter_.Confirm(BytesOf(tr("Are you sure you want to delete this item?"))))
        return;
    // The question may have let other events run: look the node up again.
    node = selectedNode();
    // The node looked up again may be null; it is handed to DeleteItemFromPool as it is, and
    // anything other than Done leaves the view and file alone.
    if (DeleteItemFromPool(pool_, node).outcome != PoolOutcome::Done) return;
    poolChanged();
    savePool();
}

bool PoolTree::savePool() {
    // A failed write is shown to the user here, so the callers in this file, which ignore the
    // return value, need no message of their own.
    const PoolWriteResult w = store_.save(pool_);
    if (!w.ok) prompter_.ShowError(BytesOf(writeErrorText(w)));
    return w.ok;
}

void PoolTree::backupPool() {
    const PoolDialogTexts texts{BytesOf(tr("Backup your Pool of Tags")), BytesOf(tr("Pool of tags (*.dat)"))};
    const PoolBackupOutcome r = BackupPool(pool_, ini_, prompter_, lastBackupName_, texts, programDir_);
    // Only Failed is reported; any other outcome shows nothing here.
    if (r.kind == PoolBackupOutcome::Failed) prompter_.ShowError(BytesOf(writeErrorText(r.write)));
}

void PoolTree::restorePool() {
    const PoolDialogTexts texts{BytesOf(tr("Restore your Pool of Tag from previously saved file")),
                                BytesOf(tr("Pool of tags (*.dat)"))};
    const PoolRestoreOutcome r = RestorePool(pool_, ini_, prompter_, texts, programDir_);
    // On a failed read, the message adds that the pool was kept as it was. Only Restored rebuilds
    // and saves, so any other outcome changes nothing.
    if (r.kind == PoolRestoreOutcome::Failed) {
        prompter_.ShowMessage(BytesOf(readErrorText(r.file, r.error, r.line, r.detail) + QLatin1Char('\n') +
                                      tr("The pool of tags was left as it was.")));
        return;
    }
    if (r.kind != PoolRestoreOutcome::Restored) return;
    poolChanged();
    savePool();
}

QString PoolTree::readErrorText(const std::string& file, PoolReadError error, int line,
                                const std::string& detail) const {
    switch (error) {
        case PoolReadError::LevelJump:
            return tr("%1, line %2: the line is more than one level deeper than the line before it.")
                .arg(TextOf(file))
                .arg(line);
        case PoolReadError::NotPoolFile:
            return line > 0 ? tr("%1, line %2: this is not a pool of tags.").arg(TextOf(file)).arg(line)
                            : tr("%1 is not a pool of tags.").arg(TextOf(file));
        case PoolReadError::Unreadable: return tr("%1 could not be read: %2").arg(TextOf(file), TextOf(detail));
        case PoolReadError::CutShort:
            return tr("%1 ends in line %2, which has no line end: the file may have been cut short.")
                .arg(TextOf(file))
                .arg(line);
        // None has no text, so the function returns an empty string.
        case PoolReadError::None: break;
    }
    return {};
}

QString PoolTree::writeErrorText(const PoolWriteResult& write) const {
    // A blocked write was refused because the damaged file at that place could not be kept, so the
    // message names that file instead of a write failure.
    if (write.blocked)
        return tr("The pool of tags was not written to %1: the damaged file there could not be kept.")
            .arg(TextOf(write.file));
    return tr("The pool of tags could not be saved.") + QLatin1Char('\n') +
           TextOf(FailureText(write.outcome, FileAction::Write, TranslateCoreText));
}

QString PoolTree::startNoticeText(const PoolStartNotice& notice) const {
    QString text = readErrorText(notice.file, notice.error, notice.line, notice.detail);
    // A kept copy takes precedence over copyFailed; when neither is set, only the read error is
    // shown.
    if (!notice.keptCopy.empty())
        text += QLatin1Char('\n') +
                tr("The tags read before the fault are kept; the file was copied to %1.").arg(TextOf(notice.keptCopy));
    else if (notice.copyFailed)
        text +=
            QLatin1Char('\n') + tr("The file could not be copied, so the pool of tags will not be written over it.");
    return text;
}

// ---------------------------------------------------------------- double-click

void PoolTree::applyDoubleClicked(QTreeWidgetItem* item) {
    // Applying a tag changes documents, so a double-click does nothing while a run is busy.
    if (busy()) return;
    const TagPool::Node* node = nodeOf(item);
    if (!node || node->isCategory()) return;  // a category only opens or closes
    if (documents_.selectedPaths().empty()) return;
    // The text is trimmed before it is sent, so a tag stored as "  red " is applied as "red".
    emit applyTagRequested(TextOf(platform::Trim(node->text())));
}

// ---------------------------------------------------------------- drag and drop

QStringList PoolTree::mimeTypes() const {
    return {QString::fromLatin1(kPoolNodeMimeType), QString::fromLatin1(kTagEntryMimeType)};
}

QMimeData* PoolTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // Selection is single, so only the first item matters; an item with no node gives no drag
    // data.
    const TagPool::Node* node = items.isEmpty() ? nullptr : nodeOf(items.first());
    return node ? MakePoolNodeDrag(node->id(), node->text()) : nullptr;
}

Qt::DropActions PoolTree::supportedDropActions() const { return Qt::CopyAction; }

// This replaces the view's own startDrag so the drag carries only this tree's payload and its
// icon.
void PoolTree::startDrag(Qt::DropActions) {
    // Dropping on the tag list changes documents: no drag while a run is busy.
    if (busy()) return;
    QTreeWidgetItem* item = currentItem();
    if (!item) return;
    QMimeData* mime = mimeData({item});
    if (!mime) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(item->icon(0).pixmap(16, 16));
    // Copy only: nothing is ever taken out of the tree by Qt's drag.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool PoolTree::acceptsDrag(const QMimeData* mime) const {
    // A pool-node drag is accepted anywhere during the drag; whether the drop changes anything is
    // left to DropPoolNode at drop time.
    if (PoolNodeOfDrag(mime)) return true;
    if (const auto entry = TagEntryOfDrag(mime)) return AcceptsTagListEntry(pool_, *entry);
    return false;
}

// Entering uses the same test as moving, so a refused payload is refused from the first moment.
void PoolTree::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void PoolTree::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PoolTree::dropEvent(QDropEvent* event) {
    bool changed = false;
    Guarded(prompter_, [&] {
        // A drop on empty space finds no node and changes nothing.
        const TagPool::Node* target = nodeOf(itemAt(event->position().toPoint()));
        if (!target) return;
        const QMimeData* mime = event->mimeData();
        if (const auto id = PoolNodeOfDrag(mime))
            changed = DropPoolNode(pool_, pool_.findById(*id), target).outcome == PoolOutcome::Done;
        else if (const auto entry = TagEntryOfDrag(mime))
            changed = DropTagListEntry(pool_, target, *entry).outcome == PoolOutcome::Done;
        if (!changed) return;
        // The id is copied before poolChanged rebuilds, because the target pointer must not be
        // used afterwards.
        const quint64 category = target->id();  // the node itself may be gone after a rebuild
        poolChanged();
        // The target is expanded so the dropped node can be seen under it.
        if (QTreeWidgetItem* item = items_.value(category)) item->setExpanded(true);
        savePool();  // every change of the pool reaches its file at once, so that no crash undoes it
    });
    // The drop is accepted only when the pool changed, and always as a copy, so the drag's source
    // is never told to remove anything.
    if (changed) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

}  // namespace app
