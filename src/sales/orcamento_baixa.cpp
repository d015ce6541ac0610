/*
 * Turns an open quotation, wholly or in part, into the lines of a sale. Carrega_Orcamento reads
 * the lines with what is still pending, marcaLinha and QuantABaixar change marks and quantities in
 * memory, and Grava_Baixa_Orcamento writes the result. The vector of ItemOrcamento carries the
 * state between these steps, and a line is sold only when its mark and its quantity both say so.
 * The database may change between loading and writing, so the sold quantities are read again at
 * the end.
 */
#include "sales/orcamento_baixa.h"

#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "documents/linhas.h"
#include "documents/numeracao.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace sales {

using namespace documentos;

namespace {

constexpr double kFolga = 1e-4;   // quantities are stored as Single

// Quantities that went through a Single do not compare equal to the double typed: 0.1 comes back
// as about 0.1000000015. Differences up to kFolga count as none.
bool iguais(double a, double b) { return std::abs(a - b) <= kFolga; }

} // namespace

double ItemOrcamento::subTotal() const { return os::valorDe(vendida, precoUnitario).reais(); }

QString sqlOrcamentosAbertos(int coluna)
{
    // DISTINCT folds a quotation's open lines into one row, so three open lines list it once. The
    // left joins keep a quotation in the list when its store, customer or employee row is gone.
    static const QString base =
        u"SELECT DISTINCT CatOrcaProd.Documento AS NDocumento, CatLoja.Nome, CatFicha.Nome, CatOrca.DtPedido,"
        u" CatOrca.Total, CatTecnico.Nome FROM CatOrcaProd"
        u" LEFT JOIN CatOrca ON CatOrcaProd.Documento = CatOrca.Documento"
        u" LEFT JOIN CatLoja ON CatOrca.CodLoja = CatLoja.Código"
        u" LEFT JOIN CatFicha ON CatOrca.CodCli = CatFicha.Código"
        u" LEFT JOIN CatTecnico ON CatOrca.CodFuncionario = CatTecnico.Código"
        u" WHERE CatOrcaProd.Status <> 'B*'"_s;
    // Indexed by the clicked column, so the order here must follow the SELECT list and
    // colunasOrcamentosAbertos. The later keys settle the order among rows with equal values.
    static const QString ordens[] = {
        u" ORDER BY CatOrcaProd.Documento"_s,
        u" ORDER BY CatLoja.Nome, CatOrcaProd.Documento"_s,
        u" ORDER BY CatFicha.Nome, CatLoja.Nome, CatOrcaProd.Documento"_s,
        u" ORDER BY CatOrca.DtPedido, CatLoja.Nome, CatOrcaProd.Documento"_s,
        u" ORDER BY CatOrca.Total, CatLoja.Nome, CatOrcaProd.Documento"_s,
        u" ORDER BY CatTecnico.Nome, CatLoja.Nome, CatOrcaProd.Documento"_s,
    };
    if (coluna >= 0 && coluna < 6)
        return base + ordens[coluna];
    return base + u" ORDER BY CatOrcaProd.Documento DESC"_s;
}

data::Recordset orcamentosAbertos(data::Database& db, int coluna) { return db.query(sqlOrcamentosAbertos(coluna)); }

const std::vector<ColunaLista>& colunasOrcamentosAbertos()
{
    static const std::vector<ColunaLista> colunas = {
        {u"Orçamento"_s, 1200, u"0000000#"_s},     {u"Loja"_s, 4000, {}},
        {u"Cliente"_s, 4000, {}},                  {u"Data do Pedido"_s, 1600, u"dd/mm/yyyy"_s},
        {u"Total do Pedido"_s, 1650, u"currency"_s}, {u"Funcionário"_s, 4000, {}},
    };
    return colunas;
}

QString mensagemOrcamentoExcluido() { return u"Orçamento excluído por outro usuário !"_s; }

