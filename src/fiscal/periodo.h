#pragma once

#include "fiscal/arquivo_fiscal.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"
#include "platform/data/value.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace data { class Database; }

namespace fiscal {

// One page of the period walk: the rows of its source (alias "d")
// that lie after the row of date `deData` and row id `deLinha`, up to and
// including the row of `ateData` and `ateLinha`, in the walk's order; the
// issue date of its first row; and each row's place in the page.
struct Pagina {
    data::Value deData, ateData, primeiraData;
    qint64 deLinha = 0, ateLinha = 0;
    // The page holds every row of each issue date it holds (it starts and
    // ends between two dates): its rows are those issued from its first
    // row's date to ateData, which a read finds without looking at row ids.
    bool inteira = false;
    QHash<qint64, int> lugar;   // by "d.rowid"
};

// Where a period walk reads its invoices: the rows of `tabela` (alias "d",
// with an indexed issue date "Emissão") that hold `filtro` (a condition on
// "d" alone; empty for every row), with the tables `juncoes` joins for the
// walk's columns.
struct FonteDoPeriodo {
    QString tabela;
    QString juncoes;
    QString filtro;
};

// Walks the rows of `fonte` (alias "d") issued from `inicio` to `fim`, both
// included, in order of issue date and, on one date, in the order the rows
// were stored; a page of rows at a time, so that memory stays flat and no
// statement stays open between pages. `porPagina` is told of each page
// before its rows; each row is then handed to `porLinha` with the columns
// "d.rowid", "d.Emissão" and then `colunas` (a select list over "d" and the
// tables the source joins), by position from 0; `fimDaPagina` (when given)
// is told when the page's rows are done, to end the reads that went with
// them before the walk reads on. Dates are bound as dates.
void PercorrePeriodo(data::Database& db, const FonteDoPeriodo& fonte, const QString& colunas, const QDate& inicio,
                     const QDate& fim, const std::function<void(const Pagina&)>& porPagina,
                     const std::function<void(const data::Recordset&)>& porLinha,
                     const std::function<void()>& fimDaPagina = {});

// The printed invoices that keep what they were, one row per number.
FonteDoPeriodo FonteNotasImpressas();

// Before the files of `inicio` to `fim` (both included) are written: every
// number of the fiscal register without a kept invoice whose sale's invoice
// data fall in the period, and every item of the period's kept invoices
// without its kept figures or texts (as another workstation's earlier
// program records a printing), is kept first, the way the upgrade keeps
// them (db::GuardaNotasAnteriores); a number still not kept whole refuses
// the file (Cancelamento) with the numbers named, so that no file leaves a
// printed invoice or item out or writes it blank.
void GuardaNotasDoPeriodo(data::Database& db, const QDate& inicio, const QDate& fim);

// An item of a kept invoice (alias "p", of CatProdNF) that lacks its kept
// figures, texts or product code, as another workstation's earlier program
// records it; an item the upgrade marked as left out of the files lacks
// none of its texts.
inline const QString kItemPorGuardar =
    QStringLiteral("(p.VrLiquido IS NULL OR p.CodProdImpresso IS NULL "
                   "OR (p.ProcedenciaImpressa IS NULL AND p.ForaDosArquivos IS NULL))");

// A period's file refused because what it read changed under it: another
// workstation printed, or kept, invoices of the period while the file was
// being written.
class LeituraMudou : public Cancelamento {
public:
    using Cancelamento::Cancelamento;
};

// What a period's file read, looked at again before the file is put in
// place. The walk reads the file a page at a time, leaving it free between
// reads; another workstation may print meanwhile. Made as the walk begins;
// confere() refuses the file (LeituraMudou, naming the numbers) when a
// number of the period was not read whole: an item the walk met without its
// kept figures or texts (itemPorGuardar), a number without a kept invoice
// or with an item not kept as the walk ends, or an invoice kept while the
// walk read whose number was already in the fiscal register as it began.
class LeituraDoPeriodo {
public:
    LeituraDoPeriodo(data::Database& db, const QDate& inicio, const QDate& fim);
    void itemPorGuardar(const QString& numero);
    void confere();

private:
    data::Database& db_;
    QDate inicio_, fim_;
    qint64 ultimaNota_ = 0;     // the last kept invoice's row id as the walk began
    qint64 ultimoRegistro_ = 0; // the fiscal register's last row id then
    QStringList lidasIncompletas_;
};

// Writes a period's file with `gera` (given the period's LeituraDoPeriodo,
// whose confere() it calls before its file is put in place): the period's
// numbers are kept first (GuardaNotasDoPeriodo); a file refused because
// another workstation printed while it was written is written once more,
// and refused then with the numbers named.
template <class Gera>
auto GeraDoPeriodo(data::Database& db, const QDate& inicio, const QDate& fim, Gera&& gera)
{
    for (int vez = 0;; ++vez) {
        GuardaNotasDoPeriodo(db, inicio, fim);
        LeituraDoPeriodo leitura(db, inicio, fim);
        try {
            return gera(leitura);
        } catch (const LeituraMudou&) {
            if (vez > 0)
                throw;
        }
    }
}

// A statement over the invoices of a page: SELECT "d.rowid", then
// `chaves`, then `colunas`, FROM `origem` (the walk's source as "d" and
// what it joins), WHERE the page's condition and `filtro` (when not empty), in the
// walk's order and then that of `chaves`. `chaves` are the row ids that tell
// apart the rows of one invoice data row (at least one; tables joined
// with INNER JOIN, so that none is Null).
struct LeituraDaPagina {
    QStringList chaves;
    QString colunas;
    QString origem;
    QString filtro;
};

// A row of a LinhasDaPagina: its values by position from 0 ("d.rowid",
// the keys, then the columns), good until the next read of a page.
class LinhaDaPagina {
public:
    bool hasCurrent() const { return valores_ != nullptr; }
    const data::Value& valueRef(int i) const { return valores_[i]; }

private:
    friend class LinhasDaPagina;
    const data::Value* valores_ = nullptr;
};

// The rows of a LeituraDaPagina over one page, read whole by one statement
// when the page starts (so each invoice's rows are as they stood at one
// moment) and then gone through alongside the walk from memory: the file
// is free while the page's invoices are worked through.
class LinhasDaPagina {
public:
    // Reads a page's rows, in place of those of the page before.
    void abre(data::Database& db, const LeituraDaPagina& leitura, const Pagina& pagina);
    // Lets go of the rows before the page's end.
    void fecha()
    {
        linhas_ = 0;
        atual_ = 0;
    }

    // Moves on to the rows of the walk's row `linha` (and, with `chave`, to
    // those whose first key is `chave`), passing over the rows of the walk's
    // earlier rows and of rows the walk does not hold; true when the current
    // row is one of them.
    bool em(qint64 linha, std::optional<qint64> chave = std::nullopt);
    void proxima()
    {
        if (atual_ < linhas_)
            ++atual_;
    }
    LinhaDaPagina r() const
    {
        LinhaDaPagina l;
        if (atual_ < linhas_)
            l.valores_ = valores_.data() + atual_ * colunas_;
        return l;
    }

private:
    QHash<qint64, int> lugar_;        // the page's places, by "d.rowid"
    std::vector<data::Value> valores_;   // the rows read, a row's columns after another's
    size_t colunas_ = 0;
    size_t linhas_ = 0;
    size_t atual_ = 0;
};

// A date typed in a masked field ("dd/mm/yyyy"): the date, or an invalid
// date when the text is incomplete or no calendar date.
QDate LeData(const QString& texto);

} // namespace fiscal
