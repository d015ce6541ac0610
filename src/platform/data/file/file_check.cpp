// The check of a whole database file: its header read with plain reads,
// then its pages, trees and rows read here beside the engine's own checks,
// spread over several threads.

#include "platform/data/file/file_check.h"

#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/engine_files.h"
#include "platform/data/error.h"
#include "platform/data/file/batched_files.h"
#include "platform/data/file/page_check.h"
#include "platform/data/file/raw_connection.h"
#include "platform/data/file/record_fields.h"
#include "platform/data/file/row_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace data {

namespace {

using detail::EngineFile;
using detail::batchedVfs;
using detail::twoBytes;
using detail::fourBytes;
using detail::TreeReader;
using detail::Pages;
using detail::PageUse;
using detail::Field;
using detail::IndexCollation;
using detail::FieldValue;
using detail::compareValues;
using detail::isInteger;
using detail::isNull;
using detail::hashOf;
using detail::hashOfInteger;
using detail::integerOf;
using detail::sameBytes;
using detail::mixHash;
using detail::splitRecord;
using detail::valueOf;
using detail::ColumnRule;
using detail::Verdict;
using detail::judge;
using detail::RawConnection;
using detail::columnText;
using detail::columnOf;

// The header of a database file read with plain reads: 0 when the file is
// one of ours whose size is at least the page size times the page count the
// header records (exactly, where the engine counts the pages from the
// file's length), else the error number for it. `wal`, when given, tells
// whether the file is in WAL mode.
int checkHeader(const QString& path, QString& reason, bool* wal = nullptr, const QString& shownAs = {})
{
    // Read through the engine's file system: a file of this process's
    // handles keeps its locks.
    const QString& shown = shownAs.isEmpty() ? path : shownAs;
    EngineFile dbFile(QFile::encodeName(path));
    if (!dbFile.isOpen()) {
        reason = shown;
        return err::FileNotFound;
    }
    unsigned char h[100];
    const bool readOk = dbFile.readAt(h, int(sizeof h), 0);
    sqlite3_int64 bytes = 0;
    const bool sized = dbFile.fileSize(bytes);
    if (!readOk || std::memcmp(h, "SQLite format 3", 16) != 0
        || fourBytes(h + 68) != quint32(detail::kApplicationId)) {
        reason = shown;
        return err::UnrecognizedFormat;
    }
    const quint32 page = twoBytes(h + 16) == 1 ? 65536 : twoBytes(h + 16);
    // The page count is valid only when written by the same change as the
    // change counter, and not 0; else, as for a file last written by an
    // older library, the engine counts the pages from the file's length,
    // which must then be whole pages.
    const quint32 pages = fourBytes(h + 28);
    const bool counted = fourBytes(h + 92) == fourBytes(h + 24) && pages > 0;
    const qint64 expected = counted                           ? qint64(page) * qint64(pages)
                            : page > 0 && qint64(bytes) % page == 0 ? qint64(bytes)
                                                                    : -1;
    // Bytes after the last page a valid count names are never read by the
    // engine, and pass as it passes them.
    if (!sized || bytes <= 0 || (counted ? qint64(bytes) < expected : qint64(bytes) != expected)) {
        reason = counted ? QStringLiteral("%1: %2 bytes, o cabeçalho pede %3").arg(shown).arg(qint64(bytes)).arg(expected)
                         : QStringLiteral("%1: %2 bytes, que não são páginas inteiras de %3 bytes")
                               .arg(shown).arg(qint64(bytes)).arg(page);
        return err::DatabaseDamaged;
    }
    // Incremental vacuum needs the pointer map of auto-vacuum: the engine's
    // full check refuses a file that asks for one without the other.
    if (fourBytes(h + 52) == 0 && fourBytes(h + 64) != 0) {
        reason = QStringLiteral("%1: vácuo incremental sem mapa de páginas").arg(shown);
        return err::DatabaseDamaged;
    }
    if (wal)
        *wal = h[18] == 2 || h[19] == 2;
    return 0;
}

// ---- The check of a whole file, spread over several threads ----
//
// The reference is the engine's full consistency check as a connection
// that may write makes it, with this layer's collations and functions:
// only such a connection parses every CREATE whole (a CHECK constraint's
// text among them) and reads the CHECK constraints at all. It is its quick
// check (the structure of every tree, every page of the file used exactly
// once, the freelist, and on every row the NOT NULL and CHECK constraints
// and the column-type rule: no number in a TEXT column, no text that reads
// as a number in a numeric one) plus, for each row of each table, a
// look-up of the row's entry in each index by the index's order (so an
// index out of order fails), a look at the entry after it in a unique
// index, and the number of entries of each index against the rows. Every
// connection of the check here may write (the file checked is a private
// copy; none of its statements writes); opening the file on one loads its
// schema as such a connection parses it. The rules of the rows of a table
// this layer made (its CREATE text, byte for byte, the layer's own for its
// columns) are read on the walk of its tree, each value of each record
// held to the rules columnDefinition() writes for its column with the
// engine's meaning of each (row_rules.h); a value whose rules that leaves
// to the engine, and every other table, gets the engine's quick check of
// the table, the tables spread over the threads. Beside them every tree
// of the file is walked from its root on the pages themselves, and each
// page is read and checked once: its structure, and its use by exactly one
// tree, overflow chain or the freelist (TreeReader, PageUse),
// and each row's record; a file whose pages the walks cannot account for
// (text not in UTF-8, pointer-map pages) gets the engine's check of the
// whole file. The indexes are checked by
// walking instead of looking up: each index's
// tree is read whole from the file's pages in its own order (which passes
// through every entry of its tree, those of the inner pages too), each
// entry must come strictly after
// the one before it in the index's collations and directions (a unique
// index's key never twice, unless a column is Null), and the entries, as
// values with their row ids, must be the table's rows exactly: as many,
// with the same two 64-bit sums of a hash of each (a row the index lacks,
// holds twice or holds with another value or row id changes them). An index
// ordered throughout and holding exactly the table's rows is one in which
// every look-up finds its row. The table's side is its tree read whole
// from the pages too, or, when a row needs a column's default value, which
// only the engine knows, by statements in runs of row ids shared among the
// threads. A table with an index this cannot read so
// (an expression, a WHERE clause, no row id, a collation not known here)
// gets the engine's own check of that table and its indexes, and so does a
// table where a walk meets a value the engine finds in an index otherwise
// than it reads it: a real that is not a number (read as Null, found as
// Null only where the entry holds Null) in an index entry or an indexed
// column, a field of a reserved type (read as Null) in an entry or a row.

// Row ids per run of a table's rows.
constexpr qint64 kRowsPerTask = 32768;

QByteArray identifier(const QByteArray& name)
{
    return detail::quoteName(QString::fromUtf8(name)).toUtf8();
}


struct IndexColumn {
    IndexCollation collation;
    bool descending;
    int position;   // in the table's reading, after the row id
};

struct CheckedIndex {
    QByteArray sql;   // the index read whole in its order: key columns, then row id
    bool unique;
    std::vector<IndexColumn> indexColumns;
    quint32 root = 0;   // the index's root page
};

// A column of a table that its indexes hold, as its rows store it.
struct TableField {
    int field;             // its place in the row's record
    bool nullDefault;      // a record too short to hold it holds Null there
};

// A table whose indexes are checked against its rows.
struct CheckedTable {
    QByteArray name;
    std::vector<CheckedIndex> indices;
    std::vector<TableField> fields;   // one per column its indexes hold, in their reading's order
    quint32 root = 0;                 // the table's root page; 0: its rows are read by statements
    QByteArray rowsSql;               // the statement that reads a run of its rows
    // The rules of its rows, one a column, when they are read here on the
    // walk of its tree (tableRules()); else the engine checks them.
    std::vector<ColumnRule> rules;
};

// The two sums of the hashes of an index's entries or of a table's rows.
struct Sums {
    quint64 a = 0, b = 0;
    qint64 entries = 0;
};

// One part of the check. `Ok`: the engine's own check, sound when its
// first row says "ok". `Rows`: a run of a table's rows (row ids ?1 to ?2)
// read by a statement, summed as the entries of each of its indexes.
// `Index`: one index's tree read whole from the file's pages, sound when
// ordered, summed. `Tree`: a tree read from the pages for its structure
// alone (`root`; a table's when `treeKind` is 1, an index's when 0,
// either as its root page says when -1). `Table`: one table's tree read whole from the file's
// pages, summed as the entries of each of its indexes; `unsupported` when a
// row needs what only the engine knows (a column's default value), and the
// table's rows are then read by statements instead; `engineRules` when
// a row's value is one whose rules the walk leaves to the engine (judge()),
// which then checks the table's rows. `engineIndexes` (`Index`, `Table`)
// when a key of an index entry or an indexed column of a row, or any field
// of a row, holds a value the engine does not order as it reads it (a real
// that is not a number, read as Null but not found as one; a field of a
// reserved type): the table and its indexes then get the engine's own check
// (integrity_check(T)) in place of the order and the sums read here.
struct CheckTask {
    enum Kind { Ok, Rows, Index, Table, Tree } type;
    QByteArray sql;
    int table = -1;
    int index = -1;
    qint64 from = 0, upTo = 0;
    std::vector<Sums> sums;   // one per index of the table (`Index`: one)
    bool unsupported = false;
    bool engineRules = false;
    bool engineIndexes = false;
    quint32 root = 0;
    int treeKind = -1;

