// The sale window converting a quotation into a sale, driven by the keyboard
// as a clerk drives it: the list of open quotations, the pick, the B/P/N
// marks with a partial quantity, and the save or the way out.

#include "janela_vendas.h"
#include "loja_gravacao.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "quotes/FrmOrca.h"
#include "sales/FrmVendas.h"
#include "support/celulas_inteiras.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

using ui::testing::Script;

namespace {

class ConversaoNaJanela : public vendas_teste::JanelaVendas {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        app::estado().config.CodVendaPadrão = QStringLiteral("03");
        // A sale on screen before the conversion starts.
        venda(7, 1, 1, "01", {{"P003", 1, 2.0}}, 0, 0, 2.0);
        // Quotation 40 (open), 35 (open, older) and 30 (wholly sold: not listed).
        orcamento(40, 1, 10, {{"P001", 4, 1.25, "N*", 0}, {"P002", 2, 3.0, "N*", 0}, {"P003", 3, 2.0, "N*", 0}});
        orcamento(35, 2, 0, {{"P001", 1, 1.25, "P*", 0.5}});
        orcamento(30, 1, 0, {{"P001", 1, 1.25, "B*", 1}});
    }

    struct LinhaOrc {
        const char* produto;
        double quantidade;
        double preco;
        const char* status;
        double baixada;
    };
    void orcamento(qint64 numero, qint64 cliente, double percAcres, std::initializer_list<LinhaOrc> linhas)
    {
        db_.execute(QStringLiteral("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres,"
                                   " PercDesc, Total, QualPreço) VALUES (?, ?, 1, 5, '2025-02-01', ?, 0, 20, '1')"),
                    {numero, cliente, percAcres});
        int l = 0;
        for (const LinhaOrc& li : linhas)
            db_.execute(QStringLiteral("INSERT INTO CatOrcaProd (Documento, Linha, CodProd, Quantidade, PreçoUnitário,"
                                       " Status, QuantBaixada) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {numero, ++l, QString::fromUtf8(li.produto), li.quantidade, li.preco,
                         QString::fromUtf8(li.status), li.baixada});
    }

    void clica(const char* tecla)
    {
        w->toolbar()->click(QString::fromUtf8(tecla));
        QApplication::processEvents();
        if (QApplication::activeWindow() != w.get())
            QApplication::setActiveWindow(w.get());
    }
    void aperta(int tecla)
    {
        QTest::keyClick(foco(), Qt::Key(tecla));
        QApplication::processEvents();
        if (QApplication::activeWindow() != w.get())
            QApplication::setActiveWindow(w.get());
    }
    void digita(const char* teclas)
    {
        for (const char* c = teclas; *c; ++c) {
            QTest::keyClick(foco(), *c);
            QApplication::processEvents();
        }
    }
    ui::Grid* grade() const { return campo<ui::Grid>("ListaItensOrc"); }
    QStringList linha(int r) const
    {
        QStringList l;
        for (int c = 0; c < 9; ++c)
            l << grade()->textMatrix(r, c);
        return l;
    }

    // From the sale on screen to quotation 40 loaded, its grid focused.
    void pegaOrcamento40()
    {
        clica("KeyBaixar");
        ASSERT_EQ(w->ModoTela(), 3);
        auto* lista = campo<ui::DataGrid>("ListaOrçamento");
        ASSERT_TRUE(lista->isVisible());
        // The list's caption is on screen, right above its headings.
        auto* legenda = campo<QLabel>("LegendaOrçamento");
        EXPECT_TRUE(legenda->isVisible());
        EXPECT_EQ(legenda->text(), QStringLiteral("Duplo clique ou [ENTER] para selecionar o Orçamento a ser baixado"));
        EXPECT_EQ(legenda->geometry().bottom() + 1, lista->geometry().top());
        EXPECT_EQ(legenda->x(), lista->x());
        EXPECT_FALSE(campo<QWidget>("PainelBasico")->isVisible());
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("ListaOrçamento"));
        ASSERT_EQ(lista->recordCount(), 2);
        EXPECT_EQ(lista->cellText(0, 0), QStringLiteral("00000040"));
        EXPECT_EQ(lista->cellText(1, 0), QStringLiteral("00000035"));
        // One Enter picks the row, as the caption says.
        aperta(Qt::Key_Return);
        ASSERT_FALSE(lista->isVisible());
        EXPECT_FALSE(legenda->isVisible());
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("ListaItensOrc"));
    }
};

