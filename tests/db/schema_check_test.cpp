/*
 * Runs the check made at the program's start, and the upgrades that follow it, on real files in a
 * temporary folder. A typical test creates the file, runs the check and perhaps the upgrades, then
 * alters, damages or locks the file and runs the check again with a fresh panel. The outcome, the
 * panel's record and the file itself then show what was done. Damage is written as raw bytes or
 * through the engine directly, so the data layer's connections are closed first by ending their
 * scope. A second workstation is played by a peer with a connection of its own. The lock patience
 * and the two layout checks are static settings that outlive a test, so the tests that touch them
 * put them back.
 */
#include "db/catalogue.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/atomic.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "support/damaged_pages.h"
#include "support/peer.h"
#include "support/temp_folder.h"
#include "support/engine_reach.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using data::Value;

namespace data {
// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand in
// namespace data beside Value. With it a failed comparison of two values shows their debug text.
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debugText().toStdString(); }
} // namespace data

namespace {

// The start panel as the schema check sees it, recording what it is told.
struct RecordingPanel : db::CheckPanel {
    // The panel stores the text whole and adds nothing to it, so the order of the lines is the
    // work of the check, which reads this text and writes it back longer. The starting words let a
    // test see that they stay at the bottom, or that no step ran at all.
    QString text = QStringLiteral("Aguarde...");
    int beeps = 0;
    // One entry for each call, in order, so a test can tell that the panel was set busy once and
    // released once, not merely that it ended released.
    QStringList busy;
    QStringList messages;
    // Asking the program to end is recorded and nothing more, so the test goes on and can look at
    // what the check returns after asking.
    bool ended = false;
    QString progressText() const override { return text; }
    void setProgressText(const QString& t) override { text = t; }
    void beep() override { ++beeps; }
    void setBusy(bool b) override { busy << (b ? QStringLiteral("on") : QStringLiteral("off")); }
    void critical(const QString& m) override { messages << m; }
    void endProgram() override { ended = true; }
};

// Everything the catalogue says of a file's tables, as text, to compare files.
QString schemaOf(data::Database& db)
{
    // Fields are written in the order the table gives them, so a column that merely moved makes
    // two texts differ. Rows are not looked at. everyField, further down, is the comparison that
    // disregards the place of a column.
    QString out;
    for (const QString& t : db.tables()) {
        out += t + QLatin1Char(':');
        for (const auto& f : db.fields(t))
            out += QStringLiteral(" %1/%2/%3/%4").arg(f.name).arg(int(f.type)).arg(f.size).arg(f.allowZeroLength);
        for (const auto& ix : db.indexes(t)) {
            // A primary index carries a star before its name and a descending field a minus after
            // its own: a primary index K on A ascending and B descending reads " [*K A B-]".
            out += QStringLiteral(" [%1%2").arg(ix.primary ? QStringLiteral("*") : QString(), ix.name);
            for (const auto& f : ix.fields)
                out += QLatin1Char(' ') + f.name + (f.descending ? QStringLiteral("-") : QString());
            out += QLatin1Char(']');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives an empty array, the same as a file of no bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tables as a current file holds them: the creators' definitions with
// the columns of every upgrade, CFOP widened and moved last.
std::vector<data::TableDef> currentCatalogue()
{
    // A copy, so the columns added below stay out of the catalogue that the code under test reads.
    std::vector<data::TableDef> tables = db::tables();
    // Gives a reference into the vector, which stays good because only the field lists inside the
    // tables grow, not the vector itself. A name that is in no table throws, so a column listed
    // for an unknown table fails the test at once.
    auto find = [&](const QString& name) -> data::TableDef& {
        for (auto& t : tables)
            if (t.name == name)
                return t;
        throw std::runtime_error("unknown table");
    };
    for (const auto& c : db::addFieldColumns()) {
        auto& t = find(c.table);
        // A creator may already define a column that an add-field step also lists; it is then left
        // in its place and not added twice. The columns of the upgrades just below are added
        // without that look, so they must not be in the definitions yet.
        if (std::none_of(t.fields.begin(), t.fields.end(), [&](const data::FieldDef& f) { return f.name == c.field.name; }))
            t.fields.push_back(c.field);
    }
    for (const auto& c : db::upgradeColumns())
        find(c.table).fields.push_back(c.field);
    // Widening makes a new column and drops the old one, which leaves CFOP behind the other
    // columns of its table. The expected list has to follow, since the tests compare field lists
    // with their order. The loop breaks right after the erase because the iterator is no longer
    // good.
    auto& opera = find(QStringLiteral("CatOpera"));
    for (auto it = opera.fields.begin(); it != opera.fields.end(); ++it)
        if (it->name == QLatin1String("CFOP")) {
            opera.fields.erase(it);
            break;
        }
    opera.fields.push_back(data::textField(QStringLiteral("CFOP"), 10));
    find(QStringLiteral("CatTecnico")).fields.push_back(data::textField(QStringLiteral("uSenhaHash"), 128));
    return tables;
}

class SchemaCheck : public ::testing::Test {
protected:
    // The folder's name ends in a separator, the form in which the db functions are handed it
    // here. Members are initialised in the order they are declared, so folder has to stay above
    // dataFolder, which is built from its path.
    SchemaCheck() : dataFolder(folder.path() + QDir::separator()) {}
    // Makes a file without the shop's tables, which are left to the check or to the test. A caller
    // that drops the result lets go of the Database at the end of that statement, before the check
    // opens the file for itself.
    data::Database createFile() { return data::Database::create(db::databasePath(dataFolder)); }
    testing_support::TempFolder folder;
    QString dataFolder;
    RecordingPanel panel;
};

} // namespace

// Compares the whole progress text with one built from the list of steps, then the tables of the
// finished file with currentCatalogue and the upgrades' own tables. The fields are compared after
// runStartupUpgrades, because the check alone does not add every column.
TEST_F(SchemaCheck, ANewFileGetsEveryTableAndTheProgressShowsEveryStep)
{
    createFile();
    ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Done);
    EXPECT_EQ(panel.beeps, 33);

    // Newest on top, a blank line between steps, the first lines of the box kept below.
    QString expected = QStringLiteral("Aguarde...");
    // Each step puts its opening and a blank line on top of the text, and then its OK line on top
    // of that. A finished step so reads as OK line, opening, blank line, with the older steps
    // below it, and the last step of the list ends up first.
    for (const auto& step : db::checkSteps()) {
        expected = step.opening + QStringLiteral("\r\n\r\n") + expected;
        expected = QStringLiteral("Tabela %1 OK !\r\n").arg(step.table) + expected;
    }
    EXPECT_EQ(panel.text, expected);
    // The text above is built from the same list the check uses, so a wrong word in the list would
    // go unseen there. These literals fix the wording and the order independently of it.
    EXPECT_TRUE(panel.text.startsWith(QStringLiteral(
        "Tabela CatRel60Mestre OK !\r\n- Checando Tabela CatRel60Mestre ...\r\n\r\n"
        "Tabela CatRel60Analitico OK !\r\n- Checando Tabela CatRel60Analitico ...\r\n\r\n")));
    EXPECT_TRUE(panel.text.contains(QStringLiteral(
        "Tabela CatTecnico OK !\r\n- Adicionando Campo em CatTecnico ...\r\n\r\n"
        "Tabela CatTecnico OK !\r\n- Checando Tabela CatTecnico ...")));
    // The 33 steps are 29 tables checked, 3 additions of several fields, and the one addition of a
    // single field to CatTecnico, whose opening says Campo and so is not in the count of 3.
    EXPECT_EQ(panel.text.count(QStringLiteral(" OK !")), 33);
    EXPECT_EQ(panel.text.count(QStringLiteral("- Checando Tabela ")), 29);
    EXPECT_EQ(panel.text.count(QStringLiteral("- Adicionando Campos em Tabela ")), 3);

    db::runStartupUpgrades(dataFolder);
    data::Database db = data::Database::open(db::databasePath(dataFolder));
    // The creators' tables and the ones the upgrades make.
    EXPECT_EQ(db.tables().size(), 29 + db::upgradeTables().size());
    std::vector<data::TableDef> todas = currentCatalogue();
    todas.insert(todas.end(), db::upgradeTables().begin(), db::upgradeTables().end());
    for (const auto& t : todas) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(db.fields(t.name), t.fields);
        EXPECT_EQ(db.indexes(t.name), t.indexes);
    }
}

// Starting twice must give the same schema, the order of the columns included, as schemaOf writes
// it. The second start still goes through all 33 steps; it just finds nothing to make.
TEST_F(SchemaCheck, ASecondStartChangesNothing)
{
    createFile();
    db::Verifica_Base(dataFolder, panel);
    db::runStartupUpgrades(dataFolder);
    QString before;
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        before = schemaOf(db);
    }
    RecordingPanel second;
    ASSERT_EQ(db::Verifica_Base(dataFolder, second), db::CheckOutcome::Done);
    db::runStartupUpgrades(dataFolder);
    data::Database db = data::Database::open(db::databasePath(dataFolder));
    EXPECT_EQ(schemaOf(db), before);
    EXPECT_EQ(second.text.count(QStringLiteral(" OK !")), 33);
}

