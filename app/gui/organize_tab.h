#pragma once
// The Organize tab: the root folder field with its choose button and the
// rebuild button, the folder tree, the document list, and on the right the
// slots for the tag list of the selected documents and for the tag pool.
// Holds the folder and document commands: open, rename, cut and paste,
// drops on a folder, and adding, renaming and deleting folders.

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
class QVBoxLayout;

namespace app {

class OrganizeTab : public QWidget {
    Q_OBJECT

public:
    OrganizeTab(Session& session, Prompter& prompter, DocumentOpener& opener, RunHost& host,
                QWidget* parent = nullptr);

    FolderTree* folderTree() const { return folderTree_; }
    DocumentList* documentList() const { return documentList_; }
    QLineEdit* rootEdit() const { return rootEdit_; }
    QToolButton* chooseRootButton() const { return chooseRoot_; }
    QPushButton* rebuildButton() const { return rebuild_; }

    // The widgets of helpers that share the tab, installed into their slots
    // (the labels above them become their buddies).
    void setTagListWidget(QWidget* widget);
    void setPoolWidget(QWidget* widget);
    QWidget* tagListWidget() const { return tagList_; }
    QWidget* poolWidget() const { return pool_; }

    // The root folder of the tree and the field; false when it names no folder.
    bool setRoot(const std::string& folder);
    std::string root() const { return folderTree_->root(); }
    // Selects a folder in the tree (which lists its documents).
    bool showFolder(const std::string& folder);
    // Shows the document's folder and selects the document in the list.
    bool showDocument(const std::string& path);
    // Lists the current folder again (selection kept).
    void reloadDocuments();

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

    // Enables the folder commands that fit the selected folder.
    void updateFolderCommands();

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
    // Sets every text of the tab in the current language.
    void retranslate();
    // A slot's widget is named as its label says, without the colon.
    static void nameAfterLabel(QWidget* widget, const QLabel* label);
    void buildLayout();
    void connectCommands();
    void installInSlot(QVBoxLayout* slot, QLabel* label, QWidget*& current, QWidget* widget);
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
    QVBoxLayout* tagListSlot_ = nullptr;
    QVBoxLayout* poolSlot_ = nullptr;
    QWidget* tagList_ = nullptr;
    QWidget* pool_ = nullptr;

    QAction* paste_;
    QAction* openLocation_;
    QAction* renameFolder_;
    QAction* addFolder_;
    QAction* deleteFolder_;
    bool endingRootEdit_ = false;
};

}  // namespace app
