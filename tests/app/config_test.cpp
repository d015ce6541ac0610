/*
 * Tests the configuration row of CatConfig on its way from the database file to memory.
 * app::Completa_CatConfig creates the row or fills its gaps, and app::Carrega_Config then turns it
 * into app::estado().config, which the tests reset before they load. Two lists of expected values,
 * one for new rows only and one for existing rows as well, drive the checks of the first step. The
 * tax settings come from db::runStartupUpgrades, so tests that need them run it between the two
 * steps. The last tests check how paper codes map to menu positions.
 */
#include "shop_database.h"
#include "app/config_cache.h"
#include "app/config_defaults.h"
#include "app/estado.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "support/peer.h"
#include "support/temp_folder.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using data::Value;

namespace data {
// Lets GoogleTest show a Value as text when a comparison fails. It has to stand in namespace data,
// because GoogleTest finds PrintTo through the namespace of the argument's type.
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debugText().toStdString(); }
} // namespace data

namespace {

const QString T = QStringLiteral("CatConfig");

// Some settings hold a run of the letter S: esses(3) gives "SSS". Only the count matters, so the
// lists show the number.
QString esses(int n) { return QString(n, QLatin1Char('S')); }

// The names carry accents and are stored as UTF-8, so they go through QString::fromUtf8 before
// they are used as field names. The same type serves for the values a test writes with addRow.
struct Expected {
    const char* field;
    Value value;   // of the kind the field reads back as
};

// What a shop's new configuration row holds, besides VersaoVendas.
const std::vector<Expected>& newRowOnly()
{
    // An existing row never gets these values, so the completion test also uses this list to check
    // what has to stay empty.
    static const std::vector<Expected> v = {
        {"cTipo1", "Tipo 1"}, {"cTipo2", "Tipo 2"}, {"cTipo3", "Tipo 3"}, {"cTipo4", "Tipo 4"},
        {"cTipo5", "Tipo 5"}, {"cTipo6", "Tipo 6"}, {"cData1", "Data 1"}, {"cData2", "Data 2"},
        {"cValor1", "Valor 1"}, {"cValor2", "Valor 2"}, {"cObs1", "Observação 1"}, {"cObs2", "Observação 2"},
        {"cEndereço2", "Endereço 2"}, {"cBairro2", "Bairro 2"}, {"cCidade2", "Cidade 2"},
        {"cEstado2", "UF 2"}, {"cCep2", "CEP 2"},
        {"cPapel", 1},
        {"LinhasEntreEtiquetas", 2.0}, {"ColunasEntreEtiquetas", 5.0}, {"ColunasdeEtiquetas", 1.0},
        {"ColunaInicial", 0.0}, {"EtiquetasporCarreira", 12.0}, {"FormularioContinuo", true}, {"mdli", 0},
        {"LEntreEtiquetas2", 2.0}, {"CEntreEtiquetas2", 5.0}, {"CdeEtiquetas2", 1.0}, {"CInicial2", 0.0},
        {"EporCarreira2", 12.0}, {"FContinuo2", true}, {"epli", 0},
        {"PortaSMTP", "25"},
        {"AçãoCompra", "C"}, {"ItemCompra", true}, {"RepeteCompra", true}, {"CompraInicial", 0},
        {"CompraEjetar", 0}, {"CompraColunas", "40"}, {"ComprCompra4", esses(28)},
        {"ComprCompra8", esses(21)}, {"CompraComp", "O"},
    };
    return v;
}

// The settings an existing row gets when they are empty (and a new row too).
const std::vector<Expected>& completed()
{
    static const std::vector<Expected> v = {
        {"cPapelNF", 1},
        {"AçãoOrc", "C"}, {"ItemOrc", true}, {"QtdeOrc", true}, {"RepeteOrc", true},
        {"QualPreçoOrc", "1"}, {"ConfirmaPreOrc", true}, {"EstoqueNegativo", false},
        {"ItemNDisponivel", false}, {"OrcaComp", "O"}, {"OrcaColunas", "40"},
        {"ComprOrca4", esses(26)}, {"ComprOrca8", esses(19)}, {"OrcaInicial", 0}, {"OrcaEjetar", 0},
        {"leai", "000000"},
        {"CVO_Cod_Nome", "C"}, {"ConfQtde", true}, {"ItemCodDesc", true}, {"cProdutoRepetido", false},
        {"QualPreço", "1"}, {"ConfirmaPreço", true}, {"CodVendaPadrão", " "},
        {"EstoqueNegativoV", false}, {"ItemNDisponivelV", false},
        {"VNFComp", "O"}, {"VNFColunas", "40"}, {"ComprVNF4", esses(28)}, {"ComprVNF8", esses(21)},
        {"VNFInicial", 0}, {"VNFEjetar", 0},
        {"NFImprimeAposVenda", "O"}, {"NFLetra", true}, {"MicroAjuste", 0.0}, {"Casas", 2},
        {"CalculoIPI", 1}, {"NovaRazão", " "}, {"NRazão", "N"},
        {"mNF1", "Modelo Pravenco"}, {"mNF2", "Modelo 1"}, {"mNF3", "Modelo 2"}, {"mNF4", "Modelo 3"},
        {"mNF5", "Modelo 4"}, {"mNF6", "Modelo 5"}, {"mNF7", "Modelo 6"}, {"mNF8", "Modelo 7"},
        {"mNF9", "Modelo 8"}, {"mNF10", "Modelo 9"}, {"mNF11", "Modelo 10"}, {"mNFPadrao", 0},
    };
    return v;
}

using Row = std::map<QString, Value>;

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::resetEstado();
        dados_ = QDir::toNativeSeparators(folder_.path() + QLatin1Char('/'));
        // The table exists but has no row yet: each test adds the rows it needs or lets
        // Completa_CatConfig create one.
        criaBancoDeLoja(dados_, false);
    }

    // Opened anew by each helper, so that what a test reads comes from the file and not from a
    // connection held since before the change.
    data::Database open() { return data::Database::open(db::databasePath(dados_)); }

    // Takes a snapshot of the whole table, each row keyed by field name, so that states before and
    // after a step can be compared with ==.
    std::vector<Row> rows()
    {
        data::Database db = open();
        auto rs = db.openTable(T);
        std::vector<Row> out;
        for (; !rs.eof(); rs.moveNext()) {
            Row r;
            for (int i = 0; i < rs.fieldCount(); ++i)
                r[rs.fieldName(i)] = rs.value(i);
            out.push_back(std::move(r));
        }
        return out;
    }

    Row firstRow()
    {
        auto all = rows();
        if (all.empty()) {
            // ASSERT_ macros need a function that returns void, so the failure is only recorded
            // here and the caller goes on with an empty row.
            ADD_FAILURE() << "CatConfig has no row";
            return {};
        }
        return all.front();
    }

    // Adds a row whose fields are all empty but those given.
    void addRow(const std::vector<Expected>& values)
    {
        data::Database db = open();
        auto rs = db.openTable(T);
        rs.addNew();
        for (const auto& e : values)
            rs.setValue(QString::fromUtf8(e.field), e.value);
        rs.update();
    }

    // A table just opened stands on its first row, so no move is needed before edit; the table
    // must already have a row.
    void setFirst(const QString& field, const Value& v)
    {
        data::Database db = open();
        auto rs = db.openTable(T);
        rs.edit();
        rs.setValue(field, v);
        rs.update();
    }

    // Tells which fields can never be empty: a row added without them reads False where other
    // fields read null.
    bool isYesNo(const QString& field)
    {
        data::Database db = open();
        return db.fieldDef(T, field).type == data::FieldType::YesNo;
    }

    void load()
    {
        data::Database db = open();
        auto rs = db.openTable(T);
        load(rs);
    }

    void load(data::Recordset& rs)
    {
        app::resetEstado();
        // The mark keeps a Carrega_Config that does nothing from passing just because the reset
        // state already equals the defaults.
        app::estado().config.VNFColunas = QStringLiteral("?");   // to be overwritten
        app::Carrega_Config(rs);
    }

    testing_support::TempFolder folder_;
    QString dados_;
};

