#include "platform/data/spare_rows.h"

#include <array>
#include <utility>

namespace data::detail {

namespace {

// The bounds of what a thread keeps: rows of one shape, shapes, UTF-16
// units of one text, and bytes in all (value slots and texts).
constexpr size_t kMaxRows = 1000;
constexpr size_t kMaxShapes = 4;
constexpr qsizetype kMaxText = 256;
constexpr qsizetype kMaxBytes = qsizetype(2) << 20;

// Set when this thread's store is gone (the thread is ending): rows given
// after that are destroyed.
thread_local bool storeGone = false;

struct Shelf {
    bool inUse = false;
    RowShape shape;
    std::vector<Row> rows;
    qsizetype bytes = 0;
    quint64 lastUse = 0;
};

// The memory a row holds once its large texts are dropped.
qsizetype keptBytes(Row& row)
{
    qsizetype bytes = qsizetype(row.values.capacity() * sizeof(Value));
    for (Value& v : row.values) {
        const qsizetype text = v.textCapacity();
        if (text > kMaxText)
            v.setNull();
        else
            bytes += text * qsizetype(sizeof(char16_t));
    }
    return bytes;
}

struct Store {
    std::array<Shelf, kMaxShapes> shelves;
    qsizetype bytes = 0;
    quint64 clock = 0;

    ~Store() { storeGone = true; }

    Shelf* find(const RowShape& shape)
    {
        for (Shelf& s : shelves)
            if (s.inUse && s.shape == shape)
                return &s;
        return nullptr;
    }

    // The shelf used longest ago other than `except`; nullptr when none.
    Shelf* oldest(const Shelf* except = nullptr)
    {
        Shelf* found = nullptr;
        for (Shelf& s : shelves)
            if (s.inUse && &s != except && (!found || s.lastUse < found->lastUse))
                found = &s;
        return found;
    }

    // Empties `shelf`, handing out its rows.
    std::vector<Row> clear(Shelf& shelf)
    {
        bytes -= shelf.bytes;
        shelf.bytes = 0;
        shelf.inUse = false;
        return std::exchange(shelf.rows, {});
    }

    // Counts in `row`, to be put on `shelf` after its first `kept` rows,
    // making room by emptying shelves used longer ago; false when it does
    // not fit.
    bool admit(Shelf& shelf, Row& row, size_t kept)
    {
        if (kept >= kMaxRows)
            return false;
        const qsizetype rowBytes = keptBytes(row);
        while (bytes + rowBytes > kMaxBytes) {
            Shelf* old = oldest(&shelf);
            if (!old)
                return false;
            clear(*old);
        }
        bytes += rowBytes;
        shelf.bytes += rowBytes;
        return true;
    }
};

thread_local Store store;

} // namespace

std::vector<Row> takeSpareRows(const RowShape& shape)
{
    if (storeGone)
        return {};
    Shelf* shelf = store.find(shape);
    return shelf ? store.clear(*shelf) : std::vector<Row>();
}

void giveSpareRows(std::vector<Row>& rows, size_t first, const RowShape& shape) noexcept
{
    if (first >= rows.size())
        return;
    try {
        if (!storeGone) {
            Store& s = store;
            Shelf* shelf = s.find(shape);
            if (!shelf) {
                shelf = s.oldest();
                for (Shelf& free : s.shelves)
                    if (!free.inUse)
                        shelf = &free;
                s.clear(*shelf);
                shelf->shape = shape;
                shelf->inUse = true;
            }
            shelf->lastUse = ++s.clock;
            if (shelf->rows.empty() && first == 0) {
                // The whole vector goes on the shelf, room included.
                shelf->rows.swap(rows);
                size_t kept = 0;
                for (size_t i = 0; i < shelf->rows.size(); ++i) {
                    if (!s.admit(*shelf, shelf->rows[i], kept))
                        continue;
                    if (kept != i)
                        shelf->rows[kept] = std::move(shelf->rows[i]);
                    ++kept;
                }
                shelf->rows.erase(shelf->rows.begin() + qsizetype(kept), shelf->rows.end());
            } else {
                shelf->rows.reserve(std::min(kMaxRows, shelf->rows.size() + (rows.size() - first)));
                for (size_t i = first; i < rows.size(); ++i)
                    if (s.admit(*shelf, rows[i], shelf->rows.size()))
                        shelf->rows.push_back(std::move(rows[i]));
            }
        }
    } catch (...) {
        // Out of memory growing the store: the rows not kept are destroyed.
    }
    rows.erase(rows.begin() + qsizetype(first), rows.end());
}

} // namespace data::detail
