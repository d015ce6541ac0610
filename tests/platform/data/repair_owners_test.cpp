// The repair settles which pages each tree and each overflow chain own
// before it reads a row: a pointer into a page another owns is damage,
// and the row that needs it is lost and counted, never kept with another
// row's bytes.

#include "fixture.h"
#include "platform/data/file/file_ops.h"
#include "support/damaged_pages.h"
#include "support/engine_reach.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <sqlite3.h>

namespace {

constexpr int kOwnersPage = 4096;

// Sales whose texts need an overflow page each, and lines of another
// shape, each table's tree of more than one level.
class RepairOwners : public DataTest {
protected:
    static constexpr int kSales = 300;
    static constexpr int kLines = 3000;

    void SetUp() override
    {
        db_.execute(QStringLiteral("CREATE TABLE Vendas (Documento INTEGER, Cliente INTEGER, Texto TEXT)"));
        db_.execute(QStringLiteral("CREATE INDEX iVendasDocumento ON Vendas (Documento)"));
        db_.execute(QStringLiteral("CREATE TABLE Linhas (Documento INTEGER, Produto TEXT)"));
        db_.execute(QStringLiteral("CREATE INDEX iLinhasDocumento ON Linhas (Documento)"));
        db_.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO Vendas (rowid, Documento, Cliente, Texto) "
                                   "SELECT i, i, i % 17, hex(randomblob(3000)) FROM n").arg(kSales + 20));
        db_.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO Linhas (rowid, Documento, Produto) SELECT i, i / 10, 'P' || i FROM n")
                        .arg(kLines));
        // The last sales deleted: their pages lie free, their bytes kept.
        db_.execute(QStringLiteral("PRAGMA secure_delete = OFF"));
        db_.execute(QStringLiteral("DELETE FROM Vendas WHERE rowid > %1").arg(kSales));
        sales_ = rows(QStringLiteral("Vendas"));
        lines_ = rows(QStringLiteral("Linhas"));
        db_.close();
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sound_ = f.readAll();
    }

    QSet<QString> rows(const QString& table)
    {
        data::Database db = data::Database::open(path_);
        data::Recordset rs = db.query(QStringLiteral("SELECT rowid, * FROM %1").arg(table));
        const QStringList all = restOfRows(rs);
        return QSet<QString>(all.begin(), all.end());
    }

    const unsigned char* page(int number) const
    {
        return reinterpret_cast<const unsigned char*>(sound_.constData()) + qsizetype(number - 1) * kOwnersPage;
    }

    static quint64 varint(const unsigned char*& p)
    {
        quint64 v = 0;
        for (int k = 0; k < 9; ++k) {
            const unsigned char b = *p++;
            if (k == 8)
                return (v << 8) | b;
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80))
                break;
        }
        return v;
    }

    // The offset in the file of the overflow pointer of cell `cell` of the
    // table leaf `leaf`.
    qsizetype overflowPointer(int leaf, int cell) const
    {
        const unsigned char* p = page(leaf);
        const int at = p[8 + 2 * cell] << 8 | p[9 + 2 * cell];
        const unsigned char* c = p + at;
        const quint64 length = varint(c);
        varint(c);
        const quint64 u = kOwnersPage, most = u - 35, least = (u - 12) * 32 / 255 - 23;
        const quint64 here = least + (length - least) % (u - 4);
        const quint64 local = here > most ? least : here;
        EXPECT_GT(length, local);
        return qsizetype(leaf - 1) * kOwnersPage + (c - p) + qsizetype(local);
    }

    quint32 pointerAt(qsizetype offset) const { return qFromBigEndian<quint32>(sound_.constData() + offset); }

    void write(const QByteArray& bytes)
    {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Repairs the file: nothing kept with another row's bytes, every line
    // kept, and every sale lost counted against the sales.
    void expectNoRowAltered(int mostLost)
    {
        const data::RepairReport report = data::repairDatabase(path_);
        const QSet<QString> sales = rows(QStringLiteral("Vendas"));
        for (const QString& row : sales)
            EXPECT_TRUE(sales_.contains(row)) << "altered: " << row.left(60).toStdString();
        EXPECT_GE(sales.size(), sales_.size() - mostLost);
        EXPECT_EQ(rows(QStringLiteral("Linhas")), lines_);
        const qint64 lost = sales_.size() - sales.size();
        std::vector<data::RepairReport::Loss> expected;
        if (lost > 0)
            expected.push_back({QStringLiteral("Vendas"), lost, false});
        ASSERT_EQ(report.losses.size(), expected.size()) << data::lostRowsText(report).toStdString();
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(report.losses[k].table, expected[k].table);
            EXPECT_EQ(report.losses[k].rows, expected[k].rows);
        }
    }

    QByteArray sound_;
    QSet<QString> sales_, lines_;
};

} // namespace

