// The receivables window's searches (F2 from a date on, F3 between two
// dates, F4 by document), its grid with the period's totals, and the
// settlement and reversal of the receivable shown. None of them checks a
// right of its own beyond settlement (17) and reversal (16): they are
// reached only inside this window, which its opener gates with right 12.

#include "finance/FrmCpr.h"

#include "ui_FrmCpr.h"

#include "app/rights.h"
#include "finance/cpr_textos.h"
#include "finance/filtro_contas.h"
#include "platform/data/convert.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

#include <QHeaderView>
#include <QMenu>
#include <map>

using namespace Qt::StringLiterals;

namespace finance {

namespace {

QString hoje() { return os::format(QDate::currentDate(), "dd/mm/yyyy"); }

// Text that does not parse gives a null QDate, so callers need only test isValid() and never touch
// the optional.
QDate dataDe(const QString& texto)
{
    const auto d = data::parseDateTime(texto);
    return d ? d->date : QDate();
}

// A null formato means the column has no format of its own: formatoDe then returns an empty
// CellFormat.
struct Coluna {
    const char16_t* titulo;
    int largura;
    const char* formato;
};

// The grid's columns by field name (widths in twips); código is hidden.
const std::map<QString, Coluna>& colunas()
{
    // The keys must be in lower case, accents included, because Filtrar lowers the field name
    // before looking it up. A key with a capital would never match, and its column would stay
    // hidden.
    static const std::map<QString, Coluna> c = {
        {u"pagrec"_s, {u"P/R", 400, nullptr}},
        {u"pago"_s, {u"Quitado", 800, nullptr}},
        {u"vencimento"_s, {u"Vencimento", 1300, "dd/mm/yyyy"}},
        {u"dtpgto"_s, {u"Data Quitação", 1400, "dd/mm/yyyy"}},
        {u"valor"_s, {u"Valor", 2000, "Currency"}},
        {u"codpessoa2"_s, {u"Cod.Sacado(r)", 1500, nullptr}},
        {u"nomepessoa"_s, {u"Nome Sacado(r)", 4000, nullptr}},
        {u"emissão"_s, {u"Emissão", 1000, nullptr}},
        {u"formapgto"_s, {u"Forma de Pagamento", 4000, nullptr}},
        {u"documento"_s, {u"Documento", 2500, nullptr}},
        {u"descrição"_s, {u"Descrição", 4000, nullptr}},
        {u"status2"_s, {u"Status", 1200, nullptr}},
        {u"codoriginal2"_s, {u"Documento Origem", 2000, "0000000#"}},
        {u"linha"_s, {u"Parcela", 850, nullptr}},
        {u"numparcelas"_s, {u"Total de Parcelas", 2000, nullptr}},
        {u"nomeloja"_s, {u"Loja", 4000, nullptr}},
    };
    return c;
}

// Builds the function that turns one cell's value into text. The lambda keeps its own QString copy
// of the format, so it does not depend on the pointer once the grid holds it.
ui::CellFormat formatoDe(const char* formato)
{
    if (!formato)
        return {};
    const QString f = QString::fromLatin1(formato);
    return [f](const data::Value& v) -> QString {
        if (v.isNull())
            return {};
        if (v.kind() == data::Value::Kind::Date)
            return os::format(v.toDate(), f);
        if (v.kind() == data::Value::Kind::Text && !data::parseNumber(v.toString()))
            return v.toString();   // " " for none
        return os::format(v.toDouble(), f);
    };
}

} // namespace

// --- Date panel ---

void FrmCpr::abrePainelDatas(int modo)
{
    QFrame* painel = ui_->Paineldtproc;
    painel->move((width() - painel->width()) / 2, (height() - painel->height()) / 2);
    // Procurar reads this mode later to choose the start date for a box left blank: 1 is the quick
    // search, 2 the period.
    ModoProcura = modo;
    const bool periodo = modo == 2;
    if (periodo)
        TeclaGradeLiberada = false;
    ui_->titulo1->setText(periodo ? u"Data Inicial"_s : u"Data"_s);
    ui_->titulo1->move(ui_->titulo1->x(), ui::twipsToPixels(periodo ? 600 : 840));
    ui_->Datavenc1->move(ui_->Datavenc1->x(), ui::twipsToPixels(periodo ? 840 : 1200));
    ui_->Datavenc1->setText(hoje());
    ui_->titulo2->setVisible(periodo);
    ui_->Datavenc2->setVisible(periodo);
    if (periodo)
        ui_->Datavenc2->setText(hoje());
    else
        ui_->Datavenc2->clearEntry();   // a quick search always runs to 31/12/3000
    ui_->LblProcura->setText(periodo ? u"Procura por Seleção"_s : u"Procura Rápida"_s);
    ui_->Valor->hide();
    ui_->Emissão->hide();
    painel->show();
    painel->raise();
    // This state is left by calling Abre_botao and mostraComandosDeConta(true). CancelarProcura,
    // saiDaGrade and the branches of Filtrar that show no grid do so; a new way out of the search
    // must do the same.
    Fecha_Botao();
    Toolbar1_->setButtonEnabled(6, false);
    Toolbar1_->setButtonEnabled(7, false);
    mostraComandosDeConta(false);
    ui_->Datavenc1->setFocus();
}

void FrmCpr::ProcuraRapida() { abrePainelDatas(1); }

void FrmCpr::ProcuraSelecao() { abrePainelDatas(2); }

// Puts back the titles and the two fields that abrePainelDatas hid. The positions of the boxes are
// not restored here, since abrePainelDatas sets them again for either mode.
void FrmCpr::fechaPainelDatas()
{
    ui_->Paineldtproc->hide();
    ui_->titulo1->setText(u"Data Inicial"_s);
    ui_->titulo2->setText(u"Data Final"_s);
    ui_->Valor->show();
    ui_->Emissão->show();
}

void FrmCpr::Procurar()
{
    // With both boxes blank, the quick search runs from today to 31/12/3000, and the period search
    // from 01/01/1900 to 31/12/3000.
    if (ui_->Datavenc1->isBlank())
        ui_->Datavenc1->setText(ModoProcura == 1 ? hoje() : u"01/01/1900"_s);
    if (ui_->Datavenc2->isBlank())
        ui_->Datavenc2->setText(u"31/12/3000"_s);
    // The dates are checked again here: the button may be pressed without
    // the box being left.
    for (ui::MaskedEdit* caixa : {ui_->Datavenc1, ui_->Datavenc2}) {
        // The underscore test refuses a partly filled mask even if the parser would make a date of
        // what was typed. The refused box gets today's date and the panel stays open for another
        // try.
        if (!dataDe(caixa->text()).isValid() || caixa->text().contains(u'_')) {
            ui::msgBox(u"Data inválida !"_s, ui::MsgIcon::Information, titulo());
            caixa->setText(hoje());
            // In the quick search Datavenc2 is hidden, and a hidden box must not be given the
            // focus.
            if (caixa->isVisible())
                caixa->setFocus();
            return;
        }
    }
    // Both dates are taken before the boxes are cleared below; read after clearEntry() they would
    // be lost.
    const QDate inicio = dataDe(ui_->Datavenc1->text());
    const QDate fim = dataDe(ui_->Datavenc2->text());
    fechaPainelDatas();
    ui_->Datavenc1->clearEntry();
    ui_->Datavenc2->clearEntry();
    // Filtrar takes no arguments: it reads its range from these two members, so they must be set
    // before the call.
    inicioProcura_ = inicio;
    fimProcura_ = fim;
    Filtrar();
}

void FrmCpr::CancelarProcura()
{
    fechaPainelDatas();
    mostraComandosDeConta(true);
    Abre_botao();
}

// --- The grid ---

void FrmCpr::Filtrar()
{
    setCursor(Qt::WaitCursor);
    Totais totais;
    try {
        // The rows are read once, for the grid; their sums are taken by
        // the engine over the same rows.
        Filtro filtro = filtra(banco_, inicioProcura_, fimProcura_);
        // The totals are copied out because filtro ends with the try block, while the empty-result
        // test and the labels below still need them.
        totais = filtro.totais;
        // An empty result never reaches the grid; the branch after the try block deals with it.
        if (totais.linhas > 0)
            ui_->Consulta->setRecordset(std::move(filtro.linhas));
    } catch (const data::Error& e) {
        // Refused (another workstation holds the file) or failed: back to
        // browse mode on the receivable shown, and the clerk is told.
        unsetCursor();
        Abre_botao();
        mostraComandosDeConta(true);
        Carrega();
        if (data::isLockError(e.number()))
            ui::msgBox(u"Contas a Receber sendo atualizadas por outro Usuário ! Tente a procura novamente."_s,
                       ui::MsgIcon::Exclamation, titulo());
        else
            ui::msgBox(e.message(), ui::MsgIcon::Critical, titulo());
        return;
    }
    // Nothing matched: the window goes back to the receivable it had, and naGrade_ is left
    // untouched because the grid was not opened.
    if (totais.linhas == 0) {
        ui::msgBox(u"Não há Contas Cadastradas para esta consulta !"_s, ui::MsgIcon::Information, titulo());
        Abre_botao();
        Carrega();
        mostraComandosDeConta(true);
        unsetCursor();
        return;
    }
    ui::DataGrid* grade = ui_->Consulta;
    for (int i = 0; i < grade->recordsetModel()->columnCount(); ++i) {
        // Columns are matched by name, so captions and widths do not depend on the order of the
        // fields. Two other places do: EscolheLinha reads the code from column 0, and the first
        // cell selected below is in column 1.
        const QString campo = grade->recordsetModel()->fieldName(i).toLower();
        const auto c = colunas().find(campo);
        if (c == colunas().end()) {
            grade->setColumnHidden(i, true);
            continue;
        }
        grade->setColumnHidden(i, false);
        grade->setColumn(i, QString::fromUtf16(c->second.titulo), c->second.largura, formatoDe(c->second.formato));
    }
    ui_->PanParcela->hide();
    ui_->SSPanel2->hide();
    ui_->FrmTotais->show();
    ui_->FrmTotais->raise();
    MenLimpar_->setEnabled(false);
    MenProc_->setEnabled(false);
    MenProc_->menuAction()->setEnabled(false);
    ui_->LblAPagar->setText(os::format(totais.aPagar, "Currency"));
    ui_->LblPagas->setText(os::format(totais.pagas, "Currency"));
    ui_->PictureBasico->hide();
    ui_->LegendaConsulta->show();
    grade->show();
    grade->setCurrentIndex(grade->model()->index(0, 1));   // the first shown column: código is hidden
    grade->setFocus();
    // Set last, once the grid is filled and visible, because EscolheLinha ignores any choice made
    // before this flag is up.
    naGrade_ = true;
    unsetCursor();
}

void FrmCpr::EscolheLinha()
{
    // A choice counts only while the grid is open; after saiDaGrade has lowered the flag, a second
    // one does nothing.
    if (!naGrade_)
        return;
    // The code has to be read before saiDaGrade clears the grid.
    const double codigo = ui_->Consulta->value(0).toDouble();
    irPara(codigo);   // a receivable deleted meanwhile leaves the list past its end
    Carrega();
    saiDaGrade();
}

// Undoes what Filtrar showed and hid. The flag is lowered first, so a choice arriving while the
// grid is being hidden and cleared is ignored.
void FrmCpr::saiDaGrade()
{
    naGrade_ = false;
    ui_->LegendaConsulta->hide();
    ui_->Consulta->hide();
    ui_->Consulta->clear();
    ui_->FrmTotais->hide();
    ui_->PictureBasico->show();
    ui_->PanParcela->show();
    ui_->SSPanel2->show();
    ui_->Valor->show();
    ui_->Emissão->show();
    Abre_botao();
    mostraComandosDeConta(true);
    unsetCursor();
}

// --- Search by document ---

void FrmCpr::BuscaDocumento()
{
    const QString documento = ui::inputBox(u"Digite o número do documento a procurar"_s, titulo()).trimmed().left(15);
    // The matches are copied into a vector before the clerk is asked, so the number typed still
    // points to the row that was listed. Ordering by rowid gives the list a fixed order.
    data::Recordset achados =
        banco_.query(u"SELECT Código, Vencimento FROM CatContasPR WHERE Documento = ? ORDER BY rowid"_s, {documento});
    std::vector<std::pair<double, QDate>> linhas;
    for (; !achados.eof(); achados.moveNext())
        linhas.emplace_back(achados[u"Código"_s].toDouble(), achados[u"Vencimento"_s].toDate());
    const QString naoAchado = u"Documento não encontrado !"_s;
    if (linhas.empty()) {
        ui::msgBox(naoAchado, ui::MsgIcon::Exclamation, titulo());
        return;
    }
    size_t escolhida = 0;
    if (linhas.size() > 1) {
        QString lista;
        // The list shows positions from 1, while linhas counts from 0; the choice is converted
        // back below.
        for (size_t i = 0; i < linhas.size(); ++i)
            lista += u" "_s + QString::number(i + 1) + u"   -   "_s + os::format(linhas[i].second, "dd/mm/yyyy")
                     + u"\r\n"_s;
        const QString resposta = ui::inputBox(
            u"Foram encontrados os seguintes vencimentos para o documento digitado:\r\n\r\n"_s + lista
                + u"\r\nDigite o numero desejado"_s,
            titulo());
        // The answer's leading number; 0 when it has none.
        const QString t = resposta.trimmed();
        // At most nine digits are taken, so the number fits a 32-bit long. An answer of "2 - x"
        // gives 2, and "abc" gives 0, which the range test refuses.
        qsizetype n = 0;
        while (n < t.size() && n < 9 && t.at(n).isDigit())
            ++n;
        const long numero = t.left(n).toLong();
        if (numero < 1 || size_t(numero) > linhas.size()) {
            ui::msgBox(u"Não existe este número para procura !"_s, ui::MsgIcon::Critical, titulo());
            return;
        }
        escolhida = size_t(numero - 1);
    }
    // The receivable may have been deleted between the query and this move. Carrega runs in either
    // case, so the window shows the list's current position before the message appears.
    const bool achou = irPara(linhas[escolhida].first);
    Carrega();
    if (!achou)
        ui::msgBox(naoAchado, ui::MsgIcon::Exclamation, titulo());
}

// --- Settlement and reversal ---

void FrmCpr::Baixar()
{
    const QString apagada = u"Conta Apagada por Outro Usuário !"_s;
    // 17 is the settlement right. An empty result ends the command, so r must be tested before it
    // is used.
    std::optional<Retrato> r = contaDoComando(17, apagada);
    if (!r)
        return;
    if (r->pago()) {
        ui::msgBox(kJaBaixada, ui::MsgIcon::Exclamation, titulo());
        return;
    }
    // r is replaced by what mostraDeNovo returns, so the snapshot kept for the settlement is the
    // one taken when the receivable was shown again.
    r = mostraDeNovo(*r, apagada);
    if (!r)
        return;
    // Nothing is written yet. The clerk confirms in a later event, so the snapshot is kept in a
    // member for ConfirmaBaixa to hand to BaixaConta.
    lida_ = *r;
    Fecha_Botao();
    Toolbar1_->setButtonEnabled(7, false);
    ui_->Pandtpgto->show();
    ui_->Pandtpgto->raise();
    ui_->DtPgto->setText(hoje());
    ui_->DtPgto->selectAll();
    ui_->DtPgto->setFocus();
}

void FrmCpr::ConfirmaBaixa()
{
    const auto d = data::parseDateTime(ui_->DtPgto->text());
    if (!d || !d->date.isValid() || ui_->DtPgto->text().contains(u'_')) {
        ui::msgBox(u"Data Invalida !"_s, ui::MsgIcon::Exclamation, titulo());
        return;
    }
    // Answering No skips the write but still closes the panel and runs Limpar, just as a finished
    // settlement does.
    if (ui::msgBox(u"Confirma a Baixa desta conta ?"_s, ui::MsgButtons::YesNo | ui::MsgIcon::Question, titulo())
        == ui::Answer::Yes) {
        try {
            if (!grava([&] { BaixaConta(banco_, lida_, d->date); }))
                return;   // the panel stays: the clerk may confirm again
        } catch (const data::Error& e) {
            // contaMudou deals with a receivable changed or deleted by someone else. Any other
            // error is thrown on to the caller, with the panel still open.
            if (!contaMudou(e, lida_.codigo()))
                throw;
            return;
        }
        // The list is read again after the write and placed on its first receivable, not on the
        // one just settled.
        BcoCpr.refresh();
        BcoCpr.moveFirst();
        Abre_botao();
    }
    ui_->Pandtpgto->hide();
    Limpar();
}

// Answers true when the error was one of the three below and has been dealt with, and false when
// the caller must rethrow it. It is meant to be called inside a catch block, where a bare throw
// still has the original error.
bool FrmCpr::contaMudou(const data::Error& e, double codigo)
{
    if (e.number() != data::err::RecordDeleted && e.number() != data::err::NoCurrentRecord
        && e.number() != data::err::WriteConflict)
        return false;
    ui::msgBox(u"Conta Apagada por Outro Usuário !"_s, ui::MsgIcon::Exclamation, titulo());
    ui_->Pandtpgto->hide();
    // After a write conflict the receivable may still exist, and the window then stays on it; if
    // it is gone, the list goes to its first row.
    if (!irPara(codigo))
        BcoCpr.moveFirst();
    Limpar();
    return true;
}

void FrmCpr::Estornar()
{
    const QString apagada = u"Conta Apagada por Outro Usuário !"_s;
    // 16 is the reversal right. Unlike the settlement there is no date to ask for, so the snapshot
    // stays in a local variable from the check to the write.
    std::optional<Retrato> r = contaDoComando(16, apagada);
    if (!r)
        return;
    // Only "N" is refused here; any other value goes on to the reversal.
    if ((*r)[u"Pago"].toString() == u"N"_s) {
        ui::msgBox(u"Esta conta não está Baixada"_s, ui::MsgIcon::Exclamation, titulo());
        return;
    }
    r = mostraDeNovo(*r, apagada);
    if (!r)
        return;
    // A refusal leaves before anything is written, and the receivable stays on the screen.
    if (!ui::confirmaPerda(u"Confirma o Estorno desta conta ?"_s, titulo()))
        return;
    try {
        // When grava answers false the reversal ends here, without reading the list again.
        if (!grava([&] { EstornaConta(banco_, *r); }))
            return;
    } catch (const data::Error& e) {
        if (!contaMudou(e, r->codigo()))
            throw;
        return;
    }
    BcoCpr.refresh();
    BcoCpr.moveFirst();
    Abre_botao();
    Limpar();
}

} // namespace finance
