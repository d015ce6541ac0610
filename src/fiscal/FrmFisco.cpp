/*
 * Runs the dialog that gathers an establishment's details, a period and a file name and hands them
 * to GeraConvenio. AbreFisco checks the right and calls Ativa, which loads store 1 into the boxes
 * and into loja_, the copy that supplies the old value when a required field is left blank. Fields
 * are checked as they are left, some through the field walk and others through eventFilter and
 * saidaDoCampo. Menu and toolbar commands can run without a field being left, so Gerar repeats the
 * checks it depends on before writing. The flags conferindo_ and fechando_ keep message boxes and
 * the closing of the window from being taken for a field being left.
 */
#include "fiscal/FrmFisco.h"

#include "ui_FrmFisco.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/ui/ampulheta.h"
#include "fiscal/arquivo_fiscal.h"
#include "fiscal/convenio.h"
#include "fiscal/periodo.h"
#include "platform/data/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fiscal {

namespace {

const QString kTitulo = app::titulo();
const QString kTituloGeracao = app::titulo();
// The caption of the blank-file-name warning, closing parenthesis included.
const QString kTituloArquivo = app::titulo() + u")"_s;
const QString kCancelada = u"\r\rGeração do Arquivo Cancelada !"_s;
// These are the texts of masked boxes with nothing typed. Such a text is not empty, so isEmpty()
// cannot detect a blank, and each constant must match its mask exactly.
const QString kCgcVazio = u"__.___.___/____-__"_s;
const QString kCepVazio = u"_____-___"_s;
const QString kDataVazia = u"__/__/____"_s;

constexpr int DireitoArquivoFisco = 68;

QString hoje() { return QDate::currentDate().toString(u"dd/MM/yyyy"); }

} // namespace

FrmFisco::FrmFisco(QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::FrmFisco>()),
      banco_(data::Database::open(db::databasePath(app::estado().CaminhoDados)))
{
    ui_->setupUi(this);
    setStyleSheet(u"QDialog#FrmFisco, QWidget#Area { background: rgb(192, 192, 192); }"_s);
    auto* base = new QVBoxLayout(this);
    base->setContentsMargins(0, 0, 0, 0);
    montaMenus();
    // findChild finds the bar that montaMenus has just created as a child of this window, so
    // montaMenus must run first.
    base->setMenuBar(findChild<QMenuBar*>());
    base->addWidget(ui_->Area);

    toolbar_ = new ui::KeyedToolBar(ui_->Area);
    toolbar_->setObjectName(u"Toolbar1"_s);
    toolbar_->addButton(u"KeyVoltar"_s, u"Voltar"_s);
    toolbar_->addButton(u"KeyGera"_s, u"Gerar Arquivo"_s);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A click on the toolbar leaves the focus in the current field, so no exit check runs before
    // the command; Gerar makes up for that.
    toolbar_->setFocusPolicy(Qt::NoFocus);
    ui::setGeometryTwips(toolbar_, 0, 0, 4200, 540);
    connect(toolbar_, &ui::KeyedToolBar::buttonClicked, this,
            [this](const QString& k) { ui::guarda([&] { toolbar(k); }, kTitulo); });

    ui_->Label20->hide();
    ui_->Subsérie->hide();
    // The file as it is written: in capitals, in the tax files' folder.
    connect(ui_->Arquivo, &QLineEdit::textChanged, this, [this](const QString& texto) {
        ui_->LblCaminhoArquivo->setText(u"( "_s + CaminhoPrevisto(RegraNomeArquivo(texto)) + u" )"_s);
    });
    // Shows the folder alone until Ativa sets the file name, which fires textChanged and completes
    // the path.
    ui_->LblCaminhoArquivo->setText(u"( "_s + PastaArquivos() + u" )"_s);

    auto* walk = new ui::FieldWalk(this);
    // Each entry holds a pointer to a Loja member, not its value. loja_ is still empty in the
    // constructor, so the value to put back has to be read when the check runs, after Ativa has
    // filled it.
    const std::tuple<QLineEdit*, QString, QString Loja::*> obrigatorios[] = {
        {ui_->Razão, u"Razão Social não pode estar em branco !"_s, &Loja::Razão},
        {ui_->Endereço, u"Endereço não pode estar em branco !"_s, &Loja::Endereço},
        {ui_->Bairro, u"Bairro não pode estar em branco !"_s, &Loja::Bairro},
        {ui_->Município, u"Município não pode estar em branco !"_s, &Loja::Município},
        {ui_->Contato, u"Contato não pode estar em branco !"_s, &Loja::Contato},
    };
    for (const auto& [campo, mensagem, guardado] : obrigatorios)
        walk->setCheck(campo, [this, campo, mensagem, guardado] { return confereTexto(campo, mensagem, loja_.*guardado); });
    // The store's record supplies no number, so there is no old value to put back. The single
    // space still counts as blank, and Gerar refuses it again.
    walk->setCheck(ui_->Numero,
                   [this] { return confereTexto(ui_->Numero, u"Número não pode estar em branco !"_s, u" "_s); });
    // The CEP needs its own check because its blank mask would pass confereTexto as filled text.
    walk->setCheck(ui_->CEP, [this] {
        if (ui_->CEP->text().trimmed() != kCepVazio)
            return true;
        aviso(u"CEP não pode estar em branco !"_s);
        ui_->CEP->setText(loja_.CEP);
        ui::setFocusLater(ui_->CEP);
        return false;
    });
    walk->setCheck(ui_->DataI, [this] {
        return confereData(ui_->DataI, u"Data Inicial não pode estar em branco !"_s, u"Data Inicial Inválida !"_s);
    });
    walk->setCheck(ui_->DataF, [this] {
        return confereData(ui_->DataF, u"Data Final não pode estar em branco !"_s, u"Data Final Inválida !"_s);
    });
    // Installed after the walk, so they see the keys and the focus first.
    for (QLineEdit* campo : {static_cast<QLineEdit*>(ui_->cgc), ui_->IE, ui_->Arquivo})
        campo->installEventFilter(this);

    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmfisco"_s); });
    ui::setFixedSizeTwips(this, 11385, 8115);
    app::centraNaTela(this);
}

