/*
 * Maps a grid whose rows and columns count the fixed ones onto a QTableWidget that doesn't count
 * them: the heading row and first column live in header items, the cell where they meet in
 * corner_, the rest in table items. Text goes through textMatrix and setTextMatrix, which rely on
 * itemAt to pick the place. row_ and col_ hold the current cell in grid numbers, since Qt's own
 * current cell cannot be a fixed one. Whenever rows or columns are added, syncHeaders must give
 * the new sections blank headings.
 */
#include "platform/ui/grid.h"

#include "platform/ui/twips.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStringList>

namespace ui {

namespace {
constexpr Qt::Alignment defaultCellAlignment = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment defaultFixedAlignment = Qt::AlignCenter;
} // namespace

Grid::Grid(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        h->setSectionsClickable(false);
        h->setHighlightSections(false);
        h->setSectionsMovable(false);
    }
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Qt reports table positions, so the fixed counts are added: with one fixed row and column,
    // its (0, 1) is grid cell (1, 2). A negative position means there is no current cell, and row_
    // and col_ then stay as they were.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int r, int c, int, int) {
        if (r < 0 || c < 0 || moving_)
            return;
        row_ = r + fixedRows_;
        col_ = c + fixedCols_;
        emit rowColChanged(row_, col_);
    });
    // The corner is where the fixed column's heading stands.
    cornerButton_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Without a corner button the corner text is still kept and read back, only not drawn; hence
    // the null checks wherever it is repainted.
    if (cornerButton_)
        cornerButton_->installEventFilter(this);
    setShape(2, 2, 1, 1);
}

void Grid::setShape(int rows, int cols, int fixedRows, int fixedCols)
{
    // A new shape starts empty: no cell, fixed or not, keeps its text.
    clear();
    corner_.clear();
    if (cornerButton_)
        cornerButton_->update();
    // The fixed counts must be set before the row and column counts, because rows() and cols() add
    // them to Qt's own. Asking for 2 rows with 1 fixed leaves rowCount() at 1 and rows() at 2.
    fixedRows_ = qBound(0, fixedRows, 1);
    fixedCols_ = qBound(0, fixedCols, 1);
    setRowCount(qMax(rows - fixedRows_, 0));
    setColumnCount(qMax(cols - fixedCols_, 0));
    horizontalHeader()->setVisible(fixedRows_ == 1);
    verticalHeader()->setVisible(fixedCols_ == 1);
    // The current cell becomes the first one that is not fixed, or the last row or column when all
    // are fixed: 1 row with 1 fixed gives row_ 0.
    row_ = qMin(fixedRows_, qMax(this->rows() - 1, 0));
    col_ = qMin(fixedCols_, qMax(this->cols() - 1, 0));
    syncHeaders();
}

void Grid::setRows(int rows)
{
    setRowCount(qMax(rows - fixedRows_, 0));
    row_ = qMin(row_, qMax(this->rows() - 1, 0));
    syncHeaders();
}

void Grid::setCols(int cols)
{
    setColumnCount(qMax(cols - fixedCols_, 0));
    col_ = qMin(col_, qMax(this->cols() - 1, 0));
    syncHeaders();
}

void Grid::setFixedRows(int fixedRows)
{
    reshape(qBound(0, fixedRows, 1), fixedCols_);
}

void Grid::setFixedCols(int fixedCols)
{
    reshape(fixedRows_, qBound(0, fixedCols, 1));
}

// Changes the fixed rows or columns, keeping every cell's text where it is.
void Grid::reshape(int fixedRows, int fixedCols)
{
    if (fixedRows == fixedRows_ && fixedCols == fixedCols_)
        return;
    // setShape empties the grid, so all texts are copied out first by grid position and written
    // back by it; setTextMatrix then finds each one's new home, be it header, corner or table. The
    // current cell is reset by setShape and not restored.
    const int r = rows(), c = cols();
    QList<QStringList> texts;
    for (int i = 0; i < r; ++i) {
        QStringList line;
        for (int j = 0; j < c; ++j)
            line << textMatrix(i, j);
        texts << line;
    }
    setShape(r, c, fixedRows, fixedCols);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            setTextMatrix(i, j, texts[i][j]);
}