// --- The configuration row ----------------------------------------------

TEST_F(ConfigTest, ConfigNewDatabaseRowHoldsTheNewShopValuesAndNothingElse)
{
    app::Completa_CatConfig(dados_, true);

    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    Row row = all.front();

    // Collects the names already checked, so that the loop at the end can require all other fields
    // to be empty.
    std::set<QString> named;
    for (const auto* list : {&newRowOnly(), &completed()})
        for (const auto& e : *list) {
            const QString f = QString::fromUtf8(e.field);
            SCOPED_TRACE(e.field);
            ASSERT_TRUE(row.count(f));
            EXPECT_EQ(row[f], e.value);
            named.insert(f);
        }
    // The lists hold 42 and 50 names. As this is a set, a name standing in both would bring the
    // count below 92.
    EXPECT_EQ(named.size(), 92u);   // 93 with the version
    EXPECT_EQ(row[QStringLiteral("VersaoVendas")], Value("1.03"));
    named.insert(QStringLiteral("VersaoVendas"));

    // The rest stays empty; a Yes/No field is never empty and reads False.
    for (const auto& [field, value] : row)
        if (!named.count(field)) {
            SCOPED_TRACE(field.toStdString());
            EXPECT_EQ(value, isYesNo(field) ? Value(false) : Value());
        }
}

