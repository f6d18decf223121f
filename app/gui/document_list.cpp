/*
 * Lists the documents of one folder as rows of name and tags, filled from ListDocuments against
 * the catalog and sorted by DocumentItem. Raw names are kept under kNameRole, so paths, selection
 * and sorting go by the name rather than the displayed text. fill rebuilds the rows with the
 * selection model's signals blocked, and showFolder or refreshAndReselect then announce the change
 * once; refreshAndReselect also restores the selection and the current row by path. The context
 * menu joins the list's own actions with those the window hands in, and a drag carries only a type
 * marker.
 */
#include "app/gui/document_list.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <unordered_set>

#include "app/core/list_documents.h"
#include "app/gui/document_icons.h"
#include "app/gui/folder_tree.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/run_host.h"
#include "platform/text_compare.h"

namespace app {

namespace {

// The document's name as bytes from the listing; the shown text is its DisplayPath.
constexpr int kNameRole = Qt::UserRole;

// Rows sort by name without regard to case, ties in byte order; the tags
// column without regard to case.
class DocumentItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        // Without a tree widget the item sorts as for the name column.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const std::string a = data(0, kNameRole).toByteArray().toStdString();
        const std::string b = other.data(0, kNameRole).toByteArray().toStdString();
        // Tags compare first in the tags column, and equal tags fall back to the name order, e.g.
        // two rows tagged "tax" sort by name.
        if (column == 1) {
            const int c = platform::CompareText(BytesOf(text(1)), BytesOf(other.text(1)));
            if (c != 0) return c < 0;
        }
        // The name column compares the stored names through DocumentNameLess, not the displayed
        // text.
        return DocumentNameLess(a, b);
    }
};

}  // namespace

// catalog_ feeds ListDocuments; host_ tells updateSelectionCommands whether a run is busy.
DocumentList::DocumentList(const Catalog& catalog, RunHost& host, QWidget* parent)
        : QTreeWidget(parent), catalog_(catalog), host_(host) {
    setColumnCount(2);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);  // F2 is the rename command
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(true);
    setDragEnabled(true);
    // The list takes no drops; its drags are offered as copies.
    setDragDropMode(DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);

    menu_ = new QMenu(this);
    open_ = makeAction(QKeySequence(Qt::CTRL | Qt::Key_Return), "openDocument");
    // The keypad Enter gets the same command as Return.
    open_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    rename_ = makeAction(QKeySequence(Qt::Key_F2), "renameDocument");
    cut_ = makeAction(QKeySequence(Qt::CTRL | Qt::Key_X), "cutDocuments");
    menu_->addActions({open_, rename_, cut_});
    retranslate();

    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(viewport()->mapToGlobal(pos)); });
    // A double-click only emits openRequested; the list opens nothing itself.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { emit openRequested(); });
    // Every change of the highlighted rows counts, also one that only
    // narrows the selection (a click on a row that is already selected).
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateSelectionCommands();
        // refreshAndReselect sets quietSelection_ while it restores a selection, so no selected
        // count is printed then.
        if (!quietSelection_) showSelectedCount();
        emit highlightedDocumentsChanged();
    });
}

// Called at construction and on each language change; only header labels and menu texts change.
void DocumentList::retranslate() {
    setHeaderLabels({tr("Filename"), tr("Tags")});
    open_->setText(tr("Open PDF (double click)"));
    rename_->setText(tr("Rename file"));
    cut_->setText(tr("Cut File(s)"));
}

void DocumentList::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

QAction* DocumentList::makeAction(const QKeySequence& shortcut, const QString& name) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // Each shortcut works only while the list or a child has the focus, and adding the action to
    // the widget makes it work without the menu open.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

void DocumentList::setSharedActions(QAction* paste, QAction* openLocation) {
    paste_ = paste;
    openLocation_ = openLocation;
    for (QAction* a : {paste, openLocation}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // Menu order after this: open, rename, cut, paste, any tag actions set so far, open location.
    menu_->addAction(paste);
    menu_->addActions(tagActions_);
    menu_->addAction(openLocation);
}

void DocumentList::insertMetadataAction(QAction* action) {
    metadata_ = action;
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    QAction* before = !tagActions_.isEmpty() ? tagActions_.first() : openLocation_;
    menu_->insertAction(before, action);
    // Enabled at once from the current selection, since the action may arrive after the last
    // selection change.
    updateSelectionCommands();
}

void DocumentList::insertTagClipboardActions(const QList<QAction*>& actions) {
    tagActions_ = actions;
    for (QAction* a : actions) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // Placed before open location; before setSharedActions has run, openLocation_ is null and Qt
    // appends them at the end.
    menu_->insertActions(openLocation_, actions);
}

void DocumentList::fill(const std::string& folder) {
    folder_ = folder;
    // The rows go and come without a signal each; the callers tell once.
    const QSignalBlocker block(selectionModel());
    // Updates and sorting stay off while rows go in, so the list is sorted once when sorting comes
    // back on rather than on each insert.
    setUpdatesEnabled(false);
    setSortingEnabled(false);
    clear();
    matchingFiles_ = 0;
    // An empty folder leaves an empty list with a count of zero, and no listing is read.
    if (folder.empty()) {
        setSortingEnabled(true);
        setUpdatesEnabled(true);
        return;
    }
    const DocumentListing listing = ListDocuments(folder, catalog_);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(listing.rows.size()));
    for (const DocumentRow& row : listing.rows) {
        auto* item = new DocumentItem(QStringList{DisplayPath(row.name), TextOf(row.tags)});
        // The name itself, used by nameOf for paths and by DocumentItem for sorting.
        item->setData(0, kNameRole, QByteArray::fromStdString(row.name));
        item->setIcon(0, DocumentIcon(row.kind));
        items.push_back(item);
    }
    addTopLevelItems(items);
    setSortingEnabled(true);
    fitNameColumn();
    setUpdatesEnabled(true);
    matchingFiles_ = listing.matchingFiles;
}

