// The structure of a database file's pages, as the check of a whole file
// walks them.

#include "platform/data/file/page_check.h"

#include "platform/data/engine_files.h"

#include "platform/data/file/batched_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/io_uring.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace data::detail {

namespace {

// The byte at which the engine takes its file locks: the page holding it
// is never part of the database.
constexpr quint64 kLockBytes = 0x40000000;

// The bytes of the cell at `c` on a page ending at `stop`, its parts read
// into `cell`; 0 when the cell runs past the page.
template <bool leaf, bool table>
[[gnu::always_inline]] inline quint32 cellSize(const unsigned char* c, const unsigned char* stop, quint32 usable,
                                               quint64 maximum, PageCell& cell)
{
    const unsigned char* p = c;
    cell.key = cell.payloadBytes = cell.local = 0;
    if constexpr (!leaf) {
        cell.child = fourBytes(p);
        p += 4;
        if constexpr (table)
            return readVarint(p, stop, cell.key) ? quint32(p - c) : 0;
    }
    if (!readVarint(p, stop, cell.payloadBytes) || (table && !readVarint(p, stop, cell.key)))
        return 0;
    cell.payload = p;
    // A payload no larger than `maximum` is whole on the page.
    const quint64 local =
        cell.payloadBytes <= maximum ? cell.payloadBytes : localPayload(cell.payloadBytes, table, usable);
    cell.local = local;
    quint64 bytes = quint64(p - c) + local + (local < cell.payloadBytes ? 4 : 0);
    // The engine never keeps a cell shorter than a freeblock's header.
    bytes = std::max<quint64>(bytes, 4);
    return bytes <= quint64(stop - c) ? quint32(bytes) : 0;
}

// checkLayout() for one kind of page, known here.
template <bool leaf, bool table>
bool checkLayoutOf(const unsigned char* p, int h, quint32 usable, std::vector<quint64>& bytes, std::vector<PageCell>& cells)
{
    const quint32 cellCount = twoBytes(p + h + 3);
    const quint32 pointers = quint32(h) + (leaf ? 8 : 12);
    const quint32 firstEntry = pointers + 2 * cellCount;
    const quint32 top = twoBytes(p + h + 5) == 0 ? 65536 : twoBytes(p + h + 5);
    if (firstEntry > top || top > usable)
        return false;
    // The bytes of the content area that a cell or a freeblock holds, a
    // bit each: none may be held twice.
    bytes.resize(size_t(usable + 63) / 64);
    // `n` is at least 4 (a cell's or a freeblock's least size).
    const auto use = [&bytes](quint32 from, quint32 n) {
        const quint32 firstBit = from % 64;
        if (firstBit + n <= 64) {
            // Most cells are short: their bytes fall in one word.
            const quint64 mask = (~quint64(0) >> (64 - n)) << firstBit;
            quint64& word = bytes[from / 64];
            if (word & mask)
                return false;
            word |= mask;
            return true;
        }
        for (quint32 upTo = from + n; from < upTo;) {
            const quint32 bit = from % 64;
            const quint32 here = std::min(64 - bit, upTo - from);
            const quint64 mask = (here == 64 ? ~quint64(0) : (quint64(1) << here) - 1) << bit;
            quint64& word = bytes[from / 64];
            if (word & mask)
                return false;
            word |= mask;
            from += here;
        }
        return true;
    };
    const unsigned char* const stop = p + usable;
    // The cells of a page filled in order lie each below the one before
    // it, apart: while they do, the bits are left alone. The first cell
    // that does not, or the first freeblock, has the cells before it
    // marked (apart, they hold no byte twice), and from there on every
    // cell and freeblock is marked.
    bool marking = false;
    const auto markUpTo = [&](quint32 upTo) {
        std::fill(bytes.begin() + top / 64, bytes.end(), 0);
        marking = true;
        for (quint32 k = 0; k < upTo; ++k)
            use(twoBytes(p + pointers + 2 * k), cells[k].bytes);
    };
    quint32 held = 0;
    quint32 below = usable;   // where the lowest cell so far starts
    const quint64 maximum = maxLocal(table, usable);
    cells.resize(cellCount);
    for (quint32 k = 0; k < cellCount; ++k) {
        const quint32 offset = twoBytes(p + pointers + 2 * k);
        if (offset < top || offset + 4 > usable)
            return false;
        const quint32 n = cellSize<leaf, table>(p + offset, stop, usable, maximum, cells[k]);
        if (n == 0)
            return false;
        cells[k].bytes = n;
        held += n;
        if (!marking && offset + n <= below) {
            below = offset;
            continue;
        }
        if (!marking)
            markUpTo(k);
        if (!use(offset, n))
            return false;
    }
    for (quint32 freeblock = twoBytes(p + h + 1); freeblock != 0;) {
        if (freeblock < top || freeblock + 4 > usable)
            return false;
        const quint32 following = twoBytes(p + freeblock);
        const quint32 n = twoBytes(p + freeblock + 2);
        if (!marking)
            markUpTo(cellCount);
        held += n;
        if (n < 4 || freeblock + n > usable || (following != 0 && following <= freeblock + n + 3) || !use(freeblock, n))
            return false;
        freeblock = following;
    }
    // What neither holds is the page's fragmented bytes.
    return usable - top - held == p[h + 7];
}

// Pages read many at a time in one call to the system: a ring of the
// kernel's reads (io_uring) of each thread that asks for one, with the
// buffers of the runs each level of a tree walk reads into. A page read
// alone costs a system call of its own, several times the copy of its
// bytes on this kind of machine.
class BatchedReads {
public:
    // Pages a run reads at most.
    static constexpr unsigned kEntries = 32;

