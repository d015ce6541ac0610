/*
 * Lets the user choose an employee by login name and leaves that employee's code in
 * estado().CodFuncEscolhido. The constructor clears the earlier answer and fills the list; "&Ok"
 * looks the chosen name up again in CatTecnico, and "&Sair" clears the answer. EscolheFuncionario
 * wraps this in one call and reads the answer from estado() after the window closes.
 */
#include "app/FrmSelFunc.h"

#include "ui_FrmSelFunc.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/funcionarios.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStringList>

namespace app {

namespace {

const QString kTitulo = app::titulo();

// The window's outer size.
constexpr int kLarguraTwips = 6030;
// At 96 dpi, 6030 x 2010 twips make 402 x 134 pixels.
constexpr int kAlturaTwips = 2010;


// Each call opens a connection of its own, which lives only as long as the caller's local
// variable; none is held while the user is choosing.
data::Database abreBanco()
{
    return data::Database::open(db::databasePath(estado().CaminhoDados));
}

} // namespace

FrmSelFunc::FrmSelFunc(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::FrmSelFunc>())
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, kLarguraTwips, kAlturaTwips);
    // Enter in the list moves to "&Ok"; Enter on a button presses it.
    new ui::FieldWalk(this);
    connect(ui_->BotApagar, &QPushButton::clicked, this, &FrmSelFunc::BotApagar_Click);
    connect(ui_->BotSair, &QPushButton::clicked, this, &FrmSelFunc::BotSair_Click);
    ui::escVolta(this, {});   // only "&Ok" and "&Sair" leave the window
    // The list is filled once per window object; showing the same object again does not read it
    // anew.
    Form_Load();
}

FrmSelFunc::~FrmSelFunc() = default;

QComboBox* FrmSelFunc::Combo1() const { return ui_->Combo1; }
QPushButton* FrmSelFunc::BotApagar() const { return ui_->BotApagar; }
QPushButton* FrmSelFunc::BotSair() const { return ui_->BotSair; }

void FrmSelFunc::mostraErro(const QString& texto)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | ui::MsgIcon::Critical, kTitulo);
}

void FrmSelFunc::Form_Load()
{
    centraNaTela(this);
    // No earlier choice may pass for this one.
    estado().CodFuncEscolhido.clear();
    ui_->Combo1->clear();
    QStringList nomes;
    try {
        data::Database db = abreBanco();
        nomes = apelidosEmOrdem(db);
    } catch (const data::Error& e) {
        mostraErro(e.message());
    }
    // After a failed reading nomes is empty, so the list is empty too and "&Ok" will answer with
    // no code.
    ui_->Combo1->addItems(nomes);
    if (ui_->Combo1->count() > 0)
        ui_->Combo1->setCurrentIndex(0);
}

void FrmSelFunc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui_->Combo1->setFocus();
}

void FrmSelFunc::closeEvent(QCloseEvent* event)
{
    // No close box; a close asked by the desktop counts as "&Sair" (closing
    // after "&Ok" keeps the choice).
    if (!escolhido_)
        estado().CodFuncEscolhido.clear();
    QDialog::closeEvent(event);
}

void FrmSelFunc::BotApagar_Click()
{
    // Stays empty on each path that finds no employee. A Código of 7 becomes "7", without leading
    // zeros.
    QString codigo;
    const QString nome = ui_->Combo1->currentText();
    // The index is -1 when nothing is selected, as with an empty list; the database is then not
    // opened.
    if (ui_->Combo1->currentIndex() >= 0) {
        try {
            data::Database db = abreBanco();
            data::Recordset tecnico = db.openTable(QStringLiteral("CatTecnico"));
            tecnico.setIndex(QStringLiteral("iApelido"));
            tecnico.seek(u"=", {data::Value(nome)});
            if (!tecnico.noMatch()) {
                const data::Value v = tecnico.value(QStringLiteral("Código"));
                if (!v.isNull())
                    codigo = QString::number(v.toInt());
            }
        } catch (const data::Error& e) {
            mostraErro(e.message());
            codigo.clear();
        }
    }
    estado().CodFuncEscolhido = codigo;
    // Set before accept(), so that a close event arriving afterwards keeps the answer.
    escolhido_ = true;
    accept();
}

void FrmSelFunc::BotSair_Click()
{
    estado().CodFuncEscolhido.clear();
    reject();
}

QString EscolheFuncionario(QWidget* pai)
{
    FrmSelFunc janela(pai);
    ui::showModal(janela);
    // An empty string means that no employee was chosen.
    return estado().CodFuncEscolhido;
}

} // namespace app
