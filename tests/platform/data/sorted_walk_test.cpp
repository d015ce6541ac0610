// Sales sorted by their customer's name (a joined text column, compared
// without regard to case or accents, so that names tie), walked past their
// first page over a private copy read forward by one sorted statement that
// stays open between moves. Every move (on, back, last, first, the count)
// gives the plain statement's rows in its order; the statement left open
// keeps no lock on the file, whatever the workstation's own connection
// reads, commits or rolls back meanwhile.

#include "fixture.h"
#include "platform/data/collation.h"
#include "platform/data/engine/sliced_result.h"
#include "platform/data/engine/sorted_copy.h"
#include "support/layer_clock.h"
#include "support/peer.h"
#include "support/engine_reach.h"

#include <QFile>
#include <chrono>
#include <functional>
#include <sqlite3.h>

using data::Value;

namespace {

constexpr int kSortedSales = 3000;

// Counts, while it lives, the private connections opened to sort a copy.
struct SortedCopiesOpened {
    SortedCopiesOpened()
    {
        count() = 0;
        data::detail::sortedCopyOpened = [](sqlite3*) { ++count(); };
    }
    ~SortedCopiesOpened() { data::detail::sortedCopyOpened = nullptr; }
    SortedCopiesOpened(const SortedCopiesOpened&) = delete;
    SortedCopiesOpened& operator=(const SortedCopiesOpened&) = delete;
    static int& count()
    {
        static int n = 0;
        return n;
    }
};

// One row of `rs` as restOfRows() gives it.
QString rowText(const data::Recordset& rs)
{
    QStringList row;
    for (int i = 0; i < rs.fieldCount(); ++i)
        row << rs.value(i).debugText();
    return row.join(QLatin1Char('|'));
}

} // namespace

class SortedWalk : public DataTest {
protected:
    // Every walk past the first rows goes over a copy, however few steps
    // its first rows took.
    void SetUp() override
    {
        data::detail::slicedQuickSortSteps = 0;
        using data::FieldType;
        using data::field;
        using data::textField;
        auto index = [](const char* name, std::initializer_list<const char*> fields, bool primary = false) {
            data::IndexDef ix{QString::fromUtf8(name), {}, primary};
            for (const char* f : fields)
                ix.fields.push_back({QString::fromUtf8(f)});
            return ix;
        };
        db_.createTable({QStringLiteral("CatVenda"),
                         {field(QStringLiteral("Documento"), FieldType::Long), field(QStringLiteral("CodCli"), FieldType::Long),
                          field(QStringLiteral("CodLoja"), FieldType::Long), field(QStringLiteral("Total"), FieldType::Double)},
                         {index("Documento", {"Documento"}, true)}});
        db_.createTable({QStringLiteral("CatFicha"),
                         {field(QStringLiteral("Código"), FieldType::Long), textField(QStringLiteral("Nome"), 40)},
                         {index("iCódigo", {"Código"}, true)}});
        db_.createTable({QStringLiteral("CatLoja"),
                         {field(QStringLiteral("Código"), FieldType::Long), textField(QStringLiteral("Nome"), 40)},
                         {index("iCódigo", {"Código"}, true)}});
        // Names that tie without regard to case or accents.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300) "
                                   "INSERT INTO CatFicha (Código, Nome) SELECT i, CASE i % 3 WHEN 0 THEN 'José ' "
                                   "WHEN 1 THEN 'JOSE ' ELSE 'jose ' END || (i * 7 % 50) FROM k"));
        db_.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Centro'), (2, 'Filial'), (3, 'Norte')"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO CatVenda (Documento, CodCli, CodLoja, Total) SELECT i * 7919 % ? + 1, "
                                   "i * 13 % 310 + 1, i % 4 + 1, (i * 31 % 2000) * 2.5 FROM k"),
                    {kSortedSales, kSortedSales});
        expected_ = plainRows(kSql);
        ASSERT_EQ(expected_.size(), kSortedSales);
    }

    void TearDown() override { data::detail::slicedQuickSortSteps = quickBefore_; }

    // The statement's rows as SQLite gives them, run straight through.
    QStringList plainRows(const QString& sql)
    {
        const testing_support::EngineReach reach(path_);
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        data::detail::registerTextFunctions(raw);
        QStringList rows;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            row << Value(sqlite3_column_int64(st, 0)).debugText();
            for (int i : {1, 2})
                row << (sqlite3_column_type(st, i) == SQLITE_NULL
                            ? Value().debugText()
                            : Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)))).debugText());
            row << Value(sqlite3_column_double(st, 3)).debugText();
            rows << row.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return rows;
    }

    const QString kSql = QStringLiteral(
        "SELECT v.Documento, l.Nome, f.Nome, v.Total FROM (CatVenda v LEFT JOIN CatLoja l ON v.CodLoja = l.Código) "
        "LEFT JOIN CatFicha f ON v.CodCli = f.Código ORDER BY f.Nome, v.Documento");
    QStringList expected_;
    const qint64 quickBefore_ = data::detail::slicedQuickSortSteps;
};

