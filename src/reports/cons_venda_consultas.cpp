#include "reports/cons_venda_consultas.h"
#include "reports/passos_no_periodo.h"
#include "reports/soma_decimal.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"
#include "platform/data/paging.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <functional>
#include <map>
#include <optional>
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

} // namespace

// What a stepped sum keeps between its steps (SomaDoHistorico's state).
namespace passos {

// Sales numbered above `acima` up to `ate`: the part of the sales one short
// statement of a stepped sum covers.
struct FaixaDeVendas {
    qint64 acima = 0;
    qint64 ate = 0;
};

} // namespace passos

namespace {

using passos::FaixaDeVendas;
using Faixa = std::optional<FaixaDeVendas>;

// The period, and the sales' range when there is one, in SQL and as values.
QString periodoSql(const Faixa& faixa)
{
    return faixa ? kPeriodo + u" AND CatVenda.Documento > ? AND CatVenda.Documento <= ?"_s : kPeriodo;
}

void periodo(data::Values& valores, const PeriodoConsulta& p, const Faixa& faixa = {})
{
    valores.emplace_back(p.inicial);
    valores.emplace_back(p.final_);
    if (faixa) {
        valores.emplace_back(faixa->acima);
        valores.emplace_back(faixa->ate);
    }
}

// The columns a product history is ordered by, by their places in its
// rows, for a click on heading `coluna` (any other: the run's own order).
std::vector<int> ordemEmColunas(int coluna)
{
    switch (coluna) {
    case 0: return {0, 6};
    case 1: return {1, 6};
    case 5: return {5, 1, 6};
    case 6: return {6, 1};
    case 7: return {7, 1, 6};
    default: return {3, 0};
    }
}

QString ordemDoHistorico(int coluna)
{
    // The column behind each place a history is ordered by.
    static const QStringList colunas{u"CatVendaProd.CodProd"_s, u"CatItem.Descrição"_s, {}, u"CatVenda.DtPedido"_s, {},
                                     u"CatFicha.Nome"_s, u"CatLoja.Nome"_s, u"CatVenda.Documento"_s};
    QStringList ordem;
    for (int i : ordemEmColunas(coluna))
        ordem << colunas[i];
    return ordem.join(u", "_s);
}

// The rows of a product history after `colunas`: its joins and its filter,
// over the sales of `faixa` alone when there is one (of the lines' sale
// numbers as well, which the lines' index gives in order).
app::Procura linhasDoHistorico(const QString& colunas, const PeriodoConsulta& p, const FiltroProduto& produto,
                               const Faixa& faixa)
{
    app::Procura q;
    q.sql = u"SELECT "_s + colunas
            + u" FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"
              " LEFT JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento"
              " LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código"
              " LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código WHERE "_s;
    if (!produto.todos) {
        q.sql += u"CatItem.Coditem = ? AND "_s;
        q.valores.emplace_back(produto.codigo);
    }
    q.sql += u"CatVenda.TipoDoc = 'V' AND "_s + periodoSql(faixa);
    periodo(q.valores, p, faixa);
    if (faixa) {
        q.sql += u" AND CatVendaProd.Documento > ? AND CatVendaProd.Documento <= ?"_s;
        q.valores.emplace_back(faixa->acima);
        q.valores.emplace_back(faixa->ate);
    }
    return q;
}

// The columns of a product history's rows.
const QString& colunasDoHistorico()
{
    static const QString colunas =
        u"CatVendaProd.CodProd, CatItem.Descrição, "_s + kQuantidadeComSinal
        + u" AS Quantidade, CatVenda.DtPedido, CatVendaProd.PreçoUnitário, CatFicha.Nome AS Fichav,"
          " CatLoja.Nome AS Lojav, CatVenda.Documento,"
          " CASE WHEN CatVenda.TipoDoc = 'CF' THEN 'Cupom Fiscal' ELSE 'Nota Fiscal' END AS Expr1008"_s;
    return colunas;
}

// Every product's history names the sales first: their period picks the
// lines (a line of no sale, or of a sale of another kind, is no row of it),
// and the lines of a run of sales are read by their sale's number, so a
// copy of the rows reads the period's sales alone, not every line of the
// file. Rows that tie on the order come as the lines-first statement gives
// them; the orders by description, by customer and by store (headings 1, 5
// and 6), whose ties that statement gives in the products' order, keep it.
app::Procura historicoDeTodos(const PeriodoConsulta& p, int colunaOrdem)
{
    app::Procura q;
    q.sql = u"SELECT "_s + colunasDoHistorico()
            + u" FROM CatVenda INNER JOIN CatVendaProd ON CatVendaProd.Documento = CatVenda.Documento"
              " LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"
              " LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código"
              " LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código"
              " WHERE CatVenda.TipoDoc = 'V' AND "_s
            + kPeriodo + u" ORDER BY "_s + ordemDoHistorico(colunaOrdem);
    periodo(q.valores, p);
    return q;
}

app::Procura historico(const PeriodoConsulta& p, const FiltroProduto& produto, int colunaOrdem)
{
    if (produto.todos && colunaOrdem != 1 && colunaOrdem != 5 && colunaOrdem != 6)
        return historicoDeTodos(p, colunaOrdem);
    app::Procura q = linhasDoHistorico(colunasDoHistorico(), p, produto, {});
    q.sql += u" ORDER BY "_s + ordemDoHistorico(colunaOrdem);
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
            + u") FROM CatVenda WHERE "_s + liga + u" AND "_s + kPeriodo + u") AS "_s + nomeTotal
            + u", (SELECT SUM("_s + kQuantidadeComSinal
            + u") FROM CatVendaProd INNER JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento WHERE "_s + liga
            + u" AND "_s + kPeriodo + u") AS F2 FROM "_s + tabela + u" ORDER BY "_s + ordem;
    periodo(q.valores, p);
    periodo(q.valores, p);
    return q;
}

// The sales of a store or of a sale code (porCadastro's arguments).
app::Procura porLoja(const PeriodoConsulta& p)
{
    return porCadastro(p, u"CatLoja.Código, CatLoja.Nome"_s, u"CatVenda.CodLoja = CatLoja.Código"_s, u"TotalC"_s,
                       u"CatLoja"_s, u"CatLoja.Código"_s);
}

app::Procura porCodVenda(const PeriodoConsulta& p)
{
    return porCadastro(p, u"CatCodVenda.CodVenda, CatCodVenda.CVDescrição"_s,
                       u"CatVenda.CodiVenda = CatCodVenda.CodVenda"_s, u"F1"_s, u"CatCodVenda"_s,
                       u"CatCodVenda.CodVenda"_s);
}

// The sum of a sale's items in whole cents, as its window adds them up:
// each line's quantity (as typed) times its unit price (in cents), rounded
// once half away from zero. Integers throughout: the whole part of the
// quantity times the price is exact, and its decimals (nine places at most)
// times the price are rounded to the cent. An aggregate of the lines `p`.
QString somaDosItensEmCentavos()
{
    const QString q = data::singleAsDecimalSql(u"p.Quantidade"_s);
    const QString inteira = u"CAST(ABS(%1) AS INTEGER)"_s.arg(q);
    const QString decimais = u"CAST(ROUND((ABS(%1) - %2) * 1000000000) AS INTEGER)"_s.arg(q, inteira);
    const QString preco = u"CAST(ROUND(ABS(p.PreçoUnitário) * 100) AS INTEGER)"_s;
    const QString centavos = u"(%1 * %3 + (%2 * %3 + 500000000) / 1000000000)"_s.arg(inteira, decimais, preco);
    return u"IFNULL(SUM(CASE WHEN (%1 < 0) <> (p.PreçoUnitário < 0) THEN -%2 ELSE %2 END), 0)"_s.arg(q, centavos);
}

// Surcharges or discounts: every sale of the period with a percentage above
// 0 and the amount it holds: what lies between the sum of its items and its
// stored total (the percentage, kept to five places, would give it again
// only nearly). The amount is worked out whole inside the one subquery that
// reads the sale's lines, so the statement's own select list holds no
// aggregate and the layer reads it a slice of sales at a time.
app::Procura acrescimoOuDesconto(const PeriodoConsulta& p, bool acrescimo)
{
    const QString perc = acrescimo ? u"PercAcres"_s : u"PercDesc"_s;
    const QString total = u"CAST(ROUND(CatVenda.Total * 100) AS INTEGER)"_s;
    const QString valor = (acrescimo ? u"MAX(%1 - %2, 0) / 100.0"_s : u"MAX(%2 - %1, 0) / 100.0"_s)
                              .arg(total, somaDosItensEmCentavos());
    app::Procura q;
    q.sql = u"SELECT CatVenda.DtPedido, CatVenda.Documento,"
            " CASE WHEN CatVenda.TipoDoc = 'V' THEN 'Nota Fiscal' ELSE 'Cupom Fiscal' END AS Expr1002, CatVenda."_s
            + perc + u", IFNULL((SELECT "_s + valor
            + u" FROM CatVendaProd p WHERE p.Documento = CatVenda.Documento), 0) AS F1, CatVenda.Total, CatFicha.Nome AS Fichav, CatLoja.Nome AS Lojav, CatTecnico.Nome AS Tecnicov"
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
            + u") AS Quantidade, "_s + somaDosValoresSql(kQuantidadeComSinal, u"CatVendaProd.PreçoUnitário"_s)
            + u" AS Valor FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"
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

namespace passos {

// Consecutive ranges of the values of `coluna` (a sale number, indexed) in
// `tabela`, each holding about `linhas` of its rows, from the first value
// to the highest one when they were made. Only the index is read to find
// them, one short statement a range.
class FaixasEmOrdem {
public:
    FaixasEmOrdem(data::Database& db, const QString& tabela, const QString& coluna, int linhas)
        : proximo_(u"SELECT %1 FROM %2 WHERE %1 > ? AND %1 < ? ORDER BY %1 LIMIT 1 OFFSET ?"_s.arg(coluna, tabela)),
          linhas_(std::max(1, linhas))
    {
        // One subquery each: SQLite reads an index's ends only for a lone
        // MIN or MAX, and scans the whole table for both together.
        data::RowReader extremos =
            db.read(u"SELECT (SELECT MIN(%1) FROM %2), (SELECT MAX(%1) FROM %2)"_s.arg(coluna, tabela));
        acabou_ = !extremos.next() || extremos.valueRef(0).isNull();
        if (acabou_)
            return;
        acima_ = extremos.valueRef(0).toInt() - 1;
        ultimo_ = extremos.valueRef(1).toInt();
    }

    // The next range; none past the last.
    std::optional<FaixaDeVendas> proxima(data::Database& db)
    {
        if (acabou_)
            return std::nullopt;
        const data::Value ate = db.scalar(proximo_, {acima_, ultimo_, linhas_ - 1});
        acabou_ = ate.isNull();
        const FaixaDeVendas faixa{acima_, acabou_ ? ultimo_ : ate.toInt()};
        acima_ = faixa.ate;
        return faixa;
    }
    bool acabou() const { return acabou_; }

private:
    QString proximo_;
    int linhas_;
    qint64 acima_ = 0;
    qint64 ultimo_ = 0;
    bool acabou_ = false;
};

} // namespace passos

namespace {

using passos::FaixasEmOrdem;

// One statement of a step of the sums per employee, store or sale code:
// rows of a register's key and a part of the sum of column `coluna`
// (0 for the first sum).
struct ParteDaSoma {
    int coluna = 0;
    app::Procura consulta;
};

// The parts of the sums of the sales of one step of the period, grouped by
// the key the plain statement links each row of the register by (`grupo`);
// `filtro` narrows the sales further. The sales are read first, by their
// dates (CROSS JOIN keeps that order), and what they join looked up by its
// key. The employees' commission is the rate of each employee paid on the
// sale: its own sales ("Sobre a Venda Individual"), or every sale of its
// store ("T").
std::vector<ParteDaSoma> partesDasSomas(int tipo, const PeriodoDosPassos& periodo, const PassoNoPeriodo& passo)
{
    const bool funcionario = tipo == consulta::Funcionario;
    const QString grupo = funcionario           ? u"CatVenda.CodFuncionario"_s
                          : tipo == consulta::Loja ? u"CatVenda.CodLoja"_s
                                                   : u"CatVenda.CodiVenda"_s;
    const QString filtro = funcionario ? u" AND CatVenda.TipoDoc = 'V'"_s : QString();
    std::vector<ParteDaSoma> partes;
    const auto parte = [&](int coluna, const QString& chave, const QString& soma, const QString& de,
                           const QString& condicao) {
        app::Procura q;
        q.sql = u"SELECT "_s + chave + u", SUM("_s + soma + u") FROM CatVenda"_s + de + u" WHERE "_s
                + passo.datas(periodo, q.valores) + condicao + u" GROUP BY "_s + chave;
        partes.push_back({coluna, q});
    };
    parte(0, grupo, comSinal(u"CatVenda.Total"_s), {}, filtro);
    parte(1, grupo, kQuantidadeComSinal, u" CROSS JOIN CatVendaProd ON CatVendaProd.Documento = CatVenda.Documento"_s,
          filtro);
    if (funcionario) {
        const QString comissao =
            comSinal(data::singleAsDecimalSql(u"CatTecnico.Comissão"_s) + u" * CatVenda.Total / 100"_s);
        const QString vendas = u" CROSS JOIN CatCodVenda ON CatVenda.CodiVenda = CatCodVenda.CodVenda"
                               " CROSS JOIN CatTecnico ON "_s;
        const QString comissionadas = u" AND CatVenda.TipoDoc = 'V' AND CatCodVenda.CVGeraComissao = 'S'"_s;
        parte(2, u"CatTecnico.Código"_s, comissao, vendas + u"CatVenda.CodFuncionario = CatTecnico.Código"_s,
              comissionadas + u" AND CASE WHEN CatTecnico.TipoComissão = 'T' THEN 0 ELSE 1 END"_s);
        parte(2, u"CatTecnico.Código"_s, comissao, vendas + u"CatVenda.CodLoja = CatTecnico.uLoja"_s,
              comissionadas + u" AND CatTecnico.TipoComissão = 'T'"_s);
    }
    return partes;
}

// Sales per employee, store or sale code: each row's sums added up over
// runs of the period's sales in date order, each run a few short statements
// that group its sales by the register's key, then the rows of the register read with those
// sums bound in. `somas` name the summed columns, between `antes` (the
// register's columns before them, the first being its key) and `depois`
// (those after).
data::Recordset somadaEmPassos(data::Database& db, int tipo, const PeriodoConsulta& p, const QString& tabela,
                               const QString& antes, const QStringList& somas, const QString& depois,
                               const QString& ordem)
{
    const qint64 registros = db.scalar(u"SELECT COUNT(*) FROM "_s + tabela).toInt();
    // Every value of the final statement is bound; past SQLite's bound of
    // 32766 the register is summed by its plain statement.
    if (registros * (qint64(somas.size()) + 1) > 30000) {
        const app::Procura q = consultaDeVendas(tipo, p);
        return db.query(q.sql, q.valores);
    }
    std::map<QString, std::pair<data::Value, std::vector<SomaDecimal>>> linhas;
    // A sale is read with its lines, about three.
    const PeriodoDosPassos periodo{u"CatVenda"_s, p.inicial, p.final_};
    porPassosNoPeriodo(db, periodo, detail::linhasPorPasso / 4, [&](const PassoNoPeriodo& passo) {
        for (const ParteDaSoma& parte : partesDasSomas(tipo, periodo, passo)) {
            for (data::RowReader rs = db.read(parte.consulta.sql, parte.consulta.valores); rs.next();) {
                const data::Value& chave = rs.valueRef(0);
                if (chave.isNull())
                    continue;
                auto& linha = linhas[chave.toString()];
                linha.first = chave;
                linha.second.resize(size_t(somas.size()));
                linha.second[size_t(parte.coluna)].soma(rs.valueRef(1));
            }
        }
    });
    // One row of Nulls, which no key matches, when there is none.
    const QString marcadores = u"(?"_s + u", ?"_s.repeated(int(somas.size())) + u')';
    QStringList lista;
    data::Values valores;
    for (const auto& [texto, linha] : linhas) {
        lista << marcadores;
        valores.push_back(linha.first);
        for (const SomaDecimal& soma : linha.second)
            valores.push_back(soma.comoValor());
    }
    if (lista.isEmpty()) {
        lista << marcadores;
        valores.resize(size_t(somas.size()) + 1);
    }
    QStringList colunas{antes};
    for (int i = 0; i < somas.size(); ++i)
        colunas << u"s.column%1 AS %2"_s.arg(i + 2).arg(somas[i]);
    if (!depois.isEmpty())
        colunas << depois;
    const QString chave = antes.section(u',', 0, 0).trimmed();
    return db.query(u"SELECT "_s + colunas.join(u", "_s) + u" FROM "_s + tabela + u" LEFT JOIN (VALUES "_s
                        + lista.join(u", "_s) + u") AS s ON s.column1 = "_s + chave + u" ORDER BY "_s + ordem,
                    valores);
}

// The summed groups of the products grouped, in code order: each code's
// description and its quantity and value as the decimals they are.
struct GrupoDeProduto : SomaDasLinhas {
    data::Value descricao;
};
using GruposDeProdutos = std::map<data::Value, GrupoDeProduto, OrdemDosGrupos>;

// How many groups one bound part of the result holds: so many that the
// parts' values stay well within SQLite's bound of 32766 values a
// statement, however many products were sold.
qsizetype gruposPorParte(qsizetype grupos) { return std::max<qsizetype>(64, (grupos + 4999) / 5000); }
qsizetype partesDosGrupos(qsizetype grupos)
{
    const qsizetype porParte = gruposPorParte(grupos);
    return std::max<qsizetype>(1, (grupos + porParte - 1) / porParte);
}

// The statement that gives the groups' rows. It reads no table (its rows
// are its bound values, and a count from 0 places each row in its part),
// so it takes no lock on the file however many rows it gives: each part
// is its number, its count of rows and four JSON arrays (codes,
// descriptions, quantities, values); one empty part when there is none.
// Only scalar functions read the arrays: SQLite counts a table-valued
// function (json_each) as a table of the file, and holds the file's read
// lock while a statement over one gives its rows.
QString leituraDosGrupos(const GruposDeProdutos& grupos)
{
    const QStringList partes(partesDosGrupos(qsizetype(grupos.size())), u"(?, ?, ?, ?, ?, ?)"_s);
    return u"WITH RECURSIVE lugar(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM lugar WHERE k + 1 < ?)"
           " SELECT p.column3 ->> lugar.k AS CodProd, p.column4 ->> lugar.k AS Descrição,"
           " CAST(p.column5 ->> lugar.k AS REAL) AS Quantidade, CAST(p.column6 ->> lugar.k AS REAL) AS Valor"
           " FROM (VALUES "_s
           + partes.join(u", "_s) + u") AS p CROSS JOIN lugar WHERE lugar.k < p.column2 ORDER BY p.column1, lugar.k"_s;
}

// The values leituraDosGrupos binds: the count's end, then each part's.
data::Values valoresDosGrupos(const GruposDeProdutos& grupos)
{
    const auto json = [](const data::Value& v) {
        if (v.isNull())
            return QJsonValue();
        if (v.kind() == data::Value::Kind::Text)
            return QJsonValue(v.toString());
        return QJsonValue(v.toDouble());
    };
    const auto texto = [](const QJsonArray& a) {
        return data::Value(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
    };
    const qsizetype porParte = gruposPorParte(qsizetype(grupos.size()));
    data::Values valores{data::Value(qint64(porParte))};
    qint64 parte = 0;
    for (auto g = grupos.begin(); g != grupos.end() || parte == 0; ++parte) {
        QJsonArray codigos, descricoes, quantidades, somas;
        for (; g != grupos.end() && codigos.size() < porParte; ++g) {
            codigos.append(json(g->first));
            descricoes.append(json(g->second.descricao));
            quantidades.append(json(g->second.quantidade.comoValor()));
            somas.append(json(g->second.valor.comoValor()));
        }
        valores.insert(valores.end(), {parte, qint64(codigos.size()), texto(codigos), texto(descricoes),
                                       texto(quantidades), texto(somas)});
    }
    return valores;
}

// Products grouped, summed like the charts' items: each product code's
// quantity and value added up (as the decimals they are) over runs of the
// period's sales in date order, one short grouped statement each, their
// descriptions read from the products a slice at a time in code order,
// and the rows, in code order, given by a statement of their bound values
// alone (leituraDosGrupos), so no statement that reads the file reads
// every line of the period, nor any sale outside it, nor every group.
data::Recordset agrupadosEmPassos(data::Database& db, const PeriodoConsulta& p, TipoVenda tipoVenda)
{
    // The lines grouped by product, quantity and unit price: each line's
    // value is its figure rounded once to the cent, worked out once a pair.
    QString sql = u"SELECT CatVendaProd.CodProd, "_s + kQuantidadeComSinal
                  + u", CatVendaProd.PreçoUnitário, COUNT(*)"
                    " FROM CatVenda CROSS JOIN CatVendaProd ON CatVendaProd.Documento = CatVenda.Documento WHERE "_s;
    data::Values tipo;
    QString filtro;
    if (tipoVenda != TipoVenda::Todas) {
        filtro = u" AND CatVenda.TipoDoc = ?"_s;
        tipo.emplace_back(tipoVenda == TipoVenda::NotaFiscal ? u"V"_s : u"CF"_s);
    }
    GruposDeProdutos grupos;
    const PeriodoDosPassos periodo{u"CatVenda"_s, p.inicial, p.final_};
    // A sale is read with its lines, about three; a quarter of a step of
    // them, as a step's lines are sorted by their product codes (text, by
    // the columns' collation) to be grouped.
    porPassosNoPeriodo(db, periodo, detail::linhasPorPasso / 16, [&](const PassoNoPeriodo& passo) {
        data::Values valores;
        const QString passoSql =
            sql + passo.datas(periodo, valores) + filtro + u" GROUP BY CatVendaProd.CodProd, 2, 3"_s;
        valores.insert(valores.end(), tipo.begin(), tipo.end());
        for (data::RowReader rs = db.read(passoSql, valores); rs.next();) {
            grupos.try_emplace(rs.valueRef(0)).first->second.soma(rs.valueRef(1), rs.valueRef(2), rs.valueRef(3).toInt());
        }
    });
    // The descriptions: a slice of the products in the order of their
    // codes' index from the first group not yet named, beside the groups in
    // the same order; a slice shorter than asked is the last.
    const OrdemDosGrupos antes;
    for (auto grupo = grupos.lower_bound(data::Value(u""_s)); grupo != grupos.end();) {
        int lidos = 0;
        for (data::RowReader rs = db.read(u"SELECT Coditem, Descrição FROM CatItem WHERE Coditem >= ? ORDER BY Coditem LIMIT ?"_s,
                                          {grupo->first, detail::linhasPorPasso});
             rs.next(); ++lidos) {
            const data::Value& codigo = rs.valueRef(0);
            while (grupo != grupos.end() && antes(grupo->first, codigo))
                ++grupo;
            if (grupo != grupos.end() && !antes(codigo, grupo->first))
                grupo++->second.descricao = rs.value(1);
        }
        if (lidos < detail::linhasPorPasso)
            break;
    }
    return db.query(leituraDosGrupos(grupos), valoresDosGrupos(grupos));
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
    case consulta::Loja: return porLoja(periodo);
    case consulta::CodVenda: return porCodVenda(periodo);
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
    // Each line's value rounded once to the cent, the total their sum.
    os::Dinheiro valor;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const double q = rs.value(quantidade).toDouble();
        t.quantidade += q;
        valor += os::valorDe(q, rs.value(preco).toDouble());
    }
    t.valor = valor.reais();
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

namespace reports {

// Every product's history is summed over runs of the period's sales in date
// order, the sales numbered up to the highest when the sum began; one
// product's over ranges of sale numbers of the lines, which its index
// gives with the product's code.
struct SomaDoHistorico::Estado {
    data::Database db;
    PeriodoConsulta periodo;
    FiltroProduto produto;
    std::optional<FaixasEmOrdem> faixas;
    std::optional<PassosNoPeriodo> passos;
    data::Value ultimaVenda;
    SomaDasLinhas linhas;

    bool acabou() const { return faixas ? faixas->acabou() : passos->acabou(); }
};

SomaDoHistorico::SomaDoHistorico(const data::Database& db, const PeriodoConsulta& periodo,
                                 const FiltroProduto& produto)
{
    estado_.reset(new Estado{db, periodo, produto, {}, {}, {}, {}});
    Estado& e = *estado_;
    if (!produto.todos) {
        e.faixas.emplace(e.db, u"CatVendaProd"_s, u"Documento"_s, detail::linhasPorPasso);
        return;
    }
    e.passos.emplace(PeriodoDosPassos{u"CatVenda"_s, periodo.inicial, periodo.final_}, detail::linhasPorPasso / 4);
    // Null when there is no sale: no step then counts any.
    e.ultimaVenda = e.db.scalar(u"SELECT MAX(Documento) FROM CatVenda"_s);
}

SomaDoHistorico::~SomaDoHistorico() = default;

namespace {

// A product history's lines grouped by quantity and unit price, each pair
// counted (grouped by the columns' places, as GROUP BY 1, 2 says): a line's
// value is worked out once per pair.
const QString& somasDoHistorico()
{
    static const QString somas = kQuantidadeComSinal + u", CatVendaProd.PreçoUnitário, COUNT(*)"_s;
    return somas;
}
const QString kPorPar = u" GROUP BY 1, 2"_s;

// Every product's history over one step of the period: its sales read by
// their dates (CROSS JOIN keeps that order), their lines by sale number.
app::Procura passoDoHistorico(const PeriodoDosPassos& periodo, const PassoNoPeriodo& passo, const data::Value& ultima)
{
    app::Procura q;
    q.sql = u"SELECT "_s + somasDoHistorico()
            + u" FROM CatVenda CROSS JOIN CatVendaProd ON CatVendaProd.Documento = CatVenda.Documento WHERE "_s
            + passo.datas(periodo, q.valores) + u" AND CatVenda.TipoDoc = 'V' AND CatVenda.Documento <= ?"_s;
    q.valores.push_back(ultima);
    return q;
}

} // namespace

bool SomaDoHistorico::passo()
{
    Estado& e = *estado_;
    if (e.acabou())
        return true;
    // The step is taken only once its sums are added: a failing step is
    // taken again from where it stood.
    std::optional<FaixasEmOrdem> faixas = e.faixas;
    std::optional<PassosNoPeriodo> passos = e.passos;
    std::optional<app::Procura> q;
    if (faixas) {
        if (const auto faixa = faixas->proxima(e.db))
            q = linhasDoHistorico(somasDoHistorico(), e.periodo, e.produto, *faixa);
    } else if (const auto passo = passos->proximo(e.db)) {
        q = passoDoHistorico(passos->periodo(), *passo, e.ultimaVenda);
    }
    if (q) {
        SomaDasLinhas linhas = e.linhas;
        for (data::RowReader rs = e.db.read(q->sql + kPorPar, q->valores); rs.next();)
            linhas.soma(rs.valueRef(0), rs.valueRef(1), rs.valueRef(2).toInt());
        e.linhas = linhas;
    }
    e.faixas = std::move(faixas);
    e.passos = std::move(passos);
    return e.acabou();
}

void SomaDoHistorico::termina()
{
    while (!passo()) {
    }
}

bool SomaDoHistorico::completa() const { return estado_->acabou(); }

TotaisHistorico SomaDoHistorico::totais() const { return {estado_->linhas.quantidade.valor, estado_->linhas.valor.valor}; }

TotaisHistorico totaisDoHistorico(data::Database& db, const PeriodoConsulta& periodo, const FiltroProduto& produto)
{
    SomaDoHistorico soma(db, periodo, produto);
    soma.termina();
    return soma.totais();
}

namespace {

// How many rows the next step of a copy reads, after a step that read
// `anterior` of them (none before the first) in `levou`: as many as fit in
// the layer's time for a statement (data::sliceReadTime()) at that
// pace, at most detail::linhasPorPasso and at least a sixteenth of it, the
// size of the first step.
int tamanhoDoProximoPasso(int anterior, std::chrono::steady_clock::duration levou)
{
    const int maximo = std::max(1, detail::linhasPorPasso), minimo = std::max(1, maximo / 16);
    if (anterior == 0)
        return minimo;
    const auto limite = std::chrono::duration_cast<std::chrono::nanoseconds>(data::sliceReadTime());
    const auto gasto = std::max<std::chrono::nanoseconds>(std::chrono::nanoseconds(1), levou);
    const double cabem = double(anterior) * double(limite.count()) / double(gasto.count());
    return int(std::clamp(cabem, double(minimo), double(maximo)));
}

// The table of this connection's own `tabela`, made with `colunas` when
// it is missing, emptied when it is there.
void tabelaPropria(data::Database& db, const QString& tabela, const QString& colunas)
{
    if (db.scalar(u"SELECT COUNT(*) FROM temp.sqlite_master WHERE name = ?"_s, {tabela}).toInt() == 0)
        db.execute(u"CREATE TEMP TABLE %1 (%2)"_s.arg(tabela, colunas));
    else
        db.execute(u"DELETE FROM temp.%1"_s.arg(tabela));
}

// Runs statement `passo` over runs of a whole-number key in its order,
// each as long as tamanhoDoProximoPasso allows: its values `doPasso`, then
// the key the run goes past and the run's last key (the highest number for
// the last run). Statement `fim` finds that last key: its values `doFim`,
// then the key the run goes past and the run's length less one (an
// OFFSET); Null past the last key.
void emPassos(data::Database& db, const QString& fim, const data::Values& doFim, const QString& passo,
              const data::Values& doPasso)
{
    qint64 acima = std::numeric_limits<qint64>::min();
    int tamanho = 0;
    std::chrono::steady_clock::duration levou{};
    for (bool ultima = false; !ultima;) {
        tamanho = tamanhoDoProximoPasso(tamanho, levou);
        const auto inicio = std::chrono::steady_clock::now();
        data::Values valores = doFim;
        valores.emplace_back(acima);
        valores.emplace_back(tamanho - 1);
        const data::Value ate = db.scalar(fim, valores);
        ultima = ate.isNull();
        const qint64 ateAqui = ultima ? std::numeric_limits<qint64>::max() : ate.toInt();
        valores = doPasso;
        valores.emplace_back(acima);
        valores.emplace_back(ateAqui);
        db.execute(passo, valores);
        levou = std::chrono::steady_clock::now() - inicio;
        acima = ateAqui;
    }
}

// Copies into `nomes` (a table of this connection's own, made empty) the
// name of each code that column `codigo` of `copia` (of `linhas` rows)
// holds, from register `cadastro` (its Código and Nome), in runs: a
// register of no more rows than the copy whole, in the order of its rows;
// a larger one by the codes the copy holds, in their order, each once.
// Either way the register is read in its order, at a cost no more than
// the copy's.
void copiaNomes(data::Database& db, const QString& copia, const QString& codigo, qint64 linhas,
                const QString& nomes, const QString& cadastro)
{
    tabelaPropria(db, nomes, u"Código INTEGER PRIMARY KEY, Nome TEXT COLLATE PTBR"_s);
    if (db.scalar(u"SELECT MAX(rowid) FROM %1"_s.arg(cadastro)).toInt() <= linhas) {
        emPassos(db, u"SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT 1 OFFSET ?"_s.arg(cadastro), {},
                 u"INSERT INTO temp.%1 (Código, Nome) SELECT Código, Nome FROM %2"
                 " WHERE Código IS NOT NULL AND rowid > ? AND rowid <= ?"_s.arg(nomes, cadastro),
                 {});
        return;
    }
    db.execute(u"INSERT INTO temp.%1 (Código) SELECT DISTINCT %3 FROM temp.%2 WHERE %3 IS NOT NULL"_s.arg(nomes, copia,
                                                                                                       codigo));
    emPassos(db, u"SELECT Código FROM temp.%1 WHERE Código > ? ORDER BY Código LIMIT 1 OFFSET ?"_s.arg(nomes), {},
             u"UPDATE temp.%1 SET Nome = (SELECT %2.Nome FROM %2 WHERE %2.Código = %1.Código)"
             " WHERE Código > ? AND Código <= ?"_s.arg(nomes, cadastro),
             {});
}

// One product's history: see abreHistorico. Its rows are copied into a
// table of this connection's own (which takes no lock on the file), a run
// of the product's lines at a time, with the codes of their customers and
// stores, whose names are copied after; the rows are read from there.
HistoricoAberto historicoDoProduto(data::Database& db, const PeriodoConsulta& p, const FiltroProduto& produto,
                                   int colunaOrdem)
{
    // The columns as the history's statement gives them (a date a date,
    // text compared as the file's text is); its rows' order of copying,
    // by sale number, tells ties apart.
    tabelaPropria(db, u"HistoricoDoProduto"_s,
                  u"CodProd TEXT COLLATE PTBR, Quantidade DOUBLE, DtPedido DATETIME_TEXT,"
                  " PreçoUnitário DOUBLE, CodCli LONG_INT, CodLoja LONG_INT, Documento LONG_INT,"
                  " Expr1008 TEXT COLLATE PTBR"_s);
    // The product's register row, read once: the history holds only the
    // lines of a registered product, each with its description (given as
    // the rows are read, not copied into each).
    std::optional<data::Value> descricao;
    for (data::RowReader rs = db.read(u"SELECT Descrição FROM CatItem WHERE Coditem = ?"_s, {produto.codigo});
         rs.next();)
        descricao = rs.valueRef(0);
    // The lines of a run of the product's sale numbers in the order of its
    // index (product code, sale number), each with its sale found by the
    // sale's number; the run ends at a line found by that index alone.
    if (descricao) {
        emPassos(db,
                 u"SELECT Documento FROM CatVendaProd WHERE CodProd = ? AND Documento > ?"
                 " ORDER BY Documento LIMIT 1 OFFSET ?"_s,
                 {produto.codigo},
                 u"INSERT INTO temp.HistoricoDoProduto SELECT CatVendaProd.CodProd, "_s + kQuantidadeComSinal
                     + u", CatVenda.DtPedido, CatVendaProd.PreçoUnitário, CatVenda.CodCli, CatVenda.CodLoja,"
                       " CatVenda.Documento, CASE WHEN CatVenda.TipoDoc = 'CF' THEN 'Cupom Fiscal' ELSE 'Nota Fiscal' END"
                       " FROM CatVendaProd CROSS JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento"
                       " WHERE CatVendaProd.CodProd = ? AND CatVenda.TipoDoc = 'V' AND "_s
                     + kPeriodo
                     + u" AND CatVendaProd.Documento > ? AND CatVendaProd.Documento <= ?"
                       " ORDER BY CatVendaProd.Documento, CatVendaProd.rowid"_s,
                 {produto.codigo, p.inicial, p.final_});
    }
    // The totals of the rows copied, each row's figures added as the
    // decimals they are, so no binary tail of a long sum reaches them:
    // equal figures (a product's lines repeat a few) counted, then added
    // once per figure.
    // The value is each line's quantity times its price rounded once to
    // the cent, added up in cents: the lines' own figures.
    std::map<std::pair<double, double>, qint64> pares;
    qint64 copiadas = 0;
    for (data::RowReader rs = db.read(u"SELECT Quantidade, PreçoUnitário FROM temp.HistoricoDoProduto"_s);
         rs.next(); ++copiadas) {
        if (const data::Value& q = rs.valueRef(0); !q.isNull())
            ++pares[{q.toDouble(), rs.valueRef(1).toDouble()}];
    }
    SomaDasLinhas linhas;
    for (const auto& [par, vezes] : pares)
        linhas.soma(data::Value(par.first), data::Value(par.second), vezes);
    copiaNomes(db, u"HistoricoDoProduto"_s, u"CodCli"_s, copiadas, u"FichasDoHistorico"_s, u"CatFicha"_s);
    copiaNomes(db, u"HistoricoDoProduto"_s, u"CodLoja"_s, copiadas, u"LojasDoHistorico"_s, u"CatLoja"_s);
    // The heading's order, ties in the order copied.
    static const QStringList colunas{u"CodProd"_s, u"Descrição"_s, {}, u"DtPedido"_s, {}, u"Fichav"_s, u"Lojav"_s,
                                     u"Documento"_s};
    QStringList ordem;
    for (int i : ordemEmColunas(colunaOrdem))
        ordem << colunas[i];
    // The names looked up as each row is given (a first page's rows alone
    // when the order needs none of them).
    return {db.query(u"SELECT H.CodProd AS CodProd, ? AS Descrição, H.Quantidade AS Quantidade,"
                     " H.DtPedido AS DtPedido, H.PreçoUnitário AS PreçoUnitário,"
                     " (SELECT F.Nome FROM temp.FichasDoHistorico F WHERE F.Código = H.CodCli) AS Fichav,"
                     " (SELECT L.Nome FROM temp.LojasDoHistorico L WHERE L.Código = H.CodLoja) AS Lojav,"
                     " H.Documento AS Documento, H.Expr1008 AS Expr1008 FROM temp.HistoricoDoProduto H ORDER BY "_s
                     + ordem.join(u", "_s) + u", H.rowid"_s,
                     {descricao.value_or(data::Value())}),
            TotaisHistorico{linhas.quantidade.valor, linhas.valor.valor}};
}

} // namespace

HistoricoAberto abreHistorico(data::Database& db, const PeriodoConsulta& periodo, const FiltroProduto& produto,
                              int colunaOrdem)
{
    if (!produto.todos)
        return historicoDoProduto(db, periodo, produto, colunaOrdem);
    const app::Procura q = historico(periodo, produto, colunaOrdem);
    return {db.query(q.sql, q.valores), std::nullopt};
}

data::Recordset abreConsultaDeVendas(data::Database& db, int tipo, const PeriodoConsulta& periodo, TipoVenda tipoVenda)
{
    switch (tipo) {
    case consulta::Funcionario:
        return somadaEmPassos(db, tipo, periodo, u"CatTecnico"_s, u"CatTecnico.Código, CatTecnico.Nome"_s,
                              {u"TotalC"_s, u"F2"_s, u"F3"_s},
                              u"CatTecnico.Comissão, CASE WHEN CatTecnico.TipoComissão = 'T'"
                              " THEN 'Sobre a Venda Total da Loja' ELSE 'Sobre a Venda Individual' END AS expr1006"_s,
                              u"CatTecnico.Código"_s);
    case consulta::Loja:
        return somadaEmPassos(db, tipo, periodo, u"CatLoja"_s, u"CatLoja.Código, CatLoja.Nome"_s,
                              {u"TotalC"_s, u"F2"_s}, {}, u"CatLoja.Código"_s);
    case consulta::CodVenda:
        return somadaEmPassos(db, tipo, periodo, u"CatCodVenda"_s, u"CatCodVenda.CodVenda, CatCodVenda.CVDescrição"_s,
                              {u"F1"_s, u"F2"_s}, {}, u"CatCodVenda.CodVenda"_s);
    case consulta::Agrupados:
        return agrupadosEmPassos(db, periodo, tipoVenda);
    default: {
        const app::Procura q = consultaDeVendas(tipo, periodo, {}, tipoVenda);
        return db.query(q.sql, q.valores);
    }
    }
}

} // namespace reports
