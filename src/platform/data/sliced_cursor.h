#pragma once

// Internal to the database layer: the cursor over a statement read in
// slices or over a private copy of its result (sliced_result.h), its
// members that make and place copies defined in sliced_result.cpp.

#include "platform/data/collation.h"
#include "platform/data/copy_runs.h"
#include "platform/data/cursor.h"
#include "platform/data/error.h"
#include "platform/data/sliced_plan.h"
#include "platform/data/sliced_result.h"
#include "platform/data/sorted_copy.h"
#include "platform/data/spare_rows.h"
#include "platform/data/staged_result.h"
#include "platform/data/statement_shape.h"
#include "platform/data/value.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace data::detail::slicing {

using Clock = std::chrono::steady_clock;

// Rows of the first slice (a list's first page of 256 rows and the row
// after it, read at once) and the most a slice reads (what stays in memory).
constexpr int kFirstSlice = 260;
constexpr int kLargestSlice = 1024;

// The run of row ids of a copy's first slice (a row of its leading table
// may join hundreds of rows: a product's sale lines), and the widest
// (copy_runs.h).
constexpr qint64 kFirstCopyWidth = 32;
constexpr qint64 kWidestCopy = 8192;
// The widest run of row ids a copy of one run of ties reads at a time (it
// keeps few of them).
constexpr qint64 kWidestRunCopy = 65536;
// A walk past a copied run of ties copies the next run alone (each copy of
// a run reads the whole table) for the first few runs, and then while the
// runs copied so far hold more than this share of its rows on average;
// else it copies the whole result.
constexpr int kRunsCopiedAnyway = 4;
constexpr qint64 kRunsWorthACopyEach = 32;
// The virtual machine's steps between two looks at the clock while a
// slice sorts a run of ties.
constexpr int kSortCheckEvery = 1000;
// A slice that gives the rest of a sorted run of ties takes the run to
// have ended once SQLite steps its virtual machine this many times twice
// over without giving a row (it is reading the next run, to sort it).
constexpr int kRunEndCheckEvery = 200;

// Copies made by this process so far (each copy's table has a name of its own).
inline int slicedCopies = 0;

// The most rows a copy in an in-memory database of its own may hold (a
// few tens of megabytes), or be expected to hold by the rows its runs
// copied so far: a larger one is moved to the temporary database.
constexpr qint64 kOwnDatabaseRows = 150'000;

// The name a copy goes by in the statement that sorts its first or last
// rows out of it.
inline const QString kCopyName = QStringLiteral("\"sliced$\"");

// A join sorted whole whose first slice was stopped at slicedSortLimit is
// copied at once the next times it is opened with the same values, this
// many times, before its first slice is tried again: a statement that
// sorts too long once mostly does every time, and each try holds the file
// and is lost.
constexpr int kCopiesBeforeATry = 16;

// The opens still to be copied at once, by statement (with its file and
// schema) and values.
inline QHash<QString, int>& longWholeSorts()
{
    thread_local QHash<QString, int> sorts;
    if (sorts.size() >= 512)
        sorts.clear();
    return sorts;
}

// Thrown by a slice whose sort of a run of ties passed slicedSortLimit.
struct SortTooLong {};
// Thrown by a slice that found no row left in the copy of one run of ties,
// going forward or back.
struct RunEnded {
    bool forward;
};

class SlicedCursor final : public Cursor {
public:
    SlicedCursor(std::shared_ptr<Connection> conn, StatementShape shape, int sortedAfter, bool sortsTies,
                 bool copyWalk, int paramsBeforeWhere, int documentKeys, bool scattered, Values params,
                 int columns)
        : Cursor(std::move(conn), nullptr), shape_(std::move(shape)), sortedAfter_(sortedAfter),
          sortsTies_(sortsTies), paramsBeforeWhere_(paramsBeforeWhere), documentKeys_(documentKeys),
          scattered_(scattered), params_(std::move(params)), columns_(columns),
          given_(shape_), givenParams_(params_), givenSortedAfter_(sortedAfter), givenSortsTies_(sortsTies),
          givenParamsBeforeWhere_(paramsBeforeWhere), copyWalk_(copyWalk)
    {
        listKeys();
        if (copyWalk_) {
            QStringList values;
            for (const Value& v : params_)
                values << v.debugText();
            sortKey_ = conn_->planKey(keyedStatement(given_)) + QChar(0) + values.join(QChar(0));
            auto& sorts = longWholeSorts();
            const auto it = sorts.find(sortKey_);
            if (it != sorts.end() && (knownLong_ = *it > 0))
                --*it;
            else if (it != sorts.end())
                sorts.erase(it);
        }
        overCopy([&] { place(true); }, true);
    }
    ~SlicedCursor() override
    {
        dropCopy();
        if (ownDatabase_)
            leaveAttached(conn_->handle(), ownDatabaseName().toUtf8());
        // The rows go to the spare rows, for the next result to read into.
        view_ = nullptr;
        giveSpareRows(win_, 0, rowShape_);
        giveSpareRows(spare_, 0, rowShape_);
        giveSpareRows(pooled_, 0, rowShape_);
    }
    SlicedCursor(const SlicedCursor&) = delete;
    SlicedCursor& operator=(const SlicedCursor&) = delete;

