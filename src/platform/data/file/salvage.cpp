// The copy of a damaged table's rows: every row the engine still reads,
// found again past each damaged stretch through the table's own tree.

#include "platform/data/file/salvage.h"

#include "platform/data/error.h"
#include "platform/data/file/batched_files.h"
#include "platform/data/file/page_check.h"

#include <QString>
#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace data::detail {

namespace {

constexpr sqlite3_int64 kFirstRowid = std::numeric_limits<sqlite3_int64>::min();
constexpr sqlite3_int64 kLastRowid = std::numeric_limits<sqlite3_int64>::max();
// Deeper than any tree of a file the engine can open.
constexpr int kDeepest = 40;

struct Finalize {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, Finalize>;

StmtPtr prepared(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    return StmtPtr(st);
}

QByteArray quoted(const QByteArray& name) { return '"' + QByteArray(name).replace("\"", "\"\"") + '"'; }

[[noreturn]] void cannotWrite(sqlite3* target)
{
    raise(err::DiskError, QStringLiteral("não foi possível gravar a cópia: %1").arg(QString::fromUtf8(sqlite3_errmsg(target))));
}

// A page of a table's tree, as the file holds it.
struct TreePage {
    bool leaf = false;
    // A leaf: its row ids. An inner page: the largest key of each child
    // but the last, which `children` ends with.
    std::vector<sqlite3_int64> keys;
    std::vector<quint32> children;
};

// The pages of a file read with plain reads, through the engine's file
// system (the file's locks stay as they are).
class FilePages {
public:
    explicit FilePages(const QByteArray& enginePath) : file_(enginePath)
    {
        unsigned char h[100];
        if (!file_.readAt(h, int(sizeof h), 0))
            return;
        size_ = twoBytes(h + 16) == 1 ? 65536 : twoBytes(h + 16);
        usable_ = size_ > h[20] ? size_ - h[20] : 0;
    }

    // False when the page cannot be read or is no page of a table's tree.
    bool read(quint32 number, TreePage& out)
    {
        if (number == 0 || usable_ < 480)
            return false;
        bytes_.resize(size_);
        if (!file_.readAt(bytes_.data(), int(size_), sqlite3_int64(number - 1) * size_))
            return false;
        const unsigned char* p = bytes_.data();
        const unsigned char* const stop = p + usable_;
        const quint32 h = number == 1 ? 100 : 0;
        out.leaf = p[h] == 0x0D;
        if (!out.leaf && p[h] != 0x05)
            return false;
        const quint32 cells = twoBytes(p + h + 3);
        const quint32 pointers = h + (out.leaf ? 8 : 12);
        if (pointers + 2 * cells > usable_)
            return false;
        out.keys.clear();
        out.children.clear();
        for (quint32 k = 0; k < cells; ++k) {
            const quint32 at = twoBytes(p + pointers + 2 * k);
            if (at < pointers + 2 * cells || at + 4 > usable_)
                return false;
            const unsigned char* c = p + at;
            quint64 key = 0, payload = 0;
            if (out.leaf) {
                if (!readVarint(c, stop, payload))
                    return false;
            } else {
                out.children.push_back(fourBytes(c));
                c += 4;
            }
            if (!readVarint(c, stop, key))
                return false;
            out.keys.push_back(sqlite3_int64(key));
        }
        if (!out.leaf)
            out.children.push_back(fourBytes(p + h + 8));
        return true;
    }

private:
    EngineFile file_;
    quint32 size_ = 0;
    quint32 usable_ = 0;
    std::vector<unsigned char> bytes_;
};

class Salvage {
public:
    Salvage(sqlite3* source, sqlite3* target, const QByteArray& table, const QByteArray& enginePath)
        : source_(source), target_(target), table_(table), pages_(enginePath)
    {
    }

    // False when the table's columns cannot be read: nothing to copy.
    bool prepare();
    // Copies the rows of the page `page`, whose keys lie in [from, to].
    void copyPage(quint32 page, sqlite3_int64 from, sqlite3_int64 to, int depth);
    SalvagedTable result();

private:
    // Walks the rows in [from, to]; true when it reached the end, else
    // `next` is the first row id it did not read.
    bool walk(sqlite3_int64 from, sqlite3_int64 to, sqlite3_int64& next);
    // Reads the row `rowid` alone; false when the engine cannot.
    bool readOne(sqlite3_int64 rowid);
    void keep(sqlite3_stmt* read);
    qint64 rowsOfIndexes(bool& counted);

