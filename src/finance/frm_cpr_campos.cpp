// The receivables window's entry fields: keys, Enter checks, leaving a
// field, and the customer look-ups by code and by name.

#include "finance/FrmCpr.h"

#include "ui_FrmCpr.h"

#include "app/procura.h"
#include "finance/cpr_textos.h"
#include "platform/data/convert.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "app/cadastro_base.h"
#include "app/titulo.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace finance {

// A CodOriginal of 123 gives "00000123". A status other than C, V or O counts as entered by hand
// and gets eight zeros, whatever codOriginal holds.
Origem origem(const QString& status, double codOriginal)
{
    const QString documento = os::format(codOriginal, "0000000#");
    if (status == u"C"_s)
        return {u"Pedido de Compra"_s, documento};
    if (status == u"V"_s)
        return {u"Venda"_s, documento};
    if (status == u"O"_s)
        return {u"Pagamento de O.S."_s, documento};
    return {u"Avulso"_s, u"00000000"_s};
}

namespace {

QString hoje() { return os::format(QDate::currentDate(), "dd/mm/yyyy"); }

// The underscore test refuses a date whose mask is still partly unfilled, even if the parser
// accepts the text.
bool eData(const QString& texto)
{
    const auto d = data::parseDateTime(texto);
    return d && d->date.isValid() && texto.count(u'_') == 0;
}

void aviso(const QString& texto) { ui::msgBox(texto, ui::MsgIcon::Exclamation, app::titulo()); }

// The cast holds for focus events alone, so the caller must test the event type first. Switching
// windows or opening a popup also takes the focus away, but the clerk has not left the field then
// and it must not be checked.
bool saidaDeUsuario(QEvent* event)
{
    const auto motivo = static_cast<QFocusEvent*>(event)->reason();
    return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason;
}

} // namespace

// Connects the entry fields to their three ways of being answered: Enter goes through the checks
// of the FieldWalk, leaving a field goes through eventFilter to dataSaiu, and the search buttons
// and the grid call their methods directly.
void FrmCpr::ligaCampos()
{
    ui::setKeyFilter(ui_->CodSac, ui::digitKeys());
    ui::setKeyFilter(ui_->Valor, ui::decimalKeys());
    auto* walk = new ui::FieldWalk(this);
    // These three boxes get their Enter and Tab from eventFilter, which chooses the next step
    // itself, so the walk must not handle them as well.
    for (QWidget* w : {static_cast<QWidget*>(ui_->Datavenc1), static_cast<QWidget*>(ui_->Datavenc2),
                       static_cast<QWidget*>(ui_->DtPgto)})
        walk->remove(w);
    // Wraps a check for the walk. The answer starts as false, so a check cut short by an exception
    // that ui::guarda handles does not let the walk go on.
    auto verifica = [](std::function<bool()> f) {
        return [f] {
            bool segue = false;
            ui::guarda([&] { segue = f(); }, app::titulo());
            return segue;
        };
    };
    // Answers false even on success, because codigoEnter places the focus itself; the same goes
    // for nomeEnter below.
    walk->setCheck(ui_->CodSac, verifica([this] {
        codigoEnter();
        return false;
    }));
    walk->setCheck(ui_->NomSac, verifica([this] {
        nomeEnter();
        return false;
    }));
    walk->setCheck(ui_->Vencimento, verifica([this] { return vencimentoEnter(); }));
    walk->setCheck(ui_->Valor, verifica([this] { return valorEnter(); }));
    walk->setCheck(ui_->Emissão, verifica([this] { return emissaoEnter(); }));
    walk->setCheck(ui_->Descrição, [] { return false; });
    base_->voltaSoPara(ui_->CodSac, nullptr);
    // A widget missing from this list gets none of the handling in eventFilter, including the Esc
    // that leaves the date panels.
    for (QWidget* w : {static_cast<QWidget*>(ui_->CodSac), static_cast<QWidget*>(ui_->NomSac),
                       static_cast<QWidget*>(ui_->Vencimento), static_cast<QWidget*>(ui_->Valor),
                       static_cast<QWidget*>(ui_->Emissão), static_cast<QWidget*>(ui_->Documento),
                       static_cast<QWidget*>(ui_->Formapgto), static_cast<QWidget*>(ui_->Descrição),
                       static_cast<QWidget*>(ui_->Datavenc1), static_cast<QWidget*>(ui_->Datavenc2),
                       static_cast<QWidget*>(ui_->DtPgto), static_cast<QWidget*>(ui_->Consulta),
                       static_cast<QWidget*>(ui_->Botproccons), static_cast<QWidget*>(ui_->Botcancproc)})
        w->installEventFilter(this);
    connect(ui_->Botproccons, &QPushButton::clicked, this,
            [this] { ui::guarda([this] { Procurar(); }, app::titulo()); });
    connect(ui_->Botcancproc, &QPushButton::clicked, this,
            [this] { ui::guarda([this] { CancelarProcura(); }, app::titulo()); });
    connect(ui_->Consulta, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guarda([this] { EscolheLinha(); }, app::titulo()); });
    Fecha();
}

