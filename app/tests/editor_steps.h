#pragma once
// Steps inside the modal metadata window: run once it is open, type into a
// row's value cell.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "app/gui/metadata_editor.h"

namespace app {

// Runs `step` once the editor's window is open (inside its modal loop).
inline void WhenOpen(MetadataEditor& editor, std::function<void()> step) {
    QTimer::singleShot(0, &editor, [&editor, step = std::move(step)] {
        EXPECT_TRUE(editor.isVisible());
        step();
        if (editor.isVisible()) editor.close();
    });
}

// Types `text` into the value cell of the row whose key is `key`, leaving the cell editor open.
inline QLineEdit* TypeInto(MetadataEditor& editor, const QString& key, const QString& text) {
    QTableWidget* t = editor.table();
    for (int r = 0; r < t->rowCount(); ++r) {
        if (t->item(r, 0)->text() != key) continue;
        t->setCurrentCell(r, 1);
        t->editItem(t->item(r, 1));
        auto* line = t->viewport()->findChild<QLineEdit*>();
        EXPECT_NE(line, nullptr);
        if (line) line->setText(text);
        return line;
    }
    ADD_FAILURE() << "no row " << key.toStdString();
    return nullptr;
}

// Sets the value of the row whose key is `key`, as an edit that was committed.
inline void SetValue(MetadataEditor& editor, const QString& key, const QString& text) {
    QTableWidget* t = editor.table();
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == key) {
            t->item(r, 1)->setText(text);
            return;
        }
    ADD_FAILURE() << "no row " << key.toStdString();
}

}  // namespace app
