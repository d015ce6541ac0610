/*
 * Lets the user pick an employee and deletes that record from CatTecnico. montaLista fills the
 * list and keeps each code as item data, which BotApagar_Click reads back to ask for confirmation
 * and to build the job it hands to Acesso_Exclusivo together with vendas_. The constructor loads
 * the list; if it is empty, temFuncionarios_ carries that to showEvent, which closes the dialog.
 */
#include "admin/FrmExcFunc.h"

#include "ui_FrmExcFunc.h"

#include "admin/janela_admin.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

namespace admin {

namespace {

const QString kTitulo = app::titulo();
constexpr int kLarguraTwips = 6195;
constexpr int kAlturaTwips = 2190;

} // namespace

FrmExcFunc::FrmExcFunc(JanelaVendas vendas, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::FrmExcFunc>()),
      vendas_(std::move(vendas))
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, kLarguraTwips, kAlturaTwips);
    new ui::FieldWalk(this);   // Enter in the list moves to "&Apagar"
    connect(ui_->BotApagar, &QPushButton::clicked, this, [this] { ui::guarda([this] { BotApagar_Click(); }, kTitulo); });
    connect(ui_->BotSair, &QPushButton::clicked, this, &QDialog::reject);
    ui::guarda([this] { Form_Load(); }, kTitulo);
}

FrmExcFunc::~FrmExcFunc() = default;

QComboBox* FrmExcFunc::Combo1() const { return ui_->Combo1; }
QPushButton* FrmExcFunc::BotApagar() const { return ui_->BotApagar; }
QPushButton* FrmExcFunc::BotSair() const { return ui_->BotSair; }

void FrmExcFunc::montaLista()
{
    ui_->Combo1->clear();
    data::Database db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    // Code 1 and the current user's own code are kept out of the list, and so are rows without a
    // code or a name. Ordering by code after the name keeps namesakes in a fixed order.
    data::Recordset rs = db.query(QStringLiteral("SELECT Código, uApelido FROM CatTecnico WHERE Código IS NOT NULL "
                                                 "AND Código <> 1 AND Código <> ? AND uApelido IS NOT NULL "
                                                 "ORDER BY uApelido, Código"),
                                  {qint64(app::estado().CodUsuario)});
    for (; !rs.eof(); rs.moveNext())
        ui_->Combo1->addItem(rs[QStringLiteral("uApelido")].toString(), rs[QStringLiteral("Código")].toInt());
    if (ui_->Combo1->count() > 0)
        ui_->Combo1->setCurrentIndex(0);
}

void FrmExcFunc::Form_Load()
{
    montaLista();
    if (ui_->Combo1->count() == 0) {
        ui::msgBox(QStringLiteral("Não existem funcionários a excluir !"), ui::MsgButtons::Ok | ui::MsgIcon::Information,
                   kTitulo);
        // The window is not shown yet, as this runs in the constructor, so the closing is left to
        // showEvent through this flag.
        temFuncionarios_ = false;
    }
}

void FrmExcFunc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The timer lets the show finish before the dialog is rejected.
    if (!temFuncionarios_)
        QTimer::singleShot(0, this, &QDialog::reject);
    else
        ui_->Combo1->setFocus();
}

void FrmExcFunc::keyPressEvent(QKeyEvent* event)
{
    if (teclaDeJanela(event, QStringLiteral("frmexcfunc"), {ui_->BotSair}))
        return;
    QDialog::keyPressEvent(event);
}

void FrmExcFunc::BotApagar_Click()
{
    const int entrada = ui_->Combo1->currentIndex();
    if (entrada < 0)
        return;
    const qint64 codigo = ui_->Combo1->itemData(entrada).toLongLong();
    const QString apelido = ui_->Combo1->itemText(entrada);
    // The code tells namesakes apart and is padded to five digits, so 42 reads 00042.
    const QString pergunta = QStringLiteral("Confirma a exclusão do funcionário %1 (código %2) ?")
                                 .arg(apelido)
                                 .arg(codigo, 5, 10, QLatin1Char('0'));
    if (ui::msgBox(pergunta, ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second, kTitulo)
        != ui::Answer::Yes)
        return;

    ChamadorExclusivo c;
    c.janela = this;
    c.cauda = QStringLiteral("o Backup seja efetuado.");
    c.sucesso = QStringLiteral("Funcionário Excluído com sucesso !");
    c.sucessoAntesDaDevolucao = true;
    c.trabalho = [&](data::Database& db) {
        // Repeats the limits of the query inside the job, so the delete does not depend on what
        // the list held.
        if (codigo == 1 || codigo == app::estado().CodUsuario)
            data::raise(data::err::InvalidOperation, QStringLiteral("este funcionário não pode ser excluído"));
        int apagados = 0;
        data::runAtomically(db, [&] {
            apagados = db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = ?"), {codigo});
        });
        // No row deleted means the employee was gone already, for example removed at another
        // workstation after the list was read. Raising here keeps the job from ending as a
        // success.
        if (apagados == 0)
            data::raise(data::err::RecordDeleted, QStringLiteral("o funcionário %1 já não está cadastrado").arg(apelido));
    };
    const bool apagou = Acesso_Exclusivo(c, vendas_);
    // Reloaded after a failure too, since the entry may be out of date. The window closes by
    // itself only when a successful deletion leaves the list empty.
    montaLista();
    if (apagou && ui_->Combo1->count() == 0)
        accept();
}

void AbreExcFunc(QWidget* pai, const JanelaVendas& vendas)
{
    abreJanela<FrmExcFunc>(pai, vendas);
}

} // namespace admin