// Returning true consumes the event. A focus loss is examined but still passed on, since the field
// needs it for its own state.
bool FrmCpr::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusOut && w && saidaDeUsuario(event)) {
        ui::guarda([&] { dataSaiu(w); }, app::titulo());
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Qt reports Shift+Tab as Key_Backtab, so walking backwards is not caught by the branches
        // below.
        const bool tab = k->key() == Qt::Key_Tab;
        // Esc leaves a panel of dates as its way out does: the search's
        // "Cancelar", or the settlement answered No.
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && w) {
            // Consumed here because an Esc that reaches the QDialog would reject the whole window.
            if (ui_->Paineldtproc->isAncestorOf(w)) {
                ui::guarda([this] { CancelarProcura(); }, app::titulo());
                return true;
            }
            if (ui_->Pandtpgto->isAncestorOf(w)) {
                ui::guarda([this] {
                    ui_->Pandtpgto->hide();
                    Limpar();
                }, app::titulo());
                return true;
            }
        }
        // Enter or a printable character, the space included, picks the current row. Arrows and
        // other keys without printable text go on to the grid, so the clerk can still move through
        // it.
        if (w == ui_->Consulta) {
            TeclaGradeLiberada = true;
            if (enter || (!k->text().isEmpty() && k->text().at(0).isPrint())) {
                ui::guarda([this] { EscolheLinha(); }, app::titulo());
                return true;
            }
        } else if ((w == ui_->Datavenc1 || w == ui_->Datavenc2) && (enter || tab)) {
            auto* caixa = static_cast<ui::MaskedEdit*>(w);
            // A blank box is filled before the focus moves; otherwise dataSaiu would find it
            // without a date and show its message. In mode 2, two blank boxes give the range
            // 01/01/1900 to 31/12/3000, while in mode 1 a blank first box means today.
            if (caixa->isBlank())
                caixa->setText(w == ui_->Datavenc2 ? u"31/12/3000"_s
                                                   : ModoProcura == 1 ? hoje() : u"01/01/1900"_s);
            // Mode 2 is the one that goes through the second date; otherwise the first date leads
            // straight to the search button.
            if (w == ui_->Datavenc1 && ModoProcura == 2)
                ui_->Datavenc2->setFocus();
            else
                ui_->Botproccons->setFocus();
            return true;
        } else if ((w == ui_->CodSac || w == ui_->NomSac) && tab && k->modifiers() == Qt::NoModifier) {
            ui::focusNext(w);   // the look-ups answer Enter alone; leaving checks the box
            return true;
        } else if (w == ui_->DtPgto && (enter || tab)) {
            ui::guarda([this] { ConfirmaBaixa(); }, app::titulo());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Leaving a field, as the clerk leaves it.
void FrmCpr::dataSaiu(QWidget* campo)
{
    // A box is left alone once it or its panel is hidden, so closing the search brings no message.
    // Otherwise a text that is no date is replaced by today's. The focus is sent back later
    // because this runs while it is still moving to another widget.
    if (campo == ui_->Datavenc1 || campo == ui_->Datavenc2) {
        auto* caixa = static_cast<ui::MaskedEdit*>(campo);
        if (!ui_->Paineldtproc->isVisible() || !caixa->isVisible() || eData(caixa->text()))
            return;
        ui::msgBox(u"Data inválida !"_s, ui::MsgIcon::Information, app::titulo());
        caixa->setText(hoje());
        ui::setFocusLater(caixa);
        return;
    }
    if (!MenSalvar_->isEnabled() || !campo->isEnabled())
        return;   // the fields are open only while a receivable is entered or altered
    if (campo == ui_->CodSac && !ui_->CodSac->text().trimmed().isEmpty()) {
        codigoSaiu();
    } else if (campo == ui_->NomSac && !ui_->NomSac->text().trimmed().isEmpty()) {
        // Leaving is more lenient than Enter: a blank due date becomes today and an empty value
        // becomes 0, where vencimentoEnter and valorEnter would refuse them.
        nomeSaiu();
    } else if ((campo == ui_->Vencimento || campo == ui_->Emissão)
               && static_cast<ui::MaskedEdit*>(campo)->isBlank()) {
        static_cast<ui::MaskedEdit*>(campo)->setText(hoje());
    } else if (campo == ui_->Valor && ui_->Valor->text().isEmpty()) {
        ui_->Valor->setText(u"0"_s);
    }
}

namespace {

// The ficha of a code or an exact name: found (and whether blocked) or not.
struct Ficha {
    bool achada = false;
    bool bloqueada = false;
    long codigo = 0;
    QString nome;
};

// The name in campo becomes part of the statement's text, so it must be a column name fixed in the
// code, as the callers pass it; the value is bound. When several rows match, the one with the
// lowest rowid is taken.
Ficha fichaPor(data::Database& db, const QString& campo, const data::Value& valor)
{
    data::Recordset r = db.query(u"SELECT Código, Nome, Bloqueio FROM CatFicha WHERE "_s + campo
                                     + u" = ? ORDER BY "_s + campo + u", rowid LIMIT 1"_s,
                                 {valor});
    if (!r.hasCurrent())
        return {};
    return {true, r[u"Bloqueio"_s].toBool(), long(r[u"Código"_s].toInt()), r[u"Nome"_s].toString()};
}

} // namespace

// Enter in a customer box: a ficha found and free fills the other box, a
// blocked one empties both, none opens the pick list over `lista`.
void FrmCpr::escolheFicha(bool achada, bool bloqueada, const std::function<void()>& preenche,
                          const app::Procura& lista, QWidget* foco)
{
    // The callback preenche runs before this method returns, if at all, so the callers' lambdas
    // may capture their local Ficha by reference.
    if (!achada) {
        setCursor(Qt::WaitCursor);
        // The list is prepared with both customer boxes and the field in foco before it is shown;
        // showing it takes no arguments and relies on this call.
        app::preparaListaEscolha(lista, app::TipoProcuraFichas, ui_->CodSac, ui_->NomSac, this, foco);
        app::mostraListaEscolha();
        unsetCursor();
    } else if (bloqueada) {
        ui_->CodSac->clear();
        ui_->NomSac->clear();
    } else {
        preenche();
    }
}

// An empty box skips the look-up and just moves to the name, so the customer can be found by name
// or left out.
void FrmCpr::codigoEnter()
{
    if (!ui_->CodSac->text().isEmpty()) {
        const long codigo = ui_->CodSac->text().toLong();
        // Typing 12 gives "00012", and a text toLong cannot read counts as 0. The box is rewritten
        // before the search is built, so the pick list receives the padded text.
        ui_->CodSac->setText(os::format(double(codigo), "00000"));
        const Ficha f = fichaPor(banco_, u"Código"_s, codigo);
        escolheFicha(f.achada, f.bloqueada, [&] { ui_->NomSac->setText(f.nome); },
                     app::procuraFichasPorCodigo(ui_->CodSac->text(), app::Fichas::Todas), ui_->NomSac);
    }
    ui::setFocusLater(ui_->NomSac);
}

// The mirror of codigoEnter: the name is looked up as typed, without trimming, and a ficha found
// fills the code. The focus goes to the due date whether or not a name was given.
void FrmCpr::nomeEnter()
{
    if (!ui_->NomSac->text().isEmpty()) {
        const Ficha f = fichaPor(banco_, u"Nome"_s, ui_->NomSac->text());
        escolheFicha(f.achada, f.bloqueada, [&] { ui_->CodSac->setText(os::format(double(f.codigo), "00000")); },
                     app::procuraFichasPorNome(ui_->NomSac->text(), app::Fichas::Todas), ui_->Vencimento);
    }
    ui::setFocusLater(ui_->Vencimento);
}

// The same look-up as codigoEnter, but without the pick list: an unknown code empties both boxes
// just as a blocked one does. A code already completed by Enter passes through here again and is
// looked up a second time.
void FrmCpr::codigoSaiu()
{
    const long codigo = ui_->CodSac->text().toLong();
    ui_->CodSac->setText(os::format(double(codigo), "00000"));
    const Ficha f = fichaPor(banco_, u"Código"_s, codigo);
    if (!f.achada || f.bloqueada) {
        ui_->CodSac->clear();
        ui_->NomSac->clear();
    } else {
        ui_->NomSac->setText(f.nome);
    }
}

// Called by dataSaiu when the name box is not blank. A name that matches no ficha exactly empties
// both boxes, so a part of a name must be answered with Enter to get the list.
void FrmCpr::nomeSaiu()
{
    const Ficha f = fichaPor(banco_, u"Nome"_s, ui_->NomSac->text());
    if (!f.achada || f.bloqueada) {
        ui_->CodSac->clear();
        ui_->NomSac->clear();
    } else {
        ui_->CodSac->setText(os::format(double(f.codigo), "00000"));
    }
}

// Answers whether the walk may go on. Abre runs after both tests pass, so a blank or invalid due
// date never reaches it.
bool FrmCpr::vencimentoEnter()
{
    ui_->Vencimento->setCursorPosition(int(ui_->Vencimento->text().size()));
    if (ui_->Vencimento->isBlank()) {
        aviso(u"Vencimento não pode estar em Branco !"_s);
        ui_->Vencimento->setCursorPosition(0);
        return false;
    }
    if (!eData(ui_->Vencimento->text())) {
        aviso(u"Data Inválida !"_s);
        return false;
    }
    Abre();
    return true;
}

bool FrmCpr::valorEnter()
{
    const QString texto = ui_->Valor->text();
    if (texto.isEmpty()) {
        aviso(u"Valor não pode estar em Branco !"_s);
        return false;
    }
    const std::optional<double> valor = data::parseNumber(texto);
    if (!valor) {
        aviso(u"Valor inválido !"_s);
        ui_->Valor->clear();
        return false;
    }
    // Tests the value as rounded to cents: 0.004 becomes 0 and is refused, while 0.006 becomes
    // 0.01 and passes.
    if (os::roundHalfAway(*valor, 2) == 0) {
        aviso(u"Valor não pode ser igual a Zero !"_s);
        ui_->Valor->clear();
        return false;
    }
    // The box now holds currency text, and the next Enter parses that text, so data::parseNumber
    // must be able to read what this format writes.
    ui_->Valor->setText(os::format(*valor, "Currency"));
    ui_->Emissão->setEnabled(true);
    return true;
}

// Unlike the due date, a blank date of issue is accepted and becomes today. An invalid one is
// cleared, so pressing Enter again takes today's date.
bool FrmCpr::emissaoEnter()
{
    ui_->Emissão->setCursorPosition(int(ui_->Emissão->text().size()));
    if (ui_->Emissão->isBlank())
        ui_->Emissão->setText(hoje());
    if (!eData(ui_->Emissão->text())) {
        aviso(u"Data Inválida"_s);
        ui_->Emissão->clearEntry();
        return false;
    }
    return true;
}

} // namespace finance
