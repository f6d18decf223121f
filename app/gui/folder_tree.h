#pragma once
// The folders below the root folder: the root is the top node, children are
// read from the disk when a node is first expanded, and hidden folders (a
// name beginning with ".", ".backup" among them) are left out unless a
// folder below them is asked for by path. Every folder shown is watched:
// folders made, renamed or removed by other programs show as they change
// (and refresh reads them all again at once). Documents dragged from the
// document list can be dropped on a folder; no other drag is accepted.

#include <QByteArray>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>

class QFileSystemWatcher;
class QTimer;

namespace app {

class FolderTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Makes `folder` the root (top node, expanded). False, and nothing
    // changed, when it names no folder.
    bool setRoot(const std::string& folder);
    // The root folder, ending in '/'; "" before the first setRoot.
    std::string root() const { return root_; }
    // The selected folder, ending in '/'; "" when none.
    std::string currentFolder() const;
    bool rootSelected() const;
    // Expands the nodes down to `folder` (below or at the root) and selects
    // it. False when it is not in the tree.
    bool selectFolder(const std::string& folder);
    // Reads the tree again from the disk and selects `folder`, or the nearest
    // of its parents that still exists.
    void reload(const std::string& folder);
    // Reads every folder shown again from the disk, in place: what is open
    // stays open, folders made elsewhere appear, folders gone disappear (the
    // selection moves to the nearest folder that is still there).
    void refresh();

    // The only widget whose drags are accepted, and the test whether a drop
    // may happen now (no run busy, documents selected).
    void setDragSource(QWidget* source) { dragSource_ = source; }
    void setDropAllowed(std::function<bool()> allowed) { dropAllowed_ = std::move(allowed); }

    // The folder path a node stands for, ending in '/'.
    static std::string folderOf(const QTreeWidgetItem* item);

signals:
    // The selected folder changed.
    void folderSelected();
    // The documents of the drag were dropped on `folder` (bytes of the path).
    void documentsDropped(const QByteArray& folder);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The (hidden) header's title, read out by screen readers.
    void retranslate();
    QTreeWidgetItem* makeNode(const std::string& path, const QString& label);
    void loadChildren(QTreeWidgetItem* item);
    // The subfolders of a loaded node as the disk has them now; an unloaded
    // node only learns whether it has any.
    void refreshNode(QTreeWidgetItem* item);
    void removeNode(QTreeWidgetItem* item);
    // The node of a folder shown; null when the tree does not show it.
    QTreeWidgetItem* nodeOf(const std::string& folder) const;
    // The watch of the folders shown.
    void watch(const std::string& folder);
    void unwatchAll();
    // The folders that changed, read again together a moment after the last
    // change (a program writing many files in a folder changes it often).
    void folderChanged(const QString& folder);
    void refreshChanged();
    QTreeWidgetItem* dropTarget(const QPoint& pos, const QObject* source, const class QMimeData* mime) const;

    std::string root_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* changedTimer_ = nullptr;
    std::set<std::string> changed_;
    QWidget* dragSource_ = nullptr;
    std::function<bool()> dropAllowed_;
};

// The MIME type of documents dragged from the document list. The drag
// carries nothing else: the documents are the list's selected ones.
inline constexpr const char* kDocumentsMimeType = "application/x-morvel-documents";

}  // namespace app
