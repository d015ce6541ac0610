#include "platform/data/engine/spill.h"
#include "platform/core/file_error.h"

#include "platform/data/cell.h"
#include "platform/data/error.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace data::detail {

namespace {

constexpr qsizetype kWriteRun = 64 * 1024;

// What a cell is kept as: a tag byte, then 8 bytes of number, or 4 bytes of
// length and the text's bytes.
enum Tag : char { TagNull, TagWhole, TagFloating, TagText };

// A column read back from the file, as a cell.
struct KeptCell {
    char tag;
    qint64 number = 0;
    double real = 0;
    const char* bytes = nullptr;
    int size = 0;
    int storage() const
    {
        switch (tag) {
        case TagNull: return SQLITE_NULL;
        case TagWhole: return SQLITE_INTEGER;
        case TagFloating: return SQLITE_FLOAT;
        default: return SQLITE_TEXT;
        }
    }
    qint64 whole() const { return number; }
    double floating() const { return tag == TagWhole ? double(number) : real; }
    std::pair<const char*, int> text() const { return {bytes, size}; }
};

// A private file of the temporary folder with no name: nothing is left
// behind whatever happens to the process.
int openNamelessFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
#ifdef O_TMPFILE
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    QByteArray name = folder + "/quelvo-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

} // namespace

Spill::Spill(std::vector<std::optional<FieldType>> types, int rowsPerPage)
    : types_(std::move(types)), rowsPerPage_(rowsPerPage)
{
    fd_ = openNamelessFile();
    if (fd_ < 0)
        failed(errno);
    buffer_ = QByteArray(kWriteRun + 4096, Qt::Uninitialized);
}

Spill::~Spill()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Spill::add(sqlite3_stmt* source, int first)
{
    if (rows_ % rowsPerPage_ == 0)
        pages_.push_back(written_ + used_);
    ++rows_;
    // Room for `n` more bytes at the end of what is kept (a row larger than
    // the room left makes the buffer larger).
    auto room = [&](qsizetype n) {
        if (used_ + n > buffer_.size())
            buffer_.resize(std::max(used_ + n, 2 * buffer_.size()));
        char* at = buffer_.data() + used_;
        used_ += n;
        return at;
    };
    auto number = [&](Tag tag, const void* p) {
        char* at = room(9);
        *at = char(tag);
        std::memcpy(at + 1, p, 8);
    };
    for (size_t i = 0; i < types_.size(); ++i) {
        const int column = first + int(i);
        const std::optional<FieldType> type = types_[i];
        const int storage = sqlite3_column_type(source, column);
        if (storage == SQLITE_NULL) {
            *room(1) = char(TagNull);
            continue;
        }
        // Kept as the value's kind will ask for it: a Yes/No as SQLite's
        // whole number, a text field's number as SQLite's text of it.
        const bool asText = (type == FieldType::Text || type == FieldType::Memo)
                            || (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT && type != FieldType::YesNo);
        if (type == FieldType::YesNo || (!asText && storage == SQLITE_INTEGER)) {
            const qint64 v = sqlite3_column_int64(source, column);
            number(TagWhole, &v);
        } else if (!asText) {
            const double v = sqlite3_column_double(source, column);
            number(TagFloating, &v);
        } else {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(source, column));
            const qint32 n = sqlite3_column_bytes(source, column);
            char* at = room(5 + qsizetype(n));
            *at = char(TagText);
            std::memcpy(at + 1, &n, 4);
            if (n > 0)
                std::memcpy(at + 5, p, size_t(n));
        }
    }
    if (used_ >= kWriteRun)
        flush();
}

void Spill::flush()
{
    const char* p = buffer_.constData();
    qsizetype left = used_;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd_, p, size_t(left), written_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failed(n < 0 ? errno : ENOSPC);
        p += n;
        left -= n;
        written_ += n;
    }
    // The buffer is kept for the next run of rows; one made larger for a
    // very long row goes back to its usual size.
    used_ = 0;
    if (buffer_.size() > 2 * (kWriteRun + 4096))
        buffer_ = QByteArray(kWriteRun + 4096, Qt::Uninitialized);
}

void Spill::seal()
{
    flush();
    buffer_ = QByteArray();
}

void Spill::read(qint64 first, int count, std::vector<Row>& out)
{
    if (first < 0 || first >= rows_ || count <= 0) {
        out.clear();
        return;
    }
    const size_t page = size_t(first / rowsPerPage_);
    qint64 skip = first - qint64(page) * rowsPerPage_;
    // The pages holding the rows asked for, read whole.
    const qint64 lastRow = std::min(rows_, first + count) - 1;
    const size_t lastPage = size_t(lastRow / rowsPerPage_);
    const qint64 from = pages_[page];
    const qint64 to = lastPage + 1 < pages_.size() ? pages_[lastPage + 1] : written_;
    readBuffer_.resize(to - from);
    qint64 got = 0;
    while (got < to - from) {
        const ssize_t n = ::pread(fd_, readBuffer_.data() + got, size_t(to - from - got), from + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failed(n < 0 ? errno : EIO);
        got += n;
    }
    const char* p = readBuffer_.constData();
    const char* end = p + readBuffer_.size();
    auto take = [&](void* into, size_t n) {
        if (end - p < qint64(n))
            failed(EIO);
        std::memcpy(into, p, n);
        p += n;
    };
    size_t used = 0;
    for (qint64 row = first - skip; row <= lastRow; ++row) {
        const bool keep = skip == 0;
        Row* r = nullptr;
        if (keep) {
            r = used < out.size() ? &out[used] : &out.emplace_back();
            ++used;
            r->rowid = 0;
            r->mark = {};
            r->values.resize(types_.size());
        } else {
            --skip;
        }
        for (size_t i = 0; i < types_.size(); ++i) {
            KeptCell cell{};
            take(&cell.tag, 1);
            if (cell.tag == TagWhole) {
                take(&cell.number, 8);
            } else if (cell.tag == TagFloating) {
                take(&cell.real, 8);
            } else if (cell.tag == TagText) {
                qint32 n = 0;
                take(&n, 4);
                if (n < 0 || end - p < n)
                    failed(EIO);
                cell.bytes = p;
                cell.size = n;
                p += n;
            } else if (cell.tag != TagNull) {
                failed(EIO);
            }
            if (keep)
                readCell(r->values[i], cell, types_[i]);
        }
    }
    out.resize(used);
}

void Spill::failed(int error)
{
    raise(err::DiskError, QStringLiteral("não foi possível gravar um arquivo temporário: o arquivo %1")
                              .arg(core::systemCause(error)));
}

} // namespace data::detail