// Fixed cells live in the headers; a header section without an item would
// show its number.
void Grid::syncHeaders()
{
    for (int c = 0; c < columnCount(); ++c)
        if (!horizontalHeaderItem(c)) {
            auto* item = new QTableWidgetItem;
            applyAlignment(item, 0, c + fixedCols_);
            setHorizontalHeaderItem(c, item);
        }
    for (int r = 0; r < rowCount(); ++r)
        if (!verticalHeaderItem(r)) {
            auto* item = new QTableWidgetItem;
            applyAlignment(item, r + fixedRows_, 0);
            setVerticalHeaderItem(r, item);
        }
}

const QTableWidgetItem* Grid::itemAt(int row, int col) const
{
    // With a null newText the other overload only looks the item up and creates nothing, which is
    // what makes the const_cast acceptable here.
    return const_cast<Grid*>(this)->itemAt(row, col, nullptr);
}

QTableWidgetItem* Grid::itemAt(int row, int col, const QString* newText)
{
    if (row < 0 || col < 0 || row >= rows() || col >= cols())
        return nullptr;
    const int r = row - fixedRows_, c = col - fixedCols_;
    if (r < 0 && c < 0)
        return nullptr;   // the corner
    // With one fixed row and column, cell (0, 2) is horizontal heading 1, cell (3, 0) is vertical
    // heading 2 and cell (3, 2) is table item (2, 1).
    QTableWidgetItem* it = r < 0 ? horizontalHeaderItem(c) : c < 0 ? verticalHeaderItem(r) : item(r, c);
    if (!it && newText) {
        // Made with its text, the item is set in one step: the model tells
        // its listeners of the cell once.
        it = new QTableWidgetItem(*newText);
        applyAlignment(it, row, col);
        if (r < 0)
            setHorizontalHeaderItem(c, it);
        else if (c < 0)
            setVerticalHeaderItem(r, it);
        else
            setItem(r, c, it);
    }
    return it;
}

void Grid::applyAlignment(QTableWidgetItem* item, int row, int col) const
{
    // Both alignment tables are keyed by grid column, fixed ones included, so they outlive a
    // change of shape and apply to items made later.
    const bool fixed = row < fixedRows_ || col < fixedCols_;
    const Qt::Alignment a = fixed ? fixedAlign_.value(col, defaultFixedAlignment)
                                  : colAlign_.value(col, defaultCellAlignment);
    item->setTextAlignment(a);
}

QString Grid::textMatrix(int row, int col) const
{
    if (row >= 0 && col >= 0 && row < fixedRows_ && col < fixedCols_)
        return corner_;
    const QTableWidgetItem* it = itemAt(row, col);
    return it ? it->text() : QString();
}

void Grid::setTextMatrix(int row, int col, const QString& text)
{
    if (row >= 0 && col >= 0 && row < fixedRows_ && col < fixedCols_) {
        corner_ = text;
        if (cornerButton_)
            cornerButton_->update();
        return;
    }
    QTableWidgetItem* it = itemAt(row, col, nullptr);
    if (it)
        it->setText(text);
    else
        itemAt(row, col, &text);
}

int Grid::cellRow() const
{
    return row_;
}

int Grid::cellCol() const
{
    return col_;
}

void Grid::setCell(int row, int col)
{
    if (row < 0 || col < 0 || row >= rows() || col >= cols())
        return;
    row_ = row;
    col_ = col;
    const int r = row - fixedRows_, c = col - fixedCols_;
    // A fixed cell has no place in Qt's table, so only row_ and col_ move to it and Qt's current
    // cell stays where it was.
    if (r >= 0 && c >= 0) {
        moving_ = true;   // rowColChanged is emitted once, below
        setCurrentCell(r, c);
        moving_ = false;
    }
    emit rowColChanged(row_, col_);
}

void Grid::setCellRow(int row)
{
    setCell(row, col_);
}

