#include "platform/data/cursor.h"

#include "platform/data/cell.h"
#include "platform/data/error.h"
#include "platform/data/freed_rowids.h"
#include "platform/data/keyset.h"
#include "platform/data/spare_rows.h"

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

// ================================================================ table-type

namespace {

enum class SeekOp { Eq, Ge, Gt, Le, Lt };

class TableCursor final : public Cursor {
public:
    TableCursor(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table)
        : Cursor(std::move(conn), std::move(table))
    {
        from_ = QStringLiteral(" FROM ") + quoteName(table_->name);
        for (const auto& f : fields_)
            shape_.push_back(f.type);
        pendFirst();
    }
    ~TableCursor() override
    {
        view_ = nullptr;
        giveSpareRows(win_, 0, shape_);
        giveSpareRows(spare_, 0, shape_);
    }

    bool isTable() const override { return true; }
    QString index() const override { return indexName_; }

    void setIndex(const QString& name) override
    {
        leaveEdit();
        keyCols_.clear();
        order_.clear();
        indexName_.clear();
        if (!name.isEmpty()) {
            const IndexDef* ix = table_->findIndex(name);
            if (!ix)
                raise(err::NotAnIndex, name);
            indexName_ = ix->name;
            for (const auto& f : ix->fields) {
                const int c = table_->fieldIndex(f.name);
                if (c < 0)
                    raise(err::ItemNotFound, f.name);
                keyCols_.push_back(c);
                order_.push_back({quoteName(table_->fields[size_t(c)].name), f.descending});
            }
        }
        pendFirst();
    }

    void seek(QStringView comparison, const Values& rawKeys) override
    {
        leaveEdit();
        readVersion_ = conn_->dataVersion();
        const QString op = comparison.trimmed().toString();
        SeekOp kind;
        if (op == QLatin1String("="))
            kind = SeekOp::Eq;
        else if (op == QLatin1String(">="))
            kind = SeekOp::Ge;
        else if (op == QLatin1String(">"))
            kind = SeekOp::Gt;
        else if (op == QLatin1String("<="))
            kind = SeekOp::Le;
        else if (op == QLatin1String("<"))
            kind = SeekOp::Lt;
        else
            raise(err::InvalidArgument, QStringLiteral("comparação \"%1\"").arg(op));
        if (keyCols_.empty())
            raise(err::NoCurrentIndex, QStringLiteral("nenhum índice atual"));
        if (rawKeys.empty() || rawKeys.size() > keyCols_.size())
            raise(err::InvalidArgument, QStringLiteral("número de chaves"));

        Values keys;
        for (size_t i = 0; i < rawKeys.size(); ++i) {
            const FieldDef& f = table_->fields[size_t(keyCols_[i])];
            const bool textual = f.type == FieldType::Text || f.type == FieldType::Memo;
            // A key longer than its field finds nothing; it is no error.
            keys.push_back(textual && !rawKeys[i].isNull() ? Value(rawKeys[i].toString()) : coerce(rawKeys[i], f));
        }
        const int m = int(keys.size());

        std::vector<Row> found;
        const bool forward = kind == SeekOp::Eq || kind == SeekOp::Ge || kind == SeekOp::Gt;
        if (kind == SeekOp::Eq || kind == SeekOp::Ge || kind == SeekOp::Le) {
            bool nullKey = false;
            for (const auto& k : keys)
                nullKey = nullKey || k.isNull();
            if (!(kind == SeekOp::Eq && nullKey)) {
                QStringList equal;
                Values params;
                keyEquals(order_, keys, 0, m, equal, params);
                found = fetch(equal.join(QStringLiteral(" AND ")), params, order(0, forward), 1);
            }
        }
        if (found.empty() && kind != SeekOp::Eq) {
            for (const BeyondPart& part : rowsBeyond(order_, keys, m - 1, 0, forward)) {
                found = fetch(part.where, part.params, order(part.level, forward), 1);
                if (!found.empty())
                    break;
            }
        }

        // Refused keys or a failed read leave the position as it was.
        pending_ = false;
        pageSize_ = kFirstPage;
        if (found.empty()) {
            noMatch_ = true;
            pos_ = Pos::None;
            bof_ = eof_ = false;
            dropWindow();
            return;
        }
        noMatch_ = false;
        placeWindow({found.front()}, 0);
    }

    void moveFirst() override { edge(true); }
    void moveLast() override { edge(false); }

    void moveNext() override { move(true); }
    void movePrevious() override { move(false); }

    long long recordCount() override
    {
        Stmt st = conn_->prepare(QStringLiteral("SELECT count(*)") + from_, Access::Read);
        st.step();
        return st.columnInt(0);
    }

    void refresh() override { pendFirst(); }

protected:
    void settle() override
    {
        if (pending_)
            place(true);
    }