    CheckTask(Kind t, QByteArray s, int n = -1, int k = -1, qint64 startAt = 0, qint64 stop = 0)
        : type(t), sql(std::move(s)), table(n), index(k), from(startAt), upTo(stop)
    {
    }
};

// Adds the entry made of `n` values, the k-th of which has the hash
// `hashes[position(k)]`, then the row id `id`, to `sums`. Each value's
// hash is weighed by an odd number of its own place in the entry (the same
// values in other places make another entry), and the entry's hash mixed
// once.
template <class Position>
inline void addEntry(Sums& sums, const quint64* hashes, size_t n, Position position, qint64 id)
{
    quint64 h = 0x6a09e667f3bcc909ULL;
    quint64 weight = 0x9e3779b97f4a7c15ULL;
    for (size_t k = 0; k < n; ++k) {
        h += hashes[position(k)] * weight;
        weight += 0xbf58476d1ce4e5b8ULL;   // even: the weights stay odd
    }
    h = mixHash(h + quint64(id) * weight);
    sums.a += h;
    sums.b += mixHash(h ^ 0x9e3779b97f4a7c15ULL);
    ++sums.entries;
}

// The same, the values' hashes at `positions` in `hashes`.
inline void addEntry(Sums& sums, const std::vector<quint64>& hashes, const std::vector<int>& positions, qint64 id)
{
    const int* const p = positions.data();
    addEntry(sums, hashes.data(), positions.size(), [p](size_t k) { return size_t(p[k]); }, id);
}

// ---- Trees read straight from the file's pages ----
//
// The agreement of each index with its table is checked on the bytes of
// the pages themselves: each tree is walked from its root in its order,
// every cell of every page of it (an index's inner pages hold entries too),
// with the parts of a cell that did not fit its page gathered from its
// overflow pages, and each record decoded as the engine decodes it. Any
// page, cell or record that does not fit where it says it is fails the
// check.

// An index's tree read whole in its order: every entry after the one
// before it in the index's collations and directions (a unique index's key
// never twice, unless a column of it is Null), each entry of exactly its
// key's values and a row id, summed. `byEngine` when an entry holds a
// value the engine orders otherwise than it reads it (a real that is not a
// number, a reserved type): the order is then the engine's to judge, and
// the walk goes on for the structure of the tree.
// `N`: the index's key columns when known here (the loops over them are
// then laid out whole), 0 when as many as the index has.
template <int N>
bool checkIndexOf(const Pages& pages, const CheckedIndex& index, Sums& sums, bool& byEngine)
{
    const int n = N > 0 ? N : int(index.indexColumns.size());
    const IndexColumn* const indexColumns = index.indexColumns.data();
    const bool unique = index.unique;
    // The fields of the entry before this one are still where it was
    // read: TreeReader::walk() keeps it.
    std::vector<Field> fields(2 * (size_t(n) + 1));
    Field* current = fields.data();
    Field* previous = current + n + 1;
    std::vector<quint64> entryHashes(static_cast<size_t>(n));
    quint64* const hashes = entryHashes.data();
    // The integers of the two entries' fields that hold one, as read once.
    std::vector<qint64> integers(2 * static_cast<size_t>(n));
    qint64* currentIntegers = integers.data();
    qint64* previousIntegers = currentIntegers + n;
    qint64 previousId = 0;
    bool firstEntry = true;
    bool outOfOrder = false;
    bool odd = false;   // a value that leaves the order to the engine
    const auto entry = [&](qint64, std::string_view record) {
        int readCount = 0;
        if (!splitRecord(record, n + 1, current, readCount, &odd) || readCount != n + 1
            || !isInteger(current[n].type))
            return false;
        const qint64 id = integerOf(current[n]);
        for (int k = 0; k < n; ++k) {
            if (isInteger(current[k].type)) {
                currentIntegers[k] = integerOf(current[k]);
                hashes[k] = hashOfInteger(currentIntegers[k]);
            } else {
                hashes[k] = hashOf(current[k]);
                // Read as Null, not of the type of Null: a NaN.
                odd |= hashes[k] == detail::kNullHash && current[k].type != 0;
            }
        }
        addEntry(sums, hashes, size_t(n), [](size_t k) { return k; }, id);
        // A column that is Null matters only to a unique index.
        bool hasNull = false;
        for (int k = 0; k < n && unique && !hasNull; ++k)
            hasNull = isNull(current[k]);
        if (!firstEntry) {
            // The order is that of the first field whose value differs
            // from the entry before's.
            int order = 0;
            for (int k = 0; k < n && order == 0; ++k) {
                const Field& a = current[k];
                const Field& b = previous[k];
                if (isInteger(a.type) && isInteger(b.type)) {
                    // Two integers are in the same order in every collation.
                    const qint64 x = currentIntegers[k], y = previousIntegers[k];
                    order = x < y ? -1 : x > y;
                } else if (!sameBytes(a, b)) {
                    order = compareValues(valueOf(a), valueOf(b), indexColumns[k].collation);
                }
                if (indexColumns[k].descending)
                    order = -order;
            }
            // An entry after the one before it; in a unique index, with
            // another key unless a column of it is Null.
            outOfOrder = outOfOrder || !(order > 0 || (order == 0 && !(unique && !hasNull) && id > previousId));
        }
        firstEntry = false;
        previousId = id;
        std::swap(current, previous);
        std::swap(currentIntegers, previousIntegers);
        // An entry out of order fails the walk, unless a value met so far
        // leaves the order to the engine.
        return !outOfOrder || odd;
    };
    TreeReader reader(pages);
    const bool walked = reader.walk(index.root, false, entry);
    byEngine = odd;
    return walked;
}

bool checkIndex(const Pages& pages, const CheckedIndex& index, Sums& sums, bool& byEngine)
{
    // Nearly every index has one, two or three key columns.
    switch (index.indexColumns.size()) {
    case 1:
        return checkIndexOf<1>(pages, index, sums, byEngine);
    case 2:
        return checkIndexOf<2>(pages, index, sums, byEngine);
    case 3:
        return checkIndexOf<3>(pages, index, sums, byEngine);
    default:
        return checkIndexOf<0>(pages, index, sums, byEngine);
    }
}

// A table's tree read whole, each row summed as the entry of each of its
// indexes and, when the table's rules are read here, each of its values
// held to its column's rules; false at the first fault, a rule broken
// among them. `unsupported` when a row is too short to hold a column of an
// index whose default only the engine knows: the sums are then left, and
// the walk goes on for the rest. `engineRules` when a value's rules are
// left to the engine (judge()); `engineIndexes` when a row holds a field of
// a reserved type, or an indexed column a real that is not a number: the
// engine then checks the table and its indexes.
bool checkTable(const Pages& pages, const CheckedTable& table, std::vector<Sums>& sums, bool& unsupported,
                bool& engineRules, bool& engineIndexes)
{
    // The fields a row's record is split into, and those it must hold for
    // the sums: a row with fewer lacks a column of an index whose default
    // only the engine knows.
    int fieldCount = 0, whole = 0;
    for (const TableField& c : table.fields) {
        fieldCount = std::max(fieldCount, c.field + 1);
        if (!c.nullDefault)
            whole = std::max(whole, c.field + 1);
    }
    const int nRules = int(table.rules.size());
    fieldCount = std::max(fieldCount, nRules);
    const ColumnRule* const rules = table.rules.data();
    // The key columns of every index, one index after the other, and where
    // each index's start.
    std::vector<int> positions;
    std::vector<size_t> starts{0};
    for (const CheckedIndex& index : table.indices) {
        for (const IndexColumn& c : index.indexColumns)
            positions.push_back(c.position);
        starts.push_back(positions.size());
    }
    sums.assign(table.indices.size(), {});
    std::vector<Field> parts(static_cast<size_t>(fieldCount));
    std::vector<quint64> hashes(table.fields.size() + 1);
    Field* const p = parts.data();
    quint64* const h = hashes.data();
    const TableField* const indexColumns = table.fields.data();
    const size_t nColumns = table.fields.size();
    const int* const keys = positions.data();
    const size_t* const startAt = starts.data();
    const size_t nIndexes = table.indices.size();
    Sums* const sum = sums.data();
    unsupported = false;
    engineRules = false;
    engineIndexes = false;
    const auto entry = [&](qint64 id, std::string_view record) {
        int fields = 0;
        bool reserved = false;
        if (!splitRecord(record, fieldCount, p, fields, &reserved))
            return false;
        engineIndexes = engineIndexes || reserved;
        // A column past the record's last field holds its default, which
        // keeps its rules: Null, or the 0 of a column of yes or no. A row
        // with a reserved type is the engine's to judge whole.
        for (int k = 0, upTo = reserved ? 0 : std::min(fields, nRules); k < upTo; ++k) {
            const Verdict v = judge(rules[k], p[k]);
            if (v == Verdict::Fail)
                return false;
            engineRules = engineRules || v == Verdict::ByEngine;
        }
        if (unsupported)
            return true;
        if (fields < whole) {
            unsupported = true;
            return true;
        }
        for (size_t k = 0; k < nColumns; ++k) {
            const Field& f = p[indexColumns[k].field];
            h[k + 1] = hashOf(f);
            // Read as Null, not of the type of Null: a NaN.
            engineIndexes |= h[k + 1] == detail::kNullHash && f.type != 0;
        }
        for (size_t k = 0; k < nIndexes; ++k) {
            const int* const key = keys + startAt[k];
            addEntry(sum[k], h, startAt[k + 1] - startAt[k], [key](size_t j) { return size_t(key[j]); }, id);
        }
        return true;
    };
    TreeReader reader(pages);
    return reader.walk(table.root, true, entry);
}

// A tree whose entries this check leaves to the engine, or that holds
// the schema, read whole for its structure, each record well formed; its
// kind is `table` unless `byRoot`, when its root page says it.
bool checkTree(const Pages& pages, quint32 root, bool table, bool byRoot)
{
    // A field of a reserved type is read by the engine as Null.
    const auto entry = [&](qint64, std::string_view record) {
        int fields = 0;
        bool reserved = false;
        return splitRecord(record, 0, nullptr, fields, &reserved);
    };
    TreeReader reader(pages);
    return (!byRoot || reader.rootKind(root, table)) && reader.walk(root, table, entry);
}

bool runTask(sqlite3* db, const Pages& pages, CheckTask& t,
             const std::vector<CheckedTable>& tables)
{
    if (t.type == CheckTask::Index) {
        t.sums.assign(1, {});
        return checkIndex(pages, tables[size_t(t.table)].indices[size_t(t.index)], t.sums[0], t.engineIndexes);
    }
    if (t.type == CheckTask::Table)
        return checkTable(pages, tables[size_t(t.table)], t.sums, t.unsupported, t.engineRules, t.engineIndexes);
    if (t.type == CheckTask::Tree)
        return checkTree(pages, t.root, t.treeKind == 1, t.treeKind < 0);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, t.sql.constData(), int(t.sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    int rc = SQLITE_ROW;
    bool sound = true;
    if (t.type == CheckTask::Ok) {
        rc = sqlite3_step(st);
        sound = rc == SQLITE_ROW && columnText(st, 0) == "ok";
        rc = SQLITE_DONE;
    } else {
        const std::vector<CheckedIndex>& indices = tables[size_t(t.table)].indices;
        std::vector<std::vector<int>> positions(indices.size());
        for (size_t k = 0; k < indices.size(); ++k)
            for (const IndexColumn& c : indices[k].indexColumns)
                positions[k].push_back(c.position);
        t.sums.assign(indices.size(), {});
        const int indexColumns = sqlite3_column_count(st);
        std::vector<quint64> hashes(static_cast<size_t>(indexColumns));
        sqlite3_bind_int64(st, 1, t.from);
        sqlite3_bind_int64(st, 2, t.upTo);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 1; c < indexColumns; ++c)
                hashes[size_t(c)] = FieldValue::fromColumn(st, c).hash();
            const qint64 id = sqlite3_column_int64(st, 0);
            for (size_t k = 0; k < indices.size(); ++k)
                addEntry(t.sums[k], hashes, positions[k], id);
        }
    }
    sqlite3_finalize(st);
    return sound && rc == SQLITE_DONE;
}

