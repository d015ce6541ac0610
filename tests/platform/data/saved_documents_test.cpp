// Sales walked in slices (a header joined to its lines and to its
// customer, sorted whole by what no index gives) while another workstation
// saves sales again and again, each save deleting a sale's lines, writing
// new ones under new row ids and changing its header: every sale shows
// whole, as it stood before or after a save, and none is missing.

#include "fixture.h"
#include "platform/data/engine/sliced_result.h"
#include "saved_sales.h"
#include "support/layer_clock.h"
#include "support/peer.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <chrono>


namespace {

constexpr int kSavedSales = 3'000;

} // namespace

// The file in memory-backed storage where there is one: the other
// workstation's saves, each synced to the disk, would otherwise keep the
// walk waiting on a loaded machine.
class SavedDocuments : public ::testing::Test {
protected:
    SavedDocuments()
        : folder_(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/quelvo-test-XXXXXX")
                                                             : QDir::tempPath() + QStringLiteral("/quelvo-test-XXXXXX")),
          path_(folder_.filePath(QStringLiteral("DRAVIK.MDB"))), db_(data::Database::create(path_))
    {
    }

    void SetUp() override
    {
        saved_sales::createTables(db_, QStringLiteral("Documento"));
        for (const char* sql : {
                 "CREATE TABLE CatFicha (Código LONG_INT, Nome TEXT(40) COLLATE PTBR)",
                 "CREATE UNIQUE INDEX \"CatFicha$Código\" ON CatFicha (Código)",
                 "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300) "
                 "INSERT INTO CatFicha SELECT i, printf('Cliente %03d', i * 7 % 300) FROM k",
                 "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000) "
                 "INSERT INTO CatVenda SELECT i, i % 310 + 1, (i * 37) % 400 / 4.0, 0 FROM k",
             })
            db_.execute(QString::fromUtf8(sql));
        // Every sale saved once, in an order of its own, so that the lines
        // of a sale do not lie in the order of the sales.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Salva (Documento) SELECT i * 1777 % ? + 1 FROM k"),
                    {kSavedSales, kSavedSales});
    }

    QTemporaryDir folder_;
    QString path_;
    data::Database db_;
};

// Each read shape, walked over a copy made in short steps (every sort too
// long for a slice) while the other workstation saves a sale every few
// milliseconds.
TEST_F(SavedDocuments, EverySaleShowsWholeAsBeforeOrAfterASaveMadeDuringTheWalk)
{
    testing_support::LayerClockHeld clock;
    data::detail::slicedSortLimit = std::chrono::microseconds(0);
    const QString stop = folder_.filePath(QStringLiteral("pare"));
    testing_support::Peer writer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(writer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    ASSERT_EQ(writer.send(QStringLiteral("timeout 2000")), "ok");
    writer.post(QStringLiteral("repeat %1 2 exec INSERT INTO Salva (Documento) VALUES (abs(random()) % %2 + 1)")
                    .arg(stop)
                    .arg(kSavedSales));
    const QString columns = QStringLiteral("SELECT v.Documento, v.Versao, p.Versao AS VersaoDaLinha, p.Linha, "
                                           "f.Nome, v.Total, p.Preço FROM ");
    const QString joined = QStringLiteral("(CatVenda v JOIN CatVendaProd p ON p.Documento = v.Documento) "
                                          "LEFT JOIN CatFicha f ON f.Código = v.CodCli ");
    const char* orders[] = {
        "ORDER BY v.Documento, p.Linha",
        "ORDER BY f.Nome, v.Documento, p.Linha",
        "ORDER BY v.Total DESC",
        "ORDER BY p.Preço, v.Documento",
        "ORDER BY f.Nome DESC, p.Preço",
    };
    qint64 savesSeen = 0;
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        const QString sql = columns + joined + QString::fromUtf8(order);
        for (int walk = 0; walk < 2; ++walk) {
            QMap<qint64, saved_sales::SaleSeen> sales;
            auto rs = db_.query(sql);
            for (; !rs.eof(); rs.moveNext()) {
                saved_sales::SaleSeen& s = sales[rs.value(0).toInt()];
                s.headerVersions << rs.value(1).toInt();
                s.lineVersions << rs.value(2).toInt();
                s.lines << rs.value(3).toInt();
            }
            EXPECT_EQ(sales.size(), kSavedSales) << "sales missing from walk " << walk;
            EXPECT_EQ(saved_sales::wrongSales(sales), 0) << "walk " << walk;
            for (const saved_sales::SaleSeen& s : sales)
                savesSeen += s.headerVersions.front() > 1 ? 1 : 0;
        }
    }
    QFile(stop).open(QIODevice::WriteOnly);
    const QStringList answer = writer.receive().split(QLatin1Char(' '));
    ASSERT_EQ(answer.value(0), "ok") << answer.join(QLatin1Char(' ')).toStdString();
    // The other workstation saved sales throughout, and the walks saw them.
    EXPECT_GT(answer.value(1).toInt(), 20);
    EXPECT_GT(savesSeen, 0);
}
