#include "support/temp_folder.h"

#include <QDir>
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

} // namespace testing_support
