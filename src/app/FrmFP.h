#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class FrmFP; }

namespace app {

// The pick list: the one modal window in which the user chooses a ficha or
// a product when what was typed in another window's code or name box finds
// no exact match.
//
// The caller fills the hand-over variables of estado() (preparaListaEscolha
// in procura.h): the statement SQLProcura with its bound values
// SQLProcuraValores, TipoProcura (1 fichas, 2 products), the boxes
// ControleCodigo and ControleNome that receive the choice, FormChamador
// (whose hourglass is put back once the list is loaded), ControleFoco, and
// for product lists MostraPreçoCompra. Each showing runs the statement and
// lists its rows:
//  - fichas: Código, Nome, Endereço, Bairro, Cidade, Estado, Telefone1,
//    Telefone2, Fax; a pick writes Código as "00000" and Nome;
//  - products: Coditem, CodOrigem, Descrição, PreçoCompra, PreçoVenda1..3
//    (and possibly CodLoja); a pick writes Coditem as stored and Descrição;
//    the prices show as money, the purchase price only while
//    MostraPreçoCompra is true.
// Enter or a double click picks the current row (an Enter whose press came
// before the list was loaded, the one that opened it, picks nothing); Esc or
// "&Cancelar" empties both boxes. Either way the window hides and the focus
// goes to ControleFoco. An empty result is reported, as soon as the window's
// event loop runs, with the kind's message; it empties both boxes and leaves
// the focus alone. Every close sets MostraPreçoCompra back to true.
class FrmFP : public QDialog {
    Q_OBJECT

public:
    explicit FrmFP(QWidget* parent = nullptr);
    ~FrmFP() override;

    // Esc and any other way of dismissing the window cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Activate();
    void DBGrid1_DblClick();
    void DBGrid1_KeyUp(int keyCode);
    void BotCancelarC_Click();
    void Seleciona();
    void ResultadoVazio(const QString& mensagem, bool erro);
    void Fecha(int resultado);
    void formataColunas();

    std::unique_ptr<Ui::FrmFP> ui_;
    bool PrimeiraTeclaLida = true;   // a key was pressed in the list since it was loaded
    unsigned ativacao_ = 0;   // counts showings, so a late report of an empty list finds its own
};

} // namespace app
