/*
 * Fills a folder with small files and keeps a snapshot of them, relative path to bytes, which a
 * later reading of the disk is compared with.
 */
#include "support/outside_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing does not create its folders, and "sub/dentro.txt" needs "sub"
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

OutsideFolder::OutsideFolder(const QString& path) : path_(path)
{
    QDir().mkpath(path_);
    write(file(QStringLiteral("keep.txt")), "guardar");
    write(file(QStringLiteral("VELPAR01.CFG")), "de outro programa");
    write(file(QStringLiteral("DRAVIK.MDB.parcial")), "de outro programa");
    write(file(QStringLiteral("sub/dentro.txt")), "mais fundo");
    before_ = contents();
}

QString OutsideFolder::file(const QString& name) const
{
    return QDir(path_).filePath(name);
}

void OutsideFolder::add(const QString& name, const QByteArray& bytes)
{
    write(file(name), bytes);
    // Retakes the whole snapshot, so any change made before this call also becomes part of what
    // must stay.
    before_ = contents();
}

QMap<QString, QByteArray> OutsideFolder::contents() const
{
    QMap<QString, QByteArray> out;
    // Only files are listed: an empty folder added or removed goes unnoticed.
    QDirIterator it(path_, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        QFile f(name);
        // A file that cannot be opened is recorded as "?", so its name still counts.
        out.insert(QDir(path_).relativeFilePath(name), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return out;
}

bool makeLink(const QString& target, const QString& link)
{
    return QFile::link(target, link);
}

} // namespace testing_support
