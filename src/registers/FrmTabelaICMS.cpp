/*
 * Lets the user see and change the ICMS rate of one state at a time. The constructor opens the
 * database, fills the grid and picks SP, whose change signal runs Estado_Click and loads the rate
 * into the box. Alterar locks the state and opens the box; Salvar checks the text through
 * Aliquota_Verifica, writes the row and leaves through Limpar, which goes back to consultation.
 * base_ switches menus and toolbar between the two modes, while the state and rate boxes are
 * switched by Alterar and Limpar themselves.
 */
#include "registers/FrmTabelaICMS.h"

#include "ui_FrmTabelaICMS.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/convert.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/barras_janela.h"
#include "app/cadastro_base.h"
#include "app/titulo.h"

#include <QShortcut>

using namespace Qt::StringLiterals;

namespace registers {

namespace {

// Pads to three whole digits and two decimals, so 18 shows as 018 before the separator and 00
// after it.
QString formataAliquota(double valor) { return os::format(valor, "000.00"); }

// The rate box takes digits; "." and "," both give ","; control keys pass;
// any other character is dropped.
QChar teclaDaAliquota(QChar c)
{
    if (c == u'.' || c == u',')
        return u',';
    // isDigit also accepts the digits of other scripts; the upper bound keeps only 0 to 9.
    if (c.isDigit() && c.unicode() <= u'9')
        return c;
    return QChar();
}

} // namespace

FrmTabelaICMS::FrmTabelaICMS(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::FrmTabelaICMS>())
{
    ui_->setupUi(this);
    // F1 opens this window's help page.
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmtabelaicms"_s); });

    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"MenVoltar"_s, u"&Voltar"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu({}, u"&ICMS por Estado"_s),
        {u"menAltera"_s, u"&Alterar Item"_s, {}, u"KeyAlterar"_s, u"Alterar Item"_s, [this] { Alterar(); }},
        {u"menLimpa"_s, u"Limpar Dados"_s, u"Ctrl+L"_s, u"KeyLimpar"_s, u"Limpar Dados"_s, [this] { Limpar(); }},
        {u"menSalvar"_s, u"Salvar Dados"_s, u"Ctrl+S"_s, u"KeySalvar"_s, u"Salvar Dados"_s, [this] { Salvar(); }}});
    Toolbar1_ = barras.barras[0];
    ui::encaixaBarras(this, barras.menus, Toolbar1_, 4185, 4545, 840);

    base_ = new app::CadastroBase(this);
    // The first switch of each rule is for consultation, the second for editing.
    base_->regra({barras.acao(u"MenVoltar"_s), barras.acao(u"menAltera"_s)}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra({barras.acao(u"menLimpa"_s), barras.acao(u"menSalvar"_s)}, app::Chave::Desliga, app::Chave::Liga);
    // Button numbers follow the order of the commands above: 1 Voltar, 2 Alterar, 3 Limpar, 4
    // Salvar.
    base_->regra(Toolbar1_, {1, 2}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(Toolbar1_, {3, 4}, app::Chave::Desliga, app::Chave::Liga);
    base_->cancelaCom(barras.acao(u"menLimpa"_s));
    base_->entraConsulta();

    auto* walk = new ui::FieldWalk(this);
    walk->setCheck(ui_->Aliquota, [this] {
        ui::guarda([this] { Aliquota_Verifica(); });
        return false;   // Enter and Tab keep the focus in the box
    });
    ui::setKeyFilter(ui_->Aliquota, teclaDaAliquota);
    connect(ui_->Estado, &QComboBox::currentIndexChanged, this, [this] { ui::guarda([this] { Estado_Click(); }); });

    // Opening: the grid, then SP chosen, which shows its rate.
    app::centraNaTela(this);
    ui::guarda([this] {
        banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
        montaGrade();
        // Clearing the choice first makes picking SP a change even when it was already current;
        // without a change the combo sends no signal and the rate box stays unfilled.
        ui_->Estado->setCurrentIndex(-1);
        ui_->Estado->setCurrentIndex(ui_->Estado->findText(u"SP"_s));
    });
}

FrmTabelaICMS::~FrmTabelaICMS() = default;

void FrmTabelaICMS::montaGrade()
{
    ui::Grid* g = ui_->ListaEstado;
    // Row 0 is the heading, so the state at position i of the combo has row i + 1; Salvar relies
    // on the same offset.
    g->setShape(28, 2, 1, 1);
    g->setTextMatrix(0, 1, u"Alíquota %"_s);
    g->setColWidthTwips(1, 1200);
    // The first row of each state in stored order.
    QHash<QString, double> aliquotas;
    data::Recordset rs = banco_.openTable(u"CatICMS"_s);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        // Upper case, because the lookup below uses the combo's text as the key.
        const QString estado = rs[u"Estado"_s].toString().toUpper();
        if (!aliquotas.contains(estado))
            aliquotas.insert(estado, rs[u"Aliquota"_s].toDouble());
    }
    for (int i = 0; i < ui_->Estado->count(); ++i) {
        const QString estado = ui_->Estado->itemText(i);
        g->setTextMatrix(i + 1, 0, estado);
        // A state with no row in CatICMS shows 0.
        g->setTextMatrix(i + 1, 1, formataAliquota(aliquotas.value(estado, 0)));
    }
}

