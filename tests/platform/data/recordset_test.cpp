/*
 * Drives the recordsets that the data layer opens on a table, on a filtered dynaset and on a
 * query, and compares what they return with orders worked out by hand or by an SQL ORDER BY. Most
 * tests start from the same six customers, choose an index, then move, seek or edit and read the
 * code of the current record to tell where they stand. A walk leaves the recordset past its end,
 * or before its beginning when going backward, so a test repositions it before reading again.
 * Misuse is checked through the error number it raises.
 */
#include "fixture.h"

using data::Recordset;
using data::Value;
using data::Values;
namespace err = data::err;

namespace {

// The values of one field along the recordset, from the current record on.
QStringList walk(Recordset& rs, const char* field, bool forward = true)
{
    QStringList out;
    // The end is tested before each read because reading or moving on without a current record
    // raises an error. On a recordset with no records the list comes back empty.
    while (forward ? !rs.eof() : !rs.bof()) {
        // Values are collected as text, so a Null shows up here as an empty string; a test that
        // must tell the two apart uses isNull().
        out << rs[QString::fromUtf8(field)].toString();
        forward ? rs.moveNext() : rs.movePrevious();
    }
    return out;
}

} // namespace

// Six customers whose insertion order, name order, city order and balance order all differ, so a
// walk that follows the wrong index is noticed. Codes 5, 9 and 7 share one name once case and
// accents are ignored, and 9 and 1 share the balance 20, which gives ties to order by insertion.
class TableRecordset : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        // Inserted out of order; names repeat with other cases and accents.
        addCustomer(5, QStringLiteral("JOSÉ"), QStringLiteral("Santos"), 10);
        addCustomer(2, QStringLiteral("Ana"), QStringLiteral("Campinas"), 30);
        addCustomer(9, QStringLiteral("jose"), QStringLiteral("Campinas"), 20);
        addCustomer(1, QStringLiteral("Bia"), QStringLiteral("Santos"), 20);
        addCustomer(7, QStringLiteral("José"), QStringLiteral("santos"), 5);
        addCustomer(3, QStringLiteral("Caio"), QStringLiteral("São Paulo"), 0);
    }
};

// With no index chosen the records come in the order SetUp inserted them, not by code.
TEST_F(TableRecordset, StoredOrderWithoutAnIndex)
{
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    EXPECT_TRUE(rs.index().isEmpty());
    EXPECT_EQ(walk(rs, "Código"), (QStringList{"5", "2", "9", "1", "7", "3"}));
    EXPECT_EQ(rs.recordCount(), 6);
}

// Ana, Bia and Caio come first, then the three tied names as 5, 9, 7, the order they were inserted
// in. Going backward must give the exact reverse, ties included, or a move forward and back would
// land on another record.
TEST_F(TableRecordset, IndexOrderWithTiesInInsertionOrder)
{
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("INOME"));   // index names ignore case
    EXPECT_EQ(rs.index(), QStringLiteral("iNome"));
    EXPECT_EQ(walk(rs, "Código"), (QStringList{"2", "1", "3", "5", "9", "7"}));
    // The walk ended past the last record; this makes the last one current so that the backward
    // walk has somewhere to start.
    rs.moveLast();
    EXPECT_EQ(walk(rs, "Código", false), (QStringList{"7", "9", "5", "3", "1", "2"}));

    // No moveFirst is needed: the backward walk left the recordset before the beginning, and
    // choosing an index makes the first record in its order current. "Santos" and "santos" compare
    // equal, so their names decide: Bia (1), then 5 and 7.
    rs.setIndex(QStringLiteral("iCidadeNome"));
    EXPECT_EQ(walk(rs, "Código"), (QStringList{"2", "9", "1", "5", "7", "3"}));

    rs.setIndex(QStringLiteral("iSaldo"));   // descending; ties by insertion
    EXPECT_EQ(walk(rs, "Código"), (QStringList{"2", "9", "1", "5", "7", "3"}));
    rs.moveLast();
    EXPECT_EQ(walk(rs, "Código", false), (QStringList{"3", "7", "5", "1", "9", "2"}));

    EXPECT_DATA_ERROR(err::NotAnIndex, rs.setIndex(QStringLiteral("iNada")));
}

