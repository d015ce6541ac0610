#pragma once

#include "platform/data/value.h"

#include <QDate>
#include <QString>
#include <optional>

namespace data { class Database; }

namespace reports {

// The three quotation queries of FrmConsOrc, as statements with their bound
// values: nothing typed becomes SQL text, and dates are bound as dates.

// The query kinds (TipoConsulta).
inline constexpr int ConsultaHistorico = 3;      // quoting history of a product
inline constexpr int ConsultaFuncionario = 4;    // quoted value and quantity per employee
inline constexpr int ConsultaLoja = 5;           // the same per store

// A statement and the values bound to its "?" in order.
struct ConsultaOrc {
    QString sql;
    data::Values valores;
};

// The product condition of a run: every product, or the one whose CatItem
// code equals `codigo` (as typed, compared as the database compares text).
struct CondicaoProduto {
    bool todos = true;
    QString codigo;

    static CondicaoProduto daCaixa(const QString& codigoDigitado)
    {
        return codigoDigitado.isEmpty() ? CondicaoProduto{} : CondicaoProduto{false, codigoDigitado};
    }
};

// Product history: one row per quotation line, with CodProd, Descrição,
// Quantidade, DataBaixada, PreçoUnitário, Fichav (customer), Lojav (store)
// and Documento, of every date. `coluna` is the grid column whose heading
// chose the order: -1 (the run itself) orders by product code; 0, 1, 3, 5, 6
// and 7 order as their headings do (3 by the quotation's date); lines of
// equal keys stay in stored order.
ConsultaOrc historicoDoProduto(const CondicaoProduto& produto, int coluna = -1);

// Whether a heading click re-runs the product history (columns 2 and 4 do not).
bool colunaReordena(int coluna);

// The sums the product history's caption shows: the quantities and the
// quantities times unit prices of the same rows. Lines lacking either
// count as nothing.
struct TotaisHistoricoOrc {
    double quantidade = 0;
    double valor = 0;
};
TotaisHistoricoOrc totaisDoHistorico(data::Database& banco, const CondicaoProduto& produto);

// "Histórico de Orçamento do Produto - Quantidade de Produtos relacionados : "
// + the quantity + " - Total do Valor Orçado : " + the value as currency.
QString legendaDoHistorico(const TotaisHistoricoOrc& totais);

// Per employee (kind 4) or per store (kind 5): one row for every employee
// or store on record, whether or not it quoted, with Código, Nome, TotalC
// (the sum of Total of its quotations dated from `inicio` to `fim`, both
// included) and F2 (the sum of the quantities of those quotations' lines);
// both Null when there is none. In code order.
ConsultaOrc porFuncionarioOuLoja(int tipo, const QDate& inicio, const QDate& fim);

// A period box's text as a date: nothing when it is blank or no valid date.
std::optional<QDate> dataDaCaixa(const QString& texto);

} // namespace reports
