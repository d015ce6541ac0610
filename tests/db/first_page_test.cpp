// The repair of a shop whose first page is lost: its tables are taken from
// the catalogue and their rows from every page of the file.

#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "support/damaged_pages.h"
#include "support/engine_reach.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sqlite3.h>

namespace {

struct QuietPanel : db::CheckPanel {
    QString text;
    QStringList messages;
    QString progressText() const override { return text; }
    void setProgressText(const QString& t) override { text = t; }
    void beep() override {}
    void setBusy(bool) override {}
    void critical(const QString& m) override { messages << m; }
    void endProgram() override {}
};

// Every row of every table of the file at `path`, row id first, as text.
using Rows = std::map<QString, std::set<QString>>;
Rows rowsOf(const QString& path, const QStringList& tables)
{
    const testing_support::EngineReach reach(path);
    Rows out;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return out;
    for (const QString& t : tables) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, QStringLiteral("SELECT rowid, * FROM \"%1\"").arg(t).toUtf8().constData(), -1, &st,
                               nullptr) != SQLITE_OK)
            continue;
        std::set<QString>& rows = out[t];
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row += (sqlite3_column_type(st, c) == SQLITE_NULL
                            ? QStringLiteral("<null>")
                            : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))))
                       + QLatin1Char('|');
            rows.insert(row);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return out;
}

// The cells of the leaves of `table` past page `lastPage` of the sound file
// at `path`: the rows a cut there takes with it.
int cellsPast(const QString& path, const QString& table, int lastPage)
{
    const testing_support::EngineReach reach(path);
    int cells = 0;
    sqlite3* raw = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(raw, "SELECT total(ncell) FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' AND pageno > ?2",
                              -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, lastPage);
        if (sqlite3_step(st) == SQLITE_ROW)
            cells = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return cells;
}

QStringList tablesOf(const QString& path)
{
    data::Database db = data::Database::open(path);
    return db.tables();
}

class FirstPage : public ::testing::Test {
protected:
    FirstPage() : dataFolder(folder.path() + QDir::separator()), dbPath(db::databasePath(dataFolder)) {}

    // An empty shop, made by a first start.
    void emptyShop()
    {
        data::Database::create(dbPath);
        QuietPanel panel;
        ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Done);
        db::runStartupUpgrades(dataFolder);
    }

    // A shop made by a first start, with sales, their lines and products.
    void shop()
    {
        emptyShop();
        data::Database db = data::Database::open(dbPath);
        data::Transaction t(db);
        for (int i = 1; i <= 2000; ++i) {
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, DtPedido, Total, VD) VALUES (?, ?, ?, ?, 'V')"),
                       {i, i % 37, QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), i * 1.25});
            for (int k = 1; k <= 2; ++k)
                db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha, "
                                          "QuantBaixada, Status) VALUES (?, ?, ?, ?, ?, 0, 'VE')"),
                           {i, QStringLiteral("P%1").arg(i % 90), k, 2.5 * k, k});
        }
        for (int i = 1; i <= 300; ++i)
            db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição) VALUES (?, ?)"),
                       {QStringLiteral("P%1").arg(i), QStringLiteral("Produto número %1").arg(i)});
        t.commit();
    }

    // A shop with sales, quotations and purchases, each with its lines:
    // tables whose columns are alike.
    void shopOfDocuments(int sales)
    {
        emptyShop();
        data::Database db = data::Database::open(dbPath);
        data::Transaction t(db);
        const QString line = QStringLiteral("INSERT INTO %1 (Documento, CodProd, Quantidade, PreçoUnitário, Linha, "
                                            "QuantBaixada, Status) VALUES (?, ?, ?, ?, ?, 0, ?)");
        for (int i = 1; i <= sales; ++i) {
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, DtPedido, Total, VD, QualPreço, CodiVenda) "
                                      "VALUES (?, ?, ?, ?, 'V', '1', '01')"),
                       {i, i % 7, QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), i * 2.88});
            for (int k = 1; k <= 3; ++k)
                db.execute(line.arg(QStringLiteral("CatVendaProd")), {i, QStringLiteral("P%1").arg(k), k, 0.96, k, QStringLiteral("VE")});
        }
        for (int i = 1; i <= std::max(1, sales / 4); ++i) {
            db.execute(QStringLiteral("INSERT INTO CatOrca (Documento, CodCli, DtPedido, Total) VALUES (?, ?, ?, ?)"),
                       {i, i % 5, QStringLiteral("2024-04-01"), i * 1.5});
            db.execute(QStringLiteral("INSERT INTO CatCompra (Documento, CodFornec, DtPedido, Total) VALUES (?, ?, ?, ?)"),
                       {i, i % 3, QStringLiteral("2024-02-01"), i * 7.5});
            for (int k = 1; k <= 2; ++k) {
                db.execute(line.arg(QStringLiteral("CatOrcaProd")), {i, QStringLiteral("Q%1").arg(k), k, 1.5, k, QStringLiteral("OR")});
                db.execute(line.arg(QStringLiteral("CatCompraProd")), {i, QStringLiteral("C%1").arg(k), k, 3.75, k, QStringLiteral("CO")});
            }
        }
        t.commit();
    }

    testing_support::TempFolder folder;
    QString dataFolder;
    QString dbPath;
};

} // namespace