// Builds a file by hand from the creators' definitions, with rows chosen so that each filling or
// conversion of the upgrades shows on them, then starts once and reads every result back.
TEST_F(SchemaCheck, AnOldFileComesOutCurrent)
{
    {
        // What older versions left: the creators' tables only, with rows.
        data::Database db = createFile();
        for (const auto& t : db::tables())
            db.createTable(t);
        // Two rows, because the upgrades fill the defaults of the first one and leave the second
        // Null, as read back further down.
        db.execute(QStringLiteral("INSERT INTO CatConfig DEFAULT VALUES"));
        db.execute(QStringLiteral("INSERT INTO CatConfig DEFAULT VALUES"));
        // A short code, one of seven characters and a Null: the widening copies the column, and
        // each has to come out on its own row unchanged, the Null still a Null.
        db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP) VALUES ('5102'), ('6102/01'), (NULL)"));
        // Two rates of 0, one of 18 and one Null. The upgrades take away the rows of rate 0, so 2
        // of the 4 are left.
        db.execute(QStringLiteral("INSERT INTO CatICMS (Aliquota) VALUES (0), (18), (NULL), (0)"));
        db.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, NumItem, VrFull) "
                                  "VALUES ('000101', 'A', 18, 1, 110, 1, 110)"));
        // Makes sure the file really is old: had the creators' definition this column already, the
        // add-field step would have nothing to prove here.
        EXPECT_FALSE(db.fieldExists(QStringLiteral("CatTecnico"), QStringLiteral("uPermissaoVendas")));
    }
    {
        // Products need their key; take it from the catalogue.
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        const data::TableDef* item = db::findTable(QStringLiteral("CatItem"));
        // The key column's name is taken from the primary index and not written out. The pointer
        // goes into the catalogue's own definition, which outlives the loop. The keys are numbers
        // padded to 13 digits, such as 0000000000001.
        const data::IndexDef* primary = nullptr;
        for (const auto& ix : item->indexes)
            if (ix.primary)
                primary = &ix;
        ASSERT_TRUE(primary);
        for (int i = 1; i <= 3; ++i)
            db.execute(QStringLiteral("INSERT INTO CatItem (%1) VALUES (?)").arg(primary->fields[0].name),
                       {QStringLiteral("%1").arg(i, 13, 10, QLatin1Char('0'))});
    }
    ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Done);
    db::runStartupUpgrades(dataFolder);

    data::Database db = data::Database::open(db::databasePath(dataFolder));
    for (const auto& t : currentCatalogue()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(db.fields(t.name), t.fields);
    }
    // All three products must have received both values: a Procedencia of 0, and an NCM of one
    // blank, which is neither Null nor empty text.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatItem WHERE Procedencia = 0 AND NCM = ' '")), Value(3));
    auto config = db.openTable(QStringLiteral("CatConfig"));
    EXPECT_EQ(config[QStringLiteral("NFCOFINS")], Value(3.0));
    EXPECT_EQ(config[QStringLiteral("NFPIS")], Value(0.65));
    EXPECT_EQ(config[QStringLiteral("NFCSLL")], Value(1.0));
    EXPECT_EQ(config[QStringLiteral("NFIRRF")], Value(1.5));
    EXPECT_EQ(config[QStringLiteral("ImprNFServ")], Value("NN"));
    config.moveNext();
    EXPECT_TRUE(config[QStringLiteral("NFCOFINS")].isNull());   // only the first row
    // An item printed before its figures were kept keeps its fields and
    // gains the figures its day's files declared: its value and line as
    // recorded.
    auto item = db.query(QStringLiteral("SELECT * FROM CatProdNF"));
    // VrLiquido and VrImpresso are new columns and take the recorded 110. ICMSImpresso stays Null
    // although the row has a rate of 18: the tax that was printed is not worked out afterwards as
    // 18% of 110.
    EXPECT_EQ(item[QStringLiteral("Valor")], Value(110.0));
    EXPECT_EQ(item[QStringLiteral("VrFull")], Value(110.0));
    EXPECT_EQ(item[QStringLiteral("VrLiquido")], Value(110.0));
    EXPECT_EQ(item[QStringLiteral("VrImpresso")], Value(110.0));
    EXPECT_TRUE(item[QStringLiteral("ICMSImpresso")].isNull());
    // Ordering by rowid brings the rows back in the order they were inserted, so each code is
    // compared with the row it was written to.
    auto opera = db.query(QStringLiteral("SELECT CFOP FROM CatOpera ORDER BY rowid"));
    EXPECT_EQ(opera[QStringLiteral("CFOP")], Value("5102"));
    opera.moveNext();
    EXPECT_EQ(opera[QStringLiteral("CFOP")], Value("6102/01"));
    opera.moveNext();
    EXPECT_TRUE(opera[QStringLiteral("CFOP")].isNull());
    db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP) VALUES ('6102/6404')"));   // 9 characters now fit
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatICMS")), Value(2));   // 18 and Null stay
    // The table where each printed invoice keeps what it was, made empty:
    // the invoices printed before keep nothing there.
    for (const auto& t : db::upgradeTables()) {
        SCOPED_TRACE(t.name.toStdString());
        ASSERT_TRUE(db.tableExists(t.name));
        EXPECT_EQ(db.fields(t.name), t.fields);
        EXPECT_EQ(db.indexes(t.name), t.indexes);
        // The layout's version is the one row written.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)),
                  Value(t.name == u"CatLeiaute" ? 1 : 0));
    }
    // A row put in after the first upgrade has to outlast a second one, which shows that an
    // upgrade leaves a table that is already there, and its rows, alone.
    db.execute(QStringLiteral("INSERT INTO CatNFImpressa (NúmeroNF, NVenda) VALUES ('000101', 7)"));
    db::runStartupUpgrades(dataFolder);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT NVenda FROM CatNFImpressa WHERE NúmeroNF = '000101'")), Value(7));
}