    ~BatchedReads() { close(); }

    // The ring of the calling thread; nullptr when the system has none.
    static BatchedReads* forThread()
    {
        thread_local BatchedReads perThread;
        if (perThread.ring_ == -2)
            perThread.setUp();
        return perThread.ring_ >= 0 ? &perThread : nullptr;
    }

    // Buffer `turn` (0 or 1) of level `level`, of at least `bytes` bytes.
    unsigned char* buffer(size_t level, int turn, size_t bytes)
    {
        if (buffers_.size() <= level)
            buffers_.resize(level + 1);
        std::vector<unsigned char>& b = buffers_[level][size_t(turn)];
        if (b.size() < bytes)
            b.resize(bytes);
        return b.data();
    }

    // Reads the `n` (at most kEntries) pages `pages` of `pageSize` bytes
    // of the file open on `fd` into `dest`, one after the other;
    // `whole[k]` tells whether the k-th was read whole.
    void readAt(int fd, const quint32* pages, size_t n, int pageSize, unsigned char* dest, char* whole)
    {
        unsigned ringTail = *sqTail_;
        unsigned requested = 0;
        for (size_t k = 0; k < n; ++k) {
            whole[k] = 0;
            if (pages[k] == 0)
                continue;
            const unsigned offset = ringTail & *sqMask_;
            io_uring_sqe& e = sqes_[offset];
            std::memset(&e, 0, sizeof e);
            e.opcode = IORING_OP_READ;
            e.fd = fd;
            e.addr = reinterpret_cast<quint64>(dest + k * size_t(pageSize));
            e.len = unsigned(pageSize);
            e.off = quint64(pages[k] - 1) * quint64(pageSize);
            e.user_data = k;
            sqIndices_[offset] = offset;
            ++ringTail;
            ++requested;
        }
        __atomic_store_n(sqTail_, ringTail, __ATOMIC_RELEASE);
        unsigned submitted = 0, ready = 0;
        while (ready < requested) {
            const long rc = syscall(__NR_io_uring_enter, ring_, requested - submitted, requested - ready,
                                    IORING_ENTER_GETEVENTS, nullptr, 0);
            if (rc < 0 && errno != EINTR && errno != EAGAIN) {
                // A ring that fails is given up: the pages are read alone.
                for (size_t k = 0; k < n; ++k)
                    whole[k] = 0;
                close();
                return;
            }
            if (rc > 0)
                submitted += unsigned(rc);
            unsigned ringHead = *cqHead_;
            const unsigned stop = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE);
            for (; ringHead != stop; ++ringHead, ++ready) {
                const io_uring_cqe& c = cqes_[ringHead & *cqMask_];
                if (c.user_data < n)
                    whole[c.user_data] = c.res == pageSize;
            }
            __atomic_store_n(cqHead_, ringHead, __ATOMIC_RELEASE);
        }
    }

private:
    BatchedReads() = default;

