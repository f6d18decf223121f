#pragma once
// The tags shared by the documents highlighted in the document list, and the
// commands that change the tags of those documents: add typed tags (Ins),
// delete the selected tags (Del), copy the shown tags to the internal tag
// clipboard, paste it, replace the shown tags with it, and add a tag of the
// pool (double-click or drop). The rules live in SelectedTags (app/core);
// every change runs through the tag pipeline over exactly the highlighted
// documents, as one run of the RunHost with progress and Cancel.
//
// The document list is reached only through DocumentSelection; the Organize
// tab connects the list's highlightedDocumentsChanged() to selectionChanged().
// The slots may throw: whoever connects them guards them (slot_guard.h).

#include <QListWidget>
#include <string>
#include <vector>

#include "app/core/main_state.h"
#include "app/core/prompter.h"
#include "app/core/selected_tags.h"
#include "app/core/session.h"
#include "app/core/tag_pipeline.h"
#include "app/gui/document_selection.h"
#include "app/gui/run_host.h"
#include "app/index/catalog.h"
#include "formats/tag_list.h"

class QAction;
class QDropEvent;
class QMimeData;

namespace app {

class SelectedTagsList : public QListWidget {
    Q_OBJECT

public:
    SelectedTagsList(Session& session, RunHost& host, Prompter& prompter, DocumentSelection& documents,
                     QWidget* parent = nullptr);

    QAction* addTagsAction() const { return addTags_; }
    QAction* deleteTagsAction() const { return deleteTags_; }
    QAction* copyTagsAction() const { return copyTags_; }
    QAction* pasteTagsAction() const { return pasteTags_; }
    QAction* replaceTagsAction() const { return replaceTags_; }
    // Copy, paste and replace: the same actions go on the document list.
    QList<QAction*> clipboardActions() const { return {copyTags_, pasteTags_, replaceTags_}; }

    // The tags shown, in their order.
    QStringList tags() const;

    // What a drag from the list carries: the current entry, for the pool
    // (null when there is none). The caller owns it.
    QMimeData* currentEntryDrag() const;

public slots:
    // The highlighted documents may have changed: show the tags they share,
    // as the index knows them, and switch the commands.
    void selectionChanged();
    // The commands fit the highlighted documents, the clipboard and whether a run is busy.
    void updateCommands();
    void addTypedTags();
    void deleteSelectedTags();
    void copyTags();
    void pasteTags();
    void replaceTags();
    // A pool tag or category name dropped on the list or double-clicked.
    void addPoolTag(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    // A tag or category of the pool dropped on the list is added (addPoolTag).
    void dropEvent(QDropEvent* event) override;
    // Drags the current entry (a copy) towards the pool.
    void startDrag(Qt::DropActions supportedActions) override;
    void changeEvent(QEvent* event) override;

private:
    // Sets the list's name and the commands' texts in the current language.
    void retranslate();
    char separator() const { return session_.tagSeparator(); }
    void showShownTags();
    // The pool's tag or category name a drag carries; "" for a drag this list does not take.
    static QString poolDragText(const QDropEvent& event);
    bool canStart() const;
    // One run of the tag pipeline over the highlighted documents; afterwards
    // the document list is reloaded with the same documents selected and the
    // first of them current, and the tag list shows what they now hold.
    void runUpdate(const TagChange& change);
    // Reports the documents that failed and the tags left out.
    void reportRun(const TagUpdateResult& result);
    // Paste or replace: the clipboard's tags change the highlighted documents
    // and the clipboard is emptied.
    using ClipboardChange = std::optional<TagChange> (SelectedTags::*)(std::string_view clipboard) const;
    void useClipboard(ClipboardChange change);

    RunHost& host_;
    DocumentSelection& documents_;
    Session& session_;
    Prompter& prompter_;
    SelectedTags selection_;

    QAction* addTags_ = nullptr;
    QAction* deleteTags_ = nullptr;
    QAction* copyTags_ = nullptr;
    QAction* pasteTags_ = nullptr;
    QAction* replaceTags_ = nullptr;
};

}  // namespace app
