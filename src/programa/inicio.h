#pragma once

#include "app/data_folder.h"
#include "app/startup.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>

namespace app { class FrmInicio; }
namespace sales { class FrmVendas; }

namespace programa {

// The program's start as main() runs it, once the data folder is settled.
// The start sequence runs before the sale window exists: the login does
// not wait for the window, its menus and the windows its entries open. The
// window is made (and given those windows) once the login has been
// painted, and shows behind it; sooner when the start has something to
// show before the login (a message, a window of its own, progress past a
// moment); at the latest when the sequence ends. Until then the start
// panel's text and the hourglass are kept here and handed to the window
// as it is made.
class InicioDoPrograma : public app::JanelaInicial {
public:
    InicioDoPrograma();
    ~InicioDoPrograma() override;

    // Runs the start on what settling the data folder came to: false when
    // the program is to end (the folder was not chosen, or the start ended
    // it), true when the window is shown and the program goes on.
    bool executa(app::LoadOutcome pasta);
    // The sale window; nothing before it is made.
    sales::FrmVendas* janela() const { return janela_.get(); }
    bool encerrado() const;

    // Progress shown this long (ms) without the login makes the window show.
    static constexpr int kEsperaParaMostrar = 150;

    // --- the start sequence's view of the window ---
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
    void restauraBackup(const QString& origem) override;
    void encerra() override;
    void mensagem(const QString& text, bool critica) override;

private:
    // The window, made once and shown.
    sales::FrmVendas& mostraJanela();
    // The login, made before the sequence needs it.
    void preparaLogin();

    std::unique_ptr<sales::FrmVendas> janela_;
    std::unique_ptr<app::FrmInicio> login_;
    // Kept until the window is made.
    bool painel_ = false;
    QString texto_;
    bool ocupado_ = false;
    bool encerrado_ = false;
    bool emSequencia_ = false;
    QElapsedTimer inicio_;
    QObject guarda_;   // what the window's timed showing waits on
};

} // namespace programa
