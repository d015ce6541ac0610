#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A fresh folder for one test, removed afterwards. path() ends without a
// separator; file() joins a name onto it.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Removes everything inside the folder `path`, which stays (links go as
// links): a data folder the program holds, emptied for a start over, stays
// the folder it holds.
void emptyFolder(const QString& path);

} // namespace testing_support