TEST_F(ConfigTest, ConfigCompletionFillsOnlyEmptySettings)
{
    // Values present stay, whatever they are, blanks included; the settings
    // of other programs and the report paper are never completed.
    const std::vector<Expected> present = {
        {"VNFColunas", "80"}, {"CodVendaPadrão", " "}, {"NovaRazão", " "}, {"ItemOrc", false},
        {"NFLetra", false}, {"Casas", 3}, {"leai", "0305"}, {"AçãoOrc", "N"}, {"mNF1", "Meu modelo"},
        {"MicroAjuste", 12.5}, {"cTipo1", "Cor"}, {"VersaoVendas", "2.00"},
    };
    addRow(present);

    app::Completa_CatConfig(dados_, false);

    Row row = firstRow();
    for (const auto& e : present) {
        // The version is the one given value that does not stay: "2.00" becomes "1.03", which the
        // last line checks.
        if (QLatin1String(e.field) == QLatin1String("VersaoVendas"))
            continue;
        SCOPED_TRACE(e.field);
        EXPECT_EQ(row[QString::fromUtf8(e.field)], e.value);
    }
    std::set<QString> presentNames;
    for (const auto& e : present)
        presentNames.insert(QString::fromUtf8(e.field));
    // A Yes/No field the row was added without holds False, a value: it is
    // never completed.
    for (const auto& e : completed()) {
        const QString f = QString::fromUtf8(e.field);
        if (presentNames.count(f))
            continue;
        SCOPED_TRACE(e.field);
        // QtdeOrc shows the difference: its default is True, but this row was added without it, so
        // it holds False and keeps it. OrcaColunas was null and becomes "40".
        EXPECT_EQ(row[f], isYesNo(f) ? Value(false) : e.value);
    }
    for (const auto& e : newRowOnly()) {
        const QString f = QString::fromUtf8(e.field);
        if (presentNames.count(f))
            continue;
        SCOPED_TRACE(e.field);
        // Here the list tells what must not be filled in: cTipo2 stays null and does not become
        // "Tipo 2", and cPapel gets no code.
        EXPECT_EQ(row[f], isYesNo(f) ? Value(false) : Value());
    }
    EXPECT_EQ(row[QStringLiteral("VersaoVendas")], Value("1.03"));
}

TEST_F(ConfigTest, ConfigVersionIsStampedWhateverItHeld)
{
    // Empty, blank, older, equal and newer texts all end as "1.03". The last one differs only by a
    // leading space, and "9.99" is not kept for being higher.
    for (const Value& before : {Value(), Value("   "), Value("1.00"), Value("1.03"), Value("9.99"), Value(" 1.03")}) {
        SCOPED_TRACE(before.debugText().toStdString());
        {
            // The inner scope closes this connection before addRow opens its own.
            data::Database db = open();
            db.execute(QStringLiteral("DELETE FROM CatConfig"));
        }
        addRow({{"VersaoVendas", before}});
        app::Completa_CatConfig(dados_, false);
        Row row = firstRow();
        EXPECT_EQ(row[QStringLiteral("VersaoVendas")], Value("1.03"));
        // Whatever version the row held, even the current one, its empty settings are still
        // completed.
        EXPECT_EQ(row[QStringLiteral("OrcaColunas")], Value("40"));
    }
}

