/*
 * Exercises how the database layer keeps a table's definition and holds written values to it. Each
 * test starts by creating either CatTudo, with its many field types, or the customers table
 * CatFicha, and then works through db_ and recordsets opened from it. Definitions are read back,
 * changed and misused first. Later tests write values through a recordset, through SQL or through
 * both, and check the error number or the value that comes back. Rows build up within a test, so
 * the counts expected depend on the order of the steps.
 */
#include "fixture.h"

#include <QMap>

using data::FieldDef;
using data::FieldType;
using data::IndexDef;
using data::Value;
namespace err = data::err;

// The lookups spell the table as cattudo and CATTUDO and the field as memotam, so they hold only
// while names are matched without regard to case. The list of tables still gives the name as
// CatTudo.
TEST_F(DataTest, CatalogueDescribesWhatWasCreated)
{
    const data::TableDef t = everyFieldType();
    db_.createTable(t);
    EXPECT_EQ(db_.tables(), QStringList{QStringLiteral("CatTudo")});
    EXPECT_EQ(db_.fields(QStringLiteral("cattudo")), t.fields);
    EXPECT_EQ(db_.indexes(QStringLiteral("CATTUDO")), t.indexes);
    EXPECT_EQ(db_.fieldDef(QStringLiteral("CatTudo"), QStringLiteral("memotam")).size, 200);

    // A second handle, and the file reopened, read the same catalogue.
    db_.close();
    // db_ is closed first, so what this handle reports has to come from the file and not from
    // anything the first handle remembered.
    data::Database again = data::Database::open(path_);
    EXPECT_EQ(again.fields(QStringLiteral("CatTudo")), t.fields);
    EXPECT_EQ(again.indexes(QStringLiteral("CatTudo")), t.indexes);
}

// The refusals share one table, so each must leave it as it was: Nome has to survive the refused
// addField for the later dropField to reach it and fail with 3280 and not with ItemNotFound.
TEST_F(DataTest, DefinitionErrors)
{
    createCustomers();
    const QString T = QStringLiteral("CatFicha");
    EXPECT_DATA_ERROR(err::TableExists, db_.createTable({QStringLiteral("catficha"), {data::textField("X", 1)}, {}}));
    EXPECT_DATA_ERROR(err::FieldExists, db_.addField(T, data::textField(QStringLiteral("NOME"), 10)));
    // The column named here does exist, so only the index name, which differs from the existing
    // one in case, can be the cause. The next line turns this round: a new index name over a
    // column that is missing.
    EXPECT_DATA_ERROR(err::IndexExists, db_.createIndex(T, {QStringLiteral("inome"), {{QStringLiteral("Nome")}}}));
    EXPECT_DATA_ERROR(err::ItemNotFound, db_.createIndex(T, {QStringLiteral("iX"), {{QStringLiteral("Falta")}}}));
    EXPECT_DATA_ERROR(3283, db_.createIndex(T, {QStringLiteral("iP"), {{QStringLiteral("Nome")}}, true}));
    EXPECT_DATA_ERROR(err::TableNotFound, db_.addField(QStringLiteral("CatNada"), data::textField("X", 1)));
    EXPECT_DATA_ERROR(err::TableNotFound, db_.openTable(QStringLiteral("CatNada")));
    EXPECT_DATA_ERROR(err::ItemNotFound, db_.dropField(T, QStringLiteral("Falta")));
    EXPECT_DATA_ERROR(3280, db_.dropField(T, QStringLiteral("Nome")));
    // A missing column has its own number in SQL, UnknownColumn, where dropField gives
    // ItemNotFound for a missing field. A missing table gives TableNotFound by either route.
    EXPECT_DATA_ERROR(err::UnknownColumn, db_.query(QStringLiteral("SELECT Procedencia FROM CatFicha")));
    EXPECT_DATA_ERROR(err::TableNotFound, db_.query(QStringLiteral("SELECT * FROM CatNada")));
}

TEST_F(DataTest, AddDropAndRenameFields)
{
    createCustomers();
    // The row must be there before the fields are added, or there would be no old row to show what
    // a new column starts with.
    addCustomer(1, QStringLiteral("Ana"), QStringLiteral("Santos"));
    const QString T = QStringLiteral("CatFicha");
    db_.addField(T, data::textField(QStringLiteral("CFOP2"), 10));
    db_.addField(T, data::field(QStringLiteral("Ativo"), FieldType::YesNo));
    EXPECT_TRUE(db_.fieldExists(T, QStringLiteral("cfop2")));
    auto rs = db_.openTable(T);
    EXPECT_TRUE(rs.value(QStringLiteral("CFOP2")).isNull());       // new columns are Null in old rows
    EXPECT_EQ(rs.value(QStringLiteral("Ativo")), Value(false));     // Yes/No start as No

    // Gives the new column a value that can be followed through the rename: Santos, six
    // characters, fits the size of 10.
    db_.execute(QStringLiteral("UPDATE CatFicha SET CFOP2 = Cidade"));
    db_.dropField(T, QStringLiteral("nascimento"));
    EXPECT_FALSE(db_.fieldExists(T, QStringLiteral("Nascimento")));
    EXPECT_EQ(db_.indexes(T).size(), 4u);
    db_.renameField(T, QStringLiteral("cfop2"), QStringLiteral("Cidade2"));
    // The size given to CFOP2 must follow the field to its new name. The refused text further down
    // has 11 characters, one more than fits.
    EXPECT_EQ(db_.fieldDef(T, QStringLiteral("Cidade2")).size, 10);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Cidade2 FROM CatFicha")), Value(QStringLiteral("Santos")));
    // The size check moved with the rename.
    EXPECT_DATA_ERROR(err::FieldTooSmall, db_.execute(QStringLiteral("UPDATE CatFicha SET Cidade2 = ?"),
                                                      {QStringLiteral("12345678901")}));
}

