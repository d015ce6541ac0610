// Sales joined to their lines and sorted by the lines' price, so that a
// sale's lines lie apart in the order, over more sales than a first page
// shows: the first page is read over a copy of the sales whose lines can
// come first, the walk past it over the rest, copied then. With no save
// between, every read gives the plain statement's rows in its order; with
// another workstation (a real process) saving sales between the first page
// and the walk, each sale shows once, whole, as before or as after its
// save, and the page's rows stay where they were shown.

#include "fixture.h"
#include "platform/data/engine/sliced_result.h"
#include "saved_sales.h"
#include "support/layer_clock.h"
#include "support/peer.h"

#include <QMap>
#include <chrono>

namespace {

constexpr int kManySales = 3000;
constexpr int kListPage = 256;   // a list's first page

// The columns a walk reads of each row: the sale, its header's version,
// the line's version and number, then the price.
const QString kSalesByPrice = QStringLiteral("SELECT v.Documento, v.Versao, p.Versao AS VersaoDaLinha, p.Linha, p.Preço "
                                       "FROM CatVenda v JOIN CatVendaProd p ON p.Documento = v.Documento ");

QString rowAsText(const data::Recordset& rs)
{
    QStringList row;
    for (int i = 0; i < rs.fieldCount(); ++i)
        row << rs.value(i).debugText();
    return row.join(QLatin1Char('|'));
}

} // namespace

class FirstPageDocuments : public DataTest {
protected:
    void SetUp() override
    {
        saved_sales::createTables(db_, QStringLiteral("Documento, Linha"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO CatVenda SELECT i, i % 7 + 1, 0, i % 41 FROM k"),
                    {kManySales});
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Salva (Documento) SELECT i FROM k"),
                    {kManySales});
        // A save that gives the sale's first line the price written: a new
        // version of its header and its lines, as Salva writes them.
        db_.execute(QStringLiteral("CREATE TABLE Reprecifica (Documento LONG_INT, Preço DOUBLE)"));
        db_.execute(QStringLiteral(
            "CREATE TRIGGER \"Reprecifica$venda\" AFTER INSERT ON Reprecifica BEGIN "
            " INSERT INTO Salva (Documento) VALUES (NEW.Documento); "
            " UPDATE CatVendaProd SET Preço = NEW.Preço WHERE Documento = NEW.Documento AND Linha = 1; "
            " DELETE FROM Reprecifica; "
            "END"));
        ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("timeout 2000")), "ok");
        // Every first page over a copy.
        data::detail::slicedSortLimit = std::chrono::microseconds(0);
    }

    // The rows of `sql` as the plain statement gives them.
    QStringList plainRows(const QString& sql)
    {
        auto plain = db_.query(sql + QStringLiteral(" LIMIT -1"));
        return restOfRows(plain);
    }

    testing_support::LayerClockHeld clock_;
    testing_support::Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

// With no save between, the first page, the walk on from it, the count,
// the walk back from the last row (after the walk, and on a result whose
// first page alone was read) and the first page again are the plain
// statement's rows, ties in its order.
TEST_F(FirstPageDocuments, EveryReadGivesThePlainStatementsRowsInItsOrder)
{
    const int rows = db_.query(QStringLiteral("SELECT count(*) FROM CatVendaProd")).value(0).toInt();
    ASSERT_GT(rows, 8 * kListPage);
    const char* orders[] = {
        "ORDER BY p.Preço, v.Documento, p.Linha",
        "ORDER BY p.Preço DESC, v.Documento DESC, p.Linha",
        "ORDER BY p.Preço",
        "ORDER BY p.Preço DESC, p.Linha",
    };
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        const QString sql = kSalesByPrice + QString::fromUtf8(order);
        const QStringList expected = plainRows(sql);
        ASSERT_EQ(expected.size(), rows);
        {
            auto rs = db_.query(sql);
            QStringList page;
            for (int i = 0; i < kListPage; ++i, rs.moveNext())
                page << rowAsText(rs);
            EXPECT_TRUE(page == expected.mid(0, kListPage));
            EXPECT_TRUE(page + restOfRows(rs) == expected);
            EXPECT_EQ(rs.recordCount(), rows);
            EXPECT_TRUE(walkedBack(rs) == expected);
            rs.moveFirst();
            EXPECT_EQ(rowAsText(rs), expected.front());
        }
        auto back = db_.query(sql);
        EXPECT_TRUE(walkedBack(back) == expected);
        auto counted = db_.query(sql);
        EXPECT_EQ(counted.recordCount(), rows);
        EXPECT_TRUE(restOfRows(counted) == expected);
    }
}

