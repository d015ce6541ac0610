#pragma once

#include "platform/data/value.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace data { class Recordset; }

namespace ui {

// Turns a field value into the text a grid column shows. The pt-BR formats
// ("Currency", "0000000#", "dd/mm/yyyy") plug in here.
using CellFormat = std::function<QString(const data::Value&)>;

// A read-only table model over a recordset: one column per field, one row
// per record. Records are read as the view asks for them, a batch at a
// time, by moving through the recordset, so a table-type recordset is never
// loaded whole. The model owns the recordset and alone moves it.
class RecordsetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int BatchSize = 256;

    explicit RecordsetModel(QObject* parent = nullptr);
    ~RecordsetModel() override;

    // Shows `recordset` from its first record; the columns follow its
    // fields, captioned with their names, in the default format.
    void setRecordset(data::Recordset&& recordset);
    void clear();
    bool hasRecordset() const { return rs_ != nullptr; }
    // Re-reads the records from the first (other workstations' changes
    // become visible); captions and formats stay.
    void refresh();
    // Reads every remaining record.
    void fetchAll();
    // True when every record has been read.
    bool atEnd() const { return atEnd_; }

    // --- Columns (unknown columns are ignored) ---
    void setCaption(int col, const QString& caption);
    QString caption(int col) const;
    void setFormat(int col, CellFormat format);
    void setAlignment(int col, Qt::Alignment alignment);
    QString fieldName(int col) const;

    // --- Cells of the records read so far ---
    data::Value value(int row, int col) const;   // Null outside
    QString text(int row, int col) const;        // formatted; "" outside

    // The default format: "" for Null, the value's own text otherwise.
    static QString defaultText(const data::Value& value);

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Column {
        QString field;
        QString caption;
        CellFormat format;
        std::optional<Qt::Alignment> alignment;
    };
    void readBatch(int count);

    std::unique_ptr<data::Recordset> rs_;
    std::vector<Column> columns_;
    std::vector<data::Values> rows_;
    bool started_ = false;
    bool atEnd_ = true;
};

// A read-only grid bound to a recordset (through RecordsetModel), with
// column captions, widths in twips, formats and alignments, and a signal
// when a column heading is clicked. Rows are picked whole.
class DataGrid : public QTableView {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);

    RecordsetModel* recordsetModel() const { return model_; }

    // Binds the grid to a new recordset; the columns follow its fields and
    // their settings start afresh.
    void setRecordset(data::Recordset&& recordset);
    void clear();
    void refresh();

    // One call per column: caption, width in twips (0 keeps it), format.
    void setColumn(int col, const QString& caption, int widthTwips = 0, CellFormat format = {});
    void setColumnCaption(int col, const QString& caption);
    void setColumnWidthTwips(int col, int twips);
    int columnWidthTwips(int col) const;
    void setColumnFormat(int col, CellFormat format);
    void setColumnAlignment(int col, Qt::Alignment alignment);

    // Records shown so far (all of them once atEnd()).
    int recordCount() const { return model_->rowCount(); }
    // The current row (-1 when none) and its cells.
    int currentRecord() const;
    void setCurrentRecord(int row);
    QString text(int col) const;          // formatted, as shown
    data::Value value(int col) const;
    QString cellText(int row, int col) const { return model_->text(row, col); }

signals:
    void headClicked(int col);

private:
    RecordsetModel* model_;
};

} // namespace ui