FrmFisco::~FrmFisco() = default;

// A day in March 2024 gives "Rece0324".
QString FrmFisco::NomePadrao(const QDate& dia) { return u"Rece"_s + dia.toString(u"MMyy"); }

// Both entries lead to the same methods as the toolbar's buttons, so a command behaves alike from
// either place.
void FrmFisco::montaMenus()
{
    auto* barra = new QMenuBar(this);
    QAction* voltar = barra->addAction(u"&Voltar"_s);
    voltar->setObjectName(u"MenVoltar"_s);
    connect(voltar, &QAction::triggered, this, [this] { reject(); });
    QAction* gerar = barra->addAction(u"&Gerar Arquivo"_s);
    gerar->setObjectName(u"MenGerar"_s);
    connect(gerar, &QAction::triggered, this, [this] { ui::guarda([&] { Gerar(); }, kTitulo); });
}

void FrmFisco::toolbar(const QString& chave)
{
    if (chave.compare(u"KeyVoltar"_s, Qt::CaseInsensitive) == 0)
        reject();
    else if (chave.compare(u"KeyGera"_s, Qt::CaseInsensitive) == 0)
        Gerar();
}

// Escape and the title bar's close button arrive here too, as QDialog sends them to reject(). The
// flag must go up before the base call: hiding the window takes the focus from the field, which
// would otherwise warn about a blank while closing. It is not lowered again, as AbreFisco builds a
// new window for each opening.
void FrmFisco::reject()
{
    fechando_ = true;
    QDialog::reject();
}

// The message box takes the focus from the field. While conferindo_ is true, eventFilter ignores
// that loss, which would otherwise start the same check again and open a second message.
void FrmFisco::aviso(const QString& mensagem, const QString& titulo)
{
    conferindo_ = true;
    ui::msgBox(mensagem, ui::MsgIcon::Exclamation, titulo.isEmpty() ? kTitulo : titulo);
    conferindo_ = false;
}

