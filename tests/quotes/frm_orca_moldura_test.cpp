// The quotation window's frame: its controls, toolbar, menus and sizes.

#include "loja_orcamentos.h"

#include "app/gravacao.h"
#include "app/rights.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "quotes/FrmOrca.h"
#include "support/legendas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using ui::testing::Script;

namespace {

// Each test opens a real FrmOrca against the shop that LojaDeOrcamentos sets up, drives it by key,
// menu or toolbar, and reads the result from the widgets, from `abertos` or from a Script.
// Settings, openers and stored quotations go in before abre(), so that the window opens with them
// in place.
struct MolduraOrcamento : LojaDeOrcamentos {
    MolduraOrcamento()
    {
        // The settings live in the application's shared state, so every test starts by setting
        // them itself. A test that needs another value overwrites it before opening the window.
        auto& c = app::estado().config;
        c.QualPreçoOrc = u"1"_s;
        c.ItemOrc = true;
        c.QtdeOrc = true;
        c.OrcaComp = u"N"_s;
        c.ConfirmaPreOrc = false;
    }
    ~MolduraOrcamento() override
    {
        // The openers belong to the class and outlive the test, and those of ligaAbridores() hold
        // `this`. Emptying them here keeps a later window from calling into a destroyed fixture,
        // and gives the next test a start without openers.
        quotes::FrmOrca::defineAbridor(u"MenCons"_s, {});
        quotes::FrmOrca::defineAbridor(u"MenHist"_s, {});
    }
    // Openers that record what they were asked to open.
    void ligaAbridores()
    {
        // The number received is the quotation shown by the window, so the text "consultas 1"
        // proves both which opener ran and for which quotation. The third argument, the way to
        // read the quotation again, is not used here.
        quotes::FrmOrca::defineAbridor(u"MenCons"_s, [this](QWidget*, long n, const std::function<void()>&) { abertos << u"consultas %1"_s.arg(n); });
        quotes::FrmOrca::defineAbridor(u"MenHist"_s, [this](QWidget*, long n, const std::function<void()>&) { abertos << u"histórico %1"_s.arg(n); });
    }
    // Stores quotation `numero` with one line of P01.
    void grava(long numero)
    {
        quotes::Orcamento o;
        o.numero = numero;
        o.codFuncionario = 1;
        o.dtPedido = QDate(2026, 3, 10);
        o.linhas.push_back(linha("P01", 1, 10));
        o.total = 10;
        QStringList avisos;
        // A failed ASSERT_TRUE returns from this helper alone. The test body carries on without
        // its quotation, so later failures in the same test may come from here.
        ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    }
    // A clerk whose rights string allows only the positions in `sim`.
    void balconista(std::initializer_list<int> sim)
    {
        // Starts with every position refused; position 1 is then granted to every clerk, whatever
        // `sim` holds.
        QString direitos(app::NumeroDeDireitos, u'N');
        direitos[0] = u'S';
        // Positions count from 1 and the string from 0: 40 sets index 39. Nothing checks the range
        // here, so a position must lie between 1 and NumeroDeDireitos.
        for (int d : sim)
            direitos[d - 1] = u'S';
        // The code is fixed at 2, so a test that needs a second clerk deletes this row before
        // calling again.
        db().execute(u"INSERT INTO CatTecnico (Código, Nome, uApelido, uPermissaoVendas) VALUES (2, 'Clerk', 'clerk', ?)"_s,
                     {direitos});
        // From here on the clerk is the user logged in, so call this before the action whose
        // rights are under test.
        app::estado().CodUsuario = 2;
    }
    // Pending events run first, because a focus change may still be waiting in the queue. The
    // result is null when no widget of the program has the focus.
    static QWidget* foco()
    {
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    // The key goes to the widget with the focus, or to the active window when there is none, so
    // shortcuts such as Ctrl+N are tried from where the user would be. Events are processed
    // afterwards so that the caller sees the key's effect at once.
    static void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* alvo = foco() ? foco() : QApplication::activeWindow();
        QTest::keyClick(alvo, k, m);
        QApplication::processEvents();
    }
    // What can be used now: menus and menu entries by name, toolbar buttons as T1..T10.
    static QStringList ligados(const quotes::FrmOrca& w)
    {
        QStringList out;
        // The order is fixed: each entry of the bar, followed by the entries of its menu, then the
        // toolbar. The tests compare whole lists, so their expected lists must keep this order.
        for (QAction* a : w.findChild<QMenuBar*>()->actions()) {
            const QString nome = a->menu() ? a->menu()->objectName() : a->objectName();
            if (a->isEnabled())
                out << nome;
            // Entries are looked at even when their menu is disabled, so an entry left enabled
            // under a closed menu still appears in the list. Separators are skipped because they
            // are actions too, with no command behind them.
            if (a->menu())
                for (QAction* b : a->menu()->actions())
                    if (!b->isSeparator() && b->isEnabled())
                        out << b->objectName();
        }
        // Toolbar buttons are numbered from 1, hence the inclusive upper bound.
        for (int i = 1; i <= w.toolbar()->buttonCount(); ++i)
            if (w.toolbar()->isButtonEnabled(i))
                out << u"T%1"_s.arg(i);
        return out;
    }
    // Filled by the openers in the order they are called; a test compares the whole list, so an
    // extra or repeated opening fails too.
    QStringList abertos;
    // The caller owns the window, which is destroyed with the pointer. Several may be open at
    // once, and the last one opened is the active one.
    std::unique_ptr<quotes::FrmOrca> abre()
    {
        auto w = std::make_unique<quotes::FrmOrca>();
        w->show();
        // Made active by hand so that keys and focus work without waiting for the window manager.
        // The events then processed let the window finish showing and settle its focus.
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        return w;
    }
    // Gives null when no descendant has that name or when the one that has it is not a T, so
    // asking for a specific class also checks the widget's type.
    template <class T = QWidget>
    static T* filho(const QWidget& w, const QString& nome)
    {
        return w.findChild<T*>(nome);
    }
};

} // namespace

