#include "reports/FrmHistorico.h"

#include "ui_FrmHistorico.h"

#include "app/FrmTexto.h"
#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/error.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "platform/ui/impressao.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/barras_janela.h"
#include "app/cadastro_base.h"
#include "reports/FrmConsOrc_folha.h"
#include "reports/FrmHistorico_impressao.h"
#include "app/titulo.h"

#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

const QString kTitulo = app::titulo();

bool apagadoOuSemAtual(const data::Error& e)
{
    return e.number() == data::err::RecordDeleted || e.number() == data::err::NoCurrentRecord;
}

// The number a search text begins with, as the old Val() read it: blanks
// skipped, an optional sign, then digits; 0 when there is none. Nothing
// when it lies beyond the range of a document number.
std::optional<long> numeroDigitado(const QString& texto)
{
    const QString t = texto.trimmed();
    int i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negativo = t[i++] == u'-';
    double n = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i)
        n = n * 10 + (t[i].unicode() - u'0');
    if (negativo)
        n = -n;
    if (n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return long(n);
}


} // namespace

FrmHistorico::FrmHistorico(const DocumentoHistorico& tipo, long documento, std::function<void()> recarrega,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::FrmHistorico>()),
      tipo_(tipo),
      recarrega_(std::move(recarrega)),
      inicial_(documento)
{
    ui_->setupUi(this);
    setWindowTitle(tipo_.tituloJanela);
    // F1 opens this window's help page.
    const QString topico = tipo_.venda ? u"frmhistvenda"_s : u"frmhisor"_s;
    new QShortcut(QKeySequence(Qt::Key_F1), this, [topico] { app::Mostra_Ajuda(topico); });
    ui_->Historico->setObjectName(u"Histórico"_s);
    montaMenus();
    ui_->Label1->raise();
    ui_->PainelCod->raise();
    app::centraNaTela(this);
    ui::guarda([this] {
        banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
        Bco_ = banco_.openTable(tipo_.tabela);
        Bco_.setIndex(u"Documento"_s);
        Bco_.seek(u"=", {inicial_});
    });
    // The document is shown once the window is up, so that its messages
    // (a document deleted meanwhile) come over it.
    QTimer::singleShot(0, this, [this] { ui::guarda([this] { Carrega_Historico(); }); });
}

FrmHistorico::~FrmHistorico() = default;

QPlainTextEdit* FrmHistorico::Historico() const { return ui_->Historico; }
QLabel* FrmHistorico::PainelCod() const { return ui_->PainelCod; }

QAction* FrmHistorico::acao(const QString& nome) const
{
    return findChild<QAction*>(nome);
}

void FrmHistorico::montaMenus()
{
    // Searching and printing stand on the toolbar after the rest.
    std::vector<ui::Comando> tabela = {
        {u"MenVoltar"_s, u"&Voltar"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"MenHist"_s, tipo_.menuHistorico),
        {u"MenEditHist"_s, u"Editar Histórico"_s, u"F4"_s, u"KeyEditar"_s, u"Editar Histórico"_s, [this] { Editar(); }},
        {u"Mencancelar"_s, u"Cancelar Edição"_s, u"Ctrl+L"_s, u"KeyLimpar"_s, u"Limpar Dados"_s, [this] { Limpar(); }},
        {u"MenSalvar"_s, u"Salvar Edição"_s, u"Ctrl+S"_s, u"KeySalvar"_s, u"Salvar Dados"_s, [this] { Salvar(); }},
        ui::separador(),
        {u"MenImprimir"_s, u"&Imprimir Histórico"_s, u"F11"_s, {}, {}, [this] { Imprimir(); }},
        ui::abreMenu(u"MenProc"_s, u"&Procuras"_s),
        {u"MenAnterior"_s, tipo_.menuAnterior, u"Ctrl+A"_s, u"KeyAnterior"_s, tipo_.anterior, [this] { Anterior(); }},
        {u"MenProcura"_s, tipo_.procurar, u"F2"_s, {}, {}, [this] { Procurar(); }},
        {u"MenProxima"_s, tipo_.proximo, u"Ctrl+P"_s, tipo_.chaveProximo, tipo_.proximo, [this] { Proximo(); }},
        {{}, {}, {}, u"KeyProcurar"_s, tipo_.procurar, [this] { Procurar(); }},
        {{}, {}, {}, u"KeyImprimir"_s, u"Imprimir Histórico"_s, [this] { Imprimir(); }}};
    if (tipo_.buscaRapida) {
        tabela.push_back(ui::separador());
        tabela.push_back({u"MenBuscaRápida"_s, u"Busca Rápida"_s, u"F12"_s, {}, {}, [this] { app::abreBuscaRapida(this); }});
    }
    const ui::BarrasDeComandos barras = ui::montaComandos(this, tabela);
    Toolbar1_ = barras.barras[0];
    barras.atribui({{&MenVoltar_, u"MenVoltar"_s}, {&MenEditHist_, u"MenEditHist"_s}, {&Mencancelar_, u"Mencancelar"_s},
                    {&MenSalvar_, u"MenSalvar"_s}, {&MenImprimir_, u"MenImprimir"_s}});
    MenProc_ = barras.menu(u"MenProc"_s);
    ui::encaixaBarras(this, barras.menus, Toolbar1_, 10785, 7755, 840);
    // The base brings a minimized window back when it is shown again, and
    // keeps an edited history from a close or Esc that would drop it.
    base_ = new app::CadastroBase(this);
    base_->cancelaCom(Mencancelar_);
    // Esc goes back as "Voltar" does; while a history is edited the base
    // asks before Esc drops it.
    ui::escVolta(this, {MenVoltar_});
    this->botoes(true);
}