TEST_F(ConfigTest, ConfigSecondRunChangesNothing)
{
    app::Completa_CatConfig(dados_, true);
    db::runStartupUpgrades(dados_);
    setFirst(QStringLiteral("VNFColunas"), "80");
    // Taken after VNFColunas was changed to "80", so a second run that put the default "40" back
    // would show in the comparison.
    const Row before = firstRow();

    app::Completa_CatConfig(dados_, false);
    EXPECT_EQ(firstRow(), before);

    // An older version text is the only thing a later start changes.
    setFirst(QStringLiteral("VersaoVendas"), "1.00");
    app::Completa_CatConfig(dados_, false);
    // Equality with the earlier snapshot means that the version is "1.03" again and that no other
    // field moved, the "80" included.
    EXPECT_EQ(firstRow(), before);
}

// Another workstation in the middle of a save holds the file's write lock:
// a start whose row has nothing to change reads it and goes on; one that
// has something to write waits for the lock as every write does, and is
// refused with nothing written when the lock stays held.
TEST_F(ConfigTest, ConfigCompleteRowIsOnlyReadWhileAnotherWorkstationSaves)
{
    app::Completa_CatConfig(dados_, true);
    struct Caso {
        const char* nome;
        const char* versao;
        bool recusado;
    };
    const Caso casos[] = {{"complete", "1.03", false}, {"of an older version", "1.00", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        setFirst(QStringLiteral("VersaoVendas"), c.versao);
        // Read before the peer opens the file; in the second case it holds version "1.00".
        const Row antes = firstRow();
        testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
        ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(db::databasePath(dados_))), "ok");
        ASSERT_EQ(peer.send(QStringLiteral("begin")), "ok");
        // Setting Nome to itself changes no data, but as a write inside an open transaction it
        // takes the lock, which stays held until the rollback below.
        ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE CatLoja SET Nome = Nome")), "ok");
        // Stays 0 when nothing is thrown, so a non-zero value means that the run was refused.
        int recusa = 0;
        try {
            app::Completa_CatConfig(dados_, false);
        } catch (const data::Error& e) {
            recusa = e.number();
        }
        EXPECT_EQ(recusa != 0, c.recusado) << recusa;
        if (c.recusado)
            EXPECT_TRUE(data::isLockError(recusa)) << recusa;
        // The lock is given up before firstRow reads the table again.
        EXPECT_EQ(peer.send(QStringLiteral("rollback")), "ok");
        peer.send(QStringLiteral("close"));
        // After the refusal the row still holds version "1.00": not even the stamp was written.
        EXPECT_EQ(firstRow(), antes);
    }
}

TEST_F(ConfigTest, ConfigTableWithoutRowGetsTheNewShopRow)
{
    // Called as for an existing database, but the table has no row. The missing row decides, not
    // the flag, so the values of newRowOnly are expected too.
    app::Completa_CatConfig(dados_, false);

    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    Row row = all.front();
    for (const auto* list : {&newRowOnly(), &completed()})
        for (const auto& e : *list) {
            SCOPED_TRACE(e.field);
            EXPECT_EQ(row[QString::fromUtf8(e.field)], e.value);
        }
    EXPECT_EQ(row[QStringLiteral("VersaoVendas")], Value("1.03"));
}

TEST_F(ConfigTest, ConfigOnlyTheFirstOfSeveralRowsIsCompleted)
{
    // The two rows are told apart by VNFColunas; the first one in table order is the one that
    // counts.
    addRow({{"VNFColunas", "80"}});
    addRow({{"VNFColunas", "40j"}});

    app::Completa_CatConfig(dados_, false);

    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    Row first = all[0];
    Row second = all[1];
    EXPECT_EQ(first[QStringLiteral("VNFColunas")], Value("80"));
    EXPECT_EQ(first[QStringLiteral("OrcaColunas")], Value("40"));
    EXPECT_EQ(first[QStringLiteral("VersaoVendas")], Value("1.03"));
    // Both values differ from the default "40", so an overwrite of either row would be noticed.
    EXPECT_EQ(second[QStringLiteral("VNFColunas")], Value("40j"));
    EXPECT_TRUE(second[QStringLiteral("OrcaColunas")].isNull());
    EXPECT_TRUE(second[QStringLiteral("VersaoVendas")].isNull());
}