// A quotation line of two units at R$ 999.999,00 shows its R$ 1.999.998,00
// whole, on one line, in the conversion grid.
TEST_F(ConversaoNaJanela, ALargeQuotationLineShowsItsFiguresWhole)
{
    orcamento(60, 1, 0, {{"P001", 2, 999999, "N*", 0}});
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    clica("KeyBaixar");
    ASSERT_EQ(w->ModoTela(), 3);
    auto* lista = campo<ui::DataGrid>("ListaOrçamento");
    ASSERT_EQ(lista->cellText(0, 0), QStringLiteral("00000060"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("ListaItensOrc"));
    EXPECT_EQ(linha(1).value(7), QStringLiteral("R$ 1.999.998,00"));
    confereCelulas(grade());
    EXPECT_LE(grade()->horizontalHeader()->length(), grade()->viewport()->width());
}

TEST_F(ConversaoNaJanela, AClerkConvertsPartOfAQuotation)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000007"));
    pegaOrcamento40();

    // The quotation as loaded: every line B with what is pending, the
    // surcharge of 10% applied, the sale number the first free one.
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_EQ(texto("CodCli"), QStringLiteral("00001"));
    EXPECT_EQ(texto("NomeCli"), QStringLiteral("José da Silva"));
    EXPECT_EQ(campo<QLabel>("Label1_12")->text(), QStringLiteral("Baixa do Orçamento : 00000040"));
    EXPECT_TRUE(campo<QWidget>("PainelBaixa")->isVisible());
    EXPECT_FALSE(campo<QWidget>("ListaItens")->isVisible());
    EXPECT_EQ(grade()->textMatrix(0, 3), QStringLiteral("Produto"));
    // Every heading shows without scrolling sideways, a scroll bar's room kept.
    {
        QHeaderView* h = grade()->horizontalHeader();
        const int ultima = h->count() - 1;
        EXPECT_LE(h->sectionViewportPosition(ultima) + h->sectionSize(ultima)
                      + grade()->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                  h->viewport()->width() + (grade()->verticalScrollBar()->isVisible() ? grade()->verticalScrollBar()->width() : 0));
    }
    EXPECT_EQ(linha(1), (QStringList{"001", "B", "P001", "Parafuso Sextavado", "4", "4", "R$ 1,25", "R$ 5,00", " "}));
    EXPECT_EQ(linha(2)[4], QStringLiteral("2"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 18,70"));   // 17,00 + 10%
    EXPECT_EQ(w->CodVendaAtual(), QStringLiteral("03"));

    // Line 1 not sold: the surcharge is dropped.
    EXPECT_EQ(grade()->cellRow(), 1);
    digita("n");
    EXPECT_EQ(linha(1)[1], QStringLiteral("N"));
    EXPECT_EQ(linha(1)[5], QStringLiteral("0"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 12,00"));
    EXPECT_EQ(texto("PercAcres"), QStringLiteral("00,00000"));
    EXPECT_EQ(grade()->cellRow(), 2);

    // Line 2 in part: the quantity box opens and saving is closed meanwhile.
    digita("p");
    ASSERT_TRUE(campo<QWidget>("PainelQuant")->isVisible());
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("QuantABaixar"));
    EXPECT_FALSE(campo<QAction>("MenSalvar")->isEnabled());
    digita("3");
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(),
              QStringLiteral("Quantidade a Vender não pode ser maior que a Quantidade Pedida"));
    EXPECT_EQ(texto("QuantABaixar"), QStringLiteral("0"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("QuantABaixar"));
    aperta(Qt::Key_Backspace);
    digita("1.5");
    EXPECT_EQ(texto("QuantABaixar"), QStringLiteral("1,5"));
    aperta(Qt::Key_Return);
    EXPECT_FALSE(campo<QWidget>("PainelQuant")->isVisible());
    EXPECT_TRUE(campo<QAction>("MenSalvar")->isEnabled());
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("ListaItensOrc"));
    EXPECT_EQ(linha(2)[1], QStringLiteral("P"));
    EXPECT_EQ(linha(2)[5], QStringLiteral("1,5"));
    EXPECT_EQ(linha(2)[7], QStringLiteral("R$ 4,50"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 10,50"));

    // Line 3 stays B: B on it only moves the cursor on (wrapping to line 1).
    aperta(Qt::Key_Down);
    aperta(Qt::Key_Down);
    ASSERT_EQ(grade()->cellRow(), 3);
    digita("b");
    EXPECT_EQ(grade()->cellRow(), 1);
    EXPECT_EQ(linha(3)[1], QStringLiteral("B"));

    // Saved, confirmed; then the invoice and the receipt are offered.
    const int antes = int(script.messageTexts().size());
    script.answer({ui::Answer::Yes, ui::Answer::No, ui::Answer::No});
    clica("KeySalvar");
    EXPECT_EQ(script.messageTexts().mid(antes),
              (QStringList{QStringLiteral("Confirma a baixa do Orçamento ?"), QStringLiteral("Deseja imprimir a N.F. ?"),
                           QStringLiteral("Confirma impressão do Comprovante de Venda ?")}));
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_TRUE(campo<QWidget>("ListaItens")->isVisible());
    EXPECT_EQ(campo<ui::Grid>("ListaItens")->textMatrix(0, 2), QStringLiteral("Produto"));
    EXPECT_FALSE(grade()->isVisible());
    EXPECT_EQ(campo<QLabel>("Label1_12")->text(), QStringLiteral("Venda originária do Orçamento : 00000040"));

    // The database: the sale with the sold lines numbered without gaps, the
    // quotation's marks and the stock.
    auto rs = db_.query(QStringLiteral("SELECT CodCli, CodLoja, PedOrcaOrigem, CodiVenda, Total FROM CatVenda"
                                       " WHERE Documento = 1"));
    ASSERT_TRUE(rs.hasCurrent());
    EXPECT_EQ(rs.value(0).toInt(), 1);
    EXPECT_EQ(rs.value(1).toInt(), 1);
    EXPECT_EQ(rs.value(2).toInt(), 40);
    EXPECT_EQ(rs.value(3).toString(), QStringLiteral("03"));
    EXPECT_DOUBLE_EQ(rs.value(4).toDouble(), 10.5);
    QStringList linhas;
    for (auto l = db_.query(QStringLiteral("SELECT Linha, CodProd, Quantidade, PreçoUnitário FROM CatVendaProd"
                                           " WHERE Documento = 1 ORDER BY Linha"));
         l.hasCurrent(); l.moveNext())
        linhas << QStringLiteral("%1 %2 %3 %4").arg(l.value(0).toInt()).arg(l.value(1).toString())
                      .arg(l.value(2).toDouble()).arg(l.value(3).toDouble());
    EXPECT_EQ(linhas, (QStringList{"1 P002 1.5 3", "2 P003 3 2"}));
    QStringList marcas;
    for (auto l = db_.query(QStringLiteral("SELECT Status, QuantBaixada, DataBaixada IS NULL FROM CatOrcaProd"
                                           " WHERE Documento = 40 ORDER BY Linha"));
         l.hasCurrent(); l.moveNext())
        marcas << QStringLiteral("%1 %2 %3").arg(l.value(0).toString()).arg(l.value(1).toDouble())
                      .arg(l.value(2).toInt() ? "-" : "data");
    EXPECT_EQ(marcas, (QStringList{"N* 0 -", "P* 1.5 data", "B* 3 data"}));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT DataBaixada FROM CatOrcaProd WHERE Documento = 40 AND Linha = 3"))
                  .toDate(),
              QDate::currentDate());
    EXPECT_DOUBLE_EQ(loja_gravacao::estoque(db_, QStringLiteral("P001"), 1), 10);
    EXPECT_DOUBLE_EQ(loja_gravacao::estoque(db_, QStringLiteral("P002"), 1), 1);
    EXPECT_DOUBLE_EQ(loja_gravacao::estoque(db_, QStringLiteral("P003"), 1), 4);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// Every way of leaving a conversion before it is written: the database is
// left as it was and the window shows again the sale it showed before.
TEST_F(ConversaoNaJanela, LeavingWithoutSavingWritesNothing)
{
    struct Caso {
        const char* nome;
        const char* marcas;       // typed on the grid from line 1
        const char* comando;      // toolbar key
        ui::Answer resposta;      // to "Confirma a baixa do Orçamento ?"
        QString ultimaMensagem;
    };
    const Caso casos[] = {
        {"Limpar Dados", "bn", "KeyLimpar", ui::Answer::Yes, QStringLiteral("Confirma a baixa do Orçamento ?")},
        {"answer No", "n", "KeySalvar", ui::Answer::No, QStringLiteral("Confirma a baixa do Orçamento ?")},
        {"nothing sold", "nnn", "KeySalvar", ui::Answer::Yes, QStringLiteral("Não houve nenhuma Baixa no Orçamento ! ")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Script script;
        script.acknowledgeOkBoxes();
        abre();
        const auto antes = loja_gravacao::retrato(db_);
        pegaOrcamento40();
        digita(c.marcas);
        const bool salva = std::string_view(c.comando) == "KeySalvar";
        if (salva)
            script.answer(c.resposta);
        clica(c.comando);
        if (salva)
            EXPECT_EQ(script.messageTexts().last(), c.ultimaMensagem);
        EXPECT_EQ(w->ModoTela(), 0);
        EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
        EXPECT_TRUE(campo<QWidget>("ListaItens")->isVisible());
        EXPECT_FALSE(grade()->isVisible());
        EXPECT_FALSE(campo<QWidget>("PainelBaixa")->isVisible());
        EXPECT_TRUE(campo<QWidget>("PainelBasico")->isVisible());
        EXPECT_EQ(w->toolbar()->isButtonEnabled(6), true);   // a new conversion can start
        EXPECT_EQ(loja_gravacao::retrato(db_), antes);
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
        w.reset();
    }
}

// Esc on the list of open quotations, before one is chosen (the first key
// in the list included), leaves the list as "Limpar Dados" leaves a
// conversion: back to the sale shown before, asking nothing, writing
// nothing.
TEST_F(ConversaoNaJanela, EscLeavesTheListOfQuotationsAskingNothing)
{
    for (int teclasAntes : {0, 1}) {
        SCOPED_TRACE(teclasAntes);
        Script script;
        script.acknowledgeOkBoxes();
        abre();
        const auto antes = loja_gravacao::retrato(db_);
        clica("KeyBaixar");
        ASSERT_EQ(w->ModoTela(), 3);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("ListaOrçamento"));
        if (teclasAntes)
            aperta(Qt::Key_Down);
        aperta(Qt::Key_Escape);
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u'|').toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->ModoTela(), 0);
        EXPECT_FALSE(campo<QWidget>("ListaOrçamento")->isVisible());
        EXPECT_FALSE(campo<QWidget>("LegendaOrçamento")->isVisible());
        EXPECT_TRUE(campo<QWidget>("PainelBasico")->isVisible());
        EXPECT_TRUE(campo<QWidget>("ListaItens")->isVisible());
        EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
        EXPECT_EQ(w->toolbar()->isButtonEnabled(6), true);   // a new conversion can start
        EXPECT_EQ(loja_gravacao::retrato(db_), antes);
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
        w.reset();
    }
}

// A close by the window manager in the middle of a conversion says so; "Não"
// leaves the conversion as it was, the marks typed kept.
TEST_F(ConversaoNaJanela, TheWindowManagersCloseKeepsAConversionOnNo)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    const auto antes = loja_gravacao::retrato(db_);
    pegaOrcamento40();
    digita("b");
    const QStringList marcada = linha(1);
    script.answer(ui::Answer::No);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script.messageTexts().last(),
              QStringLiteral("Há um orçamento sendo baixado, que não será gravado !\r\rDeseja realmente sair do sistema ?"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ModoTela(), 3);
    EXPECT_TRUE(grade()->isVisible());
    EXPECT_EQ(linha(1), marcada);
    EXPECT_EQ(loja_gravacao::retrato(db_), antes);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// The list re-sorts by a clicked heading; a quotation deleted on another
// workstation after it was listed is reported at the pick and the window
// goes back to the sale it showed.
TEST_F(ConversaoNaJanela, TheListSortsByItsHeadingsAndADeletedQuotationIsReported)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    clica("KeyBaixar");
    auto* lista = campo<ui::DataGrid>("ListaOrçamento");
    ASSERT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Total do Pedido"));
    QHeaderView* cabecalho = lista->horizontalHeader();
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, QPoint(cabecalho->sectionViewportPosition(0) + 5, 5));
    QApplication::processEvents();
    ASSERT_EQ(lista->recordCount(), 2);
    EXPECT_EQ(lista->cellText(0, 0), QStringLiteral("00000035"));
    EXPECT_EQ(lista->cellText(1, 0), QStringLiteral("00000040"));
    EXPECT_EQ(lista->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Orçamento"));

    const auto antes = loja_gravacao::retrato(db_);
    db_.execute(QStringLiteral("DELETE FROM CatOrca WHERE Documento = 35"));
    db_.execute(QStringLiteral("DELETE FROM CatOrcaProd WHERE Documento = 35"));
    const auto semO35 = loja_gravacao::retrato(db_);
    lista->setFocus();
    aperta(Qt::Key_Return);   // picks the first row, quotation 35
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Orçamento excluído por outro usuário !"));
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_FALSE(lista->isVisible());
    EXPECT_FALSE(campo<QWidget>("LegendaOrçamento")->isVisible());
    EXPECT_TRUE(campo<QWidget>("ListaItens")->isVisible());
    EXPECT_TRUE(campo<QWidget>("PainelBasico")->isVisible());
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    EXPECT_EQ(loja_gravacao::retrato(db_), semO35);
    EXPECT_NE(antes, semO35);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

} // namespace

// The quotation altered in its own window first (a quantity changed with F7,
// a line deleted with F4), then converted whole here: the sale takes the
// quotation as it was saved.
TEST_F(ConversaoNaJanela, AQuotationAlteredInItsWindowIsConvertedAsSaved)
{
    auto& c = app::estado().config;
    c.ItemOrc = true;
    c.QtdeOrc = true;
    c.RepeteOrc = true;
    c.OrcaComp = QStringLiteral("N");
    Script script;
    script.acknowledgeOkBoxes();
    {
        auto o = std::make_unique<quotes::FrmOrca>();
        o->show();
        QApplication::setActiveWindow(o.get());
        QApplication::processEvents();
        ASSERT_EQ(o->Documento->text(), QStringLiteral("00000040"));
        o->MenAlt->trigger();
        ASSERT_EQ(o->ModoOrca(), 2);
        o->ListaItens->setCurrentCell(0, 0);          // P001
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), o->Quantidade);
        o->Quantidade->clear();
        QTest::keyClicks(o->Quantidade, QStringLiteral("6"));
        QTest::keyClick(o->Quantidade, Qt::Key_Return);
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // the price as it is
        QApplication::processEvents();
        o->ListaItens->setCurrentCell(2, 0);          // P003
        script.answer(ui::Answer::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        QApplication::processEvents();
        script.answer(ui::Answer::Yes);               // "Confirma a Alteração ?"
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_EQ(o->ModoOrca(), 0);
    }
    abre();
    pegaOrcamento40();
    EXPECT_EQ(linha(1), (QStringList{"001", "B", "P001", "Parafuso Sextavado", "6", "6", "R$ 1,25", "R$ 7,50", " "}));
    EXPECT_EQ(linha(2)[2], QStringLiteral("P002"));
    EXPECT_EQ(grade()->rows(), 3);
    script.answer({ui::Answer::Yes, ui::Answer::No, ui::Answer::No});
    clica("KeySalvar");
    EXPECT_EQ(w->ModoTela(), 0);
    QStringList marcas;
    for (auto l = db_.query(QStringLiteral("SELECT CodProd, Status, QuantBaixada FROM CatOrcaProd"
                                           " WHERE Documento = 40 ORDER BY Linha"));
         l.hasCurrent(); l.moveNext())
        marcas << QStringLiteral("%1 %2 %3").arg(l.value(0).toString(), l.value(1).toString()).arg(l.value(2).toDouble());
    EXPECT_EQ(marcas, (QStringList{"P001 B* 6", "P002 B* 2"}));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// A quotation line at the largest price the product register keeps,
// R$ 999.999,99, becomes a sale line at that price.
TEST_F(ConversaoNaJanela, TheLargestPriceConvertsAsItIs)
{
    orcamento(60, 1, 0, {{"P001", 1, 999999.99, "N*", 0}});
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    clica("KeyBaixar");
    ASSERT_EQ(w->ModoTela(), 3);
    ASSERT_EQ(campo<ui::DataGrid>("ListaOrçamento")->cellText(0, 0), QStringLiteral("00000060"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("ListaItensOrc"));
    EXPECT_EQ(linha(1).value(6), QStringLiteral("R$ 999.999,99"));
    script.answer({ui::Answer::Yes, ui::Answer::No, ui::Answer::No});
    clica("KeySalvar");
    EXPECT_EQ(w->ModoTela(), 0) << script.messageTexts().join(u'\n').toStdString();
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT PreçoUnitário FROM CatVendaProd WHERE Documento = 1")).toDouble(),
              999999.99);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// A quantity pasted that the box's keys would not type (a blank, a letter,
// a minus) says why and changes nothing: the box stays as it was, the line
// keeps its mark and the cursor its line.
TEST_F(ConversaoNaJanela, AQuantityPastedThatTheBoxRefusesSaysWhyAndChangesNothing)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    pegaOrcamento40();
    aperta(Qt::Key_Down);
    ASSERT_EQ(grade()->cellRow(), 2);
    digita("p");
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("QuantABaixar"));
    const QStringList antes = linha(2);
    const QString total = texto("TotalCompra");
    for (const char* colado : {" 2,5", "2x", "-1"}) {
        SCOPED_TRACE(colado);
        const auto mensagens = script.messageTexts().size();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(colado));
        QTest::keyClick(foco(), Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_EQ(script.messageTexts().size(), mensagens + 1);
        EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Quantidade inválida"));
        EXPECT_EQ(texto("QuantABaixar"), QString());
        EXPECT_EQ(nomeDoFoco(), QStringLiteral("QuantABaixar"));
        EXPECT_TRUE(campo<QWidget>("PainelQuant")->isVisible());
        EXPECT_EQ(linha(2), antes);
        EXPECT_EQ(grade()->cellRow(), 2);
        EXPECT_EQ(texto("TotalCompra"), total);
    }
    // What the keys type still goes in.
    QGuiApplication::clipboard()->setText(QStringLiteral("1,5"));
    QTest::keyClick(foco(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(texto("QuantABaixar"), QStringLiteral("1,5"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(linha(2)[1], QStringLiteral("P"));
    EXPECT_EQ(linha(2)[5], QStringLiteral("1,5"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}
