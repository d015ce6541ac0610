/*
 * Runs a window with two panels, one that copies the data folder's files into a backup folder and
 * one that restores them from a backup. Each operation fills a ChamadorExclusivo with its texts, a
 * check and the work itself, and Acesso_Exclusivo decides whether and when these run. The check
 * relies on the file lists on screen, so those are refilled from the chosen folder beforehand. A
 * restore that succeeds leads on to a new login and closes the window.
 */
#include "admin/FrmBackup.h"

#include "ui_FrmBackup.h"

#include "admin/lista_pastas.h"
#include "app/FrmInicio.h"
#include "admin/janela_admin.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QDir>
#include <QKeyEvent>

namespace admin {

namespace {

const QString kTitulo = app::titulo();
// A twip is 1/1440 inch, so at 96 pixels to the inch 15 twips make a pixel and 5535 x 5145 comes
// to 369 x 343 pixels.
constexpr int kLarguraTwips = 5535;
constexpr int kAlturaTwips = 5145;

// Only tells the user: the check that calls it must still return false itself to stop the
// operation.
void recusa(const QString& texto)
{
    ui::msgBox(texto + QStringLiteral("\r\rOperação cancelada."), ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, kTitulo);
}

// Clearing first matters because addItems() appends, and because a count of 0 is how the checks
// recognise a folder without usable files.
void listaArquivos(QListWidget* lista, const QString& pasta)
{
    lista->clear();
    lista->addItems(arquivosDeDados(pasta));
}

// The user logs in again after a restore; nobody logging in ends the program.
void pedeNovoLogin(const JanelaVendas& vendas, QWidget* pai)
{
    app::FrmInicio login(vendas.paineisDoLogin, app::FrmInicio::Modo::TrocaUsuario, pai);
    ui::showModal(login);
    if (!login.loginFeito()) {
        if (vendas.encerra)
            vendas.encerra();
        return;
    }
    // Reached only after a successful login: both fields take the user who has just entered, and
    // the early return above leaves them untouched.
    app::estado().CodFuncVenda = app::estado().CodUsuario;
    app::estado().NomeFuncVenda = app::estado().NomeUsuario;
}

} // namespace

FrmBackup::FrmBackup(JanelaVendas vendas, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::FrmBackup>()),
      vendas_(std::move(vendas))
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, kLarguraTwips, kAlturaTwips);
    // Dir1 feeds File1 and Dir3 feeds File2; Dir2 is the destination and has no list to refresh.
    connect(ui_->Dir1, &ListaPastas::pastaMudou, this, [this](const QString& p) { listaArquivos(ui_->File1, p); });
    connect(ui_->Dir3, &ListaPastas::pastaMudou, this, [this](const QString& p) { listaArquivos(ui_->File2, p); });
    connect(ui_->Option1, &QRadioButton::clicked, this, [this] { ui::guarda([this] { Option1_Click(); }, kTitulo); });
    connect(ui_->Option2, &QRadioButton::clicked, this, [this] { ui::guarda([this] { Option2_Click(); }, kTitulo); });
    connect(ui_->Command1, &QPushButton::clicked, this, [this] { ui::guarda([this] { Command1_Click(); }, kTitulo); });
    connect(ui_->Command4, &QPushButton::clicked, this, [this] { ui::guarda([this] { Command4_Click(); }, kTitulo); });
    connect(ui_->Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->Command3, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it needs the widgets made by setupUi().
    preparaBackup();
}

FrmBackup::~FrmBackup() = default;

ListaPastas* FrmBackup::Dir1() const { return ui_->Dir1; }
ListaPastas* FrmBackup::Dir2() const { return ui_->Dir2; }
ListaPastas* FrmBackup::Dir3() const { return ui_->Dir3; }
QListWidget* FrmBackup::File1() const { return ui_->File1; }
QListWidget* FrmBackup::File2() const { return ui_->File2; }

QString FrmBackup::pastaBackup() const
{
    return QDir(app::estado().CaminhoDados).filePath(QStringLiteral("backup"));
}

// Runs at opening and again at each return to the backup panel, so folders picked earlier go back
// to the defaults. If the backup folder can't be created, Dir2 keeps the folder it had.
void FrmBackup::preparaBackup()
{
    ui_->Dir1->definePasta(app::estado().CaminhoDados);
    listaArquivos(ui_->File1, ui_->Dir1->pasta());
    QDir().mkpath(pastaBackup());   // an existing folder is fine
    if (QDir(pastaBackup()).exists())
        ui_->Dir2->definePasta(pastaBackup());
}

void FrmBackup::Option1_Click()
{
    preparaBackup();
    ui_->PainelBackup->setVisible(true);
    ui_->PainelRecupera->setVisible(false);
}

