// The copy of a damaged file's rows: every row whose cell and record are
// whole, read from the file's pages, found through each table's tree and
// then on the pages no tree reaches any more.

#include "platform/data/file/salvage.h"

#include "platform/data/error.h"
#include "platform/data/file/batched_files.h"
#include "platform/data/file/page_check.h"
#include "platform/data/file/record_fields.h"
#include "platform/data/file/row_rules.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace data::detail {

namespace {

// Deeper than any tree of a file the engine can open.
constexpr int kDeepest = 40;
// The page size this layer gives its files, taken where the header cannot
// be read.
constexpr quint32 kOurPageSize = 4096;
// The largest payload a row of ours may have.
constexpr quint64 kLargestPayload = quint64(1) << 30;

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

// A row found on a leaf: its row id and the bytes of its record.
struct FoundRow {
    sqlite3_int64 rowid = 0;
    std::string record;
};

// The row ids a page of a table's tree may hold, as the pages above it
// bound them: after `from`, up to `upTo`, each when known.
struct Bounds {
    sqlite3_int64 from = 0, upTo = 0;
    bool hasFrom = false, hasUpTo = false;
    bool inside(sqlite3_int64 id) const { return (!hasFrom || id > from) && (!hasUpTo || id <= upTo); }
};

// The pages of the file, read with plain reads through the engine's file
// system (the file's locks stay as they are).
class FilePages {
public:
    explicit FilePages(const QByteArray& enginePath) : file_(std::make_unique<EngineFile>(enginePath)) { start(); }
    // The pages of the file open at `fd`, read with plain reads.
    explicit FilePages(int fd) : fd_(fd) { start(); }

    quint32 total() const { return total_; }
    quint32 usable() const { return usable_; }

    // Reads page `number`; the last page of a file cut inside it is read
    // as far as it goes, zeros after (see whole()).
    bool read(quint32 number, std::vector<unsigned char>& out)
    {
        if (number < 1 || number > total_)
            return false;
        out.resize(pageSize_);
        const quint32 n = whole(number, pageSize_);
        std::fill(out.begin() + n, out.end(), 0);
        return readAt(out.data(), int(n), sqlite3_int64(number - 1) * pageSize_);
    }

    // Of the first `bytes` of page `number`, how many the file holds.
    quint32 whole(quint32 number, quint32 bytes) const
    {
        return number == total_ && partial_ ? std::min(bytes, partial_) : bytes;
    }

    // Marks in `free` the pages the freelist holds, as far as it can be
    // read; true when it was read whole, as many pages as the header counts.
    bool markFreelist(std::vector<char>& free)
    {
        std::vector<unsigned char> page;
        quint32 trunk = freelistTrunk_;
        quint32 marked = 0;
        for (quint32 seen = 0; trunk != 0 && seen <= freelistPages_ && read(trunk, page); ++seen) {
            marked += free[trunk] ? 0 : 1;
            free[trunk] = 1;
            const quint32 leaves = std::min(fourBytes(page.data() + 4), usable_ / 4 - 2);
            for (quint32 k = 0; k < leaves; ++k) {
                const quint32 leaf = fourBytes(page.data() + 8 + 4 * k);
                if (leaf >= 1 && leaf <= total_) {
                    marked += free[leaf] ? 0 : 1;
                    free[leaf] = 1;
                }
            }
            trunk = fourBytes(page.data());
        }
        return header_ && trunk == 0 && marked == freelistPages_;
    }

    // The rows of the table leaf `page` (its bytes `p`) whose cell lies
    // whole on the page and whose payload, overflow included, can be read;
    // `listed` gets the cells the page counts (-1 when not even that).
    void leafRows(quint32 page, const unsigned char* p, std::vector<FoundRow>& rows, qint64& listed)
    {
        rows.clear();
        listed = eachCell(page, p, [&](const unsigned char* c, quint64 length, quint64 key, quint64 local) {
            FoundRow row;
            row.rowid = sqlite3_int64(key);
            row.record.assign(reinterpret_cast<const char*>(c), size_t(local));
            if (local < length && !overflow(fourBytes(c + local), length - local, row.record))
                return;
            rows.push_back(std::move(row));
        });
    }

    // Counts in `chains` (up to 2) the overflow chains of the cells of the
    // table leaf `page` (its bytes `p`) that run through each page.
    void countChains(quint32 page, const unsigned char* p, std::vector<unsigned char>& chains)
    {
        eachCell(page, p, [&](const unsigned char* c, quint64 length, quint64, quint64 local) {
            quint32 next = local < length ? fourBytes(c + local) : 0;
            for (quint64 remaining = length - local; remaining > 0 && next >= 2 && next <= total_;) {
                chains[next] = std::min<unsigned char>(chains[next] + 1, 2);
                if (!read(next, overflow_) || !mayBeOverflow(overflow_[0]))
                    break;
                remaining -= std::min<quint64>(remaining, usable_ - 4);
                next = fourBytes(overflow_.data());
            }
        });
    }

