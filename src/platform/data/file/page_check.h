// The structure of a database file's pages as the check of a whole file
// reads them (page_check.cpp): the layout of each page of a tree, the
// size of a cell on it, and the use of every page of the file by exactly
// one tree, overflow chain or the freelist.
#pragma once

#include "platform/data/file/batched_files.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

namespace data::detail {

inline quint32 twoBytes(const unsigned char* p) { return quint32(p[0]) << 8 | p[1]; }
inline quint32 fourBytes(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// readVarint() where its first bytes do not settle it: the integer read a
// byte at a time.
[[gnu::noinline]] inline bool readLongVarint(const unsigned char*& p, const unsigned char* stop, quint64& v)
{
    v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= stop)
            return false;
        const unsigned char b = *p++;
        if (i == 8) {
            v = (v << 8) | b;
            return true;
        }
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
            return true;
    }
    return true;
}

// Reads a variable-length integer at `p`, not past `stop`; false when cut.
[[gnu::always_inline]] inline bool readVarint(const unsigned char*& p, const unsigned char* stop, quint64& v)
{
    // Most are of one, two or three bytes (a row id below 2,097,152).
    if (stop - p >= 3) {
        if (!(p[0] & 0x80)) {
            v = p[0];
            ++p;
            return true;
        }
        if (!(p[1] & 0x80)) {
            v = quint64(p[0] & 0x7f) << 7 | p[1];
            p += 2;
            return true;
        }
        if (!(p[2] & 0x80)) {
            v = quint64(p[0] & 0x7f) << 14 | quint64(p[1] & 0x7f) << 7 | p[2];
            p += 3;
            return true;
        }
    }
    return readLongVarint(p, stop, v);
}

// The most bytes of a payload that its cell keeps whole on its page, on
// pages of `usable` usable bytes; `tableLeaf`: a table's leaf cell,
// which keeps more of it there than an index's cell does.
inline quint64 maxLocal(bool tableLeaf, quint32 usable)
{
    const quint64 u = usable;
    return tableLeaf ? u - 35 : (u - 12) * 64 / 255 - 23;
}

// The bytes of a payload of `length` bytes that its cell keeps on its
// page (the rest goes to overflow pages): all of them up to
// maxLocal().
inline quint64 localPayload(quint64 length, bool tableLeaf, quint32 usable)
{
    const quint64 u = usable;
    const quint64 maximum = maxLocal(tableLeaf, usable);
    if (length <= maximum)
        return length;
    const quint64 minimum = (u - 12) * 32 / 255 - 23;
    const quint64 here = minimum + (length - minimum) % (u - 4);
    return here > maximum ? minimum : here;
}

// A cell of a tree page, as checkLayout() reads it.
struct PageCell {
    quint32 child = 0;                       // the page before it (an inner page's)
    quint64 key = 0;                         // its row id (a table's cell)
    quint64 payloadBytes = 0;                // the bytes of its payload
    quint64 local = 0;                       // of them, those on its page
    quint32 bytes = 0;                       // the bytes the cell takes on its page
    const unsigned char* payload = nullptr;  // where the payload starts
};

// Checks the layout of the tree page at `p` (its header at `h`: 100 on
// page 1, else 0) of `usable` usable bytes, a leaf or not, of a table or of
// an index: the cell pointer array and every cell inside the content area,
// each cell whole on the page, the freeblocks in order, inside it and
// apart, no two of cells and freeblocks sharing a byte, and the page's
// count of fragmented bytes equal to the bytes neither holds. `cells`
// gets the page's cells in order; `bytes` is room for the work. False at
// the first fault.
bool checkLayout(const unsigned char* p, int h, bool leaf, bool table, quint32 usable, std::vector<quint64>& bytes,
                 std::vector<PageCell>& cells);

// The descriptor of the file `dbFile` that the engine's own file system
// for this system opened at `enginePath`: -1 when another file system stands
// under the copy's or the descriptor does not hold that file.
int descriptorOf(sqlite3_file* dbFile, const QByteArray& enginePath);

