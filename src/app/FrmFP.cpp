#include "app/FrmFP.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/procura.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/twips.h"
#include "ui_FrmFP.h"
#include "app/titulo.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>

namespace app {

namespace {

const QString kTitulo = app::titulo();

QString moeda(const data::Value& v)
{
    return v.isNull() ? QString() : os::format(v.toDouble(), "Currency");
}

// A field of the current row by name (without regard to case); Null when
// the statement has no such column.
data::Value campo(const ui::DataGrid* grid, const QString& nome)
{
    const auto* model = grid->recordsetModel();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldName(c).compare(nome, Qt::CaseInsensitive) == 0)
            return grid->value(c);
    return {};
}

QString texto(const data::Value& v) { return v.isNull() ? QString() : v.toString(); }

void escreve(QLineEdit* caixa, const QString& valor)
{
    if (caixa)
        caixa->setText(valor);
}

bool ehEnter(int tecla) { return tecla == Qt::Key_Return || tecla == Qt::Key_Enter; }

} // namespace

FrmFP::FrmFP(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FrmFP>())
{
    ui_->setupUi(this);
    // No close box and no minimise button; the size never changes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui::setFixedSizeTwips(this, 9405, 4095);
    ui_->DBGrid1->installEventFilter(this);
    connect(ui_->DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            ui_->DBGrid1->setCurrentRecord(index.row());
        DBGrid1_DblClick();
    });
    connect(ui_->BotCancelarC, &QPushButton::clicked, this, &FrmFP::BotCancelarC_Click);
}

FrmFP::~FrmFP() = default;

void FrmFP::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Form_Activate();
}

void FrmFP::Form_Activate()
{
    const unsigned estaAtivacao = ++ativacao_;
    centraNaTela(this);
    Estado& e = estado();

    QString falha;
    try {
        data::Database db = data::Database::open(db::databasePath(e.CaminhoDados));
        ui_->DBGrid1->setRecordset(db.query(e.SQLProcura, e.SQLProcuraValores));
    } catch (const data::Error& erro) {
        ui_->DBGrid1->clear();
        falha = erro.message();
    }
    formataColunas();
    ui_->DBGrid1->viewport()->update();
    if (e.FormChamador)
        e.FormChamador->unsetCursor();

    if (falha.isEmpty() && ui_->DBGrid1->recordCount() > 0) {
        ui_->DBGrid1->setFocus(Qt::OtherFocusReason);
        ui_->DBGrid1->setCurrentRecord(0);
        PrimeiraTeclaLida = false;
        return;
    }

    // Nothing to choose from. The report and the close wait until the
    // window's event loop runs: a modal window hidden while it is still
    // being shown would leave its caller waiting for good.
    QString mensagem = falha;
    if (mensagem.isEmpty())
        mensagem = e.TipoProcura == TipoProcuraFichas
            ? QStringLiteral("Não existem Fichas cadastrados com esta condição !")
            : QStringLiteral("Não existem Produtos cadastrados com esta condição !");
    QMetaObject::invokeMethod(
        this,
        [this, mensagem, estaAtivacao, erro = !falha.isEmpty()] {
            if (estaAtivacao == ativacao_ && isVisible())
                ResultadoVazio(mensagem, erro);
        },
        Qt::QueuedConnection);
}

void FrmFP::formataColunas()
{
    ui::DataGrid* grid = ui_->DBGrid1;
    const Estado& e = estado();
    for (int c = 0; c < grid->recordsetModel()->columnCount(); ++c)
        grid->setColumnHidden(c, false);
    if (e.TipoProcura == TipoProcuraFichas) {
        grid->setColumnWidthTwips(1, 4000);   // Nome
        grid->setColumnWidthTwips(2, 4000);   // Endereço
        grid->setColumnWidthTwips(3, 2000);   // Bairro
        grid->setColumnWidthTwips(4, 2000);   // Cidade
        return;
    }
    grid->setColumnWidthTwips(2, 4500);       // Descrição
    for (int c = 3; c <= 6; ++c)              // PreçoCompra, PreçoVenda1..3
        grid->setColumnFormat(c, moeda);
    grid->setColumnHidden(3, !e.MostraPreçoCompra);
}

bool FrmFP::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->DBGrid1) {
        if (event->type() == QEvent::KeyPress) {
            PrimeiraTeclaLida = true;
            const int tecla = static_cast<QKeyEvent*>(event)->key();
            if (tecla == Qt::Key_Escape) {
                BotCancelarC_Click();
                return true;
            }
            // Enter acts when it is released (below); here it must not
            // reach the window's default button.
            if (ehEnter(tecla))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            DBGrid1_KeyUp(static_cast<QKeyEvent*>(event)->key());
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A key acts when it is released, once its press reached the list: the
// release of the Enter that opened the list in the caller's box, pressed
// before, picks nothing, and the first Enter typed in the list picks.
void FrmFP::DBGrid1_KeyUp(int keyCode)
{
    if (!PrimeiraTeclaLida)
        return;
    if (ehEnter(keyCode))
        Seleciona();
}

void FrmFP::DBGrid1_DblClick() { Seleciona(); }

void FrmFP::Seleciona()
{
    if (!isVisible() || ui_->DBGrid1->currentRecord() < 0)
        return;
    Estado& e = estado();
    const ui::DataGrid* grid = ui_->DBGrid1;
    if (e.TipoProcura == TipoProcuraFichas) {
        const data::Value codigo = campo(grid, QStringLiteral("Código"));
        escreve(e.ControleCodigo, codigo.isNull() ? QString() : os::format(codigo.toDouble(), "00000"));
        escreve(e.ControleNome, texto(campo(grid, QStringLiteral("Nome"))));
    } else {
        escreve(e.ControleCodigo, texto(campo(grid, QStringLiteral("Coditem"))));
        escreve(e.ControleNome, texto(campo(grid, QStringLiteral("Descrição"))));
    }
    Fecha(QDialog::Accepted);
    ui::setFocusLater(e.ControleFoco);
}

void FrmFP::BotCancelarC_Click()
{
    if (!isVisible())
        return;
    Estado& e = estado();
    escreve(e.ControleCodigo, QString());
    escreve(e.ControleNome, QString());
    Fecha(QDialog::Rejected);
    ui::setFocusLater(e.ControleFoco);
}

void FrmFP::reject() { BotCancelarC_Click(); }

void FrmFP::ResultadoVazio(const QString& mensagem, bool erro)
{
    ui::msgBox(mensagem, ui::MsgButtons::Ok | (erro ? ui::MsgIcon::Critical : ui::MsgIcon::Exclamation), kTitulo);
    Estado& e = estado();
    escreve(e.ControleCodigo, QString());
    escreve(e.ControleNome, QString());
    Fecha(QDialog::Rejected);
}

void FrmFP::Fecha(int resultado)
{
    estado().MostraPreçoCompra = true;
    ui_->DBGrid1->clear();   // no result set stays open while the window is hidden
    QDialog::done(resultado);
}

} // namespace app
