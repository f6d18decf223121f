#pragma once
// The documents of the selected folder with their tags from the index: a
// two-column list ("Filename", "Tags") with several rows selectable, sorted
// without regard to case. Its context menu holds open, rename, cut and
// paste, the metadata item, the tag clipboard items and the file manager
// item, in that order; each of them also works by its shortcut while the
// list has the focus.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/gui/document_selection.h"
#include "app/index/catalog.h"

namespace app {

class RunHost;

class DocumentList : public QTreeWidget, public DocumentSelection {
    Q_OBJECT

public:
    // While a run of `host` is busy, the commands that change files stay off
    // whatever the selection.
    DocumentList(const Catalog& catalog, RunHost& host, QWidget* parent = nullptr);

    // Lists the documents of `folder` ("" empties the list); the selection is
    // dropped. Emits statusText with the count of documents in the folder.
    void showFolder(const std::string& folder);
    // The listing of the current folder again, with the selection kept.
    void reloadDocuments();

    // DocumentSelection.
    std::string currentFolder() const override { return folder_; }
    std::vector<std::string> selectedPaths() const override;
    std::string currentPath() const override;
    void selectFirstIfNone() override;
    void refreshAndReselect(const std::string& folder, const std::vector<std::string>& paths,
                            const std::string& current) override;

    int selectedCount() const;
    // Rename, open and the metadata item fit one document at most.
    void updateSelectionCommands();
    // The file name (bytes) of a row.
    static std::string nameOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* itemOfPath(const std::string& path) const;

    // The list's own commands; OrganizeTab connects them.
    QAction* openAction() const { return open_; }
    QAction* renameAction() const { return rename_; }
    QAction* cutAction() const { return cut_; }
    // Commands shared with the folder tree, put at their places in the menu.
    void setSharedActions(QAction* paste, QAction* openLocation);
    // "Show / edit full meta data" (F3), after "Paste File(s)".
    void insertMetadataAction(QAction* action);
    // Copy / paste / replace tags, after the metadata item.
    void insertTagClipboardActions(const QList<QAction*>& actions);
    QMenu* contextMenu() const { return menu_; }

signals:
    // The highlighted rows may have changed: by the user (a click, Ctrl+click,
    // a click on a selected row, Shift+click, Ctrl+A, arrow keys), by a
    // reload of the folder, or by refreshAndReselect.
    void highlightedDocumentsChanged();
    // A text for the status bar's status text panel: how many documents the
    // folder holds or are selected.
    void statusText(const QString& text);
    // Double click or Ctrl+Enter on a document.
    void openRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    QAction* makeAction(const QKeySequence& shortcut, const QString& name);
    // Sets the column titles and the menu's texts in the current language.
    void retranslate();
    void fill(const std::string& folder);
    void fitNameColumn();
    void showSelectedCount();

    const Catalog& catalog_;
    RunHost& host_;
    std::string folder_;
    QMenu* menu_;
    QAction* open_;
    QAction* rename_;
    QAction* cut_;
    QAction* paste_ = nullptr;
    QAction* openLocation_ = nullptr;
    QAction* metadata_ = nullptr;
    QList<QAction*> tagActions_;
    int matchingFiles_ = 0;
    // Set while the program itself selects rows: no status text then.
    bool quietSelection_ = false;
};

}  // namespace app