// Without a backup folder the list starts at the data folder, which Command4_Click() refuses as a
// source, so the user has to choose another one.
void FrmBackup::Option2_Click()
{
    if (QDir(pastaBackup()).exists())
        ui_->Dir3->definePasta(pastaBackup());
    else
        ui_->Dir3->definePasta(app::estado().CaminhoDados);
    listaArquivos(ui_->File2, ui_->Dir3->pasta());
    ui_->PainelBackup->setVisible(false);
    ui::moveTwips(ui_->PainelRecupera, 120, 1020);
    ui_->PainelRecupera->setVisible(true);
}

void FrmBackup::Command1_Click()
{
    ChamadorExclusivo c;
    c.janela = this;
    c.cauda = QStringLiteral("o Backup seja efetuado.");
    c.sucesso = QStringLiteral("Cópia de segurança realizada com sucesso !");
    c.falha = QStringLiteral("A cópia de segurança ficou incompleta !");
    c.verifica = [this] {
        listaArquivos(ui_->File1, ui_->Dir1->pasta());
        if (ui_->File1->count() == 0) {
            recusa(QStringLiteral("O diretório selecionado não possui arquivos válidos para o Backup !"));
            return false;
        }
        if (mesmaPasta(ui_->Dir1->pasta(), ui_->Dir2->pasta())) {
            recusa(QStringLiteral("O diretório origem é o mesmo do destino !"));
            return false;
        }
        return true;
    };
    const QString destino = ui_->Dir2->pasta();
    // Captures `c` by reference to extend its success text while the work runs: files left out are
    // reported with the success, not as a failure. The text must therefore be read after the work.
    c.trabalho = [&](data::Database&) {
        if (const QString deFora = arquivosDeixadosDeFora(copiaBackup(app::estado().CaminhoDados, destino, passo_));
            !deFora.isEmpty())
            c.sucesso += QStringLiteral("\r\r") + deFora;
    };
    Acesso_Exclusivo(c, vendas_);
}

void FrmBackup::Command4_Click()
{
    // Read once, so that the question, the checks and the restore all speak of the same folder.
    const QString origem = ui_->Dir3->pasta();
    listaArquivos(ui_->File2, origem);
    const bool recusada = mesmaPasta(origem, app::estado().CaminhoDados)
                          || ehPastaDeRestauracao(app::estado().CaminhoDados, origem);
    // The question is asked only when the source could be accepted. An empty or refused folder
    // skips it and goes on to the check below, which gives the reason. The second button is the
    // default, so a hasty Enter doesn't confirm.
    if (ui_->File2->count() > 0 && !recusada
        && ui::msgBox(QStringLiteral("Os arquivos da pasta de dados serão substituídos pelos do Backup de %1 ! "
                                     "Confirma a restauração ?")
                          .arg(QDir::toNativeSeparators(origem)),
                      ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second, kTitulo)
               != ui::Answer::Yes)
        return;
    ChamadorExclusivo c;
    c.janela = this;
    c.cauda = QStringLiteral("a recuperação seja efetuada.");
    c.sucesso = QStringLiteral("Restauração dos dados realizada com sucesso !\r\r"
                               "É necessário entrar novamente no sistema.");
    c.falha = QStringLiteral("Os dados não foram restaurados: a pasta de dados ficou como estava.");
    c.verifica = [&] {
        if (ui_->File2->count() == 0) {
            recusa(QStringLiteral("O diretório selecionado não possui arquivos válidos para a recuperação !"));
            return false;
        }
        if (mesmaPasta(origem, app::estado().CaminhoDados)) {
            recusa(QStringLiteral("O diretório selecionado é o próprio diretório de dados !"));
            return false;
        }
        if (ehPastaDeRestauracao(app::estado().CaminhoDados, origem)) {
            recusa(QStringLiteral("O diretório selecionado é a pasta de trabalho da restauração !"));
            return false;
        }
        return true;
    };
    c.trabalho = [&](data::Database&) { restauraBackup(app::estado().CaminhoDados, origem, passo_); };
    // On false the window stays open and no login is asked for.
    if (Acesso_Exclusivo(c, vendas_)) {
        pedeNovoLogin(vendas_, this);
        // The session that opened the window ended with the restore: the
        // window closes with it, whoever logs in next.
        accept();
    }
}

void FrmBackup::keyPressEvent(QKeyEvent* event)
{
    // A key handled here must not reach QDialog as well, which has its own handling of Escape and
    // Enter.
    if (teclaDeJanela(event, QStringLiteral("frmbackup"), {ui_->Command2, ui_->Command3}))
        return;
    QDialog::keyPressEvent(event);
}

void AbreBackup(QWidget* pai, const JanelaVendas& vendas)
{
    abreJanela<FrmBackup>(pai, vendas);
}

} // namespace admin
