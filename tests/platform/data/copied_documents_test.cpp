// A statement that joins a large table's documents (a header with its
// lines) and groups or sorts the whole result reads them a slice at a time
// into private copies, each document's header and lines together: another
// workstation's save goes through between two slices, and each document
// of the result is whole, as it stood at one moment.

#include "staging_fixture.h"
#include "support/engine_reach.h"

#include <QFile>
#include <QMap>
#include <chrono>
#include <sqlite3.h>

using data::Value;

namespace {

constexpr int kHeaders = 6'000;       // documents 5991 to 6000 have no lines
constexpr int kWithLines = 5'990;     // four lines each, spread over the whole table
constexpr int kNoDocument = 50;       // lines with no document number
constexpr int kNoHeader = 10;         // lines of documents 7000 to 7009, which have no header

// True when no connection (of this process or another) holds any lock on
// the file at `path`: a connection of its own takes the file whole at once,
// without waiting, and lets it go.
bool fileIsFree(const QString& path)
{
    const testing_support::EngineReach reach(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const bool free = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return free;
}

struct DocumentSeen {
    Value store;
    int lines = 0;
    double sum = 0;
};

} // namespace

class CopiedDocuments : public StagingTest {
protected:
    void SetUp() override
    {
        using data::FieldType;
        data::TableDef headers;
        headers.name = QStringLiteral("Cab");
        headers.fields = {data::field(QStringLiteral("Doc"), FieldType::Long),
                          data::field(QStringLiteral("Loja"), FieldType::Long)};
        headers.indexes = {{QStringLiteral("iDoc"), {{QStringLiteral("Doc")}}, true}};
        db_.createTable(headers);
        data::TableDef lines;
        lines.name = QStringLiteral("Linhas");
        lines.fields = {data::field(QStringLiteral("Doc"), FieldType::Long),
                        data::field(QStringLiteral("Linha"), FieldType::Long),
                        data::field(QStringLiteral("Valor"), FieldType::Double),
                        data::textField(QStringLiteral("Texto"), 30)};
        lines.indexes = {{QStringLiteral("iDocLinha"), {{QStringLiteral("Doc")}, {QStringLiteral("Linha")}}, false}};
        db_.createTable(lines);
        data::TableDef stores;
        stores.name = QStringLiteral("Lojas");
        stores.fields = {data::field(QStringLiteral("Código"), FieldType::Long),
                         data::textField(QStringLiteral("Nome"), 30)};
        stores.indexes = {{QStringLiteral("iCódigo"), {{QStringLiteral("Código")}}, true}};
        db_.createTable(stores);

        db_.execute(QStringLiteral("INSERT INTO Lojas VALUES (1, 'Central'), (2, 'Filial'), (3, 'Praia')"));
        // Store 1 to 3, and none for one document in 101.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Cab SELECT i, CASE WHEN i % 101 = 0 THEN NULL ELSE i % 3 + 1 END FROM k"),
                    {kHeaders});
        // Line i belongs to document i % 5990 + 1; the first line of every
        // 97th document has no value.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Linhas SELECT i % ?2 + 1, (i - 1) / ?2 + 1, "
                                   "CASE WHEN (i % ?2 + 1) % 97 = 0 AND i <= ?2 THEN NULL ELSE 1 END, "
                                   "printf('linha %06d', i) FROM k"),
                    {4 * kWithLines, kWithLines});
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Linhas SELECT NULL, 1, 1, printf('sem documento %03d', i) FROM k"),
                    {kNoDocument});
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Linhas SELECT 6999 + i, 1, 3, printf('sem cabeçalho %03d', i) FROM k"),
                    {kNoHeader});

        StagingTest::SetUp();
    }

    // The current row of `rs` as its values' text.
    static QString rowText(data::Recordset& rs)
    {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << rs.value(i).debugText();
        return values.join(QLatin1Char('|'));
    }

    // Every row of `sql`, each as its values' text.
    QStringList rowsOf(const QString& sql, const data::Values& params = {})
    {
        QStringList rows;
        for (auto rs = db_.query(sql, params); !rs.eof(); rs.moveNext())
            rows << rowText(rs);
        return rows;
    }

};

