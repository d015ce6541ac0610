#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace data { class Database; }

// A quotation as the quotation window holds it, and its storage: number
// reservation, loading, saving and deleting (each save and each deletion is
// one all-or-nothing unit run by the caller), and the arithmetic of its
// totals and prices. Nothing here knows the window.
namespace quotes {

// One line of the item grid, top row first.
struct LinhaOrcamento {
    QString status = QStringLiteral("N*");   // "N*" not sold, "P*" partly sold, "B*" wholly sold
    QString codProd;
    QString descricao;
    double quantidade = 0;
    double quantBaixada = 0;                 // quantity already sold
    double preco = 0;                        // unit price
    QString dataBaixada;                     // "dd/mm/yyyy", empty when never sold
    int linhaGravada = 0;                    // its Linha when it was loaded; 0 for a line typed now
    double subTotal() const;                 // quantity × price, in cents
};

struct Orcamento {
    long numero = 0;
    long codCli = 0;                         // 0: no customer
    long codLoja = 1;
    long codFuncionario = 0;
    QString qualPreco = QStringLiteral("1");
    QDate dtPedido;
    double percAcres = 0, percDesc = 0;
    double total = 0;
    std::vector<LinhaOrcamento> linhas;
    std::vector<LinhaOrcamento> lidas;       // the lines as they were loaded, none for a new one
};

// The highest quotation number.
inline constexpr long kMaiorOrcamento = 99999999;

// "O Cadastro alcançou o Limite de 999999999 Pedidos"
QString mensagemLimiteOrcamentos();

// The first number not used by a quotation, or none when every number up
// to the limit is taken.
std::optional<long> Verifica_Cod_Livre(data::Database& db);

// The number proposed for a new quotation: the highest plus one, or the
// first free number when the table is empty or the highest is the limit.
std::optional<long> numeroProposto(data::Database& db);

// Reserves number `proposto`, or the next free one, with a placeholder row
// in CatOrca; inside the caller's unit.
long PegaNumOrc(data::Database& db, long proposto);

// Reads quotation `numero` with its lines (grid order: Linha 1 first).
std::optional<Orcamento> carregaOrcamento(data::Database& db, long numero);

// Thrown by gravaOrcamento when the altered quotation is no longer stored.
struct OrcamentoApagado : std::runtime_error {
    OrcamentoApagado() : std::runtime_error("quotation deleted") {}
};

// Thrown by gravaOrcamento when another workstation sold part of a line
// since it was loaded and the line was changed or deleted here.
struct OrcamentoAlterado : std::runtime_error {
    OrcamentoAlterado() : std::runtime_error("quotation line sold meanwhile") {}
};
QString mensagemOrcamentoAlterado();   // "Este Orçamento foi alterado/baixado por outro Usuário !"

// Writes quotation `o`, inside the caller's unit. A new one (`novo`) takes
// its number through PegaNumOrc (o.numero is updated) and gets Histórico
// " "; an altered one must still be stored (else OrcamentoApagado). Its
// lines are rewritten numbered from 1 in grid order; each line loaded from
// the database keeps the conversion state (status, quantity sold, date of
// sale) stored now, so a conversion made meanwhile by another workstation
// is kept, provided the line so sold is still here as it was loaded
// (product, quantity, price); else nothing is written and
// OrcamentoAlterado is thrown. Lines whose product no longer exists are
// dropped from `o`, with one message each in `avisos`, and the total is
// worked out again from the remaining lines and the percentages. The total
// is stored in cents.
void gravaOrcamento(data::Database& db, Orcamento& o, bool novo, QStringList& avisos);

// Deletes quotation `numero` and its lines, inside the caller's unit.
// Answers false when the header was already gone.
bool apagaOrcamento(data::Database& db, long numero);

// The clean-up after a store or an employee was deleted, inside the
// caller's unit: every quotation of store `codLoja` is deleted with its
// lines; every quotation of employee `de` passes to employee `para`.
// Answer how many quotations changed.
int excluiOrcamentosDaLoja(data::Database& db, long codLoja);
int passaOrcamentosDoFuncionario(data::Database& db, long de, long para);

// The message for a line whose product was deleted.
QString mensagemItemExcluido(const QString& codigo);

// --- Totals ---

// The sum of the lines' sub-totals, each rounded to cents.
double somaItens(const std::vector<LinhaOrcamento>& linhas);

// Surcharge and discount, as amounts and percentages, and the total.
struct Totais {
    double acrescimo = 0, percAcres = 0;
    double desconto = 0, percDesc = 0;
    double total = 0;
};
// A surcharge percentage on `soma` (the discount is cleared).
Totais porPercAcres(double soma, double percentual);
// A discount percentage; none above 100 %.
std::optional<Totais> porPercDesc(double soma, double percentual);
// A discount amount; none above the sum, none on an empty sum.
std::optional<Totais> porDesconto(double soma, double valor);
// A surcharge amount; none on an empty sum.
std::optional<Totais> porAcrescimo(double soma, double valor);
// A typed total, split into a discount (below the sum, compared in cents)
// or a surcharge; none on an empty sum.
std::optional<Totais> porTotal(double soma, double total);
// A stored quotation: its percentages as stored, its stored total, and as
// amounts what lies between that total and the items' sum `soma`.
Totais totaisGravados(double soma, double percAcres, double percDesc, double total);

// --- Look-ups of the header and of the item panel ---

// A ficha that may be a quotation's customer ("C", else "A"), found by
// code or by the whole name (case and accents ignored).
struct Cliente {
    long codigo = 0;
    QString nome;
    bool bloqueado = false;
};
std::optional<Cliente> clientePorCodigo(data::Database& db, long codigo);
std::optional<Cliente> clientePorNome(data::Database& db, const QString& nome);

// A product or service of CatItem, found by its exact code or by its whole
// description (case and accents ignored; the first in code order).
struct Produto {
    QString codigo;
    QString descricao;
    QString tipo;                 // "P" a product, anything else a service
    bool bloqueado = false;
    double precoVenda[3] = {};    // PreçoVenda1..3
    double precoCompra = 0;
    bool servico() const { return tipo != QStringLiteral("P"); }
    // The price of list `lista` (1, 2, anything else 3).
    double precoDaLista(int lista) const;
};
std::optional<Produto> produtoPorCodigo(data::Database& db, const QString& codigo);
std::optional<Produto> produtoPorDescricao(data::Database& db, const QString& descricao);
// Whether CatItem holds any row at all.
bool haProdutos(data::Database& db);

// What the panel's "Disponível" box shows for `p` in store `codLoja`:
// "Serviço" for a service, else the stock on hand ("0" without a row).
QString disponivel(data::Database& db, const Produto& p, long codLoja);

// Whether a quantity is refused by the stock shown in "Disponível":
// a product (not "Serviço") whose stock is below the quantity, unless
// negative stock is allowed.
bool quantidadeRecusada(const QString& disp, double quantidade, bool estoqueNegativo);

// Writes a new price for list `lista` into product `codigo`, in cents; for
// list 1 the gross margin over the purchase price follows. Inside the caller's unit.
// Answers false when the product is no longer on record.
bool gravaPrecoDaLista(data::Database& db, const QString& codigo, int lista, double preco);

// --- Prices ---

// A typed unit price, in cents as the line and the register keep it
// (1,005 is 1,01): a number above 0 and at most app::kMaiorPreco, written as the
// box's keys let it be typed (no sign, no exponent) or in the money form
// the window shows.
std::optional<double> precoValido(const QString& texto);
// The margin of a sale price over the purchase price, in percent; 0 when
// there is no purchase price.
double lucroBruto(double precoVenda, double precoCompra);

} // namespace quotes
