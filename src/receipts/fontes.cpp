/*
 * Builds the data a receipt prints, from the item grids of the sale window or from a stored sale.
 * The loader for a stored sale uses the same customer lookup as a live one, then adds lines,
 * amounts and instalments read from their own tables. It formats the sale number first, because
 * that text is also the key by which the instalment rows are recognised later. An absent value is
 * turned into something printable on the way, such as a blank, a zero or an empty optional.
 */
#include "receipts/fontes.h"

#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "platform/ui/grid.h"

#include <cmath>

namespace receipts {

namespace {

using data::Value;

// The record of `tabela` whose code (index iCódigo) is `codigo`; the
// recordset stands on it, or has no current record.
data::Recordset procuraCodigo(data::Database& db, const QString& tabela, double codigo)
{
    data::Recordset rs = db.openTable(tabela);
    rs.setIndex(QStringLiteral("iCódigo"));
    // The callers ask noMatch() before they read a field or judge the code, so a failed search
    // needs no signal of its own here.
    rs.seek(u"=", {Value(codigo)});
    return rs;
}

QString texto(const data::Recordset& rs, const char* campo) { return rs.value(QString::fromUtf8(campo)).toString(); }

// Code and description sit in neighbouring columns, and so do unit price and line total, so just
// the first column of each pair is passed. With 2, 5, 6 the columns read are 2, 3, 5, 6 and 7.
ItemComprovante itemDaLinha(const ui::Grid& grade, int linha, int codigo, int quantidade, int preco)
{
    return {grade.textMatrix(linha, codigo), grade.textMatrix(linha, codigo + 1), grade.textMatrix(linha, quantidade),
            grade.textMatrix(linha, preco), grade.textMatrix(linha, preco + 1)};
}

QString moeda(double valor) { return os::format(valor, u"Currency"); }

} // namespace

std::optional<ClienteComprovante> buscaCliente(data::Database& db, const QString& codCli)
{
    const auto codigo = data::parseNumber(codCli);
    // A code with a fraction, such as 12,5, is refused like a text that is no number; "00015"
    // becomes 15 and goes on to the search.
    if (!codigo || *codigo != std::floor(*codigo))
        return std::nullopt;
    const data::Recordset ficha = procuraCodigo(db, QStringLiteral("CatFicha"), *codigo);
    if (ficha.noMatch())
        return std::nullopt;
    ClienteComprovante c;
    c.Código = long(ficha.value(QStringLiteral("Código")).toInt());
    c.Nome = texto(ficha, "Nome");
    c.Endereço = texto(ficha, "Endereço");
    c.Bairro = texto(ficha, "Bairro");
    c.Cidade = texto(ficha, "Cidade");
    c.Cep = texto(ficha, "Cep");
    c.Estado = texto(ficha, "Estado");
    c.Telefone1 = texto(ficha, "Telefone1");
    c.Fax = texto(ficha, "Fax");
    c.Cpf_Cgc = texto(ficha, "Cpf_Cgc");
    c.Insc_Rg = texto(ficha, "Insc_Rg");
    // Null is asked of the field itself, because the text copied above is not meant to tell it
    // from an empty entry. A model with nuloApagaLinha depends on these three flags.
    c.semCep = ficha.value(QStringLiteral("Cep")).isNull();
    c.semCpf_Cgc = ficha.value(QStringLiteral("Cpf_Cgc")).isNull();
    c.semInsc_Rg = ficha.value(QStringLiteral("Insc_Rg")).isNull();
    return c;
}

std::vector<ItemComprovante> itensDeListaItens(const ui::Grid& ListaItens)
{
    std::vector<ItemComprovante> itens;
    // Row 0 is passed over, so a grid with that row alone gives an empty list.
    for (int r = 1; r < ListaItens.rows(); ++r)
        itens.push_back(itemDaLinha(ListaItens, r, 1, 3, 4));
    return itens;
}

std::vector<ItemComprovante> itensDeListaItensOrc(const ui::Grid& ListaItensOrc)
{
    std::vector<ItemComprovante> itens;
    for (int r = 1; r < ListaItensOrc.rows(); ++r) {
        const QString status = ListaItensOrc.textMatrix(r, 1);
        const auto vendida = data::parseNumber(ListaItensOrc.textMatrix(r, 5));
        // A sold quantity that is no number counts as 0 and leaves the row out, whatever its
        // status.
        if ((status == QLatin1String("P") || status == QLatin1String("B")) && vendida.value_or(0) != 0)
            itens.push_back(itemDaLinha(ListaItensOrc, r, 2, 5, 6));
    }
    return itens;
}

std::optional<DadosComprovante> carregaVendaGravada(data::Database& db, long documento)
{
    data::Recordset venda = db.openTable(QStringLiteral("CatVenda"));
    venda.setIndex(QStringLiteral("Documento"));
    venda.seek(u"=", {Value(documento)});
    // Everything below reads fields of the sale found, so an unknown number has to leave here.
    if (venda.noMatch())
        return std::nullopt;

    DadosComprovante d;
    // Sale 42 becomes "00000042". The instalment walk compares against this same text, so the two
    // formats must stay equal.
    d.documento = os::format(double(documento), u"00000000");
    const Value data = venda.value(QStringLiteral("DtPedido"));
    d.data = data.isNull() ? QDate() : data.toDate();

    // The window shows store 1, whatever store the sale recorded.
    const data::Recordset loja = procuraCodigo(db, QStringLiteral("CatLoja"), 1);
    // Store 1 may be gone from the table; the receipt then carries this text in place of a name.
    d.loja = loja.noMatch() ? QStringLiteral("<Loja Excluida>") : texto(loja, "Nome");

    const long funcionario = long(venda.value(QStringLiteral("CodFuncionario")).toInt());
    // The sign carries the news that the employee is gone: code 7 without a record becomes -7,
    // still showing which code the sale held.
    d.funcionario = procuraCodigo(db, QStringLiteral("CatTecnico"), funcionario).noMatch() ? -funcionario : funcionario;

    const long cliente = long(venda.value(QStringLiteral("CodCli")).toInt());
    // Code 0 skips the search. The customer stays empty then, just as when the code finds no
    // record.
    if (cliente != 0)
        d.cliente = buscaCliente(db, QString::number(cliente));

    os::Dinheiro somaItens;
    // The left join keeps a line whose product has left CatItem; its description arrives as Null
    // and is replaced by a blank below, so the line still prints and still counts in the sum.
    data::Recordset linhas = db.query(
        QStringLiteral("SELECT CatVendaProd.CodProd, CatItem.Descrição, CatVendaProd.Quantidade, CatVendaProd.PreçoUnitário "
                       "FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem "
                       "WHERE CatVendaProd.Documento = ? ORDER BY CatVendaProd.Linha"),
        {Value(documento)});
    for (; !linhas.eof(); linhas.moveNext()) {
        const Value descricao = linhas.value(1);
        const double quantidade = linhas.value(2).toDouble();
        const double preco = linhas.value(3).toDouble();
        // The value is computed once for both the printed line total and the running sum, so the
        // surcharge or discount derived later rests on the amounts the lines show.
        const os::Dinheiro valor = os::valorDe(quantidade, preco);
        const QString subTotal = valor.moeda();
        somaItens += valor;
        d.itens.push_back({linhas.value(0).toString(), descricao.isNull() ? QStringLiteral(" ") : descricao.toString(),
                           linhas.value(2).toString(), moeda(preco), subTotal});
    }

    const Value total = venda.value(QStringLiteral("Total"));
    d.total = total.isNull() ? QStringLiteral("0") : moeda(total.toDouble());
    // Must follow the loop, since it needs the complete sum. Items of 100,00 against a stored
    // total of 95,00 leave a discount of 5,00. A Null total enters as 0.
    poeAcrescimoEDesconto(d, somaItens, os::Dinheiro::de(total.isNull() ? 0.0 : total.toDouble()));

    // The instalments the sale posted, in posting order: the walk stops at
    // the first row of another sale or another status.
    data::Recordset contas = db.openTable(QStringLiteral("CatContasPR"));
    contas.setIndex(QStringLiteral("Parcelas"));
    // The search lands on the first row for "V" and this number; the walk from there relies on the
    // index keeping the rows of one sale together.
    contas.seek(u"=", {Value(QStringLiteral("V")), Value(double(documento))});
    if (!contas.noMatch()) {
        for (; !contas.eof(); contas.moveNext()) {
            const Value codOriginal = contas.value(QStringLiteral("CodOriginal"));
            if (codOriginal.isNull() || os::format(codOriginal.toDouble(), u"00000000") != d.documento
                || contas.value(QStringLiteral("Status")).toString() != QLatin1String("V"))
                break;
            const Value vencimento = contas.value(QStringLiteral("Vencimento"));
            const Value valor = contas.value(QStringLiteral("Valor"));
            // A Null due date becomes an invalid QDate and a Null value an empty optional, which
            // the receipt prints as blanks instead of a false zero.
            d.parcelas.push_back({vencimento.isNull() ? QDate() : vencimento.toDate(),
                                  valor.isNull() ? std::nullopt : std::optional<double>(valor.toDouble()),
                                  contas.value(QStringLiteral("Cheque")).toString()});
        }
    }
    d.temParcelas = !d.parcelas.empty();
    return d;
}

} // namespace receipts
