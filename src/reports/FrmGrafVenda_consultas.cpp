#include "reports/FrmGrafVenda_consultas.h"

#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// The counted sales of a period: dates, store and kind, bound in that order.
const QString kVendasDoPeriodo =
    u"CatVenda.DtPedido >= ? AND CatVenda.DtPedido <= ? AND CatVenda.CodLoja = ? AND CatVenda.TipoDoc = 'V'"_s;

struct Agrupamento {
    QString chave;      // the row key, named Código
    QString nome;       // the name column, with its alias
    QString campoNome;  // the name field as the result names it
    QString de;         // the joins
};

Agrupamento agrupamento(int tipo)
{
    switch (tipo) {
    case GraficoFuncionario:
        return {u"CatVenda.CodFuncionario"_s, u"CatTecnico.Nome AS Nome"_s, u"Nome"_s,
                u"CatVenda LEFT JOIN CatVendaProd ON CatVenda.Documento = CatVendaProd.Documento "
                "LEFT JOIN CatTecnico ON CatVenda.CodFuncionario = CatTecnico.Código"_s};
    case GraficoCodVenda:
        return {u"CatVenda.CodiVenda"_s, u"CatCodVenda.CVDescrição AS Descrição"_s, u"Descrição"_s,
                u"CatVenda LEFT JOIN CatVendaProd ON CatVenda.Documento = CatVendaProd.Documento "
                "LEFT JOIN CatCodVenda ON CatVenda.CodiVenda = CatCodVenda.CodVenda"_s};
    default:
        return {u"CatVendaProd.CodProd"_s, u"CatItem.Descrição AS Descrição"_s, u"Descrição"_s,
                u"CatVendaProd LEFT JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento "
                "LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"_s};
    }
}

// A share that a zero total cannot stop: that row's share is 0.
QString porcentagem(const QString& valor, const QString& total)
{
    return u"CASE WHEN %2 IS NULL OR %2 = 0 THEN 0.0 ELSE %1 * 100.0 / %2 END"_s.arg(valor, total);
}

} // namespace

QString campoDaMedida(Medida medida)
{
    switch (medida) {
    case Medida::Valor: return u"Valor"_s;
    case Medida::Porcentagem: return u"Porcentagem"_s;
    default: return u"Quantidade"_s;
    }
}

ConsultaGrafico consultaDoPeriodo(int tipo, Medida medida, const QDate& inicio, const QDate& fim, long loja)
{
    const Agrupamento a = agrupamento(tipo);
    const QString quantidade = data::singleAsDecimalSql(u"CatVendaProd.Quantidade"_s);
    QString campos = u"%1 AS Código, %2, SUM(%3) AS Quantidade"_s.arg(a.chave, a.nome, quantidade);
    ConsultaGrafico c;
    if (medida != Medida::Quantidade)
        campos += u", SUM(%1 * CatVendaProd.PreçoUnitário) AS Valor"_s.arg(quantidade);
    QString grupos = u"SELECT "_s + campos + u" FROM "_s + a.de + u" WHERE "_s + kVendasDoPeriodo
        + u" GROUP BY "_s + a.chave + u", "_s + a.campoNome;
    data::Values valores{inicio, fim, loja};
    QString externa = u"Código, "_s + a.campoNome + u", Quantidade"_s;
    if (medida == Medida::Valor)
        externa += u", Valor"_s;
    QString total;
    if (medida == Medida::Porcentagem) {
        // TVenda: every counted line of the period, whatever its group.
        total = u"(SELECT SUM(%1 * CatVendaProd.PreçoUnitário) FROM CatVendaProd "
                "LEFT JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento WHERE "_s.arg(quantidade)
            + kVendasDoPeriodo + u")"_s;
        valores.insert(valores.end(), {inicio, fim, loja});
        externa += u", Valor, TVenda, "_s + porcentagem(u"Valor"_s, u"TVenda"_s) + u" AS Porcentagem"_s;
    }
    const QString medidaOrdem = campoDaMedida(medida);
    // The older engine's share statements of items and employees ordered by
    // the share, the sale codes' by the value: the same order.
    QString sql = u"WITH g AS ("_s + grupos + u")"_s;
    if (medida == Medida::Porcentagem)
        sql += u", t AS (SELECT g.*, "_s + total + u" AS TVenda FROM g)"_s;
    const QString fonte = medida == Medida::Porcentagem ? u"t"_s : u"g"_s;
    // Ranked on the decimal sum: 0,1 + 0,2 sold in two lines ties with 0,3
    // sold in one, though their binary sums differ in the last place.
    const QString chaveOrdem =
        u"round(%1, 9)"_s.arg(medida == Medida::Porcentagem ? u"Valor"_s : medidaOrdem);
    if (tipo == GraficoDezMais) {
        // TOP 10 with its ties: every row whose measure reaches the tenth's.
        sql += u", r AS (SELECT "_s + fonte + u".*, RANK() OVER (ORDER BY "_s + chaveOrdem + u" DESC) AS Posicao FROM "_s
            + fonte + u")"_s;
        sql += u" SELECT "_s + externa + u" FROM r WHERE Posicao <= 10"_s;
    } else {
        sql += u" SELECT "_s + externa + u" FROM "_s + fonte;
    }
    sql += u" ORDER BY "_s + chaveOrdem + u" DESC, Código"_s;
    c.sql = sql;
    c.valores = valores;
    return c;
}