// At the second pause between slices the other workstation changes three
// documents (headers and lines, one transaction: a line added, every line's
// value and the store changed) spread over the whole range of numbers, and
// adds a document numbered past all the others. The file is free at every
// pause and the save goes through while the statement runs; each changed
// document is counted whole, all as before the save or all as after it;
// the document added after the copy began is left out of what the copy
// read (a walk that reads the rest again later may show it, whole).
TEST_F(CopiedDocuments, AnotherWorkstationSavesWhileAJoinGroupsOrSortsAndEachDocumentStaysWhole)
{
    enum class Kind { PerDocument, Sorted, Totals };
    struct Case {
        const char* sql;
        Kind kind;
    };
    const Case cases[] = {
        {"SELECT Cab.Doc, Cab.Loja, count(Linhas.Doc) AS Linhas, sum(Linhas.Valor) AS Soma FROM Cab "
         "LEFT JOIN Linhas ON Cab.Doc = Linhas.Doc GROUP BY Cab.Doc, Cab.Loja ORDER BY Cab.Doc",
         Kind::PerDocument},
        // Few enough rows to be read whole by the first read.
        {"SELECT Linhas.Doc, Cab.Loja, Linhas.Valor FROM Linhas JOIN Cab ON Linhas.Doc = Cab.Doc "
         "WHERE Linhas.Doc % 1000 IN (1, 2, 990) ORDER BY Linhas.Texto DESC",
         Kind::Sorted},
        {"SELECT count(*) AS Linhas, sum(Linhas.Valor) AS Soma, count(DISTINCT Cab.Doc) AS Docs "
         "FROM Cab JOIN Linhas USING (Doc)",
         Kind::Totals},
    };
    const QList<int> changed{2, 3001, 5990};
    const QStringList save{
        QStringLiteral("begin"),
        QStringLiteral("exec UPDATE Linhas SET Valor = 2 WHERE Doc IN (2, 3001, 5990)"),
        QStringLiteral("exec INSERT INTO Linhas (Doc, Linha, Valor, Texto) VALUES (2, 5, 2, 'nova 2'), "
                       "(3001, 5, 2, 'nova 3001'), (5990, 5, 2, 'nova 5990')"),
        QStringLiteral("exec UPDATE Cab SET Loja = 9 WHERE Doc IN (2, 3001, 5990)"),
        QStringLiteral("exec INSERT INTO Cab (Doc, Loja) VALUES (8000, 1)"),
        QStringLiteral("exec INSERT INTO Linhas (Doc, Linha, Valor, Texto) VALUES (8000, 1, 1, 'nova 8000 1'), "
                       "(8000, 2, 1, 'nova 8000 2'), (8000, 3, 1, 'nova 8000 3'), (8000, 4, 1, 'nova 8000 4')"),
        QStringLiteral("commit"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        // The totals as the file stands before the save.
        const QStringList before = c.kind == Kind::Totals ? rowsOf(QStringLiteral("SELECT  ") + sql.mid(7))
                                                          : QStringList();
        int pauses = 0;
        int freeAtPause = 0;
        QStringList events;
        betweenSlices = [&] {
            ++pauses;
            if (fileIsFree(path_))
                ++freeAtPause;
            if (pauses == 2)
                for (const QString& command : save)
                    events << peer_.send(command);
        };
        auto rs = db_.query(sql);
        events << QStringLiteral("read");
        betweenSlices = nullptr;
        EXPECT_GE(pauses, 3);
        EXPECT_EQ(freeAtPause, pauses);
        QStringList expected(save.size(), QStringLiteral("ok"));
        expected << QStringLiteral("read");
        EXPECT_EQ(events, expected);

        if (c.kind == Kind::Totals) {
            ASSERT_TRUE(rs.hasCurrent());
            ASSERT_EQ(before.size(), 1);
            const QStringList was = before.front().split(QLatin1Char('|'));
            const qint64 added = rs.value(0).toInt() - was[0].toLongLong();
            // Each changed document adds a line of 2 and its four values
            // rise by one each (a sum over them: 2 + 4 more); document
            // 8000 is left out.
            EXPECT_TRUE(added >= 0 && added <= 3) << added;
            EXPECT_EQ(rs.value(1).toDouble() - was[1].toDouble(), 6.0 * double(added));
            EXPECT_EQ(rs.value(2).toInt(), was[2].toLongLong());
        } else {
            QMap<qint64, DocumentSeen> seen;
            for (; !rs.eof(); rs.moveNext()) {
                const qint64 doc = rs.value(0).toInt();
                if (!changed.contains(int(doc)) && doc != 8000)
                    continue;
                DocumentSeen& d = seen[doc];
                if (c.kind == Kind::PerDocument) {
                    d.store = rs.value(1);
                    d.lines = int(rs.value(2).toInt());
                    d.sum = rs.value(3).toDouble();
                } else {
                    if (d.lines > 0)
                        EXPECT_EQ(rs.value(1), d.store) << doc;
                    d.store = rs.value(1);
                    ++d.lines;
                    d.sum += rs.value(2).toDouble();
                }
            }
            for (int doc : changed) {
                SCOPED_TRACE(doc);
                const DocumentSeen d = seen.value(doc);
                const bool old = d.store == Value(doc % 3 + 1) && d.lines == 4 && d.sum == 4;
                const bool saved = d.store == Value(9) && d.lines == 5 && d.sum == 10;
                EXPECT_TRUE(old || saved) << d.store.debugText().toStdString() << " " << d.lines << " " << d.sum;
            }
            if (seen.contains(8000)) {
                EXPECT_EQ(seen.value(8000).lines, 4);
                EXPECT_EQ(seen.value(8000).sum, 4);
            }
        }

        db_.execute(QStringLiteral("DELETE FROM Linhas WHERE Doc = 8000 OR Texto LIKE 'nova %'"));
        db_.execute(QStringLiteral("DELETE FROM Cab WHERE Doc = 8000"));
        db_.execute(QStringLiteral("UPDATE Linhas SET Valor = 1 WHERE Doc IN (2, 3001, 5990)"));
        db_.execute(QStringLiteral("UPDATE Cab SET Loja = Doc % 3 + 1 WHERE Doc IN (2, 3001, 5990)"));
    }
}

// With nobody else writing, a join read over the copies gives the rows the
// statement gives when run directly, in the same order: groupings, sorts,
// sums, headers with no lines, lines with no header or no number, a small
// table joined by another column, common table expressions, parameters, a
// table joined to itself, and conditions on the first table alone, on the
// others, on a table joined by LEFT.
TEST_F(CopiedDocuments, AJoinReadOverTheCopiesGivesWhatItGivesRunDirectly)
{
    struct Case {
        const char* sql;
        data::Values params;
    };
    const Case cases[] = {
        {"SELECT Lojas.Nome, count(*) AS Linhas, sum(Linhas.Valor) AS Soma FROM Cab JOIN Linhas ON Linhas.Doc = Cab.Doc "
         "LEFT JOIN Lojas ON Cab.Loja = Lojas.Código GROUP BY Lojas.Nome ORDER BY Lojas.Nome",
         {}},
        {"SELECT Cab.Doc, Linhas.Linha, Linhas.Valor, Cab.Loja FROM Cab JOIN Linhas ON Cab.Doc = Linhas.Doc "
         "ORDER BY Linhas.Texto DESC",
         {}},
        {"SELECT count(*), sum(Linhas.Valor), min(Cab.Loja), max(Linhas.Texto) FROM Linhas JOIN Cab USING (Doc)", {}},
        {"SELECT Cab.Doc, count(Linhas.Doc) AS Linhas, total(Linhas.Valor) AS Soma FROM Cab "
         "LEFT JOIN Linhas ON Cab.Doc = Linhas.Doc GROUP BY Cab.Doc ORDER BY Linhas, Cab.Doc",
         {}},
        {"SELECT Linhas.Doc, Cab.Loja, sum(Linhas.Valor) AS Soma, count(*) AS N FROM Linhas "
         "LEFT JOIN Cab ON Linhas.Doc = Cab.Doc WHERE Cab.Doc IS NULL OR Linhas.Valor IS NULL OR Cab.Loja IS NULL "
         "GROUP BY Linhas.Doc, Cab.Loja ORDER BY Linhas.Doc",
         {}},
        {"WITH t AS (SELECT Cab.Loja AS Loja, sum(Linhas.Valor) AS Soma FROM Cab JOIN Linhas ON Cab.Doc = Linhas.Doc "
         "WHERE Linhas.Linha >= ? GROUP BY Cab.Loja) "
         "SELECT Loja, Soma, Soma * 100.0 / (SELECT sum(Valor) FROM Linhas WHERE Linha >= ?) AS Parte FROM t "
         "ORDER BY Loja",
         {2, 2}},
        {"SELECT a.Linha, count(*) AS Pares FROM Linhas a JOIN Linhas AS b ON a.Doc = b.Doc GROUP BY a.Linha "
         "ORDER BY a.Linha",
         {}},
        {"SELECT Cab.Loja, count(*), sum(Linhas.Valor) FROM Cab JOIN Linhas ON Linhas.Doc = Cab.Doc "
         "WHERE Cab.Doc BETWEEN ? AND ? AND Cab.Loja <> ? AND Linhas.Linha < 4 GROUP BY Cab.Loja ORDER BY Cab.Loja",
         {100, 4000, 2}},
        {"SELECT c.Doc, count(l.Doc), total(l.Valor) FROM Cab AS c LEFT JOIN Linhas l ON l.Doc = c.Doc "
         "WHERE c.Loja = ? OR c.Loja IS NULL GROUP BY c.Doc ORDER BY c.Doc",
         {1}},
        {"SELECT Linhas.Doc, Cab.Loja, Linhas.Valor FROM Linhas LEFT JOIN Cab ON Cab.Doc = Linhas.Doc "
         "WHERE Linhas.Linha = ? AND Linhas.Texto LIKE '%1' ORDER BY Linhas.Texto",
         {1}},
        {"SELECT Linhas.Doc, count(*) FROM Linhas LEFT JOIN Cab ON Cab.Doc = Linhas.Doc "
         "WHERE Cab.Loja = 2 OR Cab.Loja IS NULL GROUP BY Linhas.Doc ORDER BY Linhas.Doc",
         {}},
        {"SELECT Linhas.Doc, Lojas.Nome, sum(Linhas.Valor) AS Soma FROM Linhas LEFT JOIN Cab ON Linhas.Doc = Cab.Doc "
         "LEFT JOIN Lojas ON Cab.Loja = Lojas.Código WHERE Cab.Loja = ? AND Cab.Doc > ? "
         "GROUP BY Linhas.Doc, Lojas.Nome ORDER BY Soma DESC, Linhas.Doc",
         {3, 2000}},
        {"SELECT Cab.Loja, Linhas.Linha, count(*), sum(Linhas.Valor) FROM Cab JOIN Linhas ON Linhas.Doc = Cab.Doc "
         "WHERE Cab.Loja <> ? GROUP BY Cab.Loja, Linhas.Linha ORDER BY Cab.Loja, Linhas.Linha",
         {1}},
        {"SELECT l.*, c.Loja FROM Cab c JOIN Linhas l ON l.Doc = c.Doc WHERE c.Loja = ? ORDER BY l.Texto", {2}},
        {"SELECT c.Doc, l.rowid, l.Linha FROM Cab c JOIN Linhas l ON l.Doc = c.Doc WHERE c.Loja = ? ORDER BY l.Texto",
         {3}},
    };
    const auto hours = std::chrono::microseconds(std::chrono::hours(1));
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        data::detail::stagingDirectLimit = hours;
        slices = 0;
        const QStringList direct = rowsOf(sql, c.params);
        EXPECT_EQ(slices, 0);
        ASSERT_FALSE(direct.isEmpty());

        // The same statement as a text not seen before, stopped at once.
        data::detail::stagingDirectLimit = std::chrono::microseconds(0);
        const qsizetype space = sql.indexOf(QLatin1Char(' '));
        const QStringList copied = rowsOf(sql.left(space) + QLatin1Char(' ') + sql.mid(space), c.params);
        EXPECT_GT(slices, 0);
        EXPECT_EQ(copied, direct);
    }
}

