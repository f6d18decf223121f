/*
 * Keeps a tree of folders in step with the disk. setRoot builds the top node and reads its
 * children; deeper levels are read by loadChildren when a node is first expanded, and expanding a
 * node already read reads it again through refreshNode. Every node made is watched. Folder changes
 * gather in changed_, and a single-shot timer reads them together, top down, so a removed parent's
 * nodes are gone before its subfolders are looked up. Nodes are found by path through nodeOf,
 * which walks only children already read, and drops end in documentsDropped.
 */
#include "app/gui/folder_tree.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>
#include <utility>
#include <vector>

#include "app/core/folder_ops.h"
#include "app/gui/document_icons.h"
#include "app/gui/qstring_bytes.h"
#include "platform/file_ops.h"
#include "platform/text_compare.h"

namespace app {

namespace {

// Item data roles: kPathRole holds the folder's path as raw bytes ending in '/', and kLoadedRole
// tells whether its children have been read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kLoadedRole = Qt::UserRole + 1;
// A hidden folder shown because a folder at or below it was asked for by path.
constexpr int kAskedForRole = Qt::UserRole + 2;
// How long the tree waits after a change of a folder before it reads the
// folders that changed.
constexpr int kChangeSettleMs = 150;

std::string WithDelimiter(const std::string& path) { return platform::IncludeTrailingPathDelimiter(path); }

// The last name of a folder's path (which ends in '/').
std::string NameOfFolder(std::string path) {
    // Drops the trailing '/' and keeps what follows the last remaining one, so "/r/a/b/" gives
    // "b"; with no '/' left, rfind's npos plus one is 0 and the whole string is kept.
    if (!path.empty()) path.pop_back();
    return path.substr(path.rfind('/') + 1);
}

// True when `node` is `item` or one of its ancestors; a null item gives false.
bool Within(const QTreeWidgetItem* item, const QTreeWidgetItem* node) {
    for (; item; item = item->parent())
        if (item == node) return true;
    return false;
}

}  // namespace

void FolderTree::retranslate() {
    setHeaderLabel(tr("Folders"));  // hidden, but read out by screen readers
}

void FolderTree::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    retranslate();
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // A folder opened again is read again: what changed meanwhile shows.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, kLoadedRole).toBool())
            refreshNode(item);
        else
            loadChildren(item);
    });
    // setRoot and reload block this object's signals while they rebuild, so clearing the tree then
    // sends no folderSelected.
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { emit folderSelected(); });
    watcher_ = new QFileSystemWatcher(this);
    changedTimer_ = new QTimer(this);
    // folderChanged starts the timer only when it is idle, so changes arriving within
    // kChangeSettleMs of the first one are read in the same refreshChanged.
    changedTimer_->setSingleShot(true);
    changedTimer_->setInterval(kChangeSettleMs);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderTree::folderChanged);
    connect(changedTimer_, &QTimer::timeout, this, &FolderTree::refreshChanged);
}

std::string FolderTree::folderOf(const QTreeWidgetItem* item) {
    // A null item gives "", which currentFolder passes on when nothing is selected.
    return item ? item->data(0, kPathRole).toByteArray().toStdString() : std::string();
}

QTreeWidgetItem* FolderTree::makeNode(const std::string& path, const QString& label) {
    auto* item = new QTreeWidgetItem(QStringList{label});
    // The path is stored as bytes so paths that are not UTF-8 survive; the label is for display
    // only.
    item->setData(0, kPathRole, QByteArray::fromStdString(path));
    item->setData(0, kLoadedRole, false);
    item->setIcon(0, FolderIcon());
    // makeNode does not look for subfolders, so the arrow shows until the node is read or
    // ChildNode finds it has none.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // Watched from creation; removeNode and unwatchAll take the watches away again.
    watch(path);
    return item;
}

namespace {

// The node of the folder `name` in the folder `parent`; no expand arrow on a
// folder without subfolders.
QTreeWidgetItem* ChildNode(QTreeWidgetItem* node) {
    // One disk listing per new child node; a child with subfolders keeps ShowIndicator until it is
    // read.
    if (ListSubfolders(FolderTree::folderOf(node)).empty())
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return node;
}

// Puts `child` among the children of `parent` at its place in the order of
// names (that of ListSubfolders).
void InsertInOrder(QTreeWidgetItem* parent, QTreeWidgetItem* child) {
    const std::string name = NameOfFolder(FolderTree::folderOf(child));
    int at = 0;
    // Skips every child whose name does not sort after `name`, so the new node goes after equal
    // names and before the first greater one; children "a" and "c" with name "b" give at = 1.
    while (at < parent->childCount() &&
           !platform::NaturalSortsBefore(name, NameOfFolder(FolderTree::folderOf(parent->child(at)))))
        ++at;
    parent->insertChild(at, child);
}

}  // namespace

