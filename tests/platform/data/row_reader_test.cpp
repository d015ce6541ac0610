// Rows read one at a time, forward: the same values a recordset gives, in
// any order of the columns and only for those asked; the statement's lock
// held while rows remain and let go at the end or when the reader goes;
// clear errors past the end and for a column the statement lacks.

#include "fixture.h"

#include "platform/data/row_reader.h"
#include "platform/data/file/file_ops.h"
#include "support/engine_reach.h"

#include <QDate>
#include <QFile>
#include <iterator>
#include <sqlite3.h>

using data::Value;

namespace {

class RowReaderTest : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        addCustomer(1, QStringLiteral("Ana"), QStringLiteral("Santos"), 10.5);
        addCustomer(2, QStringLiteral("Bento"), QStringLiteral("São Paulo"), -3);
        db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Saldo) VALUES (3, 'Célia', 0)"));
        db_.execute(QStringLiteral("UPDATE CatFicha SET Nascimento = ?, Bloqueado = -1 WHERE Código = 2"),
                    {Value(QDate(1980, 2, 29))});
    }

    // True when another connection to the file can commit a write now.
    bool othersCanWrite()
    {
        const testing_support::EngineReach reach(path_);
        sqlite3* other = nullptr;
        sqlite3_open_v2(QFile::encodeName(path_).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(other, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        return rc == SQLITE_OK;
    }

    const QString sql_ = QStringLiteral(
        "SELECT Código, Nome, Cidade, Nascimento, Saldo, Bloqueado FROM CatFicha ORDER BY Código");
};

TEST_F(RowReaderTest, GivesTheValuesARecordsetGives)
{
    auto rs = db_.query(sql_);
    data::RowReader r = db_.read(sql_);
    EXPECT_EQ(r.columnCount(), 6);
    int rows = 0;
    for (; r.next(); rs.moveNext(), ++rows) {
        ASSERT_FALSE(rs.eof());
        // Backwards, and twice: a value read once is the same when read again.
        for (int c = r.columnCount() - 1; c >= 0; --c) {
            EXPECT_EQ(r.valueRef(c), rs.value(c)) << "linha " << rows << ", coluna " << c;
            EXPECT_EQ(r.value(c), rs.value(c));
        }
    }
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(r.hasCurrent());
    EXPECT_FALSE(r.next());
}

TEST_F(RowReaderTest, ColumnsAreReadByTheirFieldsKinds)
{
    data::RowReader r = db_.read(sql_ + QStringLiteral(" DESC"));
    ASSERT_TRUE(r.next());   // Célia: no city, no birth date, not blocked
    EXPECT_TRUE(r.valueRef(2).isNull());
    EXPECT_TRUE(r.valueRef(3).isNull());
    EXPECT_EQ(r.valueRef(5), Value(false));
    ASSERT_TRUE(r.next());   // Bento
    EXPECT_EQ(r.valueRef(1).toString(), QStringLiteral("Bento"));
    EXPECT_EQ(r.valueRef(2).toString(), QStringLiteral("São Paulo"));
    EXPECT_EQ(r.valueRef(3).toDate(), QDate(1980, 2, 29));
    EXPECT_EQ(r.valueRef(4).toDouble(), -3.0);
    EXPECT_EQ(r.valueRef(5), Value(true));
}

// A column's kind comes from its declared type, whatever its case and
// blanks; a column declared outside the layer goes by SQLite's affinity
// rules, and one with no rule by what it holds.
TEST_F(RowReaderTest, ColumnsAreReadByTheirDeclaredTypesWhoeverDeclaredThem)
{
    db_.execute(QStringLiteral("CREATE TABLE Avulsa (Sim yesno_int, Dia DateTime_Text, Vazio Text_ZL (8),"
                               " Nome varchar(20), Grande BIGINT, Preco double precision, Qualquer NUMERIC)"));
    db_.execute(QStringLiteral("INSERT INTO Avulsa VALUES (-1, '2024-03-05', '', '12', '7', 2.5, 3)"));
    data::RowReader r = db_.read(QStringLiteral("SELECT * FROM Avulsa"));
    ASSERT_TRUE(r.next());
    const Value esperados[] = {Value(true), Value(QDate(2024, 3, 5)), Value(QString()), Value(QStringLiteral("12")),
                               Value(7), Value(2.5), Value(3)};
    for (int c = 0; c < int(std::size(esperados)); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(r.valueRef(c), esperados[c]);
        EXPECT_EQ(r.valueRef(c).kind(), esperados[c].kind());
    }
}

TEST_F(RowReaderTest, BindsItsParameters)
{
    data::RowReader r = db_.read(QStringLiteral("SELECT Nome FROM CatFicha WHERE Saldo >= ? ORDER BY Nome"), {0});
    QStringList names;
    while (r.next())
        names << r.valueRef(0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ana"), QStringLiteral("Célia")}));
}

TEST_F(RowReaderTest, RefusesReadsWithoutARowAndUnknownColumns)
{
    data::RowReader r = db_.read(sql_);
    EXPECT_DATA_ERROR(data::err::NoCurrentRecord, r.valueRef(0));   // before the first row
    ASSERT_TRUE(r.next());
    EXPECT_DATA_ERROR(data::err::ItemNotFound, r.valueRef(6));
    EXPECT_DATA_ERROR(data::err::ItemNotFound, r.valueRef(-1));
    while (r.next()) {
    }
    EXPECT_DATA_ERROR(data::err::NoCurrentRecord, r.valueRef(0));   // past the last one
    data::RowReader empty;
    EXPECT_FALSE(empty.next());
    EXPECT_DATA_ERROR(data::err::NoCurrentRecord, empty.valueRef(0));
    // A reader moved away leaves one without rows behind.
    data::RowReader first = db_.read(sql_);
    ASSERT_TRUE(first.next());
    data::RowReader second(std::move(first));
    EXPECT_FALSE(first.hasCurrent());
    EXPECT_DATA_ERROR(data::err::NoCurrentRecord, first.valueRef(0));
    EXPECT_EQ(second.valueRef(1).toString(), QStringLiteral("Ana"));
}

TEST_F(RowReaderTest, RefusesStatementsThatWrite)
{
    EXPECT_THROW(db_.read(QStringLiteral("DELETE FROM CatFicha")), data::Error);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFicha")).toInt(), 3);
}

TEST_F(RowReaderTest, HoldsTheFileOnlyWhileRowsRemain)
{
    {
        data::RowReader r = db_.read(sql_);
        EXPECT_TRUE(othersCanWrite());   // not started yet
        ASSERT_TRUE(r.next());
        EXPECT_FALSE(othersCanWrite());
        ASSERT_TRUE(r.next());
        ASSERT_TRUE(r.next());
        EXPECT_FALSE(r.next());
        EXPECT_TRUE(othersCanWrite());   // ended with its rows
    }
    {
        data::RowReader r = db_.read(sql_);
        ASSERT_TRUE(r.next());
        EXPECT_FALSE(othersCanWrite());
        r = data::RowReader();   // dropped midway
        EXPECT_TRUE(othersCanWrite());
    }
}

TEST_F(RowReaderTest, OtherWorkGoesOnWhileReading)
{
    data::RowReader r = db_.read(sql_);
    ASSERT_TRUE(r.next());
    // Another read of the same statement, and a recordset, meanwhile.
    data::RowReader again = db_.read(sql_);
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.valueRef(1).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(db_.query(sql_).recordCount(), 3);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.valueRef(1).toString(), QStringLiteral("Bento"));
    // The file is not replaced under a read that is still running.
    EXPECT_THROW(data::compactDatabase(path_), data::Error);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.valueRef(1).toString(), QStringLiteral("Célia"));
    EXPECT_FALSE(r.next());
    again = data::RowReader();
    data::compactDatabase(path_);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFicha")).toInt(), 3);
}

} // namespace
