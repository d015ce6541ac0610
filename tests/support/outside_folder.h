#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace testing_support {

// A folder beside the program's folders, holding files of someone else's,
// that the tests point links at: what the program does through such a link
// must leave it exactly as it was.
class OutsideFolder {
public:
    // Creates `path` with a few files and a subfolder.
    explicit OutsideFolder(const QString& path);
    QString path() const { return path_; }
    QString file(const QString& name) const;
    // Adds one more file, then taken as part of what must stay.
    void add(const QString& name, const QByteArray& bytes);
    // Every file under the folder and its bytes, as they are now.
    QMap<QString, QByteArray> contents() const;
    // True when every file is there with the bytes it had and no other is.
    bool untouched() const { return contents() == before_; }

private:
    QString path_;
    QMap<QString, QByteArray> before_;
};

// Makes `link` a symbolic link to `target`; false when it cannot.
bool makeLink(const QString& target, const QString& link);

} // namespace testing_support