ConsultaGrafico consultaDoAno(Serie serie, Medida medida, int ano, long loja)
{
    const bool orcamentos = serie == Serie::Orcamentos;
    const QString cab = orcamentos ? u"CatOrca"_s : u"CatVenda"_s;
    const QString linhas = orcamentos ? u"CatOrcaProd"_s : u"CatVendaProd"_s;
    QString filtro = cab + u".DtPedido >= ? AND "_s + cab + u".DtPedido < ? AND "_s + cab + u".CodLoja = ?"_s;
    if (!orcamentos)
        filtro += u" AND CatVenda.TipoDoc = 'V'"_s;
    if (serie == Serie::VendasDeOrcamentos)
        filtro += u" AND CatVenda.PedOrcaOrigem <> 0"_s;
    const data::Values periodo{QDate(ano, 1, 1), QDate(ano + 1, 1, 1), loja};
    const QString mes = u"substr(%1.DtPedido, 6, 2)"_s.arg(cab);
    ConsultaGrafico c;
    c.valores = periodo;
    switch (medida) {
    case Medida::Quantidade:
        c.sql = u"SELECT %1 AS Mes, SUM(%5) AS Quantidade FROM %3 LEFT JOIN %2 ON %3.Documento = "
                "%2.Documento WHERE %4 GROUP BY %1"_s.arg(mes, linhas, cab, filtro,
                                                          data::singleAsDecimalSql(linhas + u".Quantidade"_s));
        break;
    case Medida::Valor:
        c.sql = u"SELECT %1 AS Mes, SUM(%2.Total) AS Venda FROM %2 WHERE %3 GROUP BY %1"_s.arg(mes, cab, filtro);
        break;
    case Medida::Porcentagem:
        c.sql = u"WITH m AS (SELECT %1 AS Mes, SUM(%2.Total) AS Valor FROM %2 WHERE %3 GROUP BY %1), "
                "a AS (SELECT SUM(%2.Total) AS Geral FROM %2 WHERE %3) "
                "SELECT Mes, Valor, Geral, %4 AS Porcentagem FROM m, a"_s
                    .arg(mes, cab, filtro, porcentagem(u"Valor"_s, u"Geral"_s));
        c.valores.insert(c.valores.end(), periodo.begin(), periodo.end());
        break;
    }
    c.sql += u" ORDER BY Mes"_s;
    return c;
}

MesesDaSerie mesesDaSerie(data::Database& banco, Serie serie, Medida medida, int ano, long loja)
{
    MesesDaSerie m;
    const ConsultaGrafico c = consultaDoAno(serie, medida, ano, loja);
    const QString campo = medida == Medida::Quantidade ? u"Quantidade"_s
        : medida == Medida::Valor                      ? u"Venda"_s
                                                       : u"Porcentagem"_s;
    for (data::Recordset rs = banco.query(c.sql, c.valores); !rs.eof(); rs.moveNext()) {
        const int mes = rs[u"Mes"_s].toString().toInt();
        if (mes >= 1 && mes <= 12)
            m.valores[size_t(mes - 1)] = rs[campo].toDouble();
    }
    for (size_t i = 0; i < 12; ++i) {
        double& v = m.valores[i];
        switch (medida) {
        case Medida::Quantidade: m.textos[i] = data::numberToText(v); break;
        case Medida::Valor:
            v = os::roundHalfAway(v, 2);
            m.textos[i] = os::format(v, "Currency");
            break;
        case Medida::Porcentagem:
            v = os::roundHalfAway(v, 2);
            m.textos[i] = os::format(v, "00.00");
            break;
        }
    }
    return m;
}

QString nomeDoMes(int mes) { return os::monthName(mes); }

int anoDaCaixa(const QString& texto)
{
    int ano = 0;
    for (QChar c : texto.trimmed()) {
        if (!c.isDigit() || c.unicode() >= 128)
            break;
        ano = ano * 10 + (c.unicode() - u'0');
    }
    return ano;
}

} // namespace reports
