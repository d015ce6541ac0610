#include "platform/data/engine/result_cursor.h"

#include "platform/data/cell.h"
#include "platform/data/error.h"
#include "platform/data/freed_rowids.h"
#include "platform/data/spare_rows.h"
#include "platform/data/engine/spill.h"
#include "platform/data/engine/staged_result.h"
#include "platform/data/engine/statement_shape.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace data::detail {

std::chrono::microseconds slowWholeRead = std::chrono::milliseconds(2);

namespace {

// True when the outermost loop of the plan of `sql` searches an index
// for the rows equal to given values (a city's rows), rather than reading
// every row or a range (a period's, which may be most of them).
// `sure` is cleared when SQLite could not be asked.
bool picksThroughIndex(Connection& conn, const QString& sql, bool& sure)
{
    try {
        Stmt st = conn.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, Access::Read);
        while (st.step()) {
            if (st.columnInt(1) != 0)
                continue;
            const QString detail = st.column(3, std::nullopt).toString();
            return detail.startsWith(QLatin1String("SEARCH ")) && !detail.contains(QLatin1Char('<'))
                   && !detail.contains(QLatin1Char('>'));
        }
    } catch (const Error&) {
        sure = false;
    }
    return false;
}

// The column of the result of the statement read that holds the number of the
// document each row belongs to, when the statement joins the documents of
// tables (a sale's header and its lines, their document fields required
// equal by ON, USING or its WHERE) and lists the document field of one of
// them, or reads one table and lists a field a unique index of its own
// tells its rows apart by (each row a document of its own); -1 when it
// does not, or when a row of it is not a document's (a grouping, a
// window, a subquery or a compound statement). `sure` is cleared when
// SQLite could not be asked.
int documentColumn(Connection& conn, const StatementReading& reading, bool& sure)
{
    const QString& sql = reading.sql();
    const auto& js = reading.joined();
    if (!js || js->refs.empty() || !js->withNames.isEmpty() || js->words.contains(QLatin1String("group"))
        || js->words.contains(QLatin1String("over")))
        return -1;
    for (const auto& ref : js->refs)
        if (ref.from != 0)
            return -1;
    auto listed = [&](const QList<std::pair<QString, QString>>& fields) {
        try {
            Stmt st = conn.prepare(sql, Access::Read);
            for (int i = 0; i < sqlite3_column_count(st.raw()); ++i) {
                const char* table = sqlite3_column_table_name(st.raw(), i);
                const char* column = sqlite3_column_origin_name(st.raw(), i);
                if (table && column
                    && fields.contains(std::pair{QString::fromUtf8(table).toCaseFolded(),
                                                 QString::fromUtf8(column).toCaseFolded()}))
                    return i;
            }
        } catch (const Error&) {
            sure = false;
        }
        return -1;
    };
    if (js->refs.size() == 1) {
        const auto info = conn.table(js->refs.front().table);
        if (!info)
            return -1;
        QList<std::pair<QString, QString>> keys;
        try {
            Stmt st = conn.prepare(QStringLiteral("SELECT min(i.name) FROM pragma_index_list(?1) AS l, "
                                                  "pragma_index_info(l.name) AS i WHERE l.\"unique\" = 1 "
                                                  "GROUP BY l.name HAVING count(*) = 1"),
                                   Access::Read);
            st.bind(1, Value(info->name));
            while (st.step())
                keys << std::pair{info->name.toCaseFolded(), st.column(0, std::nullopt).toString().toCaseFolded()};
        } catch (const Error&) {
            sure = false;
            return -1;
        }
        return listed(keys);
    }
    auto fieldOf = [&](int r) {
        const auto info = conn.table(js->refs[size_t(r)].table);
        return info ? joinedDocumentField(*info).toCaseFolded() : QString();
    };
    // The tables whose document fields every row holds equal, each with
    // that field (case-folded); a table named twice is left out, as its
    // field in the result may be another row's.
    QList<std::pair<QString, QString>> fields;
    auto add = [&](int r, const QString& field) {
        const auto& ref = js->refs[size_t(r)];
        const QString table = ref.table.toCaseFolded();
        const auto named = std::count_if(js->refs.begin(), js->refs.end(), [&](const JoinedStatement::Ref& x) {
            return x.table.toCaseFolded() == table;
        });
        if (!ref.nullable && named == 1)
            fields << std::pair{table, field};
    };
    for (const auto& e : js->equals) {
        const int a = js->refNamed(e.leftName);
        const int b = js->refNamed(e.rightName);
        if (a < 0 || b < 0 || a == b || fieldOf(a) != e.leftColumn || fieldOf(b) != e.rightColumn)
            continue;
        add(a, e.leftColumn);
        add(b, e.rightColumn);
    }
    for (const auto& u : js->usings) {
        const QString field = fieldOf(u.ref);
        if (field.isEmpty() || !u.columns.contains(field))
            continue;
        for (int b = 0; b < u.ref; ++b)
            if (fieldOf(b) == field) {
                add(u.ref, field);
                add(b, field);
            }
    }
    return fields.isEmpty() ? -1 : listed(fields);
}

