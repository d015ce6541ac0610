#include "reports/cons_venda_consultas.h"

#include "platform/data/recordset.h"
#include "platform/os/format.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// Signed by the sale's VD: its own sign for "V", negated otherwise.
QString comSinal(const QString& expressao)
{
    return u"CASE WHEN CatVenda.VD = 'V' THEN %1 ELSE -(%1) END"_s.arg(expressao);
}

// A line's quantity as typed, signed by its sale's VD.
const QString kQuantidadeComSinal = comSinal(data::singleAsDecimalSql(u"CatVendaProd.Quantidade"_s));

const QString kPeriodo = u"CatVenda.DtPedido >= ? AND CatVenda.DtPedido <= ?"_s;

void periodo(data::Values& valores, const PeriodoConsulta& p)
{
    valores.emplace_back(p.inicial);
    valores.emplace_back(p.final_);
}

QString ordemDoHistorico(int coluna)
{
    switch (coluna) {
    case 0: return u"CatVendaProd.CodProd, CatLoja.Nome"_s;
    case 1: return u"CatItem.Descrição, CatLoja.Nome"_s;
    case 5: return u"CatFicha.Nome, CatItem.Descrição, CatLoja.Nome"_s;
    case 6: return u"CatLoja.Nome, CatItem.Descrição"_s;
    case 7: return u"CatVenda.Documento, CatItem.Descrição, CatLoja.Nome"_s;
    default: return u"CatVenda.DtPedido, CatVendaProd.CodProd"_s;
    }
}

app::Procura historico(const PeriodoConsulta& p, const FiltroProduto& produto, int colunaOrdem)
{
    app::Procura q;
    q.sql = u"SELECT CatVendaProd.CodProd, CatItem.Descrição, "_s + kQuantidadeComSinal
            + u" AS Quantidade, CatVenda.DtPedido, CatVendaProd.PreçoUnitário, CatFicha.Nome AS Fichav,"
              " CatLoja.Nome AS Lojav, CatVenda.Documento,"
              " CASE WHEN CatVenda.TipoDoc = 'CF' THEN 'Cupom Fiscal' ELSE 'Nota Fiscal' END AS Expr1008"
              " FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"
              " LEFT JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento"
              " LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código"
              " LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código WHERE "_s;
    if (!produto.todos) {
        q.sql += u"CatItem.Coditem = ? AND "_s;
        q.valores.emplace_back(produto.codigo);
    }
    q.sql += u"CatVenda.TipoDoc = 'V' AND "_s + kPeriodo + u" ORDER BY "_s + ordemDoHistorico(colunaOrdem);
    periodo(q.valores, p);
    return q;
}

app::Procura porFuncionario(const PeriodoConsulta& p)
{
    const QString comissao = comSinal(data::singleAsDecimalSql(u"CatTecnico.Comissão"_s) + u" * CatVenda.Total / 100"_s);
    const QString comissaoDe = u"(SELECT SUM("_s + comissao
                               + u") FROM CatVenda INNER JOIN CatCodVenda ON CatVenda.CodiVenda = CatCodVenda.CodVenda"
                                 " WHERE %1 AND "_s
                               + kPeriodo + u" AND CatVenda.TipoDoc = 'V' AND CatCodVenda.CVGeraComissao = 'S')"_s;
    app::Procura q;
    q.sql = u"SELECT CatTecnico.Código, CatTecnico.Nome, (SELECT SUM("_s + comSinal(u"CatVenda.Total"_s)
            + u") FROM CatVenda WHERE CatVenda.CodFuncionario = CatTecnico.Código AND "_s + kPeriodo
            + u" AND CatVenda.TipoDoc = 'V') AS TotalC, (SELECT SUM("_s + kQuantidadeComSinal
            + u") FROM CatVendaProd INNER JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento"
              " WHERE CatVenda.CodFuncionario = CatTecnico.Código AND "_s
            + kPeriodo + u" AND CatVenda.TipoDoc = 'V') AS F2, CASE WHEN CatTecnico.TipoComissão = 'T' THEN "_s
            + comissaoDe.arg(u"CatVenda.CodLoja = CatTecnico.uLoja"_s) + u" ELSE "_s
            + comissaoDe.arg(u"CatVenda.CodFuncionario = CatTecnico.Código"_s)
            + u" END AS F3, CatTecnico.Comissão, CASE WHEN CatTecnico.TipoComissão = 'T'"
              " THEN 'Sobre a Venda Total da Loja' ELSE 'Sobre a Venda Individual' END AS expr1006"
              " FROM CatTecnico ORDER BY CatTecnico.Código"_s;
    for (int i = 0; i < 4; ++i)
        periodo(q.valores, p);
    return q;
}