    void moveFirst() override
    {
        leaveEdit();
        if (atStart_ && !win_.empty()) {
            // The slice in memory holds the first rows.
            show(0);
            return;
        }
        copyAgainWhenStale(true);
        overCopy([&] { place(true); }, true);
    }
    void moveLast() override
    {
        leaveEdit();
        if (atEnd_ && !win_.empty()) {
            show(int(win_.size()) - 1);
            return;
        }
        copyAgainWhenStale(false);
        overCopy([&] { place(false); });
    }
    void moveNext() override
    {
        overCopy([&] { move(true); });
    }
    void movePrevious() override
    {
        overCopy([&] { move(false); });
    }

    long long recordCount() override
    {
        long long n = 0;
        overCopy([&] { n = countRows(); });
        return n;
    }

    void refresh() override
    {
        leaveEdit();
        // A result read over a copy is copied again, as the file stands now
        // (one read over a copy of its first run is read from the file again).
        if (overRun_)
            readFile();
        else if (overCopy_)
            copyAll(true);
        overCopy([&] { place(true); }, true);
    }

private:
    // The first or last rows are the file's as it stands now, as those read
    // from the file are: a copy of the whole result made before another
    // workstation's commit is made again (for the `first` rows, of the
    // documents that can come first, where a copy for them is made).
    void copyAgainWhenStale(bool first)
    {
        if (overCopy_ && !overRun_ && conn_->dataVersion() != copyVersion_)
            copyAll(first);
    }

    // Runs `read`; when a slice of it found a run of ties too long to sort
    // within a slice, copies the result (the keys of the rows read so far
    // hold in the copy too) and runs it again over the copy. The first rows
    // (`first`) are read over a copy of the first run alone; a slice that
    // finds no row left in it copies the run after it (or before it, going
    // back) and reads on there, until a run gives rows or the result ends.
    template <class Read>
    void overCopy(Read&& read, bool first = false)
    {
        try {
            read();
            return;
        } catch (const SortTooLong&) {
            if (first && copyWalk_ && !knownLong_)
                longWholeSorts().insert(sortKey_, kCopiesBeforeATry);
            if (!first || !copyFirstRun())
                copyAll(first);
        } catch (const RunEnded& e) {
            copyNextRun(e.forward);
        }
        for (;;) {
            try {
                read();
                return;
            } catch (const RunEnded& e) {
                copyNextRun(e.forward);
            }
        }
    }

    long long countRows()
    {
        copyForWalk(true);
        if (overCopy_) {
            // Every row the copy holds (each a row of the result when it was copied).
            Stmt st = conn_->prepare(QStringLiteral("SELECT count(*) FROM %1.%2").arg(copySchema_, copy_), Access::Private);
            st.step();
            return st.columnInt(0);
        }
        // Counted a slice at a time over the keys alone, as a walk would;
        // with the columns when these hold parameters, bound as they come.
        auto parameters = [&](bool keysOnly) {
            return sqlite3_bind_parameter_count(conn_->prepare(statement({}, true, keysOnly), Access::Read).raw());
        };
        const bool keysAlone = parameters(true) == parameters(false);
        const int keysAt = keysAlone ? 0 : columns_;
        long long n = 0;
        Values last;
        bool started = false;
        for (;;) {
            const Slice s = readSlice(started ? &last : nullptr, true, keysAlone, std::numeric_limits<int>::max(),
                                      [&](const Stmt& st) {
                                          last.clear();
                                          for (int i = 0; i < keyCount(); ++i)
                                              last.push_back(columnValue(st.raw(), keysAt + i, std::nullopt));
                                          return true;
                                      });
            n += s.rows;
            started = started || s.rows > 0;
            if (s.complete)
                return n;
        }
    }

    struct Slice {
        int rows = 0;
        bool complete = false;   // every row beyond was read (no limit or time reached)
    };

    int keyCount() const { return int(shape_.keys.size()); }

    // ORDER BY every key, forward or backward.
    QString order(bool forward) const
    {
        QStringList terms;
        for (const auto& k : shape_.keys)
            terms << k.expression + (k.descending == forward ? QStringLiteral(" DESC") : QString());
        return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }

    // The condition for the rows beyond the last read goes before the
    // statement's own WHERE, so that where both bound the same indexed
    // column SQLite starts its range at the slice's bound (of bounds it
    // rates alike it takes the first), not at the statement's, which would
    // walk every row the slices before have read again. Its values are
    // bound between the statement's own (readSlice). The statement has no
    // LIMIT: the slice ends by stepping no further, and SQLite sorts a run
    // of ties with its sorter, where under a limit it keeps the run in a
    // B-tree of the first rows, a dearer insert for every row (a limit
    // given by a parameter changes no plan).
    bool beyondFirst() const { return paramsBeforeWhere_ >= 0; }

