#pragma once
// A drop-down list of check boxes: a click (or Space) toggles an item and the
// list stays open. The closed box shows the checked items.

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStandardItemModel* model_;
};

}  // namespace app