// Between the first page and the walk the other workstation saves (a) a
// sale on the page again, its lines replaced, (b) a sale not on it, giving
// it a line whose price sorts among the page's rows, and (c) a new sale
// with such a line. The walk shows each sale once, whole, as it stood
// before or after its save, the page first, as it was shown; the walk back
// and the count agree with it. A move to the last or the first row then
// reads the file as it stands.
TEST_F(FirstPageDocuments, ASaleSavedIntoTheFirstPagesPlaceShowsWholeAfterIt)
{
    const struct {
        const char* order;
        bool descending;
    } cases[] = {
        {"ORDER BY p.Preço, v.Documento, p.Linha", false},
        {"ORDER BY p.Preço DESC, v.Documento DESC, p.Linha", true},
    };
    int newSale = kManySales;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        const QString sql = kSalesByPrice + QString::fromUtf8(c.order);
        auto rs = db_.query(sql);
        QStringList shown;
        QMap<qint64, saved_sales::SaleSeen> sales;
        QList<double> prices;
        auto see = [&] {
            shown << rowAsText(rs);
            saved_sales::SaleSeen& s = sales[rs.value(0).toInt()];
            s.headerVersions << rs.value(1).toInt();
            s.lineVersions << rs.value(2).toInt();
            s.lines << rs.value(3).toInt();
            prices << rs.value(4).toDouble();
        };
        for (int i = 0; i < kListPage; ++i, rs.moveNext())
            see();
        const QList<qint64> onPage = sales.keys();
        // A price among the page's, before its last row's.
        const double inside = prices[kListPage / 2];
        ASSERT_TRUE(c.descending ? inside > prices.back() : inside < prices.back());
        // A sale far from the page: of the last numbers, none of its lines
        // near the page's prices.
        qint64 away = 0;
        for (qint64 sale = kManySales; sale > kManySales / 2 && away == 0; --sale) {
            const double nearest = db_.query(QStringLiteral("SELECT %1(Preço) FROM CatVendaProd WHERE Documento = ?")
                                                 .arg(c.descending ? QStringLiteral("max") : QStringLiteral("min")),
                                             {sale})
                                       .value(0)
                                       .toDouble();
            if (!onPage.contains(sale) && (c.descending ? nearest < prices.back() - 5 : nearest > prices.back() + 5))
                away = sale;
        }
        ASSERT_NE(away, 0);
        ++newSale;
        const QStringList saves = {
            QStringLiteral("exec INSERT INTO Salva (Documento) VALUES (%1)").arg(onPage.front()),
            QStringLiteral("exec INSERT INTO Salva (Documento) VALUES (%1)").arg(onPage.back()),
            QStringLiteral("exec INSERT INTO Reprecifica VALUES (%1, %2)").arg(away).arg(inside),
            QStringLiteral("begin"),
            QStringLiteral("exec INSERT INTO CatVenda VALUES (%1, 1, 0, 0)").arg(newSale),
            QStringLiteral("exec INSERT INTO Reprecifica VALUES (%1, %2)").arg(newSale).arg(inside),
            QStringLiteral("commit"),
        };
        for (const QString& save : saves)
            ASSERT_EQ(peer_.send(save), "ok") << save.toStdString();
        for (; !rs.eof(); rs.moveNext())
            see();
        EXPECT_GE(sales.size(), kManySales) << "sales missing";
        for (qint64 sale = 1; sale <= kManySales; ++sale)
            EXPECT_TRUE(sales.contains(sale)) << "sale " << sale << " missing";
        EXPECT_EQ(saved_sales::wrongSales(sales), 0);
        QStringList back;
        for (rs.movePrevious(); !rs.bof(); rs.movePrevious())
            back.prepend(rowAsText(rs));
        EXPECT_TRUE(back == shown) << "the walk back differs from the walk";
        EXPECT_EQ(rs.recordCount(), shown.size());
        // Then the last rows, the first page and the walk from it are the
        // file's as it stands, whether copied whole or for the page again.
        QStringList now = plainRows(sql);
        rs.moveLast();
        EXPECT_EQ(rowAsText(rs), now.back());
        rs.moveFirst();
        EXPECT_TRUE(restOfRows(rs) == now);
        ASSERT_EQ(peer_.send(saves.front()), "ok");
        now = plainRows(sql);
        rs.moveFirst();
        EXPECT_TRUE(restOfRows(rs) == now);
        EXPECT_EQ(rs.recordCount(), now.size());
    }
}