    void afterUpdate() override
    {
        // The record may have moved in the index: the window is stale.
        dropWindow();
    }
    void afterDelete() override { dropWindow(); }

private:
    // One record on in index order (or back); past the end lands on EOF
    // (or BOF), from where the opposite move comes back to the last (or
    // first) record.
    void move(bool forward)
    {
        leaveEdit();
        settle();
        if (bof_ && eof_)
            raise(err::NoCurrentRecord);
        const Pos behind = forward ? Pos::Bof : Pos::Eof;
        const Pos ahead = forward ? Pos::Eof : Pos::Bof;
        if (pos_ == behind) {
            edge(forward);
            return;
        }
        if (pos_ == ahead || pos_ == Pos::None)
            raise(err::NoCurrentRecord);
        const int next = winPos_ + (forward ? 1 : -1);
        // The window is used only while no other workstation has changed
        // the file since it was read; else the rows beyond the current key
        // are read again.
        readVersion_ = conn_->dataVersion();
        if (pos_ == Pos::Current && windowValid() && readVersion_ == winVersion_ && next >= 0
            && next < int(win_.size())) {
            winPos_ = next;
            showRow(win_[size_t(winPos_)]);
            curGeneration_ = winGeneration_;
            return;
        }
        // The record being left stays in the new window when nothing has
        // changed since it was read, so that moving back to it reads nothing.
        const bool keep = pos_ == Pos::Current && windowValid() && readVersion_ == winVersion_;
        std::vector<Row> rows = fetchBeyond(shown(), forward, nextPage());
        if (rows.empty()) {
            dropWindow();
            pos_ = ahead;
            eof_ = forward;
            bof_ = !forward;
            return;
        }
        if (keep)
            rows.insert(rows.begin(), shown());
        placeFetched(std::move(rows), forward, keep ? 1 : 0);
    }

    // Rows fetched nearest first become the window; the one after the
    // first `behind` rows is current.
    void placeFetched(std::vector<Row> rows, bool forward, int behind = 0)
    {
        if (forward) {
            placeWindow(std::move(rows), behind);
        } else {
            std::reverse(rows.begin(), rows.end());
            const int at = int(rows.size()) - 1 - behind;
            placeWindow(std::move(rows), at);
        }
    }