// Harms a good file in three ways between two starts: a table dropped, a column added that the
// catalogue does not know, an index dropped. The table and the index must come back as the
// catalogue defines them, and the foreign column must stay.
TEST_F(SchemaCheck, AMissingTableIsTheOnlyOneMade)
{
    createFile();
    db::Verifica_Base(dataFolder, panel);
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        db.dropTable(QStringLiteral("CatVenda"));
        db.addField(QStringLiteral("CatFicha"), data::textField(QStringLiteral("Extra"), 5));
        // An index lost by an older creator is made again.
        const auto ix = db.indexes(QStringLiteral("CatOrca"));
        ASSERT_FALSE(ix.empty());
        // In the engine an index is named by its table, a dollar sign and its own name, while
        // indexes() gives the last part alone, so the full name is put together here. The
        // assertion before it keeps back() from being called on an empty list.
        db.execute(QStringLiteral("DROP INDEX \"CatOrca$%1\"").arg(ix.back().name));
    }
    RecordingPanel second;
    ASSERT_EQ(db::Verifica_Base(dataFolder, second), db::CheckOutcome::Done);
    data::Database db = data::Database::open(db::databasePath(dataFolder));
    EXPECT_EQ(db.fields(QStringLiteral("CatVenda")), db::findTable(QStringLiteral("CatVenda"))->fields);
    EXPECT_EQ(db.indexes(QStringLiteral("CatVenda")), db::findTable(QStringLiteral("CatVenda"))->indexes);
    EXPECT_TRUE(db.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Extra")));   // left as it was
    EXPECT_EQ(db.indexes(QStringLiteral("CatOrca")), db::findTable(QStringLiteral("CatOrca"))->indexes);
}

