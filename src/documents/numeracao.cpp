/*
 * Reserves document numbers by storing each candidate as a row, so the table's own key settles
 * which workstation gets it, and pads numbers for display.
 */
#include "documents/numeracao.h"

#include "platform/data/database.h"
#include "platform/data/error.h"

using namespace Qt::StringLiterals;

namespace documentos {

long PegaNumero(data::Database& db, const QString& tabela, long proposto, const QString& mensagemLimite)
{
    const QString procura = u"SELECT 1 FROM "_s + tabela + u" WHERE Documento = ?"_s;
    const QString insere = u"INSERT INTO "_s + tabela + u" (Documento) VALUES (?)"_s;
    // A proposal of 0 or less starts the count at 1.
    long numero = std::max(proposto, 1L);
    for (;; ++numero) {
        if (numero > kMaiorNumero)
            throw Recusa{mensagemLimite};
        // This only skips numbers already stored; another workstation may still take one before
        // the insert below.
        if (!db.scalar(procura, {numero}).isNull())
            continue;
        try {
            db.execute(insere, {numero});
            return numero;
        } catch (const data::Error& e) {
            // A duplicate key goes on to the next number; other errors reach the caller.
            if (e.number() != data::err::DuplicateKey)
                throw;
        }
    }
}

QString mensagemLimiteVendas() { return u"O Cadastro de Vendas alcançou o Limite de 99999999 Vendas"_s; }

long PegaNumVenda(data::Database& db, long proposto)
{
    return PegaNumero(db, u"CatVenda"_s, proposto, mensagemLimiteVendas());
}

QString formataNumero(long numero) { return u"%1"_s.arg(numero, 8, 10, QLatin1Char('0')); }

} // namespace documentos
