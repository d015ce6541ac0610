#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class FrmF2; }

namespace app {

// The quick search: looks up, without leaving the window in which the user
// works, any ficha by some text of its name, or any product or service by
// some text of its description together with its prices and its stock in
// store 1, and shows one record in full. It only reads and hands nothing
// back.
//
// Every opening starts in the item search ("Busca Rápida de Itens") with an
// empty search text and an empty list. Enter in the search box moves to
// "&Busca", whose click searches; the typed text is found anywhere in the
// name or description, its "*" and "?" acting as wildcards. In the list,
// Enter (never the first key after the list was filled or shown again)
// opens the detail panel of the current row and locks the rest of the
// window until its "&Voltar". The window closes only through "&Volta" or
// the toolbar's "Voltar". abreBuscaRapida() (procura.h) opens it.
class FrmF2 : public QDialog {
    Q_OBJECT

public:
    explicit FrmF2(QWidget* parent = nullptr);
    ~FrmF2() override;

    // Only "Voltar" (Esc, a close by the window manager) leaves the window.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Ficha();
    void Estoque();
    void Toolbar1_ButtonClick(const QString& key);
    void MenVolta_Click();
    void BotBusca_Click();
    void Lista_KeyUp(int keyCode);
    void FechaZoom();
    void formataColunas();
    void trava(bool travada);
    void mostraFicha();
    void mostraEstoque();

    std::unique_ptr<Ui::FrmF2> ui_;
    int TipoBusca = 0;          // 1 fichas, 2 items; 0 until a kind is chosen
    int tipoDaLista_ = 0;       // the kind of the rows on show; 0 before any search
    bool PrimeiraTeclaLida = true;
    bool exibida_ = false;
};

} // namespace app