// Must succeed before the window is shown. It answers false, after a message, when store 1 does
// not exist or lacks one of the required details.
bool FrmFisco::Ativa()
{
    ui_->Modelo->setCurrentIndex(0);
    ui_->Padrão->setCurrentIndex(1);
    ui_->Finalidade->setCurrentIndex(0);

    // The columns are read by position below, so a change to this list must be matched there: 6 is
    // Fax, 7 Telefone1, 8 Cep, 9 Contato and 10 Estado.
    data::Recordset loja = banco_.query(u"SELECT Cgc, Insc, Nome, Endereço, Bairro, Cidade, Fax, Telefone1, Cep, "
                                        "Contato, Estado FROM CatLoja WHERE Código = ?"_s,
                                        {1});
    if (loja.eof()) {
        ui::msgBox(u"Atenção, problemas no cadastro da Loja Ativa !\r\rOperação Cancelada."_s, ui::MsgIcon::Critical,
                   kTitulo);
        return false;
    }
    // Filled by position, in the order of Loja's members. The indexes jump from 5 to 8 because fax
    // and telephone go straight to their boxes and have no old value to put back.
    loja_ = {loja.value(0).toString(), loja.value(1).toString(),           loja.value(2).toString(),
             loja.value(3).toString().trimmed(), loja.value(4).toString().trimmed(), loja.value(5).toString(),
             loja.value(8).toString(), loja.value(9).toString()};
    ui_->cgc->setText(loja_.cgc);
    ui_->IE->setText(loja_.IE);
    ui_->Razão->setText(loja_.Razão);
    ui_->Município->setText(loja_.Município);
    ui_->Fax->setText(loja.value(6).toString());
    ui_->Telefone->setText(loja.value(7).toString());
    ui_->CEP->setText(loja_.CEP);
    ui_->Contato->setText(loja_.Contato);
    ui_->Endereço->setText(loja_.Endereço);
    ui_->Bairro->setText(loja_.Bairro);
    // An exact match, tried in list order; none leaves the last entry.
    const int estado = ui_->Estado->findText(loja.value(10).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // With 27 entries and no match, entry 26 is chosen. An empty list would give -1, which for a
    // combo box means no selection.
    ui_->Estado->setCurrentIndex(estado >= 0 ? estado : ui_->Estado->count() - 1);
    ui_->DataI->setText(hoje());
    ui_->DataF->setText(hoje());
    ui_->Arquivo->setText(NomePadrao(QDate::currentDate()));

    // The tests read the boxes rather than the record, so a blank CNPJ or CEP is recognized by its
    // mask. Only the first failure in this order is reported. The establishment's number is not
    // listed, since the store does not supply it; Gerar asks for it.
    const std::pair<bool, QString> exigidos[] = {
        {ui_->cgc->text() == kCgcVazio, u"CGC não pode estar em branco !"_s},
        {ui_->IE->text().trimmed().isEmpty(), u"Inscrição Estadual não pode estar em branco !"_s},
        {ui_->Razão->text().trimmed().isEmpty(), u"Razão Social não pode estar em branco !"_s},
        {ui_->Endereço->text().trimmed().isEmpty(), u"Endereço não pode estar em branco !"_s},
        {ui_->Município->text().trimmed().isEmpty(), u"Município não pode estar em branco !"_s},
        {ui_->CEP->text().trimmed() == kCepVazio, u"CEP não pode estar em branco !"_s},
        {ui_->Contato->text().trimmed().isEmpty(), u"Contato não pode estar em branco !"_s},
    };
    for (const auto& [falta, mensagem] : exigidos)
        if (falta) {
            ui::msgBox(mensagem + u"\r\rAcesse a rotina de Cadastros->Lojas e inclua esta informação."_s,
                       ui::MsgIcon::Exclamation, kTitulo);
            return false;
        }
    return true;
}

void FrmFisco::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mostrada_)
        return;
    mostrada_ = true;
    // The store's details are already filled, so typing starts at the period. The flag keeps later
    // show events from moving the focus again.
    ui_->DataI->setFocus();
}

