// The check of a whole file against files damaged on their pages: each
// named fault of a tree, of the freelist or of a row is refused, and no
// file that the engine's own full check refuses, damaged at random bytes
// of random pages, is passed.

#include "fixture.h"

#include "platform/data/backup.h"
#include "platform/data/collation.h"

#include <QFile>
#include <functional>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int kPage = 4096;

quint32 get4(const QByteArray& b, qint64 at)
{
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8
           | quint8(b[at + 3]);
}
quint32 get2(const QByteArray& b, qint64 at) { return quint32(quint8(b[at])) << 8 | quint8(b[at + 1]); }
void put4(QByteArray& b, qint64 at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = char(v >> (24 - 8 * k));
}
void put2(QByteArray& b, qint64 at, quint32 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
qint64 pageAt(quint32 page) { return qint64(page - 1) * kPage; }
// Where the tree header of `page` starts.
qint64 headerOf(quint32 page) { return pageAt(page) + (page == 1 ? 100 : 0); }
// Where the `k`th cell of tree page `page` starts.
qint64 cellOf(const QByteArray& b, quint32 page, int k)
{
    const qint64 h = headerOf(page);
    const bool leaf = quint8(b[h]) == 13 || quint8(b[h]) == 10;
    return pageAt(page) + get2(b, h + (leaf ? 8 : 12) + 2 * k);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs `sql` on a connection of its own, as another program would; its
// first answer's first column, as text.
QString rawExec(const QString& path, const char* sql, int flags = SQLITE_OPEN_READWRITE)
{
    sqlite3* raw = nullptr;
    QString answer;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr) == SQLITE_OK) {
        data::detail::registerTextFunctions(raw);
        sqlite3_exec(
            raw, sql,
            [](void* to, int, char** values, char**) {
                if (static_cast<QString*>(to)->isNull())
                    *static_cast<QString*>(to) = QString::fromUtf8(values[0] ? values[0] : "");
                return 0;
            },
            &answer, nullptr);
    }
    sqlite3_close(raw);
    return answer;
}

// The first overflow page of the first cell of table leaf `page`.
quint32 firstOverflowPage(const QByteArray& b, quint32 page)
{
    const auto* c = reinterpret_cast<const unsigned char*>(b.constData() + cellOf(b, page, 0));
    const auto varint = [&c] {
        quint64 v = 0;
        for (int i = 0; i < 9; ++i) {
            const unsigned char x = *c++;
            if (i == 8)
                return (v << 8) | x;
            v = (v << 7) | (x & 0x7f);
            if (!(x & 0x80))
                break;
        }
        return v;
    };
    const quint64 payload = varint();
    varint();   // the row id
    const quint64 usable = kPage, most = usable - 35, least = (usable - 12) * 32 / 255 - 23;
    quint64 local = least + (payload - least) % (usable - 4);
    if (local > most)
        local = least;
    const auto* p = c + local;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

class WholeFileCheck : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        db_.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                   "INSERT INTO CatFicha (Código, Nome, Cidade, Saldo) "
                                   "SELECT i, printf('%024X', i * 2654435761 % 1000000007), "
                                   "printf('%012X', i * 40503 % 65521), i * 0.25 FROM n"));
        db_.close();
        // Rows far apart by row id, over many leaves; a small table of
        // two levels whose row ids fit between the first two leaves of
        // the other; long values on overflow pages; a column that may not
        // be Null added with a default after rows were stored; a
        // freelist.
        rawExec(path_, "CREATE TABLE Larga (A INTEGER, B TEXT); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                       "INSERT INTO Larga (rowid, A, B) SELECT i * 1000, i, printf('%090d', i) FROM n; "
                       "CREATE TABLE Funda (A INTEGER, B TEXT); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                       "INSERT INTO Funda (rowid, A, B) SELECT 1000 + i, i, printf('%01000d', i) FROM n; "
                       "CREATE TABLE Longa (Chave TEXT NOT NULL, Outra INTEGER); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1) "
                       "INSERT INTO Longa SELECT printf('%03d', i) || printf('%015000d', i), i FROM n; "
                       "CREATE INDEX iLonga ON Longa (Outra); "
                       "CREATE TABLE Tardia (A INTEGER NOT NULL, B TEXT); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       "INSERT INTO Tardia SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE 'B' || i END FROM n; "
                       "ALTER TABLE Tardia ADD COLUMN C INTEGER NOT NULL DEFAULT 5; "
                       "ALTER TABLE Tardia ADD COLUMN D TEXT; "
                       "CREATE TABLE Lixo (A TEXT); "
                       "INSERT INTO Lixo SELECT printf('%0500d', B) FROM Tardia; DROP TABLE Lixo;");
        sound_ = bytesOf(path_);
        ASSERT_EQ(get4(sound_, 16) >> 16, quint32(kPage));
        ASSERT_GT(get4(sound_, 36), 3u) << "the file keeps a freelist";
        ASSERT_EQ(rawExec(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
        ASSERT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("Tardia"), QStringLiteral("Larga")}));
    }
    quint32 rootOf(const char* name)
    {
        return quint32(rawExec(path_, QByteArray("SELECT rootpage FROM sqlite_master WHERE name = '") + name + "'")
                           .toUInt());
    }
    QByteArray sound_;
};