TEST_F(MolduraOrcamento, TheFormHoldsEveryControlWithItsCaptionAndStartingState)
{
    Script script;
    // No quotation is stored here, so opening the window brings up a message box. The Script must
    // exist before abre() to answer it.
    script.acknowledgeOkBoxes();
    auto w = abre();
    struct Controle {
        const char* nome;
        const char* texto;   // caption; null when it has none to check
        bool visivel;        // shown when the window opens (its own flag)
        bool habilitado;
    };
    const Controle controles[] = {
        {"Documento", nullptr, true, false},          {"Loja", nullptr, true, false},
        {"DtPedido", nullptr, true, false},           {"CodCli", nullptr, true, false},
        {"NomeCli", nullptr, true, false},            {"PanFuncionario", nullptr, true, true},
        {"lblUsuarioCompra", nullptr, true, true},    {"LblCli", "Cliente:", false, true},
        {"Cliente", nullptr, false, true},            {"ListaItens", nullptr, true, true},
        {"Acréscimo", nullptr, true, false},          {"PercAcres", nullptr, true, false},
        {"Desconto", nullptr, true, false},           {"PercDesc", nullptr, true, false},
        {"TotalCompra", nullptr, true, false},        {"BotIncProd", "Incluir Item  [F6]", true, false},
        {"BotAlProduto", "Alterar  [F7]", true, false}, {"BotExclui", "Excluir  [F4]", true, false},
        {"PainelProdutos", nullptr, false, true},     {"CodProd", nullptr, true, false},
        {"DescProd", nullptr, true, false},            {"Quantidade", nullptr, true, false},
        {"PreçoUnitário", nullptr, true, false},       {"PreçoFinal", nullptr, true, true},
        {"Disponivel", nullptr, true, true},          {"Disp", nullptr, true, true},
        {"LabInfPreço", nullptr, true, true},         {"BotCancelaInclusao", "&Voltar  [ESC]", true, true},
        {"PainelPreço", nullptr, false, true},        {"LabIndique", "Indique o preço de venda a ser utilizado :", true, true},
        {"OptVenda1", " Preço de venda &1", true, true}, {"OptVenda2", " Preço de venda &2", true, true},
        {"OptVenda3", " Preço de venda &3", true, true}, {"BotOkPreço", "&Confirma", true, true},
        {"PainelEscProc", nullptr, false, true},      {"OpDocumento", "&Documento", true, true},
        {"OpFornecedor", "&Cliente", true, true},     {"OpLoja", "&Loja", true, true},
        {"OpFunc", "F&uncionário", true, true},       {"OpPendente", "&Pendentes", true, true},
        {"OpBaixado", "&Baixados", true, true},       {"PainelProcura", nullptr, false, true},
        {"Titulo", nullptr, true, true},              {"Nomproc", nullptr, true, true},
        {"Titulo2", nullptr, true, true},             {"Nomproc2", nullptr, true, true},
        {"BotProcurar", "&Procurar", true, true},     {"BotCancelar", "&Cancelar", true, true},
        {"ListaProcura", nullptr, false, true},       {"Engana_Itens_Pedido", "&i", true, true},
    };
    for (const auto& c : controles) {
        const QString nome = QString::fromUtf8(c.nome);
        QWidget* x = filho(*w, nome);
        // An assertion that stops the test, since the lines below use the pointer.
        ASSERT_NE(x, nullptr) << c.nome;
        // isHidden() reads the widget's own flag. isVisible() would be false for everything inside
        // a closed panel, whatever that flag says.
        EXPECT_EQ(!x->isHidden(), c.visivel) << c.nome;
        // Unlike the hidden flag, this one takes in the parents: a control inside a disabled
        // container reads as disabled.
        EXPECT_EQ(x->isEnabled(), c.habilitado) << c.nome;
        // Captions are read from labels and buttons. A control of another class leaves `texto`
        // empty, so giving it a caption in the table makes the check fail.
        if (c.texto) {
            QString texto;
            if (auto* l = qobject_cast<QLabel*>(x))
                texto = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(x))
                texto = b->text();
            EXPECT_EQ(texto, QString::fromUtf8(c.texto)) << c.nome;
        }
    }
    // The panels that open over the window hide what lies under them.
    for (const char* painel : {"PainelProdutos", "PainelPreço", "PainelEscProc", "PainelProcura", "PanFuncionario"})
        EXPECT_TRUE(filho(*w, QString::fromUtf8(painel))->autoFillBackground()) << painel;
    EXPECT_EQ(filho<QGroupBox>(*w, u"PainelEscProc"_s)->title(), u"Procurar por:"_s);
    EXPECT_EQ(filho<QGroupBox>(*w, u"PainelProdutos"_s)->title(), u"Incluir Itens no Orçamento   "_s);
    EXPECT_NE(filho<QTableView>(*w, u"ListaProcura"_s), nullptr);
    // The members the window's code uses are the form's own widgets.
    EXPECT_EQ(w->Documento, filho(*w, u"Documento"_s));
    EXPECT_EQ(w->ListaItens, filho(*w, u"ListaItens"_s));
    // The member is spelled without the cedilla and accent that the widget's object name carries;
    // lookups by name need the accented form.
    EXPECT_EQ(w->PrecoUnitario, filho(*w, u"PreçoUnitário"_s));
    // The typing limits of the percentages, the amounts and the total are
    // typed in the totals' test: what the window writes there may be longer
    // (100 % is "100,00000", ten million "R$ 10.000.000,00").
    const int maximos[][2] = {{8, 0}, {5, 0}, {40, 0}, {13, 0}, {50, 0}, {10, 0}, {13, 0}};
    const char* caixas[] = {"Documento", "CodCli", "NomeCli", "CodProd", "DescProd", "Quantidade", "PreçoUnitário"};
    // Names and limits are paired by position, so both arrays must keep the same order: Documento
    // takes 8 characters, enough for "00000001", and Quantidade takes 10.
    for (size_t i = 0; i < std::size(caixas); ++i)
        EXPECT_EQ(filho<QLineEdit>(*w, QString::fromUtf8(caixas[i]))->maxLength(), maximos[i][0]) << caixas[i];
}

