#pragma once
// The folders below the root folder: the root is the top node, children are
// read from the disk when a node is first expanded, and every folder named
// exactly ".backup" is left out. Documents dragged from the document list can
// be dropped on a folder; no other drag is accepted.

#include <QByteArray>
#include <QTreeWidget>
#include <functional>
#include <string>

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
    QTreeWidgetItem* dropTarget(const QPoint& pos, const QObject* source, const class QMimeData* mime) const;

    std::string root_;
    QWidget* dragSource_ = nullptr;
    std::function<bool()> dropAllowed_;
};

// The MIME type of documents dragged from the document list. The drag
// carries nothing else: the documents are the list's selected ones.
inline constexpr const char* kDocumentsMimeType = "application/x-morvel-documents";

}  // namespace app
