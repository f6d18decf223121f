#pragma once
// The tags shared by the documents selected in the document list, and the
// commands that change the tags of those documents: add typed tags (Ins),
// delete the selected tags (Del), copy the shown tags to the internal tag
// clipboard, paste it, replace the shown tags with it, and add a tag of the
// pool (double-click or drop). Every change runs through the tag pipeline
// as one run of the RunHost, with progress and Cancel between documents.
//
// The document list is reached only through DocumentSelection; the window
// connects the list's "something became selected" signal to selectionChanged().

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/core/catalog.h"
#include "app/core/main_state.h"
#include "app/core/prompter.h"
#include "app/core/tag_pipeline.h"
#include "app/gui/document_selection.h"
#include "app/gui/run_host.h"
#include "formats/tag_list.h"
#include "platform/ini_file.h"

class QAction;
class QDropEvent;
class QMimeData;

namespace app {

class SelectedTagsList : public QListWidget {
    Q_OBJECT

public:
    SelectedTagsList(RunHost& host, DocumentSelection& documents, Catalog& catalog, platform::IniFile& ini,
                     MainState& state, Prompter& prompter, QWidget* parent = nullptr);

    // How documents are read and written in a run (default: ReadMetaData and WriteMetaData).
    void setDocumentIo(ReadDocumentFn read, WriteDocumentFn write);

    QAction* addTagsAction() const { return addTags_; }
    QAction* deleteTagsAction() const { return deleteTags_; }
    QAction* copyTagsAction() const { return copyTags_; }
    QAction* pasteTagsAction() const { return pasteTags_; }
    QAction* replaceTagsAction() const { return replaceTags_; }
    // Copy, paste and replace: the same actions go on the document list.
    QList<QAction*> clipboardActions() const { return {copyTags_, pasteTags_, replaceTags_}; }

    // The tags shown, in their order.
    QStringList tags() const;

    // Tells a drag of the pool from any other: the dragged tag or category
    // name, or "" for a drag this list does not take. Setting it makes the
    // list accept such drops; a drop then calls addPoolTag.
    using PoolDragText = std::function<QString(const QDropEvent& event)>;
    void setPoolDragText(PoolDragText poolDragText);
    // What a drag from the list carries: the current entry, for the pool
    // (null when there is none). The caller owns it.
    QMimeData* currentEntryDrag() const;

public slots:
    // Something became selected in the document list: show the common tags.
    void selectionChanged();
    // The tags that all selected documents share, as the index knows them.
    void showCommonTags();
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
    void dropEvent(QDropEvent* event) override;
    // Drags the current entry (a copy) towards the pool.
    void startDrag(Qt::DropActions supportedActions) override;
    void changeEvent(QEvent* event) override;

private:
    // Sets the list's name and the commands' texts in the current language.
    void retranslate();
    char separator() const;
    void showTags(const formats::TagList& tags);
    formats::TagList shownTags() const;
    bool canStart() const;
    // One run of the tag pipeline over `paths`; afterwards the document list
    // is reloaded with `reselect` selected and `current` current.
    void runUpdate(const std::vector<std::string>& paths, const std::string& removeTags,
                   const std::string& addTags, const std::vector<std::string>& reselect,
                   const std::string& current);
    void updatePasteState();
    template <class F> void guarded(F&& handler);

    RunHost& host_;
    DocumentSelection& documents_;
    Catalog& catalog_;
    platform::IniFile& ini_;
    MainState& state_;
    Prompter& prompter_;
    ReadDocumentFn read_;
    WriteDocumentFn write_;
    PoolDragText poolDragText_;

    QAction* addTags_ = nullptr;
    QAction* deleteTags_ = nullptr;
    QAction* copyTags_ = nullptr;
    QAction* pasteTags_ = nullptr;
    QAction* replaceTags_ = nullptr;
};

}  // namespace app