    void setUp()
    {
        ring_ = -1;
        io_uring_params p;
        std::memset(&p, 0, sizeof p);
        const int ring = int(syscall(__NR_io_uring_setup, kEntries, &p));
        if (ring < 0)
            return;
        sqBytes_ = p.sq_off.array + p.sq_entries * sizeof(unsigned);
        cqBytes_ = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
        sqesBytes_ = p.sq_entries * sizeof(io_uring_sqe);
        sq_ = ::mmap(nullptr, sqBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQ_RING);
        cq_ = ::mmap(nullptr, cqBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_CQ_RING);
        void* sqes = ::mmap(nullptr, sqesBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQES);
        ring_ = ring;
        if (sq_ == MAP_FAILED || cq_ == MAP_FAILED || sqes == MAP_FAILED || p.sq_entries < kEntries
            || p.cq_entries < kEntries) {
            sqes_ = sqes == MAP_FAILED ? nullptr : static_cast<io_uring_sqe*>(sqes);
            close();
            return;
        }
        auto* const sq = static_cast<char*>(sq_);
        auto* const cq = static_cast<char*>(cq_);
        sqTail_ = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
        sqMask_ = reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
        sqIndices_ = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
        cqHead_ = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
        cqTail_ = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
        cqMask_ = reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
        cqes_ = reinterpret_cast<io_uring_cqe*>(cq + p.cq_off.cqes);
        sqes_ = static_cast<io_uring_sqe*>(sqes);
    }

    void close()
    {
        if (sqes_)
            ::munmap(sqes_, sqesBytes_);
        if (cq_ && cq_ != MAP_FAILED)
            ::munmap(cq_, cqBytes_);
        if (sq_ && sq_ != MAP_FAILED)
            ::munmap(sq_, sqBytes_);
        if (ring_ >= 0)
            ::close(ring_);
        sqes_ = nullptr;
        sq_ = cq_ = nullptr;
        ring_ = -1;
    }

    int ring_ = -2;   // -1: none, -2: not opened yet
    void* sq_ = nullptr;
    void* cq_ = nullptr;
    size_t sqBytes_ = 0, cqBytes_ = 0, sqesBytes_ = 0;
    unsigned* sqTail_ = nullptr;
    unsigned* sqMask_ = nullptr;
    unsigned* sqIndices_ = nullptr;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
    unsigned* cqMask_ = nullptr;
    io_uring_sqe* sqes_ = nullptr;
    io_uring_cqe* cqes_ = nullptr;
    std::vector<std::array<std::vector<unsigned char>, 2>> buffers_;
};

} // namespace

// The engine's file keeps its descriptor right after its methods, its
// file system and its lock information, as it has since long before the
// version this program needs; what is found there is taken only when it
// holds the file named.
int descriptorOf(sqlite3_file* dbFile, const QByteArray& enginePath)
{
    if (!dbFile || !baseVfs() || std::strncmp(baseVfs()->zName, "unix", 4) != 0)
        return -1;
    int fd = -1;
    std::memcpy(&fd, reinterpret_cast<const char*>(dbFile) + 3 * sizeof(void*), sizeof fd);
    struct stat openStat, namedStat;
    if (fd < 0 || ::fstat(fd, &openStat) != 0 || detail::statAsEngine(enginePath.constData(), &namedStat) != 0
        || !S_ISREG(openStat.st_mode)
        || openStat.st_dev != namedStat.st_dev || openStat.st_ino != namedStat.st_ino)
        return -1;
    return fd;
}

bool checkLayout(const unsigned char* p, int h, bool leaf, bool table, quint32 usable, std::vector<quint64>& bytes,
                 std::vector<PageCell>& cells)
{
    if (leaf)
        return table ? checkLayoutOf<true, true>(p, h, usable, bytes, cells)
                      : checkLayoutOf<true, false>(p, h, usable, bytes, cells);
    return table ? checkLayoutOf<false, true>(p, h, usable, bytes, cells)
                  : checkLayoutOf<false, false>(p, h, usable, bytes, cells);
}

PageUse::PageUse(quint32 total, int pageSize)
    : total_(total), pageSize_(pageSize), used_(new std::atomic<bool>[size_t(total) + 1])
{
    for (quint32 k = 0; k <= total; ++k)
        used_[k].store(false, std::memory_order_relaxed);
    if (pageSize > 0 && kLockBytes / quint64(pageSize) + 1 <= total)
        use(quint32(kLockBytes / quint64(pageSize) + 1));
}