    // The pages overflow chains may not run through: those two chains run
    // through (`chains`) and those the freelist holds (`free`).
    void guardChains(const std::vector<unsigned char>* chains, const std::vector<char>* free)
    {
        chains_ = chains;
        free_ = free;
    }

private:
    // Calls `cell(c, length, key, local)` for each cell of the table leaf
    // `page` (its bytes `p`) that lies whole on the page, `c` at its
    // payload; answers the cells the page counts (-1 when not even that).
    template <typename Cell>
    qint64 eachCell(quint32 page, const unsigned char* p, Cell&& cell)
    {
        const quint32 h = page == 1 ? 100 : 0;
        const quint32 cells = twoBytes(p + h + 3);
        const quint32 pointers = h + 8;
        const quint32 held = whole(page, usable_);
        if (pointers + 2 * cells > usable_)
            return -1;
        if (pointers + 2 * cells > held)
            return cells;   // the page's list of cells cut off with the file's end
        // A cell is read only as far as the page was read.
        const unsigned char* const stop = p + held;
        for (quint32 k = 0; k < cells; ++k) {
            const quint32 at = twoBytes(p + pointers + 2 * k);
            if (at < pointers + 2 * cells || at >= held)
                continue;
            const unsigned char* c = p + at;
            quint64 length = 0, key = 0;
            if (!readVarint(c, stop, length) || !readVarint(c, stop, key) || length > kLargestPayload)
                continue;
            const quint64 local = localPayload(length, true, usable_);
            if (quint64(stop - c) < local + (local < length ? 4 : 0))
                continue;
            cell(c, length, key, local);
        }
        return cells;
    }

    void start()
    {
        unsigned char h[100] = {};
        const bool header = readAt(h, int(sizeof h), 0);
        const quint32 size = twoBytes(h + 16) == 1 ? 65536 : twoBytes(h + 16);
        if (header && size >= 512 && (size & (size - 1)) == 0 && size > h[20] && size - h[20] >= 480) {
            header_ = true;
            pageSize_ = size;
            usable_ = size - h[20];
            freelistTrunk_ = fourBytes(h + 32);
            freelistPages_ = fourBytes(h + 36);
        } else {
            pageSize_ = usable_ = kOurPageSize;
        }
        sqlite3_int64 bytes = 0;
        if (fileSize(bytes)) {
            total_ = quint32(std::min<sqlite3_int64>(bytes / pageSize_, 0x7fffffff));
            // A page cut short counts, its rows read as far as they go.
            partial_ = quint32(bytes % pageSize_);
            if (partial_ && total_ < 0x7fffffff)
                ++total_;
            else
                partial_ = 0;
        }
    }

    bool readAt(void* dest, int n, sqlite3_int64 offset)
    {
        if (file_)
            return file_->readAt(dest, n, offset);
        auto* to = static_cast<char*>(dest);
        for (int got = 0; got < n;) {
            const ssize_t r = ::pread(fd_, to + got, size_t(n - got), offset + got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            got += int(r);
        }
        return true;
    }
    bool fileSize(sqlite3_int64& bytes)
    {
        if (file_)
            return file_->fileSize(bytes);
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return false;
        bytes = st.st_size;
        return true;
    }

    // True when a page of type `type` may be an overflow page: the first
    // byte of one is that of the next page's number, 0 in any file of
    // fewer than 2^24 pages, never a tree page's kind.
    bool mayBeOverflow(unsigned char type) const
    {
        return total_ >= (1u << 24) || (type != 0x02 && type != 0x05 && type != 0x0A && type != 0x0D);
    }

    // Appends the `remaining` bytes of a payload held by the overflow chain
    // starting at `next`; false when the chain cannot be read, or runs
    // through a page that is no overflow page, that another chain runs
    // through too, or that the freelist holds, or does not end where the
    // payload does.
    bool overflow(quint32 next, quint64 remaining, std::string& record)
    {
        const quint32 each = usable_ - 4;
        while (remaining > 0) {
            if (next < 2 || next > total_ || (chains_ && (*chains_)[next] > 1) || (free_ && (*free_)[next])
                || !read(next, overflow_) || !mayBeOverflow(overflow_[0]))
                return false;
            const quint64 n = std::min<quint64>(remaining, each);
            if (whole(next, quint32(n + 4)) < n + 4)
                return false;   // cut off with the file's end
            record.append(reinterpret_cast<const char*>(overflow_.data() + 4), size_t(n));
            remaining -= n;
            next = fourBytes(overflow_.data());
        }
        return next == 0;
    }

    std::unique_ptr<EngineFile> file_;
    int fd_ = -1;
    quint32 pageSize_ = 0, usable_ = 0, total_ = 0;
    quint32 partial_ = 0;   // the bytes of the last page, when the file ends inside it
    quint32 freelistTrunk_ = 0, freelistPages_ = 0;
    bool header_ = false;   // the first page's header was read
    std::vector<unsigned char> overflow_;
    const std::vector<unsigned char>* chains_ = nullptr;
    const std::vector<char>* free_ = nullptr;
};

// Keeps of `rows` the longest run whose row ids rise strictly in the order
// the page holds them: a row id out of that order, or repeated, is
// damage. Those left out go to `left`.
void keepInOrder(std::vector<FoundRow>& rows, std::vector<FoundRow>* left = nullptr)
{
    bool rising = true;
    for (size_t k = 1; k < rows.size() && rising; ++k)
        rising = rows[k - 1].rowid < rows[k].rowid;
    if (rising)
        return;
    // The longest strictly rising subsequence (patience sorting).
    std::vector<size_t> tails, before(rows.size(), size_t(-1));
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), rows[k].rowid,
                                         [&rows](size_t t, sqlite3_int64 id) { return rows[t].rowid < id; });
        if (at != tails.begin())
            before[k] = *(at - 1);
        if (at == tails.end())
            tails.push_back(k);
        else
            *at = k;
    }
    std::vector<char> kept(rows.size(), 0);
    for (size_t k = tails.empty() ? size_t(-1) : tails.back(); k != size_t(-1); k = before[k])
        kept[k] = 1;
    std::vector<FoundRow> inOrder;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (kept[k])
            inOrder.push_back(std::move(rows[k]));
        else if (left)
            left->push_back(std::move(rows[k]));
    }
    rows = std::move(inOrder);
}