// What a read-only result's opening asks of its statement that the text,
// the schema and the statistics alone decide, kept per thread: a window
// opens the same few statements again and again. An answer SQLite could
// not be asked for is not kept.
struct StatementFacts {
    std::optional<int> documentColumn;
    std::optional<bool> picksThroughIndex;
};

StatementFacts& statementFacts(Connection& conn, const QString& sql)
{
    thread_local PlanFacts<StatementFacts> facts;
    Connection::PlanStamp stamp = conn.planStamp();
    if (StatementFacts* known = facts.find(sql, stamp))
        return *known;
    return facts.keep(sql, std::move(stamp), {});
}

// The answer kept in `member` of the facts of `sql`, asked the first time
// by `ask`, which clears the flag it is given when SQLite could not be asked.
template <class T, class Ask>
T knownFact(std::optional<T> StatementFacts::*member, Connection& conn, const QString& sql, Ask&& ask)
{
    StatementFacts& facts = statementFacts(conn, sql);
    if (!(facts.*member)) {
        bool sure = true;
        const T answer = ask(sure);
        if (!sure)
            return answer;
        facts.*member = answer;
    }
    return *(facts.*member);
}

// The value of column `i` of the row `st` stands on, as a key that tells
// documents apart: a number whole or not compares as the number it is; a
// Null gives a null key. Written into `out`, whose memory is used again.
void documentKey(sqlite3_stmt* st, int i, QByteArray& out)
{
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL) {
        out = QByteArray();
        return;
    }
    out.resize(0);
    auto whole = [&out](qint64 n) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        out.append('i').append(digits, end - digits);
    };
    switch (type) {
    case SQLITE_INTEGER:
        whole(sqlite3_column_int64(st, i));
        return;
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(st, i);
        if (d == std::floor(d) && std::abs(d) < 9e15)
            whole(qint64(d));
        else
            out.append('f').append(QByteArray::number(d, 'g', 17));
        return;
    }
    default:
        out.append('t').append(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    }
}

QByteArray documentKey(sqlite3_stmt* st, int i)
{
    QByteArray key;
    documentKey(st, i, key);
    return key;
}

// The rows of a statement, with memory flat in the result's size and no
// lock held on the database between two reads. A dynaset keeps only the row
// ids, in the statement's order, and reads its rows a page at a time by id
// (so each is as stored when its page is read; rows deleted meanwhile are
// skipped). A read-only result keeps its first rows in memory and copies
// the rest, as the statement runs, into a private temporary file, from
// which pages are read back.
//
// A read-only result is read in two steps: its first rows (a list's first
// page and a little more, or as many as memory keeps when the statement's
// whole result was found that small and slow to read before) by the
// statement with a limit, which SQLite ends
// as soon as it has them (a sort keeps only those rows, a join or grouping
// stops there), and the whole result only when a move goes past them, or
// the count or the last row is asked for. Each step is one statement, so
// every row is whole as the file stood when its step ran: a row of a join
// or of a grouping (a sale with its lines, a sum over them) never mixes
// two moments. When another workstation writes between the two steps, the
// rows from the second step on are as the file stands then. Of a join of
// documents (a sale's header and its lines), or of one table whose records
// a unique field tells apart, the first rows end with the last document
// they hold whole, and the second step takes only the documents they do
// not hold: each document shows once, whole, as it stood at one step or
// the other (keepWholeDocuments). Of other statements the second step's
// rows past as many as the first step read follow them, so a row the
// change moved across the edge of the first rows can show twice or not at
// all there.
// A statement that sorts, groups or sums the whole of one large table, or
// of the documents of large tables joined by their document numbers, runs
// in each step over a copy of those tables' rows made for the step, a slice
// at a time, with the file free between two slices (staged_result.h); of
// the rows an index picks from one table, the copy made for the first
// step holds them all, and the second step reads it again.
class ResultCursor final : public Cursor {
public:
    // A cursor over a dynaset of `table` (`sql` lists its row ids), or,
    // with no table, over the statement `reading` read once before.
    ResultCursor(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table, QString sql,
                 Values params, QString filter = {}, const StatementReading* reading = nullptr, bool staged = true)
        : Cursor(std::move(conn), std::move(table)), sql_(std::move(sql)), params_(std::move(params)),
          filter_(std::move(filter))
    {
        rollbacksSeen_ = conn_->rollbacks();
        for (const auto& f : fields_)
            types_.push_back(f.type);
        if (reading) {
            if (staged)
                staging_ = Staging::make(conn_, *reading, params_);
            firstRowsSql_ = firstRowsStatement(sql_);
            if (!firstRowsSql_.isEmpty())
                docColumn_ = knownFact(&StatementFacts::documentColumn, *conn_, sql_,
                                       [&](bool& sure) { return documentColumn(*conn_, *reading, sure); });
            copiesPicked_ = staging_ && reading->oneTable()
                            && knownFact(&StatementFacts::picksThroughIndex, *conn_, sql_,
                                         [&](bool& sure) { return picksThroughIndex(*conn_, sql_, sure); });
            if (staging_ && !staging_->runsDirect(firstRowsSql_.isEmpty()))
                readCopy();
        }
        load();
    }
    ~ResultCursor() override { giveSpareRows(head_, 0, types_); }