// True when `column` of `table` is the table's row id under another name
// (a column declared INTEGER PRIMARY KEY): the engine reads it from the row
// id, never from where an index stores it.
bool isRowidAlias(sqlite3* db, const QByteArray& table, const QByteArray& column)
{
    QList<QByteArray> statements;
    const QByteArray sql = "EXPLAIN SELECT " + identifier(column) + " FROM " + identifier(table) + " NOT INDEXED";
    return !columnOf(db, sql, statements, 1) || statements.contains("Rowid");
}

// The root page of the tree named `name` in the schema; 0 when none is
// found.
quint32 rootOf(sqlite3* db, const QByteArray& name)
{
    sqlite3_stmt* st = nullptr;
    qint64 root = 0;
    if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        root = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return root > 0 && root <= qint64(0xFFFFFFFF) ? quint32(root) : 0;
}

// How an index of `table` is read and ordered, its key columns added to
// `tableColumns` (the table's reading); false when it is not one this
// reads so. An index that holds the row id's column as a key is not: read
// through the index, that column comes from the entry's row id, so what
// the entry stores for it would go unseen; the engine's own check of the
// table compares it.
bool checkedIndex(sqlite3* db, const QByteArray& table, const QByteArray& name, bool unique,
                  QList<QByteArray>& tableColumns, CheckedIndex& index)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray xinfo = "PRAGMA index_xinfo(" + identifier(name) + ")";
    if (sqlite3_prepare_v2(db, xinfo.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    bool common = true;
    QByteArray columnList;
    index.unique = unique;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int cid = sqlite3_column_int(st, 1);
        const bool key = sqlite3_column_int(st, 5) != 0;
        if (!key || cid < 0) {
            common = common && !key && cid == -1;   // past the key, only the row id
            continue;
        }
        const QByteArray column = columnText(st, 2);
        if (isRowidAlias(db, table, column))
            common = false;
        const QByteArray collation = columnText(st, 4).toUpper();
        IndexColumn c{IndexCollation::Binary, sqlite3_column_int(st, 3) != 0, 0};
        if (collation == "NOCASE")
            c.collation = IndexCollation::NoCase;
        else if (collation == "RTRIM")
            c.collation = IndexCollation::NoBlanks;
        else if (collation == QByteArray(kCollationName).toUpper())
            c.collation = IndexCollation::PtBr;
        else if (collation != "BINARY")
            common = false;
        if (!tableColumns.contains(column))
            tableColumns << column;
        c.position = 1 + int(tableColumns.indexOf(column));
        index.indexColumns.push_back(c);
        columnList += identifier(column) + ", ";
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || !common || index.indexColumns.empty())
        return false;
    index.sql = "SELECT " + columnList + "rowid FROM " + identifier(table) + " INDEXED BY " + identifier(name);
    index.root = rootOf(db, name);
    // The plan must read the index alone, whole, in its own order.
    QList<QByteArray> planSteps;
    return index.root != 0 && columnOf(db, "EXPLAIN QUERY PLAN " + index.sql, planSteps, 3) && planSteps.size() == 1
           && planSteps[0] == "SCAN " + table + " USING COVERING INDEX " + name;
}