// While the peer holds its transaction nothing can be written, so the one step that needs to,
// making CatCaixa, fails on the lock. The others find their tables in place and pass. The check
// must carry on past the failure: 33 beeps, 32 OK lines, and the outcome is still Done.
TEST_F(SchemaCheck, AStepThatFailsSaysSo)
{
    createFile();
    db::Verifica_Base(dataFolder, panel);
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        db.dropTable(QStringLiteral("CatCaixa"));
    }
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(db::databasePath(dataFolder))), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("begin")), "ok");
    // Opened before the check and kept open through it, so that the short timeout set here is in
    // force when the step meets the lock.
    data::Database mine = data::Database::open(db::databasePath(dataFolder));
    mine.setBusyTimeout(100);   // the check shares this connection

    RecordingPanel second;
    ASSERT_EQ(db::Verifica_Base(dataFolder, second), db::CheckOutcome::Done);
    EXPECT_EQ(second.beeps, 33);
    EXPECT_EQ(second.text.count(QStringLiteral(" OK !")), 32);
    EXPECT_TRUE(second.text.startsWith(QStringLiteral("Tabela CatRel60Mestre OK !")));
    const qsizetype failed = second.text.indexOf(QStringLiteral("Tabela CatCaixa não verificada: "));
    ASSERT_GE(failed, 0);
    // Cuts out the one line, then the number between the first colon and the dash: from "Tabela
    // CatCaixa não verificada: 3187 - text" the first section leaves "3187 - text" and the second
    // "3187". Which lock error comes is left open; isLockError accepts the number or the test
    // fails.
    const QString line = second.text.mid(failed).section(QStringLiteral("\r\n"), 0, 0);
    const int number = line.section(QStringLiteral(": "), 1).section(QStringLiteral(" - "), 0, 0).toInt();
    EXPECT_TRUE(data::isLockError(number)) << line.toStdString();
    EXPECT_FALSE(mine.tableExists(QStringLiteral("CatCaixa")));
    ASSERT_EQ(peer.send(QStringLiteral("rollback")), "ok");
}

// The first page number an engine's statement gives on the file, 0 for none.
int pageOf(const QString& path, const QString& sql)
{
    const testing_support::EngineReach reach(path);
    sqlite3* raw = nullptr;
    int page = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            page = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // Outside the condition because the engine can hand back a handle even when opening fails, and
    // that one has to be closed too. Closing a null handle does nothing, and neither does
    // finalizing a null statement above.
    sqlite3_close(raw);
    return page;
}

// Zeroes one leaf of the sales table and expects the repair to save every row that could still be
// read, to say how many could not, and to keep the damaged file as it was.
TEST_F(SchemaCheck, ADamagedFileIsRepaired)
{
    createFile();
    db::Verifica_Base(dataFolder, panel);
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        data::Transaction t(db);
        for (int i = 1; i <= 3000; ++i)
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (?)"), {i});
        t.commit();
    }
    // The first leaf of the sales lost to the disk (the start's look finds
    // damage at either end of a table).
    const QString dbPath = db::databasePath(dataFolder);
    const std::vector<int> leaves = testing_support::pagesOfTree(dbPath, "CatVenda", "leaf", 1);
    // With more than four leaves, the loss of the first still leaves most of the table to be
    // saved, so the count of kept rows means something.
    ASSERT_GT(leaves.size(), 4u);
    ASSERT_TRUE(testing_support::zeroPages(dbPath, {leaves[0]}, pageOf(dbPath, QStringLiteral("PRAGMA page_size"))));
    // Counted on the damaged file before the repair, because both the message and the final count
    // are derived from it: if 2700 rows could be read, the message must say 300 and the mended
    // table must hold 2700.
    const int readable = testing_support::rowsReadableById(dbPath, "CatVenda", 3000);
    ASSERT_LT(readable, 3000);
    // Taken after the damage and before the repair. The copy kept aside has to match these bytes
    // exactly, so it was made before the repair changed anything.
    const QByteArray damaged = fileBytes(dbPath);
    RecordingPanel second;
    ASSERT_EQ(db::Verifica_Base(dataFolder, second), db::CheckOutcome::Repaired);
    // What could not be read is told, with the advice to restore.
    EXPECT_EQ(second.messages,
              (QStringList{QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar."),
                           QStringLiteral("O Banco de Dados foi reparado, mas estas linhas não puderam ser lidas:\r\n\r\n"
                                          "CatVenda: %1 linhas\r\n\r\n%2\r\n\r\n"
                                          "Restaure a última cópia de segurança para recuperar o que se perdeu.")
                               .arg(3000 - readable)
                               .arg(testing_support::keptDamagedSentence(dataFolder))}));
    EXPECT_EQ(fileBytes(testing_support::keptDamagedFile(dataFolder)), damaged);
    EXPECT_EQ(second.busy, (QStringList{"on", "off"}));
    // The copy the repair works through must not stay behind in the folder.
    EXPECT_FALSE(QFileInfo::exists(db::compactionCopyPath(dataFolder)));
    data::Database db = data::Database::open(db::databasePath(dataFolder));
    EXPECT_TRUE(db.checkIntegrity());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), readable);
    // The next start checks every table again.
    RecordingPanel third;
    EXPECT_EQ(db::Verifica_Base(dataFolder, third), db::CheckOutcome::Done);
}

// Sales lost with their leaf: the lines the repair kept without their sale
// stay, and the start says so, by table, with what removes them.
TEST_F(SchemaCheck, LinesLeftWithoutTheirSaleAreTold)
{
    createFile();
    db::Verifica_Base(dataFolder, panel);
    const QString dbPath = db::databasePath(dataFolder);
    {
        data::Database db = data::Database::open(dbPath);
        data::Transaction t(db);
        // Each sale gets exactly one line, so the number of sales lost is also the number of lines
        // left without a sale.
        for (int i = 1; i <= 3000; ++i) {
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (?)"), {i});
            db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd) VALUES (?, '1')"), {i});
        }
        t.commit();
    }
    const std::vector<int> leaves = testing_support::pagesOfTree(dbPath, "CatVenda", "leaf", 1);
    ASSERT_GT(leaves.size(), 4u);
    ASSERT_TRUE(testing_support::zeroPages(dbPath, {leaves[0]}, pageOf(dbPath, QStringLiteral("PRAGMA page_size"))));
    const int lost = 3000 - testing_support::rowsReadableById(dbPath, "CatVenda", 3000);
    ASSERT_GT(lost, 0);
    RecordingPanel second;
    ASSERT_EQ(db::Verifica_Base(dataFolder, second), db::CheckOutcome::Repaired);
    // The same %1 stands in two places and one arg() fills both, since each lost sale orphans one
    // line. value(1) gives empty text when there is no second message, so the comparison fails
    // without reading past the list.
    EXPECT_EQ(second.messages.value(1).toStdString(),
              QStringLiteral("O Banco de Dados foi reparado, mas estas linhas não puderam ser lidas:\r\n\r\n"
                             "CatVenda: %1 linhas\r\n\r\nEstes itens ficaram sem a sua venda ou orçamento; foram mantidos, "
                             "e a Manutenção das Tabelas os remove:\r\nCatVendaProd: %1 linhas\r\n\r\n%2\r\n\r\n"
                             "Restaure a última cópia de segurança para recuperar o que se perdeu.")
                  .arg(lost)
                  .arg(testing_support::keptDamagedSentence(dataFolder))
                  .toStdString());
    data::Database db = data::Database::open(dbPath);
    // All 3000 lines are still there: the repair tells of the orphans but does not remove them.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatVendaProd")).toInt(), 3000);
}