    void moveFirst() override { go(0, +1); }
    void moveLast() override
    {
        readRest();
        go(size() - 1, -1);
    }

    void moveNext() override
    {
        leaveEdit();
        followRollbacks();
        if (pos_ == Pos::Eof || pos_ == Pos::None || (bof_ && eof_))
            raise(err::NoCurrentRecord);
        const qint64 from = pos_ == Pos::Bof ? -1 : at_;
        if (from + 1 >= size())
            readRest();
        step(from + 1, +1);
    }

    void movePrevious() override
    {
        leaveEdit();
        followRollbacks();
        if (pos_ == Pos::Bof || pos_ == Pos::None || (bof_ && eof_))
            raise(err::NoCurrentRecord);
        const qint64 from = pos_ == Pos::Eof ? size() : at_;
        step(from - 1, -1);
    }

    long long recordCount() override
    {
        followRollbacks();
        readRest();
        return size() - deletedCount_;
    }

    void refresh() override { load(); }

protected:
    void settle() override { followRollbacks(); }
    bool keepsInsertedRows() const override { return true; }
    void afterInsert(const Row& row) override
    {
        // A row listed with the same row id is gone (rolled back, or deleted
        // by another workstation): its id has just been given again.
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == row.rowid)
                markDeleted(qint64(i));
        keys_.push_back(row.rowid);
        deleted_.push_back(false);
        addedMarks_.push_back(row.mark);
    }
    void afterUpdate() override
    {
        writtenHere_.insert(cur().rowid);
        if (at_ >= pageStart_ && at_ < pageStart_ + qint64(page_.size()))
            page_[size_t(at_ - pageStart_)] = cur();
    }
    QString listedCondition(Values& params) const override
    {
        // Rows this set added or changed itself stay listed whatever they hold.
        if (filter_.trimmed().isEmpty() || at_ < 0 || at_ >= loaded_ || writtenHere_.contains(shown().rowid))
            return {};
        params.insert(params.end(), params_.begin(), params_.end());
        return QStringLiteral(" AND (%1)").arg(filter_);
    }
    void afterDelete() override
    {
        markDeleted(at_);
        deletedHere_.push_back(at_);
    }