// Where each column of `indexColumns` is in the records of `table`'s rows,
// into `fields`; false when a column is not stored where its number says
// (a table with generated or hidden columns) or is not found.
bool tableFields(sqlite3* db, const QByteArray& table, const QList<QByteArray>& indexColumns,
                 std::vector<TableField>& fields)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray xinfo = "PRAGMA table_xinfo(" + identifier(table) + ")";
    if (sqlite3_prepare_v2(db, xinfo.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    fields.assign(size_t(indexColumns.size()), {-1, true});
    bool stored = true;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        stored = stored && sqlite3_column_int(st, 6) == 0;
        const qsizetype k = indexColumns.indexOf(columnText(st, 1));
        if (k >= 0)
            fields[size_t(k)] = {sqlite3_column_int(st, 0), sqlite3_column_type(st, 4) == SQLITE_NULL};
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE && stored
           && std::all_of(fields.begin(), fields.end(), [](const TableField& c) { return c.field >= 0; });
}

// The statements that read the rows of table `n` in runs of row ids, each
// summed as the entries of its indexes; false when its bounds cannot be
// read.
bool rowTasks(sqlite3* db, const CheckedTable& table, int n, std::vector<CheckTask>& tasks)
{
    const QByteArray t = identifier(table.name);
    QList<QByteArray> bounds;
    if (!columnOf(db, "SELECT min(rowid) FROM " + t, bounds) || !columnOf(db, "SELECT max(rowid) FROM " + t, bounds))
        return false;
    if (bounds.value(0).isEmpty())
        return true;   // no rows: the indexes must hold no entry
    const qint64 least = bounds[0].toLongLong();
    const qint64 greatest = bounds[1].toLongLong();
    for (quint64 round = 0;; ++round) {
        const quint64 startAt = quint64(least) + round * quint64(kRowsPerTask);
        const quint64 left = quint64(greatest) - startAt;
        const qint64 stop = left < quint64(kRowsPerTask) ? greatest : qint64(startAt + quint64(kRowsPerTask) - 1);
        tasks.push_back({CheckTask::Rows, table.rowsSql, n, -1, qint64(startAt), stop});
        if (left < quint64(kRowsPerTask))
            return true;
    }
}

// The engine's quick check of table `table` alone.
QByteArray quickCheckOf(const QByteArray& table)
{
    return "PRAGMA quick_check(" + identifier(table) + ")";
}

// The engine's full check of table `table` and its indexes alone.
QByteArray integrityCheckOf(const QByteArray& table)
{
    return "PRAGMA integrity_check(" + identifier(table) + ")";
}

// The parts of the check of the file open on `db` as the engine's full
// check does, and how each table's indexes are read; false when the list
// of the tables cannot be read (a damaged file, or a schema that a
// connection that may write cannot parse). The engine checks the whole
// file itself (`countPages` false) when the page walks cannot account
// for every page: a file whose text is not UTF-8 or that keeps pointer-map
// pages; otherwise every tree of the file is walked from its root by the
// parts, and its pages counted, and the rules of each table's rows are
// read on the walk of its tree when the table is one this layer made, else
// the table gets the engine's quick check of that table for them.
bool checkTasks(sqlite3* db, std::vector<CheckTask>& tasks,
                std::vector<CheckedTable>& checkedTables, bool& countPages)
{
    QList<QByteArray> encoding, vacuum;
    countPages = false;
    if (!columnOf(db, "PRAGMA encoding", encoding) || !columnOf(db, "PRAGMA auto_vacuum", vacuum))
        return false;
    if (encoding.value(0) != "UTF-8") {
        // The order of text here is that of UTF-8.
        tasks.push_back({CheckTask::Ok, "PRAGMA integrity_check(1)"});
        return true;
    }
    countPages = vacuum.value(0) == "0";
    if (!countPages)
        tasks.push_back({CheckTask::Ok, "PRAGMA quick_check(1)"});
    QList<QByteArray> tables;
    if (!columnOf(db, "SELECT name FROM sqlite_master WHERE type = 'table'", tables))
        return false;
    checkedTables.resize(size_t(tables.size()));
    for (int n = 0; n < tables.size(); ++n) {
        CheckedTable& table = checkedTables[size_t(n)];
        table.name = tables[n];
        const QByteArray t = identifier(tables[n]);
        QList<QByteArray> indexNames, uniqueFlags, partials;
        const QByteArray indexList = "PRAGMA index_list(" + t + ")";
        if (!columnOf(db, indexList, indexNames, 1) || !columnOf(db, indexList, uniqueFlags, 2)
            || !columnOf(db, indexList, partials, 4))
            return false;
        std::vector<CheckedIndex>& indices = table.indices;
        QList<QByteArray> indexColumns;
        bool allRead = true;
        for (int k = 0; k < indexNames.size() && allRead; ++k) {
            indices.emplace_back();
            allRead = partials.value(k) == "0"
                      && checkedIndex(db, tables[n], indexNames[k], uniqueFlags.value(k) == "1", indexColumns,
                                      indices.back());
        }
        table.rowsSql = "SELECT rowid";
        for (const QByteArray& c : indexColumns)
            table.rowsSql += ", " + identifier(c);
        table.rowsSql += " FROM " + t + " NOT INDEXED WHERE rowid BETWEEN ?1 AND ?2";
        if (rootOf(db, tables[n]) == 0)
            continue;   // a virtual table: no tree of its own
        if (!allRead) {
            indices.clear();
            tasks.push_back({CheckTask::Ok, integrityCheckOf(tables[n])});
            continue;
        }
        // A table whose rows store its columns where their numbers say is
        // read from its pages; another by statements.
        table.root = tableFields(db, tables[n], indexColumns, table.fields) ? rootOf(db, tables[n]) : 0;
        // The rules of its rows: on the walk of its pages when the table
        // is one this layer made, as its CREATE text says byte for byte;
        // else the engine's quick check of the table (the whole file's has
        // them when its pages are not counted here).
        if (countPages && (table.root == 0 || !detail::tableRules(db, tables[n], table.rules)))
            tasks.push_back({CheckTask::Ok, quickCheckOf(tables[n])});
        for (int k = 0; k < int(indices.size()); ++k)
            tasks.push_back({CheckTask::Index, {}, n, k});
        if (table.root != 0)
            tasks.push_back({CheckTask::Table, {}, n});
        else if (!indices.empty() && !rowTasks(db, table, n, tasks))
            return false;
    }
    if (!countPages)
        return true;
    // Every other tree of the file, the schema's own among them, is read
    // for its structure.
    std::vector<quint32> readRoots;
    for (const CheckedTable& table : checkedTables) {
        readRoots.push_back(table.root);
        for (const CheckedIndex& index : table.indices)
            readRoots.push_back(index.root);
    }
    tasks.push_back({CheckTask::Tree, {}});
    tasks.back().root = 1;
    tasks.back().treeKind = 1;
    QList<QByteArray> roots, types;
    if (!columnOf(db, "SELECT rootpage FROM sqlite_master WHERE rootpage IS NOT 0 AND type IN ('table', 'index')", roots)
        || !columnOf(db, "SELECT type FROM sqlite_master WHERE rootpage IS NOT 0 AND type IN ('table', 'index')", types)
        || roots.size() != types.size())
        return false;
    for (qsizetype k = 0; k < roots.size(); ++k) {
        bool isNumber = false;
        const qint64 root = roots[k].toLongLong(&isNumber);
        if (!isNumber || root < 1 || root > qint64(0xFFFFFFFF))
            return false;
        // Each tree read by the parts above stands for one line of the
        // schema: another line naming its root has its own walk.
        if (const auto found = std::find(readRoots.begin(), readRoots.end(), quint32(root)); found != readRoots.end()) {
            readRoots.erase(found);
            continue;
        }
        tasks.push_back({CheckTask::Tree, {}});
        tasks.back().root = quint32(root);
        tasks.back().treeKind = types[k] == "index" ? 0 : -1;
    }
    return true;
}

// True when the entries of each index are the rows of its table: as many,
// with the same sums; a table marked in `byEngine` is the engine's to check.
bool sumsMatch(const std::vector<CheckTask>& tasks, const std::vector<CheckedTable>& tables,
               const std::vector<bool>& byEngine)
{
    std::vector<std::vector<Sums>> tableSums(tables.size());
    for (size_t n = 0; n < tables.size(); ++n)
        tableSums[n].resize(tables[n].indices.size());
    for (const CheckTask& t : tasks)
        if (t.type == CheckTask::Rows || (t.type == CheckTask::Table && !t.unsupported))
            for (size_t k = 0; k < t.sums.size(); ++k) {
                Sums& s = tableSums[size_t(t.table)][k];
                s.a += t.sums[k].a;
                s.b += t.sums[k].b;
                s.entries += t.sums[k].entries;
            }
    for (const CheckTask& t : tasks) {
        if (t.type != CheckTask::Index || byEngine[size_t(t.table)])
            continue;
        const Sums& s = tableSums[size_t(t.table)][size_t(t.index)];
        if (t.sums.size() != 1 || t.sums[0].a != s.a || t.sums[0].b != s.b || t.sums[0].entries != s.entries)
            return false;
    }
    return true;
}

// The processors this process may run on (at least 2).
int processors()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : int(std::thread::hardware_concurrency());
    return std::max(2, n);
}

