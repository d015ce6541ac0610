// Recordsets from SQL and dynasets over many rows: memory stays flat in the
// result's size, moves reach every row in order, and other workstations
// write while they are walked.

#include "fixture.h"
#include "platform/data/engine/spill.h"
#include "support/peer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <chrono>
#include <thread>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

namespace {

constexpr int kRows = 100'000;

// Bytes of heap in use now.
size_t heapInUse() { return mallinfo2().uordblks; }

// The text of line `n` (as "printf('linha %08d %.100c', n, '-')" writes it).
QString lineText(qint64 n)
{
    return QStringLiteral("linha %1 %2").arg(n, 8, 10, QLatin1Char('0')).arg(QString(100, QLatin1Char('-')));
}

} // namespace

class LargeResults : public DataTest {
protected:
    void SetUp() override
    {
        data::TableDef t;
        t.name = QStringLiteral("Linhas");
        t.fields = {data::field(QStringLiteral("N"), data::FieldType::Long),
                    data::field(QStringLiteral("Texto"), data::FieldType::Memo)};
        t.indexes = {{QStringLiteral("iN"), {{QStringLiteral("N")}}, true}};
        db_.createTable(t);
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Linhas (N, Texto) SELECT i, printf('linha %08d %.100c', i, '-') FROM k"),
                    {kRows});
    }
};

TEST_F(LargeResults, MemoryStaysFlatWhateverTheSize)
{
    const size_t before = heapInUse();
    auto query = db_.query(QStringLiteral("SELECT N, Texto FROM Linhas ORDER BY N DESC"));
    auto dynaset = db_.openDynaset(QStringLiteral("Linhas"), QStringLiteral("N > ?"), {0}, QStringLiteral("N"));
    // Row ids of a dynaset (8 bytes a row) are all it may keep of every row.
    EXPECT_LT(heapInUse() - before, size_t(4) * 1024 * 1024);
    EXPECT_EQ(query.recordCount(), kRows);
    EXPECT_EQ(dynaset.recordCount(), kRows);

    long long seen = 0;
    long long expected = kRows;
    for (; !query.eof(); query.moveNext(), ++seen) {
        if (query[QStringLiteral("N")] != Value(expected--))
            break;
    }
    EXPECT_EQ(seen, kRows);
    EXPECT_LT(heapInUse() - before, size_t(4) * 1024 * 1024);

    // Backwards, and from the end.
    query.moveLast();
    EXPECT_EQ(query[QStringLiteral("N")], Value(1));
    query.movePrevious();
    EXPECT_EQ(query[QStringLiteral("N")], Value(2));
    dynaset.moveLast();
    EXPECT_EQ(dynaset[QStringLiteral("N")], Value(kRows));
    for (int i = 0; i < 500; ++i)
        dynaset.movePrevious();
    EXPECT_EQ(dynaset[QStringLiteral("N")], Value(kRows - 500));
    EXPECT_EQ(dynaset[QStringLiteral("Texto")].toString().left(14), QStringLiteral("linha %1").arg(kRows - 500, 8, 10, QLatin1Char('0')));
}