// A large table joined by a column that is not its document number (nor
// the other table's) cannot be copied a document at a time: the statement
// runs directly, as it is.
TEST_F(CopiedDocuments, AJoinByOtherColumnsOfALargeTableRunsAsItIs)
{
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    const QStringList rows = rowsOf(QStringLiteral(
        "SELECT a.Linha, count(*) FROM Linhas a JOIN Linhas b ON a.Texto = b.Texto GROUP BY a.Linha ORDER BY a.Linha"));
    EXPECT_EQ(rows.size(), 4);
    EXPECT_EQ(slices, 0);
}

// A join sorted by a column of one document table whose row is in every
// row of the result: its first page comes from a copy of only the
// documents whose rows can come first (each whole, a header with all its
// lines), and its rows, read forward to the end and back, are those the
// statement gives run directly.
TEST_F(CopiedDocuments, TheFirstPageOfAJoinSortedByOneTablesColumnCopiesOnlyTheDocumentsThatCanComeFirst)
{
    struct Case {
        const char* sql;
        bool fewer;   // the first rows lie in a part of the documents
    };
    const Case cases[] = {
        {"SELECT Cab.Doc, Linhas.Linha, Linhas.Valor, Cab.Loja FROM Cab JOIN Linhas ON Cab.Doc = Linhas.Doc "
         "ORDER BY Cab.Loja DESC, Linhas.Texto",
         true},
        // The documents with no store come first, their lines apart
        // among one another (by their text): the result is read whole at
        // once, so that no document can show partly as the first read
        // found it and partly as the walk's read does.
        {"SELECT c.Doc, c.Loja, l.Linha, l.Valor FROM Cab c JOIN Linhas l USING (Doc) WHERE l.Linha < 4 "
         "ORDER BY c.Loja, l.Texto",
         false},
        {"SELECT a.Doc, a.Linha, b.Linha, b.Texto FROM Linhas a JOIN Linhas b ON b.Doc = a.Doc "
         "ORDER BY b.Texto, a.Linha",
         true},
        // Lines with no number and lines with no header come first, then
        // a line of nearly every document.
        {"SELECT Linhas.Doc, Linhas.Texto, Cab.Loja FROM Linhas LEFT JOIN Cab ON Cab.Doc = Linhas.Doc "
         "ORDER BY Linhas.Texto DESC, Linhas.Linha",
         false},
    };
    // The documents in the copy of each table, by the table's number of rows.
    auto copiedDocuments = [&] {
        QStringList counts;
        for (const QString& copy : copyTables())
            counts << rowsOf(QStringLiteral("SELECT count(DISTINCT Doc) FROM temp.\"%1\"").arg(copy)).front();
        return counts;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        data::detail::stagingDirectLimit = std::chrono::microseconds(std::chrono::hours(1));
        const QStringList direct = rowsOf(sql);
        ASSERT_GT(direct.size(), 1000);

        data::detail::stagingDirectLimit = std::chrono::microseconds(0);
        auto rs = db_.query(sql);
        const QStringList first = copiedDocuments();
        ASSERT_FALSE(first.isEmpty());
        QStringList rows;
        auto row = [&] { return rowText(rs); };
        for (; !rs.eof(); rs.moveNext())
            rows << row();
        const QStringList whole = copiedDocuments();
        ASSERT_EQ(first.size(), whole.size());
        for (qsizetype i = 0; c.fewer && i < first.size(); ++i)
            EXPECT_LT(first[i].toLongLong() * 2, whole[i].toLongLong()) << first[i].toStdString();
        EXPECT_EQ(rows, direct);

        QStringList back;
        rs.moveLast();
        for (; !rs.bof(); rs.movePrevious())
            back.prepend(row());
        EXPECT_EQ(back, direct);
    }
}

