#pragma once
// "My pool of tags": the tag pool as a tree with its context menu. Categories
// on top, their tags below; nodes are dragged onto a category (to move them)
// or onto the tag list of the selected documents (to tag them), and entries
// of that list are dragged onto a category (to keep them in the pool). A
// double-click on a tag applies it to the selected documents.
//
// The pool, its file and the settings belong to the session; the tree shows
// them and runs the commands. Drops change only the pool in memory; the menu's
// add and delete write "keywords.dat" at once, the window's close writes it too.

#include <QHash>
#include <QIcon>
#include <QTreeWidget>
#include <string>

#include "app/core/pool_commands.h"
#include "app/core/pool_file.h"
#include "app/core/tag_pool.h"

class QAction;
class QMenu;

namespace platform {
class IniFile;
}

namespace app {

class DocumentSelection;
class Session;
class Prompter;
class RunHost;

class PoolTree : public QTreeWidget {
    Q_OBJECT

public:
    // The session's pool and its file. `documents`: a double-click asks to
    // tag them (applyTagRequested) when any is selected. While a run of
    // `host` is busy, double-clicks do nothing and no drag starts.
    PoolTree(Session& session, RunHost& host, Prompter& prompter, const DocumentSelection& documents,
             QWidget* parent = nullptr);

    // The images of categories and of all other nodes.
    void setNodeIcons(const QIcon& category, const QIcon& tag);

    // Shows the pool again after it changed outside the tree (a load at start).
    void rebuild();
    // The message for what went wrong with the pool file at start.
    QString startNoticeText(const PoolStartNotice& notice) const;

    TagPool& pool() { return pool_; }
    const TagPool::Node* selectedNode() const;
    const TagPool::Node* nodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemOf(const TagPool::Node* node) const;

    QMenu* contextMenu() const { return menu_; }
    QAction* addCategoryAction() const { return addCategory_; }
    QAction* addTagAction() const { return addTag_; }
    QAction* deleteItemAction() const { return deleteItem_; }
    QAction* backupAction() const { return backup_; }
    QAction* restoreAction() const { return restore_; }

    // The commands of the menu.
    void addCategoryToPool();
    void addTagToPool();
    void deleteItemFromPool();
    void backupPool();
    void restorePool();
    // Writes "keywords.dat"; a failure is shown with the file and the reason.
    bool savePool();

signals:
    // The categories (TagPool::Categories()) differ from the ones last announced.
    void categoriesChanged();
    // A tag was double-clicked while documents are selected: they are to get
    // it (its trimmed text).
    void applyTagRequested(const QString& tag);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The constructor's steps.
    void buildMenu();
    void connectCommands();
    // Sets the tree's name and the menu's texts in the current language.
    void retranslate();
    bool busy() const;
    bool acceptsDrag(const QMimeData* mime) const;
    void currentNodeChanged(QTreeWidgetItem* current);
    void poolChanged();
    void announceCategories();
    void applyDoubleClicked(QTreeWidgetItem* item);
    // After an add: the message for a refusal, or the new pool shown and written.
    void finishAdd(const PoolResult& result);
    QString readErrorText(const std::string& file, PoolReadError error, int line, const std::string& detail) const;
    QString writeErrorText(const PoolWriteResult& write) const;

    TagPool& pool_;
    PoolStore& store_;
    platform::IniFile& ini_;
    Prompter& prompter_;
    RunHost& host_;
    const DocumentSelection& documents_;
    std::string programDir_;  // where "Example.dat" lies, ending in '/'
    QIcon categoryIcon_, tagIcon_;
    std::string lastBackupName_;  // the save dialog's file name from its last use
    std::vector<std::string> announced_;
    QHash<quint64, QTreeWidgetItem*> items_;
    QMenu* menu_ = nullptr;
    QAction* addCategory_ = nullptr;
    QAction* addTag_ = nullptr;
    QAction* deleteItem_ = nullptr;
    QAction* backup_ = nullptr;
    QAction* restore_ = nullptr;
};

}  // namespace app
