// Pages of a database file found by the engine's own account of them and
// overwritten as a failing disk would (the test links SQLite).
#pragma once

#include "support/engine_reach.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <sqlite3.h>
#include <vector>

namespace testing_support {

// The pages of `table` in the file at `path` of one kind ("leaf",
// "internal") at one depth of its tree (0: the root, 1: its children), in
// the order of their keys.
inline std::vector<int> pagesOfTree(const QString& path, const char* table, const char* kind, int depth)
{
    const testing_support::EngineReach reach(path);
    std::vector<int> pages;
    sqlite3* raw = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(raw, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 "
                                   "AND length(path) = 4 * ?3 + 1 ORDER BY path", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, kind, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, depth);
        while (sqlite3_step(st) == SQLITE_ROW)
            pages.push_back(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return pages;
}

// Writes zeros over each page of `pages` (of `pageSize` bytes) of the file
// at `path`; false when it cannot.
inline bool zeroPages(const QString& path, const std::vector<int>& pages, int pageSize = 4096)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    for (const int page : pages)
        if (!f.seek(qint64(page - 1) * pageSize) || f.write(QByteArray(pageSize, '\0')) != pageSize)
            return false;
    return true;
}

// How many of the row ids 1 to `last` of `table` the engine reads, each by
// itself, from the file at `path`.
inline int rowsReadableById(const QString& path, const char* table, int last)
{
    const testing_support::EngineReach reach(path);
    int readable = 0;
    sqlite3* raw = nullptr;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT * FROM \"") + table + "\" WHERE rowid = ?";
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        for (int rowid = 1; rowid <= last; ++rowid) {
            sqlite3_bind_int(st, 1, rowid);
            if (sqlite3_step(st) == SQLITE_ROW)
                ++readable;
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return readable;
}

// The damaged database a repair kept in the backup folder of the data
// folder `dataFolder`, by its canonical path; empty unless there is
// exactly one.
inline QString keptDamagedFile(const QString& dataFolder)
{
    const QDir backup(QDir(dataFolder).filePath(QStringLiteral("backup")));
    const QStringList kept = backup.entryList({QStringLiteral("DRAVIK-danificado-*.MDB")}, QDir::Files);
    return kept.size() == 1 ? QDir::toNativeSeparators(QFileInfo(backup.filePath(kept[0])).canonicalFilePath()) : QString();
}

// The sentence of a repair's message that names the damaged file it kept.
inline QString keptDamagedSentence(const QString& dataFolder)
{
    return QStringLiteral("O arquivo danificado foi guardado como está em %1.").arg(keptDamagedFile(dataFolder));
}

} // namespace testing_support
