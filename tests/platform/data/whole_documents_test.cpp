// Sales joined to their lines and walked a row at a time, the other
// workstation (a real process) saving the very sale the walk stands on
// between two of its moves: its lines deleted, written again under new row
// ids (as many as its new version holds) and its header changed. Each
// sale shows whole, as it stood before or after that save, and none is
// missing, whether a slice would have ended inside it or not.

#include "fixture.h"
#include "platform/data/engine/sliced_result.h"
#include "saved_sales.h"
#include "support/layer_clock.h"
#include "support/peer.h"

#include <QMap>
#include <chrono>


namespace {

constexpr int kSales = 90;

} // namespace

class WholeDocuments : public DataTest {
protected:
    void SetUp() override
    {
        saved_sales::createTables(db_, QStringLiteral("Documento, Linha"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO CatVenda SELECT i, i % 7 + 1, (i * 37) % 400 / 4.0, 0 FROM k"),
                    {kSales});
        // Every sale saved once, in an order of its own.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Salva (Documento) SELECT i * 37 % ? + 1 FROM k"),
                    {kSales, kSales});
        ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("timeout 2000")), "ok");
    }

    // Walks `rs` forward (or from its last row back), the other
    // workstation saving each sale as soon as the walk shows its first row;
    // returns the sales as the walk showed them.
    QMap<qint64, saved_sales::SaleSeen> walkSaving(data::Recordset& rs, bool forward)
    {
        QMap<qint64, saved_sales::SaleSeen> sales;
        qint64 previous = -1;
        if (!forward)
            rs.moveLast();
        while (forward ? !rs.eof() : !rs.bof()) {
            const qint64 sale = rs.value(0).toInt();
            saved_sales::SaleSeen& s = sales[sale];
            s.headerVersions << rs.value(1).toInt();
            s.lineVersions << rs.value(2).toInt();
            s.lines << rs.value(3).toInt();
            if (sale != previous) {
                EXPECT_EQ(peer_.send(QStringLiteral("exec INSERT INTO Salva (Documento) VALUES (%1)").arg(sale)), "ok");
            }
            previous = sale;
            forward ? rs.moveNext() : rs.movePrevious();
        }
        return sales;
    }

    // `count` sales, each once with all the lines of the version of its header.
    static void expectWhole(const QMap<qint64, saved_sales::SaleSeen>& sales, int count = kSales)
    {
        EXPECT_EQ(sales.size(), count) << "sales missing";
        EXPECT_EQ(saved_sales::wrongSales(sales), 0);
    }

    // The sales joined to their lines, the columns walkSaving() reads first.
    const QString kJoined = QStringLiteral("SELECT v.Documento, v.Versao, p.Versao AS VersaoDaLinha, p.Linha, v.Total, "
                                           "p.Preço FROM CatVenda v JOIN CatVendaProd p ON p.Documento = v.Documento ");
    testing_support::Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

// Slices of one row each (no time to read more): before the mend every
// sale of several lines lay across slices.
TEST_F(WholeDocuments, ASaleSavedBetweenTwoSlicesOfAWalkShowsWhole)
{
    testing_support::LayerClockHeld clock;
    data::detail::slicedReadTime = std::chrono::microseconds(0);
    const struct {
        const char* rest;
        int sales;
    } cases[] = {
        {"ORDER BY v.Documento, p.Linha", kSales},
        {"ORDER BY v.Documento DESC, p.Linha DESC", kSales},
        {"ORDER BY v.Documento", kSales},
        {"ORDER BY v.Documento, p.Preço DESC", kSales},
        {"WHERE v.Documento > 3 ORDER BY v.Documento, p.Linha", kSales - 3},
    };
    for (const auto& c : cases) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(c.rest) + (forward ? " forward" : " back"));
            auto rs = db_.query(kJoined + QString::fromUtf8(c.rest));
            expectWhole(walkSaving(rs, forward), c.sales);
        }
    }
}