OrcamentoCarregado Carrega_Orcamento(data::Database& db, long numero, const QDate& hoje)
{
    OrcamentoCarregado o;
    auto cab = db.query(u"SELECT CodCli, CodLoja, CodFuncionario, QualPreço, PercAcres, PercDesc FROM CatOrca"
                        u" WHERE Documento = ?"_s,
                        {numero});
    // encontrado stays false and the other fields keep their defaults, which is how the caller
    // learns that the quotation is gone.
    if (!cab.hasCurrent())
        return o;
    o.encontrado = true;
    o.numero = numero;
    const qint64 codCli = cab[u"CodCli"_s].toInt();
    // Code 0 means no customer and leaves both code and name empty; a code without a row in
    // CatFicha gets the name "Apagado" instead.
    if (codCli != 0) {
        o.codCli = os::format(double(codCli), "0000#");
        const auto nome = db.scalar(u"SELECT Nome FROM CatFicha WHERE Código = ? ORDER BY rowid LIMIT 1"_s, {codCli});
        o.nomeCli = nome.isNull() ? u"Apagado"_s : nome.toString();
    }
    o.codLoja = long(cab[u"CodLoja"_s].toInt());
    o.codFuncionario = long(cab[u"CodFuncionario"_s].toInt());
    o.qualPreco = cab[u"QualPreço"_s].toString();
    o.dtPedido = hoje;
    o.percAcres = cab[u"PercAcres"_s].toDouble();
    o.percDesc = cab[u"PercDesc"_s].toDouble();

    auto linhas = db.query(
        u"SELECT CatOrcaProd.Linha, CatOrcaProd.Status, CatOrcaProd.CodProd, CatItem.Descrição,"
        u" CatOrcaProd.Quantidade, CatOrcaProd.QuantBaixada, CatOrcaProd.PreçoUnitário, CatOrcaProd.DataBaixada"
        u" FROM CatOrcaProd LEFT JOIN CatItem ON CatOrcaProd.CodProd = CatItem.Coditem"
        u" WHERE CatOrcaProd.Documento = ? ORDER BY CatOrcaProd.Linha"_s,
        {numero});
    // The line number is counted here, not read from Linha, yet Grava_Baixa_Orcamento searches
    // Linha for it. The two agree as long as a quotation's lines are numbered 1, 2, 3 without
    // gaps.
    for (int r = 1; linhas.hasCurrent(); linhas.moveNext(), ++r) {
        ItemOrcamento item;
        item.linha = r;
        item.codigo = linhas.value(2).toString();
        item.descricao = linhas.value(3).isNull() ? u" "_s : linhas.value(3).toString();
        // With 10 ordered and 4 already sold, 6 are pending. vendida starts at the same 6 and the
        // mark defaults to "B", so a line the user leaves alone is sold in full.
        item.pendente = comoSingle(linhas.value(4).toDouble() - linhas.value(5).toDouble());
        item.vendida = item.pendente;
        item.precoUnitario = linhas.value(6).toDouble();
        item.dataBaixada = linhas.value(7).isNull() ? u" "_s : os::format(linhas.value(7).toDate(), "dd/mm/yyyy");
        o.itens.push_back(item);
    }

    // The quotation's percentage of the items' sum, rounded once to the
    // cent; the total is the sum plus or minus that amount.
    o.somaItens = Soma_Orcamento(o.itens);
    const os::Dinheiro soma = os::Dinheiro::de(o.somaItens);
    os::Dinheiro total = soma;
    // The surcharge wins when both percentages are set, and percDesc is cleared so that the result
    // carries just one of them. A sum of 200,00 with a surcharge of 5 gives 10,00 and a total of
    // 210,00.
    if (o.percAcres != 0) {
        const os::Dinheiro acrescimo = os::percentualDe(soma, o.percAcres);
        total += acrescimo;
        o.acrescimo = acrescimo.reais();
        o.percDesc = 0;
    } else if (o.percDesc != 0) {
        const os::Dinheiro desconto = os::percentualDe(soma, o.percDesc);
        total -= desconto;
        o.desconto = desconto.reais();
    }
    o.total = total.reais();
    return o;
}

double Soma_Orcamento(const std::vector<ItemOrcamento>& itens)
{
    // The sub-totals are added as amounts of money, not as doubles, so the total is the sum of the
    // cents shown on the lines.
    os::Dinheiro soma;
    for (const auto& i : itens)
        soma += os::Dinheiro::de(i.subTotal());
    return soma.reais();
}

Marcacao marcaLinha(ItemOrcamento& item, QChar tecla)
{
    const QChar c = tecla.toUpper();
    if (c == u'B') {
        // Coming from N or P, the line takes its whole pending quantity back; a line already
        // marked B is left as it is.
        if (item.marca != u"B"_s) {
            item.marca = u"B"_s;
            item.vendida = item.pendente;
        }
        return Marcacao::Marcou;
    }
    if (c == u'P') {
        // QuantABaixar adds the typed quantity to vendida, so it must start from 0. With 6 pending
        // and still in vendida, typing 2 would make 8 and be refused.
        item.vendida = 0;
        item.marca = u"P"_s;
        return Marcacao::PedeQuantidade;
    }
    if (c == u'N') {
        item.marca = u"N"_s;
        item.vendida = 0;
        return Marcacao::Marcou;
    }
    return Marcacao::Outra;
}

