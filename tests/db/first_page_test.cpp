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

QStringList tablesOf(const QString& path)
{
    data::Database db = data::Database::open(path);
    return db.tables();
}

class FirstPage : public ::testing::Test {
protected:
    FirstPage() : dataFolder(folder.path() + QDir::separator()), dbPath(db::databasePath(dataFolder)) {}

    // A shop made by a first start, with sales, their lines and products.
    void shop()
    {
        data::Database::create(dbPath);
        QuietPanel panel;
        ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Done);
        db::runStartupUpgrades(dataFolder);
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
    const Case cases[] = {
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
