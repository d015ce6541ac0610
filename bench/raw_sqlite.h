#pragma once

// The raw side of the benchmarks: SQLite used directly, as a careful
// programmer would for the same work. Each statement is prepared once per
// connection and kept; values are bound as their types; columns are read as
// their stored types (integers and reals as numbers, text into a QString).

#include "platform/data/collation.h"
#include "platform/data/convert.h"
#include "platform/data/value.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace bench {

class RawConnection {
public:
    // Opens `path` with the text functions and collation the columns use.
    explicit RawConnection(const QString& path, int flags = SQLITE_OPEN_READWRITE)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(path), sqlite3_errmsg(db_));
        sqlite3_busy_timeout(db_, 10000);
        data::detail::registerTextFunctions(db_);
    }
    ~RawConnection()
    {
        for (auto& [sql, st] : prepared_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    sqlite3* handle() const { return db_; }

    // The statement for `sql`, prepared at its first use, reset and with no
    // values bound.
    sqlite3_stmt* statement(const QString& sql)
    {
        sqlite3_stmt*& st = prepared_[sql];
        if (!st) {
            const QByteArray s = sql.toUtf8();
            if (sqlite3_prepare_v2(db_, s.constData(), -1, &st, nullptr) != SQLITE_OK)
                qFatal("%s: %s", s.constData(), sqlite3_errmsg(db_));
        } else {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
        return st;
    }

    // `sql` with `values` bound as their types.
    sqlite3_stmt* bound(const QString& sql, const data::Values& values)
    {
        sqlite3_stmt* st = statement(sql);
        for (int i = 0; i < int(values.size()); ++i)
            bind(st, i + 1, values[size_t(i)]);
        return st;
    }

    static void bind(sqlite3_stmt* st, int i, const data::Value& v)
    {
        switch (v.kind()) {
        case data::Value::Kind::Null: sqlite3_bind_null(st, i); break;
        case data::Value::Kind::Bool: sqlite3_bind_int(st, i, v.toBool() ? -1 : 0); break;
        case data::Value::Kind::Int: sqlite3_bind_int64(st, i, v.toInt()); break;
        case data::Value::Kind::Double: sqlite3_bind_double(st, i, v.toDouble()); break;
        case data::Value::Kind::Text: {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case data::Value::Kind::Date: {
            const QByteArray t = data::dateTimeToStorage(v.toDateTime()).toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }

    // Reads every column of the current row as its type.
    static void readRow(sqlite3_stmt* st, int columns)
    {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: {
                QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                              sqlite3_column_bytes(st, c));
                benchmark::DoNotOptimize(t);
                break;
            }
            default: break;
            }
        }
    }

    // Runs `sql` with `values` and reads every column of its first `limit`
    // rows (every row when 0); the number of rows read.
    long long walk(const QString& sql, const data::Values& values = {}, long long limit = 0)
    {
        sqlite3_stmt* st = bound(sql, values);
        const int columns = sqlite3_column_count(st);
        long long rows = 0;
        while ((limit == 0 || rows < limit) && sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            readRow(st, columns);
        }
        sqlite3_reset(st);
        return rows;
    }

    // Runs a statement that returns no rows (a change, BEGIN, COMMIT).
    void run(const QString& sql, const data::Values& values = {})
    {
        sqlite3_stmt* st = bound(sql, values);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db_));
        sqlite3_reset(st);
    }

private:
    sqlite3* db_ = nullptr;
    std::map<QString, sqlite3_stmt*> prepared_;
};

} // namespace bench
