#include "platform/data/file/surviving_rows.h"

#include "platform/core/held_folder.h"
#include "platform/data/file/page_check.h"
#include "platform/data/file/record_fields.h"

#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

using detail::Field;
using detail::PageCell;

constexpr quint32 kOurPageSize = 4096;   // the page size this layer gives its files
constexpr unsigned char kTableLeaf = 0x0D, kTableInner = 0x05;
constexpr int kDeepest = 20;             // no tree of ours is deeper

// The pages of an open file, one at a time.
class Pages {
public:
    explicit Pages(int fd) : fd_(fd)
    {
        struct stat st {};
        unsigned char h[100] = {};
        if (::fstat(fd, &st) != 0)
            return;
        // A header of the engine's gives the page size; a lost one, ours.
        quint32 size = kOurPageSize, reserved = 0;
        if (::pread(fd, h, sizeof h, 0) == ssize_t(sizeof h) && std::memcmp(h, "SQLite format 3", 16) == 0) {
            size = detail::twoBytes(h + 16) == 1 ? 65536 : detail::twoBytes(h + 16);
            reserved = h[20];
            headerWhole_ = true;
        }
        if (size < 512 || (size & (size - 1)) != 0 || reserved >= size)
            return;
        size_ = size;
        usable_ = size - reserved;
        count_ = quint32(quint64(st.st_size) / size);
        page_.resize(size);
    }

    quint32 count() const { return count_; }
    quint32 usable() const { return usable_; }
    // The tree header's place on page `n`: after the file's header on page 1.
    static int headerAt(quint32 n) { return n == 1 ? 100 : 0; }
    bool readable(quint32 n) const { return n >= 1 && n <= count_ && (n > 1 || headerWhole_); }

    // Page `n`'s cells, when it is a table's page of that kind whose layout
    // holds; `rightmost` gets an inner page's last child.
    bool cells(quint32 n, bool leaf, std::vector<PageCell>& out, quint32* rightmost = nullptr)
    {
        out.clear();
        if (!readable(n) || ::pread(fd_, page_.data(), size_, off_t(n - 1) * size_) != ssize_t(size_))
            return false;
        const int h = headerAt(n);
        if (page_[h] != (leaf ? kTableLeaf : kTableInner)
            || !detail::checkLayout(page_.data(), h, leaf, true, usable_, work_, out))
            return false;
        if (rightmost)
            *rightmost = detail::fourBytes(page_.data() + h + 8);
        return true;
    }

private:
    int fd_;
    quint32 size_ = 0, usable_ = 0, count_ = 0;
    bool headerWhole_ = false;
    std::vector<unsigned char> page_;
    std::vector<quint64> work_;
};

// The first `count` fields of a cell's record, when it lies whole on its page.
bool fieldsOf(const PageCell& cell, int count, Field* fields)
{
    int n = 0;
    return cell.local == cell.payloadBytes
           && detail::splitRecord(std::string_view(reinterpret_cast<const char*>(cell.payload), cell.local), count,
                                  fields, n)
           && n >= count;
}

// The text of a field, when it holds one.
std::optional<QByteArray> textOf(const Field& f)
{
    if (f.type < 13 || f.type % 2 == 0)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(f.bytes), qsizetype((f.type - 13) / 2));
}

// The integers of field `column` of the rows of the tree whose root is page
// `root`, as far as its pages can be read.
void rowsOf(Pages& pages, quint32 root, int column, std::set<quint32>& seen, int depth, std::vector<qint64>& out)
{
    if (depth > kDeepest || !seen.insert(root).second)
        return;
    std::vector<PageCell> cells;
    if (pages.cells(root, true, cells)) {
        std::vector<Field> fields(size_t(column) + 1);
        for (const PageCell& c : cells)
            if (fieldsOf(c, column + 1, fields.data()) && detail::isInteger(fields[size_t(column)].type))
                out.push_back(detail::integerOf(fields[size_t(column)]));
        return;
    }
    quint32 last = 0;
    if (!pages.cells(root, false, cells, &last))
        return;
    std::vector<quint32> children;
    for (const PageCell& c : cells)
        children.push_back(c.child);
    children.push_back(last);
    for (quint32 child : children)
        rowsOf(pages, child, column, seen, depth + 1, out);
}

} // namespace

std::vector<qint64> survivingIntegers(const QString& path, const QByteArray& table, int column)
{
    std::vector<qint64> values;
    const QFileInfo info(path);
    const core::HeldFolder folder = core::HeldFolder::forOpening(info.absolutePath());
    if (!folder.isOpen() || column < 0 || !folder.entry(info.fileName()).isSoleFile())
        return values;
    const int fd = folder.openSole(info.fileName(), O_RDONLY);
    if (fd < 0)
        return values;
    const struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{fd};
    Pages pages(fd);

    // The table's entries (type, name, table, root page, statement) on
    // every leaf of a table's tree that can be read.
    std::set<quint32> roots;
    std::vector<PageCell> cells;
    Field fields[4];
    for (quint32 n = 1; n <= pages.count(); ++n) {
        if (!pages.cells(n, true, cells))
            continue;
        for (const PageCell& c : cells) {
            if (!fieldsOf(c, 4, fields) || !detail::isInteger(fields[3].type))
                continue;
            const auto type = textOf(fields[0]), name = textOf(fields[1]);
            if (type == QByteArrayLiteral("table") && name && name->compare(table, Qt::CaseInsensitive) == 0
                && detail::integerOf(fields[3]) > 1 && detail::integerOf(fields[3]) <= pages.count())
                roots.insert(quint32(detail::integerOf(fields[3])));
        }
    }
    std::set<quint32> seen;
    for (quint32 root : roots)
        rowsOf(pages, root, column, seen, 0, values);
    return values;
}

} // namespace data