// Sales per store or per sale code: every row of `tabela`, with the signed
// sum of its sales' totals and of their lines' quantities.
app::Procura porCadastro(const PeriodoConsulta& p, const QString& colunas, const QString& liga,
                         const QString& nomeTotal, const QString& tabela, const QString& ordem)
{
    app::Procura q;
    q.sql = u"SELECT "_s + colunas + u", (SELECT SUM("_s + comSinal(u"CatVenda.Total"_s)
            + u") FROM CatVenda WHERE "_s + liga + u" AND "_s + kPeriodo + u") AS "_s + nomeTotal + u", (SELECT SUM("_s
            + kQuantidadeComSinal
            + u") FROM CatVendaProd INNER JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento WHERE "_s + liga
            + u" AND "_s + kPeriodo + u") AS F2 FROM "_s + tabela + u" ORDER BY "_s + ordem;
    periodo(q.valores, p);
    periodo(q.valores, p);
    return q;
}

// Surcharges or discounts: every sale of the period with a percentage above
// 0 and the amount it holds; a 100 % discount shows an amount of 0.
app::Procura acrescimoOuDesconto(const PeriodoConsulta& p, bool acrescimo)
{
    const QString perc = acrescimo ? u"PercAcres"_s : u"PercDesc"_s;
    const QString percentual = data::singleAsDecimalSql(u"CatVenda."_s + perc);
    const QString valor = acrescimo
                              ? u"(CatVenda.Total - ((CatVenda.Total * 100) / (%1 + 100)))"_s.arg(percentual)
                              : u"((CatVenda.Total / ((100 - %1) / 100)) - CatVenda.Total)"_s.arg(percentual);
    app::Procura q;
    q.sql = u"SELECT CatVenda.DtPedido, CatVenda.Documento,"
            " CASE WHEN CatVenda.TipoDoc = 'V' THEN 'Nota Fiscal' ELSE 'Cupom Fiscal' END AS Expr1002, CatVenda."_s
            + perc + u", IFNULL("_s + valor
            + u", 0) AS F1, CatVenda.Total, CatFicha.Nome AS Fichav, CatLoja.Nome AS Lojav, CatTecnico.Nome AS Tecnicov"
              " FROM CatVenda LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código"
              " LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código"
              " LEFT JOIN CatTecnico ON CatVenda.CodFuncionario = CatTecnico.Código WHERE "_s
            + kPeriodo + u" AND CatVenda."_s + perc + u" > 0 ORDER BY CatVenda.DtPedido, CatVenda.Documento"_s;
    periodo(q.valores, p);
    return q;
}

app::Procura agrupados(const PeriodoConsulta& p, TipoVenda tipoVenda)
{
    app::Procura q;
    q.sql = u"SELECT CatVendaProd.CodProd, CatItem.Descrição, SUM("_s + kQuantidadeComSinal
            + u") AS Quantidade, SUM(CatVendaProd.PreçoUnitário * "_s + kQuantidadeComSinal
            + u") AS Valor FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"
              " LEFT JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento WHERE "_s;
    if (tipoVenda != TipoVenda::Todas) {
        q.sql += u"CatVenda.TipoDoc = ? AND "_s;
        q.valores.emplace_back(tipoVenda == TipoVenda::NotaFiscal ? u"V"_s : u"CF"_s);
    }
    q.sql += kPeriodo + u" GROUP BY CatVendaProd.CodProd, CatItem.Descrição ORDER BY CatVendaProd.CodProd"_s;
    periodo(q.valores, p);
    return q;
}

} // namespace