// With equal keys, "=" and ">=" stop at the first of the ties and "<=" at the last, while ">" and
// "<" step over all of them. "Bz" is no customer's name but falls between Bia and Caio, so ">="
// gives Caio, code 3.
TEST_F(TableRecordset, SeeksOnEveryComparison)
{
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iNome"));
    struct Case {
        const char* op;
        Values keys;
        const char* code;   // nullptr: no match
    };
    const Case cases[] = {
        {"=", {"jose"}, "5"},      // first of the ties, whatever the case and accents
        {"=", {"JOSE"}, "5"},
        {"=", {"Zé"}, nullptr},
        {">=", {"Bia"}, "1"},
        {">=", {"Bz"}, "3"},
        {">", {"Bia"}, "3"},
        {">", {"josé"}, nullptr},
        {"<=", {"jose"}, "7"},     // last of the ties
        {"<", {"José"}, "3"},
        {"<", {"Ana"}, nullptr},
        {"<=", {"Ana"}, "2"},
        {"=", {QString(60, 'x')}, nullptr},   // longer than the field: simply not there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.keys[0].toString().toStdString());
        rs.seek(QString::fromUtf8(c.op), c.keys);
        if (!c.code) {
            // A failed seek leaves no current record at all, rather than staying on the record
            // found by the case before, so reading a field must raise.
            EXPECT_TRUE(rs.noMatch());
            EXPECT_FALSE(rs.hasCurrent());
            EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.value(QStringLiteral("Nome")));
        } else {
            // An assertion that stops the test, since reading the code below with no current
            // record would raise instead of reporting a plain mismatch.
            ASSERT_FALSE(rs.noMatch());
            EXPECT_EQ(rs[QStringLiteral("Código")], Value(QString::fromUtf8(c.code).toInt()));
        }
    }
    // After a seek the moves go on in index order.
    rs.seek(u"=", {"JOSÉ"});
    EXPECT_EQ(walk(rs, "Código"), (QStringList{"5", "9", "7"}));
}

// A seek may give fewer keys than the index has fields; the comparison then looks at those leading
// fields alone. On a descending index, "greater" and "less" mean later and earlier in the index,
// not larger and smaller values.
TEST_F(TableRecordset, SeeksOnCompositeAndDescendingIndexes)
{
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCidadeNome"));
    rs.seek(u"=", {"SANTOS", "josé"});
    ASSERT_FALSE(rs.noMatch());
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(5));
    rs.seek(u"=", {"sao paulo"});   // first keys only; accents ignored
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(3));
    // With the city alone as key, both Campinas entries (2 and 9) count as equal and are passed
    // over, which leaves Bia of Santos, code 1.
    rs.seek(u">", {"Campinas"});
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(1));
    // The entry just before (Santos, Bia) belongs to the previous city: (Campinas, jose), code 9.
    rs.seek(u"<", {"Santos", "Bia"});
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(9));
    // "C" sorts after Bia and before José within Santos, so the first entry at or past the key is
    // code 5, the first of the two tied Josés.
    rs.seek(u">=", {"Santos", "C"});
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(5));
    rs.seek(u"=", {"Santos", "Zeca"});
    EXPECT_TRUE(rs.noMatch());

    rs.setIndex(QStringLiteral("iSaldo"));   // 30, 20, 20, 10, 5, 0
    // Codes 9 and 1 both hold 20, and 9 was inserted first.
    rs.seek(u"=", {20});
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(9));
    rs.seek(u">", {20});                      // next in index order: smaller balances
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(5));
    // Earlier in a descending index means a larger balance: the 30 of code 2.
    rs.seek(u"<", {20});
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(2));
    rs.seek(u"=", {"20,0"});                  // keys convert to the field's type
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(9));

    rs.setIndex(QStringLiteral("iCódigo"));
    // The text becomes the number 7 before the comparison; compared as text, "00007" would match
    // no code.
    rs.seek(u"=", {"00007"});
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value(QStringLiteral("José")));
}

// A Null sorts before every value at its level of the index: 21, with no city, comes ahead of
// Campinas, and 20, with no name, comes ahead of Bia within Santos. Moves in both directions must
// pass through these entries without skipping or repeating one.
TEST_F(TableRecordset, NullKeysKeepTheirPlace)
{
    db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Cidade) VALUES (20, 'Santos')"));
    db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (21, 'Bia')"));
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCidadeNome"));
    const QStringList forward = walk(rs, "Código");
    EXPECT_EQ(forward, (QStringList{"21", "2", "9", "20", "1", "5", "7", "3"}));
    rs.moveLast();
    QStringList backward = walk(rs, "Código", false);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
    // Only the city is given, so the entry with the Null name matches too and, being first in
    // Santos, is the one found.
    rs.seek(u"=", {"Santos"});
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(20));
}