// A join SQLite sorts whole (by what no index gives): its first page read
// from the file, the walk past it over a copy made then, after the sales on
// the first page were saved again. Sales in the order of their header show
// whole from the page read first; a sale whose lines lie apart in the order
// (by price) shows whole from the copy.
TEST_F(WholeDocuments, ASaleSavedAfterTheFirstPageOfAWholeSortShowsWholeInTheWalk)
{
    testing_support::LayerClockHeld clock;
    data::detail::slicedReadTime = std::chrono::microseconds(0);
    const qint64 quickBefore = data::detail::slicedQuickSortSteps;
    data::detail::slicedQuickSortSteps = 0;
    const char* orders[] = {
        "ORDER BY v.CodCli, v.Documento, p.Linha",
        "ORDER BY v.CodCli DESC",
        "ORDER BY CodCli DESC, v.Documento",
        "ORDER BY p.Preço, v.Documento",
        "ORDER BY p.Versao DESC, p.Preço",
    };
    for (const char* order : orders) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(order) + (forward ? " forward" : " back"));
            auto rs = db_.query(kJoined + QString::fromUtf8(order));
            expectWhole(walkSaving(rs, forward));
        }
    }
    data::detail::slicedQuickSortSteps = quickBefore;
}

// Sorted by an expression (no slice can continue after a row of it): the
// first rows are read, every sale on them saved again, then the rest is
// read. No sale shows twice, none is missing, none mixes two versions,
// whether the save moved it in the order or not, and whether the join is
// written with JOIN or with a comma and its equality in the WHERE.
TEST_F(WholeDocuments, ASaleSavedAfterTheFirstRowsOfAnOrderByAnExpressionShowsWhole)
{
    testing_support::LayerClockHeld clock;
    data::detail::slicedReadTime = std::chrono::microseconds(0);
    const QString columns = QStringLiteral("SELECT v.Documento, v.Versao, p.Versao AS VersaoDaLinha, p.Linha, v.Total, "
                                           "p.Preço FROM ");
    const QString joined = QStringLiteral("CatVenda v JOIN CatVendaProd p ON p.Documento = v.Documento ");
    const QString comma = QStringLiteral("CatVenda v, CatVendaProd p WHERE p.Documento = v.Documento ");
    const struct {
        const char* order;
        bool back;   // walked from the last row back too
    } cases[] = {
        {"ORDER BY v.Documento * 1", true},
        {"ORDER BY v.Total * 1 DESC, v.Documento", false},
        {"ORDER BY -v.Versao, v.Documento * 1, p.Linha", false},
        {"ORDER BY p.Preço * 1, v.Documento", false},
    };
    for (const auto& c : cases) {
        for (const QString& from : {joined, comma}) {
            for (const bool forward : {true, false}) {
                if (!forward && !c.back)
                    continue;
                SCOPED_TRACE(from.toStdString() + c.order + (forward ? " forward" : " back"));
                auto rs = db_.query(columns + from + QString::fromUtf8(c.order));
                expectWhole(walkSaving(rs, forward));
            }
        }
    }
}

// The join written with a comma and its equality in the WHERE, other
// conditions beside it, walked in slices of one row: each sale whole.
TEST_F(WholeDocuments, ACommaJoinSavedBetweenTwoSlicesOfAWalkShowsWhole)
{
    testing_support::LayerClockHeld clock;
    data::detail::slicedReadTime = std::chrono::microseconds(0);
    const QString columns = QStringLiteral("SELECT v.Documento, v.Versao, p.Versao AS VersaoDaLinha, p.Linha, v.Total, "
                                           "p.Preço FROM CatVenda v, CatVendaProd p ");
    const struct {
        const char* rest;
        int sales;
    } cases[] = {
        {"WHERE p.Documento = v.Documento ORDER BY v.Documento, p.Linha", kSales},
        {"WHERE v.Documento = p.Documento ORDER BY v.Documento DESC", kSales},
        {"WHERE v.Documento > 3 AND v.Documento = p.Documento ORDER BY v.Documento", kSales - 3},
        {"WHERE p.Documento = v.Documento AND p.Linha < 9 ORDER BY v.Documento, p.Preço DESC", kSales},
    };
    for (const auto& c : cases) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(c.rest) + (forward ? " forward" : " back"));
            auto rs = db_.query(columns + QString::fromUtf8(c.rest));
            expectWhole(walkSaving(rs, forward), c.sales);
        }
    }
}