bool consultaConhecida(int tipo)
{
    switch (tipo) {
    case consulta::Historico:
    case consulta::Funcionario:
    case consulta::Loja:
    case consulta::CodVenda:
    case consulta::Acrescimo:
    case consulta::Desconto:
    case consulta::Agrupados:
        return true;
    default:
        return false;
    }
}

int direitoDaConsulta(int tipo)
{
    switch (tipo) {
    case consulta::Historico: return 52;
    case consulta::Funcionario: return 53;
    case consulta::Loja: return 54;
    case consulta::CodVenda: return 55;
    case consulta::Acrescimo: return 56;
    case consulta::Desconto: return 57;
    case consulta::Agrupados: return 58;
    default: return 0;
    }
}

QString tituloDaConsulta(int tipo)
{
    switch (tipo) {
    case consulta::Historico: return u"Histórico de Venda do Produto"_s;
    case consulta::Funcionario: return u"Vendas por Funcionário"_s;
    case consulta::Loja: return u"Vendas por Loja"_s;
    case consulta::CodVenda: return u"Vendas por Códigos de Venda"_s;
    case consulta::Acrescimo: return u"Acréscimos Cedidos"_s;
    case consulta::Desconto: return u"Descontos Cedidos"_s;
    case consulta::Agrupados: return u"Consulta de Produtos Vendidos - Agrupado"_s;
    default: return {};
    }
}

QDate inicioPadrao() { return {1900, 1, 1}; }
QDate fimPadrao() { return {3000, 12, 31}; }
QDate inicioPadraoProduto() { return {2000, 1, 1}; }

QDate dataDaCaixa(const QString& texto, const QDate& padrao)
{
    // Day/month/year with every slot filled: "dd/mm/yyyy".
    static const QRegularExpression forma(u"^\\s*\\d{1,2}/\\d{1,2}/\\d{4}\\s*$"_s);
    if (!forma.match(texto).hasMatch())
        return padrao;
    const auto lida = data::parseDateTime(texto);
    return lida ? lida->date : padrao;
}

app::Procura consultaDeVendas(int tipo, const PeriodoConsulta& periodo, const FiltroProduto& produto,
                              TipoVenda tipoVenda, int colunaOrdem)
{
    switch (tipo) {
    case consulta::Historico: return historico(periodo, produto, colunaOrdem);
    case consulta::Funcionario: return porFuncionario(periodo);
    case consulta::Loja:
        return porCadastro(periodo, u"CatLoja.Código, CatLoja.Nome"_s, u"CatVenda.CodLoja = CatLoja.Código"_s,
                           u"TotalC"_s, u"CatLoja"_s, u"CatLoja.Código"_s);
    case consulta::CodVenda:
        return porCadastro(periodo, u"CatCodVenda.CodVenda, CatCodVenda.CVDescrição"_s,
                           u"CatVenda.CodiVenda = CatCodVenda.CodVenda"_s, u"F1"_s, u"CatCodVenda"_s,
                           u"CatCodVenda.CodVenda"_s);
    case consulta::Acrescimo: return acrescimoOuDesconto(periodo, true);
    case consulta::Desconto: return acrescimoOuDesconto(periodo, false);
    case consulta::Agrupados: return agrupados(periodo, tipoVenda);
    default: return {};
    }
}

bool colunaOrdenaHistorico(int coluna)
{
    return coluna == 0 || coluna == 1 || coluna == 5 || coluna == 6 || coluna == 7;
}