    QString statement(const QString& beyond, bool forward, bool keysOnly) const
    {
        QString sql = QStringLiteral("SELECT ") + (keysOnly ? keyList_ : shape_.selectList + QStringLiteral(", ") + keyList_)
                      + QStringLiteral(" FROM ") + shape_.from;
        QStringList conditions;
        if (!beyond.isEmpty() && beyondFirst())
            conditions << beyond;
        if (!shape_.where.isEmpty())
            conditions << QLatin1Char('(') + shape_.where + QLatin1Char(')');
        if (!beyond.isEmpty() && !beyondFirst())
            conditions << beyond;
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        return sql + order(forward);
    }

    struct Step {
        QString condition;
        bool bindsValue;
    };

    // Conditions, in the order the rows come, for the rows that lie beyond
    // `v` on key `level` going forward or backward; Nulls come first in an
    // ascending order, last in a descending one.
    std::vector<Step> levelSteps(int level, const Value& v, bool forward) const
    {
        const auto& key = shape_.keys[size_t(level)];
        const bool largerThisWay = key.descending != forward;
        const bool nullsThisWay = key.descending ? forward : !forward;
        std::vector<Step> steps;
        if (v.isNull()) {
            if (!nullsThisWay)
                steps.push_back({key.expression + QStringLiteral(" IS NOT NULL"), false});
            return steps;
        }
        steps.push_back({key.expression + (largerThisWay ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), true});
        if (nullsThisWay)
            steps.push_back({key.expression + QStringLiteral(" IS NULL"), false});
        return steps;
    }

    // Conditions that keys [from, to) of `shape` equal those of `key` (Null
    // or not).
    static void prefixOf(const StatementShape& shape, const Values& key, int from, int to, QStringList& conditions,
                         Values& values)
    {
        for (int i = from; i < to; ++i) {
            const Value& v = key[size_t(i)];
            if (v.isNull()) {
                conditions << shape.keys[size_t(i)].expression + QStringLiteral(" IS NULL");
            } else {
                conditions << shape.keys[size_t(i)].expression + QStringLiteral(" = ?");
                values.push_back(v);
            }
        }
    }

