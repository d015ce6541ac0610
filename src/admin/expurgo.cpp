/*
 * Deletes the sales, quotations and settled receivables of a period, one kind after another. For
 * each kind asked for, chaves() first reads the keys of the whole period, then each key gets a
 * transaction of its own that removes the dependent rows before the row they hang from. The
 * matching counter in the caller's result rises only once that transaction has returned, so the
 * counts stay usable when an error cuts the run short.
 */
#include "admin/expurgo.h"

#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <vector>

namespace admin {

namespace {

// Reads every key into memory and lets the recordset go before returning, so the callers delete
// from the table with no cursor still walking it. An empty period gives an empty vector, and the
// loops then do nothing.
std::vector<data::Value> chaves(data::Database& db, const QString& sql, const data::Values& periodo)
{
    std::vector<data::Value> lidas;
    data::Recordset rs = db.query(sql, periodo);
    for (; !rs.eof(); rs.moveNext())
        lidas.push_back(rs.value(0));
    return lidas;
}

// Runs the deletions of one document (number n) in one transaction.
void apagaDocumento(data::Database& db, const std::vector<QString>& passos, const data::Value& n)
{
    data::runAtomically(db, [&] {
        for (const QString& sql : passos)
            db.execute(sql, {n});
    });
}

} // namespace

void expurga(data::Database& db, const Expurgo& pedido, ResultadoExpurgo& feito,
             const std::function<void()>& entreDocumentos)
{
    // Counts before calling out, so a document already purged is counted even when the callback
    // throws.
    const auto proximo = [&](int& contador) {
        ++contador;
        if (entreDocumentos)
            entreDocumentos();
    };
    // Dates may carry a time: the period ends before the day after its end.
    const data::Values periodo{pedido.inicio, pedido.fim.addDays(1)};
    if (pedido.vendas) {
        // Every statement takes the document number as its single parameter. The Status and
        // Natureza tests spare the rows of other kinds that carry the same number.
        const std::vector<QString> passos{
            QStringLiteral("DELETE FROM CatVendaProd WHERE Documento = ?"),
            QStringLiteral("DELETE FROM CatContasPR WHERE CodOriginal = ? AND Status = 'V'"),
            QStringLiteral("DELETE FROM CatCaixa WHERE Natureza = 'V' AND CodOrigem = ?"),
            QStringLiteral("DELETE FROM CatVenda WHERE Documento = ?"),
        };
        // For 1 to 31 March the bounds are 1 March and 1 April: a sale of 31 March at 18:00 is
        // taken, one of 1 April at 00:00 is not.
        for (const data::Value& n : chaves(db, QStringLiteral("SELECT Documento FROM CatVenda WHERE DtPedido >= ? AND "
                                                              "DtPedido < ? ORDER BY DtPedido, Documento"),
                                           periodo)) {
            apagaDocumento(db, passos, n);
            proximo(feito.vendas);
        }
    }
    if (pedido.orcamentos) {
        const std::vector<QString> passos{
            QStringLiteral("DELETE FROM CatOrcaProd WHERE Documento = ?"),
            QStringLiteral("DELETE FROM CatOrca WHERE Documento = ?"),
        };
        for (const data::Value& n : chaves(db, QStringLiteral("SELECT Documento FROM CatOrca WHERE DtPedido >= ? AND "
                                                              "DtPedido < ? ORDER BY DtPedido, Documento"),
                                           periodo)) {
            apagaDocumento(db, passos, n);
            proximo(feito.orcamentos);
        }
    }
    if (pedido.recebidas) {
        const QString selecao = QStringLiteral("Pago = 'S' AND PagRec = 'R' AND Dtpgto >= ? AND Dtpgto < ?");
        for (const data::Value& codigo :
             chaves(db, QStringLiteral("SELECT Código FROM CatContasPR WHERE ") + selecao + QStringLiteral(" ORDER BY Código"),
                    periodo)) {
            data::runAtomically(db, [&] {
                // The cash-book key is read before the account is deleted, since the account row
                // is where it is kept. Null means there is no cash row to remove.
                const data::Value caixa =
                    db.scalar(QStringLiteral("SELECT CodCaixa FROM CatContasPR WHERE Código = ?"), {codigo});
                if (!caixa.isNull())
                    db.execute(QStringLiteral("DELETE FROM CatCaixa WHERE Codigo = ?"), {caixa});
                db.execute(QStringLiteral("DELETE FROM CatContasPR WHERE Código = ? AND ") + selecao,
                           {codigo, periodo[0], periodo[1]});
            });
            proximo(feito.recebidas);
        }
    }
}

} // namespace admin