// Answers true when the field has text. Otherwise it warns, puts back volta and asks for the focus
// with setFocusLater, since the check may run while the focus is still moving to another field.
bool FrmFisco::confereTexto(QLineEdit* campo, const QString& mensagem, const QString& volta)
{
    if (!campo->text().trimmed().isEmpty())
        return true;
    aviso(mensagem);
    campo->setText(volta);
    ui::setFocusLater(campo);
    return false;
}

// A blank box and an unreadable date get different messages: "__/__/____" brings vazia, anything
// else LeData refuses brings invalida. Either way today's date is put in and selected, so the next
// keys replace it.
bool FrmFisco::confereData(QLineEdit* campo, const QString& vazia, const QString& invalida)
{
    const QString texto = campo->text();
    if (texto != kDataVazia && LeData(texto).isValid())
        return true;
    aviso(texto == kDataVazia ? vazia : invalida);
    campo->setText(hoje());
    campo->selectAll();
    ui::setFocusLater(campo);
    return false;
}

bool FrmFisco::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->cgc && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up)
        return true;   // the first field has no backward key
    // The event still goes on to the base class whatever the check decides: the focus is not held
    // here, but brought back afterwards by setFocusLater.
    if (event->type() == QEvent::FocusOut) {
        const auto motivo = static_cast<QFocusEvent*>(event)->reason();
        // A message box or a menu takes the focus for a while: the field is
        // not being left.
        if (!conferindo_ && !fechando_ && motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            ui::guarda([&] { saidaDoCampo(qobject_cast<QLineEdit*>(watched)); }, kTitulo);
    }
    return QDialog::eventFilter(watched, event);
}

// Puts back the stored value, or the default file name, when one of the three watched fields is
// left blank. Its answer is not used by eventFilter; the effect lies in the message, the restored
// text and the focus.
bool FrmFisco::saidaDoCampo(QLineEdit* campo)
{
    if (campo == ui_->cgc && campo->text() == kCgcVazio) {
        aviso(u"CGC não pode estar em branco !"_s);
        campo->setText(loja_.cgc);
        ui::setFocusLater(campo);
        return false;
    }
    if (campo == ui_->IE && campo->text().trimmed().isEmpty()) {
        aviso(u"Inscrição Estadual não pode estar em branco !"_s);
        campo->setText(loja_.IE);
        ui::setFocusLater(campo);
        return false;
    }
    if (campo == ui_->Arquivo) {
        if (campo->text().trimmed().isEmpty()) {
            aviso(u"Nome do arquivo não pode estar em branco !"_s, kTituloArquivo);
            campo->setText(NomePadrao(QDate::currentDate()));
            ui::setFocusLater(campo);
            return false;
        }
        // Rewrites the name by the same rule the path label uses, so the box and the label agree
        // once the field is left.
        campo->setText(RegraNomeArquivo(campo->text()));
    }
    return true;
}

// Copies the boxes as they stand, with the lists given by their visible text rather than their
// index. Nothing is checked here, so the dates may be invalid unless Gerar's checks have run
// first.
DadosConvenio FrmFisco::dados() const
{
    DadosConvenio d;
    d.cgc = ui_->cgc->text();
    d.IE = ui_->IE->text();
    d.Razão = ui_->Razão->text();
    d.Endereço = ui_->Endereço->text();
    d.Numero = ui_->Numero->text();
    d.Complemento = ui_->Complemento->text();
    d.Bairro = ui_->Bairro->text();
    d.Município = ui_->Município->text();
    d.Estado = ui_->Estado->currentText();
    d.Fax = ui_->Fax->text();
    d.CEP = ui_->CEP->text();
    d.Telefone = ui_->Telefone->text();
    d.Contato = ui_->Contato->text();
    d.DataI = LeData(ui_->DataI->text());
    d.DataF = LeData(ui_->DataF->text());
    d.Arquivo = ui_->Arquivo->text();
    d.Modelo = ui_->Modelo->currentText();
    d.Série = ui_->Série->text();
    d.Padrão = ui_->Padrão->currentText();
    d.Finalidade = ui_->Finalidade->currentText();
    return d;
}

