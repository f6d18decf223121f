/*
 * Keeps its items in its own QStandardItemModel, each user-checkable and carrying a key under a
 * custom role. An event filter on the popup list and its viewport turns a click or Space into a
 * toggle and swallows the click's release. paintEvent draws the checked texts in place of a
 * current item.
 */
#include "app/gui/check_combo_box.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

namespace app {

namespace {
// Next to the shown text, the bytes that checkedKeys returns for an item.
constexpr int kKeyRole = Qt::UserRole + 1;
}

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent), model_(new QStandardItemModel(this)) {
    setModel(model_);
    // Mouse events arrive at the viewport and key events at the view, so both are filtered.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

void CheckComboBox::setItems(const QStringList& texts, const QList<QByteArray>& keys) {
    model_->clear();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto* item = new QStandardItem(texts[i]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        // A text without a matching key uses its own UTF-8 bytes; e.g. three texts with two keys
        // give the third item its text as key.
        item->setData(i < keys.size() ? keys[i] : texts[i].toUtf8(), kKeyRole);
        model_->appendRow(item);
    }
    // No current item: the closed box shows the checked texts instead, painted by paintEvent.
    setCurrentIndex(-1);
    update();
}

QList<QByteArray> CheckComboBox::checkedKeys() const {
    QList<QByteArray> keys;
    for (int r = 0; r < model_->rowCount(); ++r)
        if (isItemChecked(r)) keys.push_back(model_->item(r)->data(kKeyRole).toByteArray());
    return keys;
}

QStringList CheckComboBox::checkedTexts() const {
    QStringList texts;
    for (int r = 0; r < model_->rowCount(); ++r)
        if (isItemChecked(r)) texts.push_back(model_->item(r)->text());
    return texts;
}

void CheckComboBox::setItemChecked(int row, bool checked) {
    if (QStandardItem* item = model_->item(row)) {
        item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        update();
    }
}

bool CheckComboBox::isItemChecked(int row) const {
    const QStandardItem* item = model_->item(row);
    // A row out of range counts as unchecked, as does any state other than Qt::Checked.
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckComboBox::toggleItem(int row) { setItemChecked(row, !isItemChecked(row)); }

void CheckComboBox::showPopup() {
    // A press from an earlier opening cannot pair with a release in this one.
    pressedRow_ = -1;
    QComboBox::showPopup();
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    // Ours is installed after the list's own filter, so it sees the events
    // first and keeps the release of a click from closing the list. Only a
    // click within the open list toggles an item: the release of the press
    // that opened the list lands on the list too, on whatever item lies
    // under the pointer, and must not check it.
    if (watched == view()->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                pressedRow_ = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
                break;
            case QEvent::MouseButtonRelease: {
                const int row = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
                // Pressed and released on the same row only; the release of the press that opened
                // the list finds pressedRow_ at -1 and toggles nothing.
                if (row >= 0 && row == pressedRow_) toggleItem(row);
                pressedRow_ = -1;
                // Consumed in every case, so the base filter never sees the release and the list
                // stays open.
                return true;
            }
            default: break;
        }
    }
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space) {
            // With no current row, row -1 reaches setItemChecked, finds no item and changes
            // nothing.
            toggleItem(view()->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Empty when nothing is checked; the icon is cleared so no item's icon appears.
    option.currentText = checkedTexts().join(QStringLiteral(", "));
    option.currentIcon = {};
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace app
