/*
 * Pins the table catalogue that `db` supplies, then checks that a database built from it behaves
 * the same way. The expected tables, fields and indexes are written out by hand, so a change to
 * the catalogue fails here until the expectations change with it. The first tests read the
 * definitions alone: small helpers look up a table or field and compare it with the expected one.
 * The later ones run on a fixture that creates the catalogued tables in a temporary database and
 * turns failed inserts into error numbers that can be compared. `kShapes` drives the per-table
 * tests and the check of table order alike, so its rows must stay in creation order.
 */
#include "db/catalogue.h"

#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "support/temp_folder.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using data::FieldDef;
using data::FieldType;
using data::Value;
namespace err = data::err;

namespace {

// Literals are decoded as UTF-8 because many names carry accents, such as iCódigo. Read as
// Latin-1, each accented letter would become two characters and the lookups would miss.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Throws for an unknown table, so callers can use the result without a null check. The exception
// is not a data::Error, so `errorNumber` lets it through and the test fails instead of recording a
// number. The reference leads into the catalogue itself, not to a copy.
const data::TableDef& tableDef(const char* name)
{
    const data::TableDef* t = db::findTable(u8(name));
    if (!t)
        throw std::runtime_error(std::string("no table ") + name);
    return *t;
}

// Ignores case and hands back a copy of the first match, or nullopt when the table has no such
// field. Use `positionOf` where the exact spelling matters.
std::optional<FieldDef> fieldOf(const data::TableDef& t, const QString& name)
{
    for (const FieldDef& f : t.fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

// Compares exactly, case and accents included, unlike `fieldOf`. Returns the zero-based place of
// the field, or -1 when no field is spelt that way.
int positionOf(const data::TableDef& t, const QString& name)
{
    for (size_t i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].name == name)
            return int(i);
    return -1;
}

// "Table.Field" labels, for comparing sets of fields across tables.
QString label(const QString& table, const QString& field) { return table + QLatin1Char('.') + field; }

// Builds a set, so comparisons made with it ignore order, and a name listed twice counts once.
QSet<QString> labels(std::initializer_list<const char*> names)
{
    QSet<QString> out;
    for (const char* n : names)
        out.insert(u8(n));
    return out;
}

// The error number `f` throws; 0 when it succeeds.
int errorNumber(const std::function<void()>& f)
{
    // Catches data::Error and nothing else; another exception leaves this function and fails the
    // test. As 0 stands for success, expectation tables can hold 0 beside the err:: numbers.
    try {
        f();
    } catch (const data::Error& e) {
        return e.number();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The shape of each table: field and index count, primary index, first and
// last field as its creator makes them.

struct Field {
    const char* name;
    FieldType type;
    // Stays 0 for types that declare no length, so {"Código", Long} is a complete entry.
    int size = 0;
    bool zeroLength = false;
    // The braces fill FieldDef by position: {"CodDBF", Text, 5} becomes a Text field of 5
    // characters that does not accept zero length.
    FieldDef def() const { return {u8(name), type, size, zeroLength}; }
};

struct Shape {
    const char* table;
    int fields;
    int indexes;
    const char* primary;                  // nullptr: no primary index
    // Left empty when `primary` is null. No direction is stored, because the comparison expects
    // each key to be ascending.
    std::vector<const char*> primaryKeys;
    Field first;
    Field last;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Shape. Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.table; }

using enum data::FieldType;

// Read a row in the order of Shape: CatItem must have 47 fields and 6 indexes, a primary index
// iCódigo on Coditem, and Coditem and CodOSTDOS, both Text of 13, as first and last field. A new
// table needs a row at its place in the creation order, and the totals of 29 further down need
// raising too.
const std::vector<Shape> kShapes = {
    {"CatConfig", 150, 0, nullptr, {}, {"cPapel", Byte}, {"EmailDe", Text, 50}},
    {"CatFicha", 44, 5, "iCódigo", {"Código"}, {"Código", Long}, {"CodDBF", Text, 5}},
    {"CatItem", 47, 6, "iCódigo", {"Coditem"}, {"Coditem", Text, 13}, {"CodOSTDOS", Text, 13}},
    {"CatTipoProd", 3, 3, "iCódigo", {"Código"}, {"Código", Text, 3}, {"Tipo", Text, 20}},
    {"CatTecnico", 89, 5, "iCódigo", {"Código"}, {"Código", Long}, {"uLoja", Long}},
    {"CatEstoque", 5, 3, nullptr, {}, {"CodProduto", Text, 13}, {"Auditoria", Double}},
    {"CatLoja", 15, 3, "iCódigo", {"Código"}, {"Código", Long}, {"ISS", Double}},
    {"CatCompra", 10, 4, "Documento", {"Documento"}, {"Documento", Long}, {"Histórico", Memo}},
    {"CatCompraProd", 8, 2, nullptr, {}, {"Documento", Long}, {"DataBaixada", DateTime}},
    {"CatContasPR", 21, 6, "iCódigo", {"Código"}, {"Código", Double}, {"ImpBoleto", YesNo}},
    {"CatVenda", 14, 4, "Documento", {"Documento"}, {"Documento", Long}, {"VD", Text, 1}},
    {"CatVendaProd", 8, 2, nullptr, {}, {"Documento", Long}, {"Status", Text, 2}},
    {"CatOrca", 10, 4, "Documento", {"Documento"}, {"Documento", Long}, {"QualPreço", Text, 1}},
    {"CatOrcaProd", 8, 2, nullptr, {}, {"Documento", Long}, {"DataBaixada", DateTime}},
    {"CatICMSDiferenciado", 3, 2, nullptr, {}, {"CodProd", Text, 13}, {"ICMSDiferenciado", Double}},
    {"CatFiltroProd", 5, 1, nullptr, {}, {"Nome", Text, 15}, {"Status", Memo}},
    {"CatMovEst", 7, 0, nullptr, {}, {"CProduto", Text, 13}, {"TipoMov", Text, 1}},
    {"CatProdNF", 7, 1, nullptr, {}, {"NNf", Text, 6}, {"VrFull", Double}},
    {"CatCaixa", 7, 4, nullptr, {}, {"Codigo", Double}, {"Descrição", Text, 50}},
    {"CatCC", 2, 2, "iCódigoCC", {"CódigoCC"}, {"CódigoCC", Long}, {"DescriçãoCC", Text, 30}},
    {"CatMovim", 5, 1, nullptr, {}, {"Status", Text, 1}, {"DataM", DateTime}},
    {"CatTipo", 3, 3, "iCódigo", {"Código"}, {"Código", Long}, {"Tipo", Text, 20}},
    {"CatCodVenda", 21, 2, "CodigoVenda", {"CodVenda"}, {"CodVenda", Text, 2}, {"CVTroco", YesNo}},
    {"CatICMS", 2, 1, nullptr, {}, {"Estado", Text, 2}, {"Aliquota", Double}},
    {"CatOpera", 6, 1, nullptr, {}, {"Código", Text, 5}, {"CalculaIPI", YesNo}},
    {"CatFisco", 10, 2, nullptr, {}, {"NúmeroNF", Text, 6}, {"ProdSer", Text, 1}},
    {"CatDadosNF", 33, 2, nullptr, {}, {"NVenda", Long}, {"NPedido", Text, 20, true}},
    {"CatRel60Analitico", 24, 0, nullptr, {}, {"Emissao", DateTime}, {"ISS", Double}},
    {"CatRel60Mestre", 10, 0, nullptr, {}, {"Emissao", DateTime}, {"TotalizadorGeral", Double}},
};

// Runs each TEST_P below once per row of `kShapes`, so a failure names the table concerned and the
// other tables are still checked.
class TableShape : public ::testing::TestWithParam<Shape> {};

// Checks the outline of a table: counts, end fields and primary index. Fields in the middle are
// sampled by FieldDefinitions and FieldPositions, so a swap of two inner fields can pass here.
TEST_P(TableShape, MatchesItsCreator)
{
    const Shape& s = GetParam();
    const data::TableDef& t = tableDef(s.table);
    // Not redundant: the lookup ignores case, so this is what pins the spelling of the stored
    // name.
    EXPECT_EQ(t.name, u8(s.table));
    // An ASSERT, since front() and back() below must not run on an empty list.
    ASSERT_EQ(int(t.fields.size()), s.fields);
    EXPECT_EQ(int(t.indexes.size()), s.indexes);
    EXPECT_EQ(t.fields.front(), s.first.def());
    EXPECT_EQ(t.fields.back(), s.last.def());

    // Collects all primary indexes instead of stopping at the first, so that a second one is
    // noticed.
    std::vector<data::IndexDef> primaries;
    for (const auto& ix : t.indexes)
        if (ix.primary)
            primaries.push_back(ix);
    // Tables without a primary index end here; `u8(s.primary)` below would otherwise be given a
    // null pointer.
    if (!s.primary) {
        EXPECT_TRUE(primaries.empty());
        return;
    }
    // Has to stop the test on failure, because primaries[0] is read next.
    ASSERT_EQ(primaries.size(), 1u);
    EXPECT_EQ(primaries[0].name, u8(s.primary));
    std::vector<data::IndexField> keys;
    for (const char* k : s.primaryKeys)
        keys.push_back({u8(k), false});
    EXPECT_EQ(primaries[0].fields, keys);
}

// Rules that hold for any table, whatever its expected shape: no repeated field or index names,
// sizes that suit the type, and index keys that exist as fields.
TEST_P(TableShape, IsConsistent)
{
    const data::TableDef& t = tableDef(GetParam().table);
    QSet<QString> names;
    for (const FieldDef& f : t.fields) {
        SCOPED_TRACE(f.name.toStdString());
        // Names are compared in lower case, so two fields that differ by case alone count as a
        // repeat. `fieldOf` could reach just the first of such a pair.
        EXPECT_FALSE(names.contains(f.name.toLower())) << "repeated field";
        names.insert(f.name.toLower());
        // Text needs a positive size and the other types must leave it at 0. Memo is left out of
        // both rules because one memo, CatFiltroProd.Filtro, carries a size of 40.
        if (f.type == Text) {
            EXPECT_GT(f.size, 0);
        } else if (f.type != Memo) {
            EXPECT_EQ(f.size, 0);
        }
        // Accepting zero length is allowed on Text fields alone; a Memo or number marked so fails
        // here.
        if (f.allowZeroLength) {
            EXPECT_EQ(f.type, Text);
        }
    }
    QSet<QString> indexNames;
    for (const auto& ix : t.indexes) {
        SCOPED_TRACE(ix.name.toStdString());
        EXPECT_FALSE(indexNames.contains(ix.name.toLower())) << "repeated index";
        indexNames.insert(ix.name.toLower());
        // An index without keys would pass the loop below unnoticed, as there would be nothing to
        // check.
        EXPECT_FALSE(ix.fields.empty());
        for (const auto& k : ix.fields)
            EXPECT_GE(positionOf(t, k.name), 0) << k.name.toStdString() << " is not a field, spelt as such";
    }
}

// The lambda names each run after its table, giving names such as
// Catalogue/TableShape.IsConsistent/CatItem. GoogleTest wants these to be unique and made of plain
// ASCII letters, digits or underscores, so a table name with an accent could not be used here as
// it is.
INSTANTIATE_TEST_SUITE_P(Catalogue, TableShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.table); });

// ---------------------------------------------------------------------------

TEST(Catalogue, TablesStandInTheOrderTheyAreCreated)
{
    QStringList expected;
    for (const Shape& s : kShapes)
        expected << u8(s.table);
    QStringList names;
    for (const auto& t : db::tables())
        names << t.name;
    // The lists are compared in order, so a table moved within the catalogue fails even when
    // nothing is missing.
    EXPECT_EQ(names, expected);
    // Guards the total apart from `kShapes`: removing a table from both the catalogue and the list
    // would satisfy the comparison above but not this.
    EXPECT_EQ(names.size(), 29);
}

TEST(Catalogue, FindsTablesWithoutRegardToCase)
{
    // Stops the test on null, since the next line reads through the pointer.
    ASSERT_NE(db::findTable(QStringLiteral("catitem")), nullptr);
    EXPECT_EQ(db::findTable(QStringLiteral("catitem"))->name, QStringLiteral("CatItem"));
    EXPECT_EQ(db::findTable(QStringLiteral("CATVENDAPROD"))->name, QStringLiteral("CatVendaProd"));
    // Compares addresses, not contents: the lookup has to return the very element held by
    // db::tables(). `tableDef` relies on that when it hands out references.
    EXPECT_EQ(db::findTable(QStringLiteral("CatRel60Mestre")), &db::tables().back());
    EXPECT_EQ(db::findTable(QStringLiteral("CatNada")), nullptr);
    // A null name must give no table, just as an unknown one does.
    EXPECT_EQ(db::findTable(QString()), nullptr);
}

TEST(Catalogue, TwelveTablesHaveAPrimaryKey)
{
    QSet<QString> withPrimary;
    for (const auto& t : db::tables())
        for (const auto& ix : t.indexes)
            if (ix.primary)
                withPrimary.insert(t.name);
    // Compared as sets, so the order of this list is free. PrimaryKeysRefuseRepeatsAndNull has one
    // case for each of these twelve; extend both together.
    EXPECT_EQ(withPrimary, labels({"CatFicha", "CatItem", "CatTipoProd", "CatTecnico", "CatLoja", "CatCompra",
                                   "CatContasPR", "CatVenda", "CatOrca", "CatCC", "CatTipo", "CatCodVenda"}));
}

TEST(Catalogue, FourTablesHaveNoIndex)
{
    QSet<QString> without;
    for (const auto& t : db::tables())
        if (t.indexes.empty())
            without.insert(t.name);
    // The same four have an index count of 0 in `kShapes`.
    EXPECT_EQ(without, labels({"CatConfig", "CatMovEst", "CatRel60Analitico", "CatRel60Mestre"}));
}

TEST(Catalogue, OnlyTheMarkedTextFieldsAcceptZeroLength)
{
    QSet<QString> zeroLength;
    for (const auto& t : db::tables())
        for (const auto& f : t.fields)
            if (f.allowZeroLength)
                zeroLength.insert(label(t.name, f.name));
    // Scans all tables, so a field that gains or loses the mark anywhere fails with its label. The
    // list holds 21 entries: one in CatItem and twenty in CatDadosNF.
    EXPECT_EQ(zeroLength,
              labels({"CatItem.AliquotaECF1",   "CatDadosNF.IEST",    "CatDadosNF.Placa",  "CatDadosNF.UFVeiculo",
                      "CatDadosNF.Frete",       "CatDadosNF.SPedido", "CatDadosNF.Quantidade",
                      "CatDadosNF.Espécie",     "CatDadosNF.Marca",   "CatDadosNF.Número", "CatDadosNF.Bruto",
                      "CatDadosNF.Líquido",     "CatDadosNF.Local1",  "CatDadosNF.Local2", "CatDadosNF.IC1",
                      "CatDadosNF.IC2",         "CatDadosNF.IC3",     "CatDadosNF.Obs1",   "CatDadosNF.Obs2",
                      "CatDadosNF.Obs3",        "CatDadosNF.NPedido"}));

    // Each comparison adds 0 or 1. The totals 26 and 20 leave six Text fields of CatDadosNF that
    // refuse zero length.
    int text = 0, zl = 0;
    for (const auto& f : tableDef("CatDadosNF").fields) {
        text += f.type == Text;
        zl += f.allowZeroLength;
    }
    EXPECT_EQ(text, 26);
    EXPECT_EQ(zl, 20);
}

TEST(Catalogue, OneMemoHasASize)
{
    // The size goes into the label, so a second sized memo and a changed size both show up in one
    // comparison.
    QStringList sized;
    for (const auto& t : db::tables())
        for (const auto& f : t.fields)
            if (f.type == Memo && f.size != 0)
                sized << label(t.name, f.name) + QStringLiteral(" %1").arg(f.size);
    EXPECT_EQ(sized, QStringList{QStringLiteral("CatFiltroProd.Filtro 40")});
}

TEST(Catalogue, OnlyNaturezaOfTheCashBookIndexIsDescending)
{
    QStringList descending;
    for (const auto& t : db::tables())
        for (const auto& ix : t.indexes)
            for (const auto& k : ix.fields)
                if (k.descending)
                    descending << label(t.name, ix.name) + QLatin1Char('.') + k.name;
    // The label has three parts, table, index and key field, so the message shows which key is
    // descending.
    EXPECT_EQ(descending, QStringList{QStringLiteral("CatCaixa.iSaldoi.Natureza")});

    const auto& caixa = tableDef("CatCaixa");
    EXPECT_EQ(caixa.indexes[2].name, QStringLiteral("iSaldoi"));
    // Order and direction both count: Natureza descending comes first, then Data ascending. The
    // database test on iSaldoi at the end shows the row order that follows from this.
    EXPECT_EQ(caixa.indexes[2].fields,
              (std::vector<data::IndexField>{{QStringLiteral("Natureza"), true}, {QStringLiteral("Data"), false}}));
}

// Samples secondary indexes by position. Pairs such as iLojaProduto and iProdutoLoja hold the same
// two fields in opposite order, so the keys are compared as ordered lists.
TEST(Catalogue, IndexesKeepTheirNamesAndFieldOrder)
{
    struct Case {
        const char* table;
        // Counted from 0 over all indexes of the table, the primary one included. Inserting an
        // index ahead of another shifts the cases behind it.
        int position;
        const char* index;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"CatTecnico", 0, "iApelido", {"uApelido"}},  // the primary index is not the first one here
        {"CatTecnico", 3, "inome", {"Nome", "Código"}},
        {"CatContasPR", 3, "Pago", {"Vencimento", "CodPessoa", "Pago"}},
        {"CatContasPR", 4, "Parcelas", {"Status", "CodOriginal"}},
        {"CatEstoque", 0, "iLojaProduto", {"CodLoja", "CodProduto"}},
        {"CatEstoque", 1, "iProdutoLoja", {"CodProduto", "CodLoja"}},
        {"CatItem", 3, "iSóCodProduto", {"Coditem", "Tipo"}},
        {"CatFicha", 4, "iSóNomeFornec", {"Nome", "ClienFornec"}},
        {"CatVendaProd", 1, "Produtos", {"CodProd", "Documento"}},
        {"CatICMSDiferenciado", 0, "xCodProd", {"CodProd", "Estado"}},
        {"CatDadosNF", 0, "xEmissão", {"Emissão"}},
        {"CatFisco", 0, "iNúmeroNF", {"NúmeroNF"}},
        {"CatOpera", 0, "xCódigo", {"Código"}},
        {"CatCodVenda", 1, "iCVDescrição", {"CVDescrição"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto& ix = tableDef(c.table).indexes.at(c.position);
        EXPECT_EQ(ix.name, u8(c.index));
        EXPECT_FALSE(ix.primary);
        // All keys are expected ascending. An index with a descending key, such as iSaldoi, does
        // not fit this table of cases.
        std::vector<data::IndexField> keys;
        for (const char* k : c.fields)
            keys.push_back({u8(k), false});
        EXPECT_EQ(ix.fields, keys);
    }
}

// Samples fields whose type or size is easy to get wrong, among them close neighbours that differ:
// ReLoja1 is Long but ReLoja2 is Integer, and AliquotaECF1 accepts zero length while AliquotaECF2
// does not.
TEST(Catalogue, FieldDefinitions)
{
    struct Case {
        const char* table;
        Field field;
    };
    const Case cases[] = {
        {"CatCodVenda", {"CodVenda", Text, 2}},
        {"CatCodVenda", {"CVDescrição", Text, 30}},
        {"CatCodVenda", {"CVQtdeParcelas", Byte}},
        {"CatCodVenda", {"CVParcela1", Text, 16}},
        {"CatCodVenda", {"CVParcela12", Text, 16}},
        {"CatVenda", {"CodiVenda", Text, 2}},
        {"CatVenda", {"Histórico", Memo}},
        {"CatVenda", {"PercAcres", Single}},
        {"CatVendaProd", {"PreçoUnitário", Double}},
        {"CatOrcaProd", {"Linha", Single}},
        {"CatItem", {"Descrição", Text, 50}},
        {"CatItem", {"PreçoVenda3", Double}},
        {"CatItem", {"ReLoja1", Long}},
        {"CatItem", {"ReLoja2", Integer}},
        {"CatItem", {"AliquotaECF1", Text, 2, true}},
        {"CatItem", {"AliquotaECF2", Text, 2}},
        {"CatTipoProd", {"Código", Text, 3}},
        {"CatTipo", {"Código", Long}},
        {"CatFicha", {"Est_Civil", Text, 21}},
        {"CatFicha", {"Email", Text, 70}},
        {"CatFicha", {"Bloqueio", YesNo}},
        {"CatLoja", {"Endereço", Text, 60}},
        {"CatLoja", {"Contato", Text, 45}},
        {"CatOpera", {"CFOP", Text, 7}},
        {"CatFiltroProd", {"Filtro", Memo, 40}},
        {"CatFiltroProd", {"Ordem", Memo}},
        {"CatConfig", {"VCFColunas", YesNo}},
        {"CatConfig", {"VNFColunas", Text, 3}},
        {"CatConfig", {"ComprOrca8", Text, 19}},
        {"CatConfig", {"VersãoOst", Text, 10}},
        {"CatConfig", {"MensagemCF", Memo}},
        {"CatConfig", {"NFNumeroInicial", Double}},
        {"CatTecnico", {"Comissão", Single}},
        {"CatTecnico", {"uApelido", Text, 15}},
        {"CatTecnico", {"uSenha", Text, 7}},
        {"CatTecnico", {"uPermissao", Text, 134}},
        {"CatTecnico", {"cLogoTipo", Text, 100}},
        {"CatContasPR", {"NumParcelas", Integer}},
        {"CatContasPR", {"CodCaixa", Double}},
        {"CatCaixa", {"Natureza", Text, 1}},
        {"CatProdNF", {"NumItem", Integer}},
        {"CatDadosNF", {"UFVeiculo", Text, 6, true}},
        {"CatDadosNF", {"Transportadora", Long}},
        {"CatDadosNF", {"Reducao", Text, 1}},
        {"CatRel60Analitico", {"T01", Text, 14}},
        {"CatRel60Analitico", {"T16", Text, 14}},
        {"CatRel60Mestre", {"ModeloDoc", Text, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(label(u8(c.table), u8(c.field.name)).toStdString());
        const auto f = fieldOf(tableDef(c.table), u8(c.field.name));
        // Ends the whole test at the first missing field, because the optional is read on the next
        // line; later cases are then not reached.
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(*f, c.field.def());
    }
}

TEST(Catalogue, FieldPositions)
{
    struct Case {
        const char* table;
        const char* field;
        int position;  // from 0
    };
    // The first and last member of a numbered run are enough to pin its length: CVParcela1 at 6
    // and CVParcela12 at 17 leave room for exactly twelve fields, and T01 at 7 and T16 at 22 for
    // sixteen.
    const Case cases[] = {
        {"CatProdNF", "VrFull", 6},
        {"CatItem", "AliquotaECF1", 44},
        {"CatRel60Analitico", "T01", 7},
        {"CatRel60Analitico", "T16", 22},
        {"CatCodVenda", "CVParcela1", 6},
        {"CatCodVenda", "CVParcela12", 17},
        {"CatTecnico", "FichaFundo", 24},
        {"CatTecnico", "Venda2Letra", 82},
        {"CatOpera", "CFOP", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(positionOf(tableDef(c.table), u8(c.field)), c.position) << c.table << "." << c.field;

    // The employees' display settings: 59 Text fields of 10 characters.
    const auto& tec = tableDef("CatTecnico");
    // The expected field borrows the name of the actual one, so this loop checks type and size but
    // not names. The bounds are the positions of FichaFundo and Venda2Letra tested above: 82 - 24
    // + 1 = 59.
    for (int i = 24; i <= 82; ++i)
        EXPECT_EQ(tec.fields[i], data::textField(tec.fields[i].name, 10));
}

// Keeps the columns added by the two later lists apart from those the creators make. Both lists
// are compared entry by entry, so their order is part of the expectation; it decides where the
// columns land in AddedColumnsFollowTheCreatorsFields.
TEST(Catalogue, ColumnsAddedLaterAreNotPartOfTheCreators)
{
    struct Added {
        const char* table;
        Field field;
    };
    const Added byAddField[] = {
        {"CatConfig", {"VersaoVendas", Text, 10}},
        {"CatTecnico", {"uPermissaoVendas", Text, 79}},
        {"CatCompra", {"AuxConvOst", Integer}},
        {"CatProdNF", {"VrFull", Double}},
    };
    const Added byUpgrade[] = {
        {"CatItem", {"Procedencia", Byte}},    {"CatItem", {"NCM", Text, 8}},
        {"CatConfig", {"NFCOFINS", Double}},   {"CatConfig", {"NFPIS", Double}},
        {"CatConfig", {"NFCSLL", Double}},     {"CatConfig", {"NFIRRF", Double}},
        {"CatConfig", {"ImprNFServ", Text, 2}},
        {"CatProdNF", {"VrImpresso", Double}},     {"CatProdNF", {"VrLiquido", Double}},
        {"CatProdNF", {"BaseImpressa", Double}},   {"CatProdNF", {"ICMSImpresso", Double}},
        {"CatProdNF", {"IPIImpresso", Double}},    {"CatProdNF", {"AliqIPIImpressa", Double}},
        {"CatProdNF", {"SituacaoImpressa", Text, 5}}, {"CatProdNF", {"CSTImpresso", Text, 5}},
        {"CatProdNF", {"PercBaseImpressa", Double}},
        {"CatProdNF", {"DescricaoImpressa", Text, 50, true}}, {"CatProdNF", {"NCMImpresso", Text, 8, true}},
        {"CatProdNF", {"UnidadeImpressa", Text, 3, true}},    {"CatProdNF", {"ProcedenciaImpressa", Byte}},
        {"CatProdNF", {"ForaDosArquivos", Byte}},  {"CatProdNF", {"CodProdImpresso", Text, 13, true}},
    };

    // The sizes must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(db::addFieldColumns().size(), std::size(byAddField));
    for (size_t i = 0; i < std::size(byAddField); ++i) {
        EXPECT_EQ(db::addFieldColumns()[i].table, u8(byAddField[i].table));
        EXPECT_EQ(db::addFieldColumns()[i].field, byAddField[i].field.def());
    }
    ASSERT_EQ(db::upgradeColumns().size(), std::size(byUpgrade));
    for (size_t i = 0; i < std::size(byUpgrade); ++i) {
        EXPECT_EQ(db::upgradeColumns()[i].table, u8(byUpgrade[i].table));
        EXPECT_EQ(db::upgradeColumns()[i].field, byUpgrade[i].field.def());
    }

    // Only VrFull is made by its creator as well.
    for (const auto& c : db::addFieldColumns()) {
        // The temporary byte array lives until the end of this statement, long enough for the
        // lookup. The table reference does not depend on it, and `fieldOf` returns a copy.
        const auto f = fieldOf(tableDef(c.table.toUtf8().constData()), c.field.name);
        // VrFull stands in both places, so the two definitions have to agree; otherwise the type
        // of the column would depend on which route made it.
        if (c.field.name == QStringLiteral("VrFull")) {
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(*f, c.field);
        } else {
            EXPECT_FALSE(f.has_value()) << c.field.name.toStdString();
        }
    }
    // No upgrade column may already exist in its creator, under any mix of case, since `fieldOf`
    // ignores it.
    for (const auto& c : db::upgradeColumns())
        EXPECT_FALSE(fieldOf(tableDef(c.table.toUtf8().constData()), c.field.name).has_value())
            << c.field.name.toStdString();
}

// ---------------------------------------------------------------------------
// The catalogue through the database layer.

class CatalogueDatabase : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own file and
    // empty tables. Rows inserted by one test cannot disturb the keys of another.
    CatalogueDatabase() : db_(data::Database::create(folder_.file(QStringLiteral("DRAVIK.MDB"))))
    {
        for (const auto& t : db::tables())
            db_.createTable(t);
    }

    using Row = std::vector<std::pair<QString, Value>>;  // field name → value

    // Adds one row holding `values`.
    void insert(const char* table, const Row& values)
    {
        // Names are put in double quotes so that accented ones and possible keywords pass as
        // identifiers. Values travel as parameters, one "?" each, so they need no quoting.
        // `values` must hold at least one pair, or the statement would have empty brackets.
        QStringList names, marks;
        data::Values params;
        for (const auto& [name, value] : values) {
            names << QLatin1Char('"') + name + QLatin1Char('"');
            marks << QStringLiteral("?");
            params.push_back(value);
        }
        // The three-argument form of arg() fills the places in one pass, so a percent sign in a
        // name would not be taken for a further place.
        db_.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(u8(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    params);
    }

    // Returns 0 when the row went in, else the number of the data::Error. A row that was accepted
    // stays in the table and can clash with later ones in the same test.
    int insertError(const char* table, const Row& values)
    {
        return errorNumber([&] { insert(table, values); });
    }

    // The primary key a row of `table` needs (the n-th such row), so that
    // only the field under test can refuse it; empty for tables without one.
    static Row keyOf(const char* table, int n)
    {
        const data::TableDef& t = tableDef(table);
        for (const auto& ix : t.indexes) {
            if (!ix.primary)
                continue;
            // Takes the first key field alone, which is enough while each primary index in
            // `kShapes` has a single field. A primary key of two fields would leave the second one
            // Null.
            const QString name = ix.fields.at(0).name;
            const bool text = fieldOf(t, name)->type == Text;
            // The key follows the type of its field: n = 7 gives "7" for CatCodVenda, whose key is
            // Text, and the number 7 for CatLoja. Text keys must fit their field, so n has to stay
            // below 100 for CodVenda with its two characters.
            return {{name, text ? Value(QString::number(n)) : Value(n)}};
        }
        return {};
    }

    // Must be declared before `db_`: members are built in this order, and the database file is
    // created inside this folder. On teardown the order is reversed, so the database goes first.
    testing_support::TempFolder folder_;
    data::Database db_;
};

// Reads the definitions back from the database and compares them whole, so a type, size, key
// direction or field order lost on the way in or out shows up here.
TEST_F(CatalogueDatabase, EveryTableIsStoredAsCatalogued)
{
    // Catches extra tables, which the loop over the catalogue would not see.
    EXPECT_EQ(db_.tables().size(), 29);
    for (const auto& t : db::tables()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_TRUE(db_.tableExists(t.name));
        EXPECT_EQ(db_.fields(t.name), t.fields);
        EXPECT_EQ(db_.indexes(t.name), t.indexes);
    }
}

TEST_F(CatalogueDatabase, AddedColumnsFollowTheCreatorsFields)
{
    for (const auto& c : db::addFieldColumns()) {
        // Adding VrFull must fail with FieldExists, as the creator of CatProdNF already made it;
        // the other three must succeed. `errorNumber` turns both outcomes into a value, so the
        // loop goes on after the refusal.
        const int error = errorNumber([&] { db_.addField(c.table, c.field); });
        EXPECT_EQ(error, c.field.name == QStringLiteral("VrFull") ? err::FieldExists : 0)
            << c.field.name.toStdString();
    }
    // Runs after the first list on purpose: that is why VersaoVendas comes before NFCOFINS in
    // CatConfig below. Nothing is caught here, so a refused column fails the test.
    for (const auto& c : db::upgradeColumns())
        db_.addField(c.table, c.field);

    struct Case {
        const char* table;
        // The count after both lists: CatConfig goes from 150 to 156, and CatProdNF from 7 to 22,
        // since VrFull adds nothing.
        int fields;
        std::vector<const char*> last;
    };
    const Case cases[] = {
        {"CatConfig", 156, {"VersaoVendas", "NFCOFINS", "NFPIS", "NFCSLL", "NFIRRF", "ImprNFServ"}},
        {"CatTecnico", 90, {"uPermissaoVendas"}},
        {"CatCompra", 11, {"AuxConvOst"}},
        {"CatProdNF", 22, {"VrFull", "VrImpresso", "VrLiquido", "BaseImpressa", "ICMSImpresso", "IPIImpresso",
                           "AliqIPIImpressa", "SituacaoImpressa", "CSTImpresso", "PercBaseImpressa",
                           "DescricaoImpressa", "NCMImpresso", "UnidadeImpressa", "ProcedenciaImpressa",
                           "ForaDosArquivos", "CodProdImpresso"}},
        {"CatItem", 49, {"Procedencia", "NCM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const auto fields = db_.fields(u8(c.table));
        // Also protects the subtraction below, which would wrap around if the table had fewer
        // fields than `last`.
        ASSERT_EQ(int(fields.size()), c.fields);
        // Lines up `last` with the tail of the table. For CatProdNF, 22 fields less 16 names
        // starts at position 6, which is VrFull, the last field of its creator.
        for (size_t i = 0; i < c.last.size(); ++i)
            EXPECT_EQ(fields[fields.size() - c.last.size() + i].name, u8(c.last[i]));
    }
}

TEST_F(CatalogueDatabase, ZeroLengthTextOnlyWhereAllowed)
{
    struct Case {
        const char* table;
        QString field;
        bool accepted;
    };
    // A vector, because the invoice fields are appended below. Their expected result comes from
    // the catalogue itself, so that part tests the database against the marks;
    // OnlyTheMarkedTextFieldsAcceptZeroLength tests the marks.
    std::vector<Case> cases = {
        {"CatFicha", u8("Nome"), false},
        {"CatFicha", u8("Histórico"), false},  // a Memo refuses it too
        {"CatItem", u8("AliquotaECF1"), true},
        {"CatItem", u8("AliquotaECF2"), false},
        {"CatItem", u8("CodOrigem"), false},
        {"CatLoja", u8("Nome"), false},
        {"CatCodVenda", u8("CVDescrição"), false},
        {"CatConfig", u8("cPersonaliza"), false},
        {"CatTecnico", u8("uSenha"), false},
        {"CatFiltroProd", u8("Filtro"), false},
    };
    // Every Text field of the invoice data: the typed boxes accept "", the
    // other six refuse it.
    for (const auto& f : tableDef("CatDadosNF").fields)
        if (f.type == Text)
            cases.push_back({"CatDadosNF", f.name, f.allowZeroLength});

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(label(u8(c.table), c.field).toStdString());
        // The counter runs over all cases, so two rows of the same table never share a primary key
        // and an accepted row cannot cause a DuplicateKey later.
        Row row = keyOf(c.table, ++n);
        row.push_back({c.field, QString()});
        EXPECT_EQ(insertError(c.table, row), c.accepted ? 0 : err::ZeroLengthText);
    }
}

TEST_F(CatalogueDatabase, TextLongerThanItsFieldIsRefused)
{
    struct Case {
        const char* table;
        const char* field;
        int size;
    };
    const Case cases[] = {
        {"CatCodVenda", "CodVenda", 2},  {"CatCodVenda", "CVDescrição", 30}, {"CatOpera", "CFOP", 7},
        {"CatItem", "Coditem", 13},      {"CatTecnico", "uSenha", 7},        {"CatTecnico", "uPermissao", 134},
        {"CatDadosNF", "UFVeiculo", 6},  {"CatRel60Analitico", "T01", 14},   {"CatFicha", "Cep", 9},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(label(u8(c.table), u8(c.field)).toStdString());
        // Tries both sides of the limit: for CFOP, 7 characters must go in and 8 must be refused.
        for (int length : {c.size, c.size + 1}) {
            // Distinct text per row, so a key field never meets itself.
            QString text = QString::number(++n).rightJustified(length, QLatin1Char('0'));
            Row row = keyOf(c.table, n);
            // When the field under test is the key itself, the generated key is dropped; otherwise
            // the INSERT would name the same column twice. The padded text then serves as the key.
            if (!row.empty() && row[0].first == u8(c.field))
                row.clear();
            row.push_back({u8(c.field), text});
            // rightJustified pads but does not cut, so the counter must not have more digits than
            // the field has characters. CodVenda, the shortest at 2, comes first and gets "01" and
            // then "002".
            EXPECT_EQ(insertError(c.table, row), length > c.size ? err::FieldTooSmall : 0);
        }
    }

    // A nature with two codes needs the widened field; a sale code has two
    // characters at most.
    EXPECT_EQ(insertError("CatOpera", {{u8("Código"), "5102"}, {"CFOP", "6102/6404"}}), err::FieldTooSmall);
    // The key is the field under test here, so the length must be reported rather than a key
    // error.
    EXPECT_EQ(insertError("CatCodVenda", {{"CodVenda", "ABC"}}), err::FieldTooSmall);
}

// One case for each table with a primary key. Three inserts run in a fixed order: the first must
// succeed, or the second would have nothing to repeat, and the third leaves the key out to make it
// Null.
TEST_F(CatalogueDatabase, PrimaryKeysRefuseRepeatsAndNull)
{
    struct Case {
        const char* table;
        const char* key;
        Value value;
        const char* other;  // another field, for a row without a key
        Value otherValue;
    };
    const Case cases[] = {
        {"CatFicha", "Código", 1, "Nome", "Ana"},
        {"CatItem", "Coditem", "0000000000001", "Descrição", "Parafuso"},
        {"CatTipoProd", "Código", "A1", "Tipo", "Ferragens"},
        {"CatTecnico", "Código", 1, "Nome", "Supervisor"},
        {"CatLoja", "Código", 1, "Nome", "Loja Centro"},
        {"CatCompra", "Documento", 10, "CodFornec", 3},
        {"CatContasPR", "Código", 5.0, "Valor", 10.0},
        {"CatVenda", "Documento", 10, "CodCli", 3},
        {"CatOrca", "Documento", 10, "CodCli", 3},
        {"CatCC", "CódigoCC", 2, "DescriçãoCC", "Vendas"},
        {"CatTipo", "Código", 2, "Tipo", "Geral"},
        {"CatCodVenda", "CodVenda", "01", "CVDescrição", "A vista"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(insertError(c.table, {{c.key, c.value}}), 0);
        EXPECT_EQ(insertError(c.table, {{c.key, c.value}}), err::DuplicateKey);
        EXPECT_EQ(insertError(c.table, {{c.other, c.otherValue}}), err::NullInPrimaryKey);
    }
}

// Inserts the same row twice, so any index on the given fields meets its full key again. Sixteen
// of the seventeen tables without a primary key are covered; CatConfig is not among them.
TEST_F(CatalogueDatabase, OtherIndexesAcceptRepeatedKeys)
{
    struct Case {
        const char* table;
        Row row;
    };
    const Case cases[] = {
        {"CatEstoque", {{"CodProduto", "0000000000001"}, {"CodLoja", 1}, {"Atual", 5.0}}},
        {"CatICMSDiferenciado", {{"CodProd", "0000000000001"}, {"Estado", "SP"}, {"ICMSDiferenciado", 18.0}}},
        {"CatCompraProd", {{"Documento", 1}, {"CodProd", "0000000000001"}}},
        {"CatVendaProd", {{"Documento", 1}, {"CodProd", "0000000000001"}}},
        {"CatOrcaProd", {{"Documento", 1}, {"CodProd", "0000000000001"}}},
        {"CatFiltroProd", {{"Nome", "Ferragens"}}},
        {"CatCaixa", {{"Codigo", 7.0}, {"Natureza", "V"}}},
        {"CatMovim", {{"CodigoP", "0000000000001"}}},
        {"CatICMS", {{"Estado", "SP"}, {"Aliquota", 18.0}}},
        {"CatOpera", {{"Código", "5102"}}},
        {"CatFisco", {{"NúmeroNF", "000123"}, {"NumVenda", 4}}},
        {"CatProdNF", {{"NNf", "000123"}}},
        {"CatDadosNF", {{"NVenda", 4}}},
        {"CatRel60Mestre", {{"Emissao", QDate(2024, 3, 1)}, {"Serie", "BE0123"}}},
        {"CatRel60Analitico", {{"Emissao", QDate(2024, 3, 1)}, {"Serie", "BE0123"}}},
        {"CatMovEst", {{"CProduto", "0000000000001"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(insertError(c.table, c.row), 0);
        EXPECT_EQ(insertError(c.table, c.row), 0);
    }

    // Non-primary keys of tables that have a primary key repeat as well.
    EXPECT_EQ(insertError("CatFicha", {{"Código", 1}, {"Nome", "Ana"}}), 0);
    // A new Código keeps the primary key apart, so the repeated Nome is what gets tested. The
    // pairs below do the same for uApelido and for Status with CodOriginal.
    EXPECT_EQ(insertError("CatFicha", {{"Código", 2}, {"Nome", "Ana"}}), 0);
    EXPECT_EQ(insertError("CatTecnico", {{"Código", 1}, {"uApelido", "ANA"}}), 0);
    EXPECT_EQ(insertError("CatTecnico", {{"Código", 2}, {"uApelido", "ANA"}}), 0);
    EXPECT_EQ(insertError("CatContasPR", {{"Código", 1.0}, {"Status", "V"}, {"CodOriginal", 9.0}}), 0);
    EXPECT_EQ(insertError("CatContasPR", {{"Código", 2.0}, {"Status", "V"}, {"CodOriginal", 9.0}}), 0);
}

// ReLoja2 is an Integer field of 16 bits, while ReLoja1 and ReLoja3 must take the 32-bit extremes.
// 32767 fits and 32768 must raise NumericOverflow rather than wrap to a negative number.
TEST_F(CatalogueDatabase, StoreCodesOfTheSecondEntryAreSixteenBit)
{
    struct Case {
        const char* field;
        Value value;
        int error;
    };
    // The lowest 32-bit value is written as -2147483647 - 1 because 2147483648 does not fit an
    // int, so negating that literal would give a wider type.
    const Case cases[] = {
        {"ReLoja2", 32767, 0},
        {"ReLoja2", -32768, 0},
        {"ReLoja2", 32768, err::NumericOverflow},
        {"ReLoja1", 2147483647, 0},
        {"ReLoja3", -2147483647 - 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(insertError("CatItem", {{"Coditem", QString::number(++n)}, {c.field, c.value}}), c.error);
    }
}

// Rows go in out of order, so neither insertion order nor Codigo order can pass for the index
// order.
TEST_F(CatalogueDatabase, CashBookBalanceIndexOrdersNaturezaDescendingThenDate)
{
    const struct {
        double code;
        const char* natureza;
        QDate date;
    } rows[] = {
        {1, "A", QDate(2024, 1, 2)},
        {2, "V", QDate(2024, 1, 3)},
        {3, "V", QDate(2024, 1, 1)},
        {4, "C", QDate(2024, 1, 5)},
    };
    for (const auto& r : rows)
        insert("CatCaixa", {{"Codigo", r.code}, {"Natureza", r.natureza}, {"Data", r.date}});

    data::Recordset rs = db_.openTable(QStringLiteral("CatCaixa"));
    // The index is chosen before moveFirst, as it decides which row comes first and which one
    // follows.
    rs.setIndex(QStringLiteral("iSaldoi"));
    std::vector<double> order;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        order.push_back(rs.value(QStringLiteral("Codigo")).toDouble());
    // V sorts before C and A because Natureza descends. Within V the date ascends, so code 3 of 1
    // January precedes code 2 of 3 January; then come 4 and 1.
    EXPECT_EQ(order, (std::vector<double>{3, 2, 4, 1}));
}

TEST_F(CatalogueDatabase, FilterMemoIsNotLimitedByItsSize)
{
    // The text has 23 + 100 = 123 characters, well over the 40 that the catalogue gives for
    // Filtro.
    const QString filter = QStringLiteral("CatItem.Tipo = 'P' AND ") + QString(100, QChar(u'x'));
    insert("CatFiltroProd", {{"Nome", "Longo"}, {"Filtro", filter}});
    // The query needs no condition, since this row is the only one in the table. Comparing the
    // whole text shows that it was neither refused nor cut.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Filtro FROM CatFiltroProd")).toString(), filter);
}

} // namespace
