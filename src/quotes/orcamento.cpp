/*
 * Stores quotations in CatOrca and their lines in CatOrcaProd, and does the arithmetic of their
 * totals and prices. Loading keeps a second copy of the lines as read; saving compares that copy
 * with the rows stored now, so a sale booked in between is either carried over or stops the save.
 * Saving takes or checks the number, then rewrites the lines, then updates the header, and it
 * relies on the caller's transaction to undo a partial write. The totals functions touch no
 * database: each takes the item sum and one typed figure and derives the others, answering none
 * for input they refuse. The look-ups fetch customers, products, stock and list prices for the
 * same quotation.
 */
#include "quotes/orcamento.h"

#include "app/precos.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "documents/linhas.h"
#include "documents/numeracao.h"

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace quotes {

namespace {

using os::Decimal;
using os::Dinheiro;

// Goes through Dinheiro and back, so that amounts compared or stored as double are whole cents.
double centavos(double v) { return Dinheiro::de(v).reais(); }

// What a stored line says about its sale at the moment of saving. The product code is kept with it
// because a line number alone does not prove that it is still the same line.
struct EstadoLinha {
    QString codProd;
    data::Value status, quantBaixada, dataBaixada;
};

} // namespace

double LinhaOrcamento::subTotal() const { return os::valorDe(quantidade, preco).reais(); }

QString mensagemLimiteOrcamentos() { return u"O Cadastro alcançou o Limite de 999999999 Pedidos"_s; }

std::optional<long> Verifica_Cod_Livre(data::Database& db)
{
    // The first gap: the lowest number whose successor is free, or 1.
    const data::Value um = db.scalar(u"SELECT 1 FROM CatOrca WHERE Documento = 1"_s);
    // The gap search below looks only at successors of existing numbers, so it could never answer
    // 1; that case is settled here.
    if (um.isNull())
        return 1L;
    // With 1, 2 and 5 stored, 2 and 5 have a free successor and the smaller gives 3. Without a gap
    // the answer is the highest number plus one.
    const long livre = long(db.scalar(u"SELECT min(Documento) + 1 FROM CatOrca a WHERE Documento >= 1 AND NOT EXISTS"
                                      u" (SELECT 1 FROM CatOrca b WHERE b.Documento = a.Documento + 1)"_s)
                                .toInt());
    // Reached only when every number from 1 to the limit is taken, since any earlier gap would
    // have given a smaller result.
    if (livre > kMaiorOrcamento)
        return std::nullopt;
    return livre;
}

std::optional<long> numeroProposto(data::Database& db)
{
    const data::Value maior = db.scalar(u"SELECT max(Documento) FROM CatOrca"_s);
    // max() over an empty table is Null, and the gap search then answers 1. At the limit, adding
    // one would leave the allowed range, so a gap is reused instead. Nothing is reserved here;
    // PegaNumOrc does that when saving.
    if (maior.isNull() || maior.toInt() >= kMaiorOrcamento)
        return Verifica_Cod_Livre(db);
    return long(maior.toInt() + 1);
}

long PegaNumOrc(data::Database& db, long proposto)
{
    return documentos::PegaNumero(db, u"CatOrca"_s, proposto, mensagemLimiteOrcamentos());
}

std::optional<Orcamento> carregaOrcamento(data::Database& db, long numero)
{
    // The column order here is the index order of the reads below; change both together.
    auto h = db.query(u"SELECT CodCli, CodLoja, CodFuncionario, QualPreço, DtPedido, PercAcres, PercDesc, Total"
                      u" FROM CatOrca WHERE Documento = ?"_s,
                      {numero});
    if (!h.hasCurrent())
        return std::nullopt;
    Orcamento o;
    o.numero = numero;
    o.codCli = long(h.value(0).toInt());
    o.codLoja = long(h.value(1).toInt());
    o.codFuncionario = long(h.value(2).toInt());
    o.qualPreco = h.value(3).toString();
    o.dtPedido = h.value(4).toDate();
    o.percAcres = h.value(5).toDouble();
    o.percDesc = h.value(6).toDouble();
    o.total = h.value(7).toDouble();
    // The LEFT JOIN keeps a line whose product has left CatItem, with a blank description, so that
    // saving can later report and drop it. The rowid settles the order of lines sharing a Linha.
    auto l = db.query(u"SELECT p.Linha, p.Status, p.CodProd, coalesce(i.Descrição, ' '), p.Quantidade, p.QuantBaixada,"
                      u" p.PreçoUnitário, p.DataBaixada FROM CatOrcaProd p LEFT JOIN CatItem i ON i.Coditem = p.CodProd"
                      u" WHERE p.Documento = ? ORDER BY p.Linha, p.rowid"_s,
                      {numero});
    for (; l.hasCurrent(); l.moveNext()) {
        LinhaOrcamento li;
        li.linhaGravada = int(l.value(0).toInt());
        li.status = l.value(1).toString();
        li.codProd = l.value(2).toString();
        li.descricao = l.value(3).toString();
        li.quantidade = l.value(4).toDouble();
        li.quantBaixada = l.value(5).toDouble();
        li.preco = l.value(6).toDouble();
        li.dataBaixada = l.value(7).isNull() ? QString() : os::format(l.value(7).toDate(), "dd/mm/yyyy");
        o.linhas.push_back(li);
    }
    // The snapshot that linhaVendidaMudou compares with at saving; edits belong in `linhas` only,
    // or a sale made meanwhile could no longer be recognised.
    o.lidas = o.linhas;
    return o;
}

QString mensagemOrcamentoAlterado() { return u"Este Orçamento foi alterado/baixado por outro Usuário !"_s; }

namespace {

// Whether a line that another workstation sold from since `o` was loaded
// is gone from `o` or changed in it: the sale needs that line as it was.
bool linhaVendidaMudou(const Orcamento& o, const std::map<int, EstadoLinha>& gravado)
{
    for (const auto& lida : o.lidas) {
        const auto g = gravado.find(lida.linhaGravada);
        // The line is no longer stored, or its number now belongs to another product, so there is
        // no sale state to protect.
        if (g == gravado.end() || g->second.codProd != lida.codProd)
            continue;
        // Neither the status nor the quantity sold has moved since loading, so this line may be
        // freely edited or removed.
        if (g->second.status.toString() == lida.status && g->second.quantBaixada.toDouble() == lida.quantBaixada)
            continue;
        const auto agora = std::find_if(o.linhas.begin(), o.linhas.end(),
                                        [&](const LinhaOrcamento& l) { return l.linhaGravada == lida.linhaGravada; });
        // The line was sold from meanwhile, so it must still be here untouched. If 4 of 10 were
        // sold since loading, a quantity still at 10 passes and the save picks up the 4; a
        // quantity edited to 8 stops it. Exact comparison of the doubles works because untouched
        // values are the very ones that were read.
        if (agora == o.linhas.end() || agora->codProd != lida.codProd || agora->quantidade != lida.quantidade ||
            agora->preco != lida.preco)
            return true;
    }
    return false;
}

} // namespace

QString mensagemItemExcluido(const QString& codigo)
{
    return u"O item '"_s + codigo + u"' foi Excluido por outro Usuário.\r\rSerá Excluido desse Orçamento."_s;
}

void gravaOrcamento(data::Database& db, Orcamento& o, bool novo, QStringList& avisos)
{
    // A new quotation gets its header row here, which the UPDATE at the end fills in; the number
    // may differ from the proposed one.
    if (novo) {
        o.numero = PegaNumOrc(db, o.numero);
    } else if (db.scalar(u"SELECT 1 FROM CatOrca WHERE Documento = ?"_s, {o.numero}).isNull()) {
        throw OrcamentoApagado();
    }

    // The conversion state as stored now, by line.
    std::map<int, EstadoLinha> gravado;
    if (!novo) {
        auto r = db.query(u"SELECT Linha, CodProd, Status, QuantBaixada, DataBaixada FROM CatOrcaProd"
                          u" WHERE Documento = ? ORDER BY rowid"_s,
                          {o.numero});
        // try_emplace keeps the first row when a Linha occurs twice, which the ORDER BY rowid
        // makes the oldest by rowid.
        for (; r.hasCurrent(); r.moveNext())
            gravado.try_emplace(int(r.value(0).toInt()),
                                EstadoLinha{r.value(1).toString(), r.value(2), r.value(3), r.value(4)});
        // Must come before Apaga_Itens: at this point an altered quotation has had nothing written
        // yet.
        if (linhaVendidaMudou(o, gravado))
            throw OrcamentoAlterado();
    }

    std::vector<LinhaOrcamento> mantidas;
    std::vector<documentos::LinhaDocumento> linhas;
    bool caiu = false;
    // Works on a copy of each line; `mantidas` collects what stays on the quotation and `linhas`
    // the same lines in the form to be stored.
    for (auto l : o.linhas) {
        if (!documentos::produtosAusentes(db, {l.codProd}).isEmpty()) {
            avisos << mensagemItemExcluido(l.codProd);
            caiu = true;
            continue;
        }
        documentos::LinhaDocumento d;
        // Numbered by the lines kept so far, so a dropped line leaves no hole: if the second of
        // three goes, the third becomes 2.
        d.linha = int(mantidas.size()) + 1;
        d.codProd = l.codProd;
        d.quantidade = l.quantidade;
        d.precoUnitario = l.preco;
        const auto g = gravado.find(l.linhaGravada);
        // Only a line that came from the database, and whose number still holds the same product,
        // takes over the stored sale state. A line typed now has linhaGravada 0 and keeps its own
        // defaults.
        if (l.linhaGravada > 0 && g != gravado.end() && g->second.codProd == l.codProd) {
            l.status = g->second.status.toString();
            l.quantBaixada = g->second.quantBaixada.toDouble();
            l.dataBaixada = g->second.dataBaixada.isNull() ? QString()
                                                            : os::format(g->second.dataBaixada.toDate(), "dd/mm/yyyy");
            d.dataBaixada = g->second.dataBaixada.isNull() ? std::nullopt
                                                            : std::optional<QDate>(g->second.dataBaixada.toDate());
        }
        // Statuses are written with a trailing asterisk; a stored "P" becomes "P*", while "P*"
        // stays as it is.
        if (!l.status.endsWith(u'*'))
            l.status += u'*';
        d.status = l.status;
        d.quantBaixada = l.quantBaixada;
        linhas.push_back(d);
        l.linhaGravada = d.linha;
        mantidas.push_back(l);
    }
    o.linhas = std::move(mantidas);
    if (caiu) {
        // Both percentages apply to the same sum and are not compounded: 200,00 with 10 %
        // surcharge and 5 % discount gives 200 + 20 - 10 = 210,00. When no line was dropped, the
        // caller's total stands.
        const Dinheiro soma = Dinheiro::de(somaItens(o.linhas));
        o.total = (soma + os::percentualDe(soma, o.percAcres) - os::percentualDe(soma, o.percDesc)).reais();
    }
    o.total = centavos(o.total);

    // The old lines go first, because the new ones reuse the same document number and count again
    // from 1.
    documentos::Apaga_Itens(db, u"CatOrcaProd"_s, o.numero);
    documentos::Grava_Linhas(db, u"CatOrcaProd"_s, o.numero, linhas);
    // In the order of the placeholders of the UPDATE, with the number last for its WHERE. An
    // invalid date is stored as Null.
    const data::Values valores = {o.codLoja, o.codFuncionario, o.qualPreco, o.codCli,
                                  o.dtPedido.isValid() ? data::Value(o.dtPedido) : data::Value(),
                                  documentos::comoSingle(o.percAcres), documentos::comoSingle(o.percDesc), o.total, o.numero};
    // Histórico is set only for a new quotation, so saving an altered one leaves its stored text
    // alone.
    db.execute(u"UPDATE CatOrca SET CodLoja = ?, CodFuncionario = ?, QualPreço = ?, CodCli = ?, DtPedido = ?,"
               u" PercAcres = ?, PercDesc = ?, Total = ?"_s +
                   (novo ? u", Histórico = ' '"_s : QString()) + u" WHERE Documento = ?"_s,
               valores);
}

bool apagaOrcamento(data::Database& db, long numero)
{
    // The answer depends on the header alone; lines left without a header are removed all the
    // same.
    documentos::Apaga_Itens(db, u"CatOrcaProd"_s, numero);
    return db.execute(u"DELETE FROM CatOrca WHERE Documento = ?"_s, {numero}) > 0;
}

int excluiOrcamentosDaLoja(data::Database& db, long codLoja)
{
    // The lines are found through their headers, so they must be deleted before the headers are.
    db.execute(u"DELETE FROM CatOrcaProd WHERE Documento IN (SELECT Documento FROM CatOrca WHERE CodLoja = ?)"_s,
               {codLoja});
    return db.execute(u"DELETE FROM CatOrca WHERE CodLoja = ?"_s, {codLoja});
}

int passaOrcamentosDoFuncionario(data::Database& db, long de, long para)
{
    return db.execute(u"UPDATE CatOrca SET CodFuncionario = ? WHERE CodFuncionario = ?"_s, {para, de});
}

double somaItens(const std::vector<LinhaOrcamento>& linhas)
{
    // Adds amounts already rounded per line, so the sum agrees with the sub-totals: three lines of
    // 0,333 × 1 give 0,99, not 1,00.
    Dinheiro soma;
    for (const auto& l : linhas)
        soma += os::valorDe(l.quantidade, l.preco);
    return soma.reais();
}

namespace {

// The percentage an amount is of the sum, to the five places its box shows.
double percentualDe(const Decimal& valor, const Decimal& soma)
{
    // Multiplies before dividing to keep the places: 30 of 90 is 3000 / 90 = 33,33333. `soma` must
    // not be zero; the callers turn that away first.
    return (valor * Decimal::inteiro(100)).dividido(soma, 5).paraDouble();
}

// The amount a percentage gives and the total, exact from the decimals of
// the sum and the percentage; they are rounded to the cent where shown.
Totais porPercentual(double soma, double percentual, int sinal)
{
    // `sinal` above 0 means surcharge, otherwise discount; the fields of the other side stay 0. On
    // 80,00, 12,5 % is 10,00, giving a total of 90,00 or 70,00.
    const Decimal s = Decimal::de(soma), valor = os::percentualExato(s, percentual);
    Totais t;
    (sinal > 0 ? t.acrescimo : t.desconto) = valor.paraDouble();
    (sinal > 0 ? t.percAcres : t.percDesc) = percentual;
    t.total = (sinal > 0 ? s + valor : s - valor).paraDouble();
    return t;
}

} // namespace

Totais porPercAcres(double soma, double percentual) { return porPercentual(soma, percentual, 1); }

std::optional<Totais> porPercDesc(double soma, double percentual)
{
    // Exactly 100 % is accepted and brings the total to 0.
    if (percentual > 100 || percentual < 0)
        return std::nullopt;
    return porPercentual(soma, percentual, -1);
}

std::optional<Totais> porDesconto(double soma, double valor)
{
    // A zero sum would be the divisor of the percentage. A discount equal to the sum is allowed:
    // 100 % and total 0.
    if (soma == 0 || valor > soma || valor < 0)
        return std::nullopt;
    const Decimal s = Decimal::de(soma), d = Decimal::de(valor);
    Totais t;
    t.desconto = valor;
    t.percDesc = percentualDe(d, s);
    t.total = (s - d).paraDouble();
    return t;
}

std::optional<Totais> porAcrescimo(double soma, double valor)
{
    if (soma == 0 || valor < 0)
        return std::nullopt;
    const Decimal s = Decimal::de(soma), a = Decimal::de(valor);
    Totais t;
    t.acrescimo = valor;
    t.percAcres = percentualDe(a, s);
    t.total = (s + a).paraDouble();
    return t;
}

std::optional<Totais> porTotal(double soma, double total)
{
    if (soma == 0 || total < 0)
        return std::nullopt;
    // Both sides are brought to cents before comparing, so a stray fraction of a cent does not
    // turn into a discount. On a sum of 100,00, a total of 90,00 becomes a discount of 10,00 (10
    // %) and 120,00 a surcharge of 20,00 (20 %). Equal values take the surcharge path with amount
    // 0.
    const double s = centavos(soma), v = centavos(total);
    if (v < s)
        return porDesconto(s, (Dinheiro::de(s) - Dinheiro::de(v)).reais());
    return porAcrescimo(s, (Dinheiro::de(v) - Dinheiro::de(s)).reais());
}

Totais totaisGravados(double soma, double percAcres, double percDesc, double total)
{
    // The percentages are passed through and not recalculated, while the amounts come from the
    // difference, so at most one of them is above 0. A sum of 200,00 stored with 10 % and 5 % and
    // a total of 210,00 shows a surcharge of 10,00 and no discount.
    const Dinheiro s = Dinheiro::de(soma), t = Dinheiro::de(total);
    Totais r;
    r.percAcres = percAcres;
    r.percDesc = percDesc;
    r.acrescimo = t > s ? (t - s).reais() : 0.0;
    r.desconto = t < s ? (s - t).reais() : 0.0;
    r.total = t.reais();
    return r;
}

namespace {

// `campo` becomes part of the SQL text, so it must be a column name fixed in the code, as both
// callers pass; only `chave` is bound. The descending order is what puts 'C' ahead of 'A'.
std::optional<Cliente> cliente(data::Database& db, const QString& campo, const data::Value& chave)
{
    // A customer ficha first, then one that is customer and supplier.
    auto r = db.query(u"SELECT Código, Nome, Bloqueio FROM CatFicha WHERE %1 = ? AND ClienFornec IN ('C', 'A')"
                      u" ORDER BY ClienFornec DESC, Código LIMIT 1"_s.arg(campo),
                      {chave});
    if (!r.hasCurrent())
        return std::nullopt;
    return Cliente{long(r.value(0).toInt()), r.value(1).toString(), r.value(2).toBool()};
}

// As in cliente, `campo` is a column name written into the statement and only `chave` is bound.
// The reads below depend on the column order, with the three sale prices at 4 to 6.
std::optional<Produto> produto(data::Database& db, const QString& campo, const QString& chave)
{
    auto r = db.query(u"SELECT Coditem, Descrição, Tipo, Bloqueio, PreçoVenda1, PreçoVenda2, PreçoVenda3,"
                      u" PreçoCompra FROM CatItem WHERE %1 = ? ORDER BY Coditem LIMIT 1"_s.arg(campo),
                      {chave});
    if (!r.hasCurrent())
        return std::nullopt;
    Produto p;
    p.codigo = r.value(0).toString();
    p.descricao = r.value(1).toString();
    p.tipo = r.value(2).toString();
    p.bloqueado = r.value(3).toBool();
    for (int i = 0; i < 3; ++i)
        p.precoVenda[i] = r.value(4 + i).toDouble();
    p.precoCompra = r.value(7).toDouble();
    return p;
}

} // namespace

std::optional<Cliente> clientePorCodigo(data::Database& db, long codigo) { return cliente(db, u"Código"_s, codigo); }

std::optional<Cliente> clientePorNome(data::Database& db, const QString& nome) { return cliente(db, u"Nome"_s, nome); }

// Any number other than 1 or 2 falls to the third price, so the index cannot leave the array.
double Produto::precoDaLista(int lista) const { return precoVenda[lista == 1 ? 0 : lista == 2 ? 1 : 2]; }

std::optional<Produto> produtoPorCodigo(data::Database& db, const QString& codigo)
{
    return produto(db, u"Coditem"_s, codigo);
}

std::optional<Produto> produtoPorDescricao(data::Database& db, const QString& descricao)
{
    return produto(db, u"Descrição"_s, descricao);
}

bool haProdutos(data::Database& db) { return !db.scalar(u"SELECT 1 FROM CatItem LIMIT 1"_s).isNull(); }

QString disponivel(data::Database& db, const Produto& p, long codLoja)
{
    // quantidadeRecusada compares against this exact word, so the two must change together.
    if (p.servico())
        return u"Serviço"_s;
    const data::Value atual =
        db.scalar(u"SELECT Atual FROM CatEstoque WHERE CodProduto = ? AND CodLoja = ? LIMIT 1"_s, {p.codigo, codLoja});
    return os::format(atual.isNull() ? 0.0 : atual.toDouble());
}

bool quantidadeRecusada(const QString& disp, double quantidade, bool estoqueNegativo)
{
    if (disp == u"Serviço"_s || estoqueNegativo)
        return false;
    // Text that is not a number counts as a stock of 0. A quantity equal to the stock passes: with
    // "5" shown, 5 is accepted and 6 refused.
    return data::parseNumber(disp).value_or(0) < quantidade;
}

bool gravaPrecoDaLista(data::Database& db, const QString& codigo, int lista, double preco)
{
    const auto p = produtoPorCodigo(db, codigo);
    if (!p)
        return false;
    // The same mapping as precoDaLista, so the price goes to the column it is read from, and only
    // 1, 2 or 3 can enter the column name.
    const int n = lista == 1 ? 1 : lista == 2 ? 2 : 3;
    // Rounded before both updates, so the margin is worked out from the price actually stored.
    preco = centavos(preco);
    db.execute(u"UPDATE CatItem SET PreçoVenda%1 = ? WHERE Coditem = ?"_s.arg(n), {preco, p->codigo});
    if (n == 1)
        db.execute(u"UPDATE CatItem SET LucroBruto = ? WHERE Coditem = ?"_s, {lucroBruto(preco, p->precoCompra), p->codigo});
    return true;
}

std::optional<double> precoValido(const QString& texto)
{
    // What the box's keys let through (digits and commas), or the money and
    // plain forms the window itself writes into it: no sign, no exponent.
    QString t = texto.trimmed();
    if (t.startsWith(u"R$"_s))
        t = t.mid(2).trimmed();
    // The empty test is needed because all_of is true for an empty text. A minus sign or an
    // exponent letter fails the character test before any parsing.
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit() || c == u',' || c == u'.'; }))
        return std::nullopt;
    const auto v = data::parseNumber(t);
    // The upper limit is tested on the number as typed, the lower one after rounding: 0,004 is
    // above 0 but rounds to 0,00 and is refused.
    if (!v || app::passaDoMaiorPreco(*v) || centavos(*v) <= 0)
        return std::nullopt;
    return centavos(*v);
}

double lucroBruto(double precoVenda, double precoCompra)
{
    // Bought at 10 and sold at 15 gives 50; sold at 8 gives -20. A zero purchase price is answered
    // apart because it would be the divisor.
    return precoCompra == 0 ? 0 : (precoVenda / precoCompra - 1) * 100;
}

} // namespace quotes
