#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace data { class Database; }

// The product register's records without its window: what the boxes hold,
// the field checks of a save, the save itself, the code change, the
// deletion, the free code and the supplier lookups. Every write here is one
// all-or-nothing unit; every value travels as a bound parameter.
namespace registers {

// The 27 states of the per-state ICMS list, in its order ("AC" ... "TO").
const QStringList& siglasEstados();
// What a state without a rate of its own shows and holds.
QString textoPadrao();   // "Padrão"
// The 29 entries of "Tributo do ICMS para Cupom Fiscal".
const QStringList& itensICMSCF();
// The 3 entries of "Procedência".
const QStringList& itensProcedencia();

// The entry boxes of the register as texts, ticks and list positions.
struct CamposProduto {
    QString Codigo, CodigoOriginal, Descricao;
    QString Unidade, Tamanho, Peso, Localizacao, LucroPret, BaseICMS;
    QString PrecoLista, PrecoCompra, PrecoVenda, LucroBruto, PrecoVenda2, PrecoVenda3;
    QString IPI, CLFiscal, SituTribu, CodFornec, TxtNCM;
    bool Produto = true;
    bool ICMS = false;
    bool Bloqueado = false;
    int ICMSCF = 0;
    int Procedencia = 0;
    QStringList Estados;   // 27 entries: a rate ("018,00") or "Padrão"
};

// The boxes, numbered as the window keeps the one that had the focus.
enum class Campo {
    Nenhum = 0, Codigo = 1, CodigoOriginal, Descricao, Unidade, Tamanho, Peso, Localizacao,
    LucroPret, BaseICMS, PrecoLista, PrecoCompra, PrecoVenda, LucroBruto, PrecoVenda2, PrecoVenda3,
    IPI, CLFiscal, SituTribu, TxtNCM,
};

// 1 while a new product is entered, 2 while one is altered.
inline constexpr int OperacaoNovo = 1;
inline constexpr int OperacaoAlteracao = 2;

// A refused field: its box and its message.
struct CampoRecusado {
    Campo campo = Campo::Nenhum;
    QString mensagem;
};

// The code check: empty (blanks only), a code already stored for another
// product, or, for a new product, a code that invoice data names.
std::optional<CampoRecusado> VerificaCodigo(data::Database& db, const QString& codigo, int operacao,
                                            const QString& codProdAtual);
// The description check: empty, or the description of another product (an
// alteration keeps its own, compared in capitals without trailing blanks).
std::optional<CampoRecusado> VerificaDescricao(data::Database& db, const QString& descricao, int operacao,
                                               const QString& descricaoCarregada);

// The 16 checks of a save, in their order; the first refusal ends them.
// Passing checks rewrite their boxes in `c` (display formats, one blank in
// optional texts, the margin pair recomputed). `guardados` holds the boxes
// as the stored product showed them (empty for a new one): a price box
// still showing its stored figure passes, and a refused one gets it back.
std::optional<CampoRecusado> Verifica_Campos(data::Database& db, CamposProduto& c, int operacao,
                                             const QString& codProdAtual, const QString& descricaoCarregada,
                                             const CamposProduto& guardados = CamposProduto{});

enum class Gravacao { Gravado, ProdutoExcluido, Desistiu };

// Stores the checked boxes: a new product with its store-1 stock row, or
// the alteration of the product whose code is c.Codigo, and the product's
// per-state rates, all or nothing. ProdutoExcluido: the product to alter is
// gone (nothing written). Desistiu: the user answered No to the lock
// question. A code stored meanwhile by another workstation throws 3022.
Gravacao GravaProduto(data::Database& db, const CamposProduto& c, int operacao);

// What the lock question of the register's writes says first.
QString avisoItemBloqueado();   // "Item sendo atualizado por outro Usuário !"

// The per-state entries of a stored product, in the order of the list.
QStringList CarregaEstados(data::Database& db, const QString& codigo);

// --- Codes ---

// The lowest 13-digit numeric code that no product holds and no invoice
// data names ("0000000000001" ...), or nothing when every code up to
// 9999999999999 is taken.
std::optional<QString> CodigoLivre(data::Database& db);
QString mensagemSemCodigoLivre();

// The tables and fields that hold a product code, in the order the code
// change renames them.
struct CampoDeCodigo {
    QString tabela;
    QString campo;
};
const std::vector<CampoDeCodigo>& camposDeCodigo();

enum class Troca { Trocado, CodigoJaExiste, CodigoEmNotaFiscal, ProdutoExcluido, Desistiu };

// Gives the product `atual` (the code as stored) the code `novo` in every
// table of camposDeCodigo(), all or nothing: CodigoJaExiste when `novo` is
// in use, CodigoEmNotaFiscal when invoice data names `novo`, ProdutoExcluido
// when no product has `atual` (nothing changed).
// `aposComando` (tests) runs after each statement with its order (1-8).
Troca TrocaCodigo(data::Database& db, const QString& atual, const QString& novo,
                  const std::function<void(int)>& aposComando = {});

// --- Deletion ---

// Purchase orders with open lines (Status other than "B*") for the product,
// one entry per line.
QList<long> PedidosDeCompraAbertos(data::Database& db, const QString& codigo);
// The list of orders as the deletion question shows it: a blank, then five
// numbers "0000000#" to a line, at most 14, then points.
QString ListaDePedidos(const QList<long>& pedidos);
// True when a store holds stock of the product (Atual other than 0).
bool TemEstoque(data::Database& db, const QString& codigo);

// True when items of printed invoices (CatProdNF) name the code. The tax
// files describe those items from the product's record, so such a product
// is never deleted and its code never given to another product.
bool ProdutoEmNotaFiscal(data::Database& db, const QString& codigo);
QString mensagemProdutoEmNotaFiscal();
QString mensagemCodigoProdutoEmNotaFiscal();

enum class Exclusao { Apagado, JaExcluido, Bloqueado, EmNotaFiscal };

// Deletes the product's stock rows, per-state rates and record, all or
// nothing. JaExcluido: the record was gone (its rows are removed all the
// same). Bloqueado: other workstations held the file past the wait
// (nothing deleted). EmNotaFiscal: invoice items name the product (nothing
// deleted).
Exclusao ApagaProduto(data::Database& db, const QString& codigo);

// --- Supplier ---

struct Fornecedor {
    bool achado = false;
    bool bloqueado = false;
    long codigo = 0;
    QString nome;
};
// A supplier ("F", else "A") by code or by exact name.
Fornecedor FornecedorPorCodigo(data::Database& db, long codigo);
Fornecedor FornecedorPorNome(data::Database& db, const QString& nome);

} // namespace registers
