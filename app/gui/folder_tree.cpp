#include "app/gui/folder_tree.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMimeData>

#include "app/core/folder_ops.h"
#include "app/gui/document_icons.h"
#include "app/gui/qstring_bytes.h"
#include "platform/file_ops.h"

namespace app {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLoadedRole = Qt::UserRole + 1;

std::string WithDelimiter(const std::string& path) { return platform::IncludeTrailingPathDelimiter(path); }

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
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { loadChildren(item); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { emit folderSelected(); });
}

std::string FolderTree::folderOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kPathRole).toByteArray().toStdString() : std::string();
}

QTreeWidgetItem* FolderTree::makeNode(const std::string& path, const QString& label) {
    auto* item = new QTreeWidgetItem(QStringList{label});
    item->setData(0, kPathRole, QByteArray::fromStdString(path));
    item->setData(0, kLoadedRole, false);
    item->setIcon(0, FolderIcon());
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void FolderTree::loadChildren(QTreeWidgetItem* item) {
    if (!item || item->data(0, kLoadedRole).toBool()) return;
    item->setData(0, kLoadedRole, true);
    const std::string path = folderOf(item);
    QList<QTreeWidgetItem*> children;
    for (const std::string& name : ListSubfolders(path)) {
        const std::string child = path + name + "/";
        children.push_back(makeNode(child, DisplayPath(name)));
        // No expand arrow on a folder without subfolders.
        if (ListSubfolders(child).empty())
            children.back()->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    item->addChildren(children);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool FolderTree::setRoot(const std::string& folder) {
    if (folder.empty() || !platform::DirectoryExists(folder)) return false;
    root_ = WithDelimiter(folder);
    const QSignalBlocker block(this);
    clear();
    std::string label = root_;
    if (label.size() > 1) label.pop_back();
    QTreeWidgetItem* top = makeNode(root_, DisplayPath(label));
    addTopLevelItem(top);
    top->setExpanded(true);
    loadChildren(top);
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
    while (pos < target.size()) {
        const size_t end = target.find('/', pos);
        const std::string want = target.substr(0, end + 1);
        node->setExpanded(true);
        loadChildren(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (folderOf(node->child(i)) == want) next = node->child(i);
        if (!next) return false;
        node = next;
        pos = end + 1;
    }
    setCurrentItem(node);
    scrollToItem(node);
    return true;
}

void FolderTree::reload(const std::string& folder) {
    const std::string keep = root_;
    root_.clear();
    {
        const QSignalBlocker block(this);
        clear();
    }
    if (!setRoot(keep)) {
        emit folderSelected();
        return;
    }
    std::string want = WithDelimiter(folder);
    while (want.size() > root_.size() && !(platform::DirectoryExists(want) && selectFolder(want)))
        want = ParentFolder(want);
    if (want.size() <= root_.size()) selectFolder(root_);
}

QTreeWidgetItem* FolderTree::dropTarget(const QPoint& pos, const QObject* source, const QMimeData* mime) const {
    if (!source || source != dragSource_ || !mime || !mime->hasFormat(kDocumentsMimeType)) return nullptr;
    if (dropAllowed_ && !dropAllowed_()) return nullptr;
    return itemAt(pos);
}

void FolderTree::dragEnterEvent(QDragEnterEvent* event) {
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
    emit documentsDropped(target->data(0, kPathRole).toByteArray());
}

}  // namespace app
