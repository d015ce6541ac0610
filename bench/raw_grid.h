#pragma once

// The raw side's grid: a plain table model holding a page of rows read by
// raw SQLite as their types, shown in a QTableView. What a careful
// programmer would write to list rows without our layers.

#include "raw_sqlite.h"

#include <QAbstractTableModel>
#include <QVariant>
#include <vector>

namespace bench {

class RawRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows by the first `limit` rows of `st` (already bound),
    // each column read as its type; resets the statement.
    void load(sqlite3_stmt* st, int limit)
    {
        beginResetModel();
        rows_.clear();
        columns_ = sqlite3_column_count(st);
        while (int(rows_.size()) < limit && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QVariant> row(static_cast<size_t>(columns_));
            for (int c = 0; c < columns_; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row[size_t(c)] = qlonglong(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: row[size_t(c)] = sqlite3_column_double(st, c); break;
                case SQLITE_TEXT:
                    row[size_t(c)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                       sqlite3_column_bytes(st, c));
                    break;
                default: break;
                }
            }
            rows_.push_back(std::move(row));
        }
        sqlite3_reset(st);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const QVariant& v = rows_[size_t(index.row())][size_t(index.column())];
        return v.typeId() == QMetaType::Double ? QVariant(QString::number(v.toDouble(), 'f', 2)) : v;
    }

private:
    std::vector<std::vector<QVariant>> rows_;
    int columns_ = 0;
};

} // namespace bench