TEST_F(MolduraOrcamento, TheWindowKeepsItsOuterSizeAndNoCaptionIsCut)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(w->windowTitle(), u"Quelvo & Riradirozod  -  Orçamento"_s);
    EXPECT_TRUE(w->isModal());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    // At 15 twips to the pixel, 11070 / 15 = 738 and 8175 / 15 = 545. The frame is measured, so
    // the title bar and borders are part of the size.
    EXPECT_EQ(w->frameGeometry().size(), QSize(738, 545));   // 11070 x 8175 twips
    // A larger size is asked for and must be refused; events run first so that a late resize would
    // be noticed.
    w->resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(w->frameGeometry().size(), QSize(738, 545));
    EXPECT_EQ(w->font().family(), u"Arial"_s);
    EXPECT_EQ(w->font().pointSize(), 9);

    // The list is printed when it is not empty, so a failure names the captions that do not fit.
    const QStringList cortados = legendasCortadas(*w);
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u'\n').toStdString();
    // The menu bar and the toolbar fit in the window's width.
    EXPECT_LE(w->findChild<QMenuBar*>()->sizeHint().width(), w->width());
    EXPECT_LE(w->toolbar()->sizeHint().width(), w->width());

    // The item grid's heading: captions and widths in twips, every column
    // shown side by side with room for a vertical scroll bar.
    const std::pair<const char*, int> colunas[] = {{"Item", 500},          {" ", 300},       {"Código", 1200},
                                                   {"Produto", 2300},      {"Quantidade", 1100}, {"Vendido", 1000},
                                                   {"Preço Unitário", 1400}, {"Sub-Total", 1400}, {"Data de Baixa", 1400}};
    // Checked first because the loop reads a heading item for each of the nine columns, and a
    // missing one would be a null pointer.
    ASSERT_EQ(w->ListaItens->columnCount(), 9);
    int total = 0;
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(w->ListaItens->horizontalHeaderItem(c)->text(), QString::fromUtf8(colunas[c].first));
        // Adding 7 before dividing rounds to the nearest pixel: 1000 twips give 1007 / 15 = 67,
        // where plain division would give 66, while 500 give 507 / 15 = 33.
        EXPECT_EQ(w->ListaItens->columnWidth(c), (colunas[c].second + 7) / 15);
        total += w->ListaItens->columnWidth(c);
    }
    // The columns add up to 705 pixels. The scroll bar's width is added on one side and both frame
    // edges are taken off the other, so a grid full of rows needs no horizontal scrolling.
    EXPECT_LE(total + w->ListaItens->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
              w->ListaItens->width() - 2 * w->ListaItens->frameWidth());
    EXPECT_FALSE(w->ListaItens->font().bold());
}