    // ORDER BY the key fields from `level` on, then the row id.
    QString order(int level, bool forward) const
    {
        QString s = QStringLiteral(" ORDER BY ");
        for (size_t i = size_t(level); i < order_.size(); ++i) {
            const bool descending = order_[i].descending == forward;
            s += order_[i].expression + (descending ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
        }
        s += forward ? QStringLiteral("rowid") : QStringLiteral("rowid DESC");
        return s;
    }

    // One part of a read: the rows that meet `where`, in `orderBy`.
    struct Part {
        QString where;
        Values params;
        QString orderBy;
    };

    QString partSelect(const Part& p) const
    {
        QString sql = QStringLiteral("SELECT ") + selectList_ + from_;
        if (!p.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + p.where;
        return sql + p.orderBy + QStringLiteral(" LIMIT ?");
    }

    // Up to `limit` rows: those of the first part, then of the next, and so
    // on, each part one statement, until the limit is reached. The limit is
    // a parameter, so that a part's text, and with it its prepared
    // statement, is the same for every page.
    std::vector<Row> fetchParts(const std::vector<Part>& parts, int limit)
    {
        std::vector<Row> rows;
        for (const Part& p : parts) {
            if (int(rows.size()) >= limit)
                break;
            Stmt st = conn_->prepare(partSelect(p), Access::Read);
            Values params = p.params;
            params.push_back(Value(qint64(limit - int(rows.size()))));
            st.bindAll(params);
            while (st.step()) {
                rows.push_back(spareRow());
                readInto(st, rows.back());
            }
        }
        // A read that finds a commit cut short by a crash undoes it first,
        // and the file's change counter goes back to where it stood before
        // that commit: the number read before the rows may then mark the
        // next commit, whose rows these are not. The rows are kept as of
        // that number only when the file still says it after them.
        if (conn_->dataVersionNow() != readVersion_)
            readVersion_ = kUnsure;
        return rows;
    }

    // A row to read into: one of a window gone by, or one a cursor or a
    // result gone by left (spare_rows.h), while there are any.
    Row spareRow()
    {
        if (spare_.empty() && !tookSpares_) {
            tookSpares_ = true;
            spare_ = takeSpareRows(shape_);
        }
        if (spare_.empty())
            return {};
        Row r = std::move(spare_.back());
        spare_.pop_back();
        return r;
    }

    // Keeps the rows of a window gone by for the next rows read (a walk
    // then reads into the memory its last page had), and empties `rows`.
    void recycle(std::vector<Row>& rows)
    {
        for (Row& r : rows)
            if (spare_.size() < size_t(kMaxPage) + 1)
                spare_.push_back(std::move(r));
        rows.clear();
    }

    std::vector<Row> fetch(const QString& where, const Values& params, const QString& orderBy, int limit)
    {
        return fetchParts({Part{where, params, orderBy}}, limit);
    }

    // Up to `limit` rows after (or before) `from` in index order, nearest first.
    std::vector<Row> fetchBeyond(const Row& from, bool forward, int limit)
    {
        Values keys;
        for (int c : keyCols_)
            keys.push_back(from.values[size_t(c)]);
        const int n = int(keys.size());

        // Going forward on an index whose fields all ascend, from a key
        // without Nulls, the rows beyond are those whose key and row id
        // together come after it: one comparison of row values, which
        // SQLite seeks in the index (Nulls, which lie before, are left out
        // as they should be).
        if (forward && std::none_of(order_.begin(), order_.end(), [](const KeyColumn& k) { return k.descending; })
            && std::none_of(keys.begin(), keys.end(), [](const Value& v) { return v.isNull(); })) {
            QString names, marks;
            for (const KeyColumn& k : order_) {
                names += k.expression + QStringLiteral(", ");
                marks += QStringLiteral("?, ");
            }
            Values params = keys;
            params.push_back(Value(from.rowid));
            return fetch(QStringLiteral("(%1rowid) > (%2?)").arg(names, marks), params, order(0, true), limit);
        }

        std::vector<Part> parts;
        // Ties of the same key, by row id.
        {
            Part p;
            QStringList equal;
            keyEquals(order_, keys, 0, n, equal, p.params);
            equal << (forward ? QStringLiteral("rowid > ?") : QStringLiteral("rowid < ?"));
            p.where = equal.join(QStringLiteral(" AND "));
            p.params.push_back(Value(from.rowid));
            p.orderBy = order(n, forward);
            parts.push_back(std::move(p));
        }
        // Then each key level, from the last field to the first.
        for (BeyondPart& part : rowsBeyond(order_, keys, n - 1, 0, forward))
            parts.push_back({std::move(part.where), std::move(part.params), order(part.level, forward)});
        return fetchParts(parts, limit);
    }

    void edge(bool first)
    {
        leaveEdit();
        place(first);
    }

    // Setting the index and refreshing put the cursor on the first record;
    // it is read when something looks at it, so a seek that follows reads
    // only what it finds.
    void pendFirst()
    {
        dropWindow();
        pending_ = true;
    }

    // The first (or last) rows in index order; the first (or last) is current.
    void place(bool first)
    {
        readVersion_ = conn_->dataVersion();
        pageSize_ = kFirstPage;
        std::vector<Row> rows = fetch({}, {}, order(0, first), nextPage());
        pending_ = false;
        if (rows.empty()) {
            dropWindow();
            pos_ = first ? Pos::Bof : Pos::Eof;
            bof_ = eof_ = true;
            return;
        }
        placeFetched(std::move(rows), first);
    }

    void placeWindow(std::vector<Row> rows, int at)
    {
        detachCurrent();
        recycle(win_);
        win_ = std::move(rows);
        winPos_ = at;
        winGeneration_ = conn_->generation();
        winVersion_ = readVersion_;
        showRow(win_[size_t(at)]);
        curGeneration_ = winGeneration_;
    }

    // Forgets the window; a record shown from it is kept as a copy.
    void dropWindow()
    {
        detachCurrent();
        recycle(win_);
    }

    bool windowValid() const
    {
        return !win_.empty() && winGeneration_ == conn_->generation() && winPos_ < int(win_.size())
               && win_[size_t(winPos_)].rowid == shown().rowid;
    }

    int nextPage()
    {
        const int n = pageSize_;
        pageSize_ = std::min(pageSize_ * 4, kMaxPage);
        return n;
    }

    static constexpr int kFirstPage = 4;
    static constexpr int kMaxPage = 256;

    QString from_;
    QString indexName_;
    std::vector<int> keyCols_;
    std::vector<KeyColumn> order_;   // the current index's fields, quoted

    std::vector<Row> win_;
    std::vector<Row> spare_;   // rows of windows gone by, read into again
    RowShape shape_;           // the fields' types, which the spare rows are kept by
    bool tookSpares_ = false;  // the spare rows kept for that shape have been taken
    int winPos_ = 0;
    quint64 winGeneration_ = 0;
    qint64 winVersion_ = -1;    // the file's data version when the window was read
    qint64 readVersion_ = -1;   // and when the rows being placed were read
    // What a window read while the file changed under it is marked with:
    // no version the file gives.
    static constexpr qint64 kUnsure = std::numeric_limits<qint64>::min();
    int pageSize_ = kFirstPage;
    bool pending_ = false;   // on the first record, not read yet
};

} // namespace

std::unique_ptr<Cursor> makeTableCursor(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table)
{
    return std::make_unique<TableCursor>(std::move(conn), std::move(table));
}

namespace {
const ReadEngine* installedEngine = nullptr;
}

ReadEngine::ReadEngine() { installedEngine = this; }

ReadEngine::~ReadEngine()
{
    if (installedEngine == this)
        installedEngine = nullptr;
}

const ReadEngine& ReadEngine::installed()
{
    if (!installedEngine)
        raise(err::InvalidOperation, QStringLiteral("o programa não tem o leitor de consultas"));
    return *installedEngine;
}

} // namespace data::detail
