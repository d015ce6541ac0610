/*
 * Reads, inserts, changes and deletes rows of CatContasPR, with each write inside a
 * data::runAtomically block. A caller takes a Retrato from leConta and hands it back with the
 * change it wants; confere reads the row again in the same block and compares the two before
 * anything is written. The list kCampos ties both sides together, since it builds the SELECT and
 * names the positions inside a Retrato. A change that altered the row leaves the caller's Retrato
 * out of date, so the row must be read again before the next change.
 */
#include "finance/contas.h"

#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"

#include <array>

using namespace Qt::StringLiterals;

namespace finance {

namespace {

// The fields a Retrato holds, in this order.
constexpr std::array<const char16_t*, 20> kCampos = {
    u"Código",   u"CodPessoa", u"Cheque",      u"Vencimento", u"Valor",       u"Emissão",     u"FormaPgto",
    u"Documento", u"Descrição", u"PagRec",     u"Pago",       u"Dtpgto",      u"CodOriginal", u"Status",
    u"NumParcelas", u"Linha",   u"Caixa",      u"CodCaixa",   u"Cocont",      u"Loja"};

// A name's position in kCampos is both its column in leConta's SELECT and its index in a Retrato,
// so the query must take its columns from here.
QString listaDeCampos()
{
    QStringList nomes;
    for (const char16_t* c : kCampos)
        nomes << QString::fromUtf16(c);
    return nomes.join(u", "_s);
}

// The receivable as stored now, checked against what the window read:
// gone → 3167, changed → 3197.
void confere(data::Database& db, const Retrato& lida)
{
    // Runs inside the caller's atomic block, so the comparison and the write after it form one
    // unit.
    const std::optional<Retrato> agora = leConta(db, lida.codigo());
    if (!agora)
        data::raise(data::err::RecordDeleted);
    // Compares all the fields of kCampos, not just the edited ones: a settlement made elsewhere
    // changes Pago and so also stops an alteration of Descrição.
    if (!(*agora == lida))
        data::raise(data::err::WriteConflict);
}

// Cash-book codes may repeat (the table has no key and the product line's
// other programs write there too). Deleting a receivable takes every row of
// its code; a reversal takes the one row a seek on the code finds, the
// first stored.
void apagaCaixa(data::Database& db, const Retrato& lida)
{
    // A null CodCaixa means no cash-book row to delete. The column is Codigo in CatCaixa, without
    // the accent that CatContasPR uses.
    const data::Value codCaixa = lida[u"CodCaixa"];
    if (!codCaixa.isNull())
        db.execute(u"DELETE FROM CatCaixa WHERE Codigo = ?"_s, {codCaixa.toDouble()});
}

void apagaUmaLinhaDoCaixa(data::Database& db, const Retrato& lida)
{
    // With rows 5, 9 and 12 stored under one code, the inner SELECT yields 5 and the other two
    // stay.
    const data::Value codCaixa = lida[u"CodCaixa"];
    if (!codCaixa.isNull())
        db.execute(u"DELETE FROM CatCaixa WHERE rowid = "
                   "(SELECT rowid FROM CatCaixa WHERE Codigo = ? ORDER BY rowid LIMIT 1)"_s,
                   {codCaixa.toDouble()});
}

// This order is the order of the placeholders in both IncluiConta and AlteraConta, so a field
// moved here must move in both statements.
data::Values camposEditados(const DadosConta& d)
{
    return {d.CodPessoa, d.Vencimento, d.Valor, d.Emissao, d.FormaPgto, d.Documento, d.Descricao};
}

} // namespace

// A default-constructed Retrato holds no values, so even a valid name raises ItemNotFound on it.
data::Value Retrato::operator[](QStringView campo) const
{
    for (size_t i = 0; i < kCampos.size() && i < valores_.size(); ++i)
        if (campo.compare(QString::fromUtf16(kCampos[i]), Qt::CaseInsensitive) == 0)
            return valores_[i];
    data::raise(data::err::ItemNotFound, campo.toString());
}

double Retrato::codigo() const { return (*this)[u"Código"].toDouble(); }

bool Retrato::pago() const { return (*this)[u"Pago"].toString() == u"S"_s; }

std::optional<Retrato> leConta(data::Database& db, double codigo)
{
    data::Recordset r = db.query(u"SELECT "_s + listaDeCampos() + u" FROM CatContasPR WHERE Código = ?"_s, {codigo});
    if (!r.hasCurrent())
        return std::nullopt;
    data::Values valores;
    for (int i = 0; i < r.fieldCount(); ++i)
        valores.push_back(r.value(i));
    return Retrato(std::move(valores));
}

double ProximoCodigo(data::Database& db)
{
    const data::Value maior = db.scalar(u"SELECT MAX(Código) FROM CatContasPR"_s);
    return maior.isNull() ? 1 : maior.toDouble() + 1;
}

double IncluiConta(data::Database& db, const DadosConta& dados)
{
    double codigo = 0;
    data::runAtomically(db, [&] {
        codigo = ProximoCodigo(db);
        data::Values valores{codigo};
        for (data::Value& v : camposEditados(dados))
            valores.push_back(std::move(v));
        // Ends by the return after a successful insert or by an error other than a duplicate key.
        // With 41 as the highest code the first try is 42; if 42 is refused as a duplicate, the
        // maximum is read again and the new number replaces the first bound value.
        for (;;) {
            try {
                db.execute(u"INSERT INTO CatContasPR (Código, CodPessoa, Vencimento, Valor, Emissão, FormaPgto, "
                           "Documento, Descrição, Cheque, CodOriginal, NumParcelas, Linha, Cocont, Loja, Status, "
                           "PagRec, Pago) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ' ', 0, 1, 1, 0, 1, 'A', 'R', 'N')"_s,
                           valores);
                return;
            } catch (const data::Error& e) {
                if (e.number() != data::err::DuplicateKey)
                    throw;
                valores[0] = codigo = ProximoCodigo(db);   // taken meanwhile: the next one
            }
        }
    });
    return codigo;
}

void AlteraConta(data::Database& db, const Retrato& lida, const DadosConta& dados)
{
    data::runAtomically(db, [&] {
        confere(db, lida);
        data::Values valores = camposEditados(dados);
        // The code goes last because the WHERE placeholder follows the seven edited fields.
        valores.push_back(lida.codigo());
        db.execute(u"UPDATE CatContasPR SET CodPessoa = ?, Vencimento = ?, Valor = ?, Emissão = ?, FormaPgto = ?, "
                   "Documento = ?, Descrição = ? WHERE Código = ?"_s,
                   valores);
    });
}

void ExcluiConta(data::Database& db, const Retrato& lida)
{
    data::runAtomically(db, [&] {
        confere(db, lida);
        apagaCaixa(db, lida);
        db.execute(u"DELETE FROM CatContasPR WHERE Código = ?"_s, {lida.codigo()});
    });
}

void BaixaConta(data::Database& db, const Retrato& lida, const QDate& data)
{
    data::runAtomically(db, [&] {
        confere(db, lida);
        db.execute(u"UPDATE CatContasPR SET Pago = 'S', Dtpgto = ?, Caixa = 'N' WHERE Código = ?"_s,
                   {data, lida.codigo()});
    });
}

void EstornaConta(data::Database& db, const Retrato& lida)
{
    data::runAtomically(db, [&] {
        confere(db, lida);
        // Takes the code from lida, which confere has just matched with the stored row; the UPDATE
        // below then clears CodCaixa, so the receivable no longer points at the deleted row.
        apagaUmaLinhaDoCaixa(db, lida);
        db.execute(u"UPDATE CatContasPR SET Pago = 'N', Dtpgto = NULL, Caixa = ' ', CodCaixa = NULL "
                   "WHERE Código = ?"_s,
                   {lida.codigo()});
    });
}

} // namespace finance