void FrmFisco::Gerar()
{
    // Ativa cannot fill this field, so it is the likeliest to be missing and is tested first.
    if (ui_->Numero->text().trimmed().isEmpty()) {
        ui::msgBox(u"Número do Estabelecimento não informado !"_s, ui::MsgIcon::Information, kTituloGeracao);
        ui_->Numero->setFocus();
        return;
    }
    // The name is checked here too: a menu or toolbar command runs without
    // the field losing its focus.
    const QString nome = RegraNomeArquivo(ui_->Arquivo->text());
    ui_->Arquivo->setText(nome);
    // An empty name gets the default back, while an invalid one is left in the box to be
    // corrected. Both end the command, so a restored default is not used until the clerk asks
    // again.
    if (!NomeArquivoValido(nome)) {
        if (nome.isEmpty()) {
            aviso(u"Nome do arquivo não pode estar em branco !"_s, kTituloArquivo);
            ui_->Arquivo->setText(NomePadrao(QDate::currentDate()));
        } else {
            aviso(u"Nome do arquivo inválido !"_s);
        }
        ui_->Arquivo->setFocus();
        return;
    }
    // The dates too: a date left with the mouse has not been checked.
    const std::tuple<QLineEdit*, QString, QString> datas[] = {
        {ui_->DataI, u"Data Inicial não pode estar em branco !"_s, u"Data Inicial Inválida !"_s},
        {ui_->DataF, u"Data Final não pode estar em branco !"_s, u"Data Final Inválida !"_s},
    };
    for (const auto& [campo, vazia, invalida] : datas)
        if (!LeData(campo->text()).isValid()) {
            aviso(campo->text() == kDataVazia ? vazia : invalida);
            campo->setFocus();
            return;
        }
    // Both dates are known to be valid by now, so the comparison is sound. Equal dates pass,
    // giving a period of one day.
    if (LeData(ui_->DataI->text()) > LeData(ui_->DataF->text())) {
        ui::msgBox(u"Data inicial maior que data final!"_s, ui::MsgIcon::Information, kTituloGeracao);
        ui_->DataI->setFocus();
        return;
    }
    // The first test ruled out a blank number; this one refuses text that is filled in but not
    // acceptable as a number.
    if (!NumeroEstabelecimento(ui_->Numero->text())) {
        aviso(u"Número do Estabelecimento inválido !"_s);
        ui_->Numero->setFocus();
        return;
    }
    // Left for last, so the clerk is not asked about replacing a file for a run that another check
    // would then refuse.
    if (!PodeSubstituir(nome, kTituloGeracao)) {
        ui_->Arquivo->setFocus();
        return;
    }

    // Declared outside the try block because its list of sales is read after the generation has
    // succeeded.
    ResultadoConvenio r;
    try {
        // Destroyed on leaving the try block, before any of the messages below opens.
        ui::Ampulheta ampulheta;
        r = GeraConvenio(banco_, dados());
    } catch (const Cancelamento& c) {
        ui::msgBox(c.motivo() + kCancelada, ui::MsgIcon::Exclamation, kTituloGeracao);
        return;
    } catch (...) {
        ui::msgBox(ui::textoDoErro() + kCancelada, ui::MsgIcon::Exclamation, kTituloGeracao);
        return;
    }
    ui::msgBox(u"Geração do arquivo magnético concluída !"_s, ui::MsgIcon::Information, kTituloGeracao);
    // The file has been written at this point. The second message only reports the sales returned
    // in vendasSemRegistro and does not undo the generation.
    if (!r.vendasSemRegistro.empty())
        ui::msgBox(AvisoVendasSemRegistro(r.vendasSemRegistro), ui::MsgIcon::Exclamation, kTituloGeracao);
}

// The right is checked before the window is built, so without it the database is not opened here.
// When Ativa answers false it has already shown its message, and the window is dropped without
// being displayed.
void AbreFisco(QWidget* pai)
{
    if (!app::TemPermissao(DireitoArquivoFisco))
        return;
    FrmFisco janela(pai);
    if (!janela.Ativa())
        return;
    ui::showModal(janela);
}

} // namespace fiscal
