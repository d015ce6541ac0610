/*
 * Runs the data grid and its recordset model against a real database file. A test first calls
 * createCustomers, which creates the CatFicha table that add and the queries need, then hands a
 * query result or an opened table to the grid. The checks read back through two routes: the model
 * for raw values and row counts, and the grid for displayed text and the current record. Batch
 * loading is tested on a model with no grid around it.
 */
#include "platform/ui/data_grid.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "support/temp_folder.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A database file in a fresh folder with a customer table of `count` rows:
// code i, name "Cliente i", balance i + 0.5.
class DataGridTest : public ::testing::Test {
protected:
    // The folder member is declared before db, so it exists when file() builds the path here.
    // Destruction runs the other way round: the database goes before its folder. Keep that
    // declaration order.
    DataGridTest() : db(data::Database::create(folder.file(QStringLiteral("DRAVIK.MDB")))) {}

    void createCustomers(int count)
    {
        using data::FieldType;
        data::TableDef t;
        t.name = QStringLiteral("CatFicha");
        t.fields = {
            data::field(QStringLiteral("Código"), FieldType::Long),
            data::textField(QStringLiteral("Nome"), 40),
            data::field(QStringLiteral("Saldo"), FieldType::Double),
        };
        t.indexes = {{QStringLiteral("iCódigo"), {{QStringLiteral("Código")}}, true},
                     {QStringLiteral("iNome"), {{QStringLiteral("Nome")}}, false}};
        db.createTable(t);
        // The inserts share one transaction. A count of 0 skips the loop and leaves an empty
        // table, which TableInIndexOrderAndRefresh uses.
        data::Transaction tr(db);
        for (int i = 1; i <= count; ++i)
            add(i, QStringLiteral("Cliente %1").arg(i, 4, 10, QLatin1Char('0')));
        tr.commit();
    }

    // Values are bound in the order of the column list. The balance follows from the code, so code
    // 1 gets 1.5, which has an exact binary form and a decimal part to display.
    void add(int code, const QString& name)
    {
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Saldo) VALUES (?, ?, ?)"),
                   {code, name, code + 0.5});
    }

    testing_support::TempFolder folder;
    data::Database db;
};

// Pads to five digits, so 2 becomes "00002"; a longer number is not cut.
QString code5(const data::Value& v)
{
    return QStringLiteral("%1").arg(v.toInt(), 5, 10, QLatin1Char('0'));
}

} // namespace

TEST_F(DataGridTest, ShowsTheRowsOfAQuery)
{
    createCustomers(3);
    ui::DataGrid grid;
    grid.setRecordset(db.query(QStringLiteral("SELECT Código, Nome, Saldo FROM CatFicha ORDER BY Código DESC")));

    auto* model = grid.recordsetModel();
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(model->atEnd());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    // Descending order puts code 3 in row 0 and code 1 in row 2, hence the balance of 1.5 two rows
    // further down.
    EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("Cliente 0003"));
    EXPECT_EQ(grid.cellText(2, 2), QStringLiteral("1,5"));   // pt-BR number text
    EXPECT_EQ(model->value(2, 0), data::Value(1));
    // Row 0 is current as soon as the recordset is set, with no click or selection, and text(0)
    // reads column 0 of that row.
    EXPECT_EQ(grid.currentRecord(), 0);
    EXPECT_EQ(grid.text(0), QStringLiteral("3"));
}

TEST_F(DataGridTest, ColumnCaptionsWidthsFormatsAndAlignment)
{
    createCustomers(2);
    ui::DataGrid grid;
    grid.setRecordset(db.query(QStringLiteral("SELECT Código, Nome, Saldo FROM CatFicha ORDER BY Código")));
    grid.setColumn(0, QStringLiteral("Código"), 900, code5);
    grid.setColumn(1, QStringLiteral("Nome do Cliente"), 4500);
    grid.setColumnFormat(2, [](const data::Value& v) { return QStringLiteral("R$ %1").arg(v.toString()); });

    auto* model = grid.recordsetModel();
    EXPECT_EQ(model->caption(1), QStringLiteral("Nome do Cliente"));
    // The caption replaces the heading alone; the name of the database field stays available
    // beside it.
    EXPECT_EQ(model->fieldName(1), QStringLiteral("Nome"));
    // Widths are given in twips and kept by Qt in pixels: at 15 twips to a pixel, 900 becomes 60.
    EXPECT_EQ(grid.columnWidth(0), 60);
    EXPECT_EQ(grid.columnWidthTwips(1), 4500);
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("00002"));
    EXPECT_EQ(grid.cellText(0, 2), QStringLiteral("R$ 1,5"));

    // Numbers to the right, text to the left, unless a column says otherwise.
    auto align = [&](int row, int col) { return model->data(model->index(row, col), Qt::TextAlignmentRole).value<Qt::Alignment>(); };
    EXPECT_TRUE(align(0, 0) & Qt::AlignRight);
    EXPECT_TRUE(align(0, 1) & Qt::AlignLeft);
    grid.setColumnAlignment(1, Qt::AlignCenter);
    // Exact equality here, not a flag test: a column's own alignment replaces the default
    // completely.
    EXPECT_EQ(align(0, 1), Qt::AlignCenter);
}