// A result that cannot be read in slices (DISTINCT) keeps its first rows in
// memory and the rest in a temporary file: every row read back from the
// file is the value of its kind read from the statement (nulls, accents,
// empty and long texts, whole and floating numbers, dates with and without
// a time, Yes/No).
TEST_F(LargeResults, ARowReadBackFromTheTemporaryFileIsTheRowAsRead)
{
    db_.createTable(mixedKindsTable(QStringLiteral("Mistura")));
    db_.execute(QStringLiteral(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2600) "
        "INSERT INTO Mistura (Inteiro, Curto, Nome, Nota, Dia, Valor, Peso, Pago) SELECT "
        "CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN -i ELSE i * 100003 END, "
        "CASE i % 3 WHEN 0 THEN NULL ELSE i % 300 END, "
        "CASE i % 4 WHEN 0 THEN 'JOSÉ AÇÃO ' || i WHEN 1 THEN 'Ana' WHEN 2 THEN 'linha ' || i ELSE NULL END, "
        "CASE i % 6 WHEN 0 THEN NULL ELSE printf('%.*c', i % 700, 'x') || 'ç' END, "
        "CASE i % 4 WHEN 0 THEN date('2020-01-01', '+' || i || ' days') "
        "  WHEN 1 THEN datetime('2021-03-01 08:00:00', '+' || i || ' minutes') ELSE NULL END, "
        "CASE i % 3 WHEN 0 THEN i WHEN 1 THEN i / 3.0 ELSE NULL END, "
        "i / 7.0, "
        "CASE i % 3 WHEN 0 THEN 1 ELSE 0 END FROM k"));
    const QString columns = QStringLiteral("Inteiro, Curto, Nome, Nota, Dia, Valor, Peso, Pago, rowid AS Linha");
    // The same rows, read in slices straight from the statement.
    auto sliced = db_.query(QStringLiteral("SELECT %1 FROM Mistura ORDER BY rowid").arg(columns));
    auto whole = db_.query(QStringLiteral("SELECT DISTINCT %1 FROM Mistura ORDER BY rowid").arg(columns));
    ASSERT_EQ(whole.recordCount(), 2600);
    auto sameRow = [&](int at) {
        for (int c = 0; c < sliced.fieldCount(); ++c)
            if (!(whole.value(c) == sliced.value(c))) {
                ADD_FAILURE() << "linha " << at << ", coluna " << c << ": " << whole.value(c).debugText().toStdString()
                              << " em vez de " << sliced.value(c).debugText().toStdString();
                return false;
            }
        return true;
    };
    int at = 0;
    for (; !sliced.eof(); sliced.moveNext(), whole.moveNext(), ++at) {
        ASSERT_FALSE(whole.eof());
        if (!sameRow(at))
            break;
    }
    EXPECT_EQ(at, 2600);
    EXPECT_TRUE(whole.eof());
    // Backwards from the end, across the pages of the file.
    sliced.moveLast();
    whole.moveLast();
    for (at = 2599; !sliced.bof(); sliced.movePrevious(), whole.movePrevious(), --at) {
        ASSERT_FALSE(whole.bof());
        if (!sameRow(at))
            break;
    }
    EXPECT_EQ(at, -1);
}

// Values taken from rows read back from the temporary file keep their text
// when the walk reads other rows of the file where those rows were.
TEST_F(LargeResults, AValueTakenFromARowOfTheFileKeepsItsTextAsTheWalkGoesOn)
{
    auto rs = db_.query(QStringLiteral("SELECT DISTINCT N, Texto FROM Linhas ORDER BY N"));
    std::vector<std::pair<int, Value>> kept;
    for (int n = 1; !rs.eof() && n <= 5000; rs.moveNext(), ++n) {
        ASSERT_EQ(rs.value(1), Value(lineText(n)));
        if (n % 777 == 0)
            kept.emplace_back(n, rs.value(1));
    }
    // Back over the same rows (from row 5001, where the walk stands).
    for (int n = 5001; n > 1000; --n)
        rs.movePrevious();
    EXPECT_EQ(rs.value(0), Value(1000));
    EXPECT_EQ(rs.value(1), Value(lineText(1000)));
    ASSERT_EQ(kept.size(), size_t(6));
    for (const auto& [n, value] : kept)
        EXPECT_EQ(value, Value(lineText(n))) << n;
}