TEST_F(ConfigTest, ConfigFailureLeavesTheTableAsItWas)
{
    // A table that lacks a setting: the step fails and writes nothing.
    {
        data::Database db = open();
        // All other settings still exist, so a run that wrote fields one by one before failing
        // would leave traces that the comparison of rows finds.
        db.dropField(T, QStringLiteral("mNFPadrao"));
    }
    // The first pass meets an empty table, and at its end a row is added for the second pass. The
    // failure is thus tried both when a row has to be created and when one has to be completed.
    for (bool bancoNovo : {true, false}) {
        SCOPED_TRACE(bancoNovo);
        const auto before = rows();
        try {
            app::Completa_CatConfig(dados_, bancoNovo);
            ADD_FAILURE() << "no error";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), data::err::ItemNotFound);
        }
        EXPECT_EQ(rows(), before);
        if (before.empty())
            addRow({{"VersaoVendas", "1.00"}});
    }
    data::Database db = open();
    EXPECT_EQ(db.transactionDepth(), 0);
}

TEST_F(ConfigTest, ConfigMissingDatabaseIsAnError)
{
    // The folder exists but holds no database file, and the run must report this as an error.
    testing_support::TempFolder empty;
    try {
        app::Completa_CatConfig(empty.path(), false);
        ADD_FAILURE() << "no error";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number(), data::err::FileNotFound);
    }
}

// --- The cache -----------------------------------------------------------

TEST_F(ConfigTest, ConfigCacheOfANewShop)
{
    app::Completa_CatConfig(dados_, true);
    // Must come before load here, because Completa_CatConfig does not add the tax fields such as
    // NFPIS.
    db::runStartupUpgrades(dados_);
    load();

    const app::ConfigCache& c = app::estado().config;
    // A new shop's row must load as exactly the defaults of ConfigCache. A default changed in only
    // one of the two places fails here, while the lines below pin the values themselves.
    EXPECT_EQ(c, app::ConfigCache{});
    EXPECT_EQ(c.cPapel, 1);
    EXPECT_EQ(c.cPapelNF, 1);
    EXPECT_EQ(c.VersaoVendas, QStringLiteral("1.03"));
    EXPECT_TRUE(c.AçãoOrcPorCodigo);
    EXPECT_EQ(c.LinhasAntesVNF, 0);
    EXPECT_EQ(c.LinhasAntesOrca, 0);
    EXPECT_EQ(c.ComprVNF4, esses(28));
    EXPECT_EQ(c.ComprOrca8, esses(19));
    EXPECT_EQ(c.NFCOFINS, 3);
    EXPECT_EQ(c.NFPIS, 0.65);
    EXPECT_EQ(c.NFCSLL, 1);
    EXPECT_EQ(c.NFIRRF, 1.5);
    EXPECT_EQ(c.ImprNFServ, QStringLiteral("NN"));
    EXPECT_EQ(c.NFImprimeAposVenda, QStringLiteral("O"));
    // Menu positions count from 0 and differ between the menus: code 1 is position 1 in the report
    // menu but position 0 in the invoice menu.
    EXPECT_EQ(app::itemMenPapel(c.cPapel), 1);     // "Papel Formato &Carta ..."
    EXPECT_EQ(app::itemMenPapelNF(c.cPapelNF), 0); // "&Utilizar o tamanho ..."
}

