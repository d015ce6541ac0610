#include "platform/data/engine/sliced_cursor.h"

#include "platform/data/collation.h"
#include "platform/data/engine/sliced_plan.h"
#include "platform/data/error.h"
#include "platform/data/keyset.h"
#include "platform/data/paging.h"

namespace data::detail::slicing {

SlicedCursor::SlicedCursor(std::shared_ptr<Connection> conn, StatementShape shape, int sortedAfter, bool sortsTies,
                           bool copyWalk, int paramsBeforeWhere, int documentKeys, bool scattered, Values params,
                           int columns)
    : Cursor(std::move(conn), nullptr), shape_(std::move(shape)), sortedAfter_(sortedAfter), sortsTies_(sortsTies),
      paramsBeforeWhere_(paramsBeforeWhere), documentKeys_(documentKeys), scattered_(scattered),
      params_(std::move(params)), columns_(columns), given_(shape_), givenParams_(params_),
      givenSortedAfter_(sortedAfter), givenSortsTies_(sortsTies), givenParamsBeforeWhere_(paramsBeforeWhere),
      copyWalk_(copyWalk)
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

SlicedCursor::~SlicedCursor()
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

void SlicedCursor::moveFirst()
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

void SlicedCursor::moveLast()
{
    leaveEdit();
    if (atEnd_ && !win_.empty()) {
        show(int(win_.size()) - 1);
        return;
    }
    copyAgainWhenStale(false);
    overCopy([&] { place(false); });
}

void SlicedCursor::moveNext()
{
    overCopy([&] { move(true); });
}

void SlicedCursor::movePrevious()
{
    overCopy([&] { move(false); });
}

long long SlicedCursor::recordCount()
{
    long long n = 0;
    overCopy([&] { n = countRows(); });
    return n;
}

void SlicedCursor::refresh()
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

void SlicedCursor::copyAgainWhenStale(bool first)
{
    if (overCopy_ && !overRun_ && conn_->dataVersion() != copyVersion_)
        copyAll(first);
}

template <class Read>
void SlicedCursor::overCopy(Read&& read, bool first)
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

long long SlicedCursor::countRows()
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

QString SlicedCursor::order(bool forward) const
{
    QStringList terms;
    for (const auto& k : shape_.keys)
        terms << k.expression + (k.descending == forward ? QStringLiteral(" DESC") : QString());
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

QString SlicedCursor::statement(const QString& beyond, bool forward, bool keysOnly) const
{
    QString sql = QStringLiteral("SELECT ")
                  + (keysOnly ? keyList_ : shape_.selectList + QStringLiteral(", ") + keyList_)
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

namespace {

// Watches a slice that sorts a run of ties, which gives no row while it
// sorts: it is stopped once it has given none for `limit`.
struct SortWatch {
    const int* rows;
    std::chrono::microseconds limit;
    int rowsSeen = -1;
    Clock::time_point since{};
    bool reached = false;
};

int sortTooLong(void* arg)
{
    auto* w = static_cast<SortWatch*>(arg);
    const auto now = Clock::now();
    if (*w->rows != w->rowsSeen) {
        w->rowsSeen = *w->rows;
        w->since = now;
    }
    w->reached = w->reached || now - w->since > w->limit;
    return w->reached ? 1 : 0;
}

// Watches a slice that gives a run of ties to its end: the run has ended
// once SQLite steps on twice over without giving a row.
struct RunEndWatch {
    const int* rows;
    int rowsSeen = 0, checks = 0;
    bool reached = false;
};

int runHasEnded(void* arg)
{
    auto* q = static_cast<RunEndWatch*>(arg);
    q->checks = *q->rows == q->rowsSeen ? q->checks + 1 : 0;
    q->rowsSeen = *q->rows;
    q->reached = q->checks >= 2;
    return q->reached ? 1 : 0;
}

// Takes the connection's progress handler off as a slice's statement ends.
struct ProgressOff {
    sqlite3* db;
    bool on;
    ~ProgressOff()
    {
        if (on)
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
};

} // namespace

Stmt SlicedCursor::openSlice(const QString& beyond, const Values& values, bool forward, bool keysOnly)
{
    Stmt st = conn_->prepare(statement(beyond, forward, keysOnly), Access::Read);
    int index = 1;
    const size_t before = beyondFirst() ? size_t(paramsBeforeWhere_) : params_.size();
    for (size_t i = 0; i < before; ++i)
        st.bind(index++, params_[i]);
    for (const Value& v : values)
        st.bind(index++, v);
    for (size_t i = before; i < params_.size(); ++i)
        st.bind(index++, params_[i]);
    return st;
}

void SlicedCursor::runSlice(SliceRun& run, const QString& beyond, const Values& values)
{
    if (run.runEnded) {
        run.stopped = true;
        return;
    }
    Slice& s = run.slice;
    Stmt st = openSlice(beyond, values, run.forward, run.keysOnly);
    // The slice's steps, however the statement ends.
    struct Steps {
        sqlite3_stmt* st;
        qint64& sum;
        ~Steps() { sum += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0); }
    } steps{st.raw(), sliceSteps_};
    sqlite3_stmt_status(st.raw(), SQLITE_STMTSTATUS_VM_STEP, 1);
    // A slice that sorts a run of ties gives no row while it sorts:
    // one that gives none for slicedSortLimit is stopped, and the
    // result read over a copy of it (overCopy).
    SortWatch watch{&s.rows, knownLong_ ? std::chrono::microseconds(0) : slicedSortLimit};
    sqlite3* db = conn_->handle();
    const bool watched = (sortsTies_ || copyWalk_) && !noCopy_ && !overCopy_;
    if (watched)
        sqlite3_progress_handler(db, kSortCheckEvery, &sortTooLong, &watch);
    ProgressOff off{db, watched};
    // Once its rows or time are up in the middle of a run of ties
    // (rows alike on the keys an index gives), a slice that is not
    // the first gives the rest of the run, which SQLite has sorted
    // already, while that takes at most another kLargestSlice rows
    // and another slice's time: the next slice then starts at a
    // run's first row and sorts no run twice. The run has ended at
    // a row of another run, or when SQLite goes on without giving a
    // row (that step is interrupted).
    const int keysAt = run.keysOnly ? 0 : columns_;
    Values runKeys;
    int finishBy = 0;
    RunEndWatch quiet{&s.rows};
    auto next = [&] {
        try {
            return st.step();
        } catch (const Error&) {
            if (watch.reached)
                throw SortTooLong{};
            if (!quiet.reached)
                throw;
            run.stopped = true;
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
                return void(run.stopped = true);
        run.take(st);
        ++s.rows;
        if (toDocumentEnd)
            continue;
        const bool finishing = !runKeys.empty();
        if (finishing ? s.rows < finishBy : s.rows < run.limit) {
            if (!((!sortsTies_ && s.rows <= 32) || (s.rows & 31) == 0)
                || Clock::now() - run.started <= (finishing ? 2 : 1) * slicedReadTime)
                continue;
        }
        // A run of ties ends at a document's end too when the
        // keys an index gives are the document's or fewer.
        if (finishing || !sortsTies_ || sortedAfter_ <= 0 || sortedAfter_ >= keyCount() || run.limit < kLargestSlice
            || (documentKeys_ > 0 && sortedAfter_ > documentKeys_)) {
            if (endHere())
                return void(run.stopped = true);
            continue;
        }
        for (int i = 0; i < sortedAfter_; ++i)
            runKeys.push_back(columnValue(st.raw(), keysAt + i, std::nullopt));
        finishBy = s.rows + kLargestSlice;
        quiet.rowsSeen = s.rows;
        sqlite3_progress_handler(db, kRunEndCheckEvery, &runHasEnded, &quiet);
        off.on = true;
    }
    // A run given to its end that ended with its statement ends the
    // slice too.
    run.runEnded = !runKeys.empty() && !run.stopped;
}

void SlicedCursor::runSortedRunBeyond(SliceRun& run, const Values& after, int& level)
{
    QStringList group;
    Values values;
    keyEquals(shape_.keys, after, 0, sortedAfter_, group, values);
    QStringList alternatives;
    for (const BeyondPart& part : rowsBeyond(shape_.keys, after, level, sortedAfter_, run.forward, sortedAfter_)) {
        alternatives << QLatin1Char('(') + part.where + QLatin1Char(')');
        values.insert(values.end(), part.params.begin(), part.params.end());
    }
    level = sortedAfter_ - 1;
    if (!alternatives.isEmpty()) {
        group << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        runSlice(run, group.join(QStringLiteral(" AND ")), values);
    }
}

SlicedCursor::Slice SlicedCursor::readSlice(const Values* after, bool forward, bool keysOnly, int limit, TakeRow take)
{
    SliceRun run{Slice{}, false, false, Clock::now(), forward, keysOnly, limit, take};
    sliceSteps_ = 0;
    if (!after) {
        runSlice(run, {}, {});
        run.slice.complete = !run.stopped;
        return run.slice;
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
    if (sortedAfter_ > 0 && sortedAfter_ <= level)
        runSortedRunBeyond(run, *after, level);
    if (level >= 0 && !run.stopped) {
        for (const BeyondPart& part : rowsBeyond(shape_.keys, *after, level, 0, forward)) {
            runSlice(run, part.where, part.params);
            if (run.stopped)
                break;
        }
    }
    run.slice.complete = !run.stopped;
    return run.slice;
}

bool SlicedCursor::readBeyond(const Row* after, bool forward, int limit)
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

std::optional<bool> SlicedCursor::readSorted(const Row& after, int limit)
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

void SlicedCursor::takeSpare(bool forward)
{
    if (!forward)
        std::reverse(spare_.begin(), spare_.end());
    detachCurrent();
    std::swap(win_, spare_);
}

Row SlicedCursor::spareRow(int width)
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

int SlicedCursor::nextSize()
{
    const int n = sliceSize_;
    sliceSize_ = std::min(sliceSize_ * 4, kLargestSlice);
    return n;
}

void SlicedCursor::show(int at)
{
    winPos_ = at;
    showRow(win_[size_t(at)]);
}

void SlicedCursor::place(bool first)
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

void SlicedCursor::describeEmpty()
{
    Stmt st = conn_->prepare(statement({}, true, false), Access::Read);
    describe(st);
}

void SlicedCursor::move(bool forward)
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

void SlicedCursor::copyFirstRunAgain()
{
    readFile();
    copyFirstRun();
}

QByteArray SlicedCursor::intoCopy(QByteArray insert) const
{
    return copySchema_ == QLatin1String("temp")
               ? insert
               : insert.replace("INSERT INTO temp.", "INSERT INTO " + copySchema_.toUtf8() + '.');
}

void SlicedCursor::readFile()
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

void SlicedCursor::copyForWalk(bool whole)
{
    if (page_)
        copyRest();
    if ((whole && overRun_) || (copyWalk_ && !overCopy_ && !noCopy_ && firstSliceSteps_ >= slicedQuickSortSteps))
        copyAll();
}

void SlicedCursor::dropTemp(const QString& table)
{
    sqlite3_exec(conn_->handle(),
                 QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(copySchema_, table).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
}

void SlicedCursor::listKeys()
{
    QStringList keys;
    for (const auto& k : shape_.keys)
        keys << k.expression;
    keyList_ = keys.join(QStringLiteral(", "));
}

} // namespace data::detail::slicing