void FolderTree::loadChildren(QTreeWidgetItem* item) {
    // Returns at once for a null node or one already read, so selectFolder can call it after
    // setExpanded without reading twice.
    if (!item || item->data(0, kLoadedRole).toBool()) return;
    item->setData(0, kLoadedRole, true);
    const std::string path = folderOf(item);
    QList<QTreeWidgetItem*> children;
    for (const std::string& name : ListSubfolders(path))
        children.push_back(ChildNode(makeNode(path + name + "/", DisplayPath(name))));
    item->addChildren(children);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void FolderTree::refreshNode(QTreeWidgetItem* item) {
    const std::string path = folderOf(item);
    const std::vector<std::string> names = ListSubfolders(path);
    // A node not yet read gets no children; only its arrow follows whether the disk lists any.
    if (!item->data(0, kLoadedRole).toBool()) {
        item->setChildIndicatorPolicy(names.empty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                    : QTreeWidgetItem::ShowIndicator);
        return;
    }
    const std::set<std::string> present(names.begin(), names.end());
    std::set<std::string> shown;
    // Goes backward because removeNode deletes the child and shifts the indices after it.
    for (int i = item->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = item->child(i);
        const std::string folder = folderOf(child);
        // A hidden folder added by selectFolder stays while it exists on disk, even though the
        // listing does not name it.
        const bool asked = child->data(0, kAskedForRole).toBool() && platform::DirectoryExists(folder);
        if (present.count(NameOfFolder(folder)) || asked)
            shown.insert(NameOfFolder(folder));
        else
            removeNode(child);
    }
    // Names on disk that no kept node has are added in name order; the `shown` check keeps kept
    // nodes from being added twice.
    for (const std::string& name : names)
        if (!shown.count(name)) InsertInOrder(item, ChildNode(makeNode(path + name + "/", DisplayPath(name))));
}

void FolderTree::removeNode(QTreeWidgetItem* item) {
    // The selection moves to the folder that holds it.
    if (Within(currentItem(), item)) setCurrentItem(item->parent());
    QStringList folders;
    // Collects the paths of the whole subtree, so the watches below the node are dropped along
    // with its own.
    std::vector<const QTreeWidgetItem*> pending{item};
    while (!pending.empty()) {
        const QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        // decodeName is the conversion watch used, so removePaths gets the same strings that were
        // added.
        folders << QFile::decodeName(node->data(0, kPathRole).toByteArray());
        for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
    }
    watcher_->removePaths(folders);
    // Deleting a QTreeWidgetItem deletes its children as well.
    delete item;
}

QTreeWidgetItem* FolderTree::nodeOf(const std::string& folder) const {
    QTreeWidgetItem* node = topLevelItem(0);
    // Only paths at or below root_ can match, and the folder must end in '/', or the last find
    // fails and null is returned.
    if (!node || root_.empty() || !folder.starts_with(root_)) return nullptr;
    for (size_t pos = root_.size(); pos < folder.size();) {
        const size_t end = folder.find('/', pos);
        if (end == std::string::npos) return nullptr;
        // With root "/r/" and folder "/r/a/b/", the walk compares "/r/a/" and then "/r/a/b/" with
        // stored child paths; nothing is read from disk, so children not yet loaded are not found.
        const std::string want = folder.substr(0, end + 1);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (folderOf(node->child(i)) == want) next = node->child(i);
        if (!next) return nullptr;
        node = next;
        pos = end + 1;
    }
    // A folder equal to root_ skips the loop and gives the top node.
    return node;
}

void FolderTree::watch(const std::string& folder) {
    // Where the system allows no further watch, the folder is read again at
    // the next refresh or when it is opened again.
    watcher_->addPath(QFile::decodeName(QByteArray::fromStdString(folder)));
}

void FolderTree::unwatchAll() {
    const QStringList folders = watcher_->directories();
    // removePaths is skipped when nothing is watched; clearing changed_ keeps changes of the old
    // tree from being looked up later.
    if (!folders.isEmpty()) watcher_->removePaths(folders);
    changed_.clear();
}

void FolderTree::folderChanged(const QString& folder) {
    // The watcher's path is turned back into bytes with a trailing '/', matching kPathRole; the
    // set merges repeated changes of one folder.
    changed_.insert(WithDelimiter(QFile::encodeName(folder).toStdString()));
    // Read at most every kChangeSettleMs while a folder keeps changing.
    if (!changedTimer_->isActive()) changedTimer_->start();
}

void FolderTree::refreshChanged() {
    try {
        // A folder before those below it: the nodes of a folder gone go with it.
        for (const std::string& folder : std::exchange(changed_, {}))
            if (QTreeWidgetItem* node = nodeOf(folder)) refreshNode(node);
    } catch (...) {
        // The tree stays as it was; the next change, opening or refresh reads it again.
    }
}

void FolderTree::refresh() {
    std::vector<std::string> folders;
    std::vector<const QTreeWidgetItem*> pending;
    if (const QTreeWidgetItem* top = topLevelItem(0)) pending.push_back(top);
    while (!pending.empty()) {
        const QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        folders.push_back(folderOf(node));
        // Children are pushed in reverse so popping visits them in order, each folder after its
        // parent.
        for (int i = node->childCount() - 1; i >= 0; --i) pending.push_back(node->child(i));
    }
    // Top down: a folder gone takes the nodes below it along.
    for (const std::string& folder : folders)
        if (QTreeWidgetItem* node = nodeOf(folder)) refreshNode(node);
}

bool FolderTree::setRoot(const std::string& folder) {
    if (folder.empty() || !platform::DirectoryExists(folder)) return false;
    root_ = WithDelimiter(folder);
    // With signals blocked, neither clear nor setExpanded emits folderSelected or itemExpanded,
    // which is why loadChildren is called directly.
    const QSignalBlocker block(this);
    unwatchAll();
    clear();
    std::string label = root_;
    // The label drops the trailing '/', except for "/", which stays as it is.
    if (label.size() > 1) label.pop_back();
    QTreeWidgetItem* top = makeNode(root_, DisplayPath(label));
    addTopLevelItem(top);
    top->setExpanded(true);
    loadChildren(top);
    // No selection at first, so currentFolder() is "" until the user or selectFolder picks one.
    setCurrentItem(nullptr);
    return true;
}

std::string FolderTree::currentFolder() const { return folderOf(currentItem()); }

bool FolderTree::rootSelected() const { return currentItem() && currentItem() == topLevelItem(0); }

bool FolderTree::selectFolder(const std::string& folder) {
    QTreeWidgetItem* node = topLevelItem(0);
    if (!node) return false;
    const std::string target = WithDelimiter(folder);
    if (!target.starts_with(root_)) return false;
    // Down the levels of the path below the root.
    size_t pos = root_.size();
    // target ends in '/', so find always succeeds here; the root itself skips the loop and is
    // selected.
    while (pos < target.size()) {
        const size_t end = target.find('/', pos);
        const std::string want = target.substr(0, end + 1);
        // Expanding may already read the node through the itemExpanded handler; loadChildren
        // covers the case where it did not.
        node->setExpanded(true);
        loadChildren(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (folderOf(node->child(i)) == want) next = node->child(i);
        if (!next) {
            // A hidden folder shows when a folder at or below it is asked for.
            const std::string name = NameOfFolder(want);
            // Only a missing name beginning with "." (other than "." and "..") that exists on disk
            // is added; any other missing step gives false and leaves the levels expanded so far.
            if (!name.starts_with(".") || name == "." || name == ".." || !platform::DirectoryExists(want)) return false;
            next = ChildNode(makeNode(want, DisplayPath(name)));
            // Marked so refreshNode keeps it; with root "/r/" and folder "/r/.x/y", ".x" is added
            // and "y" is then found when ".x" is read.
            next->setData(0, kAskedForRole, true);
            InsertInOrder(node, next);
        }
        node = next;
        pos = end + 1;
    }
    setCurrentItem(node);
    scrollToItem(node);
    return true;
}

void FolderTree::reload(const std::string& folder) {
    const std::string keep = root_;
    // The old tree is emptied first because a failing setRoot changes nothing: when the root is
    // gone, the tree stays empty, root() is "", and folderSelected tells listeners.
    root_.clear();
    {
        const QSignalBlocker block(this);
        unwatchAll();
        clear();
    }
    if (!setRoot(keep)) {
        emit folderSelected();
        return;
    }
    std::string want = WithDelimiter(folder);
    // Climbs with ParentFolder until a folder that exists can be selected: if "/r/a/b/" is gone
    // but "/r/a/" is present, "/r/a/" is selected.
    while (want.size() > root_.size() && !(platform::DirectoryExists(want) && selectFolder(want)))
        want = ParentFolder(want);
    // When nothing below the root could be selected, the root is.
    if (want.size() <= root_.size()) selectFolder(root_);
}

QTreeWidgetItem* FolderTree::dropTarget(const QPoint& pos, const QObject* source, const QMimeData* mime) const {
    // Null unless the drag comes from dragSource_ with kDocumentsMimeType and dropAllowed_, when
    // set, agrees; itemAt gives null over empty space.
    if (!source || source != dragSource_ || !mime || !mime->hasFormat(kDocumentsMimeType)) return nullptr;
    if (dropAllowed_ && !dropAllowed_()) return nullptr;
    return itemAt(pos);
}

void FolderTree::dragEnterEvent(QDragEnterEvent* event) {
    // The drag's entry checks neither dropAllowed_ nor position; dragMoveEvent decides for each
    // position.
    if (event->source() && event->source() == dragSource_ && event->mimeData()->hasFormat(kDocumentsMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FolderTree::dragMoveEvent(QDragMoveEvent* event) {
    if (dropTarget(event->position().toPoint(), event->source(), event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FolderTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = dropTarget(event->position().toPoint(), event->source(), event->mimeData());
    if (!target) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // CopyAction: after a MoveAction the list would delete the dragged rows itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The target's raw path bytes are sent, not its label.
    emit documentsDropped(target->data(0, kPathRole).toByteArray());
}

}  // namespace app
