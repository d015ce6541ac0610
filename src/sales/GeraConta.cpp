/*
 * Lets the user page through the instalments held by a GravacaoVenda, edit them and post them.
 * abre binds the panel to that object and fills the two lists before the first instalment is
 * drawn. Mostra_Parcela copies the current instalment into the boxes, and guarda copies one box
 * back when it loses the focus. Both work on the instalment at ParcelaAtual, so a box must be
 * stored before that index moves or the posting starts; the button handlers therefore store the
 * focused box first.
 */
#include "sales/GeraConta.h"

#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/masked_edit.h"
#include "ui_GeraConta.h"

#include <QApplication>
#include <QEvent>

using namespace Qt::StringLiterals;

namespace sales {

namespace {

// The controls whose text is an instalment's field, in tab order.
QList<QWidget*> entradas(Ui::GeraConta& u)
{
    return {u.LblVencto, u.Text2, u.DtEmiss, u.CodCont, u.Text5, u.Text6, u.Text7, u.Text8, u.LojaV};
}

// The payment method and the cheque hold one blank when nothing was typed
// in them; their boxes show that as empty, so what is typed or pasted into
// them is kept as typed, and an emptied box keeps the blank again.
QString caixaDe(const QString& campo) { return campo == u" "_s ? QString() : campo; }
QString campoDe(const QString& caixa) { return caixa.isEmpty() ? u" "_s : caixa; }

class AoSair : public QObject {
public:
    AoSair(QObject* parent, std::function<void(QWidget*)> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            ui::guarda([&] { f_(static_cast<QWidget*>(o)); });
        // Answering false lets the event go on to the control, which still has to do its own focus
        // handling.
        return false;
    }

private:
    std::function<void(QWidget*)> f_;
};

} // namespace

GeraConta::GeraConta(QWidget* parent) : QFrame(parent), ui_(std::make_unique<Ui::GeraConta>())
{
    ui_->setupUi(this);
    walk_ = new ui::FieldWalk(this);
    // A money box: a typed "." is the decimal comma.
    ui::setKeyFilter(ui_->Text2, [](QChar c) { return c == u'.' ? QChar(u',') : c; });
    aoSair_ = new AoSair(this, [this](QWidget* w) { guarda(w); });
    for (QWidget* w : entradas(*ui_))
        w->installEventFilter(aoSair_);
    connect(ui_->BotAvanca, &QPushButton::clicked, this, [this] { ui::guarda([this] { BotAvanca_Click(); }); });
    connect(ui_->BotRetro, &QPushButton::clicked, this, [this] { ui::guarda([this] { BotRetro_Click(); }); });
    connect(ui_->BotOk, &QPushButton::clicked, this, [this] { ui::guarda([this] { BotOk_Click(); }); });
    // Hidden until abre, which sets g_ before it shows the panel; that order is what lets the
    // button handlers use g_ directly.
    hide();
}

// The controls lose their focus while the panel is being taken apart: the
// field keeper goes first, so it never runs on a panel half destroyed.
GeraConta::~GeraConta()
{
    delete aoSair_;
}

void GeraConta::abre(GravacaoVenda& gravacao, data::Database& db)
{
    g_ = &gravacao;
    ui_->CodCont->clear();
    // The "none" text goes in first, so that index 0 is the entry Mostra_Parcela falls back on
    // when an instalment's cost centre is not in the list.
    ui_->CodCont->addItem(nenhumCentroCusto());
    for (auto rs = db.query(u"SELECT DescriçãoCC FROM CatCC ORDER BY DescriçãoCC"_s); rs.hasCurrent(); rs.moveNext())
        ui_->CodCont->addItem(rs.value(0).toString());
    ui_->CodCont->setCurrentIndex(0);
    ui_->LojaV->clear();
    ui_->LojaV->addItem(nenhumaLoja());
    for (auto rs = db.query(u"SELECT Nome FROM CatLoja ORDER BY Nome"_s); rs.hasCurrent(); rs.moveNext())
        ui_->LojaV->addItem(rs.value(0).toString());
    Mostra_Parcela();
    show();
    raise();
    ui_->BotOk->setFocus();
}

void GeraConta::Mostra_Parcela()
{
    if (!g_ || g_->parcelas.empty())
        return;
    const Parcela& p = g_->parcelas[size_t(g_->ParcelaAtual)];
    // While this is set guarda returns at once, so a focus change during the filling cannot write
    // a half-drawn panel back into the instalment.
    mostrando_ = true;
    ui_->Label4->setText(g_->contador());
    ui_->Option2->setChecked(p.pago);
    ui_->Option1->setChecked(!p.pago);
    ui_->LblVencto->setText(p.vencimento);
    const auto valor = data::parseNumber(p.valor);
    // A text that does not read as a number is shown as it stands, so the user can correct it.
    ui_->Text2->setText(valor ? os::format(*valor, "Currency") : p.valor);
    ui_->DtEmiss->setText(p.emissao);
    ui_->Text5->setText(caixaDe(p.formaPgto));
    ui_->Text6->setText(p.documento);
    ui_->Text7->setText(caixaDe(p.cheque));
    ui_->Text8->setText(p.descricao);
    const int cc = ui_->CodCont->findText(p.centroCusto);
    ui_->CodCont->setCurrentIndex(cc >= 0 ? cc : 0);
    ui_->LojaV->setEditText(p.loja);
    mostrando_ = false;
}

void GeraConta::guarda(QWidget* controle)
{
    if (!g_ || mostrando_ || g_->parcelas.empty() || !controle)
        return;
    Parcela& p = g_->parcelas[size_t(g_->ParcelaAtual)];
    if (controle == ui_->LblVencto)
        p.vencimento = ui_->LblVencto->text();
    else if (controle == ui_->Text2) {
        // The box is rewritten with the stored text, so both agree once it is left. Unreadable
        // text is kept as typed, and confereParcelas refuses it.
        const auto valor = data::parseNumber(ui::typedThousands(ui_->Text2->text()));
        p.valor = valor ? os::format(*valor, "Currency") : ui_->Text2->text();
        ui_->Text2->setText(p.valor);
    } else if (controle == ui_->DtEmiss)
        p.emissao = ui_->DtEmiss->text();
    else if (controle == ui_->CodCont)
        p.centroCusto = ui_->CodCont->currentText();
    else if (controle == ui_->Text5)
        p.formaPgto = campoDe(ui_->Text5->text());
    else if (controle == ui_->Text6)
        p.documento = ui_->Text6->text();
    else if (controle == ui_->Text7)
        p.cheque = campoDe(ui_->Text7->text());
    else if (controle == ui_->Text8)
        p.descricao = ui_->Text8->text();
    else if (controle == ui_->LojaV)
        p.loja = ui_->LojaV->currentText();
}

void GeraConta::BotAvanca_Click()
{
    // A button can be triggered without taking the focus, by its shortcut for instance, and then
    // no focus-out has stored the box being typed in. guarda ignores null and any widget that is
    // not one of its boxes.
    guarda(QApplication::focusWidget());
    g_->BotAvanca();
    Mostra_Parcela();
}

void GeraConta::BotRetro_Click()
{
    guarda(QApplication::focusWidget());
    g_->BotRetro();
    Mostra_Parcela();
}

void GeraConta::BotOk_Click()
{
    guarda(QApplication::focusWidget());
    const FimSalvar fim = g_->BotOk();
    // The panel stays open on this ending. The instalment is redrawn first, then the focus goes to
    // the control whose object name the error carries.
    if (fim == FimSalvar::Painel) {
        Mostra_Parcela();
        if (g_->erroParcela)
            if (auto* w = findChild<QWidget*>(g_->erroParcela->campo))
                ui::setFocusLater(w);
        return;
    }
    // On any other ending the panel is already hidden when aoTerminar runs.
    hide();
    if (aoTerminar)
        aoTerminar(fim);
}

} // namespace sales
