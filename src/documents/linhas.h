#pragma once

#include "platform/data/convert.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace data { class Database; }

namespace documentos {

// One line of a sale or a quotation as it is stored (CatVendaProd,
// CatOrcaProd). `linha` is its position from the top, 1 first. The
// conversion state (status, sold quantity and date) is written only when
// given: a sale's lines leave it empty.
struct LinhaDocumento {
    int linha = 0;
    QString codProd;
    double quantidade = 0;
    double precoUnitario = 0;
    std::optional<QString> status;
    std::optional<double> quantBaixada;
    std::optional<QDate> dataBaixada;
};

// Deletes every line of document `numero` from `tabela` (CatVendaProd,
// CatOrcaProd).
void Apaga_Itens(data::Database& db, const QString& tabela, long numero);
void Apaga_Itens_Venda(data::Database& db, long numero);

// Adds the lines of document `numero` to `tabela`.
void Grava_Linhas(data::Database& db, const QString& tabela, long numero, const std::vector<LinhaDocumento>& linhas);

// The codes among `codigos` whose product (CatItem) no longer exists, in
// their order; a code given twice is answered twice.
QStringList produtosAusentes(data::Database& db, const QStringList& codigos);

// Moves the stock of product `codProd` in store `codLoja` by `quantidade`
// (negative lowers it). A missing stock row is added with Minimo 0 and
// Atual = `quantidade` when `criaSeFaltar`; otherwise nothing changes.
// Answers whether a row was moved or added.
bool MoveEstoque(data::Database& db, const QString& codProd, long codLoja, double quantidade, bool criaSeFaltar);

// The message for a product another workstation deleted while it stood in
// a sale, naming its description.
QString mensagemItemExcluido(const QString& descricao);

// Writes the lines of a new sale (numbered from 1 in their order) and moves
// the stock of each in store `codLoja`: down for a sale (`vd` "V"), up for a
// return. Every product must exist (see produtosAusentes).
void Grava_Itens_Venda(data::Database& db, long numero, const std::vector<LinhaDocumento>& linhas, long codLoja,
                       const QString& vd);

// A quantity or a rate as a field of type Single holds it: the decimal it
// was written as (2,3 stays 2,3; see data::singleAsDecimal).
inline double comoSingle(double v) { return data::singleAsDecimal(v); }

// Whether a line's quantity field keeps `quantidade` as it was typed:
// 1234,5678 and 16777217 it would keep as 1234,5677 and 16777216.
inline bool quantidadeCabe(double quantidade) { return comoSingle(quantidade) == quantidade; }

} // namespace documentos