TEST_F(DataGridTest, ReadsLargeResultsABatchAtATime)
{
    // Two full batches and a remainder of 10 rows, so the last read is a partial one.
    const int n = ui::RecordsetModel::BatchSize * 2 + 10;
    createCustomers(n);
    ui::RecordsetModel model;
    model.setRecordset(db.openTable(QStringLiteral("CatFicha")));
    EXPECT_EQ(model.rowCount(), ui::RecordsetModel::BatchSize);
    EXPECT_TRUE(model.canFetchMore({}));
    // One call adds one batch; fetchAll then reads the remaining 10 rows.
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), ui::RecordsetModel::BatchSize * 2);
    model.fetchAll();
    EXPECT_EQ(model.rowCount(), n);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.text(n - 1, 1), QStringLiteral("Cliente %1").arg(n, 4, 10, QLatin1Char('0')));
}

TEST_F(DataGridTest, TableInIndexOrderAndRefresh)
{
    createCustomers(0);
    // Rows go in as Bruno, Carla, Ana, while code order is Carla, Bruno, Ana. Ana first and Carla
    // last can therefore come from the name index alone.
    add(2, QStringLiteral("Bruno"));
    add(1, QStringLiteral("Carla"));
    add(3, QStringLiteral("Ana"));
    auto table = db.openTable(QStringLiteral("CatFicha"));
    // The index is chosen before the move, because the table is not to be used here once the grid
    // has it.
    table.setIndex(QStringLiteral("iNome"));
    ui::DataGrid grid;
    grid.setRecordset(std::move(table));
    EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("Ana"));
    EXPECT_EQ(grid.cellText(2, 1), QStringLiteral("Carla"));

    // Added after the grid loaded its rows, so it takes the refresh to show it. "Aaron" sorts
    // before "Ana" and lands in row 0.
    add(4, QStringLiteral("Aaron"));
    grid.refresh();
    EXPECT_EQ(grid.recordCount(), 4);
    EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("Aaron"));
}

TEST_F(DataGridTest, EmptyResultAndClear)
{
    createCustomers(2);
    ui::DataGrid grid;
    grid.setRecordset(db.query(QStringLiteral("SELECT Código, Nome FROM CatFicha WHERE Código > ?"), {100}));
    EXPECT_EQ(grid.recordCount(), 0);
    // The columns come from the query and not from its rows, so an empty result still has two.
    // clear() removes those as well.
    EXPECT_EQ(grid.recordsetModel()->columnCount(), 2);
    EXPECT_EQ(grid.currentRecord(), -1);
    EXPECT_EQ(grid.text(0), QString());
    grid.clear();
    EXPECT_EQ(grid.recordsetModel()->columnCount(), 0);
    EXPECT_FALSE(grid.recordsetModel()->hasRecordset());
}

TEST_F(DataGridTest, HeadingClickGivesTheColumn)
{
    createCustomers(2);
    ui::DataGrid grid;
    grid.resize(600, 300);
    grid.setRecordset(db.query(QStringLiteral("SELECT Código, Nome FROM CatFicha")));
    grid.show();
    QSignalSpy clicked(&grid, &ui::DataGrid::headClicked);
    QHeaderView* header = grid.horizontalHeader();
    // The point lies 5 pixels inside the second section. It is in viewport coordinates, which is
    // why the click goes to the header's viewport.
    const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(grid.recordsetModel()->value(0, 0), data::Value(1));   // no sorting of its own
}