void FrmHistorico::botoes(bool consulta)
{
    for (int b : {1, 2, 5, 6, 7, 8})
        Toolbar1_->setButtonEnabled(b, consulta);
    for (int b : {3, 4})
        Toolbar1_->setButtonEnabled(b, !consulta);
    for (QAction* a : {MenVoltar_, MenEditHist_, MenImprimir_})
        a->setEnabled(consulta);
    // The menu's entries too: a disabled title alone would leave their keys working.
    for (QAction* a : MenProc_->actions())
        a->setEnabled(consulta);
    MenProc_->setEnabled(consulta);
    Mencancelar_->setEnabled(!consulta);
    MenSalvar_->setEnabled(!consulta);
}

void FrmHistorico::Abre_botao()
{
    editando_ = false;
    base_->entraConsulta();
    botoes(true);
    ui_->Historico->setReadOnly(true);
    Carrega_Historico();
}

void FrmHistorico::Fecha_Botoes()
{
    botoes(false);
}

long FrmHistorico::numeroMostrado() const
{
    return ui_->PainelCod->text().trimmed().toLong();
}

void FrmHistorico::Carrega_Historico()
{
    if (fechando_)
        return;
    if (!Bco_.isOpen()) {   // the database could not be opened (already shown)
        fechando_ = true;
        close();
        return;
    }
    unsetCursor();
    try {
        if (!Bco_.hasCurrent())
            data::raise(data::err::NoCurrentRecord);
        const qint64 documento = Bco_[u"Documento"_s].toInt();
        // The row as stored now: another workstation may have deleted it.
        data::Recordset linha =
            banco_.query(u"SELECT Histórico FROM %1 WHERE Documento = ?"_s.arg(tipo_.tabela), {documento});
        if (linha.eof())
            data::raise(data::err::RecordDeleted);
        // The single blank a new document is stored with stands for no
        // history: the box shows it empty, so nothing typed lands beside it.
        const QString historico = linha.value(0).toString();
        ui_->Historico->setPlainText(historico == u" "_s ? QString() : historico);
        ui_->PainelCod->setText(os::format(double(documento), "00000000"));
    } catch (const data::Error& e) {
        if (!apagadoOuSemAtual(e))
            throw;
        apagado();
    }
}

void FrmHistorico::apagado()
{
    ui::msgBox(tipo_.apagado, ui::MsgIcon::Exclamation, kTitulo);
    // Back one document from the one that is gone, or on to the first when
    // it was the first; nothing to stand on (a number not on file, an empty
    // table): the window closes.
    try {
        Bco_.movePrevious();
        if (Bco_.bof())
            Bco_.moveNext();
    } catch (const data::Error& e) {
        if (!apagadoOuSemAtual(e))
            throw;
        fecha();
        return;
    }
    if (Bco_.eof()) {
        fecha();
        return;
    }
    Carrega_Historico();
}

void FrmHistorico::fecha()
{
    fechando_ = true;
    if (recarrega_)
        recarrega_();
    close();
}

