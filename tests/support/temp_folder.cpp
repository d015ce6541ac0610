/*
 * Gives a test a scratch folder that lives as long as its TempFolder object, and clears a folder's
 * contents while keeping the folder.
 */
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/quelvo-test-XXXXXX"))
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempFolder::file(const QString& name) const
{
    return QDir(dir_.path()).filePath(name);
}

void emptyFolder(const QString& path)
{
    const QDir folder(path);
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // isDir() follows links, so without the second check a link to a folder would have its
        // target's contents deleted.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace testing_support