std::vector<ColunaConsulta> colunasDaConsulta(int tipo)
{
    const QString moeda = u"currency"_s, numero = u"0000000#"_s;
    switch (tipo) {
    case consulta::Historico:
        return {{u"Cód.Produto"_s, 1300, {}},       {u"Descrição do Produto"_s, 4000, {}},
                {u"Quantidade Vendida"_s, 1500, {}, true}, {u"Data da Venda"_s, 1500, {}},
                {u"Preço Unitário"_s, 1650, moeda},  {u"Cliente"_s, 4000, {}},
                {u"Loja"_s, 4000, {}},               {u"Venda"_s, 1800, numero},
                {u"Tipo de Venda"_s, 1800, {}}};
    case consulta::Funcionario:
    case consulta::Loja:
    case consulta::CodVenda: {
        const QString nome = tipo == consulta::Funcionario ? u"Nome"_s
                             : tipo == consulta::Loja      ? u"Loja"_s
                                                           : u"Código de Venda"_s;
        // The employees' seven columns stand side by side in the list.
        const bool comissao = tipo == consulta::Funcionario;
        std::vector<ColunaConsulta> c{{u"Código"_s, comissao ? 800 : 1300, {}},
                                      {nome, comissao ? 2200 : 4000, {}},
                                      {u"Valor Vendido"_s, 1300, moeda},
                                      {u"Quantidade"_s, 1300, {}}};
        if (comissao) {
            c.push_back({u"Comissão"_s, 1300, moeda});
            c.push_back({u"Comissão (%)"_s, 1300, {}, true});
            c.push_back({u"Tipo de Comissão"_s, 1700, {}});
        }
        return c;
    }
    case consulta::Acrescimo:
    case consulta::Desconto: {
        const bool a = tipo == consulta::Acrescimo;
        return {{u"Data da Venda"_s, 1200, {}},
                {u"Venda"_s, 1200, numero},
                {u"Tipo de Venda"_s, 1200, {}},
                {a ? u"% Acréscimo"_s : u"% Desconto"_s, 1300, {}, true},
                {a ? u"Valor Acréscimo"_s : u"Valor Desconto"_s, 1300, moeda},
                {u"Valor Final"_s, 1300, moeda},
                {u"Cliente"_s, 4000, {}},
                {u"Loja"_s, 4000, {}},
                {u"Funcionário"_s, 4000, {}}};
    }
    case consulta::Agrupados:
        return {{u"Cód.Produto"_s, 1300, {}},
                {u"Descrição do Produto"_s, 4000, {}},
                {u"Quantidade Vendida"_s, 1500, {}},
                {u"Valor Vendido"_s, 1650, moeda}};
    default:
        return {};
    }
}

QString legendaDaConsulta(int tipo)
{
    if (tipo == consulta::Acrescimo)
        return u"Acréscimos Cedidos"_s;
    if (tipo == consulta::Desconto)
        return u"Descontos Cedidos"_s;
    return tituloDaConsulta(tipo);
}

TotaisHistorico somaHistorico(data::Recordset& rs)
{
    TotaisHistorico t;
    if (rs.bof() && rs.eof())
        return t;
    const int quantidade = rs.fieldIndex(u"Quantidade"_s);
    const int preco = rs.fieldIndex(u"PreçoUnitário"_s);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const double q = rs.value(quantidade).toDouble();
        t.quantidade += q;
        t.valor += rs.value(preco).toDouble() * q;
    }
    return t;
}

QString legendaDoHistorico(const TotaisHistorico& totais)
{
    return u"Histórico de Venda do Produto - Quantidade Total de Produtos : "_s + textoNumero(totais.quantidade)
           + u" - Total do Valor Vendido : "_s + os::format(totais.valor, "Currency");
}

QString textoNumero(double valor, bool simples)
{
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e15)
        return data::numberToText(valor);
    QString t;
    if (simples) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, float(valor), std::chars_format::fixed);
        t = QString::fromLatin1(buf, int(r.ptr - buf));
    } else {
        t = QString::number(valor, 'g', 15);
    }
    if (t.contains(u'e'))
        return data::numberToText(valor);
    return t.replace(u'.', u',');
}

QString textoDaCelula(const data::Value& valor, const QString& formato, bool simples)
{
    if (valor.isNull())
        return {};
    if (formato == u"currency")
        return os::format(valor.toDouble(), "Currency");
    if (formato == u"0000000#")
        return os::format(valor.toDouble(), "0000000#");
    if (valor.kind() == data::Value::Kind::Double)
        return textoNumero(valor.toDouble(), simples);
    return valor.toString();
}

} // namespace reports