// Page 1 (the engine's list of the file's objects) lost: the repair keeps
// only rows the file held, and every row of the tables whose pages are
// whole; the damaged file is kept first.
TEST_F(FirstPage, AShopWhoseFirstPageIsLostIsRepairedFromEveryPage)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"zeroed", [](QByteArray& b) { b.replace(0, 4096, QByteArray(4096, '\0')); }},
        {"its cell pointers damaged",
         [](QByteArray& b) {
             const int header = b[100] == char(0x05) ? 12 : 8;
             const int cells = (uchar(b[103]) << 8) | uchar(b[104]);
             for (int k = 0; k < 2 * cells; ++k)
                 b[100 + header + k] = char(0xEE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::emptyFolder(dataFolder);
        shop();
        const QStringList tables = tablesOf(dbPath);
        const Rows written = rowsOf(dbPath, tables);
        QByteArray damaged;
        {
            QFile f(dbPath);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            damaged = f.readAll();
            c.damage(damaged);
            f.seek(0);
            f.write(damaged);
        }
        QuietPanel panel;
        ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Repaired);
        ASSERT_FALSE(panel.messages.isEmpty());
        EXPECT_EQ(panel.messages.front(), QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar."));
        EXPECT_EQ(QStringList(panel.messages).removeDuplicates(), 0);
        QFile kept(testing_support::keptDamagedFile(dataFolder));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        {
            data::Database db = data::Database::open(dbPath);
            EXPECT_TRUE(db.checkIntegrity());
        }
        const Rows found = rowsOf(dbPath, tables);
        for (const QString& t : tables) {
            SCOPED_TRACE(t.toStdString());
            const std::set<QString>& before = written.at(t);
            const auto after = found.find(t);
            ASSERT_NE(after, found.end());
            // Nothing made up.
            for (const QString& row : after->second)
                EXPECT_TRUE(before.count(row)) << row.toStdString();
        }
        // Every row on a whole page.
        for (const char* t : {"CatVenda", "CatVendaProd", "CatItem", "CatConfig"})
            EXPECT_EQ(found.at(QString::fromUtf8(t)), written.at(QString::fromUtf8(t))) << t;
        // The next start finds the file sound.
        QuietPanel next;
        EXPECT_EQ(db::Verifica_Base(dataFolder, next), db::CheckOutcome::Done);
        EXPECT_TRUE(next.messages.isEmpty());
    }
}

// Page 1 lost, or the file's tail cut: the rows of tables whose columns
// are alike (the lines of sales, quotations and purchases) are each kept
// in their own table, every row on a whole page.
TEST_F(FirstPage, RowsOfTablesWithAlikeColumnsKeepTheirOwnTables)
{
    struct Case {
        const char* name;
        int sales;
        int cutPages;   // 0: page 1 zeroed
    };
    const Case cases[] = {
        {"page 1 zeroed, a small shop", 4, 0},
        {"page 1 zeroed", 120, 0},
        {"one page cut", 120, 1},
        {"four pages cut", 120, 4},
        {"ten pages cut", 120, 10},
        {"one page cut, a small shop", 4, 1},
    };
    std::map<int, QByteArray> shops;   // by their count of sales, made once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::emptyFolder(dataFolder);
        if (!shops.count(c.sales)) {
            shopOfDocuments(c.sales);
            QFile f(dbPath);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            shops[c.sales] = f.readAll();
        } else {
            QFile f(dbPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(shops[c.sales]);
        }
        const QStringList tables = tablesOf(dbPath);
        const Rows written = rowsOf(dbPath, tables);
        const int pages = int(QFileInfo(dbPath).size() / 4096);
        const int kept = c.cutPages == 0 ? pages : pages - c.cutPages;
        std::map<QString, int> lost;
        for (const QString& t : tables)
            lost[t] = cellsPast(dbPath, t, kept);
        {
            QFile f(dbPath);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            if (c.cutPages == 0) {
                f.write(QByteArray(4096, '\0'));
            } else {
                ASSERT_TRUE(f.resize(qint64(kept) * 4096));
            }
        }
        QuietPanel panel;
        ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Repaired);
        const Rows found = rowsOf(dbPath, tables);
        for (const QString& t : tables) {
            SCOPED_TRACE(t.toStdString());
            const auto after = found.find(t);
            ASSERT_NE(after, found.end());
            for (const QString& row : after->second)
                EXPECT_TRUE(written.at(t).count(row)) << row.toStdString();
            EXPECT_EQ(int(after->second.size()), int(written.at(t).size()) - lost[t]);
        }
    }
}