// Uses the base fixture directly, because the derived one would fill the table.
TEST_F(DataTest, MovesOnAnEmptyTable)
{
    createCustomers();
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iNome"));
    // The second round repeats the checks after a failed seek and a moveLast, neither of which may
    // change the state: still at both ends, still no current record. moveLast itself raises
    // nothing here, unlike moveNext.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(rs.bof());
        EXPECT_TRUE(rs.eof());
        EXPECT_EQ(rs.recordCount(), 0);
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.value(QStringLiteral("Nome")));
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.edit());
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.deleteCurrent());
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.moveNext());
        rs.seek(u"=", {"x"});
        EXPECT_TRUE(rs.noMatch());
        rs.moveLast();
    }
}

// One step beyond either end is allowed and leaves no current record; a step back returns to the
// record at that end. A further step past the end raises an error.
TEST_F(TableRecordset, BeginningAndEnd)
{
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    EXPECT_FALSE(rs.bof());
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_FALSE(rs.eof());
    EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.value(0));
    rs.moveNext();   // back onto the first
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(1));
    rs.moveLast();
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.moveNext());
    rs.movePrevious();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(9));
}

// The steps build on each other: the record added as code 4 is edited, renumbered to 8 and finally
// deleted, which brings the count back to six.
TEST_F(TableRecordset, AddEditCancelDelete)
{
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.seek(u"=", {3});
    // From here until update() or cancelUpdate(), reads come from the new blank record and not
    // from code 3, hence the Null name.
    rs.addNew();
    EXPECT_TRUE(rs[QStringLiteral("Nome")].isNull());
    rs.setValue(QStringLiteral("código"), 4);
    rs.setValue(QStringLiteral("NOME"), "Davi");
    rs.update();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(3));   // the record current before AddNew stays current
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value("Davi"));

    // A value set during an edit is read back at once, before any update; cancelling brings the
    // stored one back.
    rs.edit();
    rs.setValue(QStringLiteral("Nome"), "Davi Lima");
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value("Davi Lima"));
    rs.cancelUpdate();
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value("Davi"));

    rs.edit();
    rs.setValue(QStringLiteral("Código"), 8);   // a new key moves the record in the index
    rs.update();
    // The record stays current at its new place, between 7 and 9, so the next move gives 9 and not
    // 5, which followed its old place.
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(8));
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(9));
    rs.movePrevious();
    rs.deleteCurrent();
    // The deleted record keeps its position but can't be read. Moving on from that position
    // reaches 9, the record that followed it.
    EXPECT_DATA_ERROR(err::RecordDeleted, rs.value(QStringLiteral("Nome")));
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(9));
    EXPECT_EQ(rs.recordCount(), 6);

    EXPECT_DATA_ERROR(err::UpdateWithoutEdit, rs.update());
    EXPECT_DATA_ERROR(err::UpdateWithoutEdit, rs.setValue(QStringLiteral("Nome"), "x"));
    // The braces put both calls inside the expected error: a value can be set only during an edit,
    // and the 21 characters are then refused. That edit was begun before the refusal, so it is
    // cancelled afterwards.
    EXPECT_DATA_ERROR(err::FieldTooSmall, { rs.edit(); rs.setValue(QStringLiteral("Cidade"), QString(21, 'x')); });
    rs.cancelUpdate();
    EXPECT_DATA_ERROR(err::ItemNotFound, rs.value(QStringLiteral("Falta")));
}

// An open table recordset follows changes made outside it, without being reopened: new values show
// in the current record, a deletion is noticed on edit(), and a row inserted ahead of the position
// is met by the next move. Starting from the deleted 5, the moves give 7 and then the new 8, ahead
// of 9.
TEST_F(TableRecordset, ChangesThroughAnotherHandleAreSeen)
{
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.seek(u"=", {5});
    data::Database other = data::Database::open(path_);   // a second handle: same connection
    other.execute(QStringLiteral("UPDATE CatFicha SET Nome = 'Zé' WHERE Código = 5"));
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value("Zé"));
    other.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = 5"));
    EXPECT_DATA_ERROR(err::RecordDeleted, rs.edit());
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(7));
    other.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (8, 'Novo')"));
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(8));
    rs.refresh();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(1));   // a refresh starts again from the first record
}

