/*
 * Bulk price correction dialog: the clerk picks a price to update, a reference price, a rule with
 * an optional number, and a filter that chooses the items. Each filter choice is turned into
 * selecao_, which feeds both the grid and the correction itself, so what is listed is what Corrige
 * passes on to CorrigePrecos. The rule decides which inputs are enabled. On opening and after a
 * correction, the filters are loaded first and the fields reset second, because both steps move
 * the focus and the last one wins.
 */
#include "registers/FrmCorrPreco.h"

#include "ui_FrmCorrPreco.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "db/schema_check.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/ui/colunas.h"
#include "platform/ui/comandos.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "app/cadastro_base.h"
#include "app/titulo.h"
#include "registers/produtos_precos.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace registers {

namespace {

void informa(const QString& texto, ui::MsgIcon icone = ui::MsgIcon::Information)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | icone, app::titulo());
}

} // namespace

FrmCorrPreco::FrmCorrPreco(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint),
      ui_(std::make_unique<Ui::FrmCorrPreco>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("FrmCorrPreco"));
    ui::setFixedSizeTwips(this, 11355, 6510);
    app::centraNaTela(this);
    banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    base_ = new app::CadastroBase(this);

    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"menvolta"_s, u"&Voltar"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"menOpcoes"_s, u"&Opções"_s),
        {u"menCorrigir"_s, u"&Corrigir Preços"_s, u"F6"_s, u"KeyCorrige"_s, u"Corrigir Preço"_s, [this] { Corrige(); }}});
    barras.menus->setGeometry(0, 0, width(), 22);
    // The action is attached to the dialog as well as to its menu, so F6 is also a shortcut of the
    // window itself.
    addAction(barras.acao(u"menCorrigir"_s));
    Toolbar1_ = barras.barras[0];
    ui::setGeometryTwips(Toolbar1_, 0, 360, 1395, 600);

    Ui::FrmCorrPreco& c = *ui_;
    c.PrecoAtualizar->addItems(itensPreco());
    c.PrecoReferencia->addItems(itensPreco());
    c.cboPorcentagem->addItems(itensRegra());
    lista_ = new ui::DataGrid(c.areaLista);
    lista_->setObjectName(QStringLiteral("lista"));
    auto* l = new QVBoxLayout(c.areaLista);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(lista_);
    lista_->installEventFilter(this);

    walk_ = new ui::FieldWalk(this);
    // Leaving the price to update copies its index to the reference price, so a price is corrected
    // from itself unless the clerk then picks another reference. Passing through this field again
    // overwrites that choice.
    walk_->setCheck(c.PrecoAtualizar, [this] {
        ui_->PrecoReferencia->setCurrentIndex(ui_->PrecoAtualizar->currentIndex());
        return true;
    });
    walk_->setCheck(c.cboPorcentagem, [this] {
        aplicaRegra();
        // The number box is enabled only for Porcentagem and Valor, so the other rules skip it and
        // go straight to the filters. The check returns false because it has already placed the
        // focus itself.
        const auto r = Regra(ui_->cboPorcentagem->currentIndex());
        (r == Regra::Porcentagem || r == Regra::Valor ? static_cast<QWidget*>(ui_->PorcentCorrecao) : ui_->Filtros)
            ->setFocus();
        return false;
    });
    walk_->setCheck(c.PorcentCorrecao, [this] { return PorcentCorrecao_Enter(); });
    walk_->setCheck(c.Filtros, [this] {
        escolheFiltro();
        return false;
    });
    // The extra "-" lets a negative number be typed. The filter works on keys only, so leNumero
    // still judges the whole text on Enter and again in Corrige.
    ui::setKeyFilter(c.PorcentCorrecao, ui::decimalKeys(QStringLiteral("-")));
    c.PorcentCorrecao->installEventFilter(this);
    // activated fires only when the user picks an item, not on setCurrentIndex, so code that
    // changes the rule must call aplicaRegra itself, as Limpar_Campos does.
    connect(c.cboPorcentagem, &QComboBox::activated, this, [this] { ui::guarda([this] { aplicaRegra(); }); });
    connect(c.Filtros, &QComboBox::currentIndexChanged, this, [this] {
        if (!carregando_)
            ui::guarda([this] { escolheFiltro(); });
    });
    base_->aoAbrir([this] { Form_Activate(); });
    // F1: this window's help page.
    auto* ajuda = new QAction(this);
    ajuda->setObjectName(QStringLiteral("MenAjuda"));
    ajuda->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(ajuda);
    base_->liga(ajuda, [] { app::Mostra_Ajuda(QStringLiteral("frmcorrpreco")); });
}