private:
    static constexpr int kPage = 200;          // rows read at a time
    static constexpr int kInMemory = 1000;     // rows of a read-only result kept in memory
    static constexpr int kFirstRows = 260;     // rows of its first read (a list's first page and more)

    // `sql` limited to its first rows (the limit its last parameter), or
    // empty when it has a limit of its own or is not a plain query: such a
    // statement is read whole at once. Kept per thread for the texts seen.
    static QString firstRowsStatement(const QString& sql)
    {
        thread_local QHash<QString, QString> seen;
        auto it = seen.constFind(sql);
        if (it == seen.constEnd()) {
            if (seen.size() >= 512)
                seen.clear();
            it = seen.insert(sql, limitedToFirstRows(sql));
        }
        return *it;
    }

    static QString limitedToFirstRows(const QString& sql)
    {
        static const QRegularExpression limit(QStringLiteral("\\bLIMIT\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression query(QStringLiteral("^\\s*(SELECT|WITH)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        QString s = sql.trimmed();
        while (s.endsWith(QLatin1Char(';')))
            s = s.chopped(1).trimmed();
        if (!query.match(s).hasMatch() || limit.match(s).hasMatch())
            return {};
        // On a line of its own: a comment at the end of the statement ends there.
        return s + QStringLiteral("\nLIMIT ?");
    }

    qint64 size() const { return table_ ? qint64(keys_.size()) : qint64(head_.size()) + spilled_; }

    // After a rollback the list follows the file: rows this set added are
    // dropped when the rollback took them away, and rows it deleted come
    // back when the rollback restored them.
    void followRollbacks()
    {
        // While SQLite's rollback awaits the caller's, nothing can be read.
        if (!table_ || rollbacksSeen_ == conn_->rollbacks() || conn_->transactionLost())
            return;
        rollbacksSeen_ = conn_->rollbacks();
        auto exists = [&](qint64 rowid) {
            Stmt st = conn_->prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(quoteName(table_->name)),
                                     Access::Read);
            st.bind(1, Value(rowid));
            return st.step();
        };
        for (qint64 i = loaded_; i < size(); ++i)
            if (!deleted_[size_t(i)] && !exists(keys_[size_t(i)]))
                markDeleted(i);
        std::vector<qint64> still;
        for (qint64 i : deletedHere_) {
            if (!deleted_[size_t(i)])
                continue;
            if (exists(keys_[size_t(i)])) {
                deleted_[size_t(i)] = false;
                --deletedCount_;
            } else {
                still.push_back(i);
            }
        }
        deletedHere_ = std::move(still);
        detachCurrent();
        page_.clear();
        pageStart_ = -1;
    }

    // Forgets every row: what a refused read leaves. A read-only result's
    // rows go to the spare rows, for the next result to read into.
    void forgetRows()
    {
        detachCurrent();
        keys_.clear();
        giveSpareRows(head_, 0, types_);
        spill_.reset();
        spilled_ = 0;
        partial_ = false;
        headKeys_.clear();
        kept_ = 0;
        page_.clear();
        pageStart_ = -1;
        deleted_.clear();
        deletedCount_ = 0;
        deletedHere_.clear();
        writtenHere_.clear();
        addedMarks_.clear();
        listMark_ = {};
        loaded_ = 0;
        at_ = -1;
        pos_ = Pos::None;
        bof_ = eof_ = true;
    }

    void markDeleted(qint64 i)
    {
        if (!deleted_[size_t(i)]) {
            deleted_[size_t(i)] = true;
            ++deletedCount_;
        }
    }

    void load()
    {
        leaveEdit();
        // Until the rows are read again there is no current record: a
        // refused read leaves none behind.
        forgetRows();

        rollbacksSeen_ = conn_->rollbacks();
        wholeCopy_ = false;
        // A read that fails midway leaves no rows either.
        struct Forget {
            ResultCursor* cursor;
            ~Forget()
            {
                if (cursor)
                    cursor->forgetRows();
            }
        } forget{this};

        if (table_) {
            Stmt st = conn_->prepare(sql_, Access::Read);
            st.bindAll(params_);
            while (st.step()) {
                if (tracked_ && keys_.empty())
                    listMark_ = {st.columnInt(1), conn_->rollbacks()};
                keys_.push_back(st.columnInt(0));
            }
        } else if (staging_ && sql_ != staging_->statement()) {
            const bool whole = firstRowsSql_.isEmpty();
            if (!staging_->readWithin(whole, [this] {
                    if (!readFirstRows())
                        readRows();
                })) {
                dropReadRows();
                readCopy();
                readStaged();
            }
        } else {
            readStaged();
        }
        // What a read of the rest compares the file with (readRest): read
        // only when there is a rest.
        if (partial_)
            firstVersion_ = conn_->dataVersionNow();
        keepWholeDocuments();
        deleted_.assign(size_t(size()), false);
        loaded_ = size();
        forget.cursor = nullptr;
        go(0, +1);
    }

    // The first rows of a join of documents, when the statement gives
    // more, end with the last document they hold whole: its rows come one
    // after another in the order, and the next one's start. The rest is
    // read later by the whole statement again, of which only the documents
    // not among the first rows are taken, each as that read finds it: a
    // document another workstation saves between the two reads shows once,
    // as it stood at one of them, whatever place the save gives it in the
    // order (a document saved into a place among the first rows follows
    // them). A result whose first rows hold a document in two places (its
    // lines sorted by price), or no whole one, is read whole at once. First
    // rows with a record that has no number (a unique field may be Null)
    // are kept as they are.
    void keepWholeDocuments()
    {
        if (!partial_ || docColumn_ < 0 || spilled_ > 0 || headKeys_.size() != head_.size())
            return;
        if (std::any_of(headKeys_.begin(), headKeys_.end(), [](const QByteArray& k) { return k.isNull(); })) {
            headKeys_.clear();
            return;
        }
        QSet<QByteArray> passed;   // the documents whose rows have ended
        bool apart = false;
        for (size_t i = 1; i < headKeys_.size() && !apart; ++i) {
            if (headKeys_[i] == headKeys_[i - 1])
                continue;
            passed.insert(headKeys_[i - 1]);
            apart = passed.contains(headKeys_[i]);
        }
        size_t whole = headKeys_.size();
        while (whole > 0 && headKeys_[whole - 1] == headKeys_.back())
            --whole;
        if (apart || whole == 0) {
            readRest(false);
            return;
        }
        giveSpareRows(head_, whole, types_);
        headKeys_.resize(whole);
    }

    // Reads a read-only result's first rows, or the whole result, over the
    // copy of its table when it has one.
    void readStaged()
    {
        const bool firstOnly = !firstRowsSql_.isEmpty();
        // The rows an index picks are copied whole at once: the slices read
        // every row of the table either way, and the walk past the first
        // rows then reads the copy made for them, not the file again.
        wholeCopy_ = staging_ && (!firstOnly || copiesPicked_);
        if (staging_)
            staging_->copy(wholeCopy_ ? 0 : kFirstRows + 1);
        if (!readFirstRows()) {
            if (staging_ && !wholeCopy_)
                staging_->copy();
            readRows();
        }
    }

    // Runs the statement over the copy of its table from now on.
    void readCopy()
    {
        const bool firstOnly = !firstRowsSql_.isEmpty();
        sql_ = staging_->statement();
        firstRowsSql_ = firstOnly ? firstRowsStatement(sql_) : QString();
    }

    // Drops the rows of a read stopped midway, to read them again.
    void dropReadRows()
    {
        giveSpareRows(head_, kept_, types_);
        headKeys_.resize(std::min(headKeys_.size(), kept_));
        spill_.reset();
        spilled_ = 0;
        partial_ = false;
    }

    // Reads the first rows of a read-only result, and keeps them when the
    // statement gives more (the rest is read when needed); false when the
    // statement is to be read whole.
    bool readFirstRows()
    {
        if (firstRowsSql_.isEmpty())
            return false;
        std::optional<Stmt> st;
        try {
            st.emplace(conn_->prepare(firstRowsSql_, Access::Read));
        } catch (const Error&) {
            firstRowsSql_.clear();   // read whole, which says what is wrong
            return false;
        }
        if (sqlite3_bind_parameter_count(st->raw()) != int(params_.size()) + 1) {
            firstRowsSql_.clear();
            return false;
        }
        for (size_t i = 0; i < params_.size(); ++i)
            st->bind(int(i) + 1, params_[i]);
        // A copy of only the first rows of each slice holds no more of the
        // result's first rows than that. Over a whole copy the statement has
        // sorted or grouped all of it before its first row, and the rows
        // after the first page cost little more: the first read takes as
        // many as memory keeps, so that a result that fits is copied and
        // read once for a walk over all of it.
        const bool overCopy = staging_ && sql_ == staging_->statement();
        const int limit = overCopy ? (staging_->copiesFirstRows() ? kFirstRows + 1 : kInMemory)
                          : smallSlowResults().contains(sql_) ? kInMemory
                                                              : kFirstRows + 1;
        st->bind(int(params_.size()) + 1, Value(qint64(limit)));
        readRows(&*st);
        partial_ = size() >= limit;
        return true;
    }

    // Statement texts whose whole result, read after its first rows, took
    // some milliseconds (a sort or a read of a whole table) and fit in
    // memory: their first read takes that many rows, so that a walk over
    // the result runs the statement once, not twice.
    static QSet<QString>& smallSlowResults()
    {
        thread_local QSet<QString> texts;
        if (texts.size() >= 512)
            texts.clear();
        return texts;
    }

    // Notes how the whole of the result of `sql_` came out.
    void noteWholeRead(std::chrono::steady_clock::duration took)
    {
        if (staging_ && sql_ == staging_->statement())
            return;
        if (size() < kInMemory && took >= slowWholeRead)
            smallSlowResults().insert(sql_);
        else if (size() >= kInMemory)
            smallSlowResults().remove(sql_);
    }

    // Reads the whole of a read-only result whose first rows alone were
    // read. The current row stays current, as the cursor's own copy.
    void readRest(bool keepFirst = true)
    {
        if (!partial_)
            return;
        detachCurrent();
        page_.clear();
        pageStart_ = -1;
        // The first rows of a join of documents stay, and the rest is the
        // result without their documents (see keepWholeDocuments).
        kept_ = keepFirst && docColumn_ >= 0 && headKeys_.size() == head_.size() ? head_.size() : 0;
        held_ = QSet<QByteArray>(headKeys_.begin(), headKeys_.begin() + qsizetype(std::min(kept_, headKeys_.size())));
        giveSpareRows(head_, kept_, types_);
        headKeys_.resize(std::min(headKeys_.size(), kept_));
        partial_ = false;
        struct Done {
            ResultCursor* cursor;
            ~Done()
            {
                cursor->kept_ = 0;
                cursor->held_.clear();
                cursor->skipped_ = 0;
            }
        } done{this};
        const auto started = std::chrono::steady_clock::now();
        try {
            if (staging_ && sql_ != staging_->statement() && !staging_->runsDirect(true))
                readCopy();
            if (staging_ && sql_ != staging_->statement()) {
                if (!staging_->readWithin(true, [this] { readRows(); })) {
                    dropReadRows();
                    readCopy();
                    staging_->copy();
                    readRows();
                }
            } else {
                if (staging_ && !wholeCopy_)
                    staging_->copy();
                readRows();
            }
            // A document of the first rows found both among as many rows
            // and past them, with nothing committed to the file since the
            // first rows: the order puts its rows apart, and the result
            // read again is the first one, whose rows past the first are
            // all to be taken.
            if (heldLate_ && conn_->dataVersionNow() == firstVersion_) {
                held_.clear();
                skipped_ = qint64(kept_);
                dropReadRows();
                readRows();
            }
        } catch (...) {
            forgetRows();
            throw;
        }
        noteWholeRead(std::chrono::steady_clock::now() - started);
        deleted_.assign(size_t(size()), false);
        deletedCount_ = 0;
        loaded_ = size();
    }

    // Reads the rows of a read-only result: the first ones into memory,
    // the rest into the temporary file. Reads `sql_` when `st` is null.
    void readRows(Stmt* given = nullptr)
    {
        std::optional<Stmt> own;
        if (!given) {
            own.emplace(conn_->prepare(sql_, Access::Read));
            own->bindAll(params_);
            given = &*own;
        }
        Stmt& st = *given;
        spill_.reset();
        spilled_ = 0;
        bool first = true;
        std::unique_ptr<Spill> spill;
        // Rows are read into spare rows, each value written over in
        // place; the spare rows not needed are given back. The first
        // kept_ rows stay, and the rows of the documents they hold are
        // passed over.
        size_t inMemory = kept_;
        headKeys_.resize(kept_);
        heldLate_ = false;
        QSet<QByteArray> early;   // the documents held met within the first kept_ rows
        QByteArray key;           // the row's document, when it is looked up among those held
        // A statement over copies reads no page of the file: its sort, if
        // any, runs in small runs (Connection::SmallSortRuns).
        std::optional<Connection::SmallSortRuns> smallRuns;
        if (staging_ && sql_ == staging_->statement())
            smallRuns.emplace(*conn_);
        for (qint64 at = 0; st.step(); ++at) {
            if (smallRuns)
                smallRuns.reset();
            if (at < skipped_)
                continue;
            if (docColumn_ >= 0 && !held_.isEmpty()) {
                documentKey(st.raw(), docColumn_, key);
                if (held_.contains(key)) {
                    if (at < qint64(kept_))
                        early.insert(key);
                    else
                        heldLate_ = heldLate_ || early.contains(key);
                    continue;
                }
            }
            if (first) {
                if (fields_.empty())
                    describe(st);
                if (kept_ == 0)
                    head_ = takeSpareRows(types_);
            }
            first = false;
            if (inMemory < size_t(kInMemory)) {
                Row& row = inMemory < head_.size() ? head_[inMemory] : head_.emplace_back();
                ++inMemory;
                if (docColumn_ >= 0)
                    headKeys_.push_back(documentKey(st.raw(), docColumn_));
                row.rowid = 0;
                row.mark = {};
                row.values.resize(fields_.size());
                for (size_t i = 0; i < fields_.size(); ++i)
                    readCell(row.values[i], StatementCell(st.raw(), int(i)), types_[i]);
                continue;
            }
            if (!spill)
                spill = std::make_unique<Spill>(types_, kPage);
            spill->add(st.raw(), 0);
            ++spilled_;
        }
        giveSpareRows(head_, inMemory, types_);
        if (first && fields_.empty())
            describe(st);
        if (spill)
            spill->seal();
        spill_ = std::move(spill);
    }

    // Field names and types of a statement's columns.
    void describe(const Stmt& st) { describeColumns(st, st.columnCount(), types_); }

    // The row at `i`, reading its page when needed; nullptr when a dynaset's
    // row has been deleted meanwhile.
    const Row* rowAt(qint64 i)
    {
        if (!table_ && i < qint64(head_.size()))
            return &head_[size_t(i)];
        const bool stale = table_ && pageGeneration_ != conn_->generation();
        if (stale || i < pageStart_ || i >= pageStart_ + qint64(page_.size()))
            readPage(i);
        if (deleted_[size_t(i)])
            return nullptr;
        return &page_[size_t(i - pageStart_)];
    }

    void readPage(qint64 i)
    {
        detachCurrent();
        pageStart_ = -1;
        if (!table_) {
            // Read into the rows of the page before, each value written over.
            const qint64 start = i - (i - qint64(head_.size())) % kPage;
            try {
                spill_->read(start - qint64(head_.size()), kPage, page_);
            } catch (...) {
                page_.clear();
                throw;
            }
            pageStart_ = start;
            return;
        }
        page_.clear();
        const qint64 start = i - i % kPage;
        const int n = int(std::min<qint64>(kPage, size() - start));
        // With a filter, each row says whether it still meets it: a row the
        // statement listed that no longer does is another record that was
        // given its row id (rows this set added or changed itself stay, as
        // they were written here). Without a key, the log of deletes says
        // which row ids may have been given to other records since the
        // statement listed them.
        const bool filtered = !filter_.trimmed().isEmpty();
        if (pageSql_.isEmpty()) {
            QStringList marks;
            for (int k = 0; k < kPage; ++k)
                marks << QStringLiteral("?");
            pageSql_ = QStringLiteral("SELECT %1%2%3 FROM %4 WHERE rowid IN (%5)")
                           .arg(selectList_, tracked_ ? QStringLiteral(", ") + freedFloorSince(table_->name) : QString(),
                                filtered ? QStringLiteral(", CASE WHEN (%1) THEN 1 ELSE 0 END").arg(filter_) : QString(),
                                quoteName(table_->name), marks.join(QStringLiteral(", ")))
                           .toUtf8();
        }
        QHash<qint64, Row> found;
        QSet<qint64> outside;
        qint64 floor = kNoFloor;
        {
            Stmt st = conn_->prepare(pageSql_, Access::Read);
            int next = 1;
            if (tracked_)
                st.bind(next++, Value(trusted(listMark_)));
            for (size_t k = 0; filtered && k < params_.size(); ++k)
                st.bind(next++, params_[k]);
            for (int k = 0; k < kPage; ++k)   // a short last page repeats its last id
                st.bind(next + k, Value(keys_[size_t(start + std::min(k, n - 1))]));
            const int meets = afterRow() + (tracked_ ? 1 : 0);
            while (st.step()) {
                Row row = rowFrom(st);
                if (tracked_)
                    floor = st.columnInt(afterRow());
                if (filtered && st.columnInt(meets) == 0)
                    outside.insert(row.rowid);
                found.insert(row.rowid, std::move(row));
            }
        }
        // Rows added here one after another mostly share their mark.
        QHash<qint64, qint64> floorsSince;   // by trusted mark
        auto addedFloor = [&](const Mark& mark) {
            const qint64 since = trusted(mark);
            auto f = floorsSince.constFind(since);
            return f != floorsSince.constEnd() ? *f : *floorsSince.insert(since, floorSince(mark));
        };
        page_.resize(size_t(n));
        for (int k = 0; k < n; ++k) {
            const qint64 at = start + k;
            if (deleted_[size_t(at)])
                continue;
            const qint64 rowid = keys_[size_t(at)];
            auto it = found.find(rowid);
            const bool listed = at < loaded_;
            // A row added here is known since it was added, not since the
            // listing.
            const Mark added = listed ? Mark{} : addedMarks_[size_t(at - loaded_)];
            if (it == found.end() || (listed && rowid > floor)
                || (listed && outside.contains(rowid) && !writtenHere_.contains(rowid))
                || (!listed && tracked_ && rowid > addedFloor(added))) {
                markDeleted(at);
                continue;
            }
            page_[size_t(k)] = *it;   // copied: a row id may be listed twice
            if (!listed)
                page_[size_t(k)].mark = added;
        }
        pageStart_ = start;
        pageGeneration_ = conn_->generation();
    }

    void go(qint64 from, int dir)
    {
        leaveEdit();
        followRollbacks();
        if (size() - deletedCount_ == 0) {
            pos_ = dir > 0 ? Pos::Bof : Pos::Eof;
            bof_ = eof_ = true;
            return;
        }
        step(from, dir);
    }

    void step(qint64 i, int dir)
    {
        const Row* row = nullptr;
        for (; i >= 0 && i < size(); i += dir)
            if (!deleted_[size_t(i)] && (row = rowAt(i)))
                break;
        if (i < 0) {
            pos_ = Pos::Bof;
            bof_ = true;
            eof_ = false;
            return;
        }
        if (i >= size()) {
            pos_ = Pos::Eof;
            eof_ = true;
            bof_ = false;
            return;
        }
        at_ = i;
        // A read-only result's rows stay as read: the current one is shown
        // where it is kept (its page is let go of only after detaching it).
        if (table_)
            setCurrent(*row);
        else
            showRow(*row);
        curGeneration_ = conn_->generation();
    }

    std::unique_ptr<Staging> staging_;    // copies of the rows of a read-only result's tables, when made
    QString sql_;
    QString firstRowsSql_;                // sql_ limited to its first rows (firstRowsStatement)
    bool partial_ = false;                // a read-only result whose first rows alone are read
    int docColumn_ = -1;                  // the column of a join of documents that holds their number (documentColumn)
    std::vector<QByteArray> headKeys_;    // with it, the document of each row of head_
    size_t kept_ = 0;                     // rows of head_ a read of the rest keeps
    QSet<QByteArray> held_;               // and their documents, which it passes over
    bool heldLate_ = false;               // it found rows of one of them within its first kept_ rows and past them
    qint64 skipped_ = 0;                  // rows it passes over first
    qint64 firstVersion_ = 0;             // the file's change counter after the first rows were read
    bool copiesPicked_ = false;           // a statement over one table whose rows an index picks, copied
    bool wholeCopy_ = false;              // the copy holds every row the statement reads, as read for its first rows
    Values params_;
    std::vector<std::optional<FieldType>> types_;
    std::vector<qint64> keys_;            // a dynaset's row ids, in order
    std::vector<Row> head_;               // a result's first rows
    std::unique_ptr<Spill> spill_;        // and the rest
    qint64 spilled_ = 0;
    std::vector<Row> page_;               // the rows read last, from pageStart_ on
    qint64 pageStart_ = -1;
    quint64 pageGeneration_ = 0;
    QByteArray pageSql_;
    std::vector<bool> deleted_;
    qint64 deletedCount_ = 0;
    qint64 at_ = -1;
    QString filter_;                      // a dynaset's condition, checked again on every read
    qint64 loaded_ = 0;                   // rows listed by the statement; the rest were added here
    std::vector<qint64> deletedHere_;     // rows this set deleted
    QSet<qint64> writtenHere_;            // row ids of the rows this set changed
    Mark listMark_;                       // the log of deletes as the statement listed its rows
    std::vector<Mark> addedMarks_;        // and as each row added here was read, from loaded_ on
    quint64 rollbacksSeen_ = 0;
};

} // namespace

std::unique_ptr<Cursor> makeDynasetCursor(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table,
                                          const QString& where, const Values& params, const QString& orderBy)
{
    // The statement gives the row ids in order (and the log of deletes as
    // it lists them); rows are read by id.
    QString sql = QStringLiteral("SELECT rowid%1 FROM %2")
                      .arg(table->tracksFreed ? QStringLiteral(", ") + freedMarkColumn() : QString(),
                           quoteName(table->name));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return std::make_unique<ResultCursor>(std::move(conn), std::move(table), sql, params, where);
}

std::unique_ptr<Cursor> makeResultCursor(std::shared_ptr<Connection> conn, const StatementReading& reading,
                                         const Values& params, bool staged)
{
    return std::make_unique<ResultCursor>(std::move(conn), nullptr, reading.sql(), params, QString(), &reading,
                                          staged);
}

} // namespace data::detail
