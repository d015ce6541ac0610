/*
 * Runs the products and services register around one table cursor. Loading copies the current row
 * into the boxes, and the remembered code and description let the same product be sought again
 * under either index. A new product or an alteration goes through the code boxes first, and
 * confirming them opens the other fields and the save. The boxes travel as one CamposProduto value
 * to the functions that check and store them. The tick boxes trigger one another, with Carregando
 * and Editando deciding which side effects apply. Limpar returns from editing to browsing.
 */
#include "registers/FrmProdServ.h"

#include "ui_FrmProdServ.h"

#include "app/FrmTexto.h"
#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/collation.h"
#include "platform/data/error.h"
#include "platform/os/format.h"
#include "platform/ui/comandos.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "registers/FrmCorrPreco.h"
#include "app/cadastro_base.h"
#include "registers/campo_opcional.h"
#include "registers/produtos_precos.h"
#include "app/titulo.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <optional>

namespace registers {

using namespace Qt::StringLiterals;

namespace {

// Tags for the order in use, compared within this window; poeIndice turns them into the table's
// index names, which are capitalised differently.
const QString kIndiceCodigo = QStringLiteral("icódigo");
const QString kIndiceDescricao = QStringLiteral("idescrição");

QString vazio() { return QStringLiteral("Cadastro de Produtos e Serviços está Vazio"); }
QString semResultado() { return QStringLiteral("Não há Produtos ou Serviços cadastrados que atendam a essa procura"); }

void aviso(const QString& texto, ui::MsgIcon icone = ui::MsgIcon::Exclamation)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | icone, app::titulo());
}

bool pergunta(const QString& texto)
{
    return ui::msgBox(texto, ui::MsgButtons::YesNo | ui::MsgIcon::Question, app::titulo()) == ui::Answer::Yes;
}

QString textoDe(const data::Value& v) { return v.isNull() ? QStringLiteral(" ") : v.toString(); }
// Null shows as "0", the same text that Limpa gives the prices, so an unset figure does not look
// like a box left blank.
QString numeroDe(const data::Value& v) { return v.isNull() ? QStringLiteral("0") : formatoNumero(v.toDouble()); }
QString moedaDe(const data::Value& v) { return v.isNull() ? QStringLiteral("0") : formatoMoeda(v.toDouble()); }

} // namespace

FrmProdServ::FrmProdServ(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint),
      ui_(std::make_unique<Ui::FrmProdServ>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("FrmProdServ"));
    ui::setFixedSizeTwips(this, 10290, 6375);
    app::centraNaTela(this);
    // An error here leaves the constructor and reaches the guard in AbreProdutos, so no window
    // appears.
    banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    // Must exist before montaMenus and montaCampos, which register their rules with it.
    base_ = new app::CadastroBase(this);
    montaMenus();
    montaCampos();
    // Browse mode: every field locked, the kind and block boxes too, until
    // a new product or an alteration opens them.
    Fecha_Campos();
    // Load: the code order and every state at its standard rate.
    IndiceProd = kIndiceCodigo;
    // One entry per state, in the order of siglasEstados. List1 is filled from the same list, so
    // its row number is also the index into Estados.
    for (int i = 0; i < siglasEstados().size(); ++i)
        Estados << textoPadrao();
    base_->aoAbrir([this] { Form_Activate(); });
    base_->entraConsulta();
    // F1: this window's help page.
    auto* ajuda = new QAction(this);
    ajuda->setObjectName(QStringLiteral("MenAjuda"));
    ajuda->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(ajuda);
    base_->liga(ajuda, [] { app::Mostra_Ajuda(QStringLiteral("frmprodserv")); });
}

FrmProdServ::~FrmProdServ() = default;

// Looks the action up by the object name given in montaMenus, accents included; an unknown name
// gives nullptr.
QAction* FrmProdServ::acao(const QString& nome) const { return findChild<QAction*>(nome); }

void FrmProdServ::montaMenus()
{
    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"MenVoltar"_s, u"&Voltar"_s, {}, u"KeySair"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"MenCadItem"_s, u"&Cadastro de Produtos"_s),
        {u"MenNovo"_s, u"Cadastrar Novo"_s, u"Ctrl+N"_s, u"KeyNovo"_s, u"Cadastrar Item"_s, [this] { CadastrarProd(); }},
        {u"MenAlterar"_s, u"&Alterar Produto"_s, {}, u"KeyAlterar"_s, u"Alterar Item"_s, [this] { Alterar(); }},
        {u"MenExcluir"_s, u"&Excluir Produto"_s, {}, u"KeyExcluir"_s, u"Excluir Item"_s, [this] { Apagar(); }},
        {u"MenLimpa"_s, u"&Limpar Dados"_s, u"Ctrl+L"_s, u"KeyLimpar"_s, u"Limpar Dados"_s, [this] { Limpar(); }},
        {u"MenSalvar"_s, u"&Salvar Dados"_s, u"Ctrl+S"_s, u"KeySalvar"_s, u"Salvar Dados"_s, [this] { Salvar(); }},
        ui::abreMenu(u"MenProcura"_s, u"&Procuras"_s),
        {u"MenAnterior"_s, u"Produto Anterior"_s, u"Ctrl+A"_s, u"KeyAnterior"_s, u"Item Anterior"_s,
         [this] { Anterior(); }},
        {u"MenProcRap"_s, u"Procura Rápida"_s, u"F2"_s, {}, {}, [this] { ProcuraRapida(); }},
        {u"MenProcSel"_s, u"Procura Selecionada"_s, u"F3"_s, {}, {}, [this] { ProcuraSelecionada(); }},
        {u"MenPróximo"_s, u"Próximo Produto"_s, u"Ctrl+P"_s, u"KeyProxima"_s, u"Próximo Item"_s, [this] { Proximo(); }},
        ui::separador(),
        {u"meniCod"_s, u"Ordenada pelo &Código"_s, {}, {}, {}, [this] { OrdenaPorCodigo(); }, {}, 0, true},
        {u"meniNome"_s, u"Ordenada pela &Descrição"_s, {}, {}, {}, [this] { OrdenaPorDescricao(); }, {}, 0, true},
        ui::abreMenu(u"MenUtil"_s, u"&Utilitários"_s),
        {u"menCodLivre"_s, u"Código Livre"_s, u"Ctrl+O"_s, {}, {}, [this] { Verifica_Cod_Livre(); }},
        {u"menCorrecaoPreco"_s, u"Correção de &Preços"_s, {}, {}, {}, [this] { CorrecaoDePrecos(); }},
        {u"MenTroca"_s, u"&Trocar Código do Item"_s, {}, {}, {}, [this] { TrocaCodigo(); }}});
    menus_ = barras.menus;
    menus_->setGeometry(0, 0, width(), 22);
    Toolbar1_ = barras.barras[0];
    Toolbar1_->setGeometry(0, 24, 326, 34);
    // Adding the items to the window lets their shortcuts work apart from the menus, which is why
    // ProcuraSelecionada has to disable items one by one.
    addActions(barras.itens);
    barras.atribui({{&MenCadItem_, u"MenCadItem"_s}, {&MenProcura_, u"MenProcura"_s}, {&MenUtil_, u"MenUtil"_s}});
    // Matches the code order that the constructor puts in IndiceProd.
    barras.acao(u"meniCod"_s)->setChecked(true);

    base_->regra({barras.acao(u"MenVoltar"_s), barras.acao(u"MenNovo"_s), barras.acao(u"MenAlterar"_s),
                  barras.acao(u"MenExcluir"_s), barras.acao(u"menCorrecaoPreco"_s), barras.acao(u"MenTroca"_s)},
                 app::Chave::Liga, app::Chave::Desliga);
    base_->regra(MenProcura_, app::Chave::Liga, app::Chave::Desliga);
    // Código Livre writes into the code box, so it belongs with clear and save: on while editing,
    // off while browsing.
    base_->regra({barras.acao(u"MenLimpa"_s), barras.acao(u"MenSalvar"_s), barras.acao(u"menCodLivre"_s)},
                 app::Chave::Desliga, app::Chave::Liga);
    // Buttons count from 1 over the commands that carry a key: Sair 1, Novo 2, Alterar 3, Excluir
    // 4, Limpar 5, Salvar 6, Anterior 7, Proxima 8. The methods that switch button 5 or 6 by
    // number rely on this order.
    base_->regra(Toolbar1_, {1, 2, 3, 4, 7, 8}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(Toolbar1_, {5, 6}, app::Chave::Desliga, app::Chave::Liga);
    base_->cancelaCom(barras.acao(u"MenLimpa"_s));
}

