/*
 * A modal two-column dialog: field names on the left, read-only, and editable values on the right.
 * editMetaData fills the rows from RowsFor(info.FileType); each row pairs a MetaField with a
 * pointer to a member of formats::Info. It then runs exec and writes every value cell back into
 * info through those member pointers. Esc, in the dialog or in an open cell editor, accepts and
 * keeps the edits. done and commitEdits make sure an open editor's text is committed before the
 * values are read. Key cells keep their field under kFieldRole, so retranslate can rename them.
 */
#include "app/gui/metadata_editor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/gui/qstring_bytes.h"

namespace app {

namespace {

// The field a key cell names, so the key can be translated again.
constexpr int kFieldRole = Qt::UserRole;

// Esc inside an open cell editor keeps the text and closes the window
// (Qt's own delegate would revert the cell and keep the window open).
class KeepOnEscapeDelegate : public QStyledItemDelegate {
public:
    // The delegate is a child of the dialog and is destroyed with it.
    KeepOnEscapeDelegate(QDialog* dialog) : QStyledItemDelegate(dialog), dialog_(dialog) {}

protected:
    // Qt installs this filter on each open cell editor. Returning true after Esc keeps the base
    // class from reverting the cell.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (auto* editor = qobject_cast<QWidget*>(object)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            dialog_->accept();
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QDialog* dialog_;
};

}  // namespace

MetadataEditor::MetadataEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("metadataEditor"));
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("metadataGrid"));
    table_->setColumnCount(2);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With AnyKeyPressed, typing on a value cell starts editing it.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    table_->setItemDelegate(new KeepOnEscapeDelegate(this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    retranslate();
}

void MetadataEditor::retranslate() {
    setWindowTitle(tr("PDF Meta Data"));
    table_->setAccessibleName(tr("Meta data"));
    // Only the key cells are renamed; the values are left as they are.
    for (int i = 0; i < table_->rowCount(); ++i)
        if (QTableWidgetItem* key = table_->item(i, 0))
            key->setText(keyText(static_cast<MetaField>(key->data(kFieldRole).toInt())));
}

void MetadataEditor::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

QString MetadataEditor::keyText(MetaField field) {
    switch (field) {
        case MetaField::Title: return tr("Title");
        case MetaField::Subject: return tr("Subject");
        case MetaField::Author: return tr("Author");
        case MetaField::Creator: return tr("Creator");
        case MetaField::Producer: return tr("Producer");
        case MetaField::Tags: return tr("Tags");
        case MetaField::CreationDate: return tr("Date of creation");
        case MetaField::ModDate: return tr("Date of modification");
        case MetaField::Comments: return tr("Comments");
        case MetaField::Category: return tr("Category");
        case MetaField::Artist: return tr("Artist");
        case MetaField::Album: return tr("Album");
        case MetaField::Year: return tr("Year");
    }
    // Reached only for a value outside the enumeration, which gets an empty name.
    return {};
}

void MetadataEditor::editMetaData(formats::Info& info) {
    // The table is emptied on every call, so no rows remain from the last document. With no rows
    // for the file type, the function returns without showing the dialog and leaves info
    // unchanged.
    table_->clearContents();
    table_->setRowCount(0);
    const std::vector<MetaRow> rows = RowsFor(info.FileType);
    if (rows.empty()) return;

    table_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        auto* key = new QTableWidgetItem(keyText(rows[size_t(i)].field));
        key->setFlags(Qt::ItemIsEnabled);  // read-only, not selectable
        key->setData(kFieldRole, int(rows[size_t(i)].field));
        table_->setItem(i, 0, key);
        auto* value = new QTableWidgetItem(TextOf(info.*(rows[size_t(i)].member)));
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        table_->setItem(i, 1, value);
    }
    fitToRows(int(rows.size()));
    table_->setCurrentCell(0, 1);
    table_->setFocus();

    // exec blocks until the dialog closes. Whatever closes it, the values are copied back below;
    // there is no cancelled path.
    exec();

    commitEdits();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QTableWidgetItem* value = table_->item(i, 1);
        // A missing value item gives an empty string.
        info.*(rows[size_t(i)].member) = value ? BytesOf(value->text()) : std::string();
    }
}

// The width is the key column plus the larger of 420 and a third of the screen, plus the frame, at
// most the screen width. For example, a 100-pixel key column on a 1920-wide screen with a 1-pixel
// frame gives min(1920, 100 + 640 + 2) = 742. The height is fixed to exactly the rows, so with the
// scroll bars off every row shows. Without a screen, 1280 by 800 is assumed.
void MetadataEditor::fitToRows(int rows) {
    table_->resizeColumnToContents(0);
    const int frame = 2 * table_->frameWidth();
    const int rowHeight = table_->verticalHeader()->defaultSectionSize();
    const int keyWidth = table_->columnWidth(0);
    QRect screen(0, 0, 1280, 800);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry();
    const int width = std::min(screen.width(), keyWidth + std::max(420, screen.width() / 3) + frame);
    const int height = rows * rowHeight + frame;
    table_->setFixedHeight(height);
    resize(width, height);
    setMinimumHeight(height);
    setMaximumHeight(height);
    move(screen.center() - rect().center());
}

void MetadataEditor::commitEdits() {
    // Moving the current cell away commits an open editor.
    table_->setCurrentIndex(QModelIndex());
}

// done runs for accept, reject and closing the window alike, so the open editor is always
// committed before the dialog hides.
void MetadataEditor::done(int result) {
    commitEdits();
    QDialog::done(result);
}

void MetadataEditor::keyPressEvent(QKeyEvent* event) {
    // Esc at dialog level maps to accept instead of QDialog's reject.
    if (event->key() == Qt::Key_Escape) {
        accept();  // no Cancel: Esc closes and keeps every edit
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace app