// The use of each page of a file of `total` pages of `pageSize` bytes,
// marked by the walks of its trees from as many threads as there are, then
// by the walk of its freelist: every page must be used exactly once. The
// page holding the file's lock bytes (in a file over 1 GB) is used by
// none, and counts as used.
class PageUse {
public:
    PageUse(quint32 total, int pageSize);

    // Marks `page` used; false when it is not a page of the file or was
    // used before.
    bool use(quint32 page)
    {
        return page >= 1 && page <= total_ && !used_[page].exchange(true, std::memory_order_relaxed);
    }

    // Walks the freelist the file's header names, marking its trunk and
    // leaf pages (pages of `usable` usable bytes read from `dbFile`): false
    // when a page of it is out of the file or used before, a trunk counts
    // more leaves than it can hold, or the chain holds other than the
    // number of pages the header records.
    bool useFreelist(EngineFile& dbFile, quint32 usable);

    // True when every page of the file has been used.
    bool allUsed() const;

private:
    quint32 total_;
    int pageSize_;
    std::unique_ptr<std::atomic<bool>[]> used_;
};

// The file's pages as the walks read them.
struct Pages {
    QByteArray enginePath;
    int pageSize = 0;    // bytes a page
    int usable = 0;      // of them, those the trees use (the rest is reserved)
    quint32 total = 0;   // pages in the file
    PageUse* pageUse = nullptr;   // each page marked as a walk reads it
};

// Walks one tree of the file in its order, handing each entry (a table's
// row, with its row id, or an index's entry) to a callback, and checks
// the tree's structure on the way: every page of it, and of its cells'
// overflow chains, marked used in the file's pages (`Pages::pageUse`: a page
// outside the file or used before fails), each of the tree's kind and laid
// out as the engine lays pages out (checkLayout()), every leaf at the
// same depth, each overflow chain exactly as long as its payload needs,
// and a table's row ids strictly increasing, each inside the bounds the
// keys of the pages above it set.
class TreeReader {
    static constexpr size_t kLevels = 64;

public:
    explicit TreeReader(const Pages& pages) : pages_(pages), dbFile_(pages.enginePath) {}

    // Walks the tree whose root is `root`, a table's (`table`) or an
    // index's, calling `entry(rowid, record)` for each entry in order
    // (an index's entries have no row id of the tree's: 0); false at the
    // first fault, or when `entry` returns false. The bytes of an entry
    // stay as they are until the call for the entry after the next: the
    // entry before is still on a page of its own level of the tree, or
    // gathered in a buffer of its own.
    template <class F>
    bool walk(quint32 root, bool table, F&& entry)
    {
        depth_ = -1;
        return dbFile_.isOpen() && pages_.pageSize > 0 && pages_.pageUse && descend(root, table, 0, {}, entry);
    }

    // The kind of the tree whose root is `root`, as its root page says:
    // false when it is no tree's page.
    bool rootKind(quint32 root, bool& table)
    {
        unsigned char type = 0;
        if (root < 1 || root > pages_.total
            || !dbFile_.readAt(&type, 1, sqlite3_int64(root - 1) * pages_.pageSize + (root == 1 ? 100 : 0)))
            return false;
        table = type == 13 || type == 5;
        return table || type == 10 || type == 2;
    }

private:
    // The row ids a table's page may hold: after `from` (when `hasFrom`), up
    // to `upTo` (when `hasUpTo`).
    struct Bounds {
        qint64 from = 0, upTo = 0;
        bool hasFrom = false, hasUpTo = false;
        bool inside(qint64 id) const { return (!hasFrom || id > from) && (!hasUpTo || id <= upTo); }
    };

    // Page `page`, read into `buffer`; nullptr when it cannot be read.
    const unsigned char* page(quint32 page, std::vector<unsigned char>& buffer);
    // Page `page` of level `level` of the tree: read ahead with the
    // pages after it in `children_[level]` when it is the next of them,
    // else read into `buffer` (page()).
    const unsigned char* pageOfLevel(quint32 page, size_t level, std::vector<unsigned char>& buffer);
    // The children of the inner page at level `level` of the tree, in the
    // order the walk goes down to them, for pageOfLevel() at the level
    // below.
    void noteChildren(size_t level, const unsigned char* p, int h, const std::vector<PageCell>& cells);