void FrmTabelaICMS::Estado_Click()
{
    // Position -1 comes from the constructor's reset, when there is no state to look up.
    if (ui_->Estado->currentIndex() < 0 || !banco_.isOpen())
        return;
    data::Recordset rs = banco_.openTable(u"CatICMS"_s);
    rs.setIndex(u"xEstado"_s);
    rs.seek(u"=", {ui_->Estado->currentText()});
    ui_->Aliquota->setText(formataAliquota(rs.noMatch() ? 0 : rs[u"Aliquota"_s].toDouble()));
}

void FrmTabelaICMS::Alterar()
{
    if (!app::TemPermissao(31))
        return;
    base_->entraEdicao();
    // Salvar takes the state from the combo, so it must not change while its rate is being typed.
    ui_->Estado->setEnabled(false);
    ui_->Aliquota->setEnabled(true);
    ui_->Aliquota->setFocus();
}

void FrmTabelaICMS::Limpar()
{
    base_->entraConsulta();
    ui_->Estado->setEnabled(true);
    ui_->Aliquota->setEnabled(false);
    // Reads the rate again from the table, which drops whatever was typed.
    Estado_Click();
    ui_->Estado->setFocus();
}

bool FrmTabelaICMS::Aliquota_Verifica()
{
    ui_->Aliquota->setText(os::format(ui_->Aliquota->text(), "0.00"));
    if (data::parseNumber(ui_->Aliquota->text()))
        return true;
    ui::msgBox(u"Valor incorreto !"_s, ui::MsgIcon::Exclamation, app::titulo());
    ui_->Aliquota->setText(u"0"_s);
    ui_->Aliquota->setFocus();
    ui_->Aliquota->selectAll();
    return false;
}

void FrmTabelaICMS::Salvar()
{
    // Text that is no number gets the box's own Enter treatment instead of
    // reaching the table.
    if (!Aliquota_Verifica())
        return;
    // Rounded before the test for 0, so 0.004 counts as 0 and is refused.
    const double aliquota = os::roundHalfAway(*data::parseNumber(ui_->Aliquota->text()), 2);
    if (aliquota == 0) {
        ui::msgBox(u"Você deve especificar uma alíquota de ICMS diferente de 0% (zero porcento) !"_s,
                   ui::MsgIcon::Information, app::titulo());
        return;
    }
    const QString estado = ui_->Estado->currentText();
    const bool gravou = app::gravaComPergunta(
        banco_,
        [&] {
            data::Recordset rs = banco_.openTable(u"CatICMS"_s);
            rs.setIndex(u"xEstado"_s);
            rs.seek(u"=", {estado});
            if (rs.noMatch()) {
                rs.addNew();
                rs.setValue(u"Estado"_s, estado);
            } else {
                rs.edit();
            }
            rs.setValue(u"Aliquota"_s, aliquota);
            rs.update();
        },
        u"Cadastro sendo atualizado por outro Usuário !"_s);
    if (!gravou)
        return;   // still editing: the user may save again or clear
    // findText gives -1 for a text not in the list, which becomes row 0, the heading; that row is
    // left alone.
    const int linha = ui_->Estado->findText(estado) + 1;
    if (linha > 0)
        ui_->ListaEstado->setTextMatrix(linha, 1, formataAliquota(aliquota));
    Limpar();
}

void AbreTabelaICMS(QWidget* pai)
{
    FrmTabelaICMS janela(pai);
    ui::showModal(janela);
}

} // namespace registers