void FrmProdServ::montaCampos()
{
    Ui::FrmProdServ& c = *ui_;
    c.ICMSCF->addItems(itensICMSCF());
    // Adding items to an empty list selects the first one; -1 takes that selection away until a
    // product is loaded.
    c.ICMSCF->setCurrentIndex(-1);
    c.CmbProcedencia->addItems(itensProcedencia());
    c.CmbProcedencia->setCurrentIndex(-1);
    c.List1->addItems(siglasEstados());
    // Reached by the mouse only, so Tab passes it by.
    c.Bloqueado->setFocusPolicy(Qt::ClickFocus);

    walk_ = new ui::FieldWalk(this);
    // The checks that place the focus themselves answer false, which keeps the walk from moving it
    // a second time.
    walk_->setCheck(c.Código, [this] { return Codigo_Enter(); });
    walk_->setCheck(c.CódigoOriginal, [this] { return CodigoOriginal_Enter(); });
    walk_->setCheck(c.Descrição, [this] { return Descricao_Enter(); });
    walk_->setCheck(c.CodFornec, [this] { buscaFornecedor(true, true); return false; });
    walk_->setCheck(c.NomFornec, [this] { buscaFornecedor(false, true); return false; });
    walk_->setCheck(c.Alíquota, [this] { return Aliquota_Enter(); });
    walk_->remove(c.TxtNCM);   // the last field: Enter stays
    base_->voltaSoPara(c.CódigoOriginal, c.Código);
    base_->voltaSoPara(c.TxtNCM, c.CmbProcedencia);
    ui::setKeyFilter(c.Descrição, [](QChar ch) { return ch == u'\'' || ch == u'"' ? QChar(u'\b') : ch; });
    ui::setKeyFilter(c.CodFornec, ui::digitKeys());
    // A point is turned into a comma, so either key gives the same decimal separator.
    ui::setKeyFilter(c.Alíquota, [](QChar ch) {
        if (ch == u'.' || ch == u',')
            return QChar(u',');
        return ch.isDigit() ? ch : QChar();
    });
    for (QLineEdit* n : {c.Peso, c.LucroPret, c.BaseICMS, c.PreçoLista, c.PreçoCompra, c.PreçoVenda, c.LucroBruto,
                         c.PreçoVenda2, c.PreçoVenda3, c.IPI}) {
        // Gross profit is the only figure that takes a minus sign, since a product can sell below
        // its cost.
        ui::setKeyFilter(n, n == c.LucroBruto ? ui::decimalKeys(QStringLiteral("-")) : ui::decimalKeys());
        ui::setRefusalMessage(n, [] { aviso(mensagemValorInvalido()); });
        // What is typed is limited; a stored figure shows whole.
        ui::setTypingLimit(n, n->maxLength());
        walk_->setCheck(n, [this, n] { return verificaNumero(n); });
        // The event filter consults this list to know which boxes get the number check when the
        // focus leaves them.
        numeros_ << n;
        n->installEventFilter(this);
    }
    for (QLineEdit* f : {c.CodFornec, c.NomFornec, c.Alíquota, c.Código, c.CódigoOriginal, c.Descrição, c.Unidade,
                         c.Tamanho, c.Localização, c.CLFiscal, c.SituTribu})
        f->installEventFilter(this);
    // The fields the code's confirmation opens hear a click while closed.
    for (QWidget* f : std::initializer_list<QWidget*>{c.ICMSCF, c.CmbProcedencia, c.TxtNCM, c.Produto, c.Serviço,
                                                      c.Bloqueado, c.ICMS})
        f->installEventFilter(this);

    // toggled fires on setChecked as well as on a click, so loading or clearing a product runs
    // these handlers too. Carregando and Editando are what hold back their effects then.
    connect(c.Produto, &QCheckBox::toggled, this, [this](bool m) { ui::guarda([&] { Produto_Click(m); }); });
    connect(c.Serviço, &QCheckBox::toggled, this, [this](bool m) { ui::guarda([&] { Servico_Click(m); }); });
    connect(c.ICMS, &QCheckBox::toggled, this, [this](bool m) { ui::guarda([&] { ICMS_Click(m); }); });
    connect(c.BotDiferenciado, &QPushButton::clicked, this, [this] { ui::guarda([&] { BotDiferenciado_Click(); }); });
    connect(c.List1, &QListWidget::currentRowChanged, this, [this] { ui::guarda([&] { List1_Click(); }); });
    connect(c.BotAltDif, &QPushButton::clicked, this, [this] { ui::guarda([&] { BotAltDif_Click(); }); });
    connect(c.BotPadrao, &QPushButton::clicked, this, [this] { ui::guarda([&] { BotPadrao_Click(); }); });

    ListaProd_ = new ui::DataGrid(c.PainelMostraProd);
    ListaProd_->setObjectName(QStringLiteral("ListaProd"));
    ui::setGeometryTwips(ListaProd_, 45, 45, 10200, 5400);
    ListaProd_->installEventFilter(this);
    connect(ListaProd_, &QAbstractItemView::doubleClicked, this, [this] { ui::guarda([&] { escolheDaLista(); }); });
}

// --- Opening and showing ---

void FrmProdServ::Form_Activate()
{
    poeIndice(kIndiceCodigo);
    IndiceProd = kIndiceCodigo;
    // The index is set first because it decides which product counts as first.
    BcoItem.moveFirst();
    mostraEGuarda();
}

void FrmProdServ::poeIndice(const QString& indice)
{
    // Opened on first use and kept. Setting the index is only half of a move: each caller then
    // seeks or moves to the row it wants.
    if (!BcoItem.isOpen())
        BcoItem = banco_.openTable(QStringLiteral("CatItem"));
    BcoItem.setIndex(indice == kIndiceDescricao ? QStringLiteral("iDescrição") : QStringLiteral("iCódigo"));
}

void FrmProdServ::Carrega_Produtos()
{
    // Tells Produto_Click that the coming tick is part of a load, so that it does not unlock the
    // product's fields.
    Carregando = true;
    if (!BcoItem.isOpen() || !BcoItem.hasCurrent()) {
        aviso(vazio(), ui::MsgIcon::Information);
        CadastroVazio = true;
        return;
    }
    Ui::FrmProdServ& c = *ui_;
    auto v = [this](const char* campo) { return BcoItem.value(QString::fromUtf8(campo)); };
    c.Código->setText(textoDe(v("Coditem")));
    c.CódigoOriginal->setText(textoDoCampo(v("CodOrigem")));
    c.Descrição->setText(textoDe(v("Descrição")));
    // Kept so that the description checks can tell an unchanged description from a new one.
    DescricaoCarregada = c.Descrição->text();
    // The kind is ticked before the figures are filled: switching to a service blanks unit, size
    // and location and zeroes weight, base and IPI, and switching back puts 100 in the base. The
    // lines below then write the stored values over that.
    if (v("Tipo").toString() == u"P")
        c.Produto->setChecked(true);
    else
        c.Serviço->setChecked(true);
    // When the box was already ticked no signal fires and Produto_Click does not clear the flag,
    // so it is cleared here.
    Carregando = false;
    // The stored text is used as a position in the list. "2" selects index 2 if the list is that
    // long; "X", "-1" or a number past the end selects index 0.
    const QString ecf = v("AliquotaECF1").toString().trimmed();
    bool ok = false;
    const int i = ecf.toInt(&ok);
    c.ICMSCF->setCurrentIndex(ok && i >= 0 && i < c.ICMSCF->count() ? i : 0);
    // Fires ICMS_Click, which does nothing while Editando is false; that is why Alterar sets
    // Editando only after loading.
    c.ICMS->setChecked(v("ICMS").toBool());
    c.Localização->setText(textoDoCampo(v("Local")));
    c.Unidade->setText(textoDoCampo(v("Unidade")));
    c.Tamanho->setText(textoDoCampo(v("Tamanho")));
    c.Peso->setText(numeroDe(v("Peso")));
    c.BaseICMS->setText(numeroDe(v("BaseICMS")));
    c.IPI->setText(numeroDe(v("IPI")));
    c.LucroPret->setText(numeroDe(v("LucroPretendido")));
    c.PreçoLista->setText(moedaDe(v("PreçoLista")));
    c.PreçoCompra->setText(moedaDe(v("PreçoCompra")));
    c.PreçoVenda->setText(moedaDe(v("PreçoVenda1")));
    c.PreçoVenda2->setText(moedaDe(v("PreçoVenda2")));
    c.PreçoVenda3->setText(moedaDe(v("PreçoVenda3")));
    c.LucroBruto->setText(v("LucroBruto").isNull() ? QStringLiteral("0") : data::numberToText(v("LucroBruto").toDouble()));
    c.CLFiscal->setText(textoDoCampo(v("ClassFiscal")));
    c.SituTribu->setText(textoDoCampo(v("SituTribu")));
    const qint64 procedencia = v("Procedencia").toInt();
    // Values outside 0 to 2 show as the first entry.
    c.CmbProcedencia->setCurrentIndex(procedencia >= 0 && procedencia <= 2 ? int(procedencia) : 0);
    c.TxtNCM->setText(textoDoCampo(v("NCM")));
    c.Bloqueado->setChecked(v("Bloqueio").toBool());
    const qint64 fornecedor = v("CodFornec").toInt();
    // Code 0 means the product has no supplier.
    if (fornecedor != 0) {
        // Supplier 12 shows as "00012". The box has to be filled before Procura_Fornec, which
        // reads the code from it.
        c.CodFornec->setText(os::format(double(fornecedor), "0000#"));
        Procura_Fornec();
    } else {
        c.CodFornec->clear();
        c.NomFornec->setText(QStringLiteral("[Nenhum]"));
    }
    // A picture of the boxes as loaded, taken last so that it includes the result of the supplier
    // lookup. The checks compare later entries with it.
    guardados_ = leCampos();
}