// Each named fault, made on the bytes of a sound file or through the
// schema, is refused; the engine's own check refuses each too.
TEST_F(WholeFileCheck, EachFaultOfAPageOrARowIsRefused)
{
    const quint32 larga = rootOf("Larga");
    const quint32 funda = rootOf("Funda");
    const quint32 longa = rootOf("Longa");
    ASSERT_EQ(quint8(sound_[headerOf(larga)]), 5) << "a root with leaves below it";
    ASSERT_EQ(quint8(sound_[headerOf(funda)]), 5);
    ASSERT_EQ(quint8(sound_[headerOf(longa)]), 13) << "a root that is a leaf";
    const qint64 firstChild = cellOf(sound_, larga, 0);
    const qint64 secondChild = cellOf(sound_, larga, 1);
    struct Case { const char* name; std::function<void(QByteArray&)> damage; QByteArray sql; };
    const Case cases[] = {
        {"a page used by two trees", {},
         QByteArray("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = ")
             + QByteArray::number(get4(sound_, firstChild)) + " WHERE name = 'Funda'"},
        {"a page never used",
         [&](QByteArray& b) {
             b += QByteArray(kPage, '\0');
             put4(b, 28, quint32(b.size() / kPage));
         },
         {}},
        {"a child pointer past the end",
         [&](QByteArray& b) { put4(b, secondChild, quint32(b.size() / kPage) + 3); }, {}},
        {"two cells overlapping",
         [&](QByteArray& b) {
             const qint64 pointers = headerOf(get4(b, firstChild)) + 8;
             put2(b, pointers + 2, get2(b, pointers));
         },
         {}},
        {"row ids out of order",
         [&](QByteArray& b) {
             const qint64 pointers = headerOf(get4(b, firstChild)) + 8;
             const quint32 first = get2(b, pointers);
             put2(b, pointers, get2(b, pointers + 2));
             put2(b, pointers + 2, first);
         },
         {}},
        {"a row id past its parent's key",
         [&](QByteArray& b) {
             // The first leaf's key in its parent, a varint of 3 bytes,
             // made smaller than the leaf's last row id.
             ASSERT_EQ(quint8(b[firstChild + 4]) & 0x80, 0x80);
             b[firstChild + 4] = char(quint8(b[firstChild + 4]) - 1);
         },
         {}},
        {"an overflow chain cut short",
         [&](QByteArray& b) {
             const quint32 first = firstOverflowPage(b, longa);
             ASSERT_NE(get4(b, pageAt(first)), 0u) << "a chain of more than one page";
             put4(b, pageAt(first), 0);
         },
         {}},
        {"an overflow chain running on into a free page",
         [&](QByteArray& b) {
             quint32 last = firstOverflowPage(b, longa);
             while (get4(b, pageAt(last)) != 0)
                 last = get4(b, pageAt(last));
             put4(b, pageAt(last), get4(b, 32));
         },
         {}},
        {"a page's count of fragmented bytes wrong",
         [&](QByteArray& b) {
             const qint64 h = headerOf(get4(b, firstChild));
             b[h + 7] = char(quint8(b[h + 7]) + 1);
         },
         {}},
        {"a cell before the start of the content area",
         [&](QByteArray& b) {
             const quint32 leaf = get4(b, firstChild);
             const qint64 h = headerOf(leaf);
             put2(b, h + 5, get2(b, h + 5) + 1);
         },
         {}},
        {"a freeblock over a cell",
         [&](QByteArray& b) {
             const quint32 leaf = get4(b, firstChild);
             const qint64 h = headerOf(leaf);
             const quint32 cell = get2(b, h + 8);
             ASSERT_EQ(get2(b, h + 1), 0u) << "a page with no freeblock";
             put2(b, h + 1, cell);
             put2(b, pageAt(leaf) + cell + 2, 8);
         },
         {}},
        {"a freelist count one short", [&](QByteArray& b) { put4(b, 36, get4(b, 36) - 1); }, {}},
        {"a freelist count one over", [&](QByteArray& b) { put4(b, 36, get4(b, 36) + 1); }, {}},
        {"a freelist trunk counting too many leaves",
         [&](QByteArray& b) { put4(b, pageAt(get4(b, 32)) + 4, kPage / 4); }, {}},
        {"a column that may not be Null holding Null", {},
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'B TEXT', 'B TEXT NOT NULL') "
         "WHERE name = 'Tardia'"},
        {"a column added later that may not be Null, with no default", {},
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'D TEXT', 'D TEXT NOT NULL') "
         "WHERE name = 'Tardia'"},
        {"leaves at different depths",
         [&](QByteArray& b) {
             // The first leaf of the wide table swapped for the deep
             // table's root, whose leaves hold row ids inside its bounds;
             // that leaf becomes the deep table's root.
             put4(b, firstChild, funda);
         },
         QByteArray("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = ")
             + QByteArray::number(get4(sound_, firstChild)) + " WHERE name = 'Funda'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path_, sound_);
        if (!c.sql.isEmpty())
            rawExec(path_, c.sql.constData());
        if (c.damage) {
            QByteArray bytes = bytesOf(path_);
            c.damage(bytes);
            writeBytes(path_, bytes);
        }
        EXPECT_NE(rawExec(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_FALSE(data::isSoundDatabase(path_));
    }
    writeBytes(path_, sound_);
    EXPECT_TRUE(data::isSoundDatabase(path_));
}

// Files damaged at random bytes of random pages: the header of a tree
// page (its type, cell count, content start, freeblocks, fragments, right
// child), its cell pointers, the first bytes of a page (an overflow or
// freelist page's next page, a freelist trunk's count), or any byte of a
// cell. Every file the engine's full check refuses is refused. The
// engine's check runs on a connection that only reads, as the check of a
// whole file reads: there the engine reads no CHECK constraint (a byte
// changed inside a value may break one; neither check looks). A few dozen
// files; QUELVO_DAMAGED_FILES asks for more, QUELVO_DAMAGE_SEED for others.
TEST_F(WholeFileCheck, NoFileTheEngineRefusesIsPassed)
{
    const int files = qEnvironmentVariableIntValue("QUELVO_DAMAGED_FILES") > 0
                          ? qEnvironmentVariableIntValue("QUELVO_DAMAGED_FILES")
                          : 48;
    std::mt19937 random(qEnvironmentVariableIsSet("QUELVO_DAMAGE_SEED") ? qEnvironmentVariableIntValue("QUELVO_DAMAGE_SEED")
                                                                        : 20261215);
    const quint32 pages = quint32(sound_.size() / kPage);
    int refused = 0;
    for (int n = 0; n < files; ++n) {
        QByteArray bytes = sound_;
        const quint32 page = 1 + random() % pages;
        const qint64 h = headerOf(page);
        const int count = int(random() % 3) + 1;
        for (int k = 0; k < count; ++k) {
            qint64 at = 0;
            switch (random() % 4) {
            case 0:
                at = h + random() % 12;
                break;
            case 1:
                at = h + 8 + random() % 64;
                break;
            case 2:
                at = pageAt(page) + random() % 12;
                break;
            default:
                at = pageAt(page) + random() % kPage;
            }
            if (at < 100)
                at = h;   // the file's own header is looked at apart
            const int how = int(random() % 3);
            const char old = bytes[at];
            bytes[at] = char(how == 0 ? quint8(random()) : how == 1 ? quint8(old) + 1 : quint8(old) - 1);
        }
        SCOPED_TRACE(QStringLiteral("file %1, page %2").arg(n).arg(page).toStdString());
        writeBytes(path_, bytes);
        if (rawExec(path_, "PRAGMA integrity_check", SQLITE_OPEN_READONLY) != QStringLiteral("ok")) {
            ++refused;
            EXPECT_FALSE(data::isSoundDatabase(path_));
            if (data::isSoundDatabase(path_)) QFile::copy(path_, QStringLiteral("/tmp/h57e_fail_%1.db").arg(n));
        }
    }
    EXPECT_GT(refused, files / 4) << "the damage must mostly matter";
}

} // namespace