QuantidadeDigitada QuantABaixar(ItemOrcamento& item, const QString& texto)
{
    QuantidadeDigitada r;
    QString t = texto.trimmed();
    // A typed point becomes the decimal comma, so "1.5" is read as "1,5"; an empty box counts as
    // 0.
    t.replace(u'.', u',');
    if (t.isEmpty())
        t = u"0"_s;
    const auto q = data::parseNumber(t);
    // A quantity the sale's line would keep as another number is refused.
    if (!q || !documentos::quantidadeCabe(*q)) {
        r.aviso = u"Quantidade inválida"_s;
        r.textoCaixa = u"0"_s;
        return r;
    }
    // With 6 pending and vendida at 0, typing 2 sells part (P), 6 sells everything (B) and 7 is
    // refused. A refusal returns before the item is touched, so its mark and quantity stay.
    const double v = item.vendida;
    if (*q + v > item.pendente + kFolga) {
        r.aviso = u"Quantidade a Vender não pode ser maior que a Quantidade Pedida"_s;
        r.textoCaixa = u"0"_s;
        return r;
    }
    r.aceita = true;
    if (*q == 0) {
        r.informacoes << u"Quantidade a Vender igual a Zero.\n\nProduto Não Baixado."_s;
        item.marca = u"N"_s;
    }
    if (iguais(*q + v, item.pendente)) {
        r.informacoes << u"Quantidade a Vender é igual a Quantidade Pedida.\n\nProduto Baixado Totalmente."_s;
        item.marca = u"B"_s;
    }
    item.vendida = *q + v;
    // Comes after the test for the full quantity, so that a line just marked B is not turned into
    // P; a typed 0 does not become P either.
    if (*q != 0 && item.marca != u"B"_s)
        item.marca = u"P"_s;
    r.textoCaixa = u"0"_s;
    return r;
}

bool Confere_Orcamento(data::Database& db, long orcamento, const std::vector<ItemOrcamento>& itens)
{
    // Looks only for the product, not for the quantities; those are checked when the conversion is
    // written. An empty list passes.
    for (const auto& i : itens)
        if (db.scalar(u"SELECT 1 FROM CatOrcaProd WHERE CodProd = ? AND Documento = ? LIMIT 1"_s, {i.codigo, orcamento})
                .isNull())
            return false;
    return true;
}

QString mensagemOrcamentoAlterado()
{
    return u"Este Orçamento foi alterado/baixado por outro Usuário !\rRefaça a baixa deste Orçamento ..."_s;
}

QString mensagemNenhumaBaixa() { return u"Não houve nenhuma Baixa no Orçamento ! "_s; }

QString mensagemItemNaoLocalizado() { return u"Não foi possível localizar o item no Orçamento !"_s; }

bool haBaixa(const std::vector<ItemOrcamento>& itens)
{
    // The same condition picks the lines in Grava_Baixa_Orcamento, so the two must change
    // together.
    for (const auto& i : itens)
        if (i.vendida != 0 && (i.marca == u"B"_s || i.marca == u"P"_s))
            return true;
    return false;
}

int Grava_Baixa_Orcamento(data::Database& db, long numero, long orcamento, const std::vector<ItemOrcamento>& itens,
                          long codLoja, const QDate& dtPedido, QStringList& avisos)
{
    int n = 0;
    for (const auto& i : itens) {
        const double v = comoSingle(i.vendida);
        if (v == 0 || (i.marca != u"B"_s && i.marca != u"P"_s))
            continue;
        ++n;
        Grava_Linhas(db, u"CatVendaProd"_s, numero, {LinhaDocumento{n, i.codigo, v, i.precoUnitario, {}, {}, {}}});

        auto linha = db.query(u"SELECT rowid, Quantidade, QuantBaixada FROM CatOrcaProd"
                              u" WHERE CodProd = ? AND Documento = ? AND Linha = ? ORDER BY rowid LIMIT 1"_s,
                              {i.codigo, orcamento, double(i.linha)});
        // A missing quotation line only adds a message: its sale line stays written and the stock
        // is still moved below.
        if (!linha.hasCurrent()) {
            avisos << mensagemItemNaoLocalizado();
        } else {
            const double quantidade = linha.value(1).toDouble();
            // With 10 ordered, 4 sold before and 6 now, the line reaches 10 and becomes "B*",
            // which takes it off the open list; with 3 now it reaches 7 and becomes "P*". If
            // another workstation had raised the 4 to 8, the 14 would throw. The sale line is
            // written by then, so the caller must run this in a unit that is undone on a throw.
            const double baixada = comoSingle(linha.value(2).toDouble() + v);
            if (baixada > quantidade + kFolga)
                throw Recusa{mensagemOrcamentoAlterado(), Recusa::Motivo::OrcamentoAlterado};
            db.execute(u"UPDATE CatOrcaProd SET QuantBaixada = ?, Status = ?, DataBaixada = ? WHERE rowid = ?"_s,
                       {baixada, iguais(baixada, quantidade) ? u"B*"_s : u"P*"_s, dtPedido, linha.value(0)});
        }
        MoveEstoque(db, i.codigo, codLoja, -v, true);
    }
    return n;
}

} // namespace sales
