#pragma once

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "sales/orcamento_baixa.h"
#include "sales/venda_totais.h"
#include "sales/venda_vista.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTimer;
class QAction;
class QLineEdit;
class QMenu;
namespace ui { class GuardaAlteracoes; class KeyedToolBar; class PanelStatusBar; class Grid; }

namespace sales {

struct FrmVendasUi;
class GeraConta;
class GravacaoVenda;
struct VendaTela;
enum class FimSalvar;

// The sale window, the program's main window: it shows the start panel
// while the program starts (programa::InicioDoPrograma runs the start and
// uses the window's parts of it below) and until the user first acts, and
// then is the screen on which sales are browsed, searched and entered. It
// opens every other window from its menus. What other subsystems read of
// the sale on screen is the VendaNaTela view.
class FrmVendas : public QMainWindow, public VendaNaTela {
    Q_OBJECT
public:
    explicit FrmVendas(QWidget* parent = nullptr);
    ~FrmVendas() override;

    // Shows the window centred on the screen.
    void mostraNoInicio();
    // The start sequence has ended: the start panel's box takes its last
    // text.
    void fimDaSequencia();
    // Replaces the start panel by the working panel, once.
    void TelaEntrada();
    bool painelInicialVisivel() const;
    bool encerrado() const { return encerrado_; }

    // Status bar panels, 1 to 7.
    ui::PanelStatusBar* StatusBar1() const { return statusBar_; }
    ui::KeyedToolBar* toolbar() const { return Toolbar1; }
    double VendaMostrada() const { return DocumentoAtual_; }

    // A menu entry that opens another subsystem's window: the opener runs
    // after the entry's right was granted. Entries without an opener stay
    // disabled. `menu` is the entry's object name ("MenProd").
    using Abridor = std::function<void(QWidget* pai)>;
    void defineAbridor(const QString& menu, Abridor abridor);
    // Whether `menu` has been given the window it opens.
    bool temAbridor(QAction* menu) const;
    // Drops every table binding and the window's handle on the database,
    // for a maintenance that takes the file alone; IniciaDatas binds again.
    void liberaLigacoes();
    // Where a new login writes its status-bar texts (panels 5 and 6).
    std::function<void(const QString&, const QString&)> paineisDoLogin();

    // --- the window's parts of the program's start ---
    // The start panel and its progress box (newest line first).
    void mostraPainelInicial();
    QString textoCarregando() const;
    void setTextoCarregando(const QString& text);   // shown within a moment
    void setOcupado(bool busy);                    // the hourglass pointer
    // The progress box painted, then a pause.
    void pausa(int milliseconds);
    void IniciaDatas();      // binds the window's tables
    void Carrega_Config();   // the configuration cache and paper menus
    void preparaVenda();     // grid, stores, sale codes, last sale
    // Ends the program.
    void encerra();
    // A message of the start or of the window (critical ones under the
    // program's title).
    void mensagem(const QString& text, bool critica);

    // --- the sale on screen, read only ---
    int ModoTela() const override { return ModoTela_; }
    bool semVenda() const override;
    QString Documento() const override;
    bool CF() const override;
    QString DtPedido() const override;
    QString CodCli() const override;
    QString NomeCli() const override;
    QString Loja() const override;
    QString Acrescimo() const override;
    QString PercAcres() const override;
    QString Desconto() const override;
    QString PercDesc() const override;
    QString TotalCompra() const override;
    QList<LinhaItem> itens() const override;
    QString CodVendaAtual() const override { return CodVendaAtual_; }
    QString VDCodVenda() const override { return VDCodVenda_; }
    bool MostraTroco() const override { return MostraTroco_; }
    long CodLojaVenda() const override { return CodLojaVenda_; }
    long CodFuncAtual() const override { return CodFuncionarioVenda_; }
    int QualPrecoVenda() const override { return QualPrecoVenda_; }
    long OrcamentoOrigem() const override { return OrcamentoOrigem_; }
    double DocumentoAtual() const override { return DocumentoAtual_; }

    // --- procedures other subsystems call ---
    void Limpa_Lista();
    void Monta_Cabecalho_Lista();
    void Carrega_Lojas();
    void Carrega_CodVenda();
    void Carrega_Vendas();
    void Carrega_Itens();
    void Soma_Lista();
    void Soma_Orcamento();
    void Chama_Qual_Loja(long codigo);
    void Chama_Qual_Usuario(long codigo);
    void Chama_Qual_CodVenda(const QString& codigo);
    void Anterior();
    void Proximo();
    void Novo();
    bool Verifica_Cod_Livre();
    void BotOkPreco_Click();
    void Limpar();
    void Habilita_Campos();
    void Desabilita_Campos();
    void Mostra_Campos(bool mostra);
    void Limpa_Campos();
    void Habilita_Botoes();
    void Desabilita_Botoes();
    void Fecha_Menu();
    void Abre_Botoes_2();
    void Fecha_Botoes_2();
    void Abre_Troco();
    void TotalCompra_LostFocus();
    void Loja_Click();
    void CodVenda_Click();