// A grouped join read over the copies gives every group before its first
// row; a result that memory keeps whole (here 600 groups, more than a
// list's first page) is copied once and read once for a walk over all of
// it, forward and back.
TEST_F(CopiedDocuments, AGroupedJoinThatFitsInMemoryIsCopiedOnceForAWalkOverAllOfIt)
{
    const QString sql = QStringLiteral("SELECT Cab.Doc % 600 AS Grupo, count(*), sum(Linhas.Valor) FROM Cab "
                                       "JOIN Linhas ON Cab.Doc = Linhas.Doc GROUP BY Cab.Doc % 600 ORDER BY 1");
    data::detail::stagingDirectLimit = std::chrono::microseconds(std::chrono::hours(1));
    const QStringList direct = rowsOf(sql);
    ASSERT_EQ(direct.size(), 600);

    data::detail::stagingDirectLimit = std::chrono::microseconds(0);
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    auto rs = db_.query(sql);
    const int firstPage = slices;
    ASSERT_GT(firstPage, 0);
    QStringList rows, back;
    auto row = [&] { return rowText(rs); };
    for (; !rs.eof(); rs.moveNext())
        rows << row();
    rs.moveLast();
    for (; !rs.bof(); rs.movePrevious())
        back.prepend(row());
    EXPECT_EQ(rows, direct);
    EXPECT_EQ(back, direct);
    EXPECT_EQ(slices, firstPage);
}

