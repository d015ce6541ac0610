/*
 * Checks text comparison and LIKE matching by direct calls, then the same rules as SQL statements
 * meet them, and goes on to transactions, refused files, statement tails, value limits and results
 * read in slices. The fixture tests share its db_ and path_, while the sliced one builds a
 * database of its own in a temporary folder. Steps inside a test lean on the ones before: a count
 * expected near the end rests on the rows inserted, refused or rolled back earlier, so adding or
 * moving a step changes the later numbers. Several refusals are checked by their error and again
 * by a later count showing that nothing was stored or removed.
 */
#include "fixture.h"

#include "platform/data/collation.h"
#include "platform/data/file/file_ops.h"

#include <algorithm>
#include <limits>

using data::Value;
namespace err = data::err;

namespace {

// Two texts (UTF-8) and how the first compares with the second.
struct TextOrder {
    const char* a;
    const char* b;
    // -1, 0 or 1, and no other magnitude, because it is compared for equality with what signOf()
    // gives.
    int sign;
};

// Brings any int down to -1, 0 or 1: 5 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1. The tables can
// then state an order without depending on how large a number compareText() returns.
int signOf(int r) { return (r > 0) - (r < 0); }

} // namespace

TEST(Collation, IgnoresCaseAndAccents)
{
    // The last two pairs are decided by a letter after an accented one: "Élio" and "Eliane" agree
    // up to "eli", then o comes after a; "São" and "San" agree up to "sa", then o comes after n.
    const TextOrder cases[] = {
        {"JOSÉ", "jose", 0}, {"José", "JOSE", 0}, {"ação", "ACAO", 0}, {"Çà", "ca", 0},
        {"abc", "abd", -1},  {"b", "A", 1},       {"ab", "abc", -1},  {"", "a", -1},
        {"Élio", "Eliane", 1}, {"São Paulo", "Santos", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signOf(data::compareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.sign)
            << c.a << " vs " << c.b;
    }
}

// Texts that begin alike compare as the parts where they differ do,
// whatever they share before it, however long, and whether the bytes they
// share end inside a character or not (malformed bytes stand for
// themselves).
TEST(Collation, ASharedBeginningLeavesTheOrderToWhatFollows)
{
    // é is C3 A9 and è is C3 A8, so the two share their first byte and differ in the second. A
    // comparison that resumed at the first differing byte would order them, though as letters they
    // tie. The lone "\xC3" and "\xE2\x82" are characters cut short, and each sorts before the full
    // character it begins.
    const TextOrder cases[] = {
        {"é", "è", 0},          {"é", "f", -1},          {"é", "E", 0},         {"\xC3", "\xC3\xA9", -1},
        {"\xC3\xA9", "\xC3", 1}, {"\xC3(", "\xC3\xA9", -1}, {"\xA9", "\xC3\xA9", 1}, {"\xE2\x82", "\xE2\x82\xAC", -1},
        {"ação", "acao", 0},    {"ação", "acaz", -1},    {"123", "124", -1},    {"Ab", "aB", 0},
        {"", "", 0},            {"x", "", 1},            {"ç", "Ç", 0},         {"çb", "Ça", 1},
    };
    // Runs of 7, 8 and 9 zeros start the differing part at byte 7, 8 or 9, on either side of an
    // eight-byte boundary; "ã" and the long name put multibyte characters into the shared part.
    const std::string prefixes[] = {"", "a", "ã", "0000000", "00000000", "000000000", "JOSÉ DA SILVA AÇÃO "};
    for (const auto& c : cases) {
        for (const std::string& p : prefixes) {
            // Kept as bytes from here to the call: passing through QString would turn the
            // malformed ones into replacement characters, and those cases would no longer test
            // what they hold.
            const std::string a = p + c.a, b = p + c.b;
            SCOPED_TRACE("\"" + a + "\" vs \"" + b + "\"");
            EXPECT_EQ(signOf(data::compareText(std::string_view(a), std::string_view(b))), c.sign);
            // Swapping the texts must turn the sign round, and a tie must stay a tie; sorting and
            // index lookups break on a comparison that answers differently by argument order.
            EXPECT_EQ(signOf(data::compareText(std::string_view(b), std::string_view(a))), -c.sign);
        }
    }
}

TEST(Collation, LikeAndWildcards)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // In these literals "\\%" is a backslash and a percent sign, so "50\\%%" means 50, a real
    // percent sign, then anything: it takes "50% off" and refuses "500 off". "jos_" matching
    // "José" shows that the underscore stands for one character, not one byte, as é takes two in
    // UTF-8.
    const Case cases[] = {
        {"JOSÉ DA SILVA", "%silva", true}, {"José", "jos_", true},    {"José", "jose", true},
        {"abc", "a%c", true},              {"abc", "a%d", false},     {"", "%", true},
        {"50% off", "50\\%%", true},       {"500 off", "50\\%%", false}, {"a_b", "a\\_b", true},
        {"axb", "a\\_b", false},           {"mississippi", "%iss%pi", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::likeMatch(c.text, c.pattern, U'\\'), c.match) << c.text << " LIKE " << c.pattern;

    // Star and question mark become the LIKE wildcards, and the apostrophe passes through
    // unchanged since the pattern is meant to be bound, not pasted into the statement.
    EXPECT_EQ(data::likeFromWildcards(QStringLiteral("*d'Ávila?")), QStringLiteral("%d'Ávila_"));
    // A percent sign or underscore already in the text gets a backslash, so that it matches only
    // itself. A statement using such a pattern therefore has to say ESCAPE '\'.
    EXPECT_EQ(data::likeFromWildcards(QStringLiteral("50%_x")), QStringLiteral("50\\%\\_x"));
    EXPECT_EQ(data::likeContaining(QStringLiteral("a%b")), QStringLiteral("%a\\%b%"));
    EXPECT_EQ(data::likeStartingWith(QStringLiteral("x_")), QStringLiteral("x\\_%"));
}

TEST_F(DataTest, SqlUsesTheCollationAndBoundValues)
{
    createCustomers();
    addCustomer(1, QStringLiteral("JOSÉ D'ÁVILA"), QStringLiteral("Santos"));
    addCustomer(2, QStringLiteral("Maria 50%"), QStringLiteral("Santos"));
    addCustomer(3, QStringLiteral("maria 500"), QStringLiteral("santos"));
    addCustomer(4, QStringLiteral("Ângela"), QStringLiteral("Campinas"));

    // Only the condition, a literal of this test, is joined to the statement's text; the values
    // travel separately as bound parameters.
    auto count = [&](const char* where, const data::Values& params) {
        return db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE ") + QString::fromUtf8(where), params)
            .toInt();
    };
    // Typed text goes in as a bound value: an apostrophe is just a letter.
    EXPECT_EQ(count("Nome LIKE ? ESCAPE '\\'", {data::likeContaining(QStringLiteral("d'avila"))}), 1);
    // The pattern becomes %50\%%, which finds "Maria 50%" but not "maria 500"; without the escape
    // both would count.
    EXPECT_EQ(count("Nome LIKE ? ESCAPE '\\'", {data::likeContaining(QStringLiteral("50%"))}), 1);
    EXPECT_EQ(count("Nome LIKE ? ESCAPE '\\'", {data::likeFromWildcards(QStringLiteral("maria*"))}), 2);
    EXPECT_EQ(count("Cidade = ?", {"SANTOS"}), 3);
    EXPECT_EQ(count("Nome = ?", {"angela"}), 1);
    EXPECT_EQ(count("Nome LIKE 'ang%'", {}), 1);
    EXPECT_EQ(count("upper(Nome) = 'ÂNGELA'", {}), 1);
    EXPECT_EQ(count("Código = ?", {"00003"}), 1);   // text compared with a number converts

    // ORDER BY follows the collation: accents and case do not split names.
    auto q = db_.query(QStringLiteral("SELECT Nome FROM CatFicha ORDER BY Nome"));
    // The column is asked for as "nome" although it was selected as "Nome", so the lookup by field
    // name must disregard case too.
    QStringList names;
    for (; !q.eof(); q.moveNext())
        names << q[QStringLiteral("nome")].toString();
    // Compared byte by byte, "Ângela" would come last, as its first byte is above the plain
    // letters. The two Marias agree up to "maria 50", and there the percent sign sorts before the
    // zero.
    EXPECT_EQ(names, (QStringList{"Ângela", "JOSÉ D'ÁVILA", "Maria 50%", "maria 500"}));

    // One statement at a time, and the right number of values.
    EXPECT_DATA_ERROR(err::Reserved, db_.execute(QStringLiteral("DELETE FROM CatFicha; DROP TABLE CatFicha")));
    // A placeholder left without a value is an error; SQLite by itself would take it as Null and
    // run the statement.
    EXPECT_DATA_ERROR(err::Reserved, db_.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = ?")));
    // Three rows removed also shows that neither refused DELETE above took effect, for then there
    // would be nothing left to count.
    EXPECT_EQ(db_.execute(QStringLiteral("DELETE FROM CatFicha WHERE Cidade = ?"), {"santos"}), 3);
    EXPECT_TRUE(db_.scalar(QStringLiteral("SELECT Nome FROM CatFicha WHERE Código = 99")).isNull());
}

TEST_F(DataTest, TransactionsNestAndRollBack)
{
    createCustomers();
    addCustomer(1, QStringLiteral("Ana"), QStringLiteral("Santos"));
    db_.beginTrans();
    addCustomer(2, QStringLiteral("Bia"), QStringLiteral("Santos"));
    {
        data::Database second = data::Database::open(path_);   // same connection, same transaction
        // Declared after `second`, so it is destroyed first and rolls back while that handle still
        // exists. The depth is then read through db_, which sees the level opened on the other
        // handle.
        data::Transaction inner(second);
        addCustomer(3, QStringLiteral("Caio"), QStringLiteral("Santos"));
        EXPECT_EQ(db_.transactionDepth(), 2);
        // Leaving without commit rolls the inner level back.
    }
    EXPECT_EQ(db_.transactionDepth(), 1);
    // Ana and Bia remain: undoing the inner level took Caio away and left the outer transaction's
    // own insert in place.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(2));
    {
        data::Transaction inner(db_);
        addCustomer(4, QStringLiteral("Davi"), QStringLiteral("Santos"));
        // This commit only hands Davi to the outer level. The rollback that follows takes him away
        // together with Bia, which leaves Ana alone in the count.
        inner.commit();
    }
    db_.rollback();
    EXPECT_EQ(db_.transactionDepth(), 0);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(1));

    // A recordset positioned inside a rolled-back transaction re-reads.
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    db_.beginTrans();
    rs.edit();
    rs.setValue(QStringLiteral("Nome"), "Temporário");
    rs.update();
    db_.rollback();
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value("Ana"));

    {
        data::Transaction t(db_);
        addCustomer(5, QStringLiteral("Eva"), QStringLiteral("Santos"));
        t.commit();
    }
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(2));
    // The depth is back to 0 here, and a commit with nothing open is an error, not a silent
    // success.
    EXPECT_DATA_ERROR(3034, db_.commitTrans());
}