// Viewing never writes: a supplier that is gone, or no longer a supplier,
// shows as none, and the next save under the right to alter clears it.
void FrmProdServ::Procura_Fornec()
{
    // The lookup also records the product on screen, so the code and description boxes must
    // already be filled.
    CodProdAtual = ui_->Código->text();
    DescProdAtual = ui_->Descrição->text();
    const Fornecedor f = FornecedorPorCodigo(banco_, long(os::format(ui_->CodFornec->text(), "0").toLong()));
    if (f.achado) {
        ui_->NomFornec->setText(f.nome);
    } else {
        ui_->CodFornec->clear();
        ui_->NomFornec->setText(QStringLiteral("[Nenhum]"));
    }
}

// --- Modes ---

void FrmProdServ::Abre_Botoes() { base_->entraConsulta(); }
void FrmProdServ::Fecha_Botao() { base_->entraEdicao(); }

void FrmProdServ::HabilitarCamposProduto(bool ligado)
{
    Ui::FrmProdServ& c = *ui_;
    app::CadastroBase::habilita({c.PanICMS, c.Unidade, c.Tamanho, c.Peso, c.Localização, c.BaseICMS, c.IPI}, ligado);
    // Locking also unticks ICMS. During an edit that untick runs ICMS_Click, which returns all
    // states to the standard rate and hides the rate panel.
    if (!ligado)
        c.ICMS->setChecked(false);
}

void FrmProdServ::Abre_Campos()
{
    Ui::FrmProdServ& c = *ui_;
    // Unit, size, weight, location, base and IPI open only for a product; for a service they stay
    // locked.
    if (c.Produto->isChecked())
        HabilitarCamposProduto(true);
    // The two code boxes are not in this list: each is opened by its own step of a new entry or an
    // alteration.
    app::CadastroBase::habilita({c.Descrição, c.Tipo, c.Produto, c.Serviço, c.LucroPret, c.LucroBruto, c.PreçoLista,
                                 c.PreçoCompra, c.PreçoVenda, c.PreçoVenda2, c.PreçoVenda3, c.CLFiscal, c.SituTribu,
                                 c.Pan_Bloq_Lixo, c.Bloqueado, c.ICMSCF, c.ICMS, c.BotDiferenciado, c.CodFornec,
                                 c.NomFornec, c.CmbProcedencia, c.TxtNCM},
                                true);
}

void FrmProdServ::Fecha_Campos()
{
    Ui::FrmProdServ& c = *ui_;
    HabilitarCamposProduto(false);
    app::CadastroBase::habilita({c.Código, c.CódigoOriginal, c.Descrição, c.Tipo, c.LucroPret, c.LucroBruto, c.CodFornec,
                                 c.NomFornec, c.PreçoLista, c.PreçoCompra, c.PreçoVenda, c.PreçoVenda2, c.PreçoVenda3,
                                 c.CLFiscal, c.SituTribu, c.Pan_Bloq_Lixo, c.ICMSCF, c.Produto, c.Serviço, c.ICMS,
                                 c.Bloqueado, c.BotDiferenciado, c.CmbProcedencia, c.TxtNCM},
                                false);
}

// Empties the boxes and leaves them locked. A caller that loads a product must do so afterwards,
// and one that wants typing must open its boxes afterwards, as CadastrarProd does with the code.
void FrmProdServ::Limpa()
{
    Ui::FrmProdServ& c = *ui_;
    c.ICMSCF->setCurrentIndex(0);
    for (QLineEdit* e : {c.Código, c.CódigoOriginal, c.Descrição, c.Localização, c.CLFiscal, c.SituTribu,
                         c.CodFornec, c.NomFornec, c.Unidade, c.Tamanho, c.TxtNCM})
        e->clear();
    for (QLineEdit* e : {c.PreçoLista, c.PreçoCompra, c.PreçoVenda, c.PreçoVenda2, c.PreçoVenda3, c.LucroPret,
                         c.LucroBruto, c.Peso, c.IPI})
        e->setText(QStringLiteral("0"));
    Fecha_Campos();
}

// Puts the cursor back on the remembered product under the given order. It neither loads nor
// reports anything: when the product is gone there is no current row, and callers test for that.
void FrmProdServ::mostraDeNovo(const QString& indice)
{
    poeIndice(indice);
    if (indice == kIndiceDescricao)
        BcoItem.seek(u"=", {DescProdAtual, CodProdAtual});
    else
        BcoItem.seek(u"=", {CodProdAtual});
}

// After the product shown was found gone: the one before it, else the next.
bool FrmProdServ::moveAoVizinho()
{
    BcoItem.refresh();
    // The keys must fit the index in use, so the cursor has to be in IndiceProd order here. With
    // 10, 20 and 30 on file, losing 20 leads to 10; losing 10 matches nothing and moveFirst gives
    // 20.
    BcoItem.seek(u"<", IndiceProd == kIndiceDescricao ? data::Values{DescProdAtual, CodProdAtual}
                                                      : data::Values{CodProdAtual});
    if (BcoItem.noMatch())
        BcoItem.moveFirst();
    // False only when the register has no rows left.
    return BcoItem.hasCurrent();
}

// Leaves its result in CodProdAtual and DescProdAtual instead of showing it, ready for a following
// Limpar to seek and load.
void FrmProdServ::vizinhoPorCodigo(const QString& codigo)
{
    poeIndice(kIndiceCodigo);
    BcoItem.refresh();
    BcoItem.seek(u"<", {codigo});
    if (BcoItem.noMatch())
        BcoItem.seek(u">", {codigo});
    if (!BcoItem.hasCurrent()) {
        // An empty code tells Limpar that there is no product to look for, so it reports an empty
        // register instead of a deleted product.
        CodProdAtual.clear();
        DescProdAtual.clear();
        return;
    }
    CodProdAtual = BcoItem.value(QStringLiteral("Coditem")).toString();
    DescProdAtual = BcoItem.value(QStringLiteral("Descrição")).toString();
}

void FrmProdServ::semProdutoNaTela(bool exclamacao)
{
    aviso(vazio(), exclamacao ? ui::MsgIcon::Exclamation : ui::MsgIcon::Information);
    // While this is set, Ordena does not try to seek or show a product.
    CadastroVazio = true;
}

bool FrmProdServ::haProduto()
{
    if (BcoItem.isOpen() && BcoItem.hasCurrent())
        return true;
    semProdutoNaTela(true);
    return false;
}

void FrmProdServ::Limpar()
{
    // Cleared first because the kind ticks fired by the clearing and loading below end in Volta,
    // which would otherwise pull the focus back into a box.
    CampoFoco = Campo::Nenhum;
    // Turned off before the boxes change, so that unticking or ticking ICMS below has no editing
    // effects.
    Editando = false;
    if (ui_->TabelaEstados->isVisible()) {
        ui_->TabelaEstados->hide();
        ui_->BotDiferenciado->setText(QStringLiteral(">"));
    }
    Limpa();
    Abre_Botoes();
    // Alterar switched this menu off by hand, outside the mode rules, so it is switched on again
    // by hand.
    if (Operacao == OperacaoAlteracao)
        MenUtil_->menuAction()->setEnabled(true);
    BcoItem.refresh();
    mostraDeNovo(IndiceProd);
    // The remembered product was deleted elsewhere: say so and show its neighbour. With no
    // remembered code, the load below reports the empty register.
    if (!BcoItem.hasCurrent() && !CodProdAtual.isEmpty()) {
        aviso(QStringLiteral("Este Produto foi Apagado por outro Usuário ! "));
        moveAoVizinho();
        mostraEGuarda();
        return;
    }
    Carrega_Produtos();
}