// Two sales sharing a number under a unique index (written behind the
// engine's back): the repair cannot make the index again; the keys that
// collide and what was done are told, and every start after it says so
// until the rows are mended.
TEST_F(SchemaCheck, AUniqueIndexThatCannotBeMadeAgainIsToldUntilItIsMended)
{
    createFile();
    db::Verifica_Base(dataFolder, panel);
    const QString dbPath = db::databasePath(dataFolder);
    {
        data::Database db = data::Database::open(dbPath);
        for (int i = 1; i <= 10; ++i)
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (?)"), {i});
    }
    const testing_support::EngineReach reach(dbPath);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &raw), SQLITE_OK);
    // This connection is opened straight from the engine, not through data::Database, so the
    // functions the data layer adds must be registered by hand before the statements below work on
    // its tables.
    data::detail::registerTextFunctions(raw);
    char* sql = nullptr;
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT sql FROM sqlite_master WHERE name = 'CatVenda$Documento'", -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // The text of a column is good only until its statement is finalized, hence the copy,
        // which sqlite3_free releases once the byte array has its own.
        sql = sqlite3_mprintf("%s", sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    const QByteArray unique(sql);
    sqlite3_free(sql);
    // The replacement below looks for these very words. If the stored text began otherwise, the
    // plain index would still be unique and the test would not set up what it means to.
    ASSERT_TRUE(unique.startsWith("CREATE UNIQUE INDEX"));
    QByteArray plain = unique;
    plain.replace("CREATE UNIQUE INDEX", "CREATE INDEX");
    // The order matters. The unique index must go before sale 6 can be renumbered 5; a plain index
    // of the same name then takes both rows; last, the stored definition is written back as
    // unique. The file so claims a unique index over two equal keys. The quotes are doubled
    // because the definition goes inside a quoted literal.
    const QByteArray steps = "DROP INDEX \"CatVenda$Documento\"; UPDATE CatVenda SET Documento = 5 WHERE Documento = 6; "
                             + plain + "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '"
                             + QByteArray(unique).replace("'", "''") + "' WHERE name = 'CatVenda$Documento';";
    ASSERT_EQ(sqlite3_exec(raw, steps.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    const QString told = QStringLiteral(
        "O índice Documento da tabela CatVenda não pôde ser refeito, porque estas chaves se repetem:\r\n"
        "Documento = 5 (2 linhas)\r\n\r\nAs linhas foram mantidas e a tabela ficou sem esse índice. Corrija ou exclua "
        "as linhas repetidas para que ele seja refeito na próxima entrada no sistema.");
    // The repair is called directly to see its report: no row is lost, and the index is named with
    // its table. indiceNaoRefeito then reads the colliding keys from the file to make the text for
    // the clerk.
    const data::RepairReport reparo = db::Repara_Compacta(dataFolder);
    EXPECT_FALSE(reparo.lostRows());
    ASSERT_EQ(reparo.notRebuilt, QStringList{QStringLiteral("CatVenda$Documento")});
    {
        data::Database db = data::Database::open(dbPath);
        EXPECT_EQ(db::indiceNaoRefeito(db, reparo.notRebuilt[0]), told);
    }
    // Two starts, because the notice must come back as long as the rows collide. The outcome is
    // Done, not Repaired, since the file is sound. Joining the messages lets the comparison hold
    // only when there is exactly one.
    for (int start = 0; start < 2; ++start) {
        RecordingPanel next;
        EXPECT_EQ(db::Verifica_Base(dataFolder, next), db::CheckOutcome::Done);
        EXPECT_EQ(next.messages.join(QStringLiteral("|")).toStdString(), told.toStdString());
    }
    {
        data::Database db = data::Database::open(dbPath);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 10);
        // Of the two rows numbered 5, the one with the higher rowid is the former sale 6 and gets
        // its number back. The next start can then make the index again without a word.
        db.execute(QStringLiteral("UPDATE CatVenda SET Documento = 6 WHERE rowid = (SELECT max(rowid) FROM CatVenda "
                                  "WHERE Documento = 5)"));
    }
    RecordingPanel mended;
    EXPECT_EQ(db::Verifica_Base(dataFolder, mended), db::CheckOutcome::Done);
    EXPECT_TRUE(mended.messages.isEmpty());
    EXPECT_FALSE(mended.text.contains(QStringLiteral("não verificada"))) << mended.text.toStdString();
    data::Database db = data::Database::open(dbPath);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'CatVenda$Documento'")).toInt(), 1);
    // That an index of the name exists does not show that it is unique, so a second sale 5 is
    // tried and must be refused as a duplicate key.
    try {
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (5)"));
        ADD_FAILURE() << "the index was not made again";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number(), data::err::DuplicateKey);
    }
}

