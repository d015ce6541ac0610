/*
 * Runs the dialog that collects a CNPJ, a period, a series and a file name and passes them to
 * GeraCAT102. AbreCAT102 checks the user's right, builds the window and calls Ativa, which fills
 * the defaults from store 1 and must succeed before the window is shown. BotGerar_Click then
 * checks the fields in turn, stopping at the first failure, and gathers them through dados(). A
 * failed generation ends in a message and leaves the window open for another attempt.
 */
#include "fiscal/FrmCAT102.h"

#include "ui_FrmCAT102.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/ui/ampulheta.h"
#include "fiscal/arquivo_fiscal.h"
#include "fiscal/periodo.h"
#include "platform/data/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace fiscal {

namespace {

const QString kTitulo = app::titulo();
const QString kTituloAvisos = u"Ostrana para Windows"_s;
// This and the next constant are the texts of masked boxes with nothing typed. Blankness is tested
// by comparing the whole text, so they must match the masks character by character.
const QString kCnpjVazio = u"__.___.___/____-__"_s;
const QString kDataVazia = u"__/__/____"_s;
const QString kLinha = u"\r\n"_s;

constexpr int DireitoArquivoFisco = 68;

} // namespace

FrmCAT102::FrmCAT102(QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::FrmCAT102>()),
      banco_(data::Database::open(db::databasePath(app::estado().CaminhoDados)))
{
    ui_->setupUi(this);
    auto* walk = new ui::FieldWalk(this);
    walk->remove(ui_->TxtArquivo);
    // After the walk, so that it sees the Up key first.
    ui_->TxtCNPJ->installEventFilter(this);
    connect(ui_->BotGerar, &QPushButton::clicked, this, [this] { ui::guarda([&] { BotGerar_Click(); }, kTitulo); });
    connect(ui_->BotSair, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmcat102"_s); });
    ui::setFixedSizeTwips(this, 9015, 4215);
    app::centraNaTela(this);
}

FrmCAT102::~FrmCAT102() = default;

// MM is the month in Qt's format, so a day in March 2024 gives "CAT102_0324".
QString FrmCAT102::NomeArquivo(const QDate& dia) { return u"CAT102_"_s + dia.toString(u"MMyy"); }

// Must run before the window is shown. It does not set the series, which Verifica_Campos_Branco
// tests later.
bool FrmCAT102::Ativa()
{
    ui_->LblCaminhoArquivo->setText(u"( "_s + PastaArquivos() + u" )"_s);
    data::Recordset loja = banco_.query(u"SELECT Cgc FROM CatLoja WHERE Código = ?"_s, {1});
    if (loja.eof()) {
        ui::msgBox(u"Atenção, problemas no cadastro da Loja Ativa !\r\rOperação Cancelada."_s, ui::MsgIcon::Critical,
                   kTitulo);
        return false;
    }
    ui_->TxtCNPJ->setText(loja.value(0).toString());
    const QString hoje = QDate::currentDate().toString(u"dd/MM/yyyy");
    ui_->TxtDataI->setText(hoje);
    ui_->TxtDataF->setText(hoje);
    ui_->TxtArquivo->setText(NomeArquivo(QDate::currentDate()));
    return true;
}

// Show events can come more than once, for instance when a minimized window is restored. The flag
// keeps later ones from pulling the focus away from the field in use.
void FrmCAT102::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mostrada_)
        return;
    mostrada_ = true;
    ui_->TxtDataI->setFocus();
}

// Qt calls the filter installed last first, so returning true here keeps the Up key from both the
// walk and the box.
bool FrmCAT102::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->TxtCNPJ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up)
        return true;   // the first field has no backward key
    return QDialog::eventFilter(watched, event);
}

// Both fields are tested before anything is shown, so one message names all that is missing.
bool FrmCAT102::Verifica_Campos_Branco()
{
    QString faltam;
    if (ui_->TxtCNPJ->text() == kCnpjVazio)
        faltam += u"- CNPJ"_s + kLinha;
    if (ui_->TxtSerie->text().trimmed().isEmpty())
        faltam += u"- Série da NF"_s + kLinha;
    if (faltam.isEmpty())
        return true;
    ui::msgBox(u"Atenção, os seguintes campos estão em branco:"_s + kLinha + kLinha + faltam + kLinha
                   + u"Geração do arquivo cancelada !"_s + kLinha
                   + u"Para evitar mensagens como esta, acesse a rotina [Lojas] e cadastre estas informações!"_s,
               ui::MsgIcon::Information, kTituloAvisos);
    return false;
}

// The dates are converted as they stand and may be invalid; BotGerar_Click tests them before it
// calls this.
DadosCAT102 FrmCAT102::dados() const
{
    return {ui_->TxtCNPJ->text(), LeData(ui_->TxtDataI->text()), LeData(ui_->TxtDataF->text()), ui_->TxtSerie->text(),
            ui_->TxtArquivo->text()};
}

void FrmCAT102::BotGerar_Click()
{
    if (!Verifica_Campos_Branco())
        return;
    // The dates are checked before the file is made: the boxes take any
    // digits.
    const std::tuple<QLineEdit*, QString, QString> datas[] = {
        {ui_->TxtDataI, u"Data Inicial não pode estar em branco !"_s, u"Data Inicial Inválida !"_s},
        {ui_->TxtDataF, u"Data Final não pode estar em branco !"_s, u"Data Final Inválida !"_s},
    };
    // Both dates must be valid before they are compared below, since an invalid QDate has no
    // meaningful order.
    for (const auto& [campo, vazia, invalida] : datas)
        if (!LeData(campo->text()).isValid()) {
            ui::msgBox(campo->text() == kDataVazia ? vazia : invalida, ui::MsgIcon::Information, kTituloAvisos);
            campo->setFocus();
            return;
        }
    const DadosCAT102 d = dados();
    // Equal dates pass, so a period of a single day is accepted.
    if (d.DataI > d.DataF) {
        ui::msgBox(u"Data inicial maior que data final!"_s, ui::MsgIcon::Information, kTituloAvisos);
        return;
    }
    // Comes after the other checks, so the question of replacing a file is not raised for a run
    // that would be refused anyway.
    if (!PodeSubstituir(d.Arquivo, kTitulo)) {
        ui_->TxtArquivo->setFocus();
        return;
    }
    try {
        // Local to the try block, so it is destroyed before any message below is shown, on success
        // and on failure alike.
        ui::Ampulheta ampulheta;
        GeraCAT102(banco_, d);
    } catch (const Cancelamento& c) {
        ui::msgBox(c.motivo() + u"\r\rGeração do Arquivo Cancelada !"_s, ui::MsgIcon::Exclamation, kTitulo);
        return;
    } catch (...) {
        // textoDoErro takes no argument, so it has to be called while the exception is still being
        // handled.
        ui::msgBox(ui::textoDoErro() + u"\r\rGeração do Arquivo Cancelada !"_s, ui::MsgIcon::Exclamation, kTitulo);
        return;
    }
    ui::msgBox(u"Geração do arquivo magnético concluída !"_s, ui::MsgIcon::Information, kTitulo);
}

// The window lives on the stack: its database connection is opened after the right is checked and
// released when the modal window returns.
void AbreCAT102(QWidget* pai)
{
    if (!app::TemPermissao(DireitoArquivoFisco))
        return;
    FrmCAT102 janela(pai);
    if (!janela.Ativa())
        return;
    ui::showModal(janela);
}

} // namespace fiscal
