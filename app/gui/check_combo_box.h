#pragma once
// A drop-down list of check boxes: a click on an item of the open list (or
// Space on the current one) toggles it and the list stays open; opening the
// list checks nothing. The closed box shows the checked items.

#include <QComboBox>
#include <QStringList>

class QStandardItemModel;

namespace app {

class CheckComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CheckComboBox(QWidget* parent = nullptr);

    // One unchecked item per text; `keys` (same length) are what checkedKeys returns.
    void setItems(const QStringList& texts, const QList<QByteArray>& keys);
    QList<QByteArray> checkedKeys() const;
    QStringList checkedTexts() const;
    void setItemChecked(int row, bool checked);
    bool isItemChecked(int row) const;
    void toggleItem(int row);
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStandardItemModel* model_;
    // The item a press within the open list landed on; -1 for none.
    int pressedRow_ = -1;
};

}  // namespace app