FrmCorrPreco::~FrmCorrPreco() = default;

void FrmCorrPreco::Form_Activate()
{
    Carregar_Filtros();
    Limpar_Campos();
}

void FrmCorrPreco::Carregar_Filtros()
{
    QStringList nomes{filtroTodosItens(), filtroTodosProdutos(), filtroTodosServicos()};
    data::Recordset rs = banco_.query(QStringLiteral("SELECT Nome FROM CatFiltroProd ORDER BY rowid"));
    for (; !rs.eof(); rs.moveNext())
        nomes << rs.value(0).toString();
    // The three fixed names are sorted in with the saved ones, so index 0 below is whichever name
    // sorts first, not necessarily a fixed one.
    std::sort(nomes.begin(), nomes.end());
    // clear, addItems and setCurrentIndex each may emit currentIndexChanged. The flag holds the
    // handler back, so the selection is built once, by the explicit call after the list is
    // complete.
    carregando_ = true;
    ui_->Filtros->clear();
    ui_->Filtros->addItems(nomes);
    ui_->Filtros->setCurrentIndex(0);
    carregando_ = false;
    escolheFiltro();
    ui_->Filtros->setFocus();
}

// Turns the current filter name into selecao_ and shows the result. The fixed names are tested
// first, so a saved filter with the same name as one of them is never looked up.
void FrmCorrPreco::escolheFiltro()
{
    const QString nome = ui_->Filtros->currentText();
    nomeFiltro_ = nome;
    if (nome == filtroTodosItens() || nome == filtroTodosProdutos() || nome == filtroTodosServicos()) {
        selecao_ = SelecaoFixa(nome);
    } else {
        data::Recordset rs = banco_.query(QStringLiteral("SELECT Filtro, Ordem FROM CatFiltroProd WHERE Nome = ? "
                                                         "ORDER BY rowid LIMIT 1"), {nome});
        // The name is in the combo but no longer in the table, for instance when it was deleted
        // after the list was loaded. The choice falls back to all items, with the flag set so that
        // changing the text does not re-enter this method.
        if (rs.eof()) {
            carregando_ = true;
            ui_->Filtros->setCurrentText(filtroTodosItens());
            carregando_ = false;
            nomeFiltro_ = filtroTodosItens();
            selecao_ = {};
        } else {
            selecao_ = SelecaoSalva(rs.value(0).toString(), rs.value(1).toString());
            if (selecao_.recusado)
                informa(mensagemFiltroRecusado(nome, selecao_.motivo), ui::MsgIcon::Exclamation);
        }
    }
    Filtrar();
    ui_->Filtros->setFocus();
}