TEST_F(ConfigTest, ConfigCacheConversions)
{
    app::Completa_CatConfig(dados_, true);
    db::runStartupUpgrades(dados_);

    using C = app::ConfigCache;
    // The field name is that of the table; the check reads the cache, where one field can feed two
    // members, as leai does with LinhasAntesVNF and LinhasAntesOrca.
    struct Case {
        const char* field;
        Value stored;
        std::function<void(const C&)> check;
    };
    // leai is read two characters at a time: "120799" gives 12 and 7, and the last pair goes to
    // neither member. "02" gives 2 and 0, and in "xx05" the unreadable pair counts as 0 without
    // spoiling the 5. Only a capital "C" turns AçãoOrcPorCodigo on. An empty field mostly gives
    // the cache's default, but an empty NFImprimeAposVenda gives "N" where a new row holds "O",
    // and an empty paper code stays without a value.
    const std::vector<Case> cases = {
        {"AçãoOrc", "C", [](const C& c) { EXPECT_TRUE(c.AçãoOrcPorCodigo); }},
        {"AçãoOrc", "c", [](const C& c) { EXPECT_FALSE(c.AçãoOrcPorCodigo); }},
        {"AçãoOrc", "N", [](const C& c) { EXPECT_FALSE(c.AçãoOrcPorCodigo); }},
        {"AçãoOrc", Value(), [](const C& c) { EXPECT_FALSE(c.AçãoOrcPorCodigo); }},
        {"leai", "0305", [](const C& c) { EXPECT_EQ(c.LinhasAntesVNF, 3); EXPECT_EQ(c.LinhasAntesOrca, 5); }},
        {"leai", "120799", [](const C& c) { EXPECT_EQ(c.LinhasAntesVNF, 12); EXPECT_EQ(c.LinhasAntesOrca, 7); }},
        {"leai", " 4 6", [](const C& c) { EXPECT_EQ(c.LinhasAntesVNF, 4); EXPECT_EQ(c.LinhasAntesOrca, 6); }},
        {"leai", "02", [](const C& c) { EXPECT_EQ(c.LinhasAntesVNF, 2); EXPECT_EQ(c.LinhasAntesOrca, 0); }},
        {"leai", "xx05", [](const C& c) { EXPECT_EQ(c.LinhasAntesVNF, 0); EXPECT_EQ(c.LinhasAntesOrca, 5); }},
        {"leai", Value(), [](const C& c) { EXPECT_EQ(c.LinhasAntesVNF, 0); EXPECT_EQ(c.LinhasAntesOrca, 0); }},
        {"CodVendaPadrão", "07", [](const C& c) { EXPECT_EQ(c.CodVendaPadrão, QStringLiteral("07")); }},
        {"CodVendaPadrão", Value(), [](const C& c) { EXPECT_EQ(c.CodVendaPadrão, QStringLiteral(" ")); }},
        {"NFImprimeAposVenda", "S", [](const C& c) { EXPECT_EQ(c.NFImprimeAposVenda, QStringLiteral("S")); }},
        {"NFImprimeAposVenda", Value(), [](const C& c) { EXPECT_EQ(c.NFImprimeAposVenda, QStringLiteral("N")); }},
        {"NFLetra", false, [](const C& c) { EXPECT_FALSE(c.NFLetra); }},
        {"ItemOrc", false, [](const C& c) { EXPECT_FALSE(c.ItemOrc); }},
        {"cProdutoRepetido", true, [](const C& c) { EXPECT_TRUE(c.cProdutoRepetido); }},
        {"EstoqueNegativoV", true, [](const C& c) { EXPECT_TRUE(c.EstoqueNegativoV); }},
        {"QualPreço", "3", [](const C& c) { EXPECT_EQ(c.QualPreçoPadrão, QStringLiteral("3")); }},
        {"QualPreço", Value(), [](const C& c) { EXPECT_EQ(c.QualPreçoPadrão, QStringLiteral("1")); }},
        {"QualPreçoOrc", "2", [](const C& c) { EXPECT_EQ(c.QualPreçoOrc, QStringLiteral("2")); }},
        {"VNFColunas", "40j", [](const C& c) { EXPECT_EQ(c.VNFColunas, QStringLiteral("40j")); }},
        {"OrcaColunas", Value(), [](const C& c) { EXPECT_EQ(c.OrcaColunas, QStringLiteral("40")); }},
        {"ComprOrca4", Value(), [](const C& c) { EXPECT_EQ(c.ComprOrca4, esses(26)); }},
        {"VersaoVendas", Value(), [](const C& c) { EXPECT_EQ(c.VersaoVendas, QStringLiteral("1.03")); }},
        {"VNFInicial", 5, [](const C& c) { EXPECT_EQ(c.VNFInicial, 5); }},
        {"OrcaEjetar", Value(), [](const C& c) { EXPECT_EQ(c.OrcaEjetar, 0); }},
        {"mNFPadrao", 11, [](const C& c) { EXPECT_EQ(c.mNFPadrao, 11); }},
        {"Casas", 3, [](const C& c) { EXPECT_EQ(c.Casas, 3); }},
        {"Casas", Value(), [](const C& c) { EXPECT_EQ(c.Casas, 2); }},
        {"CalculoIPI", 2, [](const C& c) { EXPECT_EQ(c.CalculoIPI, 2); }},
        {"MicroAjuste", 12.5, [](const C& c) { EXPECT_EQ(c.MicroAjuste, 12.5); }},
        {"NFPIS", Value(), [](const C& c) { EXPECT_EQ(c.NFPIS, 0.65); }},
        {"NFIRRF", 2.25, [](const C& c) { EXPECT_EQ(c.NFIRRF, 2.25); }},
        {"ImprNFServ", "SN", [](const C& c) { EXPECT_EQ(c.ImprNFServ, QStringLiteral("SN")); }},
        {"ImprNFServ", Value(), [](const C& c) { EXPECT_EQ(c.ImprNFServ, QStringLiteral("NN")); }},
        {"NovaRazão", "Loja Nova Ltda", [](const C& c) { EXPECT_EQ(c.NovaRazão, QStringLiteral("Loja Nova Ltda")); }},
        {"cPapel", 0, [](const C& c) { EXPECT_EQ(c.cPapel, 0); EXPECT_FALSE(app::itemMenPapel(c.cPapel)); }},
        {"cPapel", 14, [](const C& c) { EXPECT_EQ(c.cPapel, 14); EXPECT_EQ(app::itemMenPapel(c.cPapel), 4); }},
        {"cPapel", Value(), [](const C& c) { EXPECT_EQ(c.cPapel, std::nullopt); EXPECT_FALSE(app::itemMenPapel(c.cPapel)); }},
        {"cPapelNF", 92, [](const C& c) { EXPECT_EQ(c.cPapelNF, 92); EXPECT_EQ(app::itemMenPapelNF(c.cPapelNF), 8); }},
        {"cPapelNF", 50, [](const C& c) { EXPECT_EQ(c.cPapelNF, 50); EXPECT_FALSE(app::itemMenPapelNF(c.cPapelNF)); }},
        {"cPapelNF", Value(), [](const C& c) { EXPECT_EQ(c.cPapelNF, std::nullopt); }},
    };

    // Each case changes one field and puts it back from this copy, so that no case sees the value
    // of the one before.
    const Row original = firstRow();
    for (const auto& k : cases) {
        const QString field = QString::fromUtf8(k.field);
        SCOPED_TRACE(std::string(k.field) + " = " + k.stored.debugText().toStdString());
        setFirst(field, k.stored);
        load();
        k.check(app::estado().config);
        setFirst(field, original.at(field));
    }
}

