#include "programa/inicio.h"

#include "admin/copia_dados.h"
#include "app/FrmDica.h"
#include "app/FrmInicio.h"
#include "app/FrmOutrosTitulos.h"
#include "app/linha_produtos.h"
#include "app/rights.h"
#include "app/estado.h"
#include "app/primeira_pintura.h"
#include "platform/os/desktop.h"
#include "platform/ui/dialogs.h"
#include "programa/janelas.h"
#include "sales/FrmVendas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>

namespace programa {

InicioDoPrograma::InicioDoPrograma() = default;
InicioDoPrograma::~InicioDoPrograma() = default;

bool InicioDoPrograma::executa(app::LoadOutcome pasta)
{
    switch (pasta) {
    case app::LoadOutcome::Cancelled:
        encerrado_ = true;
        return false;
    case app::LoadOutcome::Failed:
        // No sequence: the window stays on its start panel.
        mostraJanela();
        return true;
    case app::LoadOutcome::Continue:
        break;
    }
    app::estado().TelaEntradaPendente = true;
    if (app::estado().CaminhoDados.isEmpty()) {
        mostraJanela();
        return true;
    }
    emSequencia_ = true;
    inicio_.start();
    preparaLogin();
    // A box or window of the start's own (a lock being waited for) turns
    // the event loop: the window shows behind it after a moment.
    QTimer::singleShot(kEsperaParaMostrar, &guarda_, [this] {
        if (emSequencia_ && !encerrado())
            mostraJanela();
    });
    app::SequenciaInicial(*this);
    emSequencia_ = false;
    if (encerrado())
        return false;
    mostraJanela().fimDaSequencia();
    return true;
}

bool InicioDoPrograma::encerrado() const { return encerrado_ || (janela_ && janela_->encerrado()); }

sales::FrmVendas& InicioDoPrograma::mostraJanela()
{
    if (!janela_) {
        janela_ = std::make_unique<sales::FrmVendas>();
        ligaJanelas(*janela_);
        if (painel_)
            janela_->mostraPainelInicial();
        if (!texto_.isEmpty())
            janela_->setTextoCarregando(texto_);
        janela_->setOcupado(ocupado_);
        janela_->mostraNoInicio();
        // Shown behind the login (or a box of the start): the keyboard stays
        // with the window the clerk is typing in.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != janela_.get()) {
            modal->raise();
            modal->activateWindow();
        }
    }
    return *janela_;
}

void InicioDoPrograma::mostraPainelInicial()
{
    if (janela_)
        janela_->mostraPainelInicial();
    else
        painel_ = true;
}

QString InicioDoPrograma::textoCarregando() const { return janela_ ? janela_->textoCarregando() : texto_; }

void InicioDoPrograma::setTextoCarregando(const QString& text)
{
    if (!janela_ && inicio_.isValid() && inicio_.elapsed() >= kEsperaParaMostrar)
        mostraJanela();
    if (janela_)
        janela_->setTextoCarregando(text);
    else
        texto_ = text;
}

void InicioDoPrograma::setOcupado(bool busy)
{
    if (janela_)
        janela_->setOcupado(busy);
    else
        ocupado_ = busy;
}

void InicioDoPrograma::bipe() { os::beep(); }

void InicioDoPrograma::pausa(int milliseconds) { mostraJanela().pausa(milliseconds); }

void InicioDoPrograma::preparaLogin()
{
    // The login is a window of its own: a window manager keeps it above the
    // program's other windows, the sale window made behind it included.
    login_ = std::make_unique<app::FrmInicio>(
        [this](const QString& painel5, const QString& painel6) { mostraJanela().paineisDoLogin()(painel5, painel6); },
        app::FrmInicio::Modo::Inicio, nullptr);
    // Its widgets styled and the fonts they paint with loaded now, while
    // the database is read ahead, rather than as it shows.
    login_->ensurePolished();
    for (QWidget* w : login_->findChildren<QWidget*>())
        QFontMetrics(w->font()).horizontalAdvance(login_->windowTitle());
}

bool InicioDoPrograma::TelaLogin()
{
    std::unique_ptr<app::FrmInicio> login = std::move(login_);
    if (!login) {
        preparaLogin();
        login = std::move(login_);
    }
    if (janela_)
        login->setParent(janela_.get(), login->windowFlags());
    else
        app::aposPrimeiraPintura(*login, [this] { mostraJanela(); });
    ui::showModal(*login);
    mostraJanela();
    return !login->sairEscolhido();
}

void InicioDoPrograma::IniciaDatas() { mostraJanela().IniciaDatas(); }
void InicioDoPrograma::Carrega_Config() { mostraJanela().Carrega_Config(); }
void InicioDoPrograma::mostraDica() { app::MostraDica(&mostraJanela()); }
void InicioDoPrograma::AbreLinhaProdutos() { app::AbreLinhaProdutos(&mostraJanela()); }
void InicioDoPrograma::mostraOutrosTitulos() { app::MostraOutrosTitulos(&mostraJanela()); }
// The start runs once, called by nothing that repeats.
void InicioDoPrograma::desligaTimer() {}

bool InicioDoPrograma::temPermissaoSistema()
{
    mostraJanela();   // a refusal shows over the window
    return app::TemPermissao(1);
}
void InicioDoPrograma::preparaVenda() { mostraJanela().preparaVenda(); }

void InicioDoPrograma::encerra()
{
    if (janela_)
        janela_->encerra();
    else
        encerrado_ = true;
}

void InicioDoPrograma::restauraBackup(const QString& origem) { admin::restauraNaPartida(app::estado().CaminhoDados, origem); }

void InicioDoPrograma::mensagem(const QString& text, bool critica) { mostraJanela().mensagem(text, critica); }

} // namespace programa
