// A connection of the engine's own opened past the layer, and a
// statement's answers read as text: what the backup's copy and the check
// of a whole file share.
#pragma once

#include "platform/data/file/batched_files.h"

#include <QByteArray>
#include <QList>
#include <sqlite3.h>

namespace data::detail {

// A connection opened past the layer (sqlite3_open_v2()), closed when it
// goes.
struct RawConnection {
    sqlite3* db = nullptr;
    ~RawConnection() { close(); }
    // Closes the handle; false when a file of it could not be closed whole.
    bool close()
    {
        if (!db)
            return true;
        closeError = SQLITE_OK;
        const int rc = sqlite3_close(db);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            closeError = rc;
        }
        db = nullptr;
        return closeError == SQLITE_OK;
    }
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// Column `column` of the row `st` is on, as text (empty for Null).
inline QByteArray columnText(sqlite3_stmt* st, int column)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return t ? QByteArray(t, sqlite3_column_bytes(st, column)) : QByteArray();
}

// Every row's `column` of `sql`, as text; false when it fails.
inline bool columnOf(sqlite3* db, const QByteArray& sql, QList<QByteArray>& output, int column = 0)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        output << columnText(st, column);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

} // namespace data::detail
