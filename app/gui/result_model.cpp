/*
 * Keeps the result rows in rows_ and shows them through order_, which maps each shown row to a
 * stored row, so a sort only reorders indices while rowAt, data and sort all read through order_.
 * setRows replaces rows and order together and resets the sorter. sort moves persistent indexes,
 * such as the selection and the current cell, so they stay on the same stored rows. The first
 * three column titles are fixed text; the others are translated.
 */
#include "app/gui/result_model.h"

#include <numeric>

#include "app/gui/qstring_bytes.h"

namespace app {

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {
    // The first three titles stay untranslated; the last three are empty until retranslate fills
    // them.
    titles_ = {QStringLiteral("Filename"), QStringLiteral("Location"), QStringLiteral("Categories"), {}, {}, {}};
    retranslate();
}

void ResultModel::retranslate() {
    titles_[colTags] = tr("Tags");
    titles_[colCreateDate] = tr("CreateDate");
    titles_[colModifyDate] = tr("ModifyDate");
    emit headerDataChanged(Qt::Horizontal, colTags, kResultColumns - 1);
}

void ResultModel::setRows(std::vector<ResultRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // order_ starts as the identity, so three rows give {0, 1, 2} and show in the order given.
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), size_t(0));
    sorter_.Reset();
    endResetModel();
}

void ResultModel::clear() { setRows({}); }

const ResultRow* ResultModel::rowAt(int row) const {
    // Checks against order_, the shown rows; the stored index it yields always lies within rows_.
    if (row < 0 || size_t(row) >= order_.size()) return nullptr;
    return &rows_[order_[size_t(row)]];
}

void ResultModel::setColumnTitles(const QStringList& titles) {
    for (int i = 0; i < titles.size() && i < kResultColumns; ++i) titles_[i] = titles[i];
    emit headerDataChanged(Qt::Horizontal, 0, kResultColumns - 1);
}

// A flat table: only the invalid root index has rows and columns.
int ResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(order_.size()); }

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kResultColumns; }

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    const ResultRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row || index.column() < 0 || index.column() >= kResultColumns) return {};
    if (role == Qt::DisplayRole) {
        const std::string& cell = row->Cells[size_t(index.column())];
        // File names and folders are the file system's bytes; tags and dates are UTF-8.
        if (index.column() == colFilename || index.column() == colLocation) return DisplayPath(cell);
        return TextOf(cell);
    }
    // The columns up to colLocation show the row's whole Path as their tool tip.
    if (role == Qt::ToolTipRole && index.column() <= colLocation) return DisplayPath(row->Path);
    return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kResultColumns)
        return titles_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ResultModel::sort(int column, Qt::SortOrder order) {
    // A column out of range or an empty model changes nothing and emits no layout signals.
    if (column < 0 || column >= kResultColumns || rows_.empty()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<size_t> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    // Notes the stored row behind each persistent index before order_ changes.
    for (const QModelIndex& i : before) rowsBefore.push_back(order_[size_t(i.row())]);

    sorter_.Sort(rows_, order_, column, order == Qt::DescendingOrder);

    if (!before.isEmpty()) {
        std::vector<int> shownAt(rows_.size());
        // shownAt inverts order_: when order_ becomes {2, 0, 1}, shownAt is {1, 2, 0}, so stored
        // row 0 now shows at row 1.
        for (size_t i = 0; i < order_.size(); ++i) shownAt[order_[i]] = int(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(index(shownAt[rowsBefore[size_t(i)]], before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace app