// A dynaset takes a filter, its parameters and an order, and writes its changes through to the
// table; a grouped query can only be read. The query part counts on the rows the dynaset part
// leaves behind.
TEST_F(TableRecordset, DynasetsAndQueries)
{
    auto ds = db_.openDynaset(QStringLiteral("CatFicha"), QStringLiteral("Cidade = ?"), {"santos"},
                              QStringLiteral("Código"));
    EXPECT_TRUE(ds.updatable());
    EXPECT_EQ(walk(ds, "Código"), (QStringList{"1", "5", "7"}));
    ds.moveFirst();
    ds.edit();
    ds.setValue(QStringLiteral("Saldo"), "12,5");
    ds.update();
    // Read back from the table itself, to show that the update was stored and that "12,5" was
    // taken as 12.5.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = 1")), Value(12.5));
    ds.addNew();
    ds.setValue(QStringLiteral("Código"), 30);
    ds.setValue(QStringLiteral("Nome"), "Eva");
    ds.update();
    ds.moveLast();
    // Eva has no city and so does not meet the filter, yet the dynaset that added her keeps
    // showing her.
    EXPECT_EQ(ds[QStringLiteral("Nome")], Value("Eva"));   // added rows show at the end
    EXPECT_EQ(ds.recordCount(), 4);
    // From Eva back to code 7, which is then deleted, leaving 1, 5 and 30.
    ds.movePrevious();
    ds.deleteCurrent();
    EXPECT_EQ(ds.recordCount(), 3);
    ds.moveFirst();
    EXPECT_EQ(walk(ds, "Código"), (QStringList{"1", "5", "30"}));

    auto q = db_.query(QStringLiteral("SELECT Cidade AS Lugar, count(*) AS Quantos FROM CatFicha "
                                      "GROUP BY Cidade ORDER BY Cidade"));
    EXPECT_FALSE(q.updatable());
    EXPECT_EQ(q.fieldCount(), 2);
    EXPECT_EQ(q.fieldName(0), QStringLiteral("Lugar"));
    EXPECT_EQ(walk(q, "lugar"), (QStringList{"", "Campinas", "Santos", "São Paulo"}));   // Eva has no city
    q.moveFirst();
    // The walk showed this city as an empty string; here it is shown to be a true Null.
    EXPECT_TRUE(q[QStringLiteral("Lugar")].isNull());
    q.moveNext();
    // Campinas, with codes 2 and 9; the column's name is matched whatever its case.
    EXPECT_EQ(q[QStringLiteral("QUANTOS")], Value(2));
    EXPECT_DATA_ERROR(3027, q.edit());
    EXPECT_DATA_ERROR(3251, q.setIndex(QStringLiteral("iNome")));
    auto none = db_.query(QStringLiteral("SELECT * FROM CatFicha WHERE Código < 0"));
    EXPECT_TRUE(none.bof() && none.eof());
    // The columns are known even when the query gives no rows.
    EXPECT_EQ(none.fieldCount(), 6);
}

