// Files of folders held open, reached through the folder's descriptor.

#include "platform/data/folder_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace data {

namespace {

// The system's own names of this process's open descriptors: a path that
// begins with one of them is resolved from the descriptor's open folder.
constexpr char kDescriptors[] = "/proc/self/fd/";

} // namespace

FolderEntry::FolderEntry(int folder, const QString& name, const QString& shown)
    : folder_(folder), name_(name), shown_(shown)
{
}

QByteArray FolderEntry::encodedName() const
{
    return QFile::encodeName(name_);
}

FolderEntry FolderEntry::sibling(const QString& name, const QString& shown) const
{
    return FolderEntry(folder_, name, shown);
}

// For folder 7 and name a.db this gives /proc/self/fd/7/a.db. The number has meaning only in this
// process and while the descriptor stays open.
QString FolderEntry::enginePath() const
{
    return QString::fromLatin1(kDescriptors) + QString::number(folder_) + QLatin1Char('/') + name_;
}

// The entry starts with folder -1 to work out the file name, and is rebuilt once the descriptor is
// known. If the open fails it keeps -1, so isOpen() must be checked before entry() is used.
OpenedFolderOf::OpenedFolderOf(const QString& path, bool followLinks)
    : entry_(-1, QFileInfo(path).fileName(), path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // O_NOFOLLOW concerns only the last part of the folder's path; links higher up are still
    // followed.
    fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    entry_ = FolderEntry(fd_, entry_.name(), path);
}

OpenedFolderOf::~OpenedFolderOf()
{
    if (fd_ >= 0)
        ::close(fd_);
}

namespace detail {

bool isEntryPath(const char* path)
{
    const size_t prefix = sizeof kDescriptors - 1;
    if (!path || std::strncmp(path, kDescriptors, prefix) != 0)
        return false;
    const char* p = path + prefix;
    const char* const digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == digits || *p != '/')
        return false;
    const char* const name = p + 1;
    // Exactly one plain name may follow the number: /proc/self/fd/7/a.db-journal passes, while an
    // empty name, a deeper path, . or .. could lead elsewhere and is refused.
    return *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

int openFolderOf(const QString& path, QByteArray& name)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (isEntryPath(encoded.constData())) {
        const qsizetype slash = encoded.lastIndexOf('/');
        name = encoded.mid(slash + 1);
        // In /proc/self/fd/7/a.db the prefix takes 14 characters and the last slash is at 15, so
        // one character is taken, the 7.
        const int held = encoded.mid(qsizetype(sizeof kDescriptors - 1), slash - qsizetype(sizeof kDescriptors - 1)).toInt();
        // A duplicate lets the caller close its result without closing the holder's descriptor,
        // and this form also sets close-on-exec.
        return ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    }
    const QFileInfo info(path);
    name = QFile::encodeName(info.fileName());
    return ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QString shownPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (!isEntryPath(encoded.constData()))
        return path;
    const qsizetype slash = encoded.lastIndexOf('/');
    // The system's link for the descriptor gives the folder's present path, even if it was renamed
    // after being opened.
    const QString folder = QFile::symLinkTarget(QFile::decodeName(encoded.left(slash)));
    return QDir(folder).filePath(QFile::decodeName(encoded.mid(slash + 1)));
}

} // namespace detail

} // namespace data
