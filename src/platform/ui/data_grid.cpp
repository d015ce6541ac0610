/*
 * Shows a database recordset in a read-only table, copying its records into memory in batches as
 * the view asks for more. DataGrid passes its calls on to a RecordsetModel, which holds the
 * recordset, the column settings and the rows copied so far; cells are drawn from those rows, not
 * from the recordset's cursor. Setting a recordset builds the columns anew, so captions, formats
 * and alignments must be set after it, while refresh keeps them.
 */
#include "platform/ui/data_grid.h"

#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/twips.h"

#include <QHeaderView>

namespace ui {

// --- RecordsetModel ---

RecordsetModel::RecordsetModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordsetModel::~RecordsetModel() = default;

void RecordsetModel::setRecordset(data::Recordset&& recordset)
{
    beginResetModel();
    rs_ = std::make_unique<data::Recordset>(std::move(recordset));
    columns_.clear();
    rows_.clear();
    const int n = rs_->isOpen() ? rs_->fieldCount() : 0;
    for (int i = 0; i < n; ++i) {
        const QString name = rs_->fieldName(i);
        // The field name serves as the caption until setCaption replaces it.
        columns_.push_back({name, name, {}, {}});
    }
    started_ = false;
    // A closed recordset counts as fully read, with no columns, so nothing later tries to read
    // from it.
    atEnd_ = !rs_->isOpen();
    endResetModel();
    // The first rows are read after the reset has ended, because readBatch announces them with
    // beginInsertRows, which must not run inside a reset.
    readBatch(BatchSize);
}

void RecordsetModel::clear()
{
    beginResetModel();
    rs_.reset();
    columns_.clear();
    rows_.clear();
    started_ = false;
    atEnd_ = true;
    endResetModel();
}

void RecordsetModel::refresh()
{
    if (!rs_ || !rs_->isOpen())
        return;
    // columns_ is left alone, so the captions, formats and alignments survive; they go by position
    // and so rely on the fields coming back in the same order.
    beginResetModel();
    rs_->refresh();
    rows_.clear();
    started_ = false;
    atEnd_ = false;
    endResetModel();
    readBatch(BatchSize);
}

void RecordsetModel::fetchAll()
{
    // A batch comes back short only when the recordset has ended, so this stops at the last
    // record. It holds the whole result in memory.
    while (!atEnd_)
        readBatch(BatchSize);
}

void RecordsetModel::readBatch(int count)
{
    if (atEnd_ || !rs_)
        return;
    // The cursor is placed on the first record at the first batch; later batches go on from where
    // the last one stopped. Both bof and eof true means there are no records, so moveFirst is not
    // tried.
    if (!started_) {
        started_ = true;
        if (rs_->bof() && rs_->eof()) {
            atEnd_ = true;
            return;
        }
        rs_->moveFirst();
    }
    std::vector<data::Values> batch;
    const int fields = int(columns_.size());
    // The limit counts rows kept, not records visited: with count 3 and the second of four records
    // deleted, the first, third and fourth are read in one batch.
    while (int(batch.size()) < count && !rs_->eof()) {
        try {
            // The row joins the batch only when complete, so a record that fails halfway through
            // its fields leaves no partial row.
            data::Values row;
            row.reserve(fields);
            for (int i = 0; i < fields; ++i)
                row.push_back(rs_->value(i));
            batch.push_back(std::move(row));
        } catch (const data::Error& e) {
            // A record another workstation deleted meanwhile is left out.
            if (e.number() != data::err::RecordDeleted && e.number() != data::err::NoCurrentRecord)
                throw;
        }
        rs_->moveNext();
    }
    // Set before the rows are announced, so that a view asking canFetchMore during the insert gets
    // the right answer.
    atEnd_ = rs_->eof();
    if (batch.empty())
        return;
    const int first = int(rows_.size());
    // Qt takes the last row inclusively: with 50 rows held and 20 read, rows 50 to 69 are
    // announced.
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    for (auto& row : batch)
        rows_.push_back(std::move(row));
    endInsertRows();
}

void RecordsetModel::setCaption(int col, const QString& caption)
{
    if (col < 0 || col >= int(columns_.size()))
        return;
    columns_[col].caption = caption;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

QString RecordsetModel::caption(int col) const
{
    return col >= 0 && col < int(columns_.size()) ? columns_[col].caption : QString();
}

QString RecordsetModel::fieldName(int col) const
{
    return col >= 0 && col < int(columns_.size()) ? columns_[col].field : QString();
}

void RecordsetModel::setFormat(int col, CellFormat format)
{
    if (col < 0 || col >= int(columns_.size()))
        return;
    columns_[col].format = std::move(format);
    // No roles are named, which means anything may have changed, so listeners that measure the
    // cell texts read them again.
    if (!rows_.empty())
        emit dataChanged(index(0, col), index(int(rows_.size()) - 1, col));
}

void RecordsetModel::setAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= int(columns_.size()))
        return;
    columns_[col].alignment = alignment;
    if (!rows_.empty())
        emit dataChanged(index(0, col), index(int(rows_.size()) - 1, col), {Qt::TextAlignmentRole});
}