// A select list that takes all of a common table expression's columns
// ("g.*") needs no more of the tables than the statement names: their
// copies hold those fields alone; one that takes all of a table's ("l.*",
// "*") has every field of it copied. Each gives the rows it gives run
// directly.
TEST_F(CopiedDocuments, AJoinCopiesTheFieldsItReadsAndAllOfATableItTakesWhole)
{
    struct Case {
        const char* sql;
        bool textCopied;   // the lines' Texto, which no condition or column names
    };
    const Case cases[] = {
        {"WITH g AS (SELECT Cab.Loja AS Loja, Linhas.Linha AS Linha, sum(Linhas.Valor) AS Soma FROM Cab "
         "JOIN Linhas ON Cab.Doc = Linhas.Doc GROUP BY Cab.Loja, Linhas.Linha), "
         "r AS (SELECT g.*, RANK() OVER (ORDER BY Soma DESC) AS Posicao FROM g) "
         "SELECT r.* FROM r WHERE Posicao <= 10 ORDER BY Loja, Linha",
         false},
        {"SELECT l.*, c.Loja FROM Cab c JOIN Linhas l ON c.Doc = l.Doc WHERE l.Linha = 2 ORDER BY l.Valor, l.Doc", true},
        {"SELECT count(*), max(x.Doc) FROM (SELECT * FROM Cab JOIN Linhas USING (Doc) WHERE Linhas.Linha > 3) AS x",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        data::detail::stagingDirectLimit = std::chrono::microseconds(std::chrono::hours(1));
        const QStringList direct = rowsOf(sql);
        ASSERT_FALSE(direct.isEmpty());

        data::detail::stagingDirectLimit = std::chrono::microseconds(0);
        const qsizetype space = sql.indexOf(QLatin1Char(' '));
        const QString copied = sql.left(space) + QLatin1Char(' ') + sql.mid(space);
        EXPECT_EQ(rowsOf(copied), direct);
        auto rs = db_.query(copied);
        // The copy of the lines: the one with a Linha field.
        auto lines = db_.query(QStringLiteral("SELECT m.name FROM sqlite_temp_master AS m WHERE m.type = 'table' "
                                              "AND m.name LIKE 'copy$%' AND EXISTS (SELECT 1 FROM "
                                              "pragma_table_info(m.name, 'temp') AS f WHERE f.name = 'Linha')"));
        ASSERT_FALSE(lines.eof());
        auto counts = db_.query(
            QStringLiteral("SELECT count(Texto), count(Linha) FROM temp.\"%1\"").arg(lines.value(0).toString()));
        EXPECT_GT(counts.value(1).toInt(), 0);
        EXPECT_EQ(counts.value(0).toInt() > 0, c.textCopied);
    }
}

// A join whose only large table, joined to itself by its number, has one
// row a document (its number its primary index alone), the others small
// and copied whole, copies it a run of row ids at a time: a row whose
// number the other workstation changes between two slices is counted
// once, as it stood when its run was copied.
TEST_F(CopiedDocuments, AJoinOfOneTableOfOneRowADocumentCopiesEachRowOnceWhateverItsNumberBecomes)
{
    using data::FieldType;
    constexpr int kNotes = 25'000;
    data::TableDef notes;
    notes.name = QStringLiteral("Notas");
    notes.fields = {data::field(QStringLiteral("Doc"), FieldType::Long), data::field(QStringLiteral("Loja"), FieldType::Long),
                    data::field(QStringLiteral("Valor"), FieldType::Double)};
    notes.indexes = {{QStringLiteral("iDoc"), {{QStringLiteral("Doc")}}, true}};
    db_.createTable(notes);
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                               "INSERT INTO Notas SELECT i, i % 3 + 1, 1 FROM k"),
                {kNotes});
    const QString sql = QStringLiteral(
        "SELECT Lojas.Nome, count(*) AS Notas, sum(b.Valor) AS Soma, count(DISTINCT a.Doc) AS Docs "
        "FROM Notas a JOIN Notas b ON b.Doc = a.Doc LEFT JOIN Lojas ON a.Loja = Lojas.Código "
        "GROUP BY Lojas.Nome ORDER BY Lojas.Nome");
    data::detail::stagingDirectLimit = std::chrono::microseconds(std::chrono::hours(1));
    const QStringList direct = rowsOf(sql);
    ASSERT_EQ(direct.size(), 3);

    // At the second pause the last note takes a number before every other
    // and the first one past every other: each is counted once.
    data::detail::stagingDirectLimit = std::chrono::microseconds(0);
    int pauses = 0;
    QStringList events;
    betweenSlices = [&] {
        if (++pauses == 2) {
            events << peer_.send(QStringLiteral("exec UPDATE Notas SET Doc = 0 WHERE Doc = %1").arg(kNotes));
            events << peer_.send(QStringLiteral("exec UPDATE Notas SET Doc = %1 WHERE Doc = 1").arg(kNotes + 1));
        }
    };
    const QStringList copied = rowsOf(QStringLiteral("SELECT ") + sql.mid(6));
    betweenSlices = nullptr;
    EXPECT_GE(pauses, 3);
    EXPECT_EQ(events, QStringList({QStringLiteral("ok"), QStringLiteral("ok")}));
    EXPECT_EQ(copied, direct);
}

