/*
 * Finds the program's two folders and joins, creates and searches paths for the rest of the code.
 * Each folder lookup asks its environment variable first and works out a default only when that
 * gives an empty string. Nothing is cached, so a changed variable takes effect at the next call.
 */
#include "platform/os/folders.h"

#include "platform/os/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace os {

namespace {

// An unset variable and an empty one give the same empty result, which callers take as "use the
// default". A relative value is resolved against the current directory.
QString folderFromEnvironment(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(value).absolutePath()));
}

bool endsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator());
}

} // namespace

QString programFolder()
{
    QString folder = folderFromEnvironment("QUELVO_HOME");
    // The executable's folder, read as the application object reads it
    // where there is none yet.
    if (folder.isEmpty())
        folder = QDir::toNativeSeparators(QCoreApplication::instance()
                                              ? QCoreApplication::applicationDirPath()
                                              : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    return folder;
}

QString systemFolder()
{
    QString folder = folderFromEnvironment("QUELVO_SYSTEM_DIR");
    if (folder.isEmpty()) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Makes missing parents too, and succeeds when the folder is already there.
        QDir().mkpath(config);
        folder = QDir::toNativeSeparators(QDir::cleanPath(config));
    }
    return folder;
}

QString joinPath(const QString& folder, const QString& name)
{
    // An empty folder must add no separator, or "a.txt" would become "/a.txt".
    if (folder.isEmpty() || QDir::isAbsolutePath(name))
        return QDir::toNativeSeparators(name);
    QString path = folder;
    if (!endsWithSeparator(path) && !name.isEmpty())
        path += QLatin1Char('/');
    return QDir::toNativeSeparators(path + name);
}

QString withTrailingSeparator(const QString& folder)
{
    QString path = QDir::toNativeSeparators(folder);
    if (!path.isEmpty() && !endsWithSeparator(path))
        path += QDir::separator();
    return path;
}

void makeFolder(const QString& path)
{
    // "…/dados/" names the folder "dados", as "…/dados" does.
    const QFileInfo info(QDir::cleanPath(path));
    if (info.exists())
        fail(err::PathFileAccess, path);
    // mkdir only reports success or failure, so the parent is tested first to tell the two errors
    // apart.
    if (!info.absoluteDir().exists())
        fail(err::PathNotFound, path);
    if (!QDir().mkdir(info.absoluteFilePath()))
        fail(err::PathFileAccess, path);
}

QString findNoCase(const QString& folder, const QString& name)
{
    const QString exact = joinPath(folder, name);
    if (QFileInfo::exists(exact))
        return exact;
    const QDir dir(folder);
    // Hidden and System bring in dot files and broken links as well.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return joinPath(folder, entry);
    }
    return exact;
}

} // namespace os
