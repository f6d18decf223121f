#pragma once
// The rows of the Find tab's result grid. A title click sorts in the model,
// without regard to case, on keys folded once per column.

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "app/core/result_rows.h"

namespace app {

class ResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultModel(QObject* parent = nullptr);

    // New rows, in their order.
    void setRows(std::vector<ResultRow> rows);
    // No rows at all.
    void clear();
    // The row shown at `row`; nullptr when there is none.
    const ResultRow* rowAt(int row) const;
    // Titles from the first column on; columns not named keep theirs.
    void setColumnTitles(const QStringList& titles);
    // The titles from "Tags" on, in the current language.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<ResultRow> rows_;
    std::vector<size_t> order_;  // shown row -> index into rows_
    ResultOrder sorter_;
    QStringList titles_;
};

}  // namespace app
