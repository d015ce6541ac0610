#pragma once

#include <QHash>
#include <QString>
#include <QTableWidget>

namespace ui {

// A grid of text cells addressed the classic way: rows and columns count
// from 0 and include the fixed heading row and fixed first column, which
// stay in place while the rest scrolls (at most one of each). Cells are
// filled by code, never edited in place. Widths are given in twips.
//
//   grid.setShape(2, 9, 1, 1);              // 2 rows, 9 columns, fixed row and column
//   grid.setTextMatrix(0, 2, "Código");     // a heading
//   grid.setColWidthTwips(2, 1500);
//   grid.setCell(1, 2); grid.setText("00012");
class Grid : public QTableWidget {
    Q_OBJECT

public:
    explicit Grid(QWidget* parent = nullptr);

    // --- Shape ---
    // The grid takes this shape with every cell empty, headings included;
    // widths and alignments stay.
    void setShape(int rows, int cols, int fixedRows = 1, int fixedCols = 1);
    int rows() const { return rowCount() + fixedRows_; }
    int cols() const { return columnCount() + fixedCols_; }
    void setRows(int rows);           // keeps what stays; new rows are empty
    void setCols(int cols);
    int fixedRows() const { return fixedRows_; }
    int fixedCols() const { return fixedCols_; }
    void setFixedRows(int fixedRows); // 0 or 1; the total of rows stays
    void setFixedCols(int fixedCols); // 0 or 1

    // --- Cells ---
    QString textMatrix(int row, int col) const;   // "" outside the grid
    void setTextMatrix(int row, int col, const QString& text);
    // The current cell. It may be a fixed one when code puts it there;
    // the user moves it among the others.
    int cellRow() const;
    int cellCol() const;
    void setCellRow(int row);
    void setCellCol(int col);
    void setCell(int row, int col);
    QString text() const { return textMatrix(cellRow(), cellCol()); }
    void setText(const QString& text) { setTextMatrix(cellRow(), cellCol(), text); }

    // Adds a row whose cells are the tab-separated parts of `text`, before
    // row `row` (at the end when -1).
    void addItem(const QString& text, int row = -1);
    // Removes a row below the fixed ones.
    void removeItem(int row);
    // Empties every cell of a row.
    void clearRow(int row);

    // --- Looks ---
    void setColWidthTwips(int col, int twips);
    int colWidthTwips(int col) const;
    void setRowHeightTwips(int row, int twips);
    // Alignment of the cells of a column below the fixed rows (left and
    // vertically centred unless told otherwise).
    void setColAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment colAlignment(int col) const;
    // Alignment of the fixed cells of a column (headings centred unless told otherwise).
    void setFixedAlignment(int col, Qt::Alignment alignment);

signals:
    // The current cell moved, by the user or by code (grid row, column).
    void rowColChanged(int row, int col);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The item of a cell; when it has none and `newText` is given, a new
    // one holding that text.
    QTableWidgetItem* itemAt(int row, int col, const QString* newText);
    const QTableWidgetItem* itemAt(int row, int col) const;
    void applyAlignment(QTableWidgetItem* item, int row, int col) const;
    void syncHeaders();
    void reshape(int fixedRows, int fixedCols);

    int fixedRows_ = 0;
    int fixedCols_ = 0;
    int row_ = 0;
    int col_ = 0;
    bool moving_ = false;
    QString corner_;          // the heading of the fixed column, drawn in the corner
    QWidget* cornerButton_ = nullptr;
    QHash<int, Qt::Alignment> colAlign_;
    QHash<int, Qt::Alignment> fixedAlign_;
};

} // namespace ui