    // The payload of `length` bytes whose first bytes are at `local` on a
    // page ending at `pageEnd`, gathered with its overflow pages when
    // it does not fit (`tableLeaf`: a table's leaf cell, which keeps
    // more of it on its page than an index's cell does); each overflow
    // page marked used, the chain exactly as long as the payload needs.
    bool payload(const unsigned char* local, const unsigned char* pageEnd, quint64 length, bool tableLeaf,
                 std::string_view& record);

    template <class F>
    bool descend(quint32 page, bool table, size_t level, Bounds bounds, F& entry)
    {
        // A tree is never deeper than the engine lets it grow.
        if (level >= kLevels || !pages_.pageUse->use(page))
            return false;
        std::vector<PageCell>& cells = cells_[level];
        const unsigned char* const p = pageOfLevel(page, level, levels_[level]);
        if (!p)
            return false;
        const unsigned char* const stop = p + pages_.usable;
        const int h = page == 1 ? 100 : 0;
        const int type = p[h];
        const bool leaf = type == (table ? 13 : 10);
        if ((!leaf && type != (table ? 5 : 2))
            || !checkLayout(p, h, leaf, table, quint32(pages_.usable), taken_, cells))
            return false;
        if (!leaf)
            noteChildren(level, p, h, cells);
        if (leaf) {
            if (depth_ < 0)
                depth_ = int(level);
            else if (depth_ != int(level))
                return false;
        }
        for (const PageCell& c : cells) {
            if (!leaf) {
                if (table) {
                    // The key of an inner page of a table: the largest row
                    // id of the child before it.
                    if (!bounds.inside(qint64(c.key)))
                        return false;
                    Bounds childBounds = bounds;
                    childBounds.upTo = qint64(c.key);
                    childBounds.hasUpTo = true;
                    if (!descend(c.child, table, level + 1, childBounds, entry))
                        return false;
                    bounds.from = qint64(c.key);
                    bounds.hasFrom = true;
                    continue;
                }
                if (!descend(c.child, table, level + 1, {}, entry))
                    return false;
            }
            if (table) {
                if (!bounds.inside(qint64(c.key)))
                    return false;
                bounds.from = qint64(c.key);
                bounds.hasFrom = true;
            }
            // A payload whole on its page lies inside it: checkLayout()
            // found the cell so.
            std::string_view record(reinterpret_cast<const char*>(c.payload), size_t(c.local));
            if ((c.local != c.payloadBytes && !payload(c.payload, stop, c.payloadBytes, table, record))
                || !entry(qint64(c.key), record))
                return false;
        }
        return leaf || descend(fourBytes(p + h + 8), table, level + 1, bounds, entry);
    }

    const Pages& pages_;
    EngineFile dbFile_;
    int depth_ = -1;   // the depth of the leaves, once one is reached
    // A page per level of the tree, and its cells; a tree is never deeper
    // than these levels.
    std::vector<unsigned char> levels_[kLevels];
    std::vector<PageCell> cells_[kLevels];
    std::vector<quint64> taken_;
    std::vector<char> joinedPayloads_[2];   // used in turn, the latest at `joined_`
    int joined_ = 0;
    std::vector<unsigned char> overflow_;
    // The pages of each level below an inner page, read ahead a run at a
    // time in one call to the system: `pages` in the order the walk goes
    // down to them, the next at `next`, those from `runStart` up to `upTo` in
    // the run held (each run in one of the two buffers of the level,
    // `turn`, in turn, so that the entry before the first of a run stays
    // where it was read); `whole` tells which of the run were read whole.
    struct Children {
        std::vector<quint32> pages;
        size_t next = 0, runStart = 0, upTo = 0;
        int turn = 0;
        std::vector<char> whole;
    };
    std::unique_ptr<Children[]> children_;
    int fd_ = -2;   // the file's descriptor for runs of reads; -1: none, -2: not looked for
};

} // namespace data::detail