// A table of the copy, and what its copy kept and lost.
struct TableCopy {
    QByteArray name;
    quint32 root = 0;
    int columns = 0;
    int rowidColumn = -1;   // a column that is the row id itself, when one is
    std::vector<ColumnRule> rules;   // empty: the rules are the target's to enforce
    std::vector<StmtPtr> inserts;    // by the count of fields a record holds
    std::vector<FoundRow> doubtful;  // rows outside the bounds of their page
    std::vector<FoundRow> byEngine;  // rows whose rules only the engine's CHECKs settle
    qint64 saved = 0;
    qint64 lostOnPages = 0;
    qint64 notCurrent = 0;
    bool damaged = false;
    bool uncounted = false;
    // The row ids an index of the table holds, read whole, in order: which
    // rows are current (read once, when first needed).
    bool indexRead = false;
    bool indexed = false;
    std::vector<sqlite3_int64> current;
};

class Salvage {
public:
    Salvage(sqlite3* source, sqlite3* target, FilePages pages)
        : source_(source), target_(target), pages_(std::move(pages)), used_(pages_.total() + 1, 0)
    {
        // Rows whose every field keeps its column's rules, as judged here
        // by the rules the engine's CHECKs state, are written without the
        // engine evaluating them again; the others wait for the end, when
        // the CHECKs are back (the copy's full check finds any row that
        // breaks them).
        checks(false);
    }
    ~Salvage() { checks(true); }

    void add(const TableToSalvage& t);
    void run();
    // The rows kept apart, each set in a table of its own.
    std::vector<RowsSetApart> setApart() const;
    // Of the first `limit` table leaves after page 1 that hold rows, how
    // many hold rows that fit one of the tables added (`fitting`), and how
    // many were looked at (`leaves`).
    void countFittingLeaves(quint32 limit, qint64& fitting, qint64& leaves);
    std::vector<SalvagedTable> results();

private:
    void walk(TableCopy& t, quint32 page, Bounds bounds, int depth);
    void markTree(quint32 page, int depth);
    void leaf(TableCopy& t, quint32 page, const std::vector<unsigned char>& bytes, Bounds bounds);
    void orphans();
    // The roots of the tables whose root is not known, from the rows of
    // the list of the file's objects that survive on their own pages.
    void findRoots();
    // Settles which pages each table's tree and each overflow chain own,
    // before any row is read: a page two chains run through is neither's;
    // one two trees reach is the one's whose columns its rows fit, else
    // no tree's.
    void settleOwners();
    void claim(size_t t, quint32 page, int depth);
    // The pages the freelist holds, as far as it can be read.
    const std::vector<char>& freePages();
    // The table the rows of a leaf fit, those holding as many fields as it
    // has columns counting twice; none when two fit alike (`alike` is then
    // set, and `tied` gets them) or the rows are the engine's list of the
    // file's objects.
    size_t tableOfRows(const std::vector<size_t>& candidates, const std::vector<FoundRow>& rows, bool* alike = nullptr,
                       std::vector<size_t>* tied = nullptr);
    // Adds to `scores` (by candidate) how well `rows` fit each candidate.
    void score(const std::vector<size_t>& candidates, const std::vector<FoundRow>& rows, std::vector<qint64>& scores);
    size_t best(const std::vector<size_t>& candidates, const std::vector<qint64>& scores, bool* alike,
                std::vector<size_t>* tied) const;
    // The table of the copy that keeps the rows that fit the tables `tied`
    // alike, made at its first use.
    TableCopy& apartFor(const std::vector<size_t>& tied);
    // A copy of the table `table`, written into `into` (`idColumn` holding
    // the row id of a table without a column of its own for it).
    TableCopy copyOf(const QByteArray& table, const QByteArray& into, const QByteArray& idColumn);
    // Splits `record` into the fields of table `t`: false when it does not
    // decode whole, holds more fields than the table has columns or none
    // but Null, or a field breaks its column's rules.
    // `byEngine`: a field's rules are the engine's to settle.
    bool fits(const TableCopy& t, const std::string& record, int& n, bool& byEngine);
    void checks(bool on)
    {
        checking_ = on;
        sqlite3_exec(target_, on ? "PRAGMA ignore_check_constraints=OFF" : "PRAGMA ignore_check_constraints=ON", nullptr,
                     nullptr, nullptr);
    }
    // Writes the row; false when the table refuses it (its row id taken).
    bool keep(TableCopy& t, const FoundRow& row);
    qint64 rowsOfIndexes(const TableCopy& t, bool& counted);
    std::vector<QByteArray> indexesOf(const TableCopy& t);
    // False when an index of `t`, read whole, does not hold `rowid`.
    bool mayBeCurrent(TableCopy& t, sqlite3_int64 rowid);

    sqlite3* source_;
    sqlite3* target_;
    FilePages pages_;
    std::vector<char> used_;   // pages a tree reached
    std::vector<TableCopy> tables_;
    std::deque<TableCopy> apart_;                 // rows that fit several tables alike
    std::vector<std::vector<size_t>> apartOf_;    // the tables each of apart_ fits
    std::vector<char> free_;
    bool freeRead_ = false;
    bool freeWhole_ = false;   // the freelist was read whole
    static constexpr int kNobody = -1, kSeveral = -2;
    std::vector<int> owner_;                                // by page: the table whose tree owns it
    std::map<quint32, std::vector<size_t>> contested_;      // pages several trees reach
    std::vector<unsigned char> chains_;                     // by page: overflow chains through it (up to 2)
    std::vector<Field> fields_;
    bool checking_ = true;
};