    // Runs the statements that give, in order, the rows beyond the key
    // `after` (every row when null) and hands each to `take`, until `limit`
    // rows or the slice's time is up. Every statement ends before this
    // returns.
    template <class Take>
    Slice readSlice(const Values* after, bool forward, bool keysOnly, int limit, Take&& take)
    {
        const auto started = Clock::now();
        Slice s;
        bool stopped = false;
        bool runEnded = false;
        sliceSteps_ = 0;
        auto run = [&](const QString& beyond, const Values& values) {
            if (runEnded) {
                stopped = true;
                return;
            }
            Stmt st = conn_->prepare(statement(beyond, forward, keysOnly), Access::Read);
            // The slice's steps, however the statement ends.
            struct Steps {
                sqlite3_stmt* st;
                qint64& sum;
                ~Steps() { sum += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0); }
            } steps{st.raw(), sliceSteps_};
            sqlite3_stmt_status(st.raw(), SQLITE_STMTSTATUS_VM_STEP, 1);
            int index = 1;
            const size_t before = beyondFirst() ? size_t(paramsBeforeWhere_) : params_.size();
            for (size_t i = 0; i < before; ++i)
                st.bind(index++, params_[i]);
            for (const Value& v : values)
                st.bind(index++, v);
            for (size_t i = before; i < params_.size(); ++i)
                st.bind(index++, params_[i]);
            // A slice that sorts a run of ties gives no row while it sorts:
            // one that gives none for slicedSortLimit is stopped, and the
            // result read over a copy of it (overCopy).
            struct Watch {
                const int* rows;
                std::chrono::microseconds limit;
                int rowsSeen = -1;
                Clock::time_point since{};
                bool reached = false;
            } watch{&s.rows, knownLong_ ? std::chrono::microseconds(0) : slicedSortLimit};
            sqlite3* db = conn_->handle();
            const bool watched = (sortsTies_ || copyWalk_) && !noCopy_ && !overCopy_;
            if (watched)
                sqlite3_progress_handler(
                    db, kSortCheckEvery,
                    [](void* arg) {
                        auto* w = static_cast<Watch*>(arg);
                        const auto now = Clock::now();
                        if (*w->rows != w->rowsSeen) {
                            w->rowsSeen = *w->rows;
                            w->since = now;
                        }
                        w->reached = w->reached || now - w->since > w->limit;
                        return w->reached ? 1 : 0;
                    },
                    &watch);
            struct Off {
                sqlite3* db;
                bool on;
                ~Off()
                {
                    if (on)
                        sqlite3_progress_handler(db, 0, nullptr, nullptr);
                }
            } off{db, watched};
            // Once its rows or time are up in the middle of a run of ties
            // (rows alike on the keys an index gives), a slice that is not
            // the first gives the rest of the run, which SQLite has sorted
            // already, while that takes at most another kLargestSlice rows
            // and another slice's time: the next slice then starts at a
            // run's first row and sorts no run twice. The run has ended at
            // a row of another run, or when SQLite goes on without giving a
            // row (that step is interrupted).
            const int keysAt = keysOnly ? 0 : columns_;
            Values runKeys;
            int finishBy = 0;
            struct Quiet {
                const int* rows;
                int rowsSeen = 0, checks = 0;
                bool reached = false;
            } quiet{&s.rows};
            auto next = [&] {
                try {
                    return st.step();
                } catch (const Error&) {
                    if (watch.reached)
                        throw SortTooLong{};
                    if (!quiet.reached)
                        throw;
                    stopped = true;
                    return false;
                }
            };
            // The time is looked at after every 32nd row; in an order that
            // indexes give whole also after each of the first rows, so that
            // rows each slower than a slice (each summing many others in
            // its subqueries) are read one a statement. A slice that sorts
            // a run of ties takes at least 32 rows of it, or each slice
            // would sort the run again for a few rows.
            // A slice of a join never ends inside a document: once its
            // rows or time are up (or the run of ties it gives to its end
            // runs too long) it reads on, in the same statement, to the
            // last row of the document it is in (the rows alike on the
            // keys of the join's leading table), with no limit of rows or
            // time; the next slice starts at the next document's first row.
            bool toDocumentEnd = false;
            auto endHere = [&] {
                if (documentKeys_ <= 0)
                    return true;
                toDocumentEnd = true;
                runKeys.clear();
                for (int i = 0; i < documentKeys_; ++i)
                    runKeys.push_back(columnValue(st.raw(), keysAt + i, std::nullopt));
                return false;
            };
            while (next()) {
                for (int i = 0; i < int(runKeys.size()); ++i)
                    if (!sameKey(columnValue(st.raw(), keysAt + i, std::nullopt), runKeys[size_t(i)]))
                        return void(stopped = true);
                take(st);
                ++s.rows;
                if (toDocumentEnd)
                    continue;
                const bool finishing = !runKeys.empty();
                if (finishing ? s.rows < finishBy : s.rows < limit) {
                    if (!((!sortsTies_ && s.rows <= 32) || (s.rows & 31) == 0)
                        || Clock::now() - started <= (finishing ? 2 : 1) * slicedReadTime)
                        continue;
                }
                // A run of ties ends at a document's end too when the
                // keys an index gives are the document's or fewer.
                if (finishing || !sortsTies_ || sortedAfter_ <= 0 || sortedAfter_ >= keyCount() || limit < kLargestSlice
                    || (documentKeys_ > 0 && sortedAfter_ > documentKeys_)) {
                    if (endHere())
                        return void(stopped = true);
                    continue;
                }
                for (int i = 0; i < sortedAfter_; ++i)
                    runKeys.push_back(columnValue(st.raw(), keysAt + i, std::nullopt));
                finishBy = s.rows + kLargestSlice;
                quiet.rowsSeen = s.rows;
                sqlite3_progress_handler(
                    db, kRunEndCheckEvery,
                    [](void* arg) {
                        auto* q = static_cast<Quiet*>(arg);
                        q->checks = *q->rows == q->rowsSeen ? q->checks + 1 : 0;
                        q->rowsSeen = *q->rows;
                        q->reached = q->checks >= 2;
                        return q->reached ? 1 : 0;
                    },
                    &quiet);
                off.on = true;
            }
            // A run given to its end that ended with its statement ends the
            // slice too.
            runEnded = !runKeys.empty() && !stopped;
        };
        if (!after) {
            run({}, {});
            s.complete = !stopped;
            return s;
        }
        // When SQLite sorts the rows that tie on the keys an index gives,
        // the rows of that run which lie beyond `after` are read by one
        // statement: the run's condition picks them (by the index) and the
        // order sorts them, so that the run is looked at once a slice, not
        // once for every key after those.
        // A slice of a join ends at a document's last row (`after`, or
        // its first going back): the rows beyond it are those beyond its
        // document's keys, never more of the document (its lines written
        // again meanwhile).
        int level = (documentKeys_ > 0 ? documentKeys_ : keyCount()) - 1;
        if (sortedAfter_ > 0 && sortedAfter_ <= level) {
            QStringList group;
            Values values;
            prefixOf(shape_, *after, 0, sortedAfter_, group, values);
            QStringList alternatives;
            for (; level >= sortedAfter_; --level) {
                QStringList prefix;
                Values prefixValues;
                prefixOf(shape_, *after, sortedAfter_, level, prefix, prefixValues);
                for (const Step& step : levelSteps(level, (*after)[size_t(level)], forward)) {
                    alternatives << QLatin1Char('(') + QStringList(prefix + QStringList{step.condition}).join(QStringLiteral(" AND "))
                                        + QLatin1Char(')');
                    values.insert(values.end(), prefixValues.begin(), prefixValues.end());
                    if (step.bindsValue)
                        values.push_back((*after)[size_t(level)]);
                }
            }
            if (!alternatives.isEmpty()) {
                group << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
                run(group.join(QStringLiteral(" AND ")), values);
            }
        }
        for (; level >= 0 && !stopped; --level) {
            QStringList prefix;
            Values prefixValues;
            prefixOf(shape_, *after, 0, level, prefix, prefixValues);
            for (const Step& step : levelSteps(level, (*after)[size_t(level)], forward)) {
                Values values = prefixValues;
                if (step.bindsValue)
                    values.push_back((*after)[size_t(level)]);
                run(QStringList(prefix + QStringList{step.condition}).join(QStringLiteral(" AND ")), values);
                if (stopped)
                    break;
            }
        }
        s.complete = !stopped;
        return s;
    }

    // Up to `limit` rows beyond `after`, nearest first, read into `spare_`
    // (whose rows and their value lists are reused from slice to slice, so
    // a long walk does not allocate them again for every row); true when
    // they are every row beyond it.
    bool readBeyond(const Row* after, bool forward, int limit)
    {
        // A copy not yet indexed is read forward past a row by one sorted
        // statement (sorted_copy.h) for as long as the walk goes on forward
        // from the last row it gave; any other move reads the copy by its
        // index from then on.
        if (overCopy_ && !copyIndexed_ && after && forward)
            if (const std::optional<bool> whole = readSorted(*after, limit))
                return *whole;
        sortedCopy_.reset();
        // A copy is indexed once a slice reads past a row.
        const bool unindexed = overCopy_ && !copyIndexed_;
        if (unindexed)
            after ? indexCopy() : copyEnds(forward, limit);
        const bool fromEnds = unindexed && !after;
        Values key;
        if (after)
            key.assign(after->values.begin() + columns_, after->values.end());
        const int width = columns_ + keyCount();
        size_t n = 0;
        const Slice s = readSlice(after ? &key : nullptr, forward, false, limit, [&](const Stmt& st) {
            if (fields_.empty())
                describe(st);
            if (n == spare_.size())
                spare_.emplace_back(spareRow(width));
            Values& values = spare_[n++].values;
            for (int i = 0; i < columns_; ++i)
                readColumn(values[size_t(i)], st.raw(), i, types_[size_t(i)]);
            for (int i = columns_; i < width; ++i)
                readColumn(values[size_t(i)], st.raw(), i, std::nullopt);
            return true;
        });
        spare_.resize(n);
        // Past the run of ties a copy holds lie rows it does not hold (unless
        // the run is the result's last, or first): a slice that reached its
        // end with rows gives them, one that found none copies the next run.
        if (overRun_ && s.complete && !(forward ? runIsLast_ : runIsFirst_)) {
            if (n == 0)
                throw RunEnded{forward};
            return false;
        }
        // The rows sorted out of the copy are its first (or last) alone; a
        // copy for the first page holds no more than the page's documents.
        if (fromEnds && (copiedRows_ > limit || page_))
            return false;
        return s.complete;
    }

    // Up to `limit` rows after `after` (then on to the end of its last
    // document), read into `spare_` from the copy's sorted statement, which
    // is opened when none stands at that row; nothing when the copy cannot
    // be read so (the caller reads it by its index), else whether they are
    // every row left.
    std::optional<bool> readSorted(const Row& after, int limit)
    {
        const Values key(after.values.begin() + columns_, after.values.end());
        if (sortedCopy_ && !sortedCopy_->givenLast(key))
            sortedCopy_.reset();
        if (!sortedCopy_) {
            if (!ownDatabase_ || fields_.empty() || sortedRefused_)
                return std::nullopt;
            // A copy that cannot be read so is read by its index from then on.
            sortedRefused_ = true;
            CopyLayout layout;
            layout.schema = ownDatabaseName().mid(1, ownDatabaseName().size() - 2);
            layout.table = copy_.mid(1, copy_.size() - 2);
            layout.columns = copyColumns_;
            QStringList order;
            for (const auto& k : copyShape(copy_).keys) {
                order << k.expression + (k.descending ? QStringLiteral(" DESC") : QString());
                layout.keyColumns << k.expression;
            }
            layout.order = order.join(QStringLiteral(", "));
            layout.alias = kCopyName;
            layout.select = selectItems(copySelect_);
            layout.lookUps = copyLookUps_;
            layout.keys = keyCount();
            // Each value looked up costs a row written and read: worth it
            // for a share of the rows alone.
            layout.lookUpsAtMost = copiedRows_ / 8;
            sortedCopy_ = SortedCopy::open(*conn_, layout, types_);
            // The rows up to `after` (a window of the first rows) are passed over.
            if (sortedCopy_ && !sortedCopy_->passOver(key, 4 * kLargestSlice))
                sortedCopy_.reset();
            if (!sortedCopy_)
                return std::nullopt;
            sortedRefused_ = false;
        }
        std::optional<std::pair<size_t, bool>> read;
        try {
            read = sortedCopy_->read(spare_, limit, documentKeys_, [&] { return spareRow(columns_ + keyCount()); });
        } catch (...) {
            sortedCopy_.reset();
            throw;
        }
        if (!read || read->second)
            sortedCopy_.reset();
        if (!read) {
            sortedRefused_ = true;
            return std::nullopt;
        }
        spare_.resize(read->first);
        return read->second;
    }

    // Makes the rows just read the window, in the order of the records.
    void takeSpare(bool forward)
    {
        if (!forward)
            std::reverse(spare_.begin(), spare_.end());
        detachCurrent();
        std::swap(win_, spare_);
    }

    void describe(const Stmt& st) { describeColumns(st, columns_, types_); }

    // A row of `width` values to read into: one a result gone by left
    // (spare_rows.h), while there are any.
    Row spareRow(int width)
    {
        if (!tookSpares_) {
            tookSpares_ = true;
            rowShape_ = types_;
            rowShape_.resize(size_t(width));   // the keys, by their storage
            pooled_ = takeSpareRows(rowShape_);
        }
        Row r;
        if (!pooled_.empty()) {
            r = std::move(pooled_.back());
            pooled_.pop_back();
        }
        r.values.resize(size_t(width));
        return r;
    }

    int nextSize()
    {
        const int n = sliceSize_;
        sliceSize_ = std::min(sliceSize_ * 4, kLargestSlice);
        return n;
    }

    void show(int at)
    {
        winPos_ = at;
        showRow(win_[size_t(at)]);
    }

    // The first (or last) rows; the first (or last) is current.
    void place(bool first)
    {
        detachCurrent();
        win_.clear();
        atStart_ = atEnd_ = false;
        pos_ = Pos::None;
        bof_ = eof_ = true;
        sliceSize_ = kFirstSlice;
        if (!first)
            copyForWalk(true);
        else if (overRun_ && !runIsFirst_)
            copyFirstRunAgain();
        bool whole = readBeyond(nullptr, first, nextSize());
        if (first && !overCopy_)
            firstSliceSteps_ = sliceSteps_;
        if (scattered_ && !whole && !overCopy_ && !noCopy_) {
            // The documents of a join whose rows lie apart in its order
            // show whole only from one moment: the first slice when it
            // holds every row, else a copy made by runs of the leading
            // table's row ids (for the first rows, of the documents whose
            // rows can come first).
            copyAll(first);
            if (overCopy_) {
                sliceSize_ = kFirstSlice;
                whole = readBeyond(nullptr, first, nextSize());
            }
        }
        if (fields_.empty())
            describeEmpty();
        if (spare_.empty()) {
            pos_ = first ? Pos::Bof : Pos::Eof;
            return;
        }
        takeSpare(first);
        (first ? atStart_ : atEnd_) = true;
        (first ? atEnd_ : atStart_) = whole;
        show(first ? 0 : int(win_.size()) - 1);
    }

    // Field names of a statement that gave no row.
    void describeEmpty()
    {
        Stmt st = conn_->prepare(statement({}, true, false), Access::Read);
        describe(st);
    }

    void move(bool forward)
    {
        leaveEdit();
        if (bof_ && eof_)
            raise(err::NoCurrentRecord);
        const Pos behind = forward ? Pos::Bof : Pos::Eof;
        if (pos_ == behind) {
            if (forward)
                moveFirst();
            else
                moveLast();
            return;
        }
        if (pos_ != Pos::Current)
            raise(err::NoCurrentRecord);
        const int next = winPos_ + (forward ? 1 : -1);
        if (next >= 0 && next < int(win_.size())) {
            show(next);
            return;
        }
        // Past a slice that was read to the result's end the result, as it
        // stood when that slice was read, ends.
        bool& atEdge = forward ? atEnd_ : atStart_;
        if (!atEdge)
            copyForWalk(false);
        const bool whole = !atEdge && readBeyond(&shown(), forward, nextSize());
        if (atEdge || spare_.empty()) {
            atEdge = true;
            pos_ = forward ? Pos::Eof : Pos::Bof;
            eof_ = forward;
            bof_ = !forward;
            return;
        }
        takeSpare(forward);
        (forward ? atStart_ : atEnd_) = false;
        (forward ? atEnd_ : atStart_) = whole;
        show(forward ? 0 : int(win_.size()) - 1);
    }

    StatementShape shape_;
    int sortedAfter_;   // the keys an index gives in order, the rest sorted by SQLite; 0 when none is
    bool sortsTies_;    // a slice sorts the run of ties it starts in
    int paramsBeforeWhere_;   // the statement's parameters before its WHERE; -1 when the slice's condition goes after it
    int documentKeys_;        // the keys a slice never ends inside (a join's documents; its copy's keys alike)
    bool scattered_;          // a join whose documents' rows lie apart in its order
    Values params_;
    int columns_;
    QString keyList_;
    std::vector<std::optional<FieldType>> types_;
    std::vector<Row> win_;
    std::vector<Row> spare_;   // the slice being read, then the one left before
    std::vector<Row> pooled_;  // rows results gone by left, not read into yet
    RowShape rowShape_;        // the columns' and keys' kinds, which those rows are kept by
    bool tookSpares_ = false;  // the rows kept for that shape have been taken
    int winPos_ = 0;
    bool atStart_ = false;     // no row lay before the window's first when its slice was read
    bool atEnd_ = false;       // nor after its last
    int sliceSize_ = kFirstSlice;

    // The result over a private copy of its rows: its columns and keys,
    // copied a run of one table's row ids at a time, each run one
    // statement that ends within a few milliseconds and a few thousand
    // rows (so another workstation can write between two runs), the rows
    // added after the copy began (row ids past the last one then) left out; each row as the file stood when
    // its run was copied (a run of a sale header's row ids copies each
    // of those sales with all its lines, as they stood at one moment). The
    // copy is read in the order of an index of its keys and columns, with
    // no lock on the file, and never looks into the file again: the rows
    // it gives are those it copied. Its index is made when a slice first
    // reads past a row of it, its first or last rows sorted out of it
    // before that. Nothing is copied when no table's row ids can lead the
    // statement: it is then read as before, sorting its runs of ties
    // however long. A copy for the first page (`firstPage`) of a join whose
    // documents' rows lie apart in its order holds only the documents whose
    // rows can come first (copy_runs.h), until a slice reads past the page
    // or the last rows or the count are asked for (copyRest).
    void copyAll(bool firstPage = false);
    // The documents a copy for the first page left out, each as it stands
    // now, whole. The page's rows as they were sorted out of the copy
    // (copyEnds) lead its order, the others following in the statement's:
    // a document another workstation saves meanwhile into the page's place
    // shows after the page, whole, and with no save between the order is
    // the statement's.
    void copyRest();
    // The same of the rows of the result's first run of ties alone (those
    // whose keys that an index gives equal the first row's), copied a run of
    // row ids at a time, read until a slice reaches its end; false when
    // none can be made.
    bool copyFirstRun();
    // The same of the run of ties whose keys that an index gives are
    // `prefix`.
    void copyRun(const Values& prefix);
    // Copies the run of ties after the one the copy holds (before it when
    // not `forward`), or the whole result when runs are too short to be
    // worth a copy each; when there is none, the copy's run is the result's
    // last (first).
    void copyNextRun(bool forward);
    // The keys that an index gives of the first row after the copy's run
    // (before it when not `forward`), read from the file; nothing when
    // no row lies there.
    std::optional<Values> adjacentRun(bool forward);
    // The first rows again, from a copy of the first run made anew.
    void copyFirstRunAgain()
    {
        readFile();
        copyFirstRun();
    }
    // Copies the rows `insert` picks (its last parameters after the
    // statement's own: a run of row ids, then `extra`), a run at a time, each
    // run one short statement, then indexes the copy.
    struct CopyCounts {
        qint64 read = 0;     // the span of row ids read
        qint64 copied = 0;   // the rows copied
    };
    CopyCounts copyByRuns(const QByteArray& insert, const Values& extra, qint64 widest, bool indexed = true,
                          bool forPage = false);
    // `insert` into the copy's database.
    QByteArray intoCopy(QByteArray insert) const
    {
        return copySchema_ == QLatin1String("temp")
                   ? insert
                   : insert.replace("INSERT INTO temp.", "INSERT INTO " + copySchema_.toUtf8() + '.');
    }
    // The copy's columns, declared.
    QString copyDeclared() const { return copyColumns_ + (pageKey_ ? QStringLiteral(", p INTEGER") : QString()); }
    // The copy's first `count` rows (last, when not `forward`) sorted out
    // of it alone (no lock on the file) into a table the slices then read.
    void copyEnds(bool forward, int count);
    // The copy's index, which the slices read from then on.
    void indexCopy();
    // The slices read the copy from now on.
    void readCopy();
    // How the slices read the copy in `table` (the copy, or its first or
    // last rows).
    StatementShape copyShape(const QString& table) const;
    // The slices read the file again, the statement as given.
    void readFile()
    {
        dropCopy();
        shape_ = given_;
        params_ = givenParams_;
        sortedAfter_ = givenSortedAfter_;
        sortsTies_ = givenSortsTies_;
        paramsBeforeWhere_ = givenParamsBeforeWhere_;
        listKeys();
        overCopy_ = overRun_ = false;
    }
    // A result SQLite sorts whole is walked past its first rows over a copy;
    // one read over a copy of a run of ties is copied whole for its last
    // rows or its count (`whole`).
    void copyForWalk(bool whole)
    {
        if (page_)
            copyRest();
        if ((whole && overRun_) || (copyWalk_ && !overCopy_ && !noCopy_ && firstSliceSteps_ >= slicedQuickSortSteps))
            copyAll();
    }
    // The statement that copies a run of row ids, and the table whose row
    // ids it runs over ("<schema>.<name>"); empty when none can lead.
    void planCopy();
    // A copy of a result of up to kOwnDatabaseRows rows goes in an
    // in-memory database of its own, attached while it lives: it is
    // dropped whole, in a moment, by detaching it (a table's drop walks
    // every page). A larger one, or one made inside a transaction (which
    // can attach nothing), goes in the temporary database.
    void placeCopy();
    // Moves the copy (not yet indexed) from its own database to the
    // temporary one.
    void moveCopyToTemp();
    void dropCopy();
    void dropTemp(const QString& table)
    {
        sqlite3_exec(conn_->handle(),
                     QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(copySchema_, table).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
    }
    QString ownDatabaseName() const { return QStringLiteral("\"%1$db\"").arg(copy_.mid(1, copy_.size() - 2)); }
    QString copyIndexName() const { return QStringLiteral("\"%1$keys\"").arg(copy_.mid(1, copy_.size() - 2)); }
    QString copyEndsName() const { return QStringLiteral("\"%1$ends\"").arg(copy_.mid(1, copy_.size() - 2)); }
    void listKeys()
    {
        QStringList keys;
        for (const auto& k : shape_.keys)
            keys << k.expression;
        keyList_ = keys.join(QStringLiteral(", "));
    }

    StatementShape given_;       // the statement's own shape and parameters, and how it is read
    Values givenParams_;
    int givenSortedAfter_;
    bool givenSortsTies_;
    int givenParamsBeforeWhere_;
    bool copyPlanned_ = false;
    bool noCopy_ = false;        // no copy can be made: ties are sorted however long
    QString copy_;               // the copy's table, quoted; empty until one is made
    QString copySchema_ = QStringLiteral("temp");   // the database it is in
    bool ownDatabase_ = false;   // a database of its own is attached for it (ownDatabaseName)
    QString copyColumns_;        // its columns, declared
    QString copyIndex_;          // the columns of the index of its keys
    QString copySelect_;         // its columns under the statement's names
    QString copyLookUps_;        // the joins that look up the tables it leaves out
    bool copyIndexed_ = true;    // its index is made (a copy of a whole result is indexed when a walk needs it)
    qint64 copiedRows_ = 0;      // the rows it holds
    qint64 copyVersion_ = 0;     // the file's version when it was made (a whole result's copy)
    QByteArray copyInsert_;      // copies the rows whose leading row id lies after ?n+1, up to ?n+2
    QByteArray copyPageInsert_;  // the same, each row's place in a copy for the first page (p) after them
    QString leadTable_;
    std::optional<RunRows> runRows_;      // the statement's rows of a run of its row ids
    std::optional<PageDocuments> page_;   // the copy holds only the documents whose rows can come first
    bool pageKey_ = false;       // the copy's order leads with p: 0 the first page sorted out, 1 the rest
    qint64 copyFrom_ = 0;        // the leading table's row ids the copy read: after this one,
    qint64 copyTo_ = 0;          // up to this one (its last when the copy began)
    bool copyWalk_ = false;      // SQLite sorts the whole result: only its first rows are read from the file
    QString sortKey_;            // then its statement and values, as longWholeSorts() knows them
    bool knownLong_ = false;     // and its first slice was stopped lately: it is copied at once
    bool overCopy_ = false;      // the slices read the copy
    bool overRun_ = false;       // the copy holds one run of ties alone
    Values runPrefix_;           // its keys that an index gives
    bool runIsFirst_ = false;    // no row lies before it
    bool runIsLast_ = false;     // nor after it
    int runCopies_ = 0;          // the runs copied one at a time since the first
    qint64 runRowsRead_ = 0;     // the rows of the table they read (its span of row ids for each)
    qint64 runRowsCopied_ = 0;   // and their own rows
    std::unique_ptr<SortedCopy> sortedCopy_;   // reads the copy forward, when a walk does so
    bool sortedRefused_ = false;               // the copy could not be read so
    qint64 sliceSteps_ = 0;        // the virtual machine's steps of the last slice read
    qint64 firstSliceSteps_ = std::numeric_limits<qint64>::max();   // of reading the first rows from the file
};

} // namespace data::detail::slicing