TEST_F(DataTest, FilesThatAreNotOursAreRefused)
{
    EXPECT_DATA_ERROR(err::DatabaseExists, data::Database::create(path_));
    EXPECT_DATA_ERROR(err::FileNotFound, data::Database::open(folder_.file(QStringLiteral("NADA.MDB"))));

    const QString text = folder_.file(QStringLiteral("TEXTO.MDB"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file needs content, since SQLite takes an empty one for a new database. The
        // enclosing block closes it, so the bytes are written out before anything tries to open
        // it.
        f.write(QByteArray(8192, 'x'));
    }
    EXPECT_DATA_ERROR(err::UnrecognizedFormat, data::Database::open(text));
    EXPECT_DATA_ERROR(err::UnrecognizedFormat, data::repairDatabase(text));
    EXPECT_DATA_ERROR(err::UnrecognizedFormat, data::compactDatabase(text));
    // Read only after open, repair and compact have each been refused, so one comparison covers
    // all three.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(8192, 'x'));   // never touched
    EXPECT_FALSE(data::isOurDatabase(text));
    EXPECT_TRUE(data::isOurDatabase(path_));
}

TEST_F(DataTest, StatementsWithTrailingBlanksSemicolonsOrCommentsRunAgainAndClose)
{
    createCustomers();
    addCustomer(1, QStringLiteral("Ana"), QStringLiteral("Santos"));
    const char* const texts[] = {"SELECT count(*) FROM CatFicha; ", "SELECT count(*) FROM CatFicha;\n",
                                 "SELECT count(*) FROM CatFicha -- todos", "SELECT count(*) FROM CatFicha; /* fim */",
                                 "SELECT count(*) FROM CatFicha;;"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Repeated so that a second and third run of the same text must work as the first did,
        // whatever follows the statement's end.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(db_.scalar(QString::fromUtf8(text)), Value(1));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(db_.execute(QStringLiteral("UPDATE CatFicha SET Saldo = Saldo + 1;\n")), 1);
    db_.close();
    db_ = data::Database::open(path_);
    // Read after closing and reopening: three updates of 1 each, on a balance that starts at zero,
    // give 3.0.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha")), Value(3.0));
    // The comment ends at the line break, so a real second statement follows it. Looking for a
    // tail must go past comments, not stop at the first one.
    EXPECT_DATA_ERROR(err::Reserved, db_.execute(QStringLiteral("UPDATE CatFicha SET Saldo = 0; -- x\nDELETE FROM CatFicha")));
}

TEST_F(DataTest, OneRuleForTextLengthAndNoNonFiniteNumbersOnEitherPath)
{
    data::TableDef t;
    t.name = QStringLiteral("Medidas");
    t.fields = {data::textField(QStringLiteral("Sigla"), 3), data::field(QStringLiteral("Peso"), data::FieldType::Single),
                data::field(QStringLiteral("Valor"), data::FieldType::Double)};
    db_.createTable(t);
    // Three characters, but 6 UTF-16 units and 12 UTF-8 bytes. Fitting a field of 3 means the
    // length is counted in whole characters, where QString::size() would say 6.
    const QString threeSmileys = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");   // 6 UTF-16 units
    const QString four = threeSmileys + QStringLiteral("x");

    // Through SQL and through a recordset, the same text fits or not.
    db_.execute(QStringLiteral("INSERT INTO Medidas (Sigla) VALUES (?)"), {threeSmileys});
    EXPECT_DATA_ERROR(err::FieldTooSmall, db_.execute(QStringLiteral("INSERT INTO Medidas (Sigla) VALUES (?)"), {four}));
    auto rs = db_.openTable(QStringLiteral("Medidas"));
    rs.addNew();
    rs.setValue(QStringLiteral("Sigla"), threeSmileys);
    EXPECT_DATA_ERROR(err::FieldTooSmall, rs.setValue(QStringLiteral("Sigla"), four));
    // The refused value must leave the earlier one in the pending row: this stores the three
    // smileys, which is why the count below finds 2 rows, one from each path.
    rs.update();
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM Medidas WHERE Sigla = ?"), {threeSmileys}), Value(2));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        for (const char* field : {"Peso", "Valor"}) {
            rs.addNew();
            // Caught by hand because either of two error numbers will do, and reaching the line
            // after the call is itself the failure.
            try {
                rs.setValue(QString::fromLatin1(field), bad);
                ADD_FAILURE() << "accepted by the recordset";
            } catch (const data::Error& e) {
                EXPECT_TRUE(e.number() == err::NumericOverflow || e.number() == err::ConversionError) << e.what();
            }
            // Drops the row begun by addNew(), so that the next round starts a fresh one and
            // nothing half filled is left to be saved.
            rs.cancelUpdate();
            try {
                // A column name cannot be bound, so it goes into the text, while the number is
                // bound. SQLite turns a bound NaN into Null, so without a check before it the
                // insert would succeed and lose the value quietly.
                db_.execute(QStringLiteral("INSERT INTO Medidas (%1) VALUES (?)").arg(QLatin1String(field)), {bad});
                ADD_FAILURE() << "accepted by SQL";
            } catch (const data::Error& e) {
                EXPECT_TRUE(e.number() == err::NumericOverflow || e.number() == err::ConversionError) << e.what();
            }
        }
    }
    // Three numbers, two fields and two paths make twelve attempts; the count is still that of the
    // two rows stored before them.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM Medidas")), Value(2));
}

