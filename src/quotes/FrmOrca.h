#pragma once

#include "platform/data/database.h"
#include "quotes/orcamento.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QPushButton;
class QRadioButton;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
namespace Ui { class FrmOrca; }
namespace ui { class KeyedToolBar; }

namespace quotes {

// The quotation window: browses the stored quotations, enters new ones,
// alters and deletes them. Modal; every command is on the keyboard.
class FrmOrca : public QDialog {
    Q_OBJECT
public:
    explicit FrmOrca(QWidget* pai = nullptr);
    ~FrmOrca() override;

    // Windows of other folders that the menu opens: "MenCons" (the
    // quotation queries) and "MenHist" (the history of a quotation). The
    // program sets them once; each gets the window to open over and the
    // number of the quotation shown, and a function that reads the
    // quotation shown again (for a window that may see it deleted). While
    // one is not set, its menu entry and toolbar button stay off. An empty
    // function takes it back.
    using Abridor = std::function<void(QWidget* pai, long documento, const std::function<void()>& recarrega)>;
    static void defineAbridor(const QString& menu, Abridor abridor);

    // --- Record commands ---
    void Novo();
    void Alterar();
    void Salvar();
    void Apagar();
    void Limpar();
    void Anterior();
    void Proximo();
    void Verifica_Cod_Livre();
    // The receipt of the quotation shown, on demand.
    void MenCompAvulso_Click();
    // Logs another user in; the quotation being entered is credited to him.
    void menAlteraUsu_Click();
    // Closes the window; nothing is asked or saved.
    void MenVolta_Click();
    // The queries (right 40), the history of the quotation shown (right 44)
    // and the quick search window (right 78).
    void MenCons_Click();
    void MenHist_Click();
    void MenBuscaRapida_Click();

    // --- Item commands ---
    // Opens the item panel to include lines ("Incluir Itens na Lista", F6).
    void BotIncProd_Click();
    // Opens the item panel on the current line ("Alterar Itens da Lista", F7).
    void BotAlProduto_Click();
    // Deletes the current line after a question ("Excluir Itens da Lista", F4).
    void BotExclui_Click();
    // The two above from their keys and buttons: the box the focus is in
    // is entered first.
    void MenIncLista_Click();
    void MenAltLista_Click();
    // Closes the item panel; what was typed and not completed is dropped.
    void BotCancelaInclusao_Click();
    // Esc in the item panel: closes it as its Cancelar does, once what was
    // typed in it may go ("Deseja abandonar as alterações ?", "Não"
    // pressed by Enter, keeps it all).
    void deixaOItem();
    // Whether the grid already holds the product code of the panel.
    bool Procura_Item();

    // --- What the window shows ---
    int ModoOrca() const { return modo_; }
    long DocumentoAtual() const { return documentoAtual_; }
    const Orcamento& orcamento() const { return orc_; }
    ui::KeyedToolBar* toolbar() const { return Toolbar1; }

    QLineEdit *Documento, *DtPedido, *CodCli, *NomeCli;
    QLineEdit *CodProd, *DescProd, *Quantidade, *PrecoUnitario;
    QLineEdit *PercAcres, *Acrescimo, *PercDesc, *Desconto, *TotalCompra;
    QLineEdit *Loja, *Disp;
    QLabel *lblUsuarioCompra, *PrecoFinal;
    QTableWidget* ListaItens;
    QFrame* PainelPreco;               // the price list of a new quotation
    QRadioButton* OptVenda[3] = {};
    QPushButton* BotOkPreco;
    QAction *MenNovo, *MenAlt, *MenExc, *MenLimpa, *MenSalvar, *MenIncLista, *MenAltLista, *MenExcLista, *MenCons,
        *MenHist, *MenAnt, *MenProcRap, *MenProcSel, *MenProx, *MenBuscaRapida, *menCodLivre, *MenVolta,
        *MenCompAvulso, *menAlteraUsu;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private slots:
    // The searches.
    void MenProcRap_Click();
    void MenProcSel_Click();

private:
    // The steps of the constructor.
    void nomeiaControles();   // the controls under their own names
    void ligaComandos();      // menus, toolbar and buttons to their commands
    void montaLista();        // the grid's columns
    void limitaEntradas();    // what each box takes, its refusals and the tab order
    void mostraUltimo();      // the last quotation stored (or the message of none), new ones the user's