void Salvage::add(const TableToSalvage& t)
{
    TableCopy c = copyOf(t.name, t.name, "rowid");
    c.root = t.root;
    tables_.push_back(std::move(c));
}

TableCopy Salvage::copyOf(const QByteArray& table, const QByteArray& into, const QByteArray& idColumn)
{
    TableCopy c;
    c.name = into;
    if (StmtPtr st = prepared(target_, "SELECT * FROM " + quoted(table) + " LIMIT 0")) {
        c.columns = sqlite3_column_count(st.get());
        for (int i = 0; i < c.columns; ++i) {
            const char* type = nullptr;
            int notNull = 0, primary = 0, increment = 0;
            if (sqlite3_table_column_metadata(target_, "main", table.constData(), sqlite3_column_name(st.get(), i),
                                              &type, nullptr, &notNull, &primary, &increment)
                    == SQLITE_OK
                && primary && type && strcasecmp(type, "INTEGER") == 0)
                c.rowidColumn = c.rowidColumn == -1 ? i : -2;
        }
        if (c.rowidColumn < -1)
            c.rowidColumn = -1;   // a key of several columns
        QByteArray names = c.rowidColumn < 0 ? quoted(idColumn) : QByteArray();
        QByteArray marks = c.rowidColumn < 0 ? QByteArray("?") : QByteArray();
        c.inserts.resize(size_t(c.columns) + 1);
        for (int n = 1; n <= c.columns; ++n) {
            const QByteArray column = quoted(sqlite3_column_name(st.get(), n - 1));
            names += (names.isEmpty() ? "" : ", ") + column;
            marks += marks.isEmpty() ? "?" : ", ?";
            c.inserts[size_t(n)] = prepared(target_, "INSERT INTO " + quoted(into) + " (" + names + ") VALUES (" + marks + ")");
            if (!c.inserts[size_t(n)])
                cannotWrite(target_);
        }
    }
    if (!tableRules(target_, table, c.rules))
        c.rules.clear();
    fields_.resize(std::max<size_t>(fields_.size(), size_t(c.columns)));
    return c;
}

TableCopy& Salvage::apartFor(const std::vector<size_t>& tied)
{
    for (size_t k = 0; k < apartOf_.size(); ++k)
        if (apartOf_[k] == tied)
            return apart_[k];
    // Named after the tables its rows may be of, never one of the file's.
    QByteArray name = "Reparo";
    for (const size_t k : tied)
        name += "_" + tables_[k].name;
    while (std::any_of(tables_.begin(), tables_.end(),
                       [&](const TableCopy& t) { return t.name.compare(name, Qt::CaseInsensitive) == 0; }))
        name += "_";
    // The columns of the first, without its rules: the row's own row id,
    // which rows of two tables may share, is kept in a column of its own.
    const QByteArray& first = tables_[tied.front()].name;
    if (sqlite3_exec(target_, ("CREATE TABLE " + quoted(name) + " AS SELECT NULL AS IdOriginal, * FROM " + quoted(first)
                               + " WHERE 0").constData(),
                     nullptr, nullptr, nullptr)
        != SQLITE_OK)
        cannotWrite(target_);
    apart_.push_back(copyOf(first, name, "IdOriginal"));
    apartOf_.push_back(tied);
    return apart_.back();
}

std::vector<RowsSetApart> Salvage::setApart() const
{
    std::vector<RowsSetApart> out;
    for (size_t k = 0; k < apart_.size(); ++k) {
        RowsSetApart r;
        r.table = apart_[k].name;
        r.rows = apart_[k].saved;
        for (const size_t t : apartOf_[k])
            r.couldBe.push_back(tables_[t].name);
        out.push_back(std::move(r));
    }
    return out;
}

bool Salvage::fits(const TableCopy& t, const std::string& record, int& n, bool& byEngine)
{
    if (t.columns == 0 || !splitRecord(record, t.columns, fields_.data(), n) || n < 1 || n > t.columns)
        return false;
    bool value = false;
    byEngine = t.rules.empty();
    for (int k = 0; k < n; ++k) {
        value = value || !isNull(fields_[size_t(k)]) || k == t.rowidColumn;
        if (t.rules.empty())
            continue;
        const Verdict v = judge(t.rules[size_t(k)], fields_[size_t(k)]);
        if (v == Verdict::Fail)
            return false;
        byEngine = byEngine || v == Verdict::ByEngine;
    }
    return value;
}

