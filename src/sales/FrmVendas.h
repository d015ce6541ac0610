#pragma once

#include "app/startup.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QMainWindow>
#include <memory>

class QTimer;
class QAction;
class QMenu;
namespace Ui { class FrmVendas; }
namespace ui { class KeyedToolBar; class PanelStatusBar; }

namespace sales {

// The sale window, which is the application: it settles the data folder as
// it loads, runs the start-up sequence on its first timer tick, shows the
// start panel until the user first acts, and holds the table bindings the
// other windows use.
class FrmVendas : public QMainWindow, public app::JanelaInicial {
    Q_OBJECT
public:
    explicit FrmVendas(QWidget* parent = nullptr);
    ~FrmVendas() override;

    // The load: false when the program must end before it starts.
    bool Form_Load();
    // The first tick of the start-up timer runs the start-up sequence, once.
    void Timer1_Timer();
    // Replaces the start panel by the working panel, once.
    void TelaEntrada();
    bool painelInicialVisivel() const;
    bool encerrado() const { return encerrado_; }

    // Status bar panels, 1 to 7.
    ui::PanelStatusBar* StatusBar1() const { return statusBar_; }
    double VendaMostrada() const { return vendaMostrada_; }

    // --- the start-up's view of the window ---
    void mostraPainelInicial() override;
    QString textoCarregando() const override;
    void setTextoCarregando(const QString& text) override;
    void setOcupado(bool busy) override;
    void bipe() override;
    void pausa(int milliseconds) override;
    bool TelaLogin() override;
    void IniciaDatas() override;
    void Carrega_Config() override;
    void mostraDica() override;
    void AbreLinhaProdutos() override;
    void mostraOutrosTitulos() override;
    void desligaTimer() override;
    bool temPermissaoSistema() override;
    void preparaVenda() override;
    void encerra() override;
    void mensagem(const QString& text, bool critica) override;

    // Services of the window to the others.
    void Limpa_Lista();
    void Monta_Cabecalho_Lista();
    void Carrega_Lojas();
    void Carrega_CodVenda();
    void Carrega_Vendas();

    data::Recordset BcoLoja, BcoProdutos, BcoFichas, BcoVendas, BcoItens, BcoFuncionarios, BcoEstoque, bcoOrca,
        BcoOrcaProd, BcoCodVenda, BcoCC, BcoCtaPR, BcoCaixa, BcoConfig;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:

    void MenVolta_Click();
    void escolhePapel(bool notaFiscal, int item);
    void montaMenusPapel();
    void marcaPapeis();

    std::unique_ptr<::Ui::FrmVendas> ui_;
    ui::PanelStatusBar* statusBar_ = nullptr;
    ui::KeyedToolBar* Toolbar1 = nullptr;
    QTimer* Timer1 = nullptr;
    QList<QAction*> MenPapel, MenPapelNF;
    data::Database banco_;
    bool emSequencia_ = false;
    bool encerrado_ = false;
    double vendaMostrada_ = 0;
    long codLojaVenda_ = 0;
    QString codVendaVenda_;
};

} // namespace sales
