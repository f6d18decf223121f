#pragma once
// The Organize tab: the root folder field with its choose button and the
// rebuild button, the folder tree, the document list, and on the right the
// tag list of the selected documents above the tag pool; the metadata window
// behind the document list's F3. Holds the folder and document commands:
// open, rename, cut and paste, drops on a folder, and adding, renaming and
// deleting folders; connects the document list, the tag list and the pool.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <string>

#include "app/core/document_opener.h"
#include "app/core/folder_ops.h"
#include "app/core/prompter.h"
#include "app/core/root_folder.h"
#include "app/core/session.h"
#include "app/gui/document_list.h"
#include "app/gui/folder_tree.h"
#include "app/gui/run_host.h"

class QSplitter;

namespace app {

class MetadataCommand;
class MetadataEditor;
class PoolTree;
class SelectedTagsList;

class OrganizeTab : public QWidget {
    Q_OBJECT

public:
    OrganizeTab(Session& session, Prompter& prompter, DocumentOpener& opener, RunHost& host, QWidget* parent = nullptr);

    FolderTree* folderTree() const { return folderTree_; }
    DocumentList* documentList() const { return documentList_; }
    QLineEdit* rootEdit() const { return rootEdit_; }
    QToolButton* chooseRootButton() const { return chooseRoot_; }
    QPushButton* rebuildButton() const { return rebuild_; }

    // The tag list of the selected documents and the tag pool, on the right.
    SelectedTagsList* selectedTagsList() const { return tagList_; }
    PoolTree* poolTree() const { return pool_; }
    // The metadata window and its F3 command of the document list.
    MetadataEditor* metadataEditor() const { return metadataEditor_; }
    MetadataCommand* metadataCommand() const { return metadataCommand_; }

    // The root folder of the tree and the field; false when it names no folder.
    bool setRoot(const std::string& folder);
    std::string root() const { return folderTree_->root(); }
    // Selects a folder in the tree (which lists its documents).
    bool showFolder(const std::string& folder);
    // Shows the document's folder and selects the document in the list.
    bool showDocument(const std::string& path);
    // Lists the current folder again (selection kept).
    void reloadDocuments();
    // Reads the folder tree again from the disk, keeping what is open.
    void refreshFolders();

    // The commands, also reachable through the menus and shortcuts.
    void openSelectedDocument();
    void openCurrentFolder();
    void renameSelectedDocument();
    void cutSelectedDocuments();
    void pasteDocuments();
    void moveSelectedDocumentsTo(const std::string& folder);
    void renameFolder();
    void addFolder();
    void deleteFolder();
    void chooseRootFolder();
    // Enter in the root field, or the focus left it.
    void endRootEditing();
    // The root has no index of its own: tells the user that one is built, and builds it.
    void buildIndexForRoot();

    // Enables the folder commands that fit the selected folder.
    void updateFolderCommands();
    // Every command that depends on the selection follows what is selected
    // now (after a run, which may have begun with another selection).
    void updateCommands();

    QAction* pasteAction() const { return paste_; }
    QAction* openLocationAction() const { return openLocation_; }
    QAction* renameFolderAction() const { return renameFolder_; }
    QAction* addFolderAction() const { return addFolder_; }
    QAction* deleteFolderAction() const { return deleteFolder_; }

signals:
    // The index needs a rebuild; askFirst: the user is asked before.
    void rebuildRequested(bool askFirst);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAction* makeAction(const QKeySequence& shortcut, const QString& name);
    // The root field and its buttons, the folder tree, the document list and the labels.
    void buildWidgets();
    // The folder commands, in the folder tree's menu; paste and open location
    // shared with the document list; drags from the list onto the tree.
    void buildFolderActions();
    // The commands that change files or the index: disabled while a run is busy.
    void registerChangingCommands();
    // Sets every text of the tab in the current language.
    void retranslate();
    // The tag list and the pool are named as their labels say, without the colon.
    static void nameAfterLabel(QWidget* widget, const QLabel* label);
    void buildLayout();
    // The pool, the metadata command and the tag list, connected to the
    // document list and to each other.
    void buildHelpers();
    void connectCommands();
    void setPasteEnabled(bool enabled);
    // Hands a document or folder to the desktop; a refusal gives the message.
    void openPath(const std::string& path);
    // Asks before a document of the same name is replaced.
    ConfirmReplaceFn confirmReplace();
    // Reports a failed move once per command.
    // "%1 document(s) could not be moved." with the file and the reason of each.
    void reportMoves(const MoveReport& report);
    // Sets the root, tells the user that an index is needed, and rebuilds.
    void changeRoot(const std::string& folder);
    // A typed or chosen root made absolute and checked.
    RootFolderCheck checkRoot(const std::string& text) const;
    // True for a folder; otherwise says why it cannot be the root.
    bool acceptRoot(const RootFolderCheck& check);

    Session& session_;
    Prompter& prompter_;
    DocumentOpener& opener_;
    RunHost& host_;

    QLineEdit* rootEdit_;
    QToolButton* chooseRoot_;
    QPushButton* rebuild_;
    FolderTree* folderTree_;
    DocumentList* documentList_;
    QSplitter* splitter_ = nullptr;
    QLabel* rootLabel_;
    QLabel* tagListLabel_;
    QLabel* poolLabel_;
    SelectedTagsList* tagList_ = nullptr;
    PoolTree* pool_ = nullptr;
    MetadataEditor* metadataEditor_ = nullptr;
    MetadataCommand* metadataCommand_ = nullptr;

    QAction* paste_;
    QAction* openLocation_;
    QAction* renameFolder_;
    QAction* addFolder_;
    QAction* deleteFolder_;
    bool endingRootEdit_ = false;
};

}  // namespace app