    // The sale's save, reversal and quotation write-off start here.
    void Salvar();
    void Estornar();
    void BaixarOr();

    data::Recordset BcoLoja, BcoProdutos, BcoFichas, BcoVendas, BcoItens, BcoFuncionarios, BcoEstoque, BcoOrca,
        BcoOrcaProd, BcoCodVenda, BcoCC, BcoCtaPR, BcoCaixa, BcoConfig;
    data::Database& banco() { return banco_; }

    // What the offers after a save open: the invoice data window and the
    // sale receipt (nothing until those windows exist).
    std::function<void()> NotaFiscalAposVenda = [] {};
    std::function<void()> ComprovanteAposVenda = [] {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A close by the window manager asks what "&Sair" asks, saying first
    // when a sale or a quotation's conversion is being typed (the guard
    // asks that one, "Não" pressed by Enter); "Não" leaves the window as it
    // was.
    void closeEvent(QCloseEvent* event) override;

private:
    // Every event handler runs through here: errors are shown, never let out,
    // and a focus move asked for during the handler happens at its end.
    void trata(const std::function<void()>& handler);
    void poeFoco(QWidget* w);
    bool tecla(QWidget* w, QKeyEvent* e);
    void montaTeclas();
    // The close and Esc rule of the window (ui::GuardaAlteracoes).
    void montaGuarda();
    // Esc closes the search, the change panel, the list of open quotations,
    // the instalment panel or a prompt when one is open; answers whether
    // one was.
    bool saiDoPainel();
    // Leaves the prompt that holds the window until it is answered (the
    // price list of a new sale, the quantity of a line sold in part), as a
    // cancel would; answers whether one was open. A close by the window
    // manager does this too: while a prompt shows, leaving the window is
    // closed.
    bool saiDoPrompt();
    // The keys of a field: where Up goes (none: Up is the box's own), whether
    // Tab confirms as Enter does, and what Enter does.
    struct Tecla {
        std::function<QWidget*()> acima;
        bool comTab = false;
        std::function<void()> enter;
    };
    QHash<QWidget*, Tecla> teclas_;
    void entrou(QWidget* w);
    void saiu(QWidget* w);
    void liga();
    void montaToolbar();
    void montaStatusBar();
    void montaMenus();
    void Toolbar1_ButtonClick(const QString& key);
    void habilita(QAction* a, bool on);
    void aviso(const QString& text, int icone = 48);

    // header
    void Documento_Confere();
    void DtPedido_Confere();
    void CodCli_Procura();
    void NomeCli_Procura();
    bool buscaCliente(const QString& campo, const data::Value& chave);   // found and not blocked
    void CodCli_Silencio();
    void NomeCli_Silencio();
    void CodVenda_Tecla();
    // items
    void BotIncProd_Click();
    void BotAlProduto_Click();
    void BotExclui_Click();
    void BotCancelaInclusao_Click();
    void CodProd_Entrou();
    void procuraProduto(bool porCodigo, bool recheca);
    void CodProd_Procura(bool recheca);
    void DescProd_Procura();
    bool aceitaProduto(bool avisa);
    void identificaProduto();
    void mostraEstoque();
    void Quantidade_Confere(bool gravaNoFim);
    void PrecoUnitario_Confere();
    void gravaItem();
    bool Procura_Item();
    void Inclui_Item();
    void Altera_Item();
    void totaisDosItens();
    void painelItensFechado();
    QString precoDaLista() const;
    // totals
    double somaDosItens();
    bool semItens(QLineEdit* box);
    void aplicaTotais(const Totais& t);
    void valorDigitado(QLineEdit* box);
    void TotalCompra_Enter();
    void depoisDosTotais();
    // The items sum plus the surcharge less the discount, as their boxes show them.
    double totalDasCaixas(double soma) const;
    std::optional<double> totalDigitado(QLineEdit* box, double soma);
    bool abreTrocoSeUsado();
    void TxtTotalGeral_Enter();
    void TxtValorPago_Saiu();
    // search
    void abreEscolhaProcura(int modo);
    void escolheChave(int chave);
    void Procura_Vendas();
    void BotProcurar_Click();
    void BotCancelar_Click();
    void fimProcura();
    void voltaAoMostrado();
    void mostraSelecao(int coluna);
    void pegaDaLista();
    // Leaves the list of sales found: back on the sale shown before
    // (deixaALista), or on the one picked (achou) or the first.
    void deixaALista();
    void saiDaLista(bool achou);
    void Sair_Da_Procura(bool achou);
    void mostraMarcaCF(bool cf);
    // The store, employee and sale code shown for a sale: `achado` is the
    // code found on record (Null when gone), `nome` its name.
    void mostraLoja(long codigo, const data::Value& achado, const QString& nome);
    void mostraUsuario(long codigo, const data::Value& achado, const QString& apelido);
    void mostraCodVenda(const QString& codigo, const data::Value& achado, const QString& descricao);
    void navega(bool paraTras);
    // menus
    void MenVolta_Click();
    Abridor abridorDaVenda(QAction* menu, int direito, const QString& semVendaTexto, int icone = 48);
    void MenHist_Click();
    void MenNFAvulsa_Click();
    void MenComprovante_Click();
    void menAlteraUsu_Click();
    void MenCalc_Click();
    void abreJanela(QAction* menu, int direito);
    void escolhePapel(bool notaFiscal, int item);
    void montaMenusPapel();
    void marcaPapeis();
    void mostraNumero(qint64 numero);
    // Leaves the item grid with its heading row and `linhas` empty rows.
    void esvaziaLista(int linhas);
    // save
    VendaTela vendaDaTela() const;
    void terminaGravacao(FimSalvar fim);
    void Mostra_Venda_Salva(long numero);
    // quotation conversion
    void mostraOrcamentos(int coluna);
    void Carrega_Orcamento();
    // Leaves the list of open quotations before one is chosen: the
    // conversion ends and the sale shown before it is back.
    void deixaOsOrcamentos();
    // Leaves the instalment panel before "&Confirma": nothing was written,
    // and the sale being typed is back as it was, ready for another save.
    void deixaAsParcelas();
    void guardaAntesDasParcelas();
    // The header fields, the item buttons and the totals: what
    // Desabilita_Campos disables.
    std::vector<QWidget*> camposDaVenda() const;
    void mostraLinhaOrcamento(int linha);
    bool ListaItensOrc_Tecla(QKeyEvent* e);
    void QuantABaixar_Confere();
    // Leaves the quantity prompt: the line goes back to its mark and
    // quantity from before "P".
    void deixaAQuantidade();
    void totaisDaBaixa();
    void Volta_Lista_Itens();
    void voltaAVendaMostrada();
    void poeTextoCarregando();

    // Makes the working panels, once: at the first of the start's steps
    // after the login, the first click or menu, or the first command.
    void montaPainel();

    std::unique_ptr<FrmVendasUi> ui_;
    bool painelMontado_ = false;
    ui::PanelStatusBar* statusBar_ = nullptr;
    ui::KeyedToolBar* Toolbar1 = nullptr;
    static constexpr int kPinturaCarregando = 50;
    QElapsedTimer carregandoPintado_;   // when the loading text was last painted
    QString textoCarregando_;           // the loading text, newest line first
    QString carregandoNaCaixa_;         // what the box holds of it
    bool carregandoPendente_ = false;   // the box takes the text when the loop turns
    QTimer* relogio_ = nullptr;
    QList<QAction*> MenPapel, MenPapelNF;
    struct Entrada {
        int direito = 0;
        Abridor abridor;
    };
    QHash<QAction*, Entrada> entradas_;
    data::Database banco_;
    data::Recordset BcoSelecao;
    bool encerrado_ = false;
    ui::GuardaAlteracoes* guarda_ = nullptr;
    QWidget* focoPendente_ = nullptr;
    int profundidade_ = 0;

    int ModoTela_ = 0;
    double DocumentoAtual_ = 0;
    bool procuraRecusada_ = false;   // the last search gave up on a lock
    QString CodVendaAtual_;
    QString VDCodVenda_ = QStringLiteral("V");
    bool MostraTroco_ = false;
    long CodLojaVenda_ = 0;
    long CodFuncionarioVenda_ = 0;
    int QualPrecoVenda_ = 1;
    long OrcamentoOrigem_ = 0;
    int ErroEntrada = 0;
    double SomaItens = 0;
    int ModoItem = 0;
    QString PrecoTabela;
    int ChaveProcura = 0;
    int ModoProcura = 0;
    bool TeclaLiberada = false;
    std::vector<ItemOrcamento> itensOrc_;   // the lines of ListaItensOrc, row 1 first
    ItemOrcamento antesDaQuantidade_;       // the line the quantity prompt is for, before "P"
    std::unique_ptr<GravacaoVenda> gravacao_;
    GeraConta* painelParcelas_ = nullptr;
    // What the instalment panel disabled, as it was before it opened.
    struct AntesDasParcelas {
        std::vector<std::pair<QObject*, bool>> habilitados;   // controls and commands
        bool limpar = false, salvar = false;                  // toolbar buttons 7 and 8
    };
    AntesDasParcelas antesDasParcelas_;
};

} // namespace sales
