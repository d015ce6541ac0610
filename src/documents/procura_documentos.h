#pragma once

#include "app/procura.h"

#include <QString>
#include <optional>

// The search statements shared by the sale and quotation windows, over a
// document table (CatVenda or CatOrca: Documento, CodCli, CodLoja,
// CodFuncionario, DtPedido, Total). Typed text is always a bound value,
// never SQL text; the table name is the caller's constant.
namespace documentos {

// What a search compares with the typed text.
enum class ChaveDocumento { Numero, Cliente, Loja, Funcionario };

// The text of a number bound read as a document number, or none when it is
// not a whole number.
std::optional<qint64> numeroDeDocumento(const QString& texto);

// The number of the first document at or after the text of a name key
// (customer and store: the first name at or after it and that name's
// lowest-numbered document; employee: the lowest-numbered document of any
// nickname at or after it). One column, Documento.
app::Procura primeiroPorNome(const QString& tabela, ChaveDocumento chave, const QString& texto);

// The six columns a range search lists: NDocumento, store Nome, customer
// Nome, DtPedido, Total, uApelido, each joined with a left join (a gone
// customer, store or employee leaves its cell Null). No WHERE, no ORDER BY.
QString selecaoDeDocumentos(const QString& tabela);

// Adds to `p` the condition of a range of key `chave` between `inicio` and
// `fim`, the upper name bound taking every name that begins with it. False
// (and `p` unchanged) when a number bound is not a whole number.
bool filtraFaixa(const QString& tabela, ChaveDocumento chave, const QString& inicio, const QString& fim,
                 app::Procura& p);

// The field of a key: "<tabela>.Documento", "CatFicha.Nome", "CatLoja.Nome",
// "CatTecnico.uApelido".
QString campoDaChave(const QString& tabela, ChaveDocumento chave);

// The field listed in column 0 to 5 of selecaoDeDocumentos.
QString campoDaColuna(const QString& tabela, int coluna);

} // namespace documentos