TEST_F(MolduraOrcamento, TheMenuHoldsEveryEntryWithItsShortcutAndStartingState)
{
    // Without openers MenCons and MenHist would start disabled, and the table below expects them
    // enabled.
    ligaAbridores();
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    struct Entrada {
        const char* menu;     // the menu's caption; null for the bar itself
        const char* nome;     // null for a separator
        const char* texto;
        const char* tecla;
        bool ligado;
    };
    const Entrada entradas[] = {
        {nullptr, "MenVolta", "&Volta", "", true},
        {"&Orçamento", "MenNovo", "Cadastrar Novo", "Ctrl+N", true},
        {"&Orçamento", "MenAlt", "&Alterar Orçamento", "", true},
        {"&Orçamento", "MenExc", "&Excluir Orçamento", "", true},
        {"&Orçamento", "MenLimpa", "Limpar Dados", "Ctrl+L", false},
        {"&Orçamento", "MenSalvar", "Salvar Dados", "Ctrl+S", false},
        {"&Orçamento", nullptr, nullptr, nullptr, false},
        {"&Orçamento", "MenIncLista", "Incluir Itens na Lista", "F6", false},
        {"&Orçamento", "MenAltLista", "Alterar Itens da Lista", "F7", false},
        {"&Orçamento", "MenExcLista", "Excluir Itens da Lista", "F4", false},
        {"&Orçamento", nullptr, nullptr, nullptr, false},
        {"&Orçamento", "MenCons", "Consultas e Impressões", "F5", true},
        {"&Orçamento", "MenHist", "Histórico do Orçamento", "F11", true},
        {"&Orçamento", nullptr, nullptr, nullptr, false},
        {"&Orçamento", "MenCompAvulso", "Imprimir &Relatório Avulso", "", true},
        {"&Procuras", "MenAnt", "Orçamento Anterior", "Ctrl+A", true},
        {"&Procuras", "MenProcRap", "Procura Rápida", "F2", true},
        {"&Procuras", "MenProcSel", "Procura Selecionada", "F3", true},
        {"&Procuras", "MenProx", "Próximo Orçamento", "Ctrl+P", true},
        {"&Procuras", nullptr, nullptr, nullptr, false},
        {"&Procuras", "MenBuscaRápida", "Busca Rápida", "F12", true},
        {"&Utilitários", "menCodLivre", "Código Livre", "Ctrl+O", false},
        {"&Utilitários", "menAlteraUsu", "Alterar Funcionário do Orçamento", "Ctrl+U", false},
    };
    // The bar and its menus are laid out as one flat list in the order of the screen, so that
    // position i here answers to position i of `entradas`, separators included.
    QList<std::pair<QString, QAction*>> menu;   // (menu caption, entry)
    for (QAction* a : w->findChild<QMenuBar*>()->actions()) {
        if (!a->menu())
            menu.append({QString(), a});
        else
            for (QAction* b : a->menu()->actions())
                menu.append({a->menu()->title(), b});
    }
    // The sizes must agree before the loop indexes both lists with the same i. An entry added to
    // the window needs its row in the table.
    ASSERT_EQ(menu.size(), qsizetype(std::size(entradas)));
    for (size_t i = 0; i < std::size(entradas); ++i) {
        const Entrada& e = entradas[i];
        const auto& [titulo, a] = menu[qsizetype(i)];
        // An entry that sits on the bar itself has no menu title and is matched with an empty one.
        EXPECT_EQ(titulo, e.menu ? QString::fromUtf8(e.menu) : QString()) << i;
        if (!e.nome) {
            EXPECT_TRUE(a->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(a->objectName(), QString::fromUtf8(e.nome));
        EXPECT_EQ(a->text(), QString::fromUtf8(e.texto)) << e.nome;
        // An empty text makes an empty key sequence, so entries listed with "" are checked to have
        // no shortcut.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(e.tecla))) << e.nome;
        EXPECT_EQ(a->isEnabled(), e.ligado) << e.nome;
    }
}

TEST_F(MolduraOrcamento, MenusAndToolbarFollowTheModeOfTheWindow)
{
    ligaAbridores();
    grava(1);
    // Overrides the fixture's setting before the window opens, so that a new quotation stops first
    // at the choice of price list.
    app::estado().config.ConfirmaPreOrc = true;
    app::estado().config.QualPreçoOrc = u"1"_s;
    app::estado().config.ItemOrc = true;
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // What can be used while quotations are browsed. T7 and T8, the buttons that clear and save,
    // are missing because nothing is being typed.
    const QStringList consulta = {u"MenVolta"_s, u"MenOrca"_s, u"MenNovo"_s, u"MenAlt"_s, u"MenExc"_s,
                                  u"MenCons"_s, u"MenHist"_s, u"MenCompAvulso"_s, u"MenProc"_s, u"MenAnt"_s,
                                  u"MenProcRap"_s, u"MenProcSel"_s, u"MenProx"_s, u"MenBuscaRápida"_s,
                                  u"MenUtil"_s, u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s, u"T5"_s, u"T6"_s,
                                  u"T9"_s, u"T10"_s};
    EXPECT_EQ(ligados(*w), consulta);

    tecla(Qt::Key_N, Qt::ControlModifier);     // the price list is asked first
    ASSERT_EQ(w->ModoOrca(), 1);
    // The mode is already 1 while the price list is being chosen, yet every menu and button is off
    // until the choice is confirmed.
    EXPECT_EQ(ligados(*w), QStringList());
    EXPECT_EQ(foco()->objectName(), u"BotOkPreço"_s);
    // The space bar presses the button that has the focus, which is why the focus was checked
    // first.
    tecla(Qt::Key_Space);                      // "&Confirma"
    // While typing, the buttons turn round: T7 and T8 are on, and those that leave, open or move
    // to another quotation are off. The quick search stays within reach.
    const QStringList novo = {u"MenOrca"_s, u"MenLimpa"_s, u"MenSalvar"_s, u"MenIncLista"_s, u"MenAltLista"_s,
                              u"MenExcLista"_s, u"MenProc"_s, u"MenBuscaRápida"_s, u"MenUtil"_s, u"menCodLivre"_s,
                              u"menAlteraUsu"_s, u"T7"_s, u"T8"_s};
    EXPECT_EQ(ligados(*w), novo);
    tecla(Qt::Key_F6);                         // an item is typed: no saving, no leaving,
    EXPECT_EQ(foco(), w->CodProd);             // and the quotation and utilities menus wait
    EXPECT_EQ(ligados(*w), (QStringList{u"MenProc"_s, u"MenBuscaRápida"_s}));
    tecla(Qt::Key_Escape);                     // the item panel closes
    EXPECT_EQ(ligados(*w), novo);
    tecla(Qt::Key_L, Qt::ControlModifier);     // "Limpar Dados"
    ASSERT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(ligados(*w), consulta);

    // Altering goes straight to mode 2, with no price list to confirm.
    w->toolbar()->click(u"KeyAlterar"_s);
    ASSERT_EQ(w->ModoOrca(), 2);
    // The difference from a new quotation is the utilities menu: neither it nor its two entries
    // are enabled while a stored one is altered.
    EXPECT_EQ(ligados(*w), (QStringList{u"MenOrca"_s, u"MenLimpa"_s, u"MenSalvar"_s, u"MenIncLista"_s,
                                        u"MenAltLista"_s, u"MenExcLista"_s, u"MenProc"_s, u"MenBuscaRápida"_s,
                                        u"T7"_s, u"T8"_s}));
    w->toolbar()->click(u"KeyLimpar"_s);
    EXPECT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(ligados(*w), consulta);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// With no quotation stored, a new one cancelled leaves the number box as
// the window opened: blank.
TEST_F(MolduraOrcamento, ANewQuotationCancelledWithNoneStoredLeavesTheNumberBlank)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    ASSERT_EQ(w->Documento->text(), QString());
    // The fixture leaves ConfirmaPreOrc off, so typing starts without the price panel. With that
    // panel open, the Ctrl+L below would find its entry disabled.
    tecla(Qt::Key_N, Qt::ControlModifier);     // "Iniciar Novo Orçamento"
    ASSERT_EQ(w->ModoOrca(), 1);
    // With nothing stored the next number is 1, shown padded to eight digits before anything is
    // saved.
    EXPECT_EQ(w->Documento->text(), u"00000001"_s);
    tecla(Qt::Key_L, Qt::ControlModifier);     // "Limpar Dados"
    ASSERT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(w->Documento->text(), QString());
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

TEST_F(MolduraOrcamento, TheQueriesAndHistoryStayOffUntilTheProgramGivesTheirWindows)
{
    // With a quotation stored, opening brings up no message, so this Script needs no answers and
    // the check for no messages below holds.
    grava(1);
    Script script;
    auto w = abre();
    EXPECT_FALSE(w->MenCons->isEnabled());
    EXPECT_FALSE(w->MenHist->isEnabled());
    EXPECT_FALSE(w->toolbar()->isButtonEnabled(u"KeyConsultas"_s));
    EXPECT_FALSE(w->toolbar()->isButtonEnabled(u"KeyHistorico"_s));
    // The shortcuts of disabled entries must do nothing at all: no opener runs and no message
    // appears.
    tecla(Qt::Key_F5);
    tecla(Qt::Key_F11);
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(script.messages().empty());

    ligaAbridores();
    // `w` stays open, but the new window becomes the active one and receives the keys. It opens
    // with the openers in place, so its entries work.
    auto outra = abre();
    tecla(Qt::Key_F5);
    tecla(Qt::Key_F11);
    EXPECT_EQ(abertos, (QStringList{u"consultas 1"_s, u"histórico 1"_s}));
}

// The history is given the way to read the quotation window's quotation
// again, for when it closes itself because none is left.
TEST_F(MolduraOrcamento, TheHistoryCanReadTheQuotationShownAgain)
{
    grava(1);
    // Takes the place of the history opener alone and plays a history window that deletes
    // everything. The reload runs while F11 is still being handled, before tecla() returns.
    quotes::FrmOrca::defineAbridor(u"MenHist"_s, [this](QWidget*, long n, const std::function<void()>& recarrega) {
        abertos << u"histórico %1"_s.arg(n);
        // A failure here leaves the lambda, not the test; its point is to avoid calling an empty
        // function below.
        ASSERT_TRUE(recarrega);
        // The items are deleted before the quotations they belong to.
        db().execute(u"DELETE FROM CatOrcaProd"_s);
        db().execute(u"DELETE FROM CatOrca"_s);
        recarrega();
    });
    Script script;
    auto w = abre();
    // toLong() reads "00000001" as 1 and a blank box as 0, so the check after the reload accepts
    // an empty number box.
    ASSERT_EQ(w->Documento->text().toLong(), 1);
    tecla(Qt::Key_F11);
    EXPECT_EQ(abertos, QStringList{u"histórico 1"_s});
    // Nothing of the deleted quotation stays on the screen.
    EXPECT_EQ(w->Documento->text().toLong(), 0);
    EXPECT_EQ(w->DocumentoAtual(), 0);
    // Opening the window with nothing stored gives a message, but a reload that finds nothing must
    // stay silent.
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(MolduraOrcamento, CommandsWithARightShowTheRefusalAndDoNothingMore)
{
    ligaAbridores();
    grava(1);
    const QString recusa = u"Você não tem permissão para acessar esta Rotina !"_s;
    struct Caso {
        // The position that the command needs. In the loop it merely labels failures, since the
        // clerk there has none of these rights; the last part grants 40, 44 and 78 and so ties
        // them to their commands.
        int direito;
        std::function<void(quotes::FrmOrca&)> comando;
    };
    const Caso casos[] = {
        {40, [](quotes::FrmOrca&) { tecla(Qt::Key_F5); }},
        {44, [](quotes::FrmOrca&) { tecla(Qt::Key_F11); }},
        {78, [](quotes::FrmOrca&) { tecla(Qt::Key_F12); }},
        {37, [](quotes::FrmOrca&) { tecla(Qt::Key_N, Qt::ControlModifier); }},
        {38, [](quotes::FrmOrca& w) { w.toolbar()->click(u"KeyAlterar"_s); }},
        {39, [](quotes::FrmOrca& w) { w.toolbar()->click(u"keyexcluir"_s); }},
        {47, [](quotes::FrmOrca& w) { w.MenCompAvulso->trigger(); }},
    };
    balconista({});
    // Each command gets a new Script and a new window, so the count of one message belongs to that
    // command alone.
    for (const Caso& c : casos) {
        Script script;
        script.answer(ui::Answer::Ok);
        auto w = abre();
        c.comando(*w);
        // Must stop the test when it fails, because the first message is read right below.
        ASSERT_EQ(script.messages().size(), 1u) << c.direito;
        EXPECT_EQ(script.messages()[0].text, recusa) << c.direito;
        EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical) << c.direito;
        EXPECT_EQ(script.messages()[0].caption, u"Quelvo & Riradirozod"_s) << c.direito;
        EXPECT_EQ(w->ModoOrca(), 0) << c.direito;
        EXPECT_TRUE(script.modals().isEmpty()) << c.direito;
    }
    EXPECT_TRUE(abertos.isEmpty());
    // The quotation must still be there: a refused deletion may not have touched it.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM CatOrca"_s).toInt(), 1);

    // Granted, each opens what it names.
    db().execute(u"DELETE FROM CatTecnico WHERE Código = 2"_s);
    balconista({40, 44, 78});
    Script script;
    // F12 opens a modal dialog, which would hold the test until closed. This handler rejects it as
    // soon as it appears.
    script.modal([](QDialog& d) { d.reject(); });
    auto w = abre();
    tecla(Qt::Key_F5);
    tecla(Qt::Key_F11);
    tecla(Qt::Key_F12);
    // F5 and F11 go through the openers and leave a line each, while F12 opens its own dialog and
    // shows up among the modals.
    EXPECT_EQ(abertos, (QStringList{u"consultas 1"_s, u"histórico 1"_s}));
    EXPECT_EQ(script.modals(), QStringList{u"FrmF2"_s});
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(MolduraOrcamento, WithoutQuotationsTheHistoryAndTheReceiptSaySoWhileTheQueriesStillOpen)
{
    ligaAbridores();
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();                           // "Cadastro de Orçamentos está Vazio"
    tecla(Qt::Key_F11);
    w->MenCompAvulso->trigger();
    tecla(Qt::Key_F5);
    // Message 0 comes from opening the window, 1 from F11 and 2 from the receipt. F5 adds none, as
    // the queries open without a quotation too.
    ASSERT_EQ(script.messages().size(), 3u);
    EXPECT_EQ(script.messages()[1].text, u"Cadastro de Orçamentos está Vazio !"_s);
    EXPECT_EQ(script.messages()[1].icon, ui::MsgIcon::Information);
    EXPECT_EQ(script.messages()[2].text, u"Não foi realizado nenhum orçamento !"_s);
    EXPECT_EQ(script.messages()[2].icon, ui::MsgIcon::Exclamation);
    // The number passed is 0 when the window has no quotation to show.
    EXPECT_EQ(abertos, QStringList{u"consultas 0"_s});

    // With a quotation the receipt is asked for first; No prints nothing.
    grava(1);
    auto outra = abre();
    // Created after the window has opened, so that it holds the receipt's question and nothing
    // else. It receives that message although the earlier Script still exists.
    Script perguntas;
    perguntas.answer(ui::Answer::No);
    outra->MenCompAvulso->trigger();
    ASSERT_EQ(perguntas.messages().size(), 1u);
    EXPECT_EQ(perguntas.messages()[0].text, u"Confirma impressão do Orçamento ?"_s);
    EXPECT_EQ(perguntas.messages()[0].buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(perguntas.messages()[0].icon, ui::MsgIcon::Question);
}

TEST_F(MolduraOrcamento, EachToolbarButtonRunsItsCommandWhateverTheCaseOfItsKey)
{
    ligaAbridores();
    grava(1);
    grava(2);
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // The loop below asks for buttons 1 to 10, so their number is settled first.
    ASSERT_EQ(w->toolbar()->buttonCount(), 10);
    const char* chaves[] = {"KeyVoltar",  "KeyNovo",   "KeyAlterar",  "KeyConsultas", "keyExcluir",
                            "KeyHistorico", "KeyLimpar", "KeySalvar", "KeyAnterior",  "KeyProximo"};
    const char* textos[] = {"Voltar",       "Cadastrar Novo", "Alterar Orçamento", "Consultas e Impressões",
                            "Excluir Orçamento", "Histórico do Orçamento", "Limpar Dados", "Salvar Dados",
                            "Orçamento Anterior", "Próximo Orçamento"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(w->toolbar()->key(w->toolbar()->button(i + 1)), QString::fromUtf8(chaves[i]));
        EXPECT_EQ(w->toolbar()->button(i + 1)->text(), QString::fromUtf8(textos[i]));
    }
    // The window opens on quotation 2, the last stored, which leaves room to step back and then
    // forward again.
    EXPECT_EQ(w->Documento->text(), u"00000002"_s);
    w->toolbar()->click(u"KeyAnterior"_s);
    EXPECT_EQ(w->Documento->text(), u"00000001"_s);
    // The key was registered as "KeyProximo"; the clicks here vary the case on purpose.
    w->toolbar()->click(u"KEYPROXIMO"_s);
    EXPECT_EQ(w->Documento->text(), u"00000002"_s);
    w->toolbar()->click(u"KeyConsultas"_s);
    w->toolbar()->click(u"keyhistorico"_s);
    EXPECT_EQ(abertos, (QStringList{u"consultas 2"_s, u"histórico 2"_s}));
    // The answer is queued before the click, because the box is opened and answered while click()
    // is still running.
    script.answer(ui::Answer::No);             // "Confirma Exclusão deste Orçamento ?"
    w->toolbar()->click(u"KeyExcluir"_s);
    EXPECT_EQ(script.messages().back().text, u"Confirma Exclusão deste Orçamento ?"_s);
    w->toolbar()->click(u"KeyNovo"_s);
    EXPECT_EQ(w->ModoOrca(), 1);
    w->toolbar()->click(u"KeyLimpar"_s);
    EXPECT_EQ(w->ModoOrca(), 0);
    w->toolbar()->click(u"KeyAlterar"_s);
    // The quotation is still there to be altered, since the deletion was answered with No.
    EXPECT_EQ(w->ModoOrca(), 2);
    script.answer(ui::Answer::Yes);            // "Confirma a Alteração ?"
    w->toolbar()->click(u"KeySalvar"_s);
    EXPECT_EQ(w->ModoOrca(), 0);
    // Being the last message, this also shows that a successful save adds no further box.
    EXPECT_EQ(script.messages().back().text, u"Confirma a Alteração ?"_s);
    EXPECT_TRUE(w->isVisible());
    w->toolbar()->click(u"KeyVoltar"_s);
    EXPECT_FALSE(w->isVisible());
    // Going back counts as a rejected dialog, which is what the caller of the window gets as its
    // result.
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

TEST_F(MolduraOrcamento, AltIMovesToTheItemGridOnlyWhileItIsEnabled)
{
    grava(1);
    Script script;
    auto w = abre();
    w->ListaItens->setEnabled(false);
    tecla(Qt::Key_I, Qt::AltModifier);
    EXPECT_NE(foco(), w->ListaItens);
    w->ListaItens->setEnabled(true);
    tecla(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(foco(), w->ListaItens);
    // Column 0 holds the item number; the cursor lands on column 1, the narrow one with a blank
    // heading.
    EXPECT_EQ(w->ListaItens->currentColumn(), 1);
}

// With no quotation being typed, Esc goes back as "Voltar" does.
TEST_F(MolduraOrcamento, VoltaAndEscCloseTheWindow)
{
    for (const bool esc : {true, false}) {
        // Adds the way of closing to any failure message, since both passes share the same check.
        SCOPED_TRACE(esc ? "Esc" : "Voltar");
        Script script;
        script.acknowledgeOkBoxes();
        auto w = abre();
        if (esc)
            tecla(Qt::Key_Escape);
        else
            w->MenVolta->trigger();
        EXPECT_FALSE(w->isVisible());
    }
}

// A close by the window manager while a quotation is typed says so: "Não"
// keeps the quotation as typed, and Esc asks the same; with none
// being typed the window closes as "Voltar" closes it.
TEST_F(MolduraOrcamento, TheWindowManagersCloseAsksWhileAQuotationIsTyped)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->MenNovo->trigger();
    w->BotOkPreco->click();
    QApplication::processEvents();
    ASSERT_EQ(w->ModoOrca(), 1);
    // Something typed by the user, read again after the refused close to show that nothing was
    // cleared.
    w->CodCli->setText(u"1"_s);
    // Esc asks as the close does, "Não" pressed by Enter.
    script.answer(ui::Answer::No);
    tecla(Qt::Key_Escape);
    EXPECT_EQ(script.messageTexts().last(), u"Há um orçamento sendo digitado, que não será gravado !\r\rDeseja realmente sair ?"_s);
    // "Não" is the default button, so a hasty Enter keeps the quotation.
    EXPECT_EQ(script.messages().back().defaultButton, ui::MsgDefault::Second);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ModoOrca(), 1);

    script.answer(ui::Answer::No);
    // close() gives false when the window refuses to close, and the quotation must then stand as
    // it was, mode and customer included.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script.messageTexts().last(), u"Há um orçamento sendo digitado, que não será gravado !\r\rDeseja realmente sair ?"_s);
    EXPECT_EQ(script.messages().back().defaultButton, ui::MsgDefault::Second);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ModoOrca(), 1);
    EXPECT_EQ(w->CodCli->text(), u"1"_s);

    script.answer(ui::Answer::Yes);
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(script.finished()) << script.errors().join(u'\n').toStdString();

    auto outra = abre();
    // Opening may add a message of its own, so the count is taken after it and compared after the
    // close.
    const qsizetype perguntas = script.messages().size();
    EXPECT_TRUE(outra->close());
    EXPECT_EQ(script.messages().size(), perguntas);
}

TEST_F(MolduraOrcamento, OpeningTheWindowCreditsNewQuotationsToTheUserLoggedIn)
{
    // Leftovers of another seller, set before opening so that the check cannot pass on values that
    // were right already.
    app::estado().CodFuncVenda = 7;
    app::estado().NomeFuncVenda = u"outro"_s;
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(app::estado().CodFuncVenda, 1);
    EXPECT_EQ(app::estado().NomeFuncVenda, u"super"_s);
}

// The window is modal: minimised, it comes back at once, at its size.
TEST_F(MolduraOrcamento, AMinimisedWindowComesBack)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // Activation is dropped first, because setting a window that is already active changes nothing
    // and the window would get no activation event.
    QApplication::setActiveWindow(nullptr);
    w->showMinimized();
    // Lets the minimising take effect before the window is made active again.
    QApplication::processEvents();
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(w->frameGeometry().size(), QSize(738, 545));
}