// A join of headers (one row a document) and the lines that follow them,
// read for the headers that meet its conditions, copies the headers a run
// of row ids at a time, each run with its documents' lines: a document
// the other workstation renumbers, header and lines, between two slices
// is counted once, whole, wherever its new number lies.
TEST_F(CopiedDocuments, AHeaderAndItsLinesRenumberedWhileTheyAreCopiedAreCountedOnceWhole)
{
    const QString sql = QStringLiteral(
        "SELECT Cab.Loja, count(Linhas.Doc) AS Linhas, sum(Linhas.Valor) AS Soma, count(DISTINCT Cab.Doc) AS Docs "
        "FROM Cab LEFT JOIN Linhas ON Cab.Doc = Linhas.Doc WHERE Cab.Loja >= ? GROUP BY Cab.Loja ORDER BY Cab.Loja");
    data::detail::stagingDirectLimit = std::chrono::microseconds(std::chrono::hours(1));
    const QStringList direct = rowsOf(sql, {1});
    ASSERT_EQ(direct.size(), 3);

    data::detail::stagingDirectLimit = std::chrono::microseconds(0);
    int pauses = 0;
    QStringList events;
    betweenSlices = [&] {
        if (++pauses == 1)
            for (const char* command : {"begin", "exec UPDATE Linhas SET Doc = 0 WHERE Doc = 5990",
                                        "exec UPDATE Cab SET Doc = 0 WHERE Doc = 5990", "commit"})
                events << peer_.send(QString::fromLatin1(command));
    };
    const QStringList copied = rowsOf(QStringLiteral("SELECT ") + sql.mid(6), {1});
    betweenSlices = nullptr;
    EXPECT_GE(pauses, 2);
    EXPECT_EQ(events, QStringList(4, QStringLiteral("ok")));
    EXPECT_EQ(copied, direct);
}