TEST_F(DataTest, TheKindOfAStatementComesFromTheEngine)
{
    createCustomers();
    for (int i = 1; i <= 4; ++i)
        addCustomer(i, QStringLiteral("C%1").arg(i), QStringLiteral("Santos"));
    // A write that starts with WITH or a comment counts its rows like any other.
    EXPECT_EQ(db_.execute(QStringLiteral("WITH k(v) AS (SELECT 5) UPDATE CatFicha SET Saldo = (SELECT v FROM k)")), 4);
    EXPECT_EQ(db_.execute(QStringLiteral("/* limpa */ DELETE FROM CatFicha WHERE Código > ?"), {2}), 2);
    // A statement that only reads reports 0 rows changed, not the one row it returns nor the count
    // left by the DELETE before it.
    EXPECT_EQ(db_.execute(QStringLiteral("SELECT count(*) FROM CatFicha")), 0);
}

// Large read-only results are read a slice at a time, each continuing after
// the last row of the one before on the statement's order: walked either
// way they give exactly the rows and order of the statement run whole.
TEST(SlicedResults, GiveTheRowsAndOrderOfTheWholeStatement)
{
    // Declared before the database, so it is destroyed after it: the file is closed by the time
    // its folder goes.
    testing_support::TempFolder folder;
    data::Database db = data::Database::create(folder.file(QStringLiteral("DRAVIK.MDB")));
    db.execute(QStringLiteral("CREATE TABLE Grupo (Código LONG_INT, Nome TEXT(20) COLLATE PTBR)"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX \"Grupo$iCódigo\" ON Grupo (Código)"));
    db.execute(QStringLiteral("CREATE TABLE Item (N LONG_INT, Nome TEXT(20) COLLATE PTBR, Grupo LONG_INT)"));
    db.execute(QStringLiteral("CREATE INDEX \"Item$iNome\" ON Item (Nome)"));
    db.execute(QStringLiteral("CREATE INDEX \"Item$iGrupoNome\" ON Item (Grupo DESC, Nome)"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX \"Item$iN\" ON Item (N)"));
    // Seven groups, while the items below take i % 9, that is 0 to 8: items of group 0 or 8 find
    // no match, so the LEFT JOIN and the inner JOIN give different rows.
    db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 7) "
                              "INSERT INTO Grupo SELECT i, printf('Grupo %d', i) FROM k"));
    // Names with many ties and some Nulls, groups with Nulls and missing ones.
    db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000) "
                              "INSERT INTO Item SELECT i, CASE WHEN i % 13 = 0 THEN NULL ELSE "
                              "printf('%s %d', CASE i % 2 WHEN 0 THEN 'ÁGUA' ELSE 'água' END, i % 40) END, "
                              "CASE WHEN i % 11 = 0 THEN NULL ELSE i % 9 END FROM k"));
    struct Case {
        const char* sql;
        data::Values params;
    };
    // The 3000 items share 40 names, so a slice ordered by Nome alone often ends among ties and
    // must go on without repeating or skipping one. The last two statements give 1 row and 10 rows
    // (groups 0 to 8, and Null), covering results with no column order to follow.
    const Case cases[] = {
        {"SELECT N, Nome FROM Item ORDER BY Nome", {}},
        {"SELECT N, Nome FROM Item ORDER BY Nome DESC", {}},
        {"SELECT Item.N, Item.Nome AS Produto, Grupo FROM Item ORDER BY Grupo DESC, Nome", {}},
        {"SELECT * FROM Item WHERE N > ?", {250}},
        {"SELECT i.N AS Número, g.Nome FROM Item AS i LEFT JOIN Grupo g ON i.Grupo = g.Código "
         "WHERE i.N BETWEEN ? AND ? ORDER BY i.N DESC",
         {10, 2900}},
        // Ordered by a joined table's column, its ties by a column of the other.
        {"SELECT i.N, g.Nome FROM Item i JOIN Grupo g ON g.Código = i.Grupo ORDER BY g.Nome DESC, i.N", {}},
        {"SELECT i.N, g.Nome AS NomeGrupo FROM Item i LEFT JOIN Grupo g ON g.Código = i.Grupo "
         "WHERE g.Nome >= ? ORDER BY g.Nome, i.Nome, i.N",
         {"Grupo 3"}},
        {"SELECT count(*) FROM Item", {}},
        {"SELECT Grupo, count(*) FROM Item GROUP BY Grupo", {}},
    };
    // Prepending suits the backward walk: visiting C, B, A builds A, B, C. The forward walk comes
    // out reversed and is turned round at the end, so both directions return the statement's
    // order. Each starts from its own end, wherever the recordset stood.
    auto walk = [&](data::Recordset& rs, bool forward) {
        QStringList rows;
        if (forward)
            rs.moveFirst();
        else
            rs.moveLast();
        for (; forward ? !rs.eof() : !rs.bof(); forward ? rs.moveNext() : rs.movePrevious()) {
            QStringList row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << rs.value(i).debugText();
            rows.prepend(row.join(QLatin1Char('|')));
        }
        if (forward)
            std::reverse(rows.begin(), rows.end());
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        // LIMIT -1 changes no row, but such a statement runs whole.
        auto whole = db.query(sql + QStringLiteral(" LIMIT -1"), c.params);
        auto sliced = db.query(sql, c.params);
        const QStringList expected = walk(whole, true);
        // Two empty results would agree with each other and prove nothing.
        ASSERT_FALSE(expected.isEmpty());
        // Asked before any move, so the count must cover the complete result and not just the rows
        // read so far.
        EXPECT_EQ(sliced.recordCount(), expected.size());
        // Stops this test on a mismatch, because the loop below uses one field count to index both
        // recordsets.
        ASSERT_EQ(sliced.fieldCount(), whole.fieldCount());
        for (int i = 0; i < sliced.fieldCount(); ++i)
            EXPECT_EQ(sliced.fieldName(i), whole.fieldName(i));
        EXPECT_EQ(walk(sliced, true), expected);
        EXPECT_EQ(walk(sliced, false), expected);
        // Back and forth across the slices' edges.
        sliced.moveFirst();
        // With 400 rows or more, 400 steps on and 150 back end at row 250, counted from 0. The
        // short results stop at their ends instead, and the size check below leaves them out.
        for (int i = 0; i < 400 && !sliced.eof(); ++i)
            sliced.moveNext();
        for (int i = 0; i < 150 && !sliced.bof(); ++i)
            sliced.movePrevious();
        if (expected.size() > 250) {
            // section() cuts the expected row at its first separator, so only the first column is
            // compared.
            EXPECT_EQ(sliced.value(0).debugText(), expected[250].section(QLatin1Char('|'), 0, 0));
        }
    }
}
