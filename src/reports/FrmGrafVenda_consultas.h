#pragma once

#include "platform/data/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace data { class Database; class Recordset; }

namespace reports {

// The statements of the sales charts (FrmGrafVenda), with their bound
// values. They count the sales of one store (store 1 in the window) whose
// TipoDoc is "V" (fiscal-coupon sales are left out); returns are not told
// apart and add like sales. Dates are bound as dates.

// Chart kinds (TipoGrafico).
inline constexpr int GraficoDezMais = 1;       // top-selling items of a period
inline constexpr int GraficoFuncionario = 2;   // sales per employee of a period
inline constexpr int GraficoCodVenda = 5;      // sales per sale code of a period
inline constexpr int GraficoMensal = 6;        // monthly sales of a year
inline constexpr int GraficoOrcaVenda = 7;     // quotations against sales of a year

// What a chart measures.
enum class Medida { Quantidade, Valor, Porcentagem };

struct ConsultaGrafico {
    QString sql;
    data::Values valores;
};

// A period chart (kinds 1, 2, 5): one row per item, employee or sale code
// with Código, the name (Descrição or Nome) and Quantidade; the value
// measure adds Valor; the share adds Valor, TVenda (the value of every
// counted line of the period) and Porcentagem (Valor × 100 / TVenda, 0 when
// TVenda is 0). Ordered by the measure, highest first (ties by code). The
// top items keep the first ten rows and every row tied with the tenth.
ConsultaGrafico consultaDoPeriodo(int tipo, Medida medida, const QDate& inicio, const QDate& fim, long loja = 1);

// The rows of consultaDoPeriodo as the window shows them, without one
// statement reading every sale of the period: each group's sums are added
// up (as the decimals they are) over runs of the period's sales in the
// order of their dates, one short grouped statement each reading about
// detail::linhasPorPasso lines (cons_venda_consultas.h), then ranked and
// named by one statement over those sums, bound in. A chart of more groups
// than SQLite can bind is read by its plain statement.
data::Recordset abreGraficoDoPeriodo(data::Database& db, int tipo, Medida medida, const QDate& inicio,
                                     const QDate& fim, long loja = 1);

// The measure's field in a period chart's rows.
QString campoDaMedida(Medida medida);

// The series of the year charts.
enum class Serie { Vendas, VendasDeOrcamentos, Orcamentos };

// A year chart's statement for one series: one row per month that has
// documents, with Mes ("01".."12") and, by measure, Quantidade (the line
// quantities), Venda (the documents' totals) or Valor, Geral (the year's
// total of the series) and Porcentagem (0 when Geral is 0).
ConsultaGrafico consultaDoAno(Serie serie, Medida medida, int ano, long loja = 1);

// The twelve months of a series as its month table shows them and as the
// chart takes them: a month without documents is 0.
struct MesesDaSerie {
    std::array<double, 12> valores{};   // money and shares rounded to two decimals
    std::array<QString, 12> textos;     // "12,5", "R$ 1.234,50", "05,25"
};
// Each month's sum is added up like abreGraficoDoPeriodo's, over runs of
// the year's documents (with their lines for quantities); the share is the
// month's part of the year's total so summed.
MesesDaSerie mesesDaSerie(data::Database& banco, Serie serie, Medida medida, int ano, long loja = 1);

// The month's full name in Portuguese ("janeiro").
QString nomeDoMes(int mes);

// The year a year box's text begins with (its digits; 0 when none).
int anoDaCaixa(const QString& texto);

} // namespace reports