TEST_F(LargeResults, OtherWorkstationsWriteWhileAResultIsWalked)
{
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("timeout 20")), "ok");
    auto query = db_.query(QStringLiteral("SELECT N FROM Linhas WHERE N <= ? ORDER BY N"), {5000});
    auto dynaset = db_.openDynaset(QStringLiteral("Linhas"), QStringLiteral("N <= ?"), {5000}, QStringLiteral("N"));
    for (int i = 1; i <= 2000; ++i) {
        query.moveNext();
        dynaset.moveNext();
        if (i % 500 == 0) {
            // Rows ahead of the dynaset go; the other workstation never waits for a lock.
            ASSERT_EQ(peer.send(QStringLiteral("exec DELETE FROM Linhas WHERE N = %1").arg(i + 300)), "ok");
            ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE Linhas SET Texto = 'novo' WHERE N = %1").arg(i + 301)), "ok");
        }
    }
    // The query reads its rows a slice at a time: a row deleted before its
    // slice was read is not there (800, 1300 and 1800 may be among them).
    EXPECT_GE(query[QStringLiteral("N")].toInt(), 2001);
    EXPECT_LE(query[QStringLiteral("N")].toInt(), 2004);
    EXPECT_EQ(dynaset[QStringLiteral("N")], Value(2004));   // 800, 1300 and 1800 went before it got there
    // The dynaset skips the rows deleted meanwhile and shows rows as stored
    // when their page is read.
    std::vector<qint64> ids;
    for (dynaset.moveNext(); !dynaset.eof() && ids.size() < 3000; dynaset.moveNext()) {
        ids.push_back(dynaset[QStringLiteral("N")].toInt());
        if (ids.back() == 2301) {
            EXPECT_EQ(dynaset[QStringLiteral("Texto")], Value("novo"));
        }
    }
    EXPECT_EQ(ids.size(), size_t(5000 - 2004 - 1));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2300), 0);   // deleted at 2000
    // Walked again from the start, the query shows the rows as stored now,
    // each once and in order.
    long long n = 0, previous = 0;
    for (query.moveFirst(); !query.eof(); query.moveNext(), ++n) {
        const qint64 at = query[QStringLiteral("N")].toInt();
        EXPECT_GT(at, previous);
        previous = at;
    }
    EXPECT_EQ(n, 5000 - 4);
}

// One workstation opens and walks a result of a million rows while a second
// writes one row again and again and a third reads. At a few places along
// the walk, with the result open and between two moves, the walker waits
// for the writer's next commit: a walk that held the file from its first
// row to its last would keep that commit out until it ended. None of the
// others' statements is refused either. The checks wait for events, with
// long limits, so a loaded machine's slow slice does not decide them.
TEST(LargeResultsWorkstations, AMillionRowWalkKeepsNobodyWaiting)
{
    // In memory-backed storage where there is one: the disk's own delays
    // (a loaded machine's fsync) are not what this is about.
    QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/quelvo-test-XXXXXX")
                                                                    : QDir::tempPath() + QStringLiteral("/quelvo-test-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("DRAVIK.MDB"));
    data::Database db = data::Database::create(path);
    db.execute(QStringLiteral("CREATE TABLE Linhas (N LONG_INT, Texto MEMO_TEXT)"));
    db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1000000) "
                              "INSERT INTO Linhas (N, Texto) SELECT i, printf('linha %08d', i) FROM k"));
    db.execute(QStringLiteral("CREATE TABLE Conta (N LONG_INT)"));
    db.execute(QStringLiteral("INSERT INTO Conta (N) VALUES (0)"));

    const QString stop = folder.filePath(QStringLiteral("pare"));
    Peer writer(QStringLiteral(QUELVO_DATA_PEER)), reader(QStringLiteral(QUELVO_DATA_PEER));
    for (Peer* p : {&writer, &reader}) {
        ASSERT_EQ(p->send(QStringLiteral("open %1 shared").arg(path)), "ok");
        ASSERT_EQ(p->send(QStringLiteral("timeout 30000")), "ok");
    }
    writer.post(QStringLiteral("repeat %1 2 exec UPDATE Conta SET N = N + 1").arg(stop));
    reader.post(QStringLiteral("repeat %1 2 scalar SELECT N FROM Conta").arg(stop));

    // The writer's count as another connection of this workstation reads it.
    data::Database vizinho = data::Database::open(path);
    const auto contagem = [&] { return vizinho.scalar(QStringLiteral("SELECT N FROM Conta")).toInt(); };
    const auto esperaUmaEscrita = [&](long long linha) {
        const long long antes = contagem();
        QElapsedTimer espera;
        espera.start();
        bool escreveu = false;
        while (!(escreveu = contagem() > antes) && espera.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(escreveu) << "nenhuma escrita durante a leitura, na linha " << linha;
    };

    long long rows = 0;
    QElapsedTimer walk;
    walk.start();
    {
        auto result = db.query(QStringLiteral("SELECT N, Texto FROM Linhas"));
        for (; !result.eof(); result.moveNext()) {
            if (rows == 1 || rows == 400000 || rows == 900000)
                esperaUmaEscrita(rows);
            ++rows;
        }
    }
    std::printf("a million rows opened and walked in %lld ms\n", walk.elapsed());
    QFile(stop).open(QIODevice::WriteOnly);
    EXPECT_EQ(rows, 1000000);
    for (Peer* p : {&writer, &reader}) {
        const QStringList answer = p->receive().split(QLatin1Char(' '));
        ASSERT_EQ(answer.size(), 4) << answer.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(answer[0], "ok");
        EXPECT_GT(answer[1].toInt(), 0);
        EXPECT_EQ(answer[2].toInt(), 0) << "refused after waiting 30 seconds";
        std::printf("%s: %s statements, longest %s ms\n", p == &writer ? "escritas" : "leituras",
                    qPrintable(answer[1]), qPrintable(answer[3]));
    }
}