// --- Previous and next ---

void FrmProdServ::Anterior() { anda(true); }
void FrmProdServ::Proximo() { anda(false); }

void FrmProdServ::anda(bool paraTras)
{
    CampoFoco = Campo::Nenhum;
    app::TextosNavegacao t;
    t.vazio = vazio();
    // When the move answers false, the product on screen and the remembered one stay as they are.
    if (paraTras ? app::anterior(BcoItem, t) : app::proximo(BcoItem, t))
        mostraEGuarda();
}

// Shows the current row and keeps it as the product on screen.
void FrmProdServ::mostraEGuarda()
{
    Carrega_Produtos();
    CodProdAtual = ui_->Código->text();
    DescProdAtual = ui_->Descrição->text();
}

// --- New, alter, save ---

void FrmProdServ::CadastrarProd()
{
    if (!app::TemPermissao(7))
        return;
    Fecha_Botao();
    CampoFoco = Campo::Nenhum;
    // Edit mode has just enabled the save; it is disabled again until CodigoOriginal_Enter
    // confirms the codes. These two lines must follow Fecha_Botao.
    acao(QStringLiteral("MenSalvar"))->setEnabled(false);
    Toolbar1_->setButtonEnabled(6, false);
    Limpa();
    // A new product has no stored figures, so the checks compare against blank ones.
    guardados_ = CamposProduto{};
    Operacao = OperacaoNovo;
    Editando = true;
    // Removes the rates left by a product edited earlier in the same window.
    for (QString& e : Estados)
        e = textoPadrao();
    ui_->ICMSCF->setCurrentIndex(0);
    ui_->CodFornec->clear();
    ui_->NomFornec->clear();
    // Only after Limpa, which locks it. The general fields wait for the code to be confirmed.
    ui_->Código->setEnabled(true);
    ui_->Código->selectAll();
    ui_->Código->setFocus();
    ui_->Produto->setChecked(true);
    ui_->CmbProcedencia->setCurrentIndex(0);
}

void FrmProdServ::Alterar()
{
    if (!app::TemPermissao(8))
        return;
    if (!haProduto())
        return;
    Fecha_Botao();
    MenUtil_->menuAction()->setEnabled(false);
    CampoFoco = Campo::Nenhum;
    CodProdAtual = ui_->Código->text();
    // Set before the product is sought again, because Limpar reads it to switch the utilities menu
    // back on when the product turns out to be gone.
    Operacao = OperacaoAlteracao;
    BcoItem.refresh();
    // Sought by code alone whatever the order in use; IndiceProd is unchanged, and saving or
    // clearing returns to that order.
    mostraDeNovo(kIndiceCodigo);
    if (!BcoItem.hasCurrent()) {
        Limpar();
        return;
    }
    // Loaded again so that the edit starts from the row as it is now, not from what was shown
    // earlier.
    Carrega_Produtos();
    ui_->CódigoOriginal->setEnabled(true);
    // The product's code stays locked in an alteration, so the step that opens the fields is run
    // directly instead of waiting for Enter.
    CodigoOriginal_Enter();
    // The call above leaves the focus on the description; it is brought back to the first box that
    // can be altered.
    ui_->CódigoOriginal->setFocus();
    Editando = true;
    Estados = CarregaEstados(banco_, ui_->Código->text());
    // "[Nenhum]" is only a display text. Left in the box, it would be looked up as a supplier's
    // name when the box is left.
    if (ui_->NomFornec->text() == u"[Nenhum]")
        ui_->NomFornec->clear();
}

// Copies the boxes as they stand, with figures still as text and no checks. Salvar and
// Carrega_Produtos both use it, so the stored picture and the entry are compared in the same form.
CamposProduto FrmProdServ::leCampos() const
{
    const Ui::FrmProdServ& c = *ui_;
    CamposProduto p;
    p.Codigo = c.Código->text();
    p.CodigoOriginal = c.CódigoOriginal->text();
    p.Descricao = c.Descrição->text();
    p.Unidade = c.Unidade->text();
    p.Tamanho = c.Tamanho->text();
    p.Peso = c.Peso->text();
    p.Localizacao = c.Localização->text();
    p.LucroPret = c.LucroPret->text();
    p.BaseICMS = c.BaseICMS->text();
    p.PrecoLista = c.PreçoLista->text();
    p.PrecoCompra = c.PreçoCompra->text();
    p.PrecoVenda = c.PreçoVenda->text();
    p.LucroBruto = c.LucroBruto->text();
    p.PrecoVenda2 = c.PreçoVenda2->text();
    p.PrecoVenda3 = c.PreçoVenda3->text();
    p.IPI = c.IPI->text();
    p.CLFiscal = c.CLFiscal->text();
    p.SituTribu = c.SituTribu->text();
    p.CodFornec = c.CodFornec->text();
    p.TxtNCM = c.TxtNCM->text();
    p.Produto = c.Produto->isChecked();
    p.ICMS = c.ICMS->isChecked();
    p.Bloqueado = c.Bloqueado->isChecked();
    // A list with nothing selected has index -1, which counts as the first entry.
    p.ICMSCF = std::max(0, c.ICMSCF->currentIndex());
    p.Procedencia = std::max(0, c.CmbProcedencia->currentIndex());
    p.Estados = Estados;
    return p;
}

void FrmProdServ::mostraCampos(const CamposProduto& p)
{
    Ui::FrmProdServ& c = *ui_;
    // Code and description are not among these pairs, so a caller that wants them restored has to
    // set them itself.
    const std::pair<QLineEdit*, const QString*> pares[] = {
        {c.CódigoOriginal, &p.CodigoOriginal}, {c.Unidade, &p.Unidade},       {c.Tamanho, &p.Tamanho},
        {c.Peso, &p.Peso},                     {c.Localização, &p.Localizacao}, {c.LucroPret, &p.LucroPret},
        {c.BaseICMS, &p.BaseICMS},             {c.PreçoLista, &p.PrecoLista}, {c.PreçoCompra, &p.PrecoCompra},
        {c.PreçoVenda, &p.PrecoVenda},         {c.LucroBruto, &p.LucroBruto}, {c.PreçoVenda2, &p.PrecoVenda2},
        {c.PreçoVenda3, &p.PrecoVenda3},       {c.IPI, &p.IPI},               {c.CLFiscal, &p.CLFiscal},
        {c.SituTribu, &p.SituTribu},           {c.TxtNCM, &p.TxtNCM}};
    for (const auto& [caixa, texto] : pares)
        caixa->setText(*texto);
}

QLineEdit* FrmProdServ::caixa(Campo campo) const
{
    const Ui::FrmProdServ& c = *ui_;
    // The position in this array is the numeric value of Campo, with no box at position 0. A new
    // Campo value needs its box at the same position, or messages and focus go to the wrong field.
    QLineEdit* const caixas[] = {nullptr,       c.Código,     c.CódigoOriginal, c.Descrição,   c.Unidade,
                                 c.Tamanho,     c.Peso,       c.Localização,    c.LucroPret,   c.BaseICMS,
                                 c.PreçoLista,  c.PreçoCompra, c.PreçoVenda,    c.LucroBruto,  c.PreçoVenda2,
                                 c.PreçoVenda3, c.IPI,        c.CLFiscal,       c.SituTribu,   c.TxtNCM};
    return caixas[int(campo)];
}

void FrmProdServ::recusa(const CampoRecusado& r)
{
    aviso(r.mensagem);
    // A refusal that belongs to no box only shows its message.
    if (QLineEdit* e = caixa(r.campo)) {
        // The refused code is selected so that typing replaces it.
        if (r.campo == Campo::Codigo)
            e->selectAll();
        ui::setFocusLater(e);
    }
}

