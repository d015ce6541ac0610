/*
 * Edits the on/off letters of one receipt in two steps, first a choice of width and then a grid of
 * flags. BotOk_Click hides the choice and has Carrega fill the grid from the cached string,
 * Inverte changes flags in the grid alone, and Voltar turns column 0 back into letters and stores
 * them. The receipt kind and the state of Option1 together select the pictures, the field and the
 * paired rows, so both must stay the same from loading to saving.
 */
#include "receipts/FrmComprV.h"

#include "ui_FrmComprV.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/gravacao.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "platform/ui/grid.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "receipts/chaves.h"
#include "app/titulo.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>

namespace receipts {

namespace {

// Initialised with the program's static objects, so app::titulo() has to work without anything
// that main sets up.
const QString kTitulo = app::titulo();

// The window's outer size, frame included.
constexpr int kLarguraTwips = 9285;
// A twip is 1/1440 inch; at 96 dpi that makes 15 twips to a pixel, so the window is 619 by 458
// pixels.
constexpr int kAlturaTwips = 6870;

// Numbers for app::TemPermissao, separate from the receipt kinds 1 and 3 that the constructor
// takes.
constexpr int DireitoComprovanteVenda = 73;
constexpr int DireitoComprovanteOrcamento = 74;

// The cache's copy of a switch field.
QString* copiaNoCache(const QString& campo)
{
    // The pointer leads straight into the shared configuration, so what Voltar writes through it
    // is seen by the next reader of the cache.
    app::ConfigCache& c = app::estado().config;
    if (campo == QLatin1String("ComprVNF4")) return &c.ComprVNF4;
    if (campo == QLatin1String("ComprVNF8")) return &c.ComprVNF8;
    if (campo == QLatin1String("ComprOrca4")) return &c.ComprOrca4;
    if (campo == QLatin1String("ComprOrca8")) return &c.ComprOrca8;
    return nullptr;
}

} // namespace

FrmComprV::FrmComprV(int tipoComprovante, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<::Ui::FrmComprV>()), tipo_(tipoComprovante)
{
    // The widgets must exist before anything below touches them, and Form_Load comes last because
    // it disables a toolbar button that is added here.
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, kLarguraTwips, kAlturaTwips);

    ui_->Toolbar1->setMovable(false);
    ui_->Toolbar1->addButton(QStringLiteral("KeyVoltar"), QStringLiteral("Voltar"),
                             style()->standardIcon(QStyle::SP_ArrowBack));
    ui_->Toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    connect(ui_->Toolbar1, &ui::KeyedToolBar::buttonClicked, this, [this](const QString& key) {
        if (key.compare(QLatin1String("KeyVoltar"), Qt::CaseInsensitive) == 0)
            ui::guarda([this] { Voltar(); }, kTitulo);
    });
    connect(ui_->MenVoltar, &QAction::triggered, this, [this] { ui::guarda([this] { Voltar(); }, kTitulo); });
    connect(ui_->BotOk, &QPushButton::clicked, this, [this] { ui::guarda([this] { BotOk_Click(); }, kTitulo); });
    connect(ui_->Comprovante, &QTableWidget::cellClicked, this, [this] { ui::guarda([this] { Inverte(); }, kTitulo); });
    ui_->Comprovante->installEventFilter(this);
    auto* ajuda = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(ajuda, &QShortcut::activated, this,
            [] { ui::guarda([] { app::Mostra_Ajuda(QStringLiteral("frmcomprv")); }, kTitulo); });

    // The close and Esc leave as "Voltar" does, saving the switches shown;
    // before a size is chosen there is nothing to save.
    ui::guardaAlteracoes(this, {.titulo = kTitulo, .sai = [this] {
                                    // BotOk_Click enables MenVoltar, so the action also serves as
                                    // the mark that a size has been chosen.
                                    if (ui_->MenVoltar->isEnabled())
                                        Voltar();
                                    else
                                        reject();
                                }});

    Form_Load();
}

FrmComprV::~FrmComprV() = default;

QGroupBox* FrmComprV::Frame1() const { return ui_->Frame1; }
QRadioButton* FrmComprV::Option1() const { return ui_->Option1; }
QRadioButton* FrmComprV::Option2() const { return ui_->Option2; }
QPushButton* FrmComprV::BotOk() const { return ui_->BotOk; }
ui::Grid* FrmComprV::Comprovante() const { return ui_->Comprovante; }
ui::KeyedToolBar* FrmComprV::Toolbar1() const { return ui_->Toolbar1; }
QAction* FrmComprV::MenVoltar() const { return ui_->MenVoltar; }

QStringList FrmComprV::flags() const
{
    QStringList f;
    // Row 0 is the header. Row n lands at index n - 1, the same place its letter has in the switch
    // string.
    for (int r = 1; r < ui_->Comprovante->rows(); ++r)
        f << ui_->Comprovante->textMatrix(r, 0);
    return f;
}

void FrmComprV::Form_Load()
{
    app::centraNaTela(this);
    ui_->Option1->setChecked(true);
    ui_->Toolbar1->setButtonEnabled(QStringLiteral("KeyVoltar"), false);
    ui_->MenVoltar->setEnabled(false);
    ui_->Comprovante->setShape(2, 2, 1, 0);
    ui_->Comprovante->setEnabled(false);
}

void FrmComprV::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Together with ativada_ the test makes the setup run once, so a later show does not
    // bring Frame1 back over a loaded grid.
    if (event->spontaneous() || ativada_)
        return;
    ativada_ = true;
    ui_->Frame1->show();
    if (tipo_ == ComprovanteVenda)
        ui_->Frame1->setTitle(QStringLiteral("Selecione o tamanho do relatório de Venda"));
    else if (tipo_ == ComprovanteOrcamento)
        ui_->Frame1->setTitle(QStringLiteral("Selecione o tamanho do relatório de Orçamento"));
    ui_->BotOk->setFocus();
}