// A value read where the recordset keeps it is the value a copy gives, for
// every kind of recordset, while editing too; and it raises what value()
// raises where there is no current record.
TEST_F(TableRecordset, ValuesReadWithoutACopyAreTheValuesCopied)
{
    // One way of opening a recordset, with the name that a failure shows. The join looks for the
    // customer whose code is one higher: 1 and 2 find one, the other four get a Null city, so
    // Nulls are compared as well.
    struct Caso {
        const char* nome;
        std::function<data::Recordset(data::Database&)> abre;
    };
    const std::vector<Caso> casos = {
        {"tabela", [](data::Database& db) { return db.openTable(QStringLiteral("CatFicha")); }},
        {"dynaset", [](data::Database& db) { return db.openDynaset(QStringLiteral("CatFicha")); }},
        {"consulta", [](data::Database& db) {
             return db.query(QStringLiteral("SELECT Nome, Cidade, Saldo, Código FROM CatFicha ORDER BY Código"));
         }},
        {"consulta com junção", [](data::Database& db) {
             return db.query(QStringLiteral("SELECT a.Nome, b.Cidade, a.Saldo FROM CatFicha a "
                                            "LEFT JOIN CatFicha b ON b.Código = a.Código + 1 ORDER BY a.Código"));
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        data::Recordset r = c.abre(db_);
        int linhas = 0;
        for (; !r.eof(); r.moveNext(), ++linhas)
            for (int i = 0; i < r.fieldCount(); ++i)
                EXPECT_EQ(r.valueRef(i), r.value(i)) << i;
        // Without this, a recordset that came back empty would pass the loop with nothing
        // compared.
        EXPECT_GT(linhas, 3);
        EXPECT_DATA_ERROR(3021, r.valueRef(0));
        // During an edit the reference must show the pending value, not the stored one. The edit
        // is cancelled, so the next case opens on unchanged rows.
        if (r.updatable()) {
            r.moveFirst();
            r.edit();
            r.setValue(QStringLiteral("Nome"), "Outro nome");
            EXPECT_EQ(r.valueRef(r.fieldIndex(QStringLiteral("Nome"))), Value("Outro nome"));
            r.cancelUpdate();
        }
    }
}

// A walk long enough to read many pages meets every record once, in the
// index's order (ties by insertion, Nulls where SQLite's order puts them),
// both ways; values copied from early pages keep what they held after the
// pages they came from have been read over.
TEST_F(TableRecordset, AWalkOverManyPagesMeetsEveryRecordOnceInIndexOrder)
{
    const QStringList names = {QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("Bia"),
                               QStringLiteral("Caio"), QStringLiteral("José"), QString()};
    const QStringList cities = {QStringLiteral("Santos"), QStringLiteral("Campinas"), QString()};
    db_.beginTrans();
    // Codes start at 100, clear of the six customers already there. The short cycles of names,
    // cities and balances (0 to 12) make long runs of equal keys, and a null QString stands for a
    // Null in the row. "Ana" and "ana" tie, so insertion order must settle them.
    for (int i = 0; i < 1200; ++i) {
        const QString name = names[(i * 7) % names.size()];
        const QString city = cities[(i / 5) % cities.size()];
        db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Cidade, Saldo) VALUES (?, ?, ?, ?)"),
                    {100 + i, name.isNull() ? Value() : Value(name), city.isNull() ? Value() : Value(city),
                     double(i % 13)});
    }
    db_.commitTrans();

    struct Case {
        const char* index;
        const char* order;   // the same order in SQL
    };
    const Case cases[] = {
        {"iNome", "Nome, rowid"},
        {"iCidadeNome", "Cidade, Nome, rowid"},
        {"iSaldo", "Saldo DESC, rowid"},
        {"iCódigo", "Código, rowid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        QStringList expected;
        // SQLite's own sort gives the expected list; rowid as the last term puts ties in insertion
        // order.
        auto q = db_.query(QStringLiteral("SELECT Código FROM CatFicha ORDER BY %1").arg(QString::fromUtf8(c.order)));
        for (; !q.eof(); q.moveNext())
            expected << q.value(0).toString();

        auto rs = db_.openTable(QStringLiteral("CatFicha"));
        rs.setIndex(QString::fromUtf8(c.index));
        std::vector<std::pair<Value, Value>> kept;   // (code, name) of the first records
        QStringList forward;
        // A walk that met a record twice would not end: it stops past the
        // number of records and fails on the comparison.
        for (; !rs.eof() && forward.size() <= expected.size(); rs.moveNext()) {
            // At most one record more than expected is collected, enough to make the lists differ.
            forward << rs[QStringLiteral("Código")].toString();
            if (kept.size() < 40)
                kept.emplace_back(rs.value(QStringLiteral("Código")), rs.value(QStringLiteral("Nome")));
        }
        EXPECT_EQ(forward, expected);
        rs.moveLast();
        QStringList backward = walk(rs, "Código", false);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, expected);

        // Checked only after both walks, when the pages that the first 40 records came from have
        // long been passed; each kept name must still equal the stored one.
        for (const auto& [code, name] : kept)
            EXPECT_EQ(name, db_.scalar(QStringLiteral("SELECT Nome FROM CatFicha WHERE Código = ?"), {code}))
                << code.toString().toStdString();
    }
}