void FrmProdServ::Salvar()
{
    CamposProduto p = leCampos();
    const auto recusado = Verifica_Campos(banco_, p, Operacao, CodProdAtual, DescricaoCarregada, guardados_);
    // Shown before the refusal is handled, so the boxes hold the texts as the check left them in
    // either case.
    mostraCampos(p);
    if (recusado) {
        recusa(*recusado);
        return;
    }
    // A new product is stored without this question. Answering no to an alteration drops the
    // changes and shows the stored product again.
    if (Operacao == OperacaoAlteracao && !pergunta(QStringLiteral("Confirma a Alteração ?"))) {
        Limpar();
        return;
    }
    Gravacao g = Gravacao::Desistiu;
    try {
        g = GravaProduto(banco_, p, Operacao);
    } catch (const data::Error& e) {
        // The code passed the check but was taken by the time of the write. The window stays in
        // edit mode with the entry intact, so only the code has to be changed.
        if (e.number() != data::err::DuplicateKey)
            throw;
        aviso(QStringLiteral("Código repetido. Troque o código e refaça a operação !"));
        ui::setFocusLater(ui_->Código);
        return;
    }
    // Giving up on the write ends the edit as well: the stored product is shown again.
    if (g == Gravacao::Desistiu) {
        Limpar();
        return;
    }
    if (g == Gravacao::ProdutoExcluido) {
        if (ui::msgBox(QStringLiteral("Este produto foi excluido por outro Usuário.\r\r"
                                      "Escolha 'Sim' para criar uma Nova Ficha.\rEscolha 'Não' para não gravar os dados."),
                       ui::MsgButtons::YesNo | ui::MsgIcon::Question, app::titulo())
            == ui::Answer::Yes) {
            // Saved first, because CadastrarProd empties the boxes on its way to a new entry.
            const CamposProduto guardado = leCampos();
            CadastrarProd();
            // CadastrarProd returns without changing anything when the user lacks the right to
            // create, and then there is no new entry to fill.
            if (Operacao == OperacaoNovo && Editando) {
                mostraCampos(guardado);
                ui_->Código->setText(guardado.Codigo);
                ui_->Descrição->setText(guardado.Descricao);
            }
            return;
        }
        // Not stored: the window goes back to browsing on the product before
        // the deleted one in code order, or on the next when none is before.
        vizinhoPorCodigo(p.Codigo);
        Limpar();
        return;
    }
    // Turned off before Limpa and Carrega_Produtos, whose ICMS ticks would otherwise reset the
    // rates or open the rate panel.
    Editando = false;
    CampoFoco = Campo::Nenhum;
    if (ui_->TabelaEstados->isVisible()) {
        ui_->BotDiferenciado->setText(QStringLiteral(">"));
        ui_->TabelaEstados->hide();
    }
    // At least one product now exists, so the order commands work again.
    CadastroVazio = false;
    // The saved product becomes the remembered one, so the seek below lands on it even when its
    // code or description is new.
    CodProdAtual = p.Codigo;
    DescProdAtual = p.Descricao;
    BcoItem.refresh();
    mostraDeNovo(IndiceProd);
    // Comes between the seek and the load: the cursor is already placed, and the load fills what
    // this empties.
    Limpa();
    Carrega_Produtos();
    Abre_Botoes();
    if (Operacao == OperacaoAlteracao)
        MenUtil_->menuAction()->setEnabled(true);
}

// --- Field handlers ---

bool FrmProdServ::Codigo_Enter()
{
    // Answers false on both paths because the focus is placed here, on the refused code or on the
    // next box.
    if (auto r = VerificaCodigo(banco_, ui_->Código->text(), Operacao, CodProdAtual)) {
        recusa(*r);
        return false;
    }
    ui_->CódigoOriginal->setEnabled(true);
    ui_->CódigoOriginal->selectAll();
    ui_->CódigoOriginal->setFocus();
    return false;
}

// The step that really opens an entry: it unlocks the fields and enables the save. Enter, a click
// on a locked field and Alterar all come through here, so whatever must happen before typing
// begins belongs in this method.
bool FrmProdServ::CodigoOriginal_Enter()
{
    // A flag left over from a load would make Produto_Click take the user's next tick for part of
    // that load and leave the product's fields locked.
    Carregando = false;
    Abre_Campos();
    acao(QStringLiteral("MenSalvar"))->setEnabled(true);
    Toolbar1_->setButtonEnabled(6, true);
    ui_->Descrição->setFocus();
    return false;
}

// A click on a field that the code's confirmation opens, while a new
// product's code or code at origin holds the focus, confirms them as Enter
// would (the code checked first): the fields open and the click lands
// where it was made, instead of the typing going on in the box left.
void FrmProdServ::abrePeloClique(QWidget* campo)
{
    QWidget* foco = QApplication::focusWidget();
    // An enabled description box means the fields are already open, so a click on a locked one
    // then has another reason, such as a product field of a service.
    if (!Editando || ui_->Descrição->isEnabled() || (foco != ui_->Código && foco != ui_->CódigoOriginal))
        return;
    if (foco == ui_->Código) {
        if (auto r = VerificaCodigo(banco_, ui_->Código->text(), Operacao, CodProdAtual)) {
            recusa(*r);
            return;
        }
        ui_->CódigoOriginal->setEnabled(true);
    }
    CodigoOriginal_Enter();
    // The field clicked may still be closed, as the unit is for a service; the focus then stays on
    // the description.
    if (campo->isEnabled())
        campo->setFocus(Qt::MouseFocusReason);
}

// After a valid description the focus goes to the unit for a product, but to the ICMSCF list for a
// service, whose unit box is locked.
bool FrmProdServ::Descricao_Enter()
{
    Carregando = false;
    if (auto r = VerificaDescricao(banco_, ui_->Descrição->text(), Operacao, DescricaoCarregada)) {
        recusa(*r);
        return false;
    }
    (ui_->Produto->isChecked() ? static_cast<QWidget*>(ui_->Unidade) : ui_->ICMSCF)->setFocus();
    return false;
}

// Runs on Enter and again when the focus leaves the box. It answers true when the walk may go on,
// and rewrites the box with the checked text in either case.
bool FrmProdServ::verificaNumero(QLineEdit* n)
{
    // The flag stops a second check while the message of the first is open; with no entry started
    // yet there is nothing to check.
    if (verificando_ || !n->isEnabled() || Operacao == 0)
        return true;
    const Ui::FrmProdServ& c = *ui_;
    Verificacao v;
    if (n == c.PreçoVenda) {
        // Selling price and gross profit are tied through the purchase price, so entering either
        // one recalculates the other. The other box is updated only if the entry was accepted.
        QString lucro = c.LucroBruto->text();
        v = VerificaPrecoVenda(n->text(), c.PreçoCompra->text(), &lucro, guardados_.PrecoVenda);
        if (!v.recusado)
            c.LucroBruto->setText(lucro);
    } else if (n == c.LucroBruto) {
        QString venda = c.PreçoVenda->text();
        v = VerificaLucroBruto(n->text(), c.PreçoCompra->text(), &venda);
        if (!v.recusado)
            c.PreçoVenda->setText(venda);
    } else if (n == c.PreçoLista || n == c.PreçoCompra || n == c.PreçoVenda2 || n == c.PreçoVenda3) {
        // Each of these prices is checked together with its own stored value from the last load.
        const QString& guardado = n == c.PreçoLista    ? guardados_.PrecoLista
                                  : n == c.PreçoCompra ? guardados_.PrecoCompra
                                  : n == c.PreçoVenda2 ? guardados_.PrecoVenda2
                                                       : guardados_.PrecoVenda3;
        v = VerificaPreco(n->text(), guardado);
    } else {
        v = VerificaNumero(n->text());
    }
    n->setText(v.texto);
    if (!v.recusado)
        return true;
    verificando_ = true;
    aviso(v.mensagem);
    verificando_ = false;
    // The focus may be on its way to another box at this moment, so the return to this one is
    // queued instead of done at once.
    ui::setFocusLater(n);
    return false;
}