TEST_F(SchemaCheck, DamageAtEitherEndOfATableOrIndexOrInTheRowsTheyReachIsRepaired)
{
    // The sales' rows in one order by number and in another by date; the
    // last sale by number and the last by date carry a history three pages
    // long, ahead of the columns that follow it.
    const QString dbPath = db::databasePath(dataFolder);
    const QString longo(12000, QLatin1Char('h'));
    // Ordering by dbstat's path follows the tree from left to right, so ASC gives the leaf with
    // the lowest keys and DESC the one with the highest, wherever those pages lie in the file.
    const QString leaf = QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' ORDER BY path %2 LIMIT 1");
    // The path of an overflow page ends in its place in the chain, and +000000 is the first. Two
    // rows are long enough to overflow: ascending order finds the chain of sale 1500, descending
    // that of sale 3000. The percent sign before the plus is not a place for arg() and stays as
    // the wildcard of LIKE.
    const QString firstOverflow = QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'CatVenda' AND pagetype = 'overflow' "
                                                 "AND path LIKE '%+000000' ORDER BY path %1 LIMIT 1");
    struct Case {
        const char* what;
        QString sql;
    };
    // A subquery stands for the index's name, so dateLeaf takes it without the quotes that leaf
    // puts around a table's name. The two-argument form of arg() fills both places in one pass and
    // leaves the percent sign inside the subquery alone.
    const QString dateIndex = QStringLiteral("(SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%$iData')");
    const QString dateLeaf = QStringLiteral("SELECT pageno FROM dbstat WHERE name = %1 AND pagetype = 'leaf' ORDER BY path %2 LIMIT 1");
    const Case cases[] = {
        {"the table's first leaf", leaf.arg(QStringLiteral("CatVenda"), QStringLiteral("ASC"))},
        {"the table's last leaf", leaf.arg(QStringLiteral("CatVenda"), QStringLiteral("DESC"))},
        {"the overflow of the table's last row", firstOverflow.arg(QStringLiteral("DESC"))},
        {"an index's first leaf", dateLeaf.arg(dateIndex, QStringLiteral("ASC"))},
        {"an index's last leaf", dateLeaf.arg(dateIndex, QStringLiteral("DESC"))},
        {"the overflow of the row an index's last entry names", firstOverflow.arg(QStringLiteral("ASC"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its file for good, so the next starts from a new one.
        QFile::remove(dbPath);
        createFile();
        RecordingPanel first;
        ASSERT_EQ(db::Verifica_Base(dataFolder, first), db::CheckOutcome::Done);
        {
            data::Database db = data::Database::open(dbPath);
            data::Transaction t(db);
            // 7919 and 3000 share no factor, so the days are all different and far from the order
            // of the numbers: sale 1 falls on day 1919, sale 2 on day 838. Sale 1500 is set to day
            // 5000, past all the rest, and is so the last entry by date while it lies mid-table by
            // number.
            for (int i = 1; i <= 3000; ++i)
                db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, DtPedido, Histórico, VD) VALUES (?, ?, ?, 'S')"),
                           {i, QDate(2020, 1, 1).addDays(i == 1500 ? 5000 : (i * 7919) % 3000),
                            i == 1500 || i == 3000 ? longo : QStringLiteral("h")});
            t.commit();
        }
        const int page = pageOf(dbPath, c.sql);
        // 0 would mean that the statement found no such page, and 1 is the page with the file's
        // header, whose loss is another kind of damage.
        ASSERT_GT(page, 1);
        const int pageSize = pageOf(dbPath, QStringLiteral("PRAGMA page_size"));
        {
            QFile f(dbPath);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Pages are counted from 1, so page 3 of 4096 bytes starts at byte 8192. The filler
            // 0x33 is no valid kind of tree page, and read as the link of an overflow page it
            // points far past the end of the file.
            f.seek(qint64(page - 1) * pageSize);
            f.write(QByteArray(pageSize, char(0x33)));
        }
        RecordingPanel second;
        try {
            db::Verifica_Base(dataFolder, second);
        } catch (const data::Error&) {
            // What the repair could not mend is not what this looks at.
        }
        EXPECT_EQ(second.messages.value(0), QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar."));
    }
}

// A file held exclusively is the case where the check itself asks the program to end. It must do
// so before the first step: the text stays at its opening words and there is no beep.
TEST_F(SchemaCheck, AnotherWorkstationHoldingTheFileEndsTheStart)
{
    createFile();
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 exclusive").arg(db::databasePath(dataFolder))), "ok");
    data::setLockPatience(std::chrono::milliseconds(300));   // opening waits that long for it
    ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Ended);
    data::setLockPatience(data::kLockPatience);
    EXPECT_TRUE(panel.ended);
    EXPECT_EQ(panel.messages, QStringList{QStringLiteral(
        "Alguem está com o Banco de Dados aberto de forma exclusiva ! Acesso ao sistema cancelado.")});
    EXPECT_EQ(panel.text, QStringLiteral("Aguarde..."));
    EXPECT_EQ(panel.beeps, 0);
}

// Here the file was opened shared and is only locked by a transaction. The check stops with the
// error's number and text, without asking the program to end, unlike the exclusive opening above.
TEST_F(SchemaCheck, AFileKeptLockedPastThePatienceStopsTheStartSayingWhy)
{
    createFile();
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(db::databasePath(dataFolder))), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("exec BEGIN EXCLUSIVE")), "ok");   // nobody may even read
    data::setLockPatience(std::chrono::milliseconds(300));
    // The outcome is held in a variable so that the patience is put back before any assertion can
    // leave the test.
    const db::CheckOutcome outcome = db::Verifica_Base(dataFolder, panel);
    data::setLockPatience(data::kLockPatience);
    EXPECT_EQ(outcome, db::CheckOutcome::Stopped);
    EXPECT_FALSE(panel.ended);
    ASSERT_EQ(panel.messages.size(), 1);
    EXPECT_EQ(panel.messages[0], QStringLiteral("Não foi possível abrir o Banco de Dados: 3187 - "
                                                "Não foi possível ler; bloqueado por outro usuário."));
    ASSERT_EQ(peer.send(QStringLiteral("exec COMMIT")), "ok");
}

