#pragma once

// Internal to the database layer: the cursor over a statement read in
// slices or over a private copy of its result (sliced_result.h): its walk
// in sliced_cursor.cpp, its members that make and place copies in
// sliced_result.cpp.

#include "platform/data/cursor.h"
#include "platform/data/engine/copy_runs.h"
#include "platform/data/engine/sliced_result.h"
#include "platform/data/engine/sorted_copy.h"
#include "platform/data/engine/statement_shape.h"
#include "platform/data/spare_rows.h"
#include "platform/data/value.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <type_traits>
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

// What a slice hands each row it reads to: a callable the caller keeps
// for the time of the call (not copied, not owned).
class TakeRow {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, TakeRow>)
    TakeRow(F&& f) : f_(&f), call_([](void* f, const Stmt& st) { (*static_cast<std::remove_reference_t<F>*>(f))(st); })
    {
    }
    void operator()(const Stmt& st) const { call_(f_, st); }

private:
    void* f_;
    void (*call_)(void*, const Stmt&);
};

class SlicedCursor final : public Cursor {
public:
    SlicedCursor(std::shared_ptr<Connection> conn, StatementShape shape, int sortedAfter, bool sortsTies,
                 bool copyWalk, int paramsBeforeWhere, int documentKeys, bool scattered, Values params,
                 int columns);
    ~SlicedCursor() override;
    SlicedCursor(const SlicedCursor&) = delete;
    SlicedCursor& operator=(const SlicedCursor&) = delete;

    void moveFirst() override;
    void moveLast() override;
    void moveNext() override;
    void movePrevious() override;

    long long recordCount() override;

    void refresh() override;

private:
    // The first or last rows are the file's as it stands now, as those read
    // from the file are: a copy of the whole result made before another
    // workstation's commit is made again (for the `first` rows, of the
    // documents that can come first, where a copy for them is made).
    void copyAgainWhenStale(bool first);

    // Runs `read`; when a slice of it found a run of ties too long to sort
    // within a slice, copies the result (the keys of the rows read so far
    // hold in the copy too) and runs it again over the copy. The first rows
    // (`first`) are read over a copy of the first run alone; a slice that
    // finds no row left in it copies the run after it (or before it, going
    // back) and reads on there, until a run gives rows or the result ends.
    template <class Read>
    void overCopy(Read&& read, bool first = false);

    long long countRows();

    struct Slice {
        int rows = 0;
        bool complete = false;   // every row beyond was read (no limit or time reached)
    };

    int keyCount() const { return int(shape_.keys.size()); }

    // ORDER BY every key, forward or backward.
    QString order(bool forward) const;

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

    QString statement(const QString& beyond, bool forward, bool keysOnly) const;

    // Runs the statements that give, in order, the rows beyond the key
    // `after` (every row when null) and hands each to `take`, until `limit`
    // rows or the slice's time is up. Every statement ends before this
    // returns.
    Slice readSlice(const Values* after, bool forward, bool keysOnly, int limit, TakeRow take);
    // How a slice stands as its statements run: its rows, whether it
    // stopped (at its limit, its time or the end of a run of ties) and
    // whether it gave a run of ties to its end.
    struct SliceRun {
        Slice slice;
        bool stopped = false;
        bool runEnded = false;
        Clock::time_point started;
        bool forward;
        bool keysOnly;
        int limit;
        TakeRow take;
    };
    // The statement of a slice's rows that meet `beyond`, its `values`
    // bound between the statement's own.
    Stmt openSlice(const QString& beyond, const Values& values, bool forward, bool keysOnly);
    // Runs the statement of the rows that meet `beyond` and hands its rows
    // on, until the slice stops. It ends before this returns.
    void runSlice(SliceRun& run, const QString& beyond, const Values& values);
    // Runs the one statement of the rows of the run of ties of `after`
    // (its keys an index gives) that lie beyond it; `level` goes down to
    // the keys an index gives.
    void runSortedRunBeyond(SliceRun& run, const Values& after, int& level);

    // Up to `limit` rows beyond `after`, nearest first, read into `spare_`
    // (whose rows and their value lists are reused from slice to slice, so
    // a long walk does not allocate them again for every row); true when
    // they are every row beyond it.
    bool readBeyond(const Row* after, bool forward, int limit);

    // Up to `limit` rows after `after` (then on to the end of its last
    // document), read into `spare_` from the copy's sorted statement, which
    // is opened when none stands at that row; nothing when the copy cannot
    // be read so (the caller reads it by its index), else whether they are
    // every row left.
    std::optional<bool> readSorted(const Row& after, int limit);

    // Makes the rows just read the window, in the order of the records.
    void takeSpare(bool forward);

    void describe(const Stmt& st) { describeColumns(st, columns_, types_); }

    // A row of `width` values to read into: one a result gone by left
    // (spare_rows.h), while there are any.
    Row spareRow(int width);

    int nextSize();

    void show(int at);

    // The first (or last) rows; the first (or last) is current.
    void place(bool first);

    // Field names of a statement that gave no row.
    void describeEmpty();

    void move(bool forward);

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
    void copyFirstRunAgain();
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
    QByteArray intoCopy(QByteArray insert) const;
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
    void readFile();
    // A result SQLite sorts whole is walked past its first rows over a copy;
    // one read over a copy of a run of ties is copied whole for its last
    // rows or its count (`whole`).
    void copyForWalk(bool whole);
    // The statement that copies a run of row ids, and the table whose row
    // ids it runs over ("<schema>.<name>"); empty when none can lead.
    void planCopy();
    // What planCopy works out, a step at a time.
    struct CopyPlan;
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
    void dropTemp(const QString& table);
    QString ownDatabaseName() const { return QStringLiteral("\"%1$db\"").arg(copy_.mid(1, copy_.size() - 2)); }
    QString copyIndexName() const { return QStringLiteral("\"%1$keys\"").arg(copy_.mid(1, copy_.size() - 2)); }
    QString copyEndsName() const { return QStringLiteral("\"%1$ends\"").arg(copy_.mid(1, copy_.size() - 2)); }
    void listKeys();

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