void FrmCorrPreco::Filtrar()
{
    lista_->setRecordset(AbreSelecao(banco_, selecao_));
    const long long total = ContaItens(banco_);
    const long long selecionados = ContaSelecao(banco_, selecao_);
    // A refused filter has already been reported by escolheFiltro, so an empty result gets no
    // second message here.
    if (selecionados == 0 && !selecao_.recusado)
        informa(QStringLiteral("Não foi encontrado nenhum Produto ou Serviço cadastrado que atenda a esta condição"));
    ui_->total->setText(QString::number(total));
    ui_->selecionados->setText(QString::number(selecionados));
    // The third figure is the remainder: with 500 items in all and 120 selected, it shows 380.
    ui_->Nselecionados->setText(QString::number(total - selecionados));
    const ui::CellFormat moeda = [](const data::Value& v) { return v.isNull() ? QString() : formatoMoeda(v.toDouble()); };
    const ui::CellFormat margem = [](const data::Value& v) { return v.isNull() ? QString() : os::format(v.toDouble(), "0.00000"); };
    const char* titulos[] = {"Código", "Descrição", "Produto/Serviço", "Preço de Compra", "Preço de Venda",
                             "Preço de Venda (2)", "Preço de Venda (3)", "Preço de Lista", "Lucro Bruto",
                             "Lucro Pretendido"};
    const int larguras[] = {1500, 3000, 1700, 1700, 1500, 1900, 1900, 1500, 1500, 1800};
    // Columns 3 to 7 are prices and use the currency format, 8 and 9 are margins with five
    // decimals, and 0 to 2 keep the grid's own format. A null shows as blank rather than as zero.
    for (int i = 0; i < 10; ++i)
        lista_->setColumn(i, QString::fromUtf8(titulos[i]), larguras[i], i >= 3 && i <= 7 ? moeda : i >= 8 ? margem : ui::CellFormat());
    // A price wider than its column (one stored by an older correction or
    // a sale) widens it: every figure shows whole.
    ui::alargaAoConteudo(*lista_);
    if (selecionados > 0)
        lista_->setCurrentRecord(0);
}

// Fits the inputs to the rule: a fixed value needs no reference price, and only a percentage or a
// value needs a number. Going to a rule without a number clears the box; coming back,
// PorcentCorrecao_Sai fills the blank with 0 and formats it.
void FrmCorrPreco::aplicaRegra()
{
    Ui::FrmCorrPreco& c = *ui_;
    const auto r = Regra(c.cboPorcentagem->currentIndex());
    const bool numero = r == Regra::Porcentagem || r == Regra::Valor;
    c.PorcentCorrecao->setEnabled(numero);
    c.PrecoReferencia->setEnabled(r != Regra::Valor);
    c.Label1_2->setText(r == Regra::Porcentagem ? QStringLiteral("%") : r == Regra::Valor ? QStringLiteral("Valor") : QString());
    if (!numero)
        c.PorcentCorrecao->clear();
    else
        PorcentCorrecao_Sai();
}

void FrmCorrPreco::Limpar_Campos()
{
    Ui::FrmCorrPreco& c = *ui_;
    c.PrecoAtualizar->setCurrentIndex(0);
    c.PrecoReferencia->setEnabled(true);
    c.PrecoReferencia->setCurrentIndex(0);
    c.cboPorcentagem->setCurrentIndex(0);
    // Must come before aplicaRegra, which then either formats this 0 or clears it, depending on
    // the first rule.
    c.PorcentCorrecao->setText(QStringLiteral("0"));
    aplicaRegra();
    c.PrecoAtualizar->setFocus();
}

// Enter in the number box. A blank counts as 0; a readable number sends the focus to the filters,
// and that loss of focus runs PorcentCorrecao_Sai, which formats the text. An unreadable one is
// cleared and the focus stays.
bool FrmCorrPreco::PorcentCorrecao_Enter()
{
    QLineEdit* p = ui_->PorcentCorrecao;
    if (p->text().trimmed().isEmpty())
        p->setText(QStringLiteral("0"));
    double v = 0;
    if (leNumero(p->text(), v)) {
        ui_->Filtros->setFocus();
        return false;
    }
    informa(QStringLiteral("Valor Inválido"), ui::MsgIcon::Exclamation);
    p->clear();
    return false;
}