void Grid::setCellCol(int col)
{
    setCell(row_, col);
}

void Grid::addItem(const QString& text, int row)
{
    // A row among the fixed ones or past the end, -1 included, means the end. The number is
    // settled before insertRow, so it names the new row afterwards.
    if (row < fixedRows_ || row > rows())
        row = rows();
    insertRow(row - fixedRows_);
    syncHeaders();
    const QStringList parts = text.split(QLatin1Char('\t'));
    // The first part goes to column 0, the fixed one if there is one. Parts beyond the last column
    // are dropped, and columns without a part stay empty.
    for (int c = 0; c < parts.size() && c < cols(); ++c)
        setTextMatrix(row, c, parts[c]);
}

void Grid::removeItem(int row)
{
    if (row < fixedRows_ || row >= rows())
        return;
    removeRow(row - fixedRows_);
    // Removing the last row could leave row_ past the end: with 5 rows and row_ at 4, it drops to
    // 3.
    row_ = qMin(row_, qMax(rows() - 1, 0));
}

void Grid::clearRow(int row)
{
    // Cells already empty are skipped, because writing to one without an item would create it.
    for (int c = 0; c < cols(); ++c)
        if (!textMatrix(row, c).isEmpty())
            setTextMatrix(row, c, QString());
}

void Grid::setColWidthTwips(int col, int twips)
{
    const int px = twipsToPixels(twips);
    if (col < fixedCols_)
        verticalHeader()->setFixedWidth(px);
    else if (col < cols())
        setColumnWidth(col - fixedCols_, px);
}

int Grid::colWidthTwips(int col) const
{
    if (col < fixedCols_)
        return pixelsToTwips(verticalHeader()->width());
    return pixelsToTwips(columnWidth(col - fixedCols_));
}

void Grid::setRowHeightTwips(int row, int twips)
{
    const int px = twipsToPixels(twips);
    if (row < fixedRows_)
        horizontalHeader()->setFixedHeight(px);
    else if (row < rows())
        setRowHeight(row - fixedRows_, px);
}

void Grid::setColAlignment(int col, Qt::Alignment alignment)
{
    // Kept even when the column is fixed or does not exist yet: applyAlignment reads it for items
    // made later, and the loop below updates those already there.
    colAlign_.insert(col, alignment);
    const int c = col - fixedCols_;
    if (c < 0)
        return;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = item(r, c))
            it->setTextAlignment(alignment);
}

Qt::Alignment Grid::colAlignment(int col) const
{
    return colAlign_.value(col, defaultCellAlignment);
}

void Grid::setFixedAlignment(int col, Qt::Alignment alignment)
{
    fixedAlign_.insert(col, alignment);
    const int c = col - fixedCols_;
    // A scrolling column has one fixed cell, its heading; the fixed column has one in each row.
    if (fixedRows_ && c >= 0)
        if (QTableWidgetItem* it = horizontalHeaderItem(c))
            it->setTextAlignment(alignment);
    if (c < 0)
        for (int r = 0; r < rowCount(); ++r)
            if (QTableWidgetItem* it = verticalHeaderItem(r))
                it->setTextAlignment(alignment);
}

bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    // Only the corner's painting is taken over; the base class needs the other events. Returning
    // true below keeps the button from painting over the text.
    if (watched != cornerButton_ || event->type() != QEvent::Paint)
        return QTableWidget::eventFilter(watched, event);
    QPainter painter(cornerButton_);
    painter.setFont(horizontalHeader()->font());
    QStyleOptionHeader opt;
    opt.initFrom(cornerButton_);
    opt.fontMetrics = painter.fontMetrics();
    opt.rect = cornerButton_->rect();
    opt.position = QStyleOptionHeader::OnlyOneSection;
    opt.text = corner_;
    opt.textAlignment = defaultFixedAlignment;
    opt.state |= QStyle::State_Raised;
    cornerButton_->style()->drawControl(QStyle::CE_Header, &opt, &painter, cornerButton_);
    return true;
}

} // namespace ui
