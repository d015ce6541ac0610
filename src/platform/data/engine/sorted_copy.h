#pragma once

// Internal to the database layer: a forward walk of a private copy of a
// result (sliced_result.cpp) read in its order by one statement that stays
// open from slice to slice, without an index of the copy.

#include "platform/data/cursor.h"
#include "platform/data/schema.h"
#include "platform/data/value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace data::detail {

class Connection;

// Whether two values of a key are alike as the order compares them (or
// more loosely): texts without regard to case or accents, numbers by value.
bool sameKey(const Value& a, const Value& b);

// Called with each private connection a sorted copy opens, before it runs
// anything (tests look at the work done there); nothing by default.
extern void (*sortedCopyOpened)(sqlite3* db);

// How a copy is laid out and read.
struct CopyLayout {
    QString schema;        // the database attached for it alone, unquoted
    QString table;         // its table, unquoted
    QString columns;       // its columns, declared (c0.., j0.., k0..)
    QString order;         // its order: its keys, which tell every row apart
    QString alias;         // the name its reads give it, quoted
    QStringList select;    // each column of the result: a column of the copy ("<alias>.c0 AS name") or a looked-up one
    QString lookUps;       // the joins that look those up in the file, by the copy's "j" columns
    QStringList keyColumns;   // its keys' columns, in the order's ("<alias>.k0", ..., or a key leading them)
    int keys = 0;          // how many
    qint64 lookUpsAtMost = 0;   // the most rows the tables looked up may hold together
};

// The copy's rows in the order of its keys, read by one sorted statement
// (SQLite's sorter, whose records hold the rows: nothing looked up by row
// id) on a private in-memory connection of its own that holds a copy of the
// copy's database: the statement stays open between slices and keeps no
// lock on any file, and nothing the shop's connection runs meanwhile (a
// read of the file, a transaction begun, committed or rolled back, the
// copy's database detached) touches it or is held by it. The columns the
// copy leaves to be looked up in the file are looked up by the shop's
// connection, for each table one short statement a slice over the values
// of the copy's "j" columns that it has not looked up yet, what it found
// kept while nothing is committed to the file (by any workstation): a row
// shows them as the file stood when its slice was read.
class SortedCopy {
public:
    // Nothing when the copy cannot be read so (inside a transaction, its
    // tables looked up hold more rows than layout.lookUpsAtMost, or its
    // database could not be copied or the private connection opened).
    static std::unique_ptr<SortedCopy> open(Connection& conn, const CopyLayout& layout,
                                            const std::vector<std::optional<FieldType>>& types);
    ~SortedCopy();
    SortedCopy(const SortedCopy&) = delete;
    SortedCopy& operator=(const SortedCopy&) = delete;

    // Moves past the row whose keys are `key`, looked for among the first
    // `within` rows: false when it is not there. The keys tell every row
    // apart, so the rows after it are those beyond it in the order.
    bool passOver(const Values& key, int within);
    // Whether the last row given has the keys `key`: a walk forward from it
    // goes on here.
    bool givenLast(const Values& key) const;
    // Reads up to `limit` rows, then on to the end of the document the last
    // one is in (the rows alike on their first `documentKeys` keys), into
    // rows[0 ..), each its columns then its keys, written over in place
    // (`fresh()` makes a row when `rows` holds too few): how many, and
    // whether no row is left after them. Nothing when SQLite failed.
    template <class Fresh>
    std::optional<std::pair<size_t, bool>> read(std::vector<Row>& rows, int limit, int documentKeys, Fresh&& fresh)
    {
        startSlice();
        size_t n = 0;
        bool more = true;
        for (;;) {
            if (int(n) >= limit && documentKeys <= 0)
                break;
            more = std::exchange(pending_, false) || step();
            if (!more)
                break;
            if (int(n) >= limit) {
                // A slice never ends inside a document.
                keys(lastKeys_);
                if (!alike(lastKeys_, rows[n - 1].values.cbegin() + columnCount(), documentKeys)) {
                    pending_ = true;
                    break;
                }
            }
            if (n == rows.size())
                rows.emplace_back(fresh());
            readRow(rows[n].values, n);
            ++n;
        }
        if (failed_)
            return std::nullopt;
        lookUpWaiting(rows);
        if (n > 0)
            lastKeys_.assign(rows[n - 1].values.cbegin() + columnCount(), rows[n - 1].values.cend());
        return std::pair{n, !more};
    }

private:
    SortedCopy(Connection& conn, const CopyLayout& layout, const std::vector<std::optional<FieldType>>& types)
        : conn_(conn), layout_(layout), types_(types)
    {
    }
    bool prepare();
    int columnCount() const { return int(fromCopy_.size()); }
    static bool alike(const Values& a, Values::const_iterator b, int count);
    // What was looked up before a commit to the file is looked up again.
    void startSlice();
    // Moves to the next row: true when there is one; false at the end or
    // when SQLite fails (failed_).
    bool step();
    // The keys of the row moved to, into out[0 .. keys).
    void keys(Values& out) const;
    // Its columns, then its keys, as row `row` of the slice: a column
    // looked up by values not looked up yet waits for lookUpWaiting().
    void readRow(Values& out, size_t row);
    // One table's look-up, and what it found for each set of values.
    struct LookUp {
        std::vector<int> columns;   // the result's columns it gives
        std::vector<int> joinAt;    // the places of the "j" columns it reads in the statement
        QString insert;             // writes them into the table of keys
        QString select;             // looks up every row there, in order
        QHash<QByteArray, Values> values;
        QByteArray lastKey;         // the values of the last row looked up
        const Values* last = nullptr;   // and what they found
        // The slice's values not looked up yet (with what the "j" columns
        // hold), and its rows that wait for them.
        std::vector<std::pair<QByteArray, Values>> missing;
        QHash<QByteArray, int> missingAt;
        std::vector<std::pair<size_t, int>> waiting;
    };
    bool planLookUps(const QStringList& items, const QStringList& joins, int joinsAt);
    void lookUp(LookUp& l, Values& out, size_t row);
    // Looks up, one statement a table, what the slice's rows wait for, and
    // gives it to them.
    void lookUpWaiting(std::vector<Row>& rows);
    void lookUpKey(const LookUp& l, QByteArray& key) const;

    Connection& conn_;
    CopyLayout layout_;
    std::vector<std::optional<FieldType>> types_;
    sqlite3* db_ = nullptr;          // the private connection
    sqlite3_stmt* st_ = nullptr;     // the sorted statement; none once it has ended
    bool failed_ = false;
    bool pending_ = false;           // it stands at a row not given yet
    Values lastKeys_;                // the keys of the last row given
    std::vector<int> fromCopy_;      // for each column: its place in the statement, or -1 when looked up
    int keysAt_ = 0;                 // the places of the keys in the statement
    QString keysTable_;              // the table of "j" values the look-ups read, quoted with its database; empty when none
    std::vector<LookUp> lookUps_;
    std::vector<qint64> fileMark_;   // the file as it stood when they looked up what they hold
    QByteArray key_;                 // the "j" values of the row being read
};

} // namespace data::detail
