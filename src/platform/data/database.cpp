/*
 * Carries out the calls made on a database handle by turning them into SQL, catalogue look-ups and
 * transaction steps on one shared connection. Work on data and definitions starts at need(), which
 * refuses a closed handle, while path(), transactionDepth() and close() accept one. Exclusive use
 * is claimed per handle, so opening, copying, moving and closing must keep claims and releases in
 * pairs. Definition changes check the catalogue first, to raise their own error numbers, and then
 * run their statements inside atomically(). A new file is made under a held folder and then goes
 * through open(), so it meets the same opening check as an existing one.
 */
#include "platform/data/database.h"
#include "platform/core/file_error.h"
#include "platform/data/shop_files.h"

#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/cursor.h"
#include "platform/data/error.h"
#include "platform/data/freed_rowids.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSet>
#include <QStringView>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace data {

using detail::Access;
using detail::atomically;
using detail::Connection;
using detail::quoteName;

namespace {

// The reference is borrowed from the handle's shared pointer, so it must not be kept beyond the
// call that asked for it.
Connection& need(const std::shared_ptr<Connection>& c)
{
    if (!c)
        raise(err::ObjectClosed, QStringLiteral("o banco de dados está fechado"));
    return *c;
}

// Definition changes are the statements SQLite cannot tell apart from other
// writes: they are known by their first word.
// (Looked at in place: every write asks.)
bool changesDefinitions(const QString& sql)
{
    // The first word ends at the first space: "  drop TABLE X" gives "drop", which matches DROP
    // whatever its case.
    QStringView head = QStringView(sql).trimmed();
    if (const qsizetype space = head.indexOf(QLatin1Char(' ')); space >= 0)
        head = head.first(space);
    for (const char* word : {"CREATE", "ALTER", "DROP"})
        if (head.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- handles

Database::Database() = default;

// Takes over an exclusive claim already made on the connection; it makes none itself, so a caller
// passing true must have called takeExclusive() before.
Database::Database(std::shared_ptr<Connection> conn, bool exclusive) : conn_(std::move(conn)), exclusive_(exclusive) {}

Database::~Database() { close(); }

// The copy of an exclusive handle makes a claim of its own, because each of the two will release
// one in close(). conn_ needs no test here: exclusive_ is true only while a connection is held.
Database::Database(const Database& o) : conn_(o.conn_), exclusive_(o.exclusive_)
{
    if (exclusive_)
        conn_->takeExclusive();
}

Database& Database::operator=(const Database& o)
{
    if (this != &o) {
        // The copy is made before anything of this handle is given up, so if the claim throws,
        // this handle still has its old connection.
        Database copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Database::Database(Database&& o) noexcept : conn_(std::move(o.conn_)), exclusive_(o.exclusive_)
{
    // The source has lost its connection and must lose the claim with it; the claim now belongs to
    // the new handle and is released once.
    o.exclusive_ = false;
}

Database& Database::operator=(Database&& o) noexcept
{
    // Without this test, moving a handle onto itself would close it and then take over the emptied
    // pointer.
    if (this != &o) {
        // This handle's own claim goes back to its old connection before the pointer is replaced;
        // afterwards there would be nothing to release it on.
        close();
        conn_ = std::move(o.conn_);
        exclusive_ = o.exclusive_;
        o.exclusive_ = false;
    }
    return *this;
}

void Database::close()
{
    // The release needs the connection, so it comes before the pointer is dropped. Both members
    // are then cleared, and a second close(), or the destructor after an explicit one, does
    // nothing.
    if (conn_ && exclusive_)
        conn_->releaseExclusive();
    exclusive_ = false;
    conn_.reset();
}

QString Database::path() const { return conn_ ? conn_->path() : QString(); }
bool Database::isExclusive() const { return exclusive_; }

Database Database::create(const QString& path)
{
    // Made in its folder, held from here on: a link put at the folder's
    // name meanwhile leads nowhere else.
    const QFileInfo info(path);
    // No system call has failed at this point, so errno means nothing yet and the cause is given
    // as ENOENT; the later failures read errno.
    if (!QFileInfo(info.absolutePath()).isDir())
        raise(err::InvalidPath, QStringLiteral("%1: a pasta %2").arg(path, core::systemCause(ENOENT)));
    const core::HeldFolder folder = core::HeldFolder::forWriting(info.absolutePath());
    if (!folder.isOpen())
        raise(err::InvalidPath, QStringLiteral("%1: a pasta %2").arg(path, core::systemCause(errno)));
    const QString name = info.fileName();
    // O_EXCL makes finding the name free and taking it one step: a file that is already there is
    // never opened or emptied, and of two processes creating the same name only one succeeds.
    const int fd = folder.openSole(name, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0) {
        if (errno == EEXIST) {
            // EEXIST is also the answer for a symbolic link, even one that leads nowhere, so the
            // link is looked at before the name is reported as an existing database.
            detail::refuseLink(folder, name, path);
            raise(err::DatabaseExists, path);
        }
        raise(err::InvalidPath, QStringLiteral("%1: o arquivo %2").arg(path, core::systemCause(errno)));
    }
    ::close(fd);
    // Comes before SQLite opens the file, since SQLite looks for journals by name beside the
    // database.
    detail::removeLinkedJournals(folder, name);
    const detail::EngineFolder engineFolder(folder);
    const QByteArray file = QFile::encodeName(folder.filePath(name));
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, SQLite must find the empty file just made, which it takes as an
    // empty database; if the file has gone, the opening fails instead of making another.
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray sql = QByteArray("PRAGMA journal_mode=DELETE; PRAGMA application_id=")
                               + QByteArray::number(detail::kApplicationId) + ";";
        rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    // Copied before the close, because the text belongs to the connection and goes with it.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        // A half-made file left behind would make the next create() of the same name fail with
        // DatabaseExists.
        folder.remove(name);
        raise(err::Reserved, message);
    }
    return open(path);
}

namespace {

std::function<void(Database&)>& openingCheck()
{
    // Built at the first call, so it is ready even for code that runs before main().
    static std::function<void(Database&)> check;
    return check;
}

} // namespace

void Database::setOpeningCheck(std::function<void(Database&)> check)
{
    openingCheck() = std::move(check);
}

QStringList Database::takeSetAsideJournals() { return detail::takeSetAsideJournals(); }

void Database::setWriteTurnCheck(std::function<void(Database&)> check)
{
    // An empty function is passed on as empty. Wrapped in the lambda below it would look
    // installed, and calling it would throw at each write turn.
    if (!check) {
        Connection::setTurnCheck({});
        return;
    }
    Connection::setTurnCheck([check = std::move(check)](Connection& c) {
        // The temporary handle is not exclusive even if the file is held alone: it made no claim,
        // so its destructor must not release one. shared_from_this() lets it share ownership with
        // the existing handles.
        Database db(c.shared_from_this(), false);
        check(db);
    });
}

Database Database::open(const QString& path, OpenMode mode)
{
    auto conn = Connection::acquire(path);
    const bool exclusive = mode == OpenMode::Exclusive;
    // Claimed before the handle exists: if this throws, no destructor runs that would release a
    // claim never obtained.
    if (exclusive)
        conn->takeExclusive();
    // From here the handle owns the claim, so a check that throws gives back both claim and
    // connection as db is destroyed.
    Database db(std::move(conn), exclusive);
    // Every opening, also of a file this process holds open already: the
    // file may have changed since.
    if (openingCheck())
        openingCheck()(db);
    return db;
}

// ---------------------------------------------------------------- SQL

int Database::execute(const QString& sql, const Values& params)
{
    auto& c = need(conn_);
    // A provisional answer: whether the statement reads or writes is known only once SQLite has
    // compiled it, and setAccess() then corrects it before the statement runs.
    Access access = Access::Write;
    int changed = 0;
    {
        // The block ends the statement before the connection is told of the change below.
        detail::Stmt st = c.prepare(sql, access);
        // Whether it reads or writes, SQLite knows.
        access = sqlite3_stmt_readonly(st.raw()) ? Access::Read
                 : changesDefinitions(sql)       ? Access::Schema
                                                 : Access::Write;
        st.setAccess(access);
        st.bindAll(params);
        st.run();
        // SQLite's change count stays as the last write left it. After an UPDATE of 5 rows, a
        // SELECT or a CREATE run here must answer 0, not 5.
        changed = access == Access::Write ? c.changes() : 0;
    }
    if (access == Access::Schema)
        c.schemaChanged();
    else
        c.touch();
    return changed;
}

Value Database::scalar(const QString& sql, const Values& params)
{
    auto& c = need(conn_);
    detail::Stmt st = c.prepare(sql, Access::Read);
    st.bindAll(params);
    if (!st.step())
        return Value();
    // The column's declared type decides how the value is read. Rows after the first are never
    // fetched.
    return st.column(0, detail::typeFromDeclared(st.declType(0)));
}

Recordset Database::query(const QString& sql, const Values& params)
{
    // Called only for its refusal of a closed handle; the shared pointer itself is handed on.
    need(conn_);
    return Recordset(detail::ReadEngine::installed().openQuery(conn_, sql, params));
}

RowReader Database::read(const QString& sql, const Values& params)
{
    need(conn_);
    return RowReader(conn_, sql, params);
}

Recordset Database::openDynaset(const QString& table, const QString& where, const Values& params,
                                const QString& orderBy)
{
    auto& c = need(conn_);
    return Recordset(
        detail::ReadEngine::installed().openDynaset(conn_, c.requireTable(table), where, params, orderBy));
}

Recordset Database::openTable(const QString& table)
{
    auto& c = need(conn_);
    return Recordset(detail::makeTableCursor(conn_, c.requireTable(table)));
}

// ---------------------------------------------------------------- transactions

void Database::beginTrans() { need(conn_).begin(); }

void Database::commitTrans() { need(conn_).commit(); }

void Database::rollback()
{
    auto& c = need(conn_);
    c.rollback();
    // The work undone may include a CREATE or an ALTER, so the connection is told, after the
    // rollback, that the definitions it knows may no longer hold.
    c.schemaChanged();
}

int Database::transactionDepth() const { return conn_ ? conn_->depth() : 0; }

// The handle is copied, so the connection stays open for this transaction even if the caller
// closes theirs. If beginTrans() throws, the destructor does not run and nothing is rolled back.
Transaction::Transaction(Database& db) : db_(db) { db_.beginTrans(); }

Transaction::~Transaction()
{
    if (open_) {
        // An exception leaving a destructor would end the program, so a failed rollback is
        // swallowed here; call rollback() to learn of it.
        try {
            db_.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (!open_)
        raise(err::NoTransaction, QStringLiteral("esta transação já terminou"));
    db_.commitTrans();
    // Cleared only once the commit has succeeded: after a failed one the transaction still counts
    // as open, and the destructor rolls it back.
    open_ = false;
}

void Transaction::rollback()
{
    if (!open_)
        raise(err::NoTransaction, QStringLiteral("esta transação já terminou"));
    // Cleared first, unlike in commit(): if the rollback throws, the destructor does not try a
    // second one, which could undo an enclosing transaction.
    open_ = false;
    db_.rollback();
}

// ---------------------------------------------------------------- definitions

namespace {

// Must pass before createIndexOn() builds its SQL: that uses fieldIndex() as a position without
// testing it, and -1 would reach outside the field list.
void checkIndexFields(const detail::TableInfo& t, const IndexDef& ix)
{
    if (ix.name.isEmpty() || ix.fields.empty())
        raise(err::NoFields, QStringLiteral("índice sem nome ou sem campos"));
    for (const auto& f : ix.fields)
        if (t.fieldIndex(f.name) < 0)
            raise(err::ItemNotFound, f.name);
}

// Expects t to describe the table as it is now, earlier indexes included, and to be called inside
// atomically(), since it can still fail after the index and triggers are made.
void createIndexOn(Connection& c, const detail::TableInfo& t, const IndexDef& ix)
{
    if (t.findIndex(ix.name))
        raise(err::IndexExists, ix.name);
    if (ix.primary)
        for (const auto& other : t.indexes)
            if (other.primary)
                raise(err::PrimaryKeyExists, t.name);
    checkIndexFields(t, ix);
    // SQLite keeps index names in one namespace for the whole database, so the table's name goes
    // in front: index Linha of table Itens is stored as Itens$Linha, and another table may have
    // its own Linha.
    const QString stored = t.name + QLatin1Char('$') + ix.name;
    QStringList cols;
    QStringList nullTests;
    for (const auto& f : ix.fields) {
        // Takes the spelling stored in the table, not the caller's, which may differ in case.
        const QString col = quoteName(t.fields[size_t(t.fieldIndex(f.name))].name);
        cols << col + (f.descending ? QStringLiteral(" DESC") : QString());
        nullTests << QStringLiteral("NEW.") + col + QStringLiteral(" IS NULL");
    }
    // A primary key is stored as a UNIQUE index, which alone is not enough: SQLite treats Nulls as
    // different from each other and would accept many of them.
    const QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                            .arg(ix.primary ? QStringLiteral("UNIQUE ") : QString(), quoteName(stored),
                                 quoteName(t.name), cols.join(QStringLiteral(", ")));
    c.prepare(sql, Access::Schema).run();
    if (ix.primary) {
        // The primary key refuses Nulls, however the row is written.
        for (const char* event : {"INSERT", "UPDATE"}) {
            // For fields A and B the condition is NEW.A IS NULL OR NEW.B IS NULL, so one Null part
            // is enough to refuse the row. ABORT undoes the whole statement, and the text pknull
            // marks the cause.
            const QString trigger = QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 "
                                                   "BEGIN SELECT RAISE(ABORT, 'pknull'); END")
                                        .arg(quoteName(stored + QLatin1Char('$') + QLatin1String(event)),
                                             QLatin1String(event), quoteName(t.name),
                                             nullTests.join(QStringLiteral(" OR ")));
            c.prepare(trigger, Access::Schema).run();
        }
        // Rows already stored must not hold a Null key either.
        detail::Stmt st = c.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                        .arg(quoteName(t.name),
                                             QString(nullTests.join(QStringLiteral(" OR ")))
                                                 .replace(QStringLiteral("NEW."), QString())),
                                    Access::Read);
        // Triggers act on later writes only, so stored rows are searched once, with the same tests
        // less their NEW. prefix. The error relies on the caller's atomically() to take back the
        // index and triggers.
        if (st.step())
            raise(err::NullInPrimaryKey, t.name);
    }
}

} // namespace

void Database::createTable(const TableDef& table)
{
    auto& c = need(conn_);
    if (c.table(table.name))
        raise(err::TableExists, table.name);
    if (table.fields.empty())
        raise(err::NoFields, table.name);
    QStringList defs;
    QSet<QString> seen;
    for (const auto& f : table.fields) {
        // Compared by key, so two names that differ only in case count as the same field.
        if (seen.contains(detail::nameKey(f.name)))
            raise(err::FieldExists, f.name);
        seen.insert(detail::nameKey(f.name));
        defs << detail::columnDefinition(f);
    }
    atomically(c, [&] {
        c.prepare(detail::createTableStatement(table.name, defs), Access::Schema)
            .run();
        bool keyed = false;
        for (const auto& ix : table.indexes) {
            // Makes the look-up on the next line see the table just created and, from the second
            // index on, the indexes made so far. With stale definitions, a repeated index name or
            // a second primary key would pass the checks.
            c.schemaChanged();
            createIndexOn(c, *c.requireTable(table.name), ix);
            keyed = keyed || ix.primary;
        }
        // Without a key, a record is told from one given its row id later
        // by the log of deletes.
        if (!keyed)
            detail::trackFreedRowids(c, table.name);
    });
}

void Database::createIndex(const QString& table, const IndexDef& index)
{
    auto& c = need(conn_);
    auto t = c.requireTable(table);
    atomically(c, [&] { createIndexOn(c, *t, index); });
}

void Database::addField(const QString& table, const FieldDef& field)
{
    auto& c = need(conn_);
    auto t = c.requireTable(table);
    if (t->fieldIndex(field.name) >= 0)
        raise(err::FieldExists, field.name);
    atomically(c, [&] {
        c.prepare(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(t->name), detail::columnDefinition(field)),
                  Access::Schema)
            .run();
    });
}

void Database::dropField(const QString& table, const QString& field)
{
    auto& c = need(conn_);
    auto t = c.requireTable(table);
    const int i = t->fieldIndex(field);
    if (i < 0)
        raise(err::ItemNotFound, field);
    const QString stored = t->fields[size_t(i)].name;
    // Looked for beforehand so that the error can name both the field and the index that uses it;
    // SQLite itself refuses to drop an indexed column.
    for (const auto& ix : t->indexes)
        for (const auto& f : ix.fields)
            if (detail::nameKey(f.name) == detail::nameKey(stored))
                raise(err::FieldInIndex, QStringLiteral("%1 (%2)").arg(stored, ix.name));
    atomically(c, [&] {
        c.prepare(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteName(t->name), quoteName(stored)),
                  Access::Schema)
            .run();
    });
}

void Database::renameField(const QString& table, const QString& from, const QString& to)
{
    auto& c = need(conn_);
    auto t = c.requireTable(table);
    const int i = t->fieldIndex(from);
    if (i < 0)
        raise(err::ItemNotFound, from);
    // Changing only the case is allowed: from linha to Linha, the new name finds the field itself,
    // but the keys are equal, so the rename goes on.
    if (t->fieldIndex(to) >= 0 && detail::nameKey(from) != detail::nameKey(to))
        raise(err::FieldExists, to);
    atomically(c, [&] {
        c.prepare(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                      .arg(quoteName(t->name), quoteName(t->fields[size_t(i)].name), quoteName(to)),
                  Access::Schema)
            .run();
    });
}

void Database::dropTable(const QString& table)
{
    auto& c = need(conn_);
    auto t = c.requireTable(table);
    // SQLite drops the table's indexes and triggers along with it, so the primary key's triggers
    // need no statement of their own.
    atomically(c, [&] { c.prepare(QStringLiteral("DROP TABLE %1").arg(quoteName(t->name)), Access::Schema).run(); });
}

bool Database::tableExists(const QString& table) const { return need(conn_).table(table) != nullptr; }

bool Database::fieldExists(const QString& table, const QString& field) const
{
    auto t = need(conn_).table(table);
    return t && t->fieldIndex(field) >= 0;
}

QStringList Database::tables() const { return need(conn_).tableNames(); }

// The list is copied out, so later definition changes do not alter what the caller holds.
std::vector<FieldDef> Database::fields(const QString& table) const { return need(conn_).requireTable(table)->fields; }

FieldDef Database::fieldDef(const QString& table, const QString& field) const
{
    auto t = need(conn_).requireTable(table);
    const int i = t->fieldIndex(field);
    if (i < 0)
        raise(err::ItemNotFound, field);
    return t->fields[size_t(i)];
}

std::vector<IndexDef> Database::indexes(const QString& table) const { return need(conn_).requireTable(table)->indexes; }

// ---------------------------------------------------------------- settings

void Database::setBusyTimeout(int milliseconds) { need(conn_).setBusyTimeout(milliseconds); }
int Database::busyTimeout() const { return need(conn_).busyTimeout(); }

bool Database::checkIntegrity()
{
    auto& c = need(conn_);
    try {
        detail::Stmt st = c.prepare(QByteArrayLiteral("PRAGMA integrity_check"), Access::Read);
        // A sound file gives exactly one row, "ok". No row, another text or a second row counts as
        // a failure.
        return st.step() && st.column(0, FieldType::Text).toString() == QLatin1String("ok") && !st.step();
    } catch (const Error& e) {
        // Damage that stops the check itself is also an answer, false. Other errors, such as a
        // lock, say nothing about the file's condition and go on to the caller.
        if (e.number() == err::DatabaseDamaged)
            return false;
        throw;
    }
}

void Database::probeForDamage()
{
    auto& c = need(conn_);
    // Each table's columns and each index's columns, in the engine's order.
    struct IndexColumns {
        QString name;
        QStringList columns;
    };
    struct TableColumns {
        QString name;
        QStringList columns;
        std::vector<IndexColumns> indices;
    };
    std::vector<TableColumns> tables;
    // Where each table stands in the list, so that the index rows read later find their table
    // without a search.
    QHash<QString, std::size_t> position;
    {
        // Gives one row per column. The order by cid makes the last name added the last stored
        // column, which the reads below depend on; tables named sqlite_ are the engine's own and
        // are left out.
        detail::Stmt st = c.prepare(QByteArrayLiteral("SELECT m.tbl_name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                                      "WHERE m.type = 'table' AND substr(m.name, 1, 7) <> 'sqlite_' "
                                                      "ORDER BY m.rowid, p.cid"),
                                    Access::Read);
        while (st.step()) {
            const QString table = st.column(0, FieldType::Text).toString();
            if (!position.contains(table)) {
                position.insert(table, tables.size());
                tables.push_back({table, {}, {}});
            }
            tables[position.value(table)].columns << st.column(1, FieldType::Text).toString();
        }
    }
    {
        detail::Stmt st = c.prepare(QByteArrayLiteral("SELECT m.tbl_name, m.name, p.name FROM sqlite_master m, pragma_index_info(m.name) p "
                                                      "WHERE m.type = 'index' AND substr(m.name, 1, 7) <> 'sqlite_' "
                                                      "ORDER BY m.rowid, p.seqno"),
                                    Access::Read);
        while (st.step()) {
            const auto t = position.constFind(st.column(0, FieldType::Text).toString());
            // The index belongs to a table that the first statement did not list.
            if (t == position.constEnd())
                continue;
            auto& indices = tables[*t].indices;
            const QString name = st.column(1, FieldType::Text).toString();
            // Rows of one index come together, in key order, so a change of name starts a new
            // entry: X/A, X/B, Y/C gives X with A and B, then Y with C.
            if (indices.empty() || indices.back().name != name)
                indices.push_back({name, {}});
            indices.back().columns << st.column(2, FieldType::Text).toString();
        }
    }
    // One statement per table reads the first and the last entry of the
    // table and of each of its indexes, as whole rows are read: for the
    // table, its last column (the record to its end, overflow pages
    // included); through an index, the last column the index does not hold
    // (the index entry, then the table's row as far as a row read through
    // the index goes).
    for (const TableColumns& t : tables) {
        if (t.columns.isEmpty())
            continue;
        const QString table = quoteName(t.name);
        QStringList reads;
        // The direction must follow every column, not just the last. For columns A and B the two
        // reads end in ORDER BY A ASC, B ASC and ORDER BY A DESC, B DESC, each with LIMIT 1.
        auto firstAndLast = [&](const QString& column, const QString& from, const QStringList& order) {
            for (const char* direction : {" ASC", " DESC"})
                reads << QStringLiteral("(SELECT %1 FROM %2 ORDER BY %3%4 LIMIT 1)")
                                .arg(column, from, order.join(QLatin1String(direction) + QStringLiteral(", ")),
                                     QLatin1String(direction));
        };
        firstAndLast(quoteName(t.columns.back()), table, {QStringLiteral("rowid")});
        for (const IndexColumns& ix : t.indices) {
            // Stands when the index holds all the table's columns; there is then no column that
            // would force a visit to the row.
            QString column = t.columns.back();
            // Searched from the end, to reach as far into the row as possible. With columns A, B,
            // C, an index on C reads B and an index on A reads C.
            for (auto it = t.columns.crbegin(); it != t.columns.crend(); ++it)
                if (!ix.columns.contains(*it, Qt::CaseInsensitive)) {
                    column = *it;
                    break;
                }
            QStringList order;
            for (const QString& col : ix.columns)
                order << quoteName(col);
            // INDEXED BY makes SQLite use this index or refuse the statement; otherwise it could
            // choose another path and leave the index unread.
            firstAndLast(quoteName(column), table + QStringLiteral(" INDEXED BY ") + quoteName(ix.name), order);
        }
        // The values are not looked at: only an error in reading them matters. A table with two
        // indexes makes six subqueries, and an empty table gives Nulls, which is no error.
        c.prepare(QStringLiteral("SELECT ") + reads.join(QStringLiteral(", ")), Access::Read).run();
    }
}

} // namespace data
