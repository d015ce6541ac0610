#pragma once

#include <QDate>
#include <functional>

namespace data { class Database; }

namespace admin {

// What a period purge removes: the sales and the quotations dated in the
// period, and the received accounts settled in it; both dates included.
struct Expurgo {
    bool vendas = false;
    bool orcamentos = false;
    bool recebidas = false;
    QDate inicio;
    QDate fim;
};

// How many documents and accounts a purge has removed so far.
struct ResultadoExpurgo {
    int vendas = 0;
    int orcamentos = 0;
    int recebidas = 0;
};

// Purges the period: each sale with its lines, its receivables (Status "V",
// settled or not) and its cash-book rows (Natureza "V"); each quotation with
// its lines; each settled receivable (Pago "S", PagRec "R") with its
// cash-book row. Each document or account goes in one transaction of its
// own, so a failure leaves every document whole, purged or kept; `feito`
// then tells what was purged before it, and the error is thrown. Stock, the
// registers and the fiscal register are not touched. `entreDocumentos`, when
// given, runs after each document or account is purged, with nothing held.
void expurga(data::Database& db, const Expurgo& pedido, ResultadoExpurgo& feito,
             const std::function<void()>& entreDocumentos = {});

} // namespace admin
