#pragma once

// The stored side of the receivables window: numbering, entry, alteration,
// deletion, settlement and reversal of one receivable of CatContasPR, each
// written all or nothing (with its cash-book row where it has one), waiting
// a bounded time for other workstations (data::runAtomically).
//
// Every change but the entry acts on a receivable as the window last read it
// (a Retrato): when another workstation deleted it meanwhile the change
// fails with 3167, when it changed it meanwhile with 3197, and nothing is
// written, so nobody's work is overwritten unseen.

#include "platform/data/value.h"

#include <QDate>
#include <QString>
#include <optional>

namespace data { class Database; }

namespace finance {

// The receivables the window lists, in its order (due date, then customer).
inline constexpr const char16_t* kTabela = u"CatContasPR";
inline constexpr const char16_t* kSoReceber = u"PagRec = 'R'";
inline constexpr const char16_t* kOrdem = u"Vencimento, CodPessoa";

// What the clerk types for a receivable (the seven fields the window edits).
struct DadosConta {
    long CodPessoa = 0;   // 0: no customer
    QDate Vencimento;
    double Valor = 0;
    QDate Emissao;
    QString FormaPgto = QStringLiteral(" ");
    QString Documento = QStringLiteral(" ");
    QString Descricao = QStringLiteral(" ");
};

// A receivable as read: every field of the row (but ImpBoleto), by name.
class Retrato {
public:
    Retrato() = default;
    explicit Retrato(data::Values valores) : valores_(std::move(valores)) {}
    data::Value operator[](QStringView campo) const;
    double codigo() const;
    bool pago() const;   // Pago is "S"
    bool operator==(const Retrato&) const = default;

private:
    data::Values valores_;
};

// The receivable (or payable) numbered `codigo`, as stored now.
std::optional<Retrato> leConta(data::Database& db, double codigo);

// The number a new receivable takes: the highest Código of the whole table
// (receivables and payables alike) plus 1; 1 for an empty table.
double ProximoCodigo(data::Database& db);

// Stores a receivable entered by hand (Status "A", one instalment of one,
// store 1, open) under the next number; a number taken meanwhile by another
// workstation (3022) makes it take the next one. Answers its number.
double IncluiConta(data::Database& db, const DadosConta& dados);

// Writes the seven edited fields onto the receivable `lida`; its origin
// (Status, CodOriginal, instalment, store, cheque) stays as it was, so a
// sale's instalment remains its sale's.
void AlteraConta(data::Database& db, const Retrato& lida, const DadosConta& dados);

// Deletes the receivable `lida` and, when its CodCaixa is set, the
// cash-book rows of that code, together.
void ExcluiConta(data::Database& db, const Retrato& lida);

// Settles `lida` on `data`: Pago "S", Dtpgto, Caixa "N"; CodCaixa stays and
// no cash-book row is written.
void BaixaConta(data::Database& db, const Retrato& lida, const QDate& data);

// Reopens the settled `lida`: the first cash-book row of its CodCaixa (when
// set) is deleted, the others of that code stay; then Pago "N", Dtpgto and
// CodCaixa empty, Caixa " ".
void EstornaConta(data::Database& db, const Retrato& lida);

} // namespace finance