bool PageUse::useFreelist(EngineFile& dbFile, quint32 usable)
{
    unsigned char fileHeader[8];
    if (!dbFile.readAt(fileHeader, 8, 32))
        return false;
    quint32 trunk = fourBytes(fileHeader);
    quint64 remaining = fourBytes(fileHeader + 4);
    std::vector<unsigned char> page(static_cast<size_t>(pageSize_));
    while (trunk != 0) {
        if (remaining == 0 || !use(trunk)
            || !dbFile.readAt(page.data(), pageSize_, sqlite3_int64(trunk - 1) * pageSize_))
            return false;
        --remaining;
        const quint32 leaves = fourBytes(page.data() + 4);
        if (leaves > usable / 4 - 2 || leaves > remaining)
            return false;
        for (quint32 k = 0; k < leaves; ++k)
            if (!use(fourBytes(page.data() + 8 + 4 * k)))
                return false;
        remaining -= leaves;
        trunk = fourBytes(page.data());
    }
    return remaining == 0;
}

bool PageUse::allUsed() const
{
    for (quint32 k = 1; k <= total_; ++k)
        if (!used_[k].load(std::memory_order_relaxed))
            return false;
    return true;
}

void TreeReader::noteChildren(size_t level, const unsigned char* p, int h, const std::vector<PageCell>& cells)
{
    if (fd_ == -2)
        fd_ = descriptorOf(dbFile_.dbFile(), pages_.enginePath);
    if (fd_ < 0 || level + 1 >= kLevels || !BatchedReads::forThread())
        return;
    if (!children_)
        children_ = std::make_unique<Children[]>(kLevels);
    Children& f = children_[level + 1];
    f.pages.clear();
    for (const PageCell& c : cells)
        f.pages.push_back(c.child);
    f.pages.push_back(fourBytes(p + h + 8));
    f.next = f.runStart = f.upTo = 0;
}

const unsigned char* TreeReader::pageOfLevel(quint32 page, size_t level, std::vector<unsigned char>& buffer)
{
    if (children_ && level < kLevels) {
        Children& f = children_[level];
        BatchedReads* const batched = BatchedReads::forThread();
        if (batched && f.next < f.pages.size() && f.pages[f.next] == page) {
            const size_t k = f.next++;
            const size_t pageSize = size_t(pages_.pageSize);
            if (k >= f.upTo) {
                // The next run: as many pages as fill 128 KiB.
                const size_t n = std::min({f.pages.size() - k, size_t(BatchedReads::kEntries),
                                           std::max<size_t>(1, (size_t(128) << 10) / pageSize)});
                f.turn = 1 - f.turn;
                f.whole.resize(n);
                batched->readAt(fd_, f.pages.data() + k, n, pages_.pageSize,
                                batched->buffer(level, f.turn, n * pageSize), f.whole.data());
                f.runStart = k;
                f.upTo = k + n;
            }
            if (f.whole[k - f.runStart])
                return batched->buffer(level, f.turn, 0) + (k - f.runStart) * pageSize;
        } else {
            // The walk left the order of the children: the rest are read
            // alone.
            f.pages.clear();
        }
    }
    return this->page(page, buffer);
}

const unsigned char* TreeReader::page(quint32 page, std::vector<unsigned char>& buffer)
{
    buffer.resize(size_t(pages_.pageSize));
    return dbFile_.readAt(buffer.data(), pages_.pageSize, sqlite3_int64(page - 1) * pages_.pageSize) ? buffer.data()
                                                                                                     : nullptr;
}

bool TreeReader::payload(const unsigned char* local, const unsigned char* pageEnd, quint64 length,
                         bool tableLeaf, std::string_view& record)
{
    const quint64 u = quint64(pages_.usable);
    const quint64 here = localPayload(length, tableLeaf, quint32(u));
    if (here == length) {
        if (length > quint64(pageEnd - local))
            return false;
        record = {reinterpret_cast<const char*>(local), size_t(length)};
        return true;
    }
    if (here + 4 > quint64(pageEnd - local) || length > (quint64(pages_.total) + 1) * u)
        return false;
    joined_ = 1 - joined_;
    std::vector<char>& joined = joinedPayloads_[joined_];
    joined.assign(local, local + here);
    quint32 following = fourBytes(local + here);
    while (joined.size() < length) {
        const unsigned char* t = nullptr;
        if (!pages_.pageUse->use(following) || !(t = page(following, overflow_)))
            return false;
        const size_t part = size_t(std::min<quint64>(u - 4, length - joined.size()));
        joined.insert(joined.end(), t + 4, t + 4 + part);
        following = fourBytes(t);
    }
    if (following != 0)
        return false;
    record = {joined.data(), joined.size()};
    return true;
}

} // namespace data::detail