void DocumentList::fitNameColumn() {
    // The names fit (measured on a sample of a long list), within limits that
    // leave the tags column room.
    int width = header()->fontMetrics().horizontalAdvance(headerItem()->text(0)) + 24;
    const QFontMetrics metrics(font());
    // Up to 999 rows every row is measured; e.g. 1200 rows give a step of 2, so 600 are measured.
    const int step = std::max(1, topLevelItemCount() / 500);
    for (int i = 0; i < topLevelItemCount(); i += step)
        width = std::max(width, metrics.horizontalAdvance(topLevelItem(i)->text(0)) + 48);
    const int room = std::max(viewport()->width(), 400);
    // e.g. a viewport 1000 pixels wide caps the column at 600; one narrower than 400 is taken as
    // 400, a cap of 240; the column is never under 160.
    setColumnWidth(0, std::clamp(width, 160, room * 3 / 5));
}

void DocumentList::showFolder(const std::string& folder) {
    fill(folder);
    // Only for a real folder; the count is the listing's matchingFiles.
    if (!folder.empty()) emit statusText(tr("%1 document(s) in folder").arg(matchingFiles_));
    updateSelectionCommands();
    // Needed because fill blocked the selection signals that would have told this.
    emit highlightedDocumentsChanged();
}

void DocumentList::updateSelectionCommands() {
    // At most one, so also true with nothing selected; open stays enabled during a run, rename and
    // metadata do not.
    const bool one = selectedCount() <= 1;
    const bool busy = host_.runBusy();
    open_->setEnabled(one);
    rename_->setEnabled(one && !busy);
    if (metadata_) metadata_->setEnabled(one && !busy);
}

// Keeps the selection and the current row by path across the reload.
void DocumentList::reloadDocuments() { refreshAndReselect(folder_, selectedPaths(), currentPath()); }

std::string DocumentList::nameOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kNameRole).toByteArray().toStdString() : std::string();
}

std::vector<std::string> DocumentList::selectedPaths() const {
    std::vector<std::string> paths;
    // In list order.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected()) paths.push_back(folder_ + nameOf(topLevelItem(i)));
    return paths;
}

// Counts selected rows, not cells.
int DocumentList::selectedCount() const { return int(selectionModel()->selectedRows().size()); }

std::string DocumentList::currentPath() const {
    return currentItem() ? folder_ + nameOf(currentItem()) : std::string();
}

QTreeWidgetItem* DocumentList::itemOfPath(const std::string& path) const {
    // A path outside the shown folder, or no folder shown, finds no row.
    if (!path.starts_with(folder_) || folder_.empty()) return nullptr;
    const std::string name = path.substr(folder_.size());
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (nameOf(topLevelItem(i)) == name) return topLevelItem(i);
    return nullptr;
}

void DocumentList::selectFirstIfNone() {
    if (selectedCount() > 0 || topLevelItemCount() == 0) return;
    setCurrentItem(topLevelItem(0));
}

void DocumentList::refreshAndReselect(const std::string& folder, const std::vector<std::string>& paths,
                                      const std::string& current) {
    // A reload for a folder that is no longer shown is dropped.
    if (folder != folder_) return;
    fill(folder_);
    quietSelection_ = true;
    std::unordered_set<std::string> wanted(paths.begin(), paths.end());
    QItemSelection selection;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        // Paths that have gone since are skipped; each kept row is selected from its first to its
        // last column.
        if (!wanted.count(folder_ + nameOf(item))) continue;
        const QModelIndex index = indexFromItem(item);
        selection.select(index, index.siblingAtColumn(columnCount() - 1));
    }
    // The current row is set first with NoUpdate, so it does not disturb the selection that
    // ClearAndSelect then replaces in one step.
    if (QTreeWidgetItem* item = itemOfPath(current))
        selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    quietSelection_ = false;
    // Told also when the same rows are selected again: their tags may have changed.
    updateSelectionCommands();
    emit highlightedDocumentsChanged();
}

void DocumentList::showSelectedCount() { emit statusText(tr("%1 document(s) selected").arg(selectedCount())); }

void DocumentList::keyPressEvent(QKeyEvent* event) {
    // Only with Ctrl alone; Ctrl+Shift+A and other keys go to the base class.
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        selectAll();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DocumentList::wheelEvent(QWheelEvent* event) {
    QTreeWidget::wheelEvent(event);
    // One more line per notch than the view scrolls by itself.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - notches);
}

void DocumentList::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    // The count stays while the context menu or a dialog has the focus.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit statusText(QString());
}

// Names only the type that mimeData puts in.
QStringList DocumentList::mimeTypes() const { return {QString::fromLatin1(kDocumentsMimeType)}; }

QMimeData* DocumentList::mimeData(const QList<QTreeWidgetItem*>&) const {
    // The type alone: a drop on a folder moves the selected documents, which
    // are the dragged ones, and only a drag from this list is taken.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDocumentsMimeType), QByteArray());
    return mime;
}

void DocumentList::startDrag(Qt::DropActions) {
    // The selected rows are dragged, not just the row under the pointer; without a selection no
    // drag starts.
    const QList<QTreeWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData(items));
    // Copy only: a move would make the view delete the dragged rows.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace app