// The supplier boxes: Enter (`enter`) or leaving a box looks the supplier
// up by the code or by the exact name typed. Found and not blocked: the
// other box shows it; blocked: both boxes empty; not found: Enter opens
// the pick list of suppliers, leaving empties both boxes.
void FrmProdServ::buscaFornecedor(bool porCodigo, bool enter)
{
    Ui::FrmProdServ& c = *ui_;
    QLineEdit* caixa = porCodigo ? c.CodFornec : c.NomFornec;
    QWidget* seguinte = porCodigo ? static_cast<QWidget*>(c.NomFornec) : c.CmbProcedencia;
    // The supplier is optional: a blank box is no error, and Enter just moves on.
    if (caixa->text().trimmed().isEmpty()) {
        if (enter)
            seguinte->setFocus();
        return;
    }
    // "12" becomes "00012", the same shape in which a loaded supplier is shown.
    if (porCodigo)
        c.CodFornec->setText(os::format(c.CodFornec->text(), "00000"));
    const Fornecedor f = porCodigo ? FornecedorPorCodigo(banco_, c.CodFornec->text().toLong())
                                   : FornecedorPorNome(banco_, c.NomFornec->text());
    if (f.achado && !f.bloqueado) {
        // Both boxes are filled from the record found, so a search by name also brings the code
        // and the two agree.
        c.CodFornec->setText(os::format(double(f.codigo), "00000"));
        c.NomFornec->setText(f.nome);
    } else if (f.achado || !enter) {
        c.CodFornec->clear();
        c.NomFornec->clear();
    } else {
        const app::Procura procura = porCodigo
                                         ? app::procuraFichasPorCodigo(c.CodFornec->text(), app::Fichas::Fornecedores)
                                         : app::procuraFichasPorNome(c.NomFornec->text(), app::Fichas::Fornecedores);
        app::preparaListaEscolha(procura, app::TipoProcuraFichas, c.CodFornec, c.NomFornec, this, c.NomFornec);
        app::mostraListaEscolha();
    }
    if (enter)
        seguinte->setFocus();
}

// Keeps the two kinds exclusive together with Servico_Click. Unticking Produto ticks Serviço,
// whose handler then unticks Produto again; that changes nothing, fires no signal, and the chain
// ends.
void FrmProdServ::Produto_Click(bool marcado)
{
    Ui::FrmProdServ& c = *ui_;
    if (marcado) {
        // During a load the flag is used up here and the fields stay locked; a tick by the user
        // opens them.
        if (Carregando)
            Carregando = false;
        else
            HabilitarCamposProduto(true);
        c.Serviço->setChecked(false);
    } else {
        if (!c.Serviço->isChecked()) {
            c.Serviço->setChecked(true);
        }
    }
}

void FrmProdServ::Servico_Click(bool marcado)
{
    Ui::FrmProdServ& c = *ui_;
    if (marcado) {
        // A service has none of these details, so what was typed for the product is wiped before
        // the boxes are locked.
        for (QLineEdit* e : {c.Unidade, c.Tamanho, c.Localização})
            e->setText(QStringLiteral(" "));
        for (QLineEdit* e : {c.Peso, c.BaseICMS, c.IPI})
            e->setText(QStringLiteral("0"));
        c.ICMSCF->setCurrentIndex(0);
        HabilitarCamposProduto(false);
        // Fires Produto_Click with false, which finds Serviço ticked and stops.
        c.Produto->setChecked(false);
    } else {
        if (!c.Produto->isChecked())
            c.Produto->setChecked(true);
        // Going back to a product starts the ICMS base at 100. In a load this is overwritten by
        // the stored figure.
        c.BaseICMS->setText(QStringLiteral("100"));
    }
    Volta();
}

// Back to the field that had the focus before the switch, or to the one
// that stands for it when the switch locked it.
void FrmProdServ::Volta()
{
    if (CampoFoco == Campo::Nenhum || CampoFoco == Campo::TxtNCM)
        return;
    Ui::FrmProdServ& c = *ui_;
    QLineEdit* alvo = caixa(CampoFoco);
    // Moves to the description even when the unit is open, unlike the fields below, which are
    // replaced only when locked.
    if (CampoFoco == Campo::Unidade)
        alvo = c.Descrição;
    if (!alvo->isEnabled()) {
        // With a service just ticked, a focus that was on the weight goes to the description, one
        // on the ICMS base to the intended profit, and one on IPI to the third selling price.
        switch (CampoFoco) {
        case Campo::Codigo:
            return;
        case Campo::BaseICMS:
            alvo = c.LucroPret;
            break;
        case Campo::IPI:
            alvo = c.PreçoVenda3;
            break;
        default:
            alvo = c.Descrição;
            break;
        }
    }
    ui::setFocusLater(alvo);
}

// --- Per-state ICMS rates ---

void FrmProdServ::ICMS_Click(bool marcado)
{
    // Loading and clearing change the tick too; only a change during an edit may touch the rates
    // or the panel.
    if (!Editando)
        return;
    if (marcado) {
        BotDiferenciado_Click();
        return;
    }
    // Unticking throws away the rates set for single states, not just the view of them.
    for (QString& e : Estados)
        e = textoPadrao();
    ui_->BotDiferenciado->setText(QStringLiteral(">"));
    ui_->TabelaEstados->hide();
}

void FrmProdServ::BotDiferenciado_Click()
{
    Ui::FrmProdServ& c = *ui_;
    if (!c.ICMS->isChecked()) {
        // That handler calls this method again, now with the box ticked, and the second pass opens
        // the panel.
        c.ICMS->setChecked(true);   // its handler opens the panel
        return;
    }
    if (!c.TabelaEstados->isHidden()) {
        // If no state was given a rate of its own, the product has no special rates and the tick
        // is taken off when the panel closes.
        if (Estados.count(textoPadrao()) == Estados.size()) {
            c.TabelaEstados->hide();
            c.ICMS->setChecked(false);
        }
        c.BotDiferenciado->setText(QStringLiteral("&>"));
        c.TabelaEstados->hide();
        return;
    }
    c.BotDiferenciado->setText(QStringLiteral("&<"));
    c.TabelaEstados->show();
    c.TabelaEstados->raise();
    c.List1->setCurrentRow(0);
    // setCurrentRow fires no signal when row 0 was already current, so the rate box is refreshed
    // explicitly.
    List1_Click();
    c.List1->setFocus();
}

void FrmProdServ::List1_Click()
{
    const int i = ui_->List1->currentRow();
    // Covers a list with nothing selected, whose row is -1.
    if (i < 0 || i >= Estados.size())
        return;
    const QString e = Estados.at(i);
    // The standard marker is a text and shows as it is; a rate of 7 shows with three integer
    // digits and two decimals.
    ui_->Alíquota->setText(e == textoPadrao() ? e : os::format(e, "000.00"));
}

// Only checks the rate and moves on to the change button; nothing is kept for the state until
// BotAltDif_Click runs.
bool FrmProdServ::Aliquota_Enter()
{
    QLineEdit* a = ui_->Alíquota;
    a->setText(os::format(a->text(), "0.00"));
    double v = 0;
    if (!a->text().trimmed().isEmpty() && leNumero(a->text(), v)) {
        ui_->BotAltDif->setFocus();
        return false;
    }
    aviso(QStringLiteral("Valor incorreto !"));
    // Puts the rate held for the state back in place of the refused text.
    List1_Click();
    a->selectAll();
    return false;
}

void FrmProdServ::BotAltDif_Click()
{
    QLineEdit* a = ui_->Alíquota;
    a->setText(os::format(a->text(), "000.00"));
    double v = 0;
    // Checked again because the button can be clicked without Enter having been pressed in the
    // rate box.
    if (a->text().trimmed().isEmpty() || !leNumero(a->text(), v)) {
        aviso(QStringLiteral("Valor incorreto !"));
        List1_Click();
        a->selectAll();
        a->setFocus();
        return;
    }
    // Zero is a readable number but is refused as a special rate; the list keeps its previous
    // value.
    if (v == 0) {
        ui::msgBox(QStringLiteral("Você deve especificar uma alíquota de ICMS diferente de 0% (zero porcento) !"),
                   ui::MsgButtons::Ok | ui::MsgIcon::Information, app::titulo());
        return;
    }
    const int i = ui_->List1->currentRow();
    if (i >= 0 && i < Estados.size())
        Estados[i] = a->text();
    ui_->List1->setFocus();
}

void FrmProdServ::BotPadrao_Click()
{
    const int i = ui_->List1->currentRow();
    if (i >= 0 && i < Estados.size())
        Estados[i] = textoPadrao();
    ui_->List1->setFocus();
    // The row has not changed, so the list fires nothing and the rate box is refreshed by hand.
    List1_Click();
}

// --- Focus-out checks and the list's keys ---