// Opens the file at the URI `f` (uriForCheck()) through the file
// system `vfs` (the copy's), with the layer's collations and functions, for
// the check: as a connection that may write, which alone parses every
// CREATE whole and reads the CHECK constraints, though none of its
// statements may write.
bool openForCheck(RawConnection& rawConn, const QByteArray& f, const char* vfs)
{
    // Each connection of the check is used by one thread at a time: the
    // engine's lock of the connection, taken and released by every call
    // (every value of every row read), would only cost time.
    if (!vfs
        || sqlite3_open_v2(f.constData(), &rawConn.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, vfs)
               != SQLITE_OK)
        return false;
    // The indexes on text are checked in the collation they were built with.
    detail::registerTextFunctions(rawConn.db);
    // Each statement of the check but the engine's own check of a single
    // table reads its pages in one pass, in order: a small cache serves.
    return rawConn.exec("PRAGMA query_only = ON") && rawConn.exec("PRAGMA cache_size = -2048");
}

// The URI that opens the file at `path` for the check: the copy's file
// system reads it ahead as it reads a file opened read-only.
QByteArray uriForCheck(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?" + detail::kReadAhead + "=1";
}

// Reads the bytes reserved at the end of each page from the header of
// the file of `pages`; false when they leave no page to use.
bool reservedBytes(Pages& pages)
{
    EngineFile dbFile(pages.enginePath);
    unsigned char reservedByte = 0;
    const bool readOk = dbFile.readAt(&reservedByte, 1, 20);
    pages.usable = pages.pageSize - reservedByte;
    return readOk && pages.pageSize >= 512 && pages.usable >= 480 && pages.total > 0;
}