// The widening goes through a second column, CFOP2, and may be cut off between any two steps. Both
// halfway states are set up by hand, and each must end with CFOP alone, ten wide, its value kept.
TEST_F(SchemaCheck, AHalfDoneWideningIsFinished)
{
    createFile();
    db::Verifica_Base(dataFolder, panel);
    const QString T = QStringLiteral("CatOpera");
    {
        // Stopped after the copy: both columns there.
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP) VALUES ('5102')"));
        // Added after the row, so CFOP2 has no value there yet. 5102 comes through because CFOP
        // still has it, and not from what the new column holds.
        db.addField(T, data::textField(QStringLiteral("CFOP2"), 10));
    }
    db::Atualiza_CFOP(dataFolder);
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        EXPECT_FALSE(db.fieldExists(T, QStringLiteral("CFOP2")));
        EXPECT_EQ(db.fieldDef(T, QStringLiteral("CFOP")).size, 10);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CFOP FROM CatOpera")), Value("5102"));
        // Stopped after the old column was dropped: only CFOP2 there.
        db.renameField(T, QStringLiteral("CFOP"), QStringLiteral("CFOP2"));
    }
    db::Atualiza_CFOP(dataFolder);
    // The second call finds the work already done and must change nothing.
    db::Atualiza_CFOP(dataFolder);
    data::Database db = data::Database::open(db::databasePath(dataFolder));
    EXPECT_FALSE(db.fieldExists(T, QStringLiteral("CFOP2")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CFOP FROM CatOpera")), Value("5102"));
}

TEST_F(SchemaCheck, ACurrentFileIsCheckedAndUpgradedWithoutWriting)
{
    createFile();
    db::Verifica_Base(dataFolder, panel);
    db::runStartupUpgrades(dataFolder);
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        db.execute(QStringLiteral("INSERT INTO CatConfig DEFAULT VALUES"));
        db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18)"));
    }
    // Run once more after the rows were added, so that anything the upgrades would fill in on them
    // is written now and not while the peer holds the lock.
    db::runStartupUpgrades(dataFolder);
    // Another workstation is writing: a start that finds nothing to change
    // needs no write of its own, so it goes through.
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(db::databasePath(dataFolder))), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("begin")), "ok");
    // Left uncommitted, so the peer keeps the right to write until its rollback. Any write by the
    // start below would fail after the 100 ms set on this connection, which would cost an OK line
    // or throw.
    ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE CatICMS SET Aliquota = 12")), "ok");
    data::Database mine = data::Database::open(db::databasePath(dataFolder));
    mine.setBusyTimeout(100);
    RecordingPanel second;
    EXPECT_EQ(db::Verifica_Base(dataFolder, second), db::CheckOutcome::Done);
    EXPECT_EQ(second.text.count(QStringLiteral(" OK !")), 33);
    EXPECT_NO_THROW(db::runStartupUpgrades(dataFolder));
    ASSERT_EQ(peer.send(QStringLiteral("rollback")), "ok");
}

// Every field of a file, whatever its place in its table.
static QStringList everyField(data::Database& db)
{
    // Sorted because a column that was dropped and then put back comes last in its table. The file
    // is the same for this purpose, though schemaOf would tell the two apart.
    QStringList out;
    for (const QString& t : db.tables())
        for (const auto& f : db.fields(t))
            out << QStringLiteral("%1.%2/%3/%4").arg(t, f.name).arg(int(f.type)).arg(f.size);
    out.sort();
    return out;
}