// Records of one table, each told apart by its unique code, sorted by an
// expression: while the walk is on its first rows, the other workstation
// renames records it has shown so that they sort last, and records it has
// not shown yet so that they sort first. Each record shows once.
TEST_F(WholeDocuments, ARecordMovedInTheOrderAfterTheFirstRowsShowsOnce)
{
    constexpr int kFichas = 400;
    db_.execute(QStringLiteral("CREATE TABLE Fichas (Código LONG_INT, Nome TEXT(40), Versao LONG_INT)"));
    db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Fichas$Código\" ON Fichas (Código)"));
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                               "INSERT INTO Fichas SELECT i, printf('ficha %04d', i), 0 FROM k"),
                {kFichas});
    auto rs = db_.query(QStringLiteral("SELECT Código, Nome, Versao FROM Fichas ORDER BY Nome || ''"));
    QMap<qint64, int> seen;
    for (int at = 0; !rs.eof(); rs.moveNext(), ++at) {
        const qint64 code = rs.value(0).toInt();
        ++seen[code];
        if (at < 200 && at % 4 == 0) {
            EXPECT_EQ(peer_.send(QStringLiteral("exec UPDATE Fichas SET Nome = 'z' || Nome, Versao = Versao + 1 "
                                                "WHERE Código IN (%1, %2)")
                                     .arg(code)
                                     .arg(kFichas + 1 - code)),
                      "ok");
            EXPECT_EQ(peer_.send(QStringLiteral("exec UPDATE Fichas SET Nome = 'a' || Nome WHERE Código = %1")
                                     .arg(kFichas / 2 + code)),
                      "ok");
        }
    }
    EXPECT_EQ(seen.size(), kFichas) << "records missing";
    int twice = 0;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        twice += it.value() > 1 ? 1 : 0;
    EXPECT_EQ(twice, 0) << "records shown more than once";
}

// Sorted by the customer's name (a joined text column, whose ties are
// compared without regard to case or accents): the walk past the first page
// reads a copy forward through one sorted statement. Each sale the other
// workstation saves as the walk reaches it shows whole, none missing.
TEST_F(WholeDocuments, ASaleSavedWhileAWalkReadsItsCopyInTheOrderOfAJoinedNameShowsWhole)
{
    constexpr int kMoreSales = 400;
    testing_support::LayerClockHeld clock;
    const qint64 quickBefore = data::detail::slicedQuickSortSteps;
    data::detail::slicedQuickSortSteps = 0;
    db_.execute(QStringLiteral("CREATE TABLE CatFicha (Código LONG_INT, Nome TEXT(40) COLLATE PTBR)"));
    db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"CatFicha$Código\" ON CatFicha (Código)"));
    db_.execute(QStringLiteral("INSERT INTO CatFicha VALUES (1, 'José'), (2, 'JOSE'), (3, 'ana'), (4, 'Ána'), (5, 'Bia'), "
                               "(6, 'bia'), (7, 'Caio')"));
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                               "INSERT INTO CatVenda SELECT i, i % 7 + 1, (i * 37) % 400 / 4.0, 0 FROM k"),
                {kSales + 1, kMoreSales});
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                               "INSERT INTO Salva (Documento) SELECT i FROM k"),
                {kSales + 1, kMoreSales});
    const QString byName = kJoined.left(kJoined.indexOf(QStringLiteral(" FROM ")))
                           + QStringLiteral(" FROM (CatVenda v JOIN CatVendaProd p ON p.Documento = v.Documento) "
                                            "LEFT JOIN CatFicha f ON v.CodCli = f.Código ");
    for (const char* order : {"ORDER BY f.Nome, v.Documento, p.Linha", "ORDER BY f.Nome DESC"}) {
        SCOPED_TRACE(order);
        auto rs = db_.query(byName + QString::fromUtf8(order));
        expectWhole(walkSaving(rs, true), kMoreSales);
    }
    data::detail::slicedQuickSortSteps = quickBefore;
}
