#pragma once
// The tag list of the selected documents beside the real document list, in
// one window, wired as the main window wires them, over a folder of scripted
// documents (a file's content is its tag text, FakeDocuments).

#include <QListWidget>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/selected_tags_list.h"
#include "app/gui/slot_guard.h"
#include "app/tests/documents_window.h"
#include "app/tests/fake_documents.h"
#include "app/tests/session_harness.h"

namespace app {

// A folder of scripted documents, indexed, listed in the document list, and
// the tag list beside it.
struct TagListWindow : SessionHarness {
    testing_support::TempDir dir;
    FakeDocuments docs;
    std::vector<std::string> paths;  // row i shows paths[i]
    DocumentsWindow view{catalog, host};
    SelectedTagsList* list;

    explicit TagListWindow(const std::vector<std::string>& tagsOfDocuments, char separator = ';') {
        session.setTagSeparator(separator);
        session.setBackupCopies(false);
        paths = AddIndexedDocuments(catalog, dir, tagsOfDocuments);
        list = new SelectedTagsList(session, host, prompter, *view.documents);
        view.window.layout()->addWidget(list);
        view.documents->insertTagClipboardActions(list->clipboardActions());
        QObject::connect(view.documents, &DocumentList::highlightedDocumentsChanged, list,
                         [this] { Guarded(prompter, [this] { list->selectionChanged(); }); });
        QObject::connect(view.documents, &DocumentList::statusText, view.documents,
                         [this](const QString& text) { host.showStatus(text); });
        session.replaceDocumentIo(std::make_unique<ScriptedIo>(docs.reader(), docs.writer()));
        view.Open(dir.path() + "/");
    }
    const std::string& Path(int i) const { return paths[size_t(i)]; }
    std::string Tags(int i) const { return ReadText(Path(i)); }
    std::string Indexed(int i) const { return catalog.JoinedMatches(Path(i), false); }
    void Select(std::initializer_list<int> rows) { view.Select(rows); }
    std::vector<std::string> Paths(std::initializer_list<int> rows) const {
        std::vector<std::string> out;
        for (int r : rows) out.push_back(Path(r));
        return out;
    }
    // Selects the tag list's entries of these texts.
    void PickTags(std::initializer_list<const char*> texts) {
        list->clearSelection();
        for (const char* t : texts)
            for (QListWidgetItem* item : list->findItems(t, Qt::MatchExactly)) item->setSelected(true);
    }
};

}  // namespace app