    sqlite3* source_;
    sqlite3* target_;
    QByteArray table_;
    FilePages pages_;
    int columns_ = 0;
    StmtPtr insert_, range_, one_;
    std::set<quint32> seen_;
    qint64 saved_ = 0;
    qint64 refused_ = 0;
    qint64 lostOnLeaves_ = 0;
    bool failed_ = false;
    bool uncounted_ = false;
};

bool Salvage::prepare()
{
    const QByteArray name = quoted(table_);
    QByteArray names = "rowid";
    QByteArray marks = "?";
    if (StmtPtr st = prepared(source_, "SELECT * FROM " + name + " LIMIT 0")) {
        columns_ = sqlite3_column_count(st.get());
        for (int i = 0; i < columns_; ++i) {
            names += ", " + quoted(sqlite3_column_name(st.get(), i));
            marks += ", ?";
        }
    }
    if (columns_ == 0)
        return false;
    insert_ = prepared(target_, "INSERT INTO " + name + " (" + names + ") VALUES (" + marks + ")");
    if (!insert_)
        cannotWrite(target_);
    range_ = prepared(source_, "SELECT rowid, * FROM " + name + " WHERE rowid BETWEEN ? AND ? ORDER BY rowid");
    one_ = prepared(source_, "SELECT rowid, * FROM " + name + " WHERE rowid = ?");
    return range_ && one_;
}

void Salvage::keep(sqlite3_stmt* read)
{
    for (int i = 0; i <= columns_; ++i)
        sqlite3_bind_value(insert_.get(), i + 1, sqlite3_column_value(read, i));
    const int written = sqlite3_step(insert_.get());
    sqlite3_reset(insert_.get());
    if (written == SQLITE_DONE)
        ++saved_;
    else if ((written & 0xFF) == SQLITE_CONSTRAINT)
        ++refused_;   // a row the new table refuses
    else
        cannotWrite(target_);
}

bool Salvage::walk(sqlite3_int64 from, sqlite3_int64 to, sqlite3_int64& next)
{
    sqlite3_stmt* const st = range_.get();
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, from);
    sqlite3_bind_int64(st, 2, to);
    next = from;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const sqlite3_int64 rowid = sqlite3_column_int64(st, 0);
        keep(st);
        if (rowid == kLastRowid)
            return true;
        next = rowid + 1;
    }
    sqlite3_reset(st);
    if (rc == SQLITE_DONE)
        return true;
    failed_ = true;
    return false;
}

bool Salvage::readOne(sqlite3_int64 rowid)
{
    sqlite3_stmt* const st = one_.get();
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, rowid);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        keep(st);
    sqlite3_reset(st);
    return rc == SQLITE_ROW;
}

void Salvage::copyPage(quint32 page, sqlite3_int64 from, sqlite3_int64 to, int depth)
{
    sqlite3_int64 next = from;
    if (from > to || walk(from, to, next))
        return;
    // The walk stopped on damage somewhere under this page: each page under
    // it is walked on its own, past the one that failed.
    TreePage tree;
    if (depth > kDeepest || !seen_.insert(page).second || !pages_.read(page, tree)) {
        uncounted_ = true;
        return;
    }
    if (tree.leaf) {
        for (const sqlite3_int64 rowid : tree.keys)
            if (rowid >= next && rowid <= to && !readOne(rowid))
                ++lostOnLeaves_;
        return;
    }
    sqlite3_int64 childFrom = from;
    for (size_t k = 0; k < tree.children.size(); ++k) {
        const bool last = k + 1 == tree.children.size();
        const sqlite3_int64 childTo = last ? to : std::min(tree.keys[k], to);
        if (childTo >= next)
            copyPage(tree.children[k], std::max(childFrom, next), childTo, depth + 1);
        if (last || childTo >= to)
            break;
        childFrom = std::max(childTo + 1, from);
    }
}

// The most rows any index of the table holds, each index read without the
// table; `counted` is false when none could be read whole.
qint64 Salvage::rowsOfIndexes(bool& counted)
{
    counted = false;
    qint64 most = 0;
    std::vector<QByteArray> indexes;
    if (StmtPtr st = prepared(source_, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?")) {
        sqlite3_bind_text(st.get(), 1, table_.constData(), int(table_.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    }
    for (const QByteArray& index : indexes) {
        StmtPtr st = prepared(source_, "SELECT count(*) FROM " + quoted(table_) + " INDEXED BY " + quoted(index));
        if (st && sqlite3_step(st.get()) == SQLITE_ROW) {
            most = std::max<qint64>(most, sqlite3_column_int64(st.get(), 0));
            counted = true;
        }
    }
    return most;
}

SalvagedTable Salvage::result()
{
    SalvagedTable r;
    r.saved = saved_;
    r.lost = lostOnLeaves_ + refused_;
    if (!failed_)
        return r;
    bool counted = false;
    const qint64 indexed = rowsOfIndexes(counted);
    r.lost = std::max(r.lost, indexed - saved_);
    r.uncounted = uncounted_ && !counted;
    return r;
}

} // namespace

SalvagedTable salvageTable(sqlite3* source, sqlite3* target, const QByteArray& table, quint32 rootPage,
                           const QByteArray& enginePath)
{
    Salvage s(source, target, table, enginePath);
    if (!s.prepare()) {
        SalvagedTable none;
        none.uncounted = true;   // not even its columns could be read
        return none;
    }
    s.copyPage(rootPage, kFirstRowid, kLastRowid, 0);
    return s.result();
}

} // namespace data::detail
