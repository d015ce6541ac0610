#pragma once

// Counts the rows each run of a statement reads on a connection.

#include "platform/data/connection.h"
#include "platform/data/convert.h"

#include <algorithm>
#include <memory>
#include <sqlite3.h>

namespace cons_venda_teste {

// Counts, while it lives, the rows for which one run of a statement calls
// decimal_single (every line's quantity, every employee's rate; twice for a
// row that names it twice), keeping the most of any run; the function still
// answers as the layer's does.
struct LinhasPorExecucao {
    explicit LinhasPorExecucao(const QString& caminho) : conn(data::detail::Connection::acquire(caminho))
    {
        sqlite3_create_function(
            conn->handle(), data::kSingleDecimalFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this,
            [](sqlite3_context* ctx, int, sqlite3_value** v) {
                auto* self = static_cast<LinhasPorExecucao*>(sqlite3_user_data(ctx));
                if (self->atual == 0)
                    ++self->execucoes;
                self->mais = std::max(self->mais, ++self->atual);
                if (sqlite3_value_type(v[0]) == SQLITE_NULL)
                    sqlite3_result_null(ctx);
                else
                    sqlite3_result_double(ctx, data::singleAsDecimal(sqlite3_value_double(v[0])));
            },
            nullptr, nullptr);
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_ROW,
            [](unsigned tipo, void* self, void* st, void*) {
                auto* t = static_cast<LinhasPorExecucao*>(self);
                if (tipo == SQLITE_TRACE_STMT) {
                    t->atual = 0;
                    t->dadas = 0;
                } else if (sqlite3_txn_state(sqlite3_db_handle(static_cast<sqlite3_stmt*>(st)), "main")
                           != SQLITE_TXN_NONE) {
                    t->maisDadas = std::max(t->maisDadas, ++t->dadas);
                }
                return 0;
            },
            this);
    }
    ~LinhasPorExecucao() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    LinhasPorExecucao(const LinhasPorExecucao&) = delete;
    LinhasPorExecucao& operator=(const LinhasPorExecucao&) = delete;

    std::shared_ptr<data::detail::Connection> conn;
    int atual = 0;
    int mais = 0;
    // The runs of statements that called it at least once.
    int execucoes = 0;
    // The most rows one run of a statement gave while it held the file's
    // read lock (a statement over this connection's own tables holds none).
    int dadas = 0;
    int maisDadas = 0;
};

} // namespace cons_venda_teste