void FrmHistorico::Editar()
{
    if (tipo_.direitoEditar && !app::TemPermissao(tipo_.direitoEditar))
        return;
    editando_ = true;
    base_->entraEdicao();
    ui_->Historico->setReadOnly(false);
    ui_->Historico->setFocus();
    Fecha_Botoes();
}

void FrmHistorico::Limpar()
{
    Abre_botao();
}

void FrmHistorico::navega(bool paraTras)
{
    const app::TextosNavegacao textos{tipo_.vazio, u"Início do Arquivo"_s, u"Fim de Arquivo"_s};
    try {
        if (paraTras ? app::anterior(Bco_, textos) : app::proximo(Bco_, textos))
            Carrega_Historico();
    } catch (const data::Error& e) {
        // The document shown is gone and left the binding without a current row.
        if (!apagadoOuSemAtual(e))
            throw;
        apagado();
    }
}

void FrmHistorico::Anterior() { navega(true); }

void FrmHistorico::Proximo() { navega(false); }

void FrmHistorico::reposiciona()
{
    Bco_.setIndex(u"Documento"_s);
    Bco_.seek(u"=", {numeroMostrado()});
}

void FrmHistorico::Procurar()
{
    const QString texto = app::PedeTexto(tipo_.perguntaProcura, tipo_.botaoProcura, 40, this);
    Bco_.refresh();
    Bco_.setIndex(u"Documento"_s);
    const std::optional<long> numero = numeroDigitado(texto);
    bool achou = false;
    if (numero) {
        Bco_.seek(u">=", {*numero});
        achou = !Bco_.noMatch();
    }
    if (achou) {
        Carrega_Historico();
    } else {
        ui::msgBox(tipo_.naoEncontrado, ui::MsgIcon::Information, kTitulo);
    }
    if (fechando_)
        return;
    // The binding stands on the document the window shows.
    reposiciona();
}

void FrmHistorico::Salvar()
{
    // The field takes no empty text: an emptied history is kept as one blank.
    QString texto = ui_->Historico->toPlainText();
    if (texto.isEmpty())
        texto = u" "_s;
    bool gravou = false;
    try {
        if (!Bco_.hasCurrent())
            data::raise(data::err::NoCurrentRecord);
        gravou = app::gravaComPergunta(banco_, [&] {
            Bco_.edit();
            Bco_.setValue(u"Histórico"_s, texto);
            Bco_.update();
        }, tipo_.bloqueado);
    } catch (const data::Error& e) {
        if (!apagadoOuSemAtual(e))
            throw;   // shown by the guard; the edit stays open with its text
        if (Bco_.editMode() != data::Recordset::EditMode::None)
            Bco_.cancelUpdate();
        Limpar();   // its display meets the deleted document and moves on
        return;
    }
    if (!gravou) {
        Limpar();   // "No" to the retry question drops the edit
        return;
    }
    Abre_botao();
}

void FrmHistorico::Imprimir()
{
    if (tipo_.direitoImprimir && !app::TemPermissao(tipo_.direitoImprimir))
        return;
    const QString numero = ui_->PainelCod->text().trimmed();
    if (ui::msgBox(tipo_.confirmaImpressao + numero + u" ?"_s, ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
        != ui::Answer::Yes)
        return;
    app::Estado& estado = app::estado();
    ImpressaoHistorico pedido;
    pedido.tabela = tipo_.tabela;
    pedido.venda = tipo_.venda;
    pedido.documento = numero.toLong();
    pedido.papel = papelDoRelatorio();
    pedido.nomeLoja = estado.NomeLoja;
    pedido.hoje = QDate::currentDate();
    try {
        const print::ChosenPrinter impressora(impressora_, app::pastaPdf());
        ui::imprime(*impressora, [&] { imprimeHistorico(banco_, *impressora, pedido); }, {kTitulo});
    } catch (const data::Error& e) {
        if (apagadoOuSemAtual(e)) {
            Carrega_Historico();   // reports the deleted document and moves on
            return;
        }
        throw;
    }
}

void abreHistorico(const DocumentoHistorico& tipo, const QString& nome, QWidget* pai, long documento,
                   std::function<void()> recarrega)
{
    FrmHistorico janela(tipo, documento, std::move(recarrega), pai);
    janela.setObjectName(nome);
    ui::showModal(janela);
}

} // namespace reports