    void anda(bool paraTras);
    // Reads the quotation shown again; one deleted meanwhile leaves the
    // screen empty.
    void recarrega();
    bool Verifica_Loja_Apagada();
    bool Verifica_Usuario_Apagado();
    void Carrega_Orcamento(long numero);
    // The grid of the quotation's lines; without lines, one empty row,
    // numbered "001" when `numeraVazia` (a stored quotation without lines).
    void Mostra_Itens(bool numeraVazia = false);
    void Mostra_Totais(const Totais& t);
    // The header of an empty quotation: number "0", the store and user of
    // the session, the empty date, zero amounts. The customer and the
    // lines stay as they are.
    void Limpa_Campos();
    // No lines: the grid holds one empty row, and nothing is being typed in
    // the item panel.
    void Limpa_Lista();
    // The window shows no quotation: the empty header, no customer, no lines.
    void semOrcamento();
    void Habilita_Campos(bool sim);
    // Sets the menus and toolbar buttons for the state of the window: the
    // mode, the price-list choice, an item being typed, a search running.
    void ajustaMenus();
    // An item edit ends and gives back "Limpar Dados" and "Salvar Dados",
    // or begins and takes them with "&Volta".
    void Abre_Botoes_2();
    void Fecha_Botoes_2();
    // A search switches every command off while it runs.
    void emProcura(bool sim);
    void montaToolbar();
    void Toolbar1_ButtonClick(const QString& chave);
    void Engana_Itens_Pedido_Click();
    void BotOkPreco_Click();

    bool confirma(QLineEdit* campo);
    // The number typed; `confereLivre` refuses one already stored.
    bool Documento_Enter(bool confereLivre = true);
    bool DtPedido_Enter();
    bool Totais_Enter(QLineEdit* campo);
    void TotalCompra_GotFocus();
    void TotalCompra_LostFocus();
    void refazTotal();   // the total from the items, surcharge and discount shown
    // Enters the box that has the focus when it was typed in; false when
    // its check refused what it shows.
    bool entraCaixaDoFoco();

    // Focus and key handlers of the customer boxes, the item panel and the
    // surcharge box: the answer is whether the event is consumed, none when
    // the event is not theirs.
    void preparaEntrada();
    std::optional<bool> eventoDaEntrada(QObject* objeto, QEvent* evento);
    bool teclaDaEntrada(QLineEdit* caixa, int tecla);
    void focoDaEntrada(QLineEdit* caixa, bool entrou);
    // Customer by code or by name, with the pick list when nothing matches;
    // and the quiet look-ups made when the boxes are left.
    void CodCli_Procura();
    void NomeCli_Procura();
    void CodCli_Silencio();
    void NomeCli_Silencio();
    // Product by code or by description, with the pick list; taking the
    // product (price, stock, quantity).
    void procuraProduto(bool porCodigo);
    void CodProd_Procura();
    void DescProd_Procura();
    void pegaProduto();
    void limpaPainel();
    void abrePainel(bool altera);
    void menusDoPainel(bool aberto);
    // The current grid line for an alteration or a deletion; -1 (with its
    // message) when the list is empty or the line was already sold.
    int linhaEscolhida();
    // The quantity check; with `entra` a passed quantity goes on to the
    // unit price, or enters the line when the price box is closed.
    void Quantidade_Confere(bool entra);
    // The unit price step: check, price-list write-back, entering the line.
    void PrecoUnitario_Confere();
    void entraItem();
    bool Inclui_Item_Lista();
    void Altera_Item_Lista();
    void Acrescimo_Confere();

    // --- Searches (frm_orca_procura.cpp) ---
    void montaProcura();
    bool teclaDaProcura(QObject* objeto, QKeyEvent* evento);
    void abreEscolhaProcura(int modo);
    void escolheOpcao(int opcao);
    void Procura_Compras();
    void BotProcurar_Click();
    void BotCancelar_Click();
    void mostraSelecao(int coluna);
    void pegaDaLista();
    void Sair_Da_Procura(bool achou);
    void Mostra_Campos(bool sim);

    std::unique_ptr<::Ui::FrmOrca> ui_;
    ui::KeyedToolBar* Toolbar1 = nullptr;
    bool procurando_ = false;
    data::Database banco_;
    Orcamento orc_;
    int modo_ = 0;            // 0 browse, 1 new, 2 alter
    long documentoAtual_ = 0;
    long docOrcaOriginal_ = 0;
    bool itemAberto_ = false;
    int modoItem_ = 0;              // 0 lines are included, 1 one line is altered
    bool itemDigitado_ = false;     // the clerk typed in the item panel since its line began
    int linhaAlterada_ = -1;        // the grid row being altered
    bool preencherPreco_ = true;    // a product taken brings its list price
    QString precoOriginal_;         // the unit price as the product brought it
    int campoInvalido_ = 0;         // 1 after a refused check
    int ModoProcura = 0;              // 1 quick search, 2 selected search
    int OpcaoProcura = 0;             // the search kind (OpcaoProcura of orca_procura.h)
    bool ListaProcuraPronta = false;  // a key went down in the results grid
};

// Opens the quotation window over `pai`, modally.
void AbreOrcamento(QWidget* pai);

} // namespace quotes
