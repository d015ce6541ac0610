#include "reports/FrmGrafVenda_consultas.h"

#include "platform/data/collation.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "reports/cons_venda_consultas.h"
#include "reports/passos_no_periodo.h"
#include "reports/soma_decimal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// The counted sales: their store and kind, the store bound.
const QString kVendasContadas = u"CatVenda.CodLoja = ? AND CatVenda.TipoDoc = 'V'"_s;
// The counted sales of a period: dates, store and kind, bound in that order.
const QString kVendasDoPeriodo = u"CatVenda.DtPedido >= ? AND CatVenda.DtPedido <= ? AND "_s + kVendasContadas;

struct Agrupamento {
    QString chave;      // the row key, named Código
    QString nome;       // the name column, with its alias
    QString campoNome;  // the name field as the result names it
    QString de;         // the joins
    QString nomes;      // the names' table joined to a key %1 ("CatItem ON ...")
};

Agrupamento agrupamento(int tipo)
{
    switch (tipo) {
    case GraficoFuncionario:
        return {u"CatVenda.CodFuncionario"_s, u"CatTecnico.Nome AS Nome"_s, u"Nome"_s,
                u"CatVenda LEFT JOIN CatVendaProd ON CatVenda.Documento = CatVendaProd.Documento "
                "LEFT JOIN CatTecnico ON CatVenda.CodFuncionario = CatTecnico.Código"_s,
                u"CatTecnico ON CatTecnico.Código = %1"_s};
    case GraficoCodVenda:
        return {u"CatVenda.CodiVenda"_s, u"CatCodVenda.CVDescrição AS Descrição"_s, u"Descrição"_s,
                u"CatVenda LEFT JOIN CatVendaProd ON CatVenda.Documento = CatVendaProd.Documento "
                "LEFT JOIN CatCodVenda ON CatVenda.CodiVenda = CatCodVenda.CodVenda"_s,
                u"CatCodVenda ON CatCodVenda.CodVenda = %1"_s};
    default:
        return {u"CatVendaProd.CodProd"_s, u"CatItem.Descrição AS Descrição"_s, u"Descrição"_s,
                u"CatVendaProd LEFT JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento "
                "LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"_s,
                u"CatItem ON CatItem.Coditem = %1"_s};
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

namespace {

// A period chart's statement over `grupos`, a statement whose rows are the
// chart's groups (Código, the name, Quantidade and, but for quantities,
// Valor); `total` is TVenda's expression for the share.
ConsultaGrafico sobreOsGrupos(int tipo, Medida medida, const Agrupamento& a, const ConsultaGrafico& grupos,
                              const ConsultaGrafico& total)
{
    ConsultaGrafico c;
    c.valores = grupos.valores;
    QString externa = u"Código, "_s + a.campoNome + u", Quantidade"_s;
    if (medida == Medida::Valor)
        externa += u", Valor"_s;
    if (medida == Medida::Porcentagem) {
        c.valores.insert(c.valores.end(), total.valores.begin(), total.valores.end());
        externa += u", Valor, TVenda, "_s + porcentagem(u"Valor"_s, u"TVenda"_s) + u" AS Porcentagem"_s;
    }
    const QString medidaOrdem = campoDaMedida(medida);
    // The older engine's share statements of items and employees ordered by
    // the share, the sale codes' by the value: the same order.
    QString sql = u"WITH g AS ("_s + grupos.sql + u")"_s;
    if (medida == Medida::Porcentagem)
        sql += u", t AS (SELECT g.*, "_s + total.sql + u" AS TVenda FROM g)"_s;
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
    return c;
}

} // namespace

ConsultaGrafico consultaDoPeriodo(int tipo, Medida medida, const QDate& inicio, const QDate& fim, long loja)
{
    const Agrupamento a = agrupamento(tipo);
    const QString quantidade = data::singleAsDecimalSql(u"CatVendaProd.Quantidade"_s);
    QString campos = u"%1 AS Código, %2, SUM(%3) AS Quantidade"_s.arg(a.chave, a.nome, quantidade);
    if (medida != Medida::Quantidade)
        campos += u", "_s + somaDosValoresSql(quantidade, u"CatVendaProd.PreçoUnitário"_s) + u" AS Valor"_s;
    const ConsultaGrafico grupos{u"SELECT "_s + campos + u" FROM "_s + a.de + u" WHERE "_s + kVendasDoPeriodo
                                     + u" GROUP BY "_s + a.chave + u", "_s + a.campoNome,
                                 {inicio, fim, loja}};
    // TVenda: every counted line of the period, whatever its group.
    const ConsultaGrafico total{u"(SELECT "_s + somaDosValoresSql(quantidade, u"CatVendaProd.PreçoUnitário"_s)
                                    + u" FROM CatVendaProd LEFT JOIN CatVenda ON CatVendaProd.Documento = "
                                      "CatVenda.Documento WHERE "_s
                                    + kVendasDoPeriodo + u")"_s,
                                {inicio, fim, loja}};
    return sobreOsGrupos(tipo, medida, a, grupos, total);
}

namespace {

using SomasDoGrupo = SomaDasLinhas;

} // namespace

namespace {

// Leaves out the groups that cannot be among the first ten by the measure
// the chart ranks on: those below the tenth highest by more than the
// ranking statement's rounding could make up. The statement then ranks the
// rest (the ten, their ties and a few near them) exactly; a shop's every
// product is never bound for it.
void soOsDezPrimeiros(std::map<data::Value, SomasDoGrupo, OrdemDosGrupos>& grupos, Medida medida)
{
    const auto chave = [medida](const SomasDoGrupo& g) {
        return (medida == Medida::Quantidade ? g.quantidade : g.valor).comoValor();
    };
    std::vector<double> chaves;
    for (const auto& [codigo, g] : grupos)
        if (const data::Value k = chave(g); !k.isNull())
            chaves.push_back(k.toDouble());
    if (chaves.size() <= 10)
        return;
    std::nth_element(chaves.begin(), chaves.begin() + 9, chaves.end(), std::greater<>());
    const double decima = chaves[9];
    const double margem = 1e-6 * std::max(1.0, std::abs(decima));
    std::erase_if(grupos, [&](const auto& item) {
        const data::Value k = chave(item.second);
        return k.isNull() || k.toDouble() < decima - margem;
    });
}

} // namespace

namespace {

// The lines of a chart counted by group, quantity and unit price, as they
// are read, and summed once all are: each figure's value worked out once
// however many lines hold it. A group is found by its key as SQL gives it
// (OrdemDosGrupos only the first time that key's text comes).
class LinhasContadas {
public:
    using Grupos = std::map<data::Value, SomasDoGrupo, OrdemDosGrupos>;

    // A line of group `chave`; a Null quantity (a sale without lines)
    // makes its group, with nothing sold.
    void conta(Grupos& grupos, const data::Value& chave, const data::Value& q, const data::Value& preco)
    {
        Contagens& c = contagens(grupos, chave);
        if (!q.isNull())
            ++c.pares[{q.toDouble(), preco.toDouble()}];
    }

    // Adds every group's lines to it and to `total`: each figure's value
    // worked out once, the cents added up whole and each quantity counted,
    // then added as the decimal it is as many times.
    void somaEm(SomaDasLinhas& total)
    {
        std::unordered_map<std::pair<double, double>, os::Dinheiro, Par> valores;
        Soma geral;
        for (auto& [chave, c] : porChave_) {
            Soma doGrupo;
            for (const auto& [par, vezes] : c.pares) {
                auto [v, novo] = valores.try_emplace(par);
                if (novo)
                    v->second = os::valorDe(par.first, par.second);
                doGrupo.conta(par.first, v->second, vezes);
                geral.conta(par.first, v->second, vezes);
            }
            doGrupo.somaEm(*c.grupo);
        }
        geral.somaEm(total);
    }

private:
    struct Par {
        std::size_t operator()(const std::pair<double, double>& p) const
        {
            return std::hash<double>()(p.first) * 31 + std::hash<double>()(p.second);
        }
    };
    // Lines counted by quantity, and their value in whole cents.
    struct Soma {
        std::unordered_map<double, qint64> quantidades;
        qint64 centavos = 0;

        void conta(double q, os::Dinheiro linha, qint64 vezes)
        {
            quantidades[q] += vezes;
            centavos += linha.centavos() * vezes;
        }
        void somaEm(SomaDasLinhas& linhas) const
        {
            if (quantidades.empty())
                return;
            for (const auto& [q, vezes] : quantidades)
                linhas.quantidade.somaVezes(q, vezes);
            linhas.valor.soma(data::Value(os::Dinheiro::emCentavos(centavos).reais()));
        }
    };
    struct Contagens {
        SomasDoGrupo* grupo = nullptr;
        std::unordered_map<std::pair<double, double>, qint64, Par> pares;
    };

    Contagens& contagens(Grupos& grupos, const data::Value& chave)
    {
        // The key's kind and text tell it apart exactly; lines of one sale
        // come together, so the last key found is asked first.
        if (ultima_ && ultimaChave_ == chave)
            return *ultima_;
        QString texto = QString::number(int(chave.kind())) + u':' + chave.toString();
        auto [it, nova] = porChave_.try_emplace(std::move(texto));
        if (nova)
            it->second.grupo = &grupos[chave];
        ultimaChave_ = chave;
        ultima_ = &it->second;
        return it->second;
    }

    std::unordered_map<QString, Contagens> porChave_;
    data::Value ultimaChave_;
    Contagens* ultima_ = nullptr;
};

} // namespace

data::Recordset abreGraficoDoPeriodo(data::Database& db, int tipo, Medida medida, const QDate& inicio,
                                     const QDate& fim, long loja)
{
    const Agrupamento a = agrupamento(tipo);
    const bool comValor = medida != Medida::Quantidade;
    const QString quantidade = data::singleAsDecimalSql(u"CatVendaProd.Quantidade"_s);
    // Each step: its sales (of the items, only those with lines) and their
    // lines, grouped by the chart's key. The sales are read first, by their
    // dates (CROSS JOIN keeps that order), and the lines of those counted
    // looked up by their sale's number.
    // With values, each line comes as it is (the statement sorts nothing)
    // and is counted here by its group, quantity and unit price over every
    // step; each such figure's value, its quantity times its price rounded
    // once to the cent, is worked out once at the end and counted: a
    // group's value is the sum of its lines' cents, as the grid and the
    // bars show it.
    QString sql = comValor ? u"SELECT %1, %2, CatVendaProd.PreçoUnitário"_s.arg(a.chave, quantidade)
                           : u"SELECT %1, SUM(%2)"_s.arg(a.chave, quantidade);
    sql += tipo == GraficoDezMais ? u" FROM CatVenda CROSS JOIN"_s : u" FROM CatVenda LEFT JOIN"_s;
    sql += u" CatVendaProd ON CatVendaProd.Documento = CatVenda.Documento WHERE "_s;
    std::map<data::Value, SomasDoGrupo, OrdemDosGrupos> grupos;
    LinhasContadas contadas;
    // A sale is read with its lines, about three.
    const PeriodoDosPassos periodo{u"CatVenda"_s, inicio, fim};
    porPassosNoPeriodo(db, periodo, detail::linhasPorPasso / 4, [&](const PassoNoPeriodo& p) {
        data::Values valores;
        QString passo = sql + p.datas(periodo, valores) + u" AND "_s + kVendasContadas;
        if (!comValor)
            passo += u" GROUP BY "_s + a.chave;
        valores.emplace_back(loja);
        for (data::RowReader rs = db.read(passo, valores); rs.next();) {
            if (comValor)
                contadas.conta(grupos, rs.valueRef(0), rs.valueRef(1), rs.valueRef(2));
            else
                grupos[rs.valueRef(0)].quantidade.soma(rs.valueRef(1));
        }
    });
    SomaDasLinhas total;   // TVenda: the value of every counted line
    if (comValor)
        contadas.somaEm(total);
    if (tipo == GraficoDezMais)
        soOsDezPrimeiros(grupos, medida);
    const int porGrupo = comValor ? 3 : 2;
    // Every figure is bound; past SQLite's bound of 32766 values the chart
    // is summed by its plain statement.
    if (qint64(grupos.size()) * porGrupo > 30000) {
        const ConsultaGrafico c = consultaDoPeriodo(tipo, medida, inicio, fim, loja);
        return db.query(c.sql, c.valores);
    }
    const QString linha = comValor ? u"(?, ?, ?)"_s : u"(?, ?)"_s;
    QStringList linhas;
    ConsultaGrafico somados;
    for (const auto& [chave, g] : grupos) {
        linhas << linha;
        somados.valores.push_back(chave);
        somados.valores.push_back(g.quantidade.comoValor());
        if (comValor)
            somados.valores.push_back(g.valor.comoValor());
    }
    // One row of Nulls, left out, when there is none.
    const bool vazio = linhas.isEmpty();
    if (vazio) {
        linhas << linha;
        somados.valores.resize(size_t(porGrupo));
    }
    somados.sql = u"SELECT s.column1 COLLATE %1 AS Código, %2, s.column2 AS Quantidade"_s.arg(
        QLatin1String(data::kCollationName), a.nome);
    if (comValor)
        somados.sql += u", s.column3 AS Valor"_s;
    somados.sql += u" FROM (VALUES "_s + linhas.join(u", "_s) + u") AS s LEFT JOIN "_s + a.nomes.arg(u"s.column1"_s);
    if (vazio)
        somados.sql += u" WHERE 0"_s;
    const ConsultaGrafico c = sobreOsGrupos(tipo, medida, a, somados, {u"?"_s, {total.valor.comoValor()}});
    return db.query(c.sql, c.valores);
}

namespace {

// The documents a year chart counts of a series: the headers' table, the
// lines' table and the filter (dates, store, kind), bound as `periodo`.
struct DocumentosDaSerie {
    QString cab, linhas, filtro;
    QString contados;       // the filter but for the dates, its last value
    data::Values periodo;
};

DocumentosDaSerie documentosDaSerie(Serie serie, int ano, long loja)
{
    const bool orcamentos = serie == Serie::Orcamentos;
    DocumentosDaSerie d;
    d.cab = orcamentos ? u"CatOrca"_s : u"CatVenda"_s;
    d.linhas = orcamentos ? u"CatOrcaProd"_s : u"CatVendaProd"_s;
    d.contados = d.cab + u".CodLoja = ?"_s;
    if (!orcamentos)
        d.contados += u" AND CatVenda.TipoDoc = 'V'"_s;
    if (serie == Serie::VendasDeOrcamentos)
        d.contados += u" AND CatVenda.PedOrcaOrigem <> 0"_s;
    d.filtro = d.cab + u".DtPedido >= ? AND "_s + d.cab + u".DtPedido < ? AND "_s + d.contados;
    d.periodo = {QDate(ano, 1, 1), QDate(ano + 1, 1, 1), loja};
    return d;
}

// The month of a document, "01".."12", and a month quantities' lines.
QString mesDe(const DocumentosDaSerie& d) { return u"substr(%1.DtPedido, 6, 2)"_s.arg(d.cab); }
QString quantidadesDe(const DocumentosDaSerie& d) { return data::singleAsDecimalSql(d.linhas + u".Quantidade"_s); }
QString comLinhas(const DocumentosDaSerie& d)
{
    return u"%1 LEFT JOIN %2 ON %1.Documento = %2.Documento"_s.arg(d.cab, d.linhas);
}

} // namespace

ConsultaGrafico consultaDoAno(Serie serie, Medida medida, int ano, long loja)
{
    const DocumentosDaSerie d = documentosDaSerie(serie, ano, loja);
    const QString mes = mesDe(d);
    ConsultaGrafico c;
    c.valores = d.periodo;
    switch (medida) {
    case Medida::Quantidade:
        c.sql = u"SELECT %1 AS Mes, SUM(%2) AS Quantidade FROM %3 WHERE %4 GROUP BY %1"_s.arg(
            mes, quantidadesDe(d), comLinhas(d), d.filtro);
        break;
    case Medida::Valor:
        c.sql = u"SELECT %1 AS Mes, SUM(%2.Total) AS Venda FROM %2 WHERE %3 GROUP BY %1"_s.arg(mes, d.cab, d.filtro);
        break;
    case Medida::Porcentagem:
        c.sql = u"WITH m AS (SELECT %1 AS Mes, SUM(%2.Total) AS Valor FROM %2 WHERE %3 GROUP BY %1), "
                "a AS (SELECT SUM(%2.Total) AS Geral FROM %2 WHERE %3) "
                "SELECT Mes, Valor, Geral, %4 AS Porcentagem FROM m, a"_s
                    .arg(mes, d.cab, d.filtro, porcentagem(u"Valor"_s, u"Geral"_s));
        c.valores.insert(c.valores.end(), d.periodo.begin(), d.periodo.end());
        break;
    }
    c.sql += u" ORDER BY Mes"_s;
    return c;
}

namespace {

// The twelve figures of a year chart as read, and their texts.
MesesDaSerie emTextos(Medida medida, const std::array<double, 12>& lidos)
{
    MesesDaSerie m;
    m.valores = lidos;
    for (size_t i = 0; i < 12; ++i) {
        double& v = m.valores[i];
        switch (medida) {
        case Medida::Quantidade: m.textos[i] = data::numberToText(v); break;
        case Medida::Valor:
            v = os::Dinheiro::de(v).reais();
            m.textos[i] = os::format(v, "Currency");
            break;
        case Medida::Porcentagem:
            v = os::Decimal::de(v).arredondado(2).paraDouble();
            m.textos[i] = os::format(v, "00.00");
            break;
        }
    }
    return m;
}

} // namespace

MesesDaSerie mesesDaSerie(data::Database& banco, Serie serie, Medida medida, int ano, long loja)
{
    // Each month's sum added up over ranges of document numbers, one short
    // grouped statement each: the documents with their lines for
    // quantities, the headers alone for totals.
    const DocumentosDaSerie d = documentosDaSerie(serie, ano, loja);
    const bool quantidades = medida == Medida::Quantidade;
    const QString sql = u"SELECT %1, SUM(%2) FROM %3 WHERE "_s.arg(
        mesDe(d), quantidades ? quantidadesDe(d) : d.cab + u".Total"_s, quantidades ? comLinhas(d) : d.cab);
    std::array<SomaDecimal, 12> meses;
    SomaDecimal geral;
    // A document is read with its lines, about three.
    const PeriodoDosPassos periodo{d.cab, d.periodo[0], d.periodo[1], false};
    porPassosNoPeriodo(banco, periodo, quantidades ? detail::linhasPorPasso / 4 : detail::linhasPorPasso,
                       [&](const PassoNoPeriodo& p) {
                           data::Values valores;
                           const QString passo =
                               sql + p.datas(periodo, valores) + u" AND "_s + d.contados + u" GROUP BY "_s + mesDe(d);
                           valores.push_back(d.periodo[2]);
                           for (data::RowReader rs = banco.read(passo, valores); rs.next();) {
                               const int mes = rs.valueRef(0).toString().toInt();
                               if (mes >= 1 && mes <= 12)
                                   meses[size_t(mes - 1)].soma(rs.valueRef(1));
                               geral.soma(rs.valueRef(1));
                           }
                       });
    std::array<double, 12> lidos{};
    for (size_t i = 0; i < 12; ++i) {
        lidos[i] = meses[i].valor;
        // The month's share of the year's total; 0 when the total is.
        if (medida == Medida::Porcentagem)
            lidos[i] = geral.valor == 0 || !meses[i].temParte ? 0.0 : meses[i].valor * 100.0 / geral.valor;
    }
    return emTextos(medida, lidos);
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