TEST_F(SortedWalk, EveryMoveGivesThePlainStatementsRowsInItsOrder)
{
    testing_support::LayerClockHeld clock;
    // Sorted by the customer's name (the store looked up in the file), and
    // by the store's (the customer looked up, hundreds of them, a slice's
    // at a time; sales of no store last).
    const QString byStore = QString(kSql).replace(QStringLiteral("ORDER BY f.Nome"), QStringLiteral("ORDER BY l.Nome"));
    for (const QString& sql : {kSql, byStore}) {
        const QStringList expected = plainRows(sql);
        // Its first page read from the file, or from the copy already.
        for (const auto sortLimit : {std::chrono::microseconds(std::chrono::hours(1)), std::chrono::microseconds(0)}) {
            data::detail::slicedSortLimit = sortLimit;
            SCOPED_TRACE(sql.toStdString() + (sortLimit.count() == 0 ? ", first page from the copy" : ", first page from the file"));
            {
                SortedCopiesOpened opened;
                auto rs = db_.query(sql);
                EXPECT_EQ(restOfRows(rs), expected);
                EXPECT_GE(SortedCopiesOpened::count(), 1) << "the copy was not read by a sorted statement";
            }
            auto rs = db_.query(sql);
            int at = 0;
            auto expectAt = [&](int where) {
                ASSERT_TRUE(rs.hasCurrent()) << "at row " << where;
                EXPECT_EQ(rowText(rs), expected[where]) << "at row " << where;
            };
            // On past the first page, back across two slices, on again past
            // where it had been.
            for (; at < 1500; rs.moveNext(), ++at)
                expectAt(at);
            for (int back = 0; back < 1100; ++back) {
                rs.movePrevious();
                expectAt(--at);
            }
            for (int on = 0; on < 2000; ++on) {
                rs.moveNext();
                expectAt(++at);
            }
            rs.moveLast();
            expectAt(kSortedSales - 1);
            rs.moveFirst();
            expectAt(0);
            EXPECT_EQ(rs.recordCount(), kSortedSales);
            EXPECT_EQ(restOfRows(rs), expected);
            EXPECT_EQ(walkedBack(rs), expected);
        }
    }
}

TEST_F(SortedWalk, AWalkLeftInTheMiddleHoldsNoLockWhateverItsConnectionDoesMeanwhile)
{
    testing_support::LayerClockHeld clock;
    testing_support::Peer peer{QStringLiteral(QUELVO_DATA_PEER)};
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    // A save waits this long at most for a lock held: one held throughout
    // refuses it.
    ASSERT_EQ(peer.send(QStringLiteral("timeout 300")), "ok");
    const struct {
        const char* meanwhile;
        std::function<void(data::Database&)> run;
    } cases[] = {
        {"nothing", [](data::Database&) {}},
        {"a read of the file", [](data::Database& db) { EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), kSortedSales); }},
        {"a transaction committed",
         [](data::Database& db) {
             db.beginTrans();
             db.execute(QStringLiteral("UPDATE CatVenda SET Total = Total + 1 WHERE Documento = 7"));
             db.commitTrans();
         }},
        {"a transaction rolled back",
         [](data::Database& db) {
             db.beginTrans();
             db.execute(QStringLiteral("UPDATE CatVenda SET Total = Total + 1 WHERE Documento = 8"));
             db.rollback();
         }},
        {"another walk over a copy of its own",
         [this](data::Database& db) {
             auto other = db.query(kSql);
             EXPECT_EQ(restOfRows(other).size(), kSortedSales);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        const QStringList expected = plainRows(kSql);
        SortedCopiesOpened opened;
        auto rs = db_.query(kSql);
        int at = 0;
        for (; at < 1200; rs.moveNext(), ++at)
            ASSERT_EQ(rowText(rs), expected[at]);
        EXPECT_EQ(SortedCopiesOpened::count(), 1);
        c.run(db_);
        EXPECT_EQ(peer.send(QStringLiteral("exec UPDATE CatVenda SET Total = Total + 1 WHERE Documento = 5")), "ok");
        // The walk goes on over the copy as it was made.
        EXPECT_EQ(restOfRows(rs), expected.mid(at));
    }
    {
        SCOPED_TRACE("the walk closed in the middle");
        auto rs = db_.query(kSql);
        for (int at = 0; at < 1200; ++at)
            rs.moveNext();
        rs.close();
        EXPECT_EQ(peer.send(QStringLiteral("exec UPDATE CatVenda SET Total = Total + 1 WHERE Documento = 5")), "ok");
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), kSortedSales);
    }
}