// colunasEmDia answers whether the file's definitions are still those that the last upgrade
// marked. Rows do not change the answer; any change of a column does, and the next start with its
// upgrades must mend the file and mark it again.
TEST_F(SchemaCheck, AFileIsKnownCurrentUntilADefinitionOfItChangesAndIsThenCheckedAgain)
{
    createFile();
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        EXPECT_FALSE(db::colunasEmDia(db));   // a file nobody marked
    }
    db::Verifica_Base(dataFolder, panel);
    db::runStartupUpgrades(dataFolder);
    QStringList current;
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        EXPECT_TRUE(db::colunasEmDia(db));
        db.execute(QStringLiteral("INSERT INTO CatConfig DEFAULT VALUES"));   // rows leave it current
        EXPECT_TRUE(db::colunasEmDia(db));
        current = everyField(db);
    }
    // What another program may do to the definitions afterwards; each is
    // found by the next start and put right.
    const struct {
        const char* what;
        std::function<void(data::Database&)> change;
    } cases[] = {
        {"a column of an add-field step dropped",
         [](data::Database& db) { db.dropField(QStringLiteral("CatTecnico"), QStringLiteral("uPermissaoVendas")); }},
        {"a column of an upgrade dropped",
         [](data::Database& db) { db.dropField(QStringLiteral("CatItem"), QStringLiteral("NCM")); }},
        {"CFOP narrowed again",
         [](data::Database& db) {
             // Dropping CFOP and adding it seven wide gives back the state of an old file, so the
             // start has the whole widening to do again.
             db.dropField(QStringLiteral("CatOpera"), QStringLiteral("CFOP"));
             db.addField(QStringLiteral("CatOpera"), data::textField(QStringLiteral("CFOP"), 7));
         }},
        {"the password hash dropped",
         [](data::Database& db) { db.dropField(QStringLiteral("CatTecnico"), QStringLiteral("uSenhaHash")); }},
        {"an unrelated column added",
         [](data::Database& db) { db.addField(QStringLiteral("CatFicha"), data::textField(QStringLiteral("Extra"), 5)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            data::Database db = data::Database::open(db::databasePath(dataFolder));
            c.change(db);
            // Asked on the very connection that made the change: the answer must turn at once,
            // before any start has looked at the file.
            EXPECT_FALSE(db::colunasEmDia(db));
        }
        RecordingPanel again;
        ASSERT_EQ(db::Verifica_Base(dataFolder, again), db::CheckOutcome::Done);
        EXPECT_EQ(again.text.count(QStringLiteral(" OK !")), 33);
        db::runStartupUpgrades(dataFolder);
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        EXPECT_TRUE(db::colunasEmDia(db));
        // The start leaves a column it does not know, so this file cannot equal the list taken
        // before; the column is taken out by hand instead. In the other cases the file must have
        // got back exactly the fields it had.
        if (db.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Extra")))
            db.dropField(QStringLiteral("CatFicha"), QStringLiteral("Extra"));
        else
            EXPECT_EQ(everyField(db), current);
    }
}

// A workstation running while another one's newer program marks the file
// (its connection held open, as the main window holds it): its next write
// stops, whichever way it writes, with the reason, and writes nothing; a
// new opening is refused too.
TEST_F(SchemaCheck, AWorkstationRunningWhenTheFileIsMarkedNewerStopsBeforeItsNextWrite)
{
    createFile();
    ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Done);
    db::runStartupUpgrades(dataFolder);
    const QString caminho = db::databasePath(dataFolder);
    // Stays open while the peer marks the file, so its writes below meet a layout that changed
    // after the connection was made.
    data::Database aberta = data::Database::open(caminho);
    aberta.execute(QStringLiteral("INSERT INTO CatTipo (Código, Tipo) VALUES (1, 'ANTES')"));

    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open ") + caminho + QStringLiteral(" shared")), QStringLiteral("ok"));
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatLeiaute SET Versao = %1").arg(db::kVersaoDoLeiaute + 1)),
              QStringLiteral("ok"));
    ASSERT_EQ(outra.send(QStringLiteral("close")), QStringLiteral("ok"));
    // Taken after the mark, once the peer has closed. Equality at the end so shows that none of
    // the four attempts wrote a byte.
    const QByteArray antes = fileBytes(caminho);

    const std::pair<const char*, std::function<void()>> escritas[] = {
        {"a statement", [&] { aberta.execute(QStringLiteral("INSERT INTO CatTipo (Código, Tipo) VALUES (2, 'X')")); }},
        {"a unit of work", [&] {
             data::runAtomically(aberta, [&] {
                 aberta.execute(QStringLiteral("INSERT INTO CatTipo (Código, Tipo) VALUES (3, 'X')"));
             });
         }},
        {"a record's edit", [&] {
             // The edit is of the row written as ANTES. Had it gone through, the text read back at
             // the end would be DEPOIS.
             data::Recordset r = aberta.openDynaset(QStringLiteral("CatTipo"));
             r.edit();
             r.setValue(QStringLiteral("Tipo"), QStringLiteral("DEPOIS"));
             r.update();
         }},
        {"a new opening", [&] { data::Database::open(caminho); }},
    };
    for (const auto& [como, escreve] : escritas) {
        SCOPED_TRACE(como);
        try {
            escreve();
            ADD_FAILURE() << "it went through";
        } catch (const data::Error& e) {
            EXPECT_TRUE(db::ehLeiauteMaisNovo(e)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(fileBytes(caminho), antes);
    // Reading still works on the connection that was already open; it is writing, and opening
    // anew, that the newer layout stops.
    EXPECT_EQ(aberta.scalar(QStringLiteral("SELECT Tipo FROM CatTipo")).toString(), QStringLiteral("ANTES"));
    // Both checks are set on the class and not on a connection, so they would still be in force
    // for the tests that run after this one. Empty ones take them off.
    data::Database::setOpeningCheck({});
    data::Database::setWriteTurnCheck({});
}

// The file says which version of its layout it holds once the upgrades ran;
// a file a newer program marked is refused at the start, with the reason,
// at every later opening of this workstation, and by the upgrades, which
// leave it as it is.
TEST_F(SchemaCheck, AFileOfANewerLayoutIsRefusedAtTheStartAndAtEveryOpening)
{
    createFile();
    ASSERT_EQ(db::Verifica_Base(dataFolder, panel), db::CheckOutcome::Done);
    db::runStartupUpgrades(dataFolder);
    QString antes;
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder));
        EXPECT_EQ(db::versaoDoLeiaute(db), db::kVersaoDoLeiaute);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatLeiaute")).toInt(), 1);
        // The program after this one upgrades the file.
        db.execute(QStringLiteral("UPDATE CatLeiaute SET Versao = ?"), {db::kVersaoDoLeiaute + 1});
        antes = schemaOf(db);
    }
    RecordingPanel outro;
    EXPECT_EQ(db::Verifica_Base(dataFolder, outro), db::CheckOutcome::Ended);
    EXPECT_TRUE(outro.ended);
    EXPECT_EQ(outro.messages, QStringList{db::textoLeiauteMaisNovo()});
    EXPECT_TRUE(db::textoLeiauteMaisNovo().contains(QStringLiteral("estação de trabalho precisa ser atualizada")));
    EXPECT_EQ(outro.beeps, 0);
    // Twice, so that a refusal which held for the first opening and then gave way would be caught.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        try {
            data::Database::open(db::databasePath(dataFolder));
            ADD_FAILURE() << "the file was opened";
        } catch (const data::Error& e) {
            EXPECT_TRUE(db::ehLeiauteMaisNovo(e)) << e.message().toStdString();
        }
    }
    // Called as if the start had gone on. It must not throw, which would fail the test, and must
    // leave both the version and the schema as the newer program had them.
    db::runStartupUpgrades(dataFolder);
    // Cleared before the file is opened again, since with the opening check in force the test
    // could not look inside its own file.
    data::Database::setOpeningCheck({});
    data::Database::setWriteTurnCheck({});
    data::Database db = data::Database::open(db::databasePath(dataFolder));
    EXPECT_EQ(db::versaoDoLeiaute(db), db::kVersaoDoLeiaute + 1);
    EXPECT_EQ(schemaOf(db), antes);
}
