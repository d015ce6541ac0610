#pragma once

#include "app/procura.h"
#include "platform/data/recordset.h"
#include "platform/data/value.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace data { class Database; }

// The seven questions of the sales query window, as plain statements with
// their bound values, and the grid layouts that show their answers.
//
// Sign rule: a sale whose VD is "V" counts with its own sign; any other VD
// (the return "D", or none) counts negated, in quantities, values, totals
// and commissions. The surcharge and discount lists show amounts as stored.
// Both ends of a period are inclusive. Nothing typed ever becomes SQL text:
// the product is a value with a flag, the dates are bound as dates.
namespace reports {

// The kinds of query (the window's TipoConsulta); 0 until one is chosen.
namespace consulta {
inline constexpr int Nenhuma = 0;
inline constexpr int Historico = 3;    // history of one product, or of every product
inline constexpr int Funcionario = 4;  // sales per employee, with commission
inline constexpr int Loja = 5;         // sales per store
inline constexpr int CodVenda = 6;     // sales per sale code
inline constexpr int Acrescimo = 8;    // surcharges granted
inline constexpr int Desconto = 9;     // discounts granted
inline constexpr int Agrupados = 10;   // products sold, grouped by product
} // namespace consulta

// True for the kinds above (other than Nenhuma).
bool consultaConhecida(int tipo);
// The right a kind asks for (52 to 58), and its title ("Vendas por Loja").
int direitoDaConsulta(int tipo);
QString tituloDaConsulta(int tipo);

// First and last day of the period, both included.
struct PeriodoConsulta {
    QDate inicial;
    QDate final_;
};

// The defaults of the period boxes.
QDate inicioPadrao();          // 01/01/1900
QDate fimPadrao();             // 31/12/3000
QDate inicioPadraoProduto();   // 01/01/2000, the product history's first box on Enter

// The date a period box holds, or `padrao` when it holds the empty picture
// or text that is no valid day/month/year date.
QDate dataDaCaixa(const QString& texto, const QDate& padrao);

// The product of a product history: every product, or the one code.
struct FiltroProduto {
    bool todos = true;
    QString codigo;
};

// The sale kind of the grouped products (the hidden picker "Tipo de Venda").
enum class TipoVenda { Todas, NotaFiscal, CupomFiscal };

// The statement of a kind. For the product history `colunaOrdem` is the grid
// column whose heading was clicked (-1: the run's own order, by sale date
// then product code); a column that gives no order keeps the run's own.
app::Procura consultaDeVendas(int tipo, const PeriodoConsulta& periodo, const FiltroProduto& produto = {},
                              TipoVenda tipoVenda = TipoVenda::Todas, int colunaOrdem = -1);

// Whether a heading click on column `coluna` of a product history orders
// the rows again.
bool colunaOrdenaHistorico(int coluna);

// One grid column: caption, width in twips and display format ("" as
// stored, "currency", "0000000#"), and whether it holds a single-precision
// field's value (shown with 7 significant digits).
struct ColunaConsulta {
    QString legenda;
    int largura = 0;
    QString formato;
    bool simples = false;
};
std::vector<ColunaConsulta> colunasDaConsulta(int tipo);
// The grid caption of every kind but the product history, whose caption
// carries its totals (legendaDoHistorico).
QString legendaDaConsulta(int tipo);

// The product history's totals: signed quantities, and unit price times
// signed quantity, over every row.
struct TotaisHistorico {
    double quantidade = 0;
    double valor = 0;
};
// Walks the rows of a product history from the first (leaving it past the
// last) and adds them up.
TotaisHistorico somaHistorico(data::Recordset& rs);
QString legendaDoHistorico(const TotaisHistorico& totais);
// The same totals over the rows of the history of `produto` in `periodo`,
// without reading them: summed in short statements, each reading about
// detail::linhasPorPasso lines (every product's: of a run of the period's
// sales in date order; one product's: of a range of sale numbers of its
// lines), and the parts added up as the decimals they are.
TotaisHistorico totaisDoHistorico(data::Database& db, const PeriodoConsulta& periodo, const FiltroProduto& produto);

// A product history as the window shows it, in the order of heading
// `colunaOrdem` (consultaDeVendas' order), and its totals when they were
// summed from the same rows. Every product's is its statement (which the
// layer reads a slice at a time along the sales' dates), its totals left
// to SomaDoHistorico. One product's is copied into tables of the
// connection's own in short statements, each over a run of the product's
// lines in the order of its index (product code, sale number), a sale's
// lines always in one run, each line with its sale found by the sale's
// number: as many lines as the layer's time for a statement
// (data::sliceReadTime()) allows at the pace of the run before, at
// most detail::linhasPorPasso and at least a sixteenth of it (the size of
// the first). The product's description is read once, and the name of each
// of its customers and stores once, in runs of the same sizes in the
// order of the register (read whole when it holds no more rows than the
// copy). Its rows are read from the copy with no lock on the
// file (ties in sale-number order), and its totals are those of exactly
// these rows. That copy is the connection's one: it holds until the next
// one-product history is opened on the connection.
struct HistoricoAberto {
    data::Recordset linhas;
    std::optional<TotaisHistorico> totais;
};
HistoricoAberto abreHistorico(data::Database& db, const PeriodoConsulta& periodo, const FiltroProduto& produto,
                              int colunaOrdem = -1);

// The same totals summed one step at a time, so that a window can show the
// history's rows first and add the totals up between the user's events.
// Only the sales that stood when the sum began count (sale numbers up to
// the highest one then): a sale another workstation records meanwhile is
// not among the rows shown either. Nothing is held between steps.
class SomaDoHistorico {
public:
    SomaDoHistorico(const data::Database& db, const PeriodoConsulta& periodo, const FiltroProduto& produto);
    ~SomaDoHistorico();
    SomaDoHistorico(const SomaDoHistorico&) = delete;
    SomaDoHistorico& operator=(const SomaDoHistorico&) = delete;

    // Sums the next step, one short statement; true once the sum is
    // complete (a complete sum takes no more steps). A failing step
    // throws and may be taken again.
    bool passo();
    // Takes every remaining step at once.
    void termina();
    bool completa() const;
    // The totals so far; the history's totals once complete.
    TotaisHistorico totais() const;

private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};

// The answer of a kind as the window shows it. Sales per employee, store
// or sale code are the rows and figures of their statement, each row's sums
// added up (as decimals) over runs of the period's sales in date order, a
// few short statements each, so that no statement reads more than about
// detail::linhasPorPasso rows and none reads a sale outside the period;
// the other kinds are their statement.
data::Recordset abreConsultaDeVendas(data::Database& db, int tipo, const PeriodoConsulta& periodo,
                                     TipoVenda tipoVenda = TipoVenda::Todas);

namespace detail {
// About how many rows one statement of a stepped sum reads.
inline int linhasPorPasso = 4096;
} // namespace detail

// Plain number text: the shortest form with up to 15 significant digits,
// comma for decimals, no grouping, "0," below 1 and "-" when negative; the
// value of a single-precision field (`simples`) shows up to 7 ("0,1", not
// "0,100000001490116").
QString textoNumero(double valor, bool simples = false);
// A cell's text in a column format: "" for Null, dates "dd/mm/yyyy",
// "currency" as money, "0000000#" as eight digits.
QString textoDaCelula(const data::Value& valor, const QString& formato, bool simples = false);

} // namespace reports