// The check of the whole file at `enginePath` (not in WAL mode), its parts
// shared among as many threads as there are processors; false at the
// first fault. `tables` gets the names of the file's tables.
bool checkInParallel(const QString& enginePath, QStringList& tables)
{
    const QByteArray f = uriForCheck(enginePath);
    // The copy's file system is registered here, before any other thread
    // opens the file through it.
    const char* const vfs = batchedVfs();
    RawConnection mainDb;
    if (!openForCheck(mainDb, f, vfs))
        return false;
    std::vector<CheckTask> tasks;
    std::vector<CheckedTable> checkedTables;
    QList<QByteArray> tableNames, pageSizes, total;
    bool countPages = false;
    if (!checkTasks(mainDb.db, tasks, checkedTables, countPages)
        || !columnOf(mainDb.db, "SELECT name FROM sqlite_master WHERE type = 'table'", tableNames)
        || !columnOf(mainDb.db, "PRAGMA page_size", pageSizes) || !columnOf(mainDb.db, "PRAGMA page_count", total))
        return false;
    for (const QByteArray& n : tableNames)
        tables << QString::fromUtf8(n);
    Pages pages;
    pages.enginePath = QFile::encodeName(enginePath);
    pages.pageSize = pageSizes.value(0).toInt();
    pages.total = total.value(0).toUInt();
    if (!reservedBytes(pages))
        return false;
    PageUse pageUse(pages.total, pages.pageSize);
    pages.pageUse = &pageUse;
    std::atomic<size_t> nextTask{0};
    std::atomic<bool> failed{false};
    // Each thread opens a connection of its own for the first part it
    // takes that the engine runs.
    const auto work = [&](RawConnection& rawConn) {
        for (size_t k; !failed.load() && (k = nextTask.fetch_add(1)) < tasks.size();) {
            CheckTask& t = tasks[k];
            const bool byEngine = t.type == CheckTask::Ok || t.type == CheckTask::Rows;
            if ((byEngine && !rawConn.db && !openForCheck(rawConn, f, vfs))
                || !runTask(rawConn.db, pages, t, checkedTables))
                failed = true;
        }
    };
    const auto inParallel = [&] {
        std::vector<std::jthread> others;
        const int n = std::min<int>(processors(), int(tasks.size() - std::min(tasks.size(), nextTask.load())));
        for (int k = 1; k < n; ++k)
            others.emplace_back([&] {
                RawConnection rawConn;
                work(rawConn);
            });
        work(mainDb);
    };
    inParallel();
    // The tables whose rows need the engine are read again by statements,
    // or checked by its quick check, for their sums or their rules; a table
    // with a value the engine orders otherwise than it reads it gets its
    // full check, which finds each row in each index as the engine does.
    const size_t firstTasks = tasks.size();
    std::vector<bool> byEngine(checkedTables.size());
    for (size_t k = 0; k < firstTasks; ++k) {
        const auto n = size_t(tasks[k].table);
        if (tasks[k].engineIndexes && !byEngine[n]) {
            byEngine[n] = true;
            tasks.push_back({CheckTask::Ok, integrityCheckOf(checkedTables[n].name)});
        }
    }
    for (size_t k = 0; k < firstTasks && !failed.load(); ++k) {
        if (tasks[k].type != CheckTask::Table || byEngine[size_t(tasks[k].table)])
            continue;
        // (Copied: the parts added move the list.)
        const int n = tasks[k].table;
        const bool unsupported = tasks[k].unsupported;
        if (tasks[k].engineRules)
            tasks.push_back({CheckTask::Ok, quickCheckOf(checkedTables[size_t(n)].name)});
        if (unsupported && !rowTasks(mainDb.db, checkedTables[size_t(n)], n, tasks))
            failed = true;
    }
    if (!failed.load() && tasks.size() > firstTasks) {
        nextTask = firstTasks;
        inParallel();
    }
    if (failed.load() || !sumsMatch(tasks, checkedTables, byEngine))
        return false;
    // The pages no tree holds are the freelist's, and none is left over.
    EngineFile dbFile(pages.enginePath);
    return !countPages || (pageUse.useFreelist(dbFile, quint32(pages.usable)) && pageUse.allUsed());
}

