#pragma once

// Counts the rows each run of a statement looks at on a connection.

#include "platform/data/connection.h"

#include <algorithm>
#include <memory>
#include <sqlite3.h>

// Counts, while it lives, the rows for which one run of a statement on
// `conn` calls the SQL function "visto" (which gives its argument back),
// and keeps the most of any run.
struct RowsOfOneRun {
    explicit RowsOfOneRun(std::shared_ptr<data::detail::Connection> c) : conn(std::move(c))
    {
        sqlite3_create_function(
            conn->handle(), "visto", 1, SQLITE_UTF8, this,
            [](sqlite3_context* ctx, int, sqlite3_value** v) {
                auto* self = static_cast<RowsOfOneRun*>(sqlite3_user_data(ctx));
                self->most = std::max(self->most, ++self->current);
                ++self->total;
                sqlite3_result_value(ctx, v[0]);
            },
            nullptr, nullptr);
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
            [](unsigned what, void* arg, void* stmt, void*) {
                auto* self = static_cast<RowsOfOneRun*>(arg);
                if (what == SQLITE_TRACE_STMT) {
                    self->current = 0;
                } else {
                    // Steps through a whole table or index, of this run alone.
                    const int scanned = sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt),
                                                            SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
                    self->mostScanned = std::max(self->mostScanned, scanned);
                }
                return 0;
            },
            this);
    }
    ~RowsOfOneRun() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    RowsOfOneRun(const RowsOfOneRun&) = delete;
    RowsOfOneRun& operator=(const RowsOfOneRun&) = delete;

    std::shared_ptr<data::detail::Connection> conn;
    int current = 0;
    int most = 0;
    int total = 0;   // of every statement
    int mostScanned = 0;   // the most rows one run of a statement stepped through scanning a table or index
};
