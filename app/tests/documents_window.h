#pragma once
// The real document list in a window of its own, over one folder, and the
// selection made as a user makes it: clicks, Ctrl+clicks, a click on a row
// that is already selected, Shift+clicks, Ctrl+A and arrow keys, sent as
// mouse and key events.

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/gui/document_list.h"

namespace app {

struct DocumentsWindow {
    QWidget window;
    DocumentList* documents;

    // `host`: the list's commands that change files are off while its run is busy.
    DocumentsWindow(const Catalog& catalog, RunHost& host) : documents(new DocumentList(catalog, host)) {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(documents);
        window.resize(900, 500);
    }
    // Shows the window (and anything put beside the list) with `folder` listed.
    void Open(const std::string& folder) {
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
        documents->showFolder(folder);
        documents->setFocus();
    }

    int Rows() const { return documents->topLevelItemCount(); }
    std::string PathOfRow(int row) const {
        return documents->currentFolder() + DocumentList::nameOf(documents->topLevelItem(row));
    }
    QPoint CenterOf(int row) const {
        QTreeWidgetItem* item = documents->topLevelItem(row);
        documents->scrollToItem(item);
        return documents->visualItemRect(item).center();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(documents->viewport(), Qt::LeftButton, modifiers, CenterOf(row));
    }
    void CtrlClick(int row) { Click(row, Qt::ControlModifier); }
    void ShiftClick(int row) { Click(row, Qt::ShiftModifier); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        documents->setFocus();
        QTest::keyClick(documents, key, modifiers);
    }
    void CtrlA() { Key(Qt::Key_A, Qt::ControlModifier); }
    // Clicks the first row given, then Ctrl+clicks the others.
    void Select(std::initializer_list<int> rows) {
        bool first = true;
        for (int row : rows) {
            Click(row, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    }
    // Clicks the first row showing one of `paths`, then Ctrl+clicks the others;
    // none: the selection is cleared.
    void SelectPaths(const std::vector<std::string>& paths) {
        bool first = true;
        for (int row = 0; row < Rows(); ++row) {
            if (std::find(paths.begin(), paths.end(), PathOfRow(row)) == paths.end()) continue;
            Click(row, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
        if (first) documents->clearSelection();
    }
    int RowOf(const std::string& path) const {
        for (int row = 0; row < Rows(); ++row)
            if (PathOfRow(row) == path) return row;
        return -1;
    }
    std::vector<std::string> Selected() const { return documents->selectedPaths(); }
    std::string Current() const { return documents->currentPath(); }
};

}  // namespace app