data::Value RecordsetModel::value(int row, int col) const
{
    if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= int(columns_.size()))
        return {};
    return rows_[row][col];
}

QString RecordsetModel::defaultText(const data::Value& value)
{
    return value.isNull() ? QString() : value.toString();
}

QString RecordsetModel::text(int row, int col) const
{
    if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= int(columns_.size()))
        return {};
    // A column's own format also receives null values and must cope with them; only defaultText
    // turns null into an empty text.
    const auto& format = columns_[col].format;
    const data::Value& v = rows_[row][col];
    return format ? format(v) : defaultText(v);
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        if (const auto& a = columns_[index.column()].alignment)
            return QVariant::fromValue(*a);
        // Without an alignment of its own, each cell goes by the kind of its value, not by the
        // field's type: whole and floating numbers to the right, the rest to the left.
        const auto kind = value(index.row(), index.column()).kind();
        const bool number = kind == data::Value::Kind::Int || kind == data::Value::Kind::Double;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return caption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RecordsetModel::canFetchMore(const QModelIndex& parent) const
{
    // Views call this to decide whether to call fetchMore, as when the user scrolls to the end.
    return !parent.isValid() && !atEnd_;
}

void RecordsetModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        readBatch(BatchSize);
}

// --- DataGrid ---

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new RecordsetModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    // Heading clicks are only reported, through headClicked; with sorting off, the rows stay in
    // the recordset's order.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::headClicked);
}

void DataGrid::setRecordset(data::Recordset&& recordset)
{
    model_->setRecordset(std::move(recordset));
    // The reset dropped the current cell, so the first record is made current; with no rows,
    // currentRecord() stays at -1.
    if (model_->rowCount() > 0)
        setCurrentRecord(0);
}

void DataGrid::clear()
{
    model_->clear();
}

void DataGrid::refresh()
{
    model_->refresh();
    if (model_->rowCount() > 0)
        setCurrentRecord(0);
}

void DataGrid::setColumn(int col, const QString& caption, int widthTwips, CellFormat format)
{
    setColumnCaption(col, caption);
    // A width of zero or less, or an empty format, leaves what the column already has.
    if (widthTwips > 0)
        setColumnWidthTwips(col, widthTwips);
    if (format)
        setColumnFormat(col, std::move(format));
}

void DataGrid::setColumnCaption(int col, const QString& caption)
{
    model_->setCaption(col, caption);
}

void DataGrid::setColumnWidthTwips(int col, int twips)
{
    setColumnWidth(col, twipsToPixels(twips));
}

int DataGrid::columnWidthTwips(int col) const
{
    return pixelsToTwips(columnWidth(col));
}

void DataGrid::setColumnFormat(int col, CellFormat format)
{
    model_->setFormat(col, std::move(format));
}

void DataGrid::setColumnAlignment(int col, Qt::Alignment alignment)
{
    model_->setAlignment(col, alignment);
}

int DataGrid::currentRecord() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRecord(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // With no current cell the column is -1, raised here to 0; otherwise the move between records
    // keeps the column.
    const int col = qMax(currentIndex().column(), 0);
    setCurrentIndex(model_->index(row, col));
}

QString DataGrid::text(int col) const
{
    // With no current record the row passed is -1, which the model's range check answers with an
    // empty text.
    return model_->text(currentRecord(), col);
}

data::Value DataGrid::value(int col) const
{
    return model_->value(currentRecord(), col);
}

} // namespace ui
