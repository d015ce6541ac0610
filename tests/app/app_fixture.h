/*
 * Gives a test its own program and system folders inside a temporary folder and puts the
 * environment back afterwards. The constructor keeps the old variables before it sets new ones,
 * and resets the state once both are in place; the destructor restores them and resets the state
 * again.
 */
#pragma once

#include "app/estado.h"
#include "support/temp_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// Fresh program and system folders for one test, named through the
// environment variables the program reads, and a fresh process state.
class AppFolders : public ::testing::Test {
protected:
    AppFolders()
    {
        oldHome_ = qgetenv("QUELVO_HOME");
        oldSystem_ = qgetenv("QUELVO_SYSTEM_DIR");
        QDir().mkpath(home());
        QDir().mkpath(system());
        qputenv("QUELVO_HOME", home().toLocal8Bit());
        qputenv("QUELVO_SYSTEM_DIR", system().toLocal8Bit());
        app::resetEstado();
    }
    ~AppFolders() override
    {
        qputenv("QUELVO_HOME", oldHome_);
        qputenv("QUELVO_SYSTEM_DIR", oldSystem_);
        // Moves out of the test's folders in case a test made one of them current; folder_ is
        // destroyed only after this body.
        QDir::setCurrent(QDir::tempPath());
        app::resetEstado();
    }
    QString home() const { return folder_.file(QStringLiteral("programa")); }
    QString system() const { return folder_.file(QStringLiteral("sistema")); }
    QString inHome(const QString& name) const { return QDir(home()).filePath(name); }
    QString inSystem(const QString& name) const { return QDir(system()).filePath(name); }

    // A file that cannot be opened gives the same empty result as an empty file.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces earlier content; the parent folder has to exist, since QFile does not create it.
    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }

    testing_support::TempFolder folder_;

private:
    QByteArray oldHome_, oldSystem_;
};
