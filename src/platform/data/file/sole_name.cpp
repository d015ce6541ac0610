// The shop's file made whole again under its own name alone, where another
// user of the share gave it a second name (a hard link) that the program
// never opens through.

#include "platform/core/file_error.h"
#include "platform/core/held_folder.h"
#include "platform/data/atomic.h"
#include "platform/data/error.h"
#include "platform/data/file/file_ops.h"
#include "platform/data/lease.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace data {

namespace {

// A descriptor closed on scope exit.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void cannot(const QString& what, const QString& path, int cause)
{
    raise(err::DiskError, QStringLiteral("não foi possível %1: o arquivo %2 %3")
                              .arg(what, QDir::toNativeSeparators(path), core::systemCause(cause)));
}

bool writeAll(int fd, const char* bytes, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        bytes += w;
        n -= size_t(w);
    }
    return true;
}

// Whether the files open at `a` and `b` hold the same bytes.
bool sameBytes(int a, int b)
{
    std::vector<char> x(1 << 16), y(1 << 16);
    for (off_t at = 0;; at += off_t(x.size())) {
        const ssize_t n = ::pread(a, x.data(), x.size(), at);
        const ssize_t m = ::pread(b, y.data(), y.size(), at);
        if (n < 0 || n != m || std::memcmp(x.data(), y.data(), size_t(n)) != 0)
            return false;
        if (n == 0)
            return true;
    }
}

} // namespace

void makeSoleName(const QString& path)
{
    const QFileInfo info(path);
    const core::HeldFolder folder = core::HeldFolder::forOpening(info.absolutePath());
    const QString name = info.fileName();
    if (!folder.isOpen())
        cannot(QStringLiteral("abrir a pasta de %1").arg(name), info.absolutePath(), errno);
    // The file alone, as any replacement of it: no other workstation has it
    // open meanwhile.
    detail::Lease lease;
    lease.enter(folder, name, lockPatience());
    lease.takeExclusive();
    const QByteArray n = QFile::encodeName(name);
    Fd original{::openat(folder.descriptor(), n.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat was {};
    if (original.fd < 0 || ::fstat(original.fd, &was) != 0)
        cannot(QStringLiteral("ler o Banco de Dados"), path, errno);
    if (!S_ISREG(was.st_mode))
        cannot(QStringLiteral("ler o Banco de Dados"), path, EINVAL);
    // The copy, made new beside it, byte for byte, synced and compared.
    const QString copyName = name + QStringLiteral(".unico");
    const QString copyPath = folder.filePath(copyName);
    if (!folder.remove(copyName))
        cannot(QStringLiteral("preparar a cópia"), copyPath, errno);
    Fd copy{folder.openSole(copyName, O_RDWR | O_CREAT | O_EXCL)};
    if (copy.fd < 0)
        cannot(QStringLiteral("criar a cópia"), copyPath, errno);
    std::vector<char> buffer(1 << 16);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(original.fd, buffer.data(), buffer.size(), at);
        if (got < 0) {
            const int cause = errno;
            folder.remove(copyName);
            cannot(QStringLiteral("ler o Banco de Dados"), path, cause);
        }
        if (got == 0)
            break;
        if (!writeAll(copy.fd, buffer.data(), size_t(got))) {
            const int cause = errno ? errno : ENOSPC;
            folder.remove(copyName);
            cannot(QStringLiteral("gravar a cópia"), copyPath, cause);
        }
        at += got;
    }
    if (::fsync(copy.fd) != 0 || !sameBytes(original.fd, copy.fd)) {
        const int cause = errno ? errno : EIO;
        folder.remove(copyName);
        cannot(QStringLiteral("conferir a cópia"), copyPath, cause);
    }
    // In one step where the file system can: the copy takes the name, and
    // the file it replaces keeps the copy's until the copy is at the name;
    // elsewhere the copy is renamed over it (the bytes are the same).
    struct stat made {};
    ::fstat(copy.fd, &made);
    const bool exchanged = folder.exchange(copyName, folder, name);
    if (!exchanged && (!core::HeldFolder::cannotExchange(errno) || !folder.rename(copyName, folder, name))) {
        const int cause = errno;
        folder.remove(copyName);
        cannot(QStringLiteral("pôr a cópia no lugar do Banco de Dados"), path, cause);
    }
    const core::HeldFolder::Entry now = folder.entry(name);
    if (now.inode != quint64(made.st_ino) || now.device != quint64(made.st_dev) || now.names != 1 || !folder.sync())
        cannot(QStringLiteral("pôr a cópia no lugar do Banco de Dados"), path, errno ? errno : EIO);
    // The name the old file kept goes; its other name, elsewhere, keeps it.
    if (exchanged)
        folder.remove(copyName);
    lease.releaseExclusive();
}

} // namespace data
