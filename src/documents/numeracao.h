#pragma once

#include <QString>

namespace data { class Database; }

namespace documentos {

// The highest number a sale or a quotation may take (eight digits).
inline constexpr long kMaiorNumero = 99999999;

// The refusal a save or reservation stops with: nothing has been written
// (the all-or-nothing unit it ran in has been rolled back), and `texto` is
// shown to the user as a warning; `motivo` says which refusal it is, for
// the caller that answers some of them in a way of its own.
struct Recusa {
    enum class Motivo { Outra, OrcamentoAlterado, NenhumaBaixa };
    QString texto;
    Motivo motivo = Motivo::Outra;
};

// Reserves a document number in `tabela` (CatVenda, CatOrca: a table whose
// primary key is the Long field Documento) by adding a placeholder row that
// holds only that number. Starts from `proposto` and moves on to the next
// number while the number is taken (also when another workstation stores it
// first: duplicate key). Answers the number reserved.
//
// Runs inside the caller's all-or-nothing unit, so a save that fails later
// takes the placeholder away with everything else. Past kMaiorNumero it
// throws Recusa{mensagemLimite}, with nothing added.
long PegaNumero(data::Database& db, const QString& tabela, long proposto, const QString& mensagemLimite);

// The message shown when every sale number has been used.
QString mensagemLimiteVendas();

// PegaNumero on CatVenda.
long PegaNumVenda(data::Database& db, long proposto);

// The number as the window shows it: "0000000#".
QString formataNumero(long numero);

} // namespace documentos