TEST_F(ConfigTest, ConfigCacheOfEmptyFieldsUsesDefaults)
{
    // Every field of the row empty (Yes/No fields included, which a table
    // never leaves empty but a query can).
    data::Database db = open();
    // Builds one null column per field under its own name. The names are quoted because they come
    // straight from the table, accents included.
    QStringList columns;
    for (const auto& f : db.fields(T))
        columns << QStringLiteral("NULL AS \"%1\"").arg(f.name);
    // With no FROM clause the query gives exactly one row, whatever CatConfig holds, so this tests
    // a row of nulls and not a missing row.
    auto rs = db.query(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")));
    load(rs);

    // Only these four members differ from a new shop's cache: both paper codes have no value, an
    // empty action is not "C", and an empty NFImprimeAposVenda reads "N".
    app::ConfigCache expected;
    expected.cPapel = std::nullopt;
    expected.cPapelNF = std::nullopt;
    expected.AçãoOrcPorCodigo = false;
    expected.NFImprimeAposVenda = QStringLiteral("N");
    const app::ConfigCache& c = app::estado().config;
    EXPECT_EQ(c, expected);
    EXPECT_TRUE(c.NFLetra);
    EXPECT_EQ(c.CodVendaPadrão, QStringLiteral(" "));
    EXPECT_TRUE(c.ItemOrc);
    EXPECT_FALSE(c.cProdutoRepetido);
    EXPECT_EQ(c.LinhasAntesVNF, 0);
}

TEST_F(ConfigTest, ConfigCacheBeforeTheTaxSettingsExist)
{
    // The start-up upgrades that add the tax settings have not run (or
    // failed): the cache takes their defaults.
    app::Completa_CatConfig(dados_, true);
    // Makes sure that the case is real: with the field already present, the load below would prove
    // nothing about missing ones.
    ASSERT_FALSE(open().fieldExists(T, QStringLiteral("NFPIS")));
    load();
    EXPECT_EQ(app::estado().config, app::ConfigCache{});
}

TEST_F(ConfigTest, ConfigCacheOfATableWithoutRowUsesDefaults)
{
    data::Database db = open();
    // The recordset has no current row at all, so Carrega_Config has to notice this before it
    // reads a field.
    auto rs = db.openTable(T);
    load(rs);

    // The same four differences as for a row of nulls: a missing row and an empty one must load
    // alike.
    app::ConfigCache expected;
    expected.cPapel = std::nullopt;
    expected.cPapelNF = std::nullopt;
    expected.AçãoOrcPorCodigo = false;
    expected.NFImprimeAposVenda = QStringLiteral("N");
    EXPECT_EQ(app::estado().config, expected);
}

TEST_F(ConfigTest, ConfigCacheReadsTheFirstRow)
{
    addRow({{"VNFColunas", "80"}, {"cPapel", 9}});
    addRow({{"VNFColunas", "40j"}, {"cPapel", 5}});
    data::Database db = open();
    auto rs = db.openTable(T);
    // Leaves the recordset on the wrong row on purpose: Carrega_Config must go to the first row by
    // itself, and the last check shows that it stays there.
    rs.moveLast();
    app::Carrega_Config(rs);
    EXPECT_EQ(app::estado().config.VNFColunas, QStringLiteral("80"));
    EXPECT_EQ(app::estado().config.cPapel, 9);
    EXPECT_EQ(rs.value(QStringLiteral("cPapel")), Value(9));
}

// --- The paper menus -----------------------------------------------------

TEST(ConfigPaperMenus, ItemForEachCode)
{
    app::resetEstado();
    // An empty item means that no menu entry belongs to the code, so none is to be marked.
    struct Case { std::optional<int> code; std::optional<int> item; };
    // Positions follow the order of the menu, not of the codes: 9 comes first. 89 is a code of the
    // invoice menu only and must not be found here.
    const Case report[] = {
        {9, 0}, {1, 1}, {5, 2}, {7, 3}, {14, 4}, {40, 5},
        {0, std::nullopt}, {2, std::nullopt}, {89, std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& k : report) {
        // The -1 only labels the case without a code in the failure text; itemMenPapel gets the
        // empty value itself.
        SCOPED_TRACE(k.code.value_or(-1));
        EXPECT_EQ(app::itemMenPapel(k.code), k.item);
    }
    // Besides 1, the codes run from 89 to 99 without a gap, so 88 and 100 test the neighbours just
    // outside. 9 is valid in the report menu only.
    const Case invoice[] = {
        {1, 0}, {97, 1}, {98, 2}, {96, 3}, {99, 4}, {95, 5}, {94, 6}, {93, 7}, {92, 8}, {91, 9}, {90, 10}, {89, 11},
        {0, std::nullopt}, {9, std::nullopt}, {88, std::nullopt}, {100, std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& k : invoice) {
        SCOPED_TRACE(k.code.value_or(-1));
        EXPECT_EQ(app::itemMenPapelNF(k.code), k.item);
    }
}

TEST(ConfigPaperMenus, CaptionsAndCodes)
{
    const auto papel = app::itensMenPapel();
    // Stops the test on a wrong size, since the lines below index up to the last item.
    ASSERT_EQ(papel.size(), 6u);
    // The & marks the shortcut letter of the menu item and is part of the text compared.
    EXPECT_EQ(papel[0].legenda, QStringLiteral("Papel Formato A&4 (210 x 297mm)"));
    EXPECT_EQ(papel[1].legenda, QStringLiteral("Papel Formato &Carta (8 1/2\" x 11\")"));
    EXPECT_EQ(papel[5].legenda, QStringLiteral("Papel Formato Padrão Alemão (8 1/2\" x 12\")"));

    const auto nf = app::itensMenPapelNF();
    ASSERT_EQ(nf.size(), 12u);
    EXPECT_EQ(nf[0].legenda, QStringLiteral("&Utilizar o tamanho definido para relatórios"));
    EXPECT_EQ(nf[2].legenda, QStringLiteral("NF Modelo &7 (altura 8 1/2\" 1/8)"));
    EXPECT_EQ(nf[11].legenda, QStringLiteral("NF altura 6\" espaçamento 1/8"));

    // No code and no caption stands twice in a menu.
    for (const auto menu : {papel, nf}) {
        // A set drops repeats, so a size below the menu's reveals one. Each menu is checked by
        // itself, because code 1 rightly stands in both.
        std::set<int> codes;
        std::set<QString> captions;
        for (const auto& item : menu) {
            codes.insert(item.codigo);
            captions.insert(item.legenda);
        }
        EXPECT_EQ(codes.size(), menu.size());
        EXPECT_EQ(captions.size(), menu.size());
    }
}

} // namespace