// Where nothing of the file tells which of two tables of alike columns a
// leaf's rows are of (page 1 and every page of the list of the file's
// objects lost), they are kept in a table of their own and the clerk told
// how many and where; none is dropped, none given to a table on a guess.
TEST_F(FirstPage, RowsThatFitTablesAlikeAreKeptApartAndTold)
{
    shopOfDocuments(8);
    const QStringList tables = tablesOf(dbPath);
    const Rows written = rowsOf(dbPath, tables);
    std::vector<int> schema = testing_support::pagesOfTree(dbPath, "sqlite_schema", "leaf", 1);
    const std::vector<int> more = testing_support::pagesOfTree(dbPath, "sqlite_schema", "internal", 1);
    schema.insert(schema.end(), more.begin(), more.end());
    schema.push_back(1);
    ASSERT_GT(schema.size(), 1u);
    ASSERT_TRUE(testing_support::zeroPages(dbPath, schema));
    QuietPanel panel;
    ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Repaired);
    const QString apart = QStringLiteral("Reparo_CatCompraProd_CatOrcaProd");
    const Rows found = rowsOf(dbPath, {QStringLiteral("CatCompraProd"), QStringLiteral("CatOrcaProd"),
                                       QStringLiteral("CatVendaProd"), apart});
    // Every line of both kept, in their own tables or apart, none made up.
    std::multiset<std::string> lines;
    for (const QString& t : {QStringLiteral("CatCompraProd"), QStringLiteral("CatOrcaProd")})
        for (const QString& row : written.at(t))
            lines.insert(row.section(QLatin1Char('|'), 1).toStdString());
    std::multiset<std::string> kept;
    for (const QString& t : {QStringLiteral("CatCompraProd"), QStringLiteral("CatOrcaProd")})
        for (const QString& row : found.at(t)) {
            EXPECT_TRUE(written.at(t).count(row)) << row.toStdString();
            kept.insert(row.section(QLatin1Char('|'), 1).toStdString());
        }
    ASSERT_TRUE(found.count(apart));
    for (const QString& row : found.at(apart))
        kept.insert(row.section(QLatin1Char('|'), 2).toStdString());   // after its row id and the row's own
    EXPECT_EQ(kept, lines);
    EXPECT_EQ(found.at(QStringLiteral("CatVendaProd")), written.at(QStringLiteral("CatVendaProd")));
    ASSERT_GE(panel.messages.size(), 2);
    EXPECT_TRUE(panel.messages[1].contains(QStringLiteral("%1: %2 linhas, de CatCompraProd ou CatOrcaProd")
                                               .arg(apart).arg(found.at(apart).size())))
        << panel.messages[1].toStdString();
    EXPECT_FALSE(panel.messages[1].contains(QLatin1Char('$'))) << panel.messages[1].toStdString();
    // A table whose loss cannot be counted says how many of its rows were kept.
    EXPECT_TRUE(panel.messages[1].contains(QStringLiteral("CatVendaProd: perda que não se pôde contar (%1 linhas mantidas)")
                                               .arg(found.at(QStringLiteral("CatVendaProd")).size())))
        << panel.messages[1].toStdString();
}