// A statement that reads the documents in two FROM clauses (a share of a
// period's total), each holding in every row of its result a header that
// meets the same conditions on it alone, bound to equal values: the copies
// hold only those headers and their lines. Conditions that differ in text
// or in a bound value leave both tables copied whole. Each gives the rows
// it gives run directly.
TEST_F(CopiedDocuments, TwoFromClausesWithTheSameConditionsOnTheHeadersCopyOnlyTheDocumentsMeetingThem)
{
    struct Case {
        const char* totalWhere;   // the conditions of the total's FROM clause
        data::Values params;
        bool fewer;               // the copies hold part of each table
    };
    const Case cases[] = {
        {"Cab.Doc >= ? AND Cab.Doc <= ? AND Cab.Loja = ?", {100, 2000, 2, 100, 2000, 2}, true},
        {"Cab.Doc >= ? AND Cab.Doc <= ? AND Cab.Loja = ?", {100, 2000, 2, 100, 2000, 3}, false},
        {"Cab.Doc >= ? AND Cab.Doc < ? AND Cab.Loja = ?", {100, 2000, 2, 100, 2000, 2}, false},
        {"Cab.Doc >= ? AND Cab.Doc <= ?", {100, 2000, 2, 100, 2000}, false},
    };
    // The rows of each copy beside those of the table it copies: the
    // headers', then the lines' (the copy with a Linha field).
    auto copiedAndWhole = [&] {
        QStringList counts;
        for (auto rs = db_.query(QStringLiteral("SELECT m.name, EXISTS (SELECT 1 FROM pragma_table_info(m.name, 'temp') "
                                                "AS f WHERE f.name = 'Linha') AS Lines FROM sqlite_temp_master AS m "
                                                "WHERE m.type = 'table' AND m.name LIKE 'copy$%' ORDER BY Lines"));
             !rs.eof(); rs.moveNext()) {
            const QString table = rs.value(1).toInt() ? QStringLiteral("Linhas") : QStringLiteral("Cab");
            counts << rowsOf(QStringLiteral("SELECT count(*) FROM temp.\"%1\"").arg(rs.value(0).toString())).front()
                   << rowsOf(QStringLiteral("SELECT count(*) FROM %1").arg(table)).front();
        }
        return counts;
    };
    for (const Case& c : cases) {
        const QString sql =
            QStringLiteral("WITH g AS (SELECT Cab.Loja AS Loja, Linhas.Linha AS Linha, sum(Linhas.Valor) AS Soma "
                           "FROM Linhas LEFT JOIN Cab ON Linhas.Doc = Cab.Doc "
                           "WHERE Cab.Doc >= ? AND Cab.Doc <= ? AND Cab.Loja = ? GROUP BY Cab.Loja, Linhas.Linha), "
                           "t AS (SELECT g.*, (SELECT sum(Linhas.Valor) FROM Linhas LEFT JOIN Cab "
                           "ON Linhas.Doc = Cab.Doc WHERE %1) AS Total FROM g) "
                           "SELECT Loja, Linha, Soma, Soma * 100.0 / Total AS Parte FROM t ORDER BY Soma DESC, Linha")
                .arg(QString::fromUtf8(c.totalWhere));
        SCOPED_TRACE(sql.toStdString() + " " + std::to_string(c.params.back().toInt()));
        data::detail::stagingDirectLimit = std::chrono::microseconds(std::chrono::hours(1));
        const QStringList direct = rowsOf(sql, c.params);
        ASSERT_FALSE(direct.isEmpty());

        data::detail::stagingDirectLimit = std::chrono::microseconds(0);
        auto rs = db_.query(sql, c.params);
        QStringList rows;
        for (; !rs.eof(); rs.moveNext())
            rows << rowText(rs);
        EXPECT_EQ(rows, direct);
        const QStringList counts = copiedAndWhole();
        ASSERT_EQ(counts.size(), 4);
        for (qsizetype i = 0; i < counts.size(); i += 2) {
            if (c.fewer)
                EXPECT_LT(counts[i].toLongLong() * 2, counts[i + 1].toLongLong());
            else
                EXPECT_EQ(counts[i], counts[i + 1]);
        }
    }
}