// An overflow pointer aimed at another row's overflow page, at a page of
// a tree, at a free page, or flipped by one bit: the row is lost and
// counted, never kept with the bytes of the page it now points at.
TEST_F(RepairOwners, AnOverflowPointerIntoAPageAnotherOwnsLosesItsRowAndCountsIt)
{
    const std::vector<int> leaves = testing_support::pagesOfTree(path_, "Vendas", "leaf", 1);
    const std::vector<int> lineLeaves = testing_support::pagesOfTree(path_, "Linhas", "leaf", 1);
    ASSERT_GT(leaves.size(), 20u);
    ASSERT_GT(lineLeaves.size(), 3u);
    const qsizetype at = overflowPointer(leaves[5], 0);
    const quint32 own = pointerAt(at);
    const quint32 firstFree = qFromBigEndian<quint32>(sound_.constData() + 32);
    ASSERT_NE(firstFree, 0u);
    struct Case {
        QString name;
        quint32 to;
    };
    std::vector<Case> cases = {
        {QStringLiteral("another row's overflow page"), pointerAt(overflowPointer(leaves[9], 1))},
        {QStringLiteral("a leaf of another table"), quint32(lineLeaves[2])},
        {QStringLiteral("a leaf of its own table"), quint32(leaves[7])},
        {QStringLiteral("the freelist's first page"), firstFree},
    };
    for (int bit = 0; bit < 8; ++bit)
        cases.push_back({QStringLiteral("its last byte's bit %1 flipped").arg(bit), own ^ (1u << bit)});
    for (int bit = 0; bit < 4; ++bit)
        cases.push_back({QStringLiteral("its third byte's bit %1 flipped").arg(bit), own ^ (1u << (8 + bit))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QByteArray damaged = sound_;
        qToBigEndian<quint32>(c.to, damaged.data() + at);
        write(damaged);
        expectNoRowAltered(2);
    }
}

// A child pointer of the sales' tree aimed at a leaf of the lines: the
// leaf stays the lines', whose columns its rows fit, and the sales' leaf
// it pointed at is found among the pages no tree reaches: nothing lost.
TEST_F(RepairOwners, AChildPointerIntoAnotherTablesLeafLosesNeitherTablesRows)
{
    const std::vector<int> inner = testing_support::pagesOfTree(path_, "Vendas", "internal", 0);
    const std::vector<int> lineLeaves = testing_support::pagesOfTree(path_, "Linhas", "leaf", 1);
    ASSERT_EQ(inner.size(), 1u);
    ASSERT_GT(lineLeaves.size(), 3u);
    const unsigned char* root = page(inner[0]);
    const int cell = root[12 + 2 * 3] << 8 | root[13 + 2 * 3];
    QByteArray damaged = sound_;
    qToBigEndian<quint32>(quint32(lineLeaves[1]), damaged.data() + qsizetype(inner[0] - 1) * kOwnersPage + cell);
    write(damaged);
    expectNoRowAltered(0);
}

namespace {

// A library whose connections keep deleted bytes unless told otherwise, as
// the engine's own default is.
int keepsDeletedBytes(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_exec(db, "PRAGMA secure_delete=OFF", nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

} // namespace

// Every connection overwrites what it deletes, whatever the library's
// default: neither a deleted row nor the pages its deletion set free keep
// its bytes for a repair to find.
TEST(DeletedRows, LeaveNoBytesInTheFile)
{
    const auto entry = reinterpret_cast<void (*)()>(&keepsDeletedBytes);
    sqlite3_auto_extension(entry);
    const struct Cancel {
        void (*entry)();
        ~Cancel() { sqlite3_cancel_auto_extension(entry); }
    } cancel{entry};
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("DRAVIK.MDB"));
    {
        data::Database db = data::Database::create(path);
        db.execute(QStringLiteral("CREATE TABLE Vendas (Documento INTEGER, Texto TEXT)"));
        db.execute(QStringLiteral("INSERT INTO Vendas VALUES (1, 'venda que fica')"));
        db.execute(QStringLiteral("INSERT INTO Vendas VALUES (2, 'VENDA-APAGADA-' || hex(zeroblob(10)))"));
        db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                                  "INSERT INTO Vendas SELECT i, 'PAGINA-LIVRE-' || printf('%.5000c', 'x') FROM n"));
        db.execute(QStringLiteral("DELETE FROM Vendas WHERE Documento > 1"));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("venda que fica"));
    EXPECT_FALSE(bytes.contains("VENDA-APAGADA-"));
    EXPECT_FALSE(bytes.contains("PAGINA-LIVRE-"));
}

// The freelist unreadable (its first page lost) and a leaf of the sales
// lost: the pages the deleted sales left free hold them still, but the
// sales' index, read whole, says they are not current: they do not come
// back, and they are counted apart from the loss.
TEST_F(RepairOwners, DeletedRowsOnPagesNoTreeReachesDoNotComeBack)
{
    const std::vector<int> leaves = testing_support::pagesOfTree(path_, "Vendas", "leaf", 1);
    const quint32 firstFree = qFromBigEndian<quint32>(sound_.constData() + 32);
    ASSERT_NE(firstFree, 0u);
    QByteArray damaged = sound_;
    for (const int page : {int(firstFree), leaves[5]})
        damaged.replace(qsizetype(page - 1) * kOwnersPage, kOwnersPage, QByteArray(kOwnersPage, '\0'));
    write(damaged);
    const data::RepairReport report = data::repairDatabase(path_);
    const QSet<QString> sales = rows(QStringLiteral("Vendas"));
    for (const QString& row : sales) {
        EXPECT_TRUE(sales_.contains(row)) << "not current: " << row.left(12).toStdString();
    }
    EXPECT_LT(sales.size(), sales_.size());
    ASSERT_EQ(report.losses.size(), 1u) << data::lostRowsText(report).toStdString();
    EXPECT_EQ(report.losses[0].rows, sales_.size() - sales.size());
    ASSERT_EQ(report.notCurrent.size(), 1u);
    EXPECT_EQ(report.notCurrent[0].table, QStringLiteral("Vendas"));
    EXPECT_GT(report.notCurrent[0].rows, 0);
}
