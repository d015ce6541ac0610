#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace data { class Database; class Recordset; }

namespace sales {

// One line of the conversion grid (ListaItensOrc): quotation line `linha`
// (its position, 1 first), the user's mark ("B" sell all that is pending,
// "P" sell part, "N" do not sell), what is still pending and what this sale
// takes.
struct ItemOrcamento {
    int linha = 0;
    QString marca = QStringLiteral("B");
    QString codigo;
    QString descricao;
    double pendente = 0;
    double vendida = 0;
    double precoUnitario = 0;
    QString dataBaixada = QStringLiteral(" ");
    double subTotal() const;   // unit price × Vendida, in cents
};

// --- The list of open quotations (ListaOrçamento) ---

// The statement of the list: one row per quotation with a line not wholly
// sold, with its store, customer, date, total and employee. `coluna` -1
// orders by number, newest first (as the list opens); 0 to 5 order by the
// column whose heading was clicked.
QString sqlOrcamentosAbertos(int coluna = -1);
data::Recordset orcamentosAbertos(data::Database& db, int coluna = -1);

// The list's columns: captions, widths in twips and number formats.
struct ColunaLista {
    QString titulo;
    int largura;
    QString formato;
};
const std::vector<ColunaLista>& colunasOrcamentosAbertos();

// --- Loading a quotation (Carrega_Orcamento) ---

struct OrcamentoCarregado {
    bool encontrado = false;
    long numero = 0;
    QString codCli;           // "0000#", empty for none
    QString nomeCli;          // the customer's name, "Apagado" when gone
    long codLoja = 0;
    long codFuncionario = 0;
    QString qualPreco;
    QDate dtPedido;           // today: a conversion is sold on the day it is made
    double percAcres = 0, percDesc = 0;
    double somaItens = 0, acrescimo = 0, desconto = 0, total = 0;
    std::vector<ItemOrcamento> itens;
};

// Reads quotation `numero` with its lines, every line marked "B" with its
// pending quantity, and the totals as the window starts them: the
// quotation's surcharge (or, without one, its discount) applied to the sum.
OrcamentoCarregado Carrega_Orcamento(data::Database& db, long numero, const QDate& hoje);
QString mensagemOrcamentoExcluido();   // "Orçamento excluído por outro usuário !"

// --- Marking the lines ---

// The totals after a line changed: surcharge and discount dropped, the
// total is the sum of the sub-totals.
double Soma_Orcamento(const std::vector<ItemOrcamento>& itens);

enum class Marcacao {
    Marcou,           // B or N applied (or B on a line already B): the cursor moves on
    PedeQuantidade,   // P: Vendida cleared, the quantity box opens
    Outra,            // any other key: the cursor goes to line 1
};
// A key typed on a line of the grid (B, P, N in either case).
Marcacao marcaLinha(ItemOrcamento& item, QChar tecla);

// The quantity typed for a line marked P, accepted with Enter or Tab.
struct QuantidadeDigitada {
    bool aceita = false;       // false: the box is reset to "0" and keeps the focus
    QString aviso;             // warning shown when refused
    QStringList informacoes;   // information shown when accepted
    QString textoCaixa;        // what the box shows afterwards
};
QuantidadeDigitada QuantABaixar(ItemOrcamento& item, const QString& texto);

// --- Checking and writing the conversion ---

// True when every line of the grid still has its product in quotation
// `orcamento` (CatOrcaProd, by product and quotation).
bool Confere_Orcamento(data::Database& db, long orcamento, const std::vector<ItemOrcamento>& itens);

// The two-line warning shown when the quotation changed meanwhile.
QString mensagemOrcamentoAlterado();
// Shown when no line of the grid is sold.
QString mensagemNenhumaBaixa();
// Shown when a sold line's quotation line is not found.
QString mensagemItemNaoLocalizado();

// True when at least one line is marked B or P with a quantity to sell.
bool haBaixa(const std::vector<ItemOrcamento>& itens);

// Writes the conversion into sale `numero`: one sale line per sold grid
// line (numbered 1, 2, … without gaps), the quotation line's sold quantity,
// status and date, and the stock of store `codLoja` lowered. The sold
// quantity is read again here: selling more than is still open (another
// workstation converted the line meanwhile) throws
// Recusa{mensagemOrcamentoAlterado(), Recusa::Motivo::OrcamentoAlterado}. Answers the number of lines written;
// `avisos` receives a message per quotation line not found.
int Grava_Baixa_Orcamento(data::Database& db, long numero, long orcamento, const std::vector<ItemOrcamento>& itens,
                          long codLoja, const QDate& dtPedido, QStringList& avisos);

} // namespace sales