// What every write refuses, through a recordset and through SQL alike.
TEST_F(DataTest, WritesAreCheckedAgainstTheDefinition)
{
    db_.createTable(everyFieldType());
    struct Case {
        const char* field;
        Value value;
        int number;
    };
    // The numbers sit one step outside their ranges: 256 and -1 for 0 to 255, 32768 for a signed
    // 16-bit field, 2147483648 for a signed 32-bit one. The texts fail as values: a doubled comma,
    // letters for a number, a 31st of February.
    const Case cases[] = {
        {"Texto", Value("123456"), err::FieldTooSmall},
        {"Texto", Value(""), err::ZeroLengthText},
        {"Memo", Value(""), err::ZeroLengthText},
        {"Byte", Value(256), err::NumericOverflow},
        {"Byte", Value(-1), err::NumericOverflow},
        {"Inteiro", Value(32768), err::NumericOverflow},
        {"Longo", Value(2147483648LL), err::NumericOverflow},
        {"Inteiro", Value("abc"), err::ConversionError},
        {"Duplo", Value("1,,2"), err::ConversionError},
        {"Data", Value("31/02/2024"), err::ConversionError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromUtf8(c.field);
        auto rs = db_.openTable(QStringLiteral("CatTudo"));
        rs.addNew();
        // These three fields make a row that is accepted, as the last part of the test shows, so a
        // refusal can only come from the value under test. That value overwrites one of them when
        // the case names the same field.
        rs.setValue(QStringLiteral("Longo"), 1);
        rs.setValue(QStringLiteral("Texto"), "k");
        rs.setValue(QStringLiteral("Memo"), "m");
        // The refusal may come when the value is set or when the row is saved; either passes, as
        // both calls are inside the check.
        EXPECT_DATA_ERROR(c.number, { rs.setValue(field, c.value); rs.update(); });
        rs.cancelUpdate();

        // The same value written by SQL is refused with the same number.
        QMap<QString, Value> row{{QStringLiteral("Longo"), 1}, {QStringLiteral("Texto"), "k"}, {QStringLiteral("Memo"), "m"}};
        // Replaces one of the three values or adds a fourth: a Texto case keeps three columns, a
        // Byte case has four. The marks are therefore counted after this line. QMap gives keys and
        // values in the same key order, so each name meets its own value.
        row[field] = c.value;
        QStringList marks(row.size(), QStringLiteral("?"));
        EXPECT_DATA_ERROR(c.number, db_.execute(QStringLiteral("INSERT INTO CatTudo (%1) VALUES (%2)")
                                                    .arg(row.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                                data::Values(row.begin(), row.end())));
    }
    // Ten cases tried by two routes must leave no row behind.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatTudo")), Value(0));

    // Allowed: zero-length text where the field allows it.
    auto rs = db_.openTable(QStringLiteral("CatTudo"));
    rs.addNew();
    rs.setValue(QStringLiteral("Longo"), 1);
    rs.setValue(QStringLiteral("Texto"), "k");
    rs.setValue(QStringLiteral("Memo"), "m");
    rs.setValue(QStringLiteral("TextoVazio"), "");
    rs.update();
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT TextoVazio FROM CatTudo")), Value(""));
}

TEST_F(DataTest, PrimaryKeyRefusesDuplicatesAndNulls)
{
    createCustomers();
    addCustomer(1, QStringLiteral("Ana"), QStringLiteral("Santos"));
    EXPECT_DATA_ERROR(err::DuplicateKey, addCustomer(1, QStringLiteral("Bia"), QStringLiteral("Santos")));
    EXPECT_DATA_ERROR(err::NullInPrimaryKey,
                      db_.execute(QStringLiteral("INSERT INTO CatFicha (Nome) VALUES ('Caio')")));
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.addNew();
    rs.setValue(QStringLiteral("Nome"), "Caio");
    EXPECT_DATA_ERROR(err::NullInPrimaryKey, rs.update());
    // Corrects the same pending row, with no second addNew: it is refused without a key, refused
    // again with 1, and saved with 2.
    rs.setValue(QStringLiteral("Código"), 1);
    EXPECT_DATA_ERROR(err::DuplicateKey, rs.update());
    EXPECT_EQ(rs.editMode(), data::Recordset::EditMode::Add);   // still editing: the user can fix it
    rs.setValue(QStringLiteral("Código"), 2);
    rs.update();
    EXPECT_EQ(rs.recordCount(), 2);
    // Other indexes accept repeated keys and Nulls.
    addCustomer(3, QStringLiteral("Ana"), QStringLiteral("Santos"));
    db_.execute(QStringLiteral("INSERT INTO CatFicha (Código) VALUES (4)"));
    // Rows 3 and 4 were added through db_ after rs was opened, so the count must take in rows the
    // recordset did not write itself.
    EXPECT_EQ(rs.recordCount(), 4);
}

TEST_F(DataTest, StoredValuesKeepTheirTypes)
{
    db_.createTable(everyFieldType());
    auto rs = db_.openTable(QStringLiteral("CatTudo"));
    rs.addNew();
    rs.setValue(QStringLiteral("Longo"), "00012");           // text converts as typed
    rs.setValue(QStringLiteral("Texto"), 12);                // numbers become text
    rs.setValue(QStringLiteral("Memo"), 1.5);
    // The single nearest to 0.1 widens to about 0.10000000149, so a plain widening on the way back
    // would fail the exact comparison with 0.1 below.
    rs.setValue(QStringLiteral("Simples"), 0.1);
    rs.setValue(QStringLiteral("Duplo"), "R$ 1.234,56");
    // 2.5 must give 2, where rounding halves up would give 3. The 3,5 written to Byte must give 4,
    // where cutting off the fraction would give 3.
    rs.setValue(QStringLiteral("Inteiro"), 2.5);             // whole fields round half to even
    rs.setValue(QStringLiteral("Byte"), "3,5");
    // Read day first: 5 March, not 3 May.
    rs.setValue(QStringLiteral("Data"), "05/03/2024");
    rs.setValue(QStringLiteral("SimNao"), true);
    rs.update();

    rs.moveFirst();
    EXPECT_EQ(rs[QStringLiteral("Longo")], Value(12));
    EXPECT_EQ(rs[QStringLiteral("Texto")], Value("12"));
    EXPECT_EQ(rs[QStringLiteral("Memo")], Value("1,5"));
    // A Single keeps single precision and reads as the decimal written.
    EXPECT_EQ(rs[QStringLiteral("Simples")].toDouble(), 0.1);
    EXPECT_EQ(rs[QStringLiteral("Simples")].toString(), QStringLiteral("0,1"));
    EXPECT_EQ(rs[QStringLiteral("Duplo")], Value(1234.56));
    EXPECT_EQ(rs[QStringLiteral("Inteiro")], Value(2));
    EXPECT_EQ(rs[QStringLiteral("Byte")], Value(4));
    EXPECT_EQ(rs[QStringLiteral("Data")], Value(QDate(2024, 3, 5)));
    EXPECT_EQ(rs[QStringLiteral("SimNao")], Value(true));
    // Yes is stored as -1, as older files and filters expect.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT SimNao FROM CatTudo")), Value(true));
    // Adding 0 makes the column an expression, which shows the stored number; the bare column in
    // the line before reads as true.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT SimNao + 0 FROM CatTudo")), Value(-1));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatTudo WHERE SimNao = ?"), {true}), Value(1));
    // Null stays Null; Yes/No is never Null.
    rs.edit();
    rs.setValue(QStringLiteral("Duplo"), Value());
    rs.setValue(QStringLiteral("SimNao"), Value());
    rs.update();
    EXPECT_TRUE(rs[QStringLiteral("Duplo")].isNull());
    EXPECT_EQ(rs[QStringLiteral("SimNao")], Value(false));
}

TEST_F(DataTest, DatesSortAsDates)
{
    db_.createTable(everyFieldType());
    // Chosen so that sorting as text would go wrong: 01/01/2025 would come first and 31/12/1999
    // last, the reverse of their places by date. Two fall on the same day, one with a time.
    const char* dates[] = {"02/11/2024", "05/03/2024 10:00", "05/03/2024", "31/12/1999", "01/01/2025"};
    int key = 0;
    for (const char* d : dates)
        db_.execute(QStringLiteral("INSERT INTO CatTudo (Longo, Texto, Memo, Data) VALUES (?, 'k', 'm', ?)"),
                    {++key, data::Value(*data::parseDateTime(QString::fromUtf8(d)))});
    auto rs = db_.openTable(QStringLiteral("CatTudo"));
    // The walk starts straight after this call with no moveFirst, so it relies on the recordset
    // standing at the first row of the chosen index.
    rs.setIndex(QStringLiteral("iData"));
    QStringList order;
    for (; !rs.eof(); rs.moveNext())
        order << rs[QStringLiteral("Data")].toString();
    // The row without a time sorts ahead of 10:00 on the same day and shows no time. The range
    // below counts three rows, both of 5 March and the one of 2 November, so both its ends are
    // included.
    EXPECT_EQ(order, (QStringList{"31/12/1999", "05/03/2024", "05/03/2024 10:00:00", "02/11/2024", "01/01/2025"}));
    // A date range by bound values.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatTudo WHERE Data BETWEEN ? AND ?"),
                         {QDate(2024, 3, 5), QDate(2024, 11, 2)}),
              Value(3));
}