bool FrmProdServ::eventFilter(QObject* watched, QEvent* event)
{
    Ui::FrmProdServ& c = *ui_;
    if (event->type() == QEvent::MouseButtonPress) {
        // A disabled field ignores the press, but the filter still sees it. The code boxes and the
        // rate box are left out because confirming the code is not meant to open them by a click.
        if (auto* w = qobject_cast<QWidget*>(watched); w && !w->isEnabled() && w != c.Código && w != c.CódigoOriginal && w != c.Alíquota)
            ui::guarda([&] { abrePeloClique(w); });
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        // Remembers the box for Volta. Other watched widgets, such as the supplier boxes, match
        // none of these and leave the last remembered box in place.
        for (int i = int(Campo::Codigo); i <= int(Campo::SituTribu); ++i)
            if (caixa(Campo(i)) == watched)
                CampoFoco = Campo(i);
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto motivo = static_cast<QFocusEvent*>(event)->reason();
        // A message box, a dropped list or another program takes the focus only for a while;
        // checking then would raise messages for a box the user has not left.
        if (motivo == Qt::PopupFocusReason || motivo == Qt::ActiveWindowFocusReason)
            return false;
        ui::guarda([&] {
            if (watched == c.CodFornec || watched == c.NomFornec)
                buscaFornecedor(watched == c.CodFornec, false);
            else if (watched == c.Alíquota)
                c.Alíquota->setText(os::format(c.Alíquota->text(), "000.00"));
            else if (auto* n = qobject_cast<QLineEdit*>(watched); n && numeros_.contains(n))
                verificaNumero(n);
        });
        return false;
    }
    if (watched == ListaProd_ && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        // Enter and Tab choose the row, and answering true keeps the key from also moving within
        // the grid or reaching the dialog.
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab) {
            GradeAtiva = true;
            ui::guarda([&] { escolheDaLista(); });
            return true;
        }
        GradeAtiva = true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Orders and searches ---

void FrmProdServ::OrdenaPorCodigo() { Ordena(kIndiceCodigo); }
void FrmProdServ::OrdenaPorDescricao() { Ordena(kIndiceDescricao); }

// Shows the product on screen again under the order `indice`; nothing
// happens while the register was found empty.
void FrmProdServ::Ordena(const QString& indice)
{
    if (!CadastroVazio) {
        // Takes the product from the boxes, not from the cursor. ProcuraRapida and escolheDaLista
        // rely on this: they put the product found in the boxes and then call the order command to
        // place the cursor on it.
        CodProdAtual = ui_->Código->text();
        DescProdAtual = ui_->Descrição->text();
        IndiceProd = indice;
        mostraDeNovo(IndiceProd);
        Carrega_Produtos();
    }
    // Choosing a checkable item flips its own mark, so both marks are set from the order really in
    // use, even when nothing was shown.
    acao(QStringLiteral("meniCod"))->setChecked(IndiceProd == kIndiceCodigo);
    acao(QStringLiteral("meniNome"))->setChecked(IndiceProd == kIndiceDescricao);
}

void FrmProdServ::ProcuraRapida()
{
    if (!haProduto())
        return;
    const QString texto = app::PedeTexto(QStringLiteral("Digite a descrição do item para procura :"),
                                         QStringLiteral("&Procura Item"), 40, this);
    BcoItem.setIndex(QStringLiteral("iSóNome"));
    // Lands on the first entry that is not before the typed text, so a text that matches nothing
    // exactly still finds the next one. Only a text past the last entry has no match.
    BcoItem.seek(u">=", {texto});
    if (BcoItem.noMatch()) {
        aviso(semResultado(), ui::MsgIcon::Information);
        // The failed seek left the cursor on another index without a usable row, so the order in
        // use and the remembered product are restored.
        poeIndice(IndiceProd);
        mostraDeNovo(IndiceProd);
        Carrega_Produtos();
        return;
    }
    Carrega_Produtos();
    // Takes the cursor from the search index back to the order in use, staying on the product just
    // loaded.
    IndiceProd == kIndiceCodigo ? OrdenaPorCodigo() : OrdenaPorDescricao();
}

void FrmProdServ::ProcuraSelecionada()
{
    if (!haProduto())
        return;
    GradeAtiva = false;
    const auto [inicial, final] = app::PedeFaixa(QStringLiteral("Digite a descrição inicial da procura :"),
                                                 QStringLiteral("Digite a descrição final da procura :"),
                                                 QStringLiteral("&Procura Item"), this);
    // Every description from the first text up to the second, and every one
    // that begins with the second.
    const QString sql = QStringLiteral(
        "SELECT CatItem.Coditem, CatItem.CodOrigem, CatItem.Descrição, "
        "CASE WHEN CatItem.Tipo = 'S' THEN 'Serviço' ELSE 'Produto' END AS TipoPS, "
        "CASE WHEN CatItem.ICMS <> 0 THEN 'Sim' ELSE 'Não' END AS ICMSSN, CatItem.Unidade, CatItem.Tamanho, "
        "CatItem.Peso, CatItem.Local, CatItem.LucroPretendido, CatItem.BaseICMS, CatItem.PreçoLista, "
        "CatItem.PreçoCompra, CatItem.LucroBruto, CatItem.PreçoVenda1, CatItem.PreçoVenda2, CatItem.PreçoVenda3, "
        "CatItem.IPI, CatItem.ClassFiscal, CatItem.SituTribu, CatTipoProd.Tipo, CatTipoProd_1.Tipo AS Tipo_1, "
        "CatFicha.Nome FROM ((CatItem LEFT JOIN CatFicha ON CatItem.CodFornec = CatFicha.Código) "
        "LEFT JOIN CatTipoProd ON CatItem.Tipo1 = CatTipoProd.Código) "
        "LEFT JOIN CatTipoProd AS CatTipoProd_1 ON CatItem.Tipo2 = CatTipoProd_1.Código "
        "WHERE CatItem.Descrição >= ? AND (CatItem.Descrição <= ? OR CatItem.Descrição LIKE ? ESCAPE '\\') "
        "ORDER BY ") + (IndiceProd == kIndiceCodigo ? QStringLiteral("CatItem.Coditem") : QStringLiteral("CatItem.Descrição, CatItem.Coditem"));
    // For a range from "A" to "C", "BOLA" falls between the two, while "CABO" sorts after "C" and
    // is taken only by the LIKE pattern.
    data::Recordset rs = banco_.query(sql, {inicial, final, data::likeStartingWith(final)});
    // Tested before any command is switched off, so a search without result leaves browsing as it
    // was.
    if (rs.eof()) {
        aviso(semResultado(), ui::MsgIcon::Information);
        return;
    }
    // The edit mode is borrowed to lock the browsing commands while the list is open; clear and
    // save, which that mode enables, are then switched off.
    Fecha_Botao();
    Toolbar1_->setButtonEnabled(5, false);
    Toolbar1_->setButtonEnabled(6, false);
    MenCadItem_->menuAction()->setEnabled(false);
    MenUtil_->menuAction()->setEnabled(false);
    // Disabling a menu does not disable its items, whose shortcuts would still work, so each one
    // is disabled too.
    for (QAction* a : MenCadItem_->actions())
        a->setEnabled(false);
    for (QAction* a : MenUtil_->actions())
        a->setEnabled(false);
    // The grid takes over the rows; rs must not be used after this line.
    ListaProd_->setRecordset(std::move(rs));
    // Null stays empty in the list, unlike the product's own boxes, which show "0".
    const ui::CellFormat numero = [](const data::Value& v) { return v.isNull() ? QString() : formatoNumero(v.toDouble()); };
    const ui::CellFormat moeda = [](const data::Value& v) { return v.isNull() ? QString() : formatoMoeda(v.toDouble()); };
    struct Coluna {
        const char* titulo;
        int largura;
        ui::CellFormat formato;
    };
    // Follows the order of the SELECT column by column. escolheDaLista reads the code from column
    // 0 and the description from column 2, so moving either means changing it as well.
    const Coluna colunas[] = {
        {"Código", 1600, {}}, {"Cod.Orginal", 1600, {}}, {"Descrição", 4500, {}}, {"Prod./Serv.", 970, {}},
        {"ICMS Diferenciado", 1800, {}}, {"Unidade", 1800, {}}, {"Tamanho", 1800, {}}, {"Peso", 1800, {}},
        {"Localização", 1800, {}}, {"Lucro Pretendido", 0, numero}, {"Base ICMS", 0, numero},
        {"Preço de Lista", 0, moeda}, {"Preço de Compra", 0, moeda}, {"Lucro Bruto", 0, numero},
        {"Preço de Venda", 1700, moeda}, {"Preço de Venda(2)", 1700, moeda}, {"Preço de Venda(3)", 1700, moeda},
        {"IPI", 1700, numero}, {"Cl.Fiscal", 1700, {}}, {"Sit.Tribut.", 1700, {}}, {"Tipo1", 1700, {}},
        {"Tipo2", 1700, {}}, {"Fornecedor", 3500, {}}};
    for (int i = 0; i < int(std::size(colunas)); ++i)
        ListaProd_->setColumn(i, QString::fromUtf8(colunas[i].titulo), colunas[i].largura, colunas[i].formato);
    ListaProd_->setToolTip(QStringLiteral("Duplo clique ou [ENTER] para selecionar o item"));
    ListaProd_->setCurrentRecord(0);
    ui::moveTwips(ui_->PainelMostraProd, 0, 600);
    ui_->PainelMostraProd->show();
    ui_->PainelMostraProd->raise();
    ListaProd_->setFocus();
}

void FrmProdServ::escolheDaLista()
{
    const int linha = ListaProd_->currentRecord();
    if (linha < 0)
        return;
    const QString codigo = ListaProd_->value(0).toString();
    const QString descricao = ListaProd_->value(2).toString();
    BcoItem.refresh();
    // The description index takes description and code together, the pair read from the chosen
    // row.
    poeIndice(kIndiceDescricao);
    BcoItem.seek(u"=", {descricao, codigo});
    if (BcoItem.noMatch()) {
        // The list is a result read earlier, so its row may be gone by now; the first product is
        // shown in its place.
        BcoItem.moveFirst();
        aviso(QStringLiteral("Este Item foi Apagado por outro Usuário ! "));
    }
    Limpa();
    if (BcoItem.hasCurrent()) {
        // Only these two boxes are filled, as the way to hand the product to the order command
        // below, which seeks it and loads the rest.
        ui_->Código->setText(textoDe(BcoItem.value(QStringLiteral("Coditem"))));
        ui_->Descrição->setText(textoDe(BcoItem.value(QStringLiteral("Descrição"))));
    }
    IndiceProd == kIndiceDescricao ? OrdenaPorDescricao() : OrdenaPorCodigo();
    Abre_Botoes();
    MenCadItem_->menuAction()->setEnabled(true);
    MenUtil_->menuAction()->setEnabled(true);
    // Undoes the item-by-item disabling of the search, except for Código Livre, which stays off
    // while browsing.
    for (QAction* a : MenUtil_->actions())
        a->setEnabled(a->objectName() != u"menCodLivre");
    ui_->PainelMostraProd->hide();
}

// --- Utilities ---

void FrmProdServ::Verifica_Cod_Livre()
{
    const auto livre = CodigoLivre(banco_);
    if (!livre) {
        aviso(mensagemSemCodigoLivre());
        return;
    }
    // The code is only put in the box; Codigo_Enter and the save still check it.
    ui_->Código->setText(*livre);
}

void FrmProdServ::TrocaCodigo()
{
    if (!app::TemPermissao(11))
        return;
    if (!haProduto())
        return;
    const std::optional<QString> digitado = app::PedeTextoOuCancela(
        QStringLiteral("Digite o novo Código para o Produto ") + ui_->Descrição->text(), QStringLiteral("&OK"), 13, this);
    // A cancelled prompt gives no value at all, which differs from an empty text confirmed with
    // OK: that one gets a message.
    if (!digitado)
        return;   // cancelled: nothing to say
    const QString novo = digitado->trimmed();
    if (novo.isEmpty()) {
        aviso(QStringLiteral("Código Inválido !\r\rOperação Cancelada."));
        return;
    }
    // Spares the user a pointless confirmation. The exchange can still answer that the code
    // exists, if it was taken in the meantime.
    if (!banco_.scalar(QStringLiteral("SELECT 1 FROM CatItem WHERE Coditem = ?"), {novo}).isNull()) {
        aviso(QStringLiteral("Já existe um Item com este Código !\r\rOperação Cancelada."));
        return;
    }
    const QString atual = BcoItem.value(QStringLiteral("Coditem")).toString();
    if (!pergunta(QStringLiteral("Confirma troca do Código %1 para %2 ?").arg(ui_->Código->text(), novo)))
        return;
    // The namespace is needed: the method has the same name as the free function and would be
    // found first.
    switch (registers::TrocaCodigo(banco_, atual, novo)) {
    case Troca::Trocado:
        // The box, the remembered code and the cursor all have to move to the new code; otherwise
        // the next re-read would look for the old one and report the product as deleted.
        ui_->Código->setText(novo);
        CodProdAtual = novo;
        BcoItem.refresh();
        mostraDeNovo(IndiceProd);
        aviso(QStringLiteral("Troca de Código concluída com sucesso !"), ui::MsgIcon::Information);
        break;
    case Troca::CodigoJaExiste:
        aviso(QStringLiteral("Já existe um Item com este Código !\r\rOperação Cancelada."));
        break;
    case Troca::CodigoEmNotaFiscal:
        aviso(mensagemCodigoProdutoEmNotaFiscal());
        break;
    case Troca::ProdutoExcluido:
        aviso(QStringLiteral("Este Produto foi Apagado por outro Usuário ! "));
        break;
    case Troca::Desistiu:
        break;
    }
}

void FrmProdServ::Apagar()
{
    CampoFoco = Campo::Nenhum;
    if (!app::TemPermissao(9))
        return;
    if (!haProduto())
        return;
    const QString codigo = BcoItem.value(QStringLiteral("Coditem")).toString();
    // Asked before any question to the user; ApagaProduto can still give the same answer, which is
    // handled below.
    if (ProdutoEmNotaFiscal(banco_, codigo)) {
        aviso(mensagemProdutoEmNotaFiscal());
        return;
    }
    // Locks the commands while the questions are open. Each way out from here has to call
    // Abre_Botoes or Limpar, or the window would stay locked.
    Fecha_Botao();
    bool sim = false;
    // A product with stock needs two confirmations, one for the stock and one for the deletion; a
    // service needs only the last.
    if (ui_->Produto->isChecked()) {
        if (TemEstoque(banco_, codigo)
            && !ui::confirmaPerda(QStringLiteral("O item '%1' contém peças em Estoque na Loja !\r\rConfirma Exclusão deste Produto ?")
                                      .arg(ui_->Descrição->text()),
                                  app::titulo())) {
            Abre_Botoes();
            return;
        }
        // Open purchase orders do not stop the deletion; they are only listed in the question.
        const QList<long> pedidos = PedidosDeCompraAbertos(banco_, codigo);
        sim = ui::confirmaPerda(pedidos.isEmpty() ? QStringLiteral("Confirma Exclusão deste Produto ?")
                                                  : QStringLiteral("Esse Produto está relacionado ao(s) Pedido(s) de Compra ")
                                                        + ListaDePedidos(pedidos)
                                                        + QStringLiteral("\r\rConfirma Exclusão deste Produto ?"),
                                app::titulo());
    } else {
        sim = ui::confirmaPerda(QStringLiteral("Confirma Exclusão deste Serviço ?"), app::titulo());
    }
    if (!sim) {
        Abre_Botoes();
        return;
    }
    Exclusao r = Exclusao::Bloqueado;
    try {
        r = ApagaProduto(banco_, codigo);
    } catch (...) {
        Abre_Botoes();   // nothing was deleted: the product stays shown
        throw;
    }
    if (r == Exclusao::Bloqueado) {
        Limpar();
        return;
    }
    if (r == Exclusao::EmNotaFiscal) {
        aviso(mensagemProdutoEmNotaFiscal());
        Abre_Botoes();
        return;
    }
    // From here a product already deleted elsewhere is treated like one deleted now: the window
    // moves on to a neighbour.
    if (r == Exclusao::JaExcluido)
        aviso(QStringLiteral("Produto Excluido por Outro Usuário"));
    // moveAoVizinho looks for the neighbour from the key of the deleted product, so code and
    // description are noted before Limpa empties the boxes.
    CodProdAtual = codigo;
    DescProdAtual = ui_->Descrição->text();
    const bool achou = moveAoVizinho();
    Limpa();
    Abre_Botoes();
    if (!achou)
        BcoItem.refresh();
    // With no neighbour left there is no current row, and the load reports the empty register.
    Carrega_Produtos();
}

void FrmProdServ::CorrecaoDePrecos()
{
    if (!app::TemPermissao(10))
        return;
    if (!haProduto())
        return;
    CodProdAtual = ui_->Código->text();
    DescProdAtual = ui_->Descrição->text();
    AbreCorrecaoPrecos(this);
}

void AbreProdutos(QWidget* pai)
{
    // The guard surrounds the constructor too, since the database is opened there. The right is
    // checked before the window is built, so a refused user does not open the database through it.
    ui::guarda([pai] {
        if (!app::TemPermissao(6))
            return;
        FrmProdServ janela(pai);
        ui::showModal(janela);
    });
}

} // namespace registers