void FrmCorrPreco::PorcentCorrecao_Sai()
{
    QLineEdit* p = ui_->PorcentCorrecao;
    const auto r = Regra(ui_->cboPorcentagem->currentIndex());
    if (r != Regra::Porcentagem && r != Regra::Valor)
        return;
    if (p->text().trimmed().isEmpty())
        p->setText(QStringLiteral("0"));
    p->setText(os::format(p->text(), r == Regra::Porcentagem ? "0.00000" : "Currency"));
}

// Checks run from cheapest to final: the number, the refused filter, the confirmation, then the
// write. Each early return leaves the clerk's choices in place.
void FrmCorrPreco::Corrige()
{
    Ui::FrmCorrPreco& c = *ui_;
    Correcao k;
    k.alvo = c.PrecoAtualizar->currentIndex();
    k.referencia = c.PrecoReferencia->currentIndex();
    // The combo index is cast straight to Regra, so the order of itensRegra must match the enum's
    // values.
    k.regra = Regra(c.cboPorcentagem->currentIndex());
    // The number is checked before the question: an invalid one changes nothing.
    if ((k.regra == Regra::Porcentagem || k.regra == Regra::Valor)
        && (c.PorcentCorrecao->text().trimmed().isEmpty() || !leNumero(c.PorcentCorrecao->text(), k.numero))) {
        informa(QStringLiteral("Valor Inválido"), ui::MsgIcon::Exclamation);
        c.PorcentCorrecao->setFocus();
        return;
    }
    if (selecao_.recusado) {
        informa(mensagemFiltroRecusado(nomeFiltro_, selecao_.motivo), ui::MsgIcon::Exclamation);
        return;
    }
    if (!ui::confirmaPerda(QStringLiteral("Confirma Correção de Preços ?"), app::titulo())) {
        c.PrecoAtualizar->setFocus();
        return;
    }
    QStringList foraDoLimite;
    const ResultadoCorrecao r = CorrigePrecos(banco_, selecao_, k, &foraDoLimite);
    if (r == ResultadoCorrecao::ForaDoLimite) {
        // Nothing changed: the choices stay for the clerk to mend.
        informa(mensagemPrecosForaDoLimite(k.alvo, foraDoLimite), ui::MsgIcon::Exclamation);
        c.PrecoAtualizar->setFocus();
        return;
    }
    if (r == ResultadoCorrecao::Bloqueado)
        informa(mensagemCorrecaoBloqueada(), ui::MsgIcon::Critical);
    // Reached after a completed correction and also after a blocked one: the grid is read again
    // from the database and the choices go back to their defaults.
    Carregar_Filtros();
    Limpar_Campos();
}

bool FrmCorrPreco::eventFilter(QObject* watched, QEvent* event)
{
    // Returns false so the line edit still handles its own loss of focus.
    if (watched == ui_->PorcentCorrecao && event->type() == QEvent::FocusOut) {
        ui::guarda([this] { PorcentCorrecao_Sai(); });
        return false;
    }
    if (watched == lista_ && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        const int n = lista_->recordCount();
        const int atual = lista_->currentRecord();
        // Up on the first row wraps to the last. All rows are fetched first and the count is read
        // again, since n may cover only the rows loaded so far: with 100 of 300 loaded, the target
        // is row 299, not 99.
        if (k == Qt::Key_Up && atual == 0 && n > 0) {
            lista_->recordsetModel()->fetchAll();
            lista_->setCurrentRecord(lista_->recordCount() - 1);
            return true;
        }
        // Down wraps to the top only once the model has no more rows to fetch; until then the grid
        // handles the key itself.
        if (k == Qt::Key_Down && n > 0 && atual == n - 1 && lista_->recordsetModel()->atEnd()) {
            lista_->setCurrentRecord(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AbreCorrecaoPrecos(QWidget* pai)
{
    // The guard also encloses the construction of the window, which opens the database.
    ui::guarda([pai] {
        FrmCorrPreco janela(pai);
        ui::showModal(janela);
    });
}

} // namespace registers