// A repair that lost only the table of the file's layout, which the start
// writes anew, lost nothing of the shop's: no loss is told, nor the backup
// advised.
TEST_F(FirstPage, ALostLayoutTableIsNoLossOfTheShops)
{
    shopOfDocuments(4);
    std::vector<int> pages = testing_support::pagesOfTree(dbPath, "CatLeiaute", "leaf", 0);
    ASSERT_FALSE(pages.empty());
    ASSERT_TRUE(testing_support::zeroPages(dbPath, pages));
    QuietPanel panel;
    ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Repaired);
    EXPECT_EQ(panel.messages, QStringList{QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar.")});
}

// A file at the shop's name that is not the shop's is never taken for it:
// the check refuses it (3343), and the repair never writes it.
TEST_F(FirstPage, AForeignFileIsNeverTakenForADamagedShop)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray pages(4096 * 6, '\0');
    for (int k = 0; k < pages.size(); ++k)
        pages[k] = char((k * 7) & 0xFF);
    // Another program's database, its first page lost: rows of the shape
    // of two of the shop's tables alike, which tells nothing of whose
    // file it is.
    QByteArray foreign;
    {
        const QString other = folder.file(QStringLiteral("outro.db"));
        const testing_support::EngineReach reach(other);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "PRAGMA page_size=4096; CREATE TABLE pedidos (n INTEGER, item TEXT, a REAL, b REAL, c REAL, "
                          "situacao TEXT, d REAL, e REAL);"
                          "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000) "
                          "INSERT INTO pedidos SELECT i, 'item ' || i, 1.5, 2.5, 1.0, 'ok', 0.0, NULL FROM k;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        foreign = f.readAll();
        foreign.replace(0, 4096, QByteArray(4096, '\0'));
    }
    const Case cases[] = {
        {"another program's database, its first page lost", foreign},
        {"pages of text", QByteArray(4096 * 4, 'x')},
        {"a file of pages of no table", pages},
        {"not a whole number of pages", pages.left(4096 * 3 + 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::emptyFolder(dataFolder);
        {
            QFile f(dbPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        EXPECT_FALSE(db::ehBaseComPrimeiraPaginaDanificada(dataFolder));
        QuietPanel panel;
        try {
            db::Verifica_Base(dataFolder, panel);
            ADD_FAILURE() << "taken";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), data::err::UnrecognizedFormat);
        }
        EXPECT_TRUE(panel.messages.isEmpty());
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder).filePath(QStringLiteral("backup"))));
    }
}

// A shop a newer program upgraded (a table and a column this program does
// not know, its layout marked newer), its first page lost: the start says
// that this workstation must be updated, and leaves the file as it is.
TEST_F(FirstPage, AFileOfANewerLayoutWhoseFirstPageIsLostIsNotRepaired)
{
    shop();
    {
        data::Database db = data::Database::open(dbPath);
        data::runAtomically(db, [&] {
            db.execute(QStringLiteral("CREATE TABLE CatNovidade (Codigo INTEGER, Texto TEXT)"));
            for (int i = 1; i <= 200; ++i)
                db.execute(QStringLiteral("INSERT INTO CatNovidade VALUES (?, ?)"), {i, QStringLiteral("novidade %1").arg(i)});
            db.execute(QStringLiteral("ALTER TABLE CatVendaProd ADD COLUMN Novidade INTEGER"));
            db.execute(QStringLiteral("UPDATE CatVendaProd SET Novidade = Documento WHERE Documento <= 40"));
            db.execute(QStringLiteral("UPDATE CatLeiaute SET Versao = ?"), {db::kVersaoDoLeiaute + 1});
        });
    }
    QByteArray damaged;
    {
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        damaged = f.readAll();
        damaged.replace(0, 4096, QByteArray(4096, '\0'));
        f.seek(0);
        f.write(damaged);
    }
    ASSERT_TRUE(db::ehBaseComPrimeiraPaginaDanificada(dataFolder));
    QuietPanel panel;
    EXPECT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Ended);
    EXPECT_EQ(panel.messages, QStringList{db::textoLeiauteMaisNovo()});
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    EXPECT_FALSE(QFileInfo::exists(testing_support::keptDamagedFile(dataFolder)));
    data::Database::setOpeningCheck({});
    data::Database::setWriteTurnCheck({});
}