void FrmComprV::BotOk_Click()
{
    ui::Grid* g = ui_->Comprovante;
    g->setTextMatrix(0, 0, QStringLiteral("Imprime"));
    g->setTextMatrix(0, 1, QStringLiteral("Informação"));
    g->setColWidthTwips(0, 900);
    ui_->Frame1->hide();
    g->setEnabled(true);
    ui_->Toolbar1->setButtonEnabled(QStringLiteral("KeyVoltar"), true);
    ui_->MenVoltar->setEnabled(true);

    // Option1 stands for 40 columns. With Frame1 hidden the user can no longer change it, which
    // keeps Carrega, Inverte and Voltar on the same width.
    const bool oitenta = !ui_->Option1->isChecked();
    const QString tamanho = oitenta ? QStringLiteral("80 Colunas") : QStringLiteral("40 Colunas");
    // Short enough to show whole in the title bar at the window's fixed size.
    if (tipo_ == ComprovanteVenda)
        setWindowTitle(app::titulo() + QStringLiteral(" - Comprovante de Venda (NF) ") + tamanho);
    else if (tipo_ == ComprovanteOrcamento)
        setWindowTitle(app::titulo() + QStringLiteral(" - Comprovante de Orçamento ") + tamanho);
    Carrega(oitenta);
    g->setColWidthTwips(1, oitenta ? 7500 : 5500);

    // Inverte acts on column 0 alone, so starting there lets the first key typed flip element 1.
    g->setCell(1, 0);
    g->setFocus();
}

// Loads the picture of the receipt and the flags of its switch string.
void FrmComprV::Carrega(bool oitenta)
{
    const QStringList figuras = figurasDoComprovante(tipo_, oitenta);
    if (figuras.isEmpty())
        return;
    // Not null here: both kinds that have pictures also have a field that copiaNoCache knows, and
    // other kinds have returned above.
    const QString* chaves = copiaNoCache(campoDasChaves(tipo_, oitenta));
    ui::Grid* g = ui_->Comprovante;
    g->setCellCol(0);
    g->setRows(2);
    // One row more than the pictures, for the header: 28 pictures give 29 rows.
    g->setRows(int(figuras.size()) + 1);
    for (int n = 1; n <= figuras.size(); ++n) {
        // A stored string may be shorter than the picture. With 20 letters for 28 rows the last
        // eight show "Não", and Voltar then saves all 28 letters.
        g->setTextMatrix(n, 0, flagDaChave(*chaves, n));
        g->setTextMatrix(n, 1, figuras.at(n - 1));
    }
}

void FrmComprV::Inverte()
{
    ui::Grid* g = ui_->Comprovante;
    const int linha = g->cellRow();
    if (g->cellCol() != 0 || linha < 1 || !g->isEnabled())
        return;
    // The partner is inverted from its own flag, not copied from the clicked row, so a pair loaded
    // as "Sim" and "Não" becomes "Não" and "Sim".
    const int par = linhaPar(!ui_->Option1->isChecked(), linha);
    g->setTextMatrix(linha, 0, inverteFlag(g->textMatrix(linha, 0)));
    if (par != 0)
        g->setTextMatrix(par, 0, inverteFlag(g->textMatrix(par, 0)));
}

bool FrmComprV::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->Comprovante && event->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(event);
        // Tab and Backtab must still move the focus and Escape must still leave the window. Keys
        // without text, such as the arrows, pass through so that they can move the current cell.
        if (!tecla->text().isEmpty() && tecla->key() != Qt::Key_Tab && tecla->key() != Qt::Key_Backtab
            && tecla->key() != Qt::Key_Escape) {
            ui::guarda([this] { Inverte(); }, kTitulo);
            return true;   // a typed letter must not move the current row
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Saves the switch string of the receipt shown: the configuration row
// first, the cache's copy once the row holds it.
void FrmComprV::Voltar()
{
    const QString campo = campoDasChaves(tipo_, !ui_->Option1->isChecked());
    QString* copia = copiaNoCache(campo);
    // A kind without a field closes the window here, before the database is opened.
    if (!copia) {
        accept();
        return;
    }
    ui_->Comprovante->setCellCol(0);
    const QString chaves = chavesDasFlags(flags());
    data::Database db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    const bool gravado = app::gravaTudoOuNada(db, [&] {
        data::Recordset config = db.openTable(QStringLiteral("CatConfig"));
        // The switch strings are kept in the first record of the table, so it is made current
        // before the edit.
        config.moveFirst();
        config.edit();
        config.setValue(campo, chaves);
        config.update();
    });
    // Leaving here skips both the cache and accept(), so the window stays open with the flags as
    // the user set them.
    if (!gravado)
        return;
    *copia = chaves;
    accept();
}

void AbreFrmComprV(QWidget* pai, int tipoComprovante)
{
    // The window lives on the stack, so showModal must not return before it is closed.
    FrmComprV janela(tipoComprovante, pai);
    ui::showModal(janela);
}

void MenRelVen_Click(QWidget* pai)
{
    if (app::TemPermissao(DireitoComprovanteVenda))
        AbreFrmComprV(pai, ComprovanteVenda);
}

void MenRelOrca_Click(QWidget* pai)
{
    if (app::TemPermissao(DireitoComprovanteOrcamento))
        AbreFrmComprV(pai, ComprovanteOrcamento);
}

} // namespace receipts