// The rows a result keeps in its temporary file are written a run of some
// 64 KiB at a time from one buffer kept for the whole file: writing 25 MB
// of rows does not ask the system for memory again and again (each time
// touching its pages anew), and every row reads back as written.
TEST(LargeResultsFile, RowsAreWrittenFromOneBufferKeptForTheWholeFile)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200000) "
                                 "SELECT i, printf('linha %08d %.100c', i, '-') FROM k",
                                 -1, &st, nullptr),
              SQLITE_OK);
    data::detail::Spill spill({data::FieldType::Long, data::FieldType::Memo}, 200);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        spill.add(st, 0);
        ++rows;
    }
    spill.seal();
    getrusage(RUSAGE_SELF, &after);
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_EQ(rows, 200000);
    // Some 400 runs of 64 KiB (16 pages each) written: pages touched for
    // each would be thousands. Under the address sanitizer freed memory is
    // held back rather than given again, so each row SQLite makes touches
    // fresh pages and the count says nothing of the file's buffer: there
    // the rows read back are what is checked.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 400);
#endif

    struct Case {
        qint64 first;
        int count;
    };
    for (const Case c : {Case{0, 3}, Case{199, 2}, Case{123456, 200}, Case{199998, 5}}) {
        SCOPED_TRACE(c.first);
        std::vector<data::detail::Row> read;
        spill.read(c.first, c.count, read);
        ASSERT_EQ(read.size(), size_t(std::min<qint64>(c.count, 200000 - c.first)));
        for (size_t k = 0; k < read.size(); ++k) {
            const qint64 n = c.first + qint64(k) + 1;
            EXPECT_EQ(read[k].values[0], Value(n));
            EXPECT_EQ(read[k].values[1], Value(lineText(n)));
        }
    }
}

// Rows longer than the file's buffer (texts of hundreds of kilobytes)
// between short ones, Nulls and empty texts read back as written.
TEST(LargeResultsFile, RowsLongerThanTheBufferReadBackAsWritten)
{
    const int lengths[] = {0, 10, 70'000, 5, 300'000, 1, 65'530, 65'540, 3};   // 0: an empty text
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?1, CASE WHEN ?1 % 4 = 3 THEN NULL WHEN ?2 = 0 THEN '' "
                                     "ELSE printf('%.*c', ?2, 'x') || 'ç' END", -1,
                                 &st, nullptr),
              SQLITE_OK);
    data::detail::Spill spill({data::FieldType::Long, data::FieldType::Memo}, 3);
    for (int i = 0; i < int(std::size(lengths)); ++i) {
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, lengths[i]);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        spill.add(st, 0);
        sqlite3_reset(st);
    }
    spill.seal();
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::vector<data::detail::Row> read;
    spill.read(0, int(std::size(lengths)), read);
    ASSERT_EQ(read.size(), std::size(lengths));
    for (int i = 0; i < int(std::size(lengths)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[size_t(i)].values[0], Value(i));
        if (i % 4 == 3)
            EXPECT_TRUE(read[size_t(i)].values[1].isNull());
        else if (lengths[i] == 0)
            EXPECT_EQ(read[size_t(i)].values[1], Value(QString(QLatin1String(""))));
        else
            EXPECT_EQ(read[size_t(i)].values[1], Value(QString(lengths[i], QLatin1Char('x')) + QStringLiteral("ç")));
    }
}