bool Salvage::keep(TableCopy& t, const FoundRow& row)
{
    int n = 0;
    bool byEngine = false;
    if (!fits(t, row.record, n, byEngine))
        return false;
    if (byEngine && !checking_) {
        t.byEngine.push_back(row);
        return true;   // for now: written at the end, or counted lost then
    }
    // A table whose row id is a column of its own holds that column in
    // every record (as Null): the row id goes in its place.
    const int count = std::max(n, t.rowidColumn + 1);
    sqlite3_stmt* const st = t.inserts[size_t(count)].get();
    const int shift = t.rowidColumn < 0 ? 1 : 0;
    if (shift)
        sqlite3_bind_int64(st, 1, row.rowid);
    for (int k = 0; k < count; ++k) {
        const int at = k + 1 + shift;
        if (k == t.rowidColumn) {
            sqlite3_bind_int64(st, at, row.rowid);
            continue;
        }
        if (k >= n) {
            sqlite3_bind_null(st, at);
            continue;
        }
        const FieldValue v = valueOf(fields_[size_t(k)]);
        switch (v.type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(st, at, v.integer);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(st, at, v.real);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(st, at, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(st, at, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(st, at);
        }
    }
    const int written = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (written == SQLITE_DONE) {
        ++t.saved;
        return true;
    }
    if ((written & 0xFF) != SQLITE_CONSTRAINT)
        cannotWrite(target_);
    return false;   // a row the table refuses: its row id taken, or a rule broken
}

void Salvage::leaf(TableCopy& t, quint32 page, const std::vector<unsigned char>& bytes, Bounds bounds)
{
    std::vector<FoundRow> rows;
    qint64 listed = 0;
    pages_.leafRows(page, bytes.data(), rows, listed);
    if (listed < 0) {
        t.damaged = t.uncounted = true;
        return;
    }
    // A row id outside what the pages above allow is damage, its own or a
    // key's above. A run of such rows at one end of the page, two or more,
    // is more likely a key's: those rows are kept at the end where no other
    // row holds their ids. A single one is the row's own damage.
    size_t outside = 0, first = rows.size(), last = 0;
    for (size_t k = 0; k < rows.size(); ++k)
        if (!bounds.inside(rows[k].rowid)) {
            ++outside;
            first = std::min(first, k);
            last = k;
        }
    const bool keyDamage = outside >= 2 && last - first + 1 == outside && (first == 0 || last + 1 == rows.size());
    std::vector<FoundRow> inside;
    inside.reserve(rows.size());
    for (FoundRow& row : rows) {
        if (bounds.inside(row.rowid))
            inside.push_back(std::move(row));
        else if (keyDamage)
            t.doubtful.push_back(std::move(row));
    }
    keepInOrder(inside);
    qint64 kept = 0;
    for (const FoundRow& row : inside)
        kept += keep(t, row) ? 1 : 0;
    if (kept < listed) {
        t.lostOnPages += listed - kept;
        t.damaged = true;
    }
}

void Salvage::walk(TableCopy& t, quint32 page, Bounds bounds, int depth)
{
    std::vector<unsigned char> bytes;
    // A page another tree owns is damage of the pointer to it.
    if (depth > kDeepest || page < 1 || page > pages_.total() || used_[page]
        || owner_[page] != int(&t - tables_.data()) || !pages_.read(page, bytes)) {
        t.damaged = t.uncounted = true;
        return;
    }
    const quint32 h = page == 1 ? 100 : 0;
    const unsigned char type = bytes[h];
    if (type == 0x0D) {
        used_[page] = 1;
        leaf(t, page, bytes, bounds);
        return;
    }
    const quint32 cells = twoBytes(bytes.data() + h + 3);
    const quint32 pointers = h + 12;
    if (type != 0x05 || pointers + 2 * cells > pages_.usable()) {
        // No page of a table's tree: what hung from it is looked for among
        // the pages no tree reaches.
        t.damaged = t.uncounted = true;
        return;
    }
    used_[page] = 1;
    const unsigned char* const p = bytes.data();
    const unsigned char* const stop = p + pages_.usable();
    std::vector<std::pair<quint32, sqlite3_int64>> children;   // each child and its largest key
    bool ordered = true;
    Bounds keys = bounds;
    for (quint32 k = 0; k < cells; ++k) {
        const quint32 at = twoBytes(p + pointers + 2 * k);
        const unsigned char* c = p + at;
        quint64 key = 0;
        if (at < pointers + 2 * cells || at + 5 > pages_.usable() || (c += 4, !readVarint(c, stop, key))) {
            ordered = false;
            t.damaged = t.uncounted = true;
            continue;
        }
        ordered = ordered && keys.inside(sqlite3_int64(key));
        keys.from = sqlite3_int64(key);
        keys.hasFrom = true;
        children.emplace_back(fourBytes(p + at), sqlite3_int64(key));
    }
    children.emplace_back(fourBytes(p + h + 8), 0);
    // Keys out of order are damage of this page: its children are bound
    // only by the pages above it.
    Bounds child = bounds;
    for (size_t k = 0; k < children.size(); ++k) {
        const bool last = k + 1 == children.size();
        if (ordered) {
            child.hasUpTo = last ? bounds.hasUpTo : true;
            child.upTo = last ? bounds.upTo : children[k].second;
        }
        walk(t, children[k].first, child, depth + 1);
        if (ordered) {
            child.from = children[k].second;
            child.hasFrom = true;
        }
    }
}

void Salvage::claim(size_t t, quint32 page, int depth)
{
    std::vector<unsigned char> bytes;
    if (depth > kDeepest || page < 1 || page > pages_.total() || used_[page] || !pages_.read(page, bytes))
        return;
    const quint32 h = page == 1 ? 100 : 0;
    const unsigned char type = bytes[h];
    if (type != 0x0D && type != 0x05)
        return;
    int& owner = owner_[page];
    if (owner == int(t))
        return;   // a loop of the tree
    if (owner == kSeveral) {
        std::vector<size_t>& claimants = contested_[page];
        if (std::find(claimants.begin(), claimants.end(), t) != claimants.end())
            return;
        claimants.push_back(t);
    } else if (owner >= 0) {
        contested_[page] = {size_t(owner), t};
        owner = kSeveral;
    } else {
        owner = int(t);
    }
    if (type != 0x05)
        return;
    const quint32 cells = twoBytes(bytes.data() + h + 3);
    if (h + 12 + 2 * cells > pages_.usable())
        return;
    for (quint32 k = 0; k < cells; ++k) {
        const quint32 at = twoBytes(bytes.data() + h + 12 + 2 * k);
        if (at + 4 <= pages_.usable())
            claim(t, fourBytes(bytes.data() + at), depth + 1);
    }
    claim(t, fourBytes(bytes.data() + h + 8), depth + 1);
}

void Salvage::settleOwners()
{
    const quint32 total = pages_.total();
    std::vector<unsigned char> bytes;
    chains_.assign(total + 1, 0);
    for (quint32 page = 1; page <= total; ++page)
        if (pages_.read(page, bytes) && bytes[page == 1 ? 100 : 0] == 0x0D)
            pages_.countChains(page, bytes.data(), chains_);
    pages_.guardChains(&chains_, &freePages());
    owner_.assign(total + 1, kNobody);
    for (size_t k = 0; k < tables_.size(); ++k)
        if (tables_[k].root != 0)
            claim(k, tables_[k].root, 0);
    std::vector<FoundRow> rows;
    std::vector<qint64> scores;
    for (const auto& [page, claimants] : contested_) {
        owner_[page] = kNobody;
        if (!pages_.read(page, bytes) || bytes[page == 1 ? 100 : 0] != 0x0D)
            continue;
        qint64 listed = 0;
        pages_.leafRows(page, bytes.data(), rows, listed);
        scores.assign(claimants.size(), 0);
        score(claimants, rows, scores);
        const size_t to = best(claimants, scores, nullptr, nullptr);
        if (to != size_t(-1))
            owner_[page] = int(to);
    }
}

// Marks the pages of the tree of the schema's table, whose rows are no
// table's of the copy.
void Salvage::markTree(quint32 page, int depth)
{
    std::vector<unsigned char> bytes;
    if (depth > kDeepest || page < 1 || page > pages_.total() || used_[page] || !pages_.read(page, bytes))
        return;
    const quint32 h = page == 1 ? 100 : 0;
    const quint32 cells = twoBytes(bytes.data() + h + 3);
    if (bytes[h] == 0x0D) {
        used_[page] = 1;
        return;
    }
    if (bytes[h] != 0x05 || h + 12 + 2 * cells > pages_.usable())
        return;
    used_[page] = 1;
    for (quint32 k = 0; k < cells; ++k) {
        const quint32 at = twoBytes(bytes.data() + h + 12 + 2 * k);
        if (at + 4 <= pages_.usable())
            markTree(fourBytes(bytes.data() + at), depth + 1);
    }
    markTree(fourBytes(bytes.data() + h + 8), depth + 1);
}

const std::vector<char>& Salvage::freePages()
{
    if (!freeRead_) {
        free_.assign(pages_.total() + 1, 0);
        freeWhole_ = pages_.markFreelist(free_);
        freeRead_ = true;
    }
    return free_;
}

// The parts of a row of the engine's list of the file's objects: true when
// `record` is one (type, name, table, root page, statement).
bool schemaRow(const std::string& record, std::string_view* type = nullptr, std::string_view* name = nullptr,
               qint64* root = nullptr)
{
    Field fields[5];
    int n = 0;
    if (!splitRecord(record, 5, fields, n) || n != 5)
        return false;
    const FieldValue t = valueOf(fields[0]);
    if (t.type != SQLITE_TEXT)
        return false;
    if (t.bytes != "table" && t.bytes != "index" && t.bytes != "trigger" && t.bytes != "view")
        return false;
    if (type)
        *type = t.bytes;
    if (name)
        *name = valueOf(fields[1]).bytes;
    if (root) {
        const FieldValue r = valueOf(fields[3]);
        *root = r.type == SQLITE_INTEGER ? r.integer : 0;
    }
    return true;
}

bool isSchemaRow(const std::string& record) { return schemaRow(record); }

void Salvage::findRoots()
{
    if (std::none_of(tables_.begin(), tables_.end(), [](const TableCopy& t) { return t.root == 0; }))
        return;
    // Each table's root as the rows found name it; 0 where two disagree.
    std::vector<qint64> roots(tables_.size(), -1);
    const std::vector<char>& free = freePages();
    std::vector<unsigned char> bytes;
    std::vector<FoundRow> rows;
    for (quint32 page = 2; page <= pages_.total(); ++page) {
        if (free[page] || !pages_.read(page, bytes) || bytes[0] != 0x0D)
            continue;
        qint64 listed = 0;
        pages_.leafRows(page, bytes.data(), rows, listed);
        for (const FoundRow& row : rows) {
            std::string_view type, name;
            qint64 root = 0;
            if (!schemaRow(row.record, &type, &name, &root) || type != "table")
                continue;
            for (size_t k = 0; k < tables_.size(); ++k)
                if (tables_[k].root == 0 && name == std::string_view(tables_[k].name.constData(), size_t(tables_[k].name.size())))
                    roots[k] = roots[k] == -1 || roots[k] == root ? root : 0;
        }
    }
    // A root taken by two tables is no evidence for either.
    for (size_t k = 0; k < tables_.size(); ++k) {
        const qint64 root = roots[k];
        if (root < 2 || root > qint64(pages_.total()) || std::count(roots.begin(), roots.end(), root) > 1
            || !pages_.read(quint32(root), bytes) || (bytes[0] != 0x0D && bytes[0] != 0x05))
            continue;
        tables_[k].root = quint32(root);
    }
}

void Salvage::orphans()
{
    std::vector<size_t> candidates;
    for (size_t k = 0; k < tables_.size(); ++k)
        if (tables_[k].damaged || tables_[k].root == 0)
            candidates.push_back(k);
    if (candidates.empty())
        return;
    const std::vector<char>& free = freePages();
    const quint32 total = pages_.total();
    const auto unowned = [&](quint32 page) { return page >= 2 && page <= total && !used_[page] && !free[page]; };
    // The leaves below an interior page that no tree reaches are one
    // table's: their rows are judged together. Each leaf goes to the first
    // such page found above it.
    std::vector<unsigned char> bytes;
    std::vector<quint32> group(total + 1, 0);
    std::vector<char> below(total + 1, 0);
    std::vector<std::vector<quint32>> childrenOf(total + 1);
    for (quint32 page = 2; page <= total; ++page) {
        if (!unowned(page) || !pages_.read(page, bytes) || bytes[0] != 0x05)
            continue;
        const quint32 cells = twoBytes(bytes.data() + 3);
        if (12 + 2 * cells > pages_.usable())
            continue;
        std::vector<quint32>& children = childrenOf[page];
        for (quint32 k = 0; k <= cells; ++k) {
            const quint32 at = k < cells ? twoBytes(bytes.data() + 12 + 2 * k) : 8;
            if (at + 4 > pages_.usable())
                continue;
            const quint32 child = fourBytes(bytes.data() + at);
            if (unowned(child) && child != page) {
                children.push_back(child);
                below[child] = 1;
            }
        }
    }
    std::vector<std::vector<quint32>> groups;
    for (quint32 page = 2; page <= total; ++page) {
        if (below[page] || childrenOf[page].empty())
            continue;
        groups.emplace_back();
        std::vector<std::pair<quint32, int>> stack{{page, 0}};
        group[page] = page;
        while (!stack.empty()) {
            const auto [at, depth] = stack.back();
            stack.pop_back();
            if (childrenOf[at].empty())
                groups.back().push_back(at);
            for (const quint32 child : childrenOf[at])
                if (!group[child] && depth < kDeepest) {
                    group[child] = page;
                    stack.emplace_back(child, depth + 1);
                }
        }
    }
    for (quint32 page = 2; page <= total; ++page)
        if (!group[page] && unowned(page))
            groups.push_back({page});

    std::vector<FoundRow> rows;
    std::vector<qint64> scores;
    const auto leafOf = [&](quint32 page) {
        rows.clear();
        if (!unowned(page) || !pages_.read(page, bytes) || bytes[0] != 0x0D)
            return false;
        qint64 listed = 0;
        pages_.leafRows(page, bytes.data(), rows, listed);
        keepInOrder(rows);
        return true;
    };
    for (const std::vector<quint32>& leaves : groups) {
        scores.assign(candidates.size(), 0);
        bool schema = false;
        bool lastRead = false;   // `rows` holds the last leaf's rows
        for (const quint32 page : leaves)
            if ((lastRead = leafOf(page))) {
                schema = schema || std::any_of(rows.begin(), rows.end(), [](const FoundRow& r) { return isSchemaRow(r.record); });
                score(candidates, rows, scores);
            }
        if (schema)
            continue;
        bool alike = false;
        std::vector<size_t> tied;
        const size_t to = best(candidates, scores, &alike, &tied);
        if (to == size_t(-1) && !alike)
            continue;
        TableCopy& t = alike ? apartFor(tied) : tables_[to];
        // A leaf alone keeps the rows its judging read.
        for (const quint32 page : leaves)
            if (leaves.size() == 1 ? lastRead : leafOf(page)) {
                used_[page] = 1;
                for (const FoundRow& row : rows) {
                    // A row deleted before the damage may lie on a page
                    // set free, where the freelist cannot tell it.
                    if (!alike && !freeWhole_ && !mayBeCurrent(t, row.rowid)) {
                        ++t.notCurrent;
                        continue;
                    }
                    keep(t, row);
                }
            }
    }
}

void Salvage::score(const std::vector<size_t>& candidates, const std::vector<FoundRow>& rows, std::vector<qint64>& scores)
{
    for (size_t c = 0; c < candidates.size(); ++c) {
        const TableCopy& t = tables_[candidates[c]];
        int n = 0;
        bool byEngine = false;
        for (const FoundRow& row : rows)
            if (fits(t, row.record, n, byEngine))
                scores[c] += n == t.columns ? 2 : 1;
    }
}

size_t Salvage::best(const std::vector<size_t>& candidates, const std::vector<qint64>& scores, bool* alike,
                     std::vector<size_t>* tied) const
{
    size_t top = size_t(-1);
    qint64 topScore = 0;
    for (size_t c = 0; c < candidates.size(); ++c)
        if (scores[c] > topScore) {
            top = c;
            topScore = scores[c];
        }
    std::vector<size_t> same;
    for (size_t c = 0; c < candidates.size() && topScore > 0; ++c)
        if (scores[c] == topScore)
            same.push_back(candidates[c]);
    if (alike)
        *alike = same.size() > 1;
    if (tied)
        *tied = same;
    return same.size() == 1 ? candidates[top] : size_t(-1);
}

size_t Salvage::tableOfRows(const std::vector<size_t>& candidates, const std::vector<FoundRow>& rows, bool* alike,
                            std::vector<size_t>* tied)
{
    if (std::any_of(rows.begin(), rows.end(), [](const FoundRow& row) { return isSchemaRow(row.record); }))
        return size_t(-1);
    std::vector<qint64> scores(candidates.size(), 0);
    score(candidates, rows, scores);
    return best(candidates, scores, alike, tied);
}

void Salvage::countFittingLeaves(quint32 limit, qint64& fitting, qint64& leaves)
{
    fitting = leaves = 0;
    std::vector<size_t> all(tables_.size());
    for (size_t k = 0; k < all.size(); ++k)
        all[k] = k;
    std::vector<unsigned char> bytes;
    std::vector<FoundRow> rows;
    for (quint32 page = 2; page <= pages_.total() && leaves < limit; ++page) {
        if (!pages_.read(page, bytes) || bytes[0] != 0x0D)
            continue;
        qint64 listed = 0;
        pages_.leafRows(page, bytes.data(), rows, listed);
        // The engine's list of the file's objects tells nothing of whose
        // file it is.
        if (rows.empty() || std::any_of(rows.begin(), rows.end(), [](const FoundRow& r) { return isSchemaRow(r.record); }))
            continue;
        keepInOrder(rows);
        // Rows that fit two tables alike tell nothing of whose file it is:
        // another program's rows of few columns may fit several of ours.
        bool alike = false;
        const bool fits = tableOfRows(all, rows, &alike) != size_t(-1);
        if (alike)
            continue;
        ++leaves;
        if (fits)
            ++fitting;
    }
}

void Salvage::run()
{
    findRoots();
    // Without a root of any table the list of the file's objects could
    // not be read: its pages are told by their rows.
    if (std::any_of(tables_.begin(), tables_.end(), [](const TableCopy& t) { return t.root != 0; }))
        markTree(1, 0);
    settleOwners();
    for (TableCopy& t : tables_) {
        if (t.root == 0)
            t.damaged = t.uncounted = true;
        else
            walk(t, t.root, {}, 0);
    }
    orphans();
    // A row outside its page's bounds, kept where its row id is free.
    for (TableCopy& t : tables_)
        for (const FoundRow& row : t.doubtful)
            if (keep(t, row))
                --t.lostOnPages;
    // The rows the engine's CHECKs settle, with the CHECKs back.
    checks(true);
    for (TableCopy& t : tables_)
        for (const FoundRow& row : std::exchange(t.byEngine, {}))
            if (!keep(t, row))
                ++t.lostOnPages;
}

// The most rows any index of the table holds, each index read without the
// table; `counted` is false when none could be read whole.
qint64 Salvage::rowsOfIndexes(const TableCopy& t, bool& counted)
{
    counted = false;
    qint64 most = 0;
    if (!source_)
        return 0;
    for (const QByteArray& index : indexesOf(t)) {
        StmtPtr st = prepared(source_, "SELECT count(*) FROM " + quoted(t.name) + " INDEXED BY " + quoted(index));
        if (st && sqlite3_step(st.get()) == SQLITE_ROW) {
            most = std::max<qint64>(most, sqlite3_column_int64(st.get(), 0));
            counted = true;
        }
    }
    return most;
}

std::vector<QByteArray> Salvage::indexesOf(const TableCopy& t)
{
    std::vector<QByteArray> indexes;
    if (!source_)
        return indexes;
    if (StmtPtr st = prepared(source_, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?")) {
        sqlite3_bind_text(st.get(), 1, t.name.constData(), int(t.name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    }
    return indexes;
}

bool Salvage::mayBeCurrent(TableCopy& t, sqlite3_int64 rowid)
{
    if (!t.indexRead) {
        t.indexRead = true;
        for (const QByteArray& index : indexesOf(t)) {
            StmtPtr st = prepared(source_, "SELECT rowid FROM " + quoted(t.name) + " INDEXED BY " + quoted(index));
            if (!st)
                continue;
            t.current.clear();
            int rc;
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
                t.current.push_back(sqlite3_column_int64(st.get(), 0));
            if (rc == SQLITE_DONE) {
                std::sort(t.current.begin(), t.current.end());
                t.indexed = true;
                break;
            }
        }
        if (!t.indexed)
            t.current = {};
    }
    return !t.indexed || std::binary_search(t.current.begin(), t.current.end(), rowid);
}

std::vector<SalvagedTable> Salvage::results()
{
    std::vector<SalvagedTable> out;
    for (const TableCopy& t : tables_) {
        SalvagedTable r;
        r.saved = t.saved;
        r.notCurrent = t.notCurrent;
        r.lost = std::max<qint64>(t.lostOnPages, 0);
        // Damage the pages do not show (a count of cells changed) shows
        // in the indexes: each table's are counted, damaged or not.
        bool counted = false;
        const qint64 indexed = rowsOfIndexes(t, counted);
        r.lost = std::max(r.lost, indexed - t.saved);
        r.uncounted = t.damaged && t.uncounted && !counted;
        if (t.columns == 0)
            r.uncounted = true;
        out.push_back(r);
    }
    return out;
}

} // namespace

std::vector<SalvagedTable> salvageTables(sqlite3* source, sqlite3* target, const std::vector<TableToSalvage>& tables,
                                         const QByteArray& enginePath, std::vector<RowsSetApart>* apart)
{
    Salvage s(source, target, FilePages(enginePath));
    for (const TableToSalvage& t : tables)
        s.add(t);
    s.run();
    if (apart)
        *apart = s.setApart();
    return s.results();
}

bool holdsRowsOf(int fd, sqlite3* model, const std::vector<QByteArray>& tables)
{
    // A few hundred leaves tell the file's kind; the rest need not be read.
    constexpr quint32 kLeavesLooked = 256;
    qint64 fitting = 0, leaves = 0;
    {
        Salvage s(nullptr, model, FilePages(fd));
        for (const QByteArray& t : tables)
            s.add({t, 0});
        s.countFittingLeaves(kLeavesLooked, fitting, leaves);
    }
    return fitting > 0 && 2 * fitting >= leaves;
}

// glibc gives the top of its heap back to the system whenever more than
// its threshold lies free there; the engine frees a page cache at each
// row a CHECK of its own evaluates, so that every row copied costs a
// round of calls to the system without these.
HeapKept::HeapKept()
{
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

HeapKept::~HeapKept()
{
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    mallopt(M_TOP_PAD, 128 << 10);
    malloc_trim(0);
}

} // namespace data::detail
