#pragma once

#include "platform/data/database.h"
#include "sales/orcamento_baixa.h"
#include "sales/parcelas.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace data { class Database; }

namespace sales {

// One item row of the sale grid (ListaItens), from the top.
struct ItemVenda {
    QString codigo;
    QString descricao;
    double quantidade = 0;
    double precoUnitario = 0;
};

// What the sale window holds when the user saves: the header as its boxes
// show it, the items, and for a conversion the quotation and its grid.
struct VendaTela {
    int modo = 1;                 // ModoTela: 1 new sale, 3 conversion
    QString documento;            // Documento: the number proposed
    long codLoja = 1;             // CodLojaVenda
    long codFuncionario = 0;      // CodFuncVenda
    QString codCli;               // CodCli, empty for none
    QString dtPedido;             // DtPedido, "dd/mm/yyyy"
    QString qualPreco = QStringLiteral("1");
    double percAcres = 0;
    double percDesc = 0;
    double total = 0;             // TotalCompra, settled
    QString codVenda;             // CodVendaAtual
    QString nomeLoja;             // the text of Loja
    std::vector<ItemVenda> itens;           // new sale
    long orcamentoOrigem = 0;               // conversion
    std::vector<ItemOrcamento> itensOrc;    // conversion
};

// The sale code fields the save reads (CatCodVenda).
struct CodigoVenda {
    bool existe = false;
    QString vd;             // CVV_D
    int qtdeParcelas = 0;   // CVQtdeParcelas
    QStringList planos;     // CVParcela1 .. CVParcela<qtdeParcelas>
    QString confirma;       // CVConfirma
    QString caixa;          // CVCaixa
};
CodigoVenda leCodigoVenda(data::Database& db, const QString& codVenda);

// Messages of the save.
QString mensagemSemProdutos();        // "Não existem produtos vendidos !"
QString perguntaConfirmaBaixa();      // "Confirma a baixa do Orçamento ?"
QString mensagemCodigoVendaAusente(); // the sale code is no longer on record
QString mensagemDataInvalida();       // "Data Inválida"

// Products of the grid that another workstation deleted before the save:
// nothing was written; the window drops these rows and the user saves
// again.
struct ItensExcluidos {
    std::vector<int> indices;   // positions in VendaTela::itens, ascending
};

// Writes a whole sale as one unit, inside the caller's transaction: the
// number (reserved from the proposal), the lines and their stock (a new
// sale) or the conversion write-back, the header, and the receivables of
// `parcelas` with their cash-book flags `caixa`. Throws Recusa (nothing
// must be kept), ItensExcluidos, or the database's error. Answers the
// number under which the sale was stored; `avisos` receives the messages to
// show once it is stored.
long gravaVenda(data::Database& db, const VendaTela& venda, const CodigoVenda& codigo,
                const std::vector<Parcela>& parcelas, const QStringList& caixa, QStringList& avisos);

// How a save ends, for the window to follow (the endings of the save).
enum class FimSalvar {
    SemItens,        // "Não existem produtos vendidos !" shown: the window runs Limpar
    Recusada,        // a message was shown, nothing written: the entry stays as it is
    ItensRemovidos,  // deleted products reported and removed from `venda.itens`: the entry stays
    Desistiu,        // other workstations held the file and the user gave up: nothing written
    Venda,           // sale stored, no instalments; then the offers
    Devolucao,       // return stored; no offers
    ConversaoNao,    // the conversion was not confirmed
    OrcamentoAlterado, // the quotation changed on another workstation; nothing written
    NadaBaixado,     // no line sold; back to the sale shown before
    Conversao,       // conversion stored, no instalments; then the offers
    JaGravada,       // a conversion already stored: only show it
    Painel,          // the instalment panel opens; nothing written yet
    Postada,         // sale and instalments stored (the posting); then the offers
};

// The save of the sale window and its instalment panel, kept apart from
// the window's controls. The window fills `venda` (and, on the panel,
// `parcelas`), calls Salvar and BotOk, and follows the ending answered.
// Every write is one all-or-nothing unit (app::gravaTudoOuNada): a failure
// leaves the database as it was and the window where the user can retry.
// Messages and questions go through ui::msgBox.
class GravacaoVenda {
public:
    explicit GravacaoVenda(data::Database db);

    VendaTela venda;
    CodigoVenda codigo;
    std::vector<Parcela> parcelas;   // ParcVencimento .. ParcLoja
    int ParcelaAtual = 0;
    bool TemParcelas = false;
    QString OrigemItens = QStringLiteral("A");
    int HouveBaixa = 0;
    long numeroGravado = 0;
    // After ItensRemovidos: the positions (in the items as they were, in
    // ascending order) of the rows dropped from `venda.itens`.
    std::vector<int> removidos;
    // After BotOk refused an instalment: which one and which control.
    std::optional<ErroParcela> erroParcela;

    FimSalvar Salvar();
    // The posting: writes the sale with its instalments. While the answer
    // is Painel the panel stays open (erroParcela says why).
    FimSalvar BotOk();
    int UltimaParcela() const { return int(parcelas.size()) - 1; }

    // Paging of the panel, without wrap-around.
    void BotAvanca();
    void BotRetro();
    QString contador() const;   // Label4: "2 / 3"

private:
    FimSalvar grava(FimSalvar fim);
    data::Database db_;
    QStringList caixa_;
};

// The offers after a save, in order: the invoice (by NFImprimeAposVenda:
// "S" at once, "O" after "Deseja imprimir a N.F. ?"), then the receipt (by
// VNFComp: "I" at once, "O" after "Confirma impressão do Comprovante de
// Venda ?").
void Oferece_NF_Comprovante(const std::function<void()>& abreNotaFiscal,
                            const std::function<void()>& imprimeComprovante);

// --- Reversal ---

enum class FimEstorno {
    NaoFeito,    // refused or not confirmed: nothing changed, the window stays
    Estornada,   // "Venda Estornada com Sucesso !": the window reloads
    JaApagada,   // "Venda Estornada por Outro Usuário !": the window reloads
};

// Undoes sale `numero` in one unit, inside the caller's transaction:
// receivables (Status "V") and cash-book rows (Natureza "V"), the marks of
// the quotation it came from, its stock (in its own store), its lines and
// its header. Throws Recusa when the sale cannot be reversed here (a
// fiscal-coupon sale, a sale code no longer on record). Answers false when
// the sale is already gone.
bool estornaVenda(data::Database& db, long numero);

// The reversal command: right 49, the empty register, the fiscal-coupon
// marker `cfVisivel`, the confirmation, then estornaVenda with its
// messages.
FimEstorno Estornar(data::Database& db, const QString& documento, bool registroVazio, bool cfVisivel);

// --- Start of the write-off of quotations ---

enum class FimBaixarOr {
    NaoIniciada,      // refused (right 50, no quotation, no sale code): the window stays
    SemOrcamentos,    // "Não existem Orçamentos a serem baixados !": the window runs Limpar
    Lista,            // mode 3: the window shows the list of open quotations
};
FimBaixarOr BaixarOr(data::Database& db);

} // namespace sales