// The check of the whole file at `enginePath`, in WAL mode, by the engine
// alone, as a connection that may write makes it, through the engine's own
// file system (the copy's keeps no WAL index). The file is read with its
// WAL, if any is beside it; the engine folds the WAL into the file when
// the connection closes, as any connection that writes does. `tables`
// gets the names of the file's tables.
bool checkByEngine(const QString& enginePath, QStringList& tables)
{
    RawConnection rawConn;
    QList<QByteArray> ok, tableNames;
    if (sqlite3_open_v2(QFile::encodeName(enginePath).constData(), &rawConn.db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        return false;
    detail::registerTextFunctions(rawConn.db);
    if (!rawConn.exec("PRAGMA query_only = ON") || !columnOf(rawConn.db, "PRAGMA integrity_check(1)", ok)
        || ok != QList<QByteArray>{"ok"}
        || !columnOf(rawConn.db, "SELECT name FROM sqlite_master WHERE type = 'table'", tableNames))
        return false;
    for (const QByteArray& n : tableNames)
        tables << QString::fromUtf8(n);
    return true;
}

// The first of `requiredTables` missing from `tables` (letters of any
// case), or an empty text.
QString missingTable(const QStringList& tables, const QStringList& requiredTables)
{
    for (const QString& table : requiredTables)
        if (!tables.contains(table, Qt::CaseInsensitive))
            return table;
    return {};
}

} // namespace

FileCheck checkDatabaseFile(const QString& named, const QStringList& requiredTables, const QString& shownAs)
{
    const QString& shown = shownAs.isEmpty() ? named : shownAs;
    // The engine reaches the file through its folder, held while it is
    // checked (the engine opens nothing outside the folders held), by the
    // folder's path as held.
    const QFileInfo info(named);
    const detail::EngineFolder held(core::HeldFolder::forOpening(info.absolutePath()));
    const QString path = held.filePath(info.fileName());
    const QByteArray encoded = QFile::encodeName(path);
    FileCheck c;
    // Looked at as the engine will reach it.
    struct stat st;
    if (!held.folder().isOpen() || detail::statAsEngine(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        c.number = err::UnrecognizedFormat;
        c.detail = shown;
        return c;
    }
    bool wal = false;
    c.number = checkHeader(path, c.detail, &wal, shown);
    if (c.number != 0)
        return c;
    // The check reads the file as a connection that may write: one that
    // cannot would read no CHECK constraint.
    if (detail::accessAsEngine(encoded.constData(), R_OK | W_OK) != 0) {
        c.number = err::CannotOpen;
        c.detail = shown;
        return c;
    }
    QStringList tables;
    const bool intact = wal ? checkByEngine(path, tables) : checkInParallel(path, tables);
    if (!intact) {
        c.number = err::DatabaseDamaged;
        c.detail = shown;
    } else if (const QString missing = missingTable(tables, requiredTables); !missing.isEmpty()) {
        c.number = err::TableNotFound;
        c.detail = missing;
    }
    return c;
}

void requireSoundDatabase(const QString& path, const QStringList& requiredTables)
{
    if (const FileCheck c = checkDatabaseFile(path, requiredTables); !c.sound())
        raise(c.number, c.detail);
}

bool isSoundDatabase(const QString& path, const QStringList& requiredTables)
{
    return checkDatabaseFile(path, requiredTables).sound();
}

} // namespace data
