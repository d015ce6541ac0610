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

} // namespace testing_support
