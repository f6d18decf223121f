#pragma once
// The window that shows every metadata field of one document as a key and
// value grid, titled "PDF Meta Data" for every kind of document. Keys are
// read-only, values are edited in place. There is no Cancel: however the
// window closes (Esc, also inside an open cell editor, or the close button)
// the edits are kept.

#include <QDialog>

#include "app/core/metadata_editing.h"

class QTableWidget;

namespace app {

class MetadataEditor : public QDialog {
    Q_OBJECT

public:
    explicit MetadataEditor(QWidget* parent = nullptr);

    // Shows the rows of the record's kind modally and copies the edited
    // values back when the window closes. A kind without rows shows nothing.
    void editMetaData(formats::Info& info);

    QTableWidget* table() const { return table_; }
    static QString keyText(MetaField field);

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sets the caption, the grid's name and the keys in the current language.
    void retranslate();
    // Ends an open cell editor, keeping what was typed.
    void commitEdits();
    void fitToRows(int rows);

    QTableWidget* table_;
};

}  // namespace app
