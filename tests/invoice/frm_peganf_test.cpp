// The invoice window driven by the keyboard: activation, entry checks, the
// printing with its number capture, cancellation, query and model choice.

#include "app/shop_database.h"
#include "arquivos_nf.h"
#include "db/schema_check.h"
#include "registers/lojas_codvenda_fixture.h"
#include "invoice/FrmPegaNF.h"
#include "loja_nf.h"
#include "platform/os/profile.h"
#include "platform/print/printer.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "support/peer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace invoice;
using ui::Answer;

namespace {

// Drives a real invoice window over a sale held in `venda`. A test changes the sale or the tables,
// opens the window with abre(), and reaches its widgets by object name through w(). Answers to
// message boxes are queued in `script` before the step that raises them, printed pages land in
// `gravacao`, and conta() reads what reached the database.
class FrmPegaNFTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto& db = loja.db;
        preparaLojaNF(programa.path(), db);
        if (HasFatalFailure())
            return;
        db.execute(QStringLiteral("UPDATE CatConfig SET mNFPadrao = 0, mNF1 = 'Formulário A5', mNF3 = 'Formulário Carta'"));
        db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18)"));
        // The second address has blanks around it and no CEP: the activation test expects them
        // trimmed, and the delivery line to end in a bare dash, Campinas-SP-.
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Estado, Endereço2, Cidade2, Estado2, Cep2) "
                                  "VALUES (15, 'MARIA SILVA', 'SP', ' RUA B 5 ', ' Campinas ', 'SP', NULL)"));
        db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVGeraCR, CVParcela1) "
                                  "VALUES ('01', 'A VISTA', 'N', ' ')"));
        // Nature 01 computes no ICMS, so a printing with it records rate and base 0 until a test
        // changes the row. It comes first in the window's list and 02 second, which the reload
        // test relies on.
        db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, Código) "
                                  "VALUES ('5.102', 'Venda', 1, 0, 1, '01'), ('5.933', 'Serviço', 1, 0, 0, '02')"));
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS) VALUES "
                                  "('1', 'CANETA', 'P', 'UN', 0, 100), ('2', 'CONSERTO', 'S', 'UN', 0, 0)"));
        app::estado().CodUsuario = 1;
        app::estado().config.cPapelNF = 1;
        app::estado().config.cPapel = 9;
        app::estado().config.CalculoIPI = 1;
        // Differs from the 0 written to CatConfig above, so the activation test can tell that
        // opening the window reads the model from the table.
        app::estado().config.mNFPadrao = 5;
        venda.Documento = QStringLiteral("00000123");
        venda.CodCli = QStringLiteral("00015");
        venda.PercAcres = venda.PercDesc = QStringLiteral("00,00000");
        venda.Codivenda = data::Value(QStringLiteral("01"));
        venda.itens.push_back({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("R$ 10,00")});
    }

    // Builds a new window on each call, replacing the one of the call before, and returns false
    // when Ativa() refuses; the window then exists but is not shown. The printer is set before
    // activation. Making the window active and running the pending events lets foco() see where
    // the focus really went.
    bool abre(QWidget* pai = nullptr)
    {
        janela = std::make_unique<FrmPegaNF>(venda, QStringLiteral("MARIA SILVA"), QStringLiteral("R$ 20,00"), pai);
        janela->setImpressora(&impressora);
        if (!janela->Ativa())
            return false;
        janela->show();
        janela->activateWindow();
        QApplication::setActiveWindow(janela.get());
        QApplication::processEvents();
        return true;
    }

    // Finds a widget by object name and type. A function that returns a value cannot use ASSERT,
    // so a wrong name is reported by EXPECT, which names it, and null goes back to the caller.
    template <class T = QLineEdit>
    T* w(const QString& nome) const
    {
        T* achado = janela->findChild<T*>(nome);
        EXPECT_TRUE(achado) << nome.toStdString();
        return achado;
    }
    // Empty when no widget has the focus, so a comparison with a name fails instead of reading
    // through null.
    static QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    static void digita(const QString& t) { registros_teste::digita(t); }
    static void aperta() { registros_teste::aperta(); }
    void menu(const char* nome) { w<QAction>(QString::fromLatin1(nome))->trigger(); }
    // Moves the focus without Enter, as a mouse click would, so the check that Enter makes on a
    // field does not run. The name is read as UTF-8 because some carry accents, such as NúmeroNF.
    void vaiPara(const char* nome)
    {
        w<QWidget>(QString::fromUtf8(nome))->setFocus();
        QApplication::processEvents();
    }
    // Gives the first value of the query as an integer: mostly a count, but one test reads a
    // carrier's code with it.
    int conta(const QString& sql) { return loja.db.scalar(sql).toInt(); }
    // Prints the sale from the last observation field, confirmed.
    void imprime()
    {
        // Enter in this field starts the printing, which asks for a confirmation. The answer is
        // queued first because the key press returns only after the question has been answered.
        vaiPara("Obs3");
        script.answer(Answer::Yes);
        aperta();
    }
    // Chooses the carrier of that name in the list, by the keyboard.
    void escolheTransportadora(const QString& nome)
    {
        vaiPara("Transporte");
        auto* transporte = w<QComboBox>(QStringLiteral("Transporte"));
        // Stops at the first row with that name, or after as many presses as there are rows, so a
        // missing name ends in the assertion below and not in an endless loop.
        for (int i = 0; i < transporte->count() && transporte->currentText() != nome; ++i)
            QTest::keyClick(transporte, Qt::Key_Down);
        ASSERT_EQ(transporte->currentText(), nome);
    }
    // Types `numero` for the only printed sheet and writes the register.
    void grava(const QString& numero)
    {
        // Types wherever the focus is. After a printing that is the number field; a test that
        // moved the focus must put it back first.
        digita(numero);
        aperta();
        w<QPushButton>(QStringLiteral("Ok"))->click();
    }

    testing_support::TempFolder programa;
    LojaDeTeste loja;
    ui::testing::Script script;
    ImpressoraDeTeste impressao;
    std::shared_ptr<print::Recording>& gravacao = impressao.gravacao;
    print::Printer& impressora = impressao.impressora;
    VendaNF venda;
    // Declared last, so it is destroyed first, while the printer, the script and the shop it was
    // opened with still exist.
    std::unique_ptr<FrmPegaNF> janela;
};

TEST_F(FrmPegaNFTest, ActivationSetsTheDefaultsTheNaturesAndTheServicesNature)
{
    // Item 2 is a service and item 99 is in no table. With the product set up before, the sale has
    // both kinds, so the window labels the first nature as the products' and shows a second list
    // for the services.
    venda.itens.push_back({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("R$ 5,00")});
    venda.itens.push_back({QStringLiteral("99"), QStringLiteral("1"), QStringLiteral("R$ 5,00")});
    ASSERT_TRUE(abre());
    EXPECT_TRUE(janela->TemProduto && janela->TemServico);
    EXPECT_EQ(w<QLabel>(QStringLiteral("Label1_0"))->text(), QStringLiteral("Natureza p/Produto : "));
    EXPECT_TRUE(w<QComboBox>(QStringLiteral("Natureza2"))->isVisible());
    EXPECT_EQ(w<QLabel>(QStringLiteral("Venda"))->text(), QStringLiteral("Venda 00000123 - Valor da Venda R$ 20,00"));
    EXPECT_EQ(w(QStringLiteral("Local1"))->text(), QStringLiteral("RUA B 5"));
    EXPECT_EQ(w(QStringLiteral("Local2"))->text(), QStringLiteral("Campinas-SP-"));
    EXPECT_EQ(w(QStringLiteral("Frete"))->text(), QStringLiteral("R$ 0,00"));
    const QString linha = w<QComboBox>(QStringLiteral("Natureza"))->currentText();
    // The nature's name is filled to 30 columns, 5 letters and 25 blanks here, and the flags of
    // the row follow as Sim and Não: 1, 0, 1 for ISS, ICMS and IPI.
    EXPECT_EQ(linha, QStringLiteral("5.102      - Venda") + QString(25, u' ')
                         + QStringLiteral("   -   Cálculos de ISS:Sim  -  ICMS:Não  -  IPI:Sim  -  Código:01"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Transporte"))->itemText(0), QStringLiteral("Nenhuma"));
    EXPECT_EQ(app::estado().config.mNFPadrao, 0);   // the configured model, read once per opening
    EXPECT_EQ(foco(), QStringLiteral("Natureza"));
}

// A second address as the ficha register stores an empty one: blanks, the
// default state and the CEP's bare mask.
TEST_F(FrmPegaNFTest, AnEmptySecondAddressGivesAnEmptyDeliveryPlace)
{
    struct Caso {
        const char *cidade, *estado, *cep, *local2;
    };
    // A state alone does not make an address, so the first case gives an empty line. A city or a
    // real CEP does, and the parts that are missing then leave their dashes: -SP-13083-970.
    const Caso casos[] = {{" ", "SP", "_____-___", ""},
                          {" Campinas ", "SP", "_____-___", "Campinas-SP-"},
                          {" ", "SP", "13083-970", "-SP-13083-970"}};
    venda.CodCli = QStringLiteral("00016");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cidade + std::string("|") + c.cep);
        // The row of the case before goes first, so the window finds just one ficha of code 16.
        loja.db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = 16"));
        loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Endereço2, Cidade2, Estado2, Cep2) "
                                       "VALUES (16, 'JOSE', ' ', ?, ?, ?)"),
                        {QString::fromUtf8(c.cidade), QString::fromUtf8(c.estado), QString::fromUtf8(c.cep)});
        ASSERT_TRUE(abre());
        EXPECT_EQ(w(QStringLiteral("Local1"))->text(), QString());
        EXPECT_EQ(w(QStringLiteral("Local2"))->text(), QString::fromUtf8(c.local2));
    }
}

// Opening is refused for two separate reasons. The second abre() gives the customer back, so only
// the deleted natures can cause its message.
TEST_F(FrmPegaNFTest, ASaleWithoutCustomerOrWithoutNaturesIsRefused)
{
    venda.CodCli.clear();
    script.answer(Answer::Ok);
    EXPECT_FALSE(abre());
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("A Venda não foi atribuída a um cliente !"));
    venda.CodCli = QStringLiteral("00015");
    loja.db.execute(QStringLiteral("DELETE FROM CatOpera"));
    script.answer(Answer::Ok);
    EXPECT_FALSE(abre());
    EXPECT_TRUE(script.messageTexts().last().startsWith(QStringLiteral("Não existe Natureza de Operação cadastrada !\n\n")));
}

// Enter formats a valid amount and moves on; an invalid one is reported and cleared, and the focus
// stays. The start of the printing checks the fields again, since a value set without Enter has
// not been checked.
TEST_F(FrmPegaNFTest, MoneyAndDateAreCheckedOnEnterAndEveryFieldBeforePrinting)
{
    ASSERT_TRUE(abre());
    vaiPara("Frete");
    // The typed point becomes the decimal comma at once; the currency sign and the second decimal
    // come only with Enter, giving R$ 12,50.
    digita(QStringLiteral("12.5"));
    EXPECT_EQ(w(QStringLiteral("Frete"))->text(), QStringLiteral("12,5"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("Frete"))->text(), QStringLiteral("R$ 12,50"));
    EXPECT_EQ(foco(), QStringLiteral("Seguro"));
    digita(QStringLiteral("1,,2"));
    script.answer(Answer::Ok);
    aperta();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Valor inválido"));
    EXPECT_EQ(w(QStringLiteral("Seguro"))->text(), QString());
    EXPECT_EQ(foco(), QStringLiteral("Seguro"));

    // A value left by the mouse is checked when the printing starts.
    w(QStringLiteral("Seguro"))->setText(QStringLiteral("1,,2"));
    vaiPara("Obs3");
    // One answer, for the invalid value, is queued and no Yes for the printing. That the script
    // ends finished and nothing is recorded shows that the check comes before the confirmation.
    script.answer(Answer::Ok);
    aperta();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Valor inválido"));
    EXPECT_EQ(foco(), QStringLiteral("Seguro"));
    EXPECT_TRUE(gravacao->documents.empty());
    EXPECT_TRUE(script.finished());
}

// Follows a sale from printing to register: the sheet is printed and its data saved, then a panel
// asks for the number on the paper, and only its Ok writes CatFisco and CatProdNF. A second round
// tries the same number again.
TEST_F(FrmPegaNFTest, PrintingSavesTheDataAndTheCaptureRecordsTheNumbers)
{
    ASSERT_TRUE(abre());
    vaiPara("Obs3");
    script.answer(Answer::Yes);
    aperta();
    ASSERT_FALSE(gravacao->documents.empty());
    // The sale's number has lost its zeros here, 00000123 being kept as 123. The row is already
    // there before a number has been typed.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatDadosNF WHERE NVenda = 123")), 1);
    ASSERT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(w<QLabel>(QStringLiteral("Título"))->text(), QStringLiteral("1ª Nota Fiscal Impressa"));
    // While the panel is open neither the way back nor another printing is offered; the way back
    // is enabled again after Ok.
    EXPECT_FALSE(w<QAction>(QStringLiteral("MenVolta"))->isEnabled());
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyImprimir")));
    EXPECT_EQ(foco(), QStringLiteral("NúmeroNF"));

    digita(QStringLiteral("-5"));
    // A negative number is refused with a message. The next one is accepted and filled with zeros
    // to six places, 123 becoming 000123, which is the form the register is searched by.
    script.answer(Answer::Ok);
    aperta();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Número inválido"));
    digita(QStringLiteral("123"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("NúmeroNF"))->text(), QStringLiteral("000123"));
    // One sheet was printed, so going forward from it only brings the message that it was the
    // last; the panel stays open for Ok.
    script.answer(Answer::Ok);
    w<QPushButton>(QStringLiteral("Avança"))->click();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Última Nota Fiscal Impressa !"));
    w<QPushButton>(QStringLiteral("Ok"))->click();
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_TRUE(w<QAction>(QStringLiteral("MenVolta"))->isEnabled());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = '000123' AND NumVenda = 123")), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE NNf = '000123' AND CodProd = '1'")), 1);

    // The same number for the next printing is refused and nothing is written.
    vaiPara("Obs3");
    // The second printing is allowed, and the repeated number is found only at Ok. The panel stays
    // open with its field emptied, so another number can be typed, and the register still has the
    // single row of the first round.
    script.answer(Answer::Yes);
    aperta();
    digita(QStringLiteral("123"));
    script.answer(Answer::Ok);
    w<QPushButton>(QStringLiteral("Ok"))->click();
    EXPECT_EQ(script.messageTexts().last(),
              QStringLiteral("Atenção ! Já existe uma NF de número 000123 impressa.\r\rDigite o número correto."));
    EXPECT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(w(QStringLiteral("NúmeroNF"))->text(), QString());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco")), 1);
    EXPECT_TRUE(script.finished());
}

TEST_F(FrmPegaNFTest, AFailedSaveOfTheInvoiceDataIsShownAndTheCaptureStillOpens)
{
    ASSERT_TRUE(abre());
    // The table goes after the window has opened, so only the saving fails. The two answers serve
    // the confirmation and the error message, in that order.
    loja.db.execute(QStringLiteral("DROP TABLE CatDadosNF"));
    vaiPara("Obs3");
    script.answer({Answer::Yes, Answer::Ok});
    aperta();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].icon, ui::MsgIcon::Critical);
    // The sheet is on paper by then, so its number must still be asked for although the data were
    // not saved.
    EXPECT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(foco(), QStringLiteral("NúmeroNF"));
}

TEST_F(FrmPegaNFTest, AfterAFailedSheetOnlyThePrintedSheetsAreCaptured)
{
    venda.itens.clear();
    // A sheet takes 20 items: 1 to 20 fill the first and 21 to 25 would go on a second. Item 23
    // has a quantity that is no number, so the second sheet fails after the first has come out
    // whole.
    for (int i = 1; i <= 25; ++i) {
        loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS) "
                                       "VALUES (?, ?, 'P', 'UN', 0, 100)"),
                        {QStringLiteral("P%1").arg(i), QStringLiteral("PRODUTO %1").arg(i)});
        venda.itens.push_back({QStringLiteral("P%1").arg(i), i == 23 ? QStringLiteral("abc") : QStringLiteral("1"),
                               QStringLiteral("R$ 1,00")});
    }
    ASSERT_TRUE(abre());
    vaiPara("Obs3");
    script.answer({Answer::Yes, Answer::Ok});
    aperta();
    // Only the finished sheet is kept for the capture, so a single number closes the panel and the
    // register gets 20 items, not 25.
    ASSERT_EQ(janela->impressao().Folhas.size(), 1u);
    ASSERT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatDadosNF WHERE NVenda = 123")), 1);
    digita(QStringLiteral("900"));
    w<QPushButton>(QStringLiteral("Ok"))->click();
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco")), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE NNf = '000900'")), 20);
    EXPECT_TRUE(script.finished());

    // The printed sheet is in both tax files.
    const QDate hoje = QDate::currentDate();
    // Record 50 is counted for this number alone, and the other file is searched for the number
    // between bars, so a like run of digits inside a longer field does not count.
    EXPECT_EQ(arquivos_nf::registros(arquivos_nf::convenio(loja.db, hoje), "50", QStringLiteral("000900")).size(), 1);
    EXPECT_EQ(arquivos_nf::cat102(loja.db, hoje).filter(QStringLiteral("|000900|")).size(), 1);
}

// The invoice data go with the numbers: a printing whose data could not be
// saved records them when its numbers are written.
TEST_F(FrmPegaNFTest, TheNumbersAreRecordedWithTheInvoiceData)
{
    ASSERT_TRUE(abre());
    // Renaming the table away makes the first saving fail; renaming it back before the number is
    // typed lets the second one, made with the numbers, succeed.
    loja.db.execute(QStringLiteral("ALTER TABLE CatDadosNF RENAME TO CatDadosNFFora"));
    vaiPara("Obs3");
    script.answer({Answer::Yes, Answer::Ok});   // the data could not be saved
    aperta();
    ASSERT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    loja.db.execute(QStringLiteral("ALTER TABLE CatDadosNFFora RENAME TO CatDadosNF"));
    grava(QStringLiteral("901"));
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatDadosNF WHERE NVenda = 123 AND Natureza = '01'")), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = '000901'")), 1);
    EXPECT_TRUE(script.finished());
}

// While the printed numbers are being captured, no way of closing the window
// (nor the one it was opened over) leaves it; once they are written, it
// closes as before.
TEST_F(FrmPegaNFTest, TheCaptureCannotBeLeftWithoutWritingTheRegister)
{
    // A parent deletes its child windows when it is destroyed, and the fixture's pointer owns this
    // same child. The local parent goes out of scope before the fixture does, hence the reset at
    // the end of the test.
    QMainWindow principal;
    principal.show();
    ASSERT_TRUE(abre(&principal));
    imprime();
    ASSERT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    // Names one way of closing for the failure message and holds the call that tries it.
    struct Caso {
        const char* como;
        std::function<void()> fecha;
    };
    const Caso casos[] = {
        {"close()", [&] { janela->close(); }},
        {"fechamento pelo gerenciador", [&] {
             // Hands the window a close event directly, the way one arrives from outside, without
             // a call to close().
             QCloseEvent e;
             QApplication::sendEvent(janela.get(), &e);
         }},
        {"Esc", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"janela principal", [&] { principal.close(); }},
        {"todas as janelas", [&] { QApplication::closeAllWindows(); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.como);
        caso.fecha();
        QApplication::processEvents();
        // Checked after each attempt, so one that gets through is reported under its own name. The
        // parent must stay as well, since closing it would take the capture with it.
        EXPECT_TRUE(janela->isVisible());
        EXPECT_TRUE(principal.isVisible());
        EXPECT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    }
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco")), 0);

    // The attempts may have moved the focus, and grava() types where the focus is.
    vaiPara("NúmeroNF");
    grava(QStringLiteral("902"));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = '000902'")), 1);
    EXPECT_TRUE(janela->close());
    EXPECT_FALSE(janela->isVisible());
    EXPECT_TRUE(principal.close());
    EXPECT_TRUE(script.finished());
    janela.reset();   // before the window it was opened over
}

TEST_F(FrmPegaNFTest, TheLastPrintingsDataAreReloaded)
{
    // Stored before the window opens, so the carrier is in the list when the saved data ask for
    // code 30.
    loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Endereço, Cidade, Estado, Cpf_Cgc, Insc_Rg) "
                                   "VALUES (30, 'TRANSPORTES RAPIDO', 'AV. A 1', 'SANTOS', 'SP', '11.111', 'ISENTO')"));
    ASSERT_TRUE(abre());
    script.answer(Answer::Ok);
    menu("MenDados");
    EXPECT_EQ(script.messageTexts().last(),
              QStringLiteral("Dados Inexistentes pois nunca foi feita a impressão de N.F. para esta Venda !"));

    // The stored codes differ from what the window shows: nature 02 is the second row, E becomes
    // Entrada, the date turns to day, month and year, and carrier 30 becomes a name. The null
    // reduction must select the first row.
    loja.db.execute(QStringLiteral(
        "INSERT INTO CatDadosNF (NVenda, Natureza, Emissão, SaídaEntrada, RevCons, VrFrete, VrSeguro, VrDespesas, "
        "Transportadora, UFVeiculo, Frete, Reducao, Obs2) VALUES (123, '02', '2024-03-05', 'E', 'R', 12.5, 0, 0, 30, "
        "'MG', 'D', NULL, 'FRAGIL')"));
    menu("MenDados");
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Natureza"))->currentIndex(), 1);
    EXPECT_EQ(w<QComboBox>(QStringLiteral("ES"))->currentText(), QStringLiteral("Entrada"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Reduzido"))->currentIndex(), 0);
    EXPECT_EQ(w(QStringLiteral("Frete"))->text(), QStringLiteral("R$ 12,50"));
    EXPECT_EQ(w(QStringLiteral("Emissão"))->text(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Transporte"))->currentText(), QStringLiteral("TRANSPORTES RAPIDO"));
    EXPECT_EQ(w(QStringLiteral("TxtTransporte"))->text(),
              QStringLiteral("AV. A 1 - SANTOS - SP   CGC/CPF:11.111  -  IE/RG:ISENTO"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("UF"))->currentText(), QStringLiteral("MG"));
    EXPECT_EQ(w(QStringLiteral("Obs2"))->text(), QStringLiteral("FRAGIL"));

    // The list in the window still has the carrier, but the reload finds no ficha for code 30,
    // says so and falls back to row 0, Nenhuma.
    loja.db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = 30"));
    script.answer(Answer::Ok);
    menu("MenDados");
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("A Transportadora foi apagada. Será utilizada 'Nenhuma'."));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Transporte"))->currentIndex(), 0);
    EXPECT_TRUE(script.finished());
}

// Two fichas of one name, the one of the higher code stored first: the
// first of them in the list is the one of the lower code, and the window
// shows that ficha's details.
TEST_F(FrmPegaNFTest, TheCarrierOfANameIsTheOneOfTheLowestCode)
{
    loja.db.execute(QStringLiteral(
        "INSERT INTO CatFicha (Código, Nome, Endereço, Cidade, Estado, Cpf_Cgc, Insc_Rg) VALUES "
        "(31, 'TRANSPORTES IRMAOS', 'RUA B 31', 'SANTOS', 'SP', '22.222', 'ISENTO'), "
        "(30, 'TRANSPORTES IRMAOS', 'RUA A 30', 'CAMPINAS', 'SP', '11.111', 'ISENTO')"));
    ASSERT_TRUE(abre());
    vaiPara("Transporte");
    auto* transporte = w<QComboBox>(QStringLiteral("Transporte"));
    // Down stops at the first row with the name. Both rows read the same, so only the address
    // shown beside the list tells which ficha was taken.
    for (int i = 0; i < transporte->count() && transporte->currentText() != QLatin1String("TRANSPORTES IRMAOS"); ++i)
        QTest::keyClick(transporte, Qt::Key_Down);
    ASSERT_EQ(transporte->currentText(), QStringLiteral("TRANSPORTES IRMAOS"));
    EXPECT_EQ(w(QStringLiteral("TxtTransporte"))->text(),
              QStringLiteral("RUA A 30 - CAMPINAS - SP   CGC/CPF:11.111  -  IE/RG:ISENTO"));
}

// The carrier is chosen as a ficha: another workstation that renames it
// while the window is open, and renames and deletes it between the sheets
// and the number capture, changes nothing of what the sheet printed, the
// invoice keeps and both files declare: the ficha as the printing read it.
TEST_F(FrmPegaNFTest, TheChosenCarrierIsTheFichaAsThePrintingReadIt)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Pessoa, Endereço, Cidade, Estado, Cpf_Cgc, "
                                   "Insc_Rg) VALUES (30, 'TRANSPORTES RAPIDO', 'J', 'AV. A 1', 'SANTOS', 'SP', "
                                   "'11.222.333/0001-81', 'ISENTO')"));
    ASSERT_TRUE(abre());
    escolheTransportadora(QStringLiteral("TRANSPORTES RAPIDO"));
    // A separate program with its own connection to the same database file; its changes reach the
    // window only through that file. Each command answers ok, which is checked so that a failed
    // change is not taken for an ignored one.
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    // Comes after the choice and before the printing, so the sheet must show the new name and
    // address: the printing reads the ficha again by its code and does not use the text in the
    // list.
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatFicha SET Nome = 'TRANSPORTES VELOZ', Endereço = 'AV. B 2' "
                                        "WHERE Código = 30")),
              "ok");

    imprime();
    ASSERT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    const print::RecordedPage& folha = gravacao->ended().back()->pages.at(0);
    const Registros& layout = janela->impressao().LinhasModelo;
    // Fields 54 and 59 of the layout are where the carrier's name and address stand on this sheet.
    // Both are read from the recorded page, not from the window.
    EXPECT_EQ(arquivos_nf::campoImpresso(folha, layout, 54), QStringLiteral("TRANSPORTES VELOZ"));
    EXPECT_EQ(arquivos_nf::campoImpresso(folha, layout, 59), QStringLiteral("AV. B 2"));

    // Between the sheet and the capture: renamed again, then deleted.
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatFicha SET Nome = 'OUTRO NOME' WHERE Código = 30")), "ok");
    // With the row gone, whatever is stored or declared from here on can only come from what the
    // printing kept.
    ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 30")), "ok");
    outra.send(QStringLiteral("quit"));
    grava(QStringLiteral("700"));
    ASSERT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());

    EXPECT_EQ(conta(QStringLiteral("SELECT Transportadora FROM CatDadosNF WHERE NVenda = 123")), 30);
    // The copy kept with the invoice holds the code and also the name and address, so it can be
    // read without the ficha.
    auto k = loja.db.query(QStringLiteral("SELECT Transportadora, TraNome, TraEndereço FROM CatNFImpressa "
                                          "WHERE NúmeroNF = '000700'"));
    ASSERT_TRUE(k.hasCurrent());
    EXPECT_EQ(k.value(0).toInt(), 30);
    EXPECT_EQ(k.value(1).toString(), QStringLiteral("TRANSPORTES VELOZ"));
    EXPECT_EQ(k.value(2).toString(), QStringLiteral("AV. B 2"));
    k.close();
    QStringList r50;
    for (const QString& l : arquivos_nf::cat102(loja.db, QDate::currentDate()))
        if (l.startsWith(QLatin1String("50|")))
            r50 = l.split(u'|');
    // The record splits at its bars into 16 parts, part 0 being the record type. The size is
    // asserted first because parts 2, 3 and 5 are read by position; the tax number there has lost
    // its punctuation.
    ASSERT_EQ(r50.size(), 16);
    EXPECT_EQ(r50[2], QStringLiteral("11222333000181"));
    EXPECT_EQ(r50[3], QStringLiteral("TRANSPORTES VELOZ"));
    EXPECT_EQ(r50[5], QStringLiteral("AV. B 2"));
    EXPECT_TRUE(script.finished());
}

// A carrier another workstation deleted while the window was open stops the
// printing with a message that names it, before any number is taken:
// nothing printed, nothing recorded.
TEST_F(FrmPegaNFTest, ACarrierDeletedMeanwhileStopsThePrinting)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Estado) VALUES (30, 'TRANSPORTES RAPIDO', 'SP')"));
    ASSERT_TRUE(abre());
    escolheTransportadora(QStringLiteral("TRANSPORTES RAPIDO"));
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 30")), "ok");
    outra.send(QStringLiteral("quit"));

    // Read before the attempt and compared after it, so a number drawn and then dropped would show
    // as a difference.
    const double contador = loja.db.scalar(QStringLiteral("SELECT NFNumeroInicial FROM CatConfig")).toDouble();
    vaiPara("Obs3");
    // The confirmation still comes first; the carrier is looked up only after Yes, and the second
    // answer closes the message that stops the run.
    script.answer({Answer::Yes, Answer::Ok});
    aperta();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Atenção ! A Transportadora TRANSPORTES RAPIDO foi apagada "
                                                           "por outro usuário.\r\rImpressão da N.F. cancelada !"));
    EXPECT_TRUE(gravacao->ended().empty());
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT NFNumeroInicial FROM CatConfig")).toDouble(), contador);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatDadosNF")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco")), 0);
    EXPECT_TRUE(script.finished());
}

TEST_F(FrmPegaNFTest, CancellingNeedsAConfirmationNamingTheNumber)
{
    // One invoice with two rates has two rows under the same number. Cancelling must mark both,
    // which is why 2 is expected after Yes and 0 after No.
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer, Alíquota) VALUES "
                                   "('000077', 5, 'P', 18), ('000077', 5, 'P', 12)"));
    ASSERT_TRUE(abre());
    menu("MenCancela");
    EXPECT_FALSE(w<QLabel>(QStringLiteral("Venda"))->isVisible());
    EXPECT_EQ(foco(), QStringLiteral("NFCancelar"));
    // The number is typed without Enter; the button itself fills it to 000077 before asking, so
    // the question shows the number as the register keeps it.
    digita(QStringLiteral("77"));
    script.answer({Answer::No});
    w<QPushButton>(QStringLiteral("BotCancela"))->click();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma o cancelamento da Nota Fiscal número 000077 ?"));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE Cancela = 'S'")), 0);
    EXPECT_FALSE(w<QFrame>(QStringLiteral("CancelaNF"))->isVisible());
    EXPECT_TRUE(w<QLabel>(QStringLiteral("Venda"))->isVisible());

    menu("MenCancela");
    digita(QStringLiteral("77"));
    // After Yes a second message reports the result and needs its own answer.
    script.answer({Answer::Yes, Answer::Ok});
    w<QPushButton>(QStringLiteral("BotCancela"))->click();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Número de Nota Fiscal cancelado !"));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE Cancela = 'S'")), 2);
    EXPECT_TRUE(w<QAction>(QStringLiteral("MenVolta"))->isEnabled());
}

// Enter on the cancellation's question keeps the invoice; the number typed
// in the panel only prepared it: once the panel is left, Esc goes back
// asking nothing.
TEST_F(FrmPegaNFTest, TheCancellationsQuestionDefaultsToNoAndItsNumberLeavesNothingPending)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer, Alíquota) VALUES "
                                   "('000077', 5, 'P', 18)"));
    ASSERT_TRUE(abre());
    menu("MenCancela");
    digita(QStringLiteral("77"));
    script.answer({Answer::No});
    w<QPushButton>(QStringLiteral("BotCancela"))->click();
    ASSERT_EQ(script.messages().size(), 1u);
    // The second button is No, so a bare Enter on the question cancels nothing.
    EXPECT_EQ(script.messages()[0].defaultButton, ui::MsgDefault::Second);
    EXPECT_TRUE(loja.db.scalar(QStringLiteral("SELECT Cancela FROM CatFisco")).isNull());
    // The key goes to the widget with the focus, or to the window when none has it. The message
    // list is then compared whole: a question raised by leaving would appear as a second entry.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : janela.get(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Confirma o cancelamento da Nota Fiscal número 000077 ?")});
    EXPECT_FALSE(janela->isVisible());
}

TEST_F(FrmPegaNFTest, CancellingIsRefusedWithoutTheLooseInvoiceRight)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer) VALUES ('000077', 5, 'S')"));
    // The rights are one letter each: 65 granted and the 66th denied. With all those before it
    // granted, a refusal can be laid to that one position.
    loja.db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido, uSenha, uPermissaoVendas) "
                                   "VALUES (7, 'Caixa', 'caixa', ' ', ?)"),
                    {QString(65, u'S') + QStringLiteral("N")});
    app::estado().CodUsuario = 7;
    ASSERT_TRUE(abre());
    menu("MenCancela");
    digita(QStringLiteral("77"));
    // A single answer is enough because the refusal comes before the question; the count of one
    // message proves that the confirmation was never shown.
    script.answer(Answer::Ok);
    w<QPushButton>(QStringLiteral("BotCancela"))->click();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(loja.db.scalar(QStringLiteral("SELECT Cancela FROM CatFisco")).isNull());
    EXPECT_FALSE(w<QFrame>(QStringLiteral("CancelaNF"))->isVisible());
}

TEST_F(FrmPegaNFTest, QueryBySaleFormatsTheNumberAndListsEachInvoiceOnce)
{
    // Invoice 000123 has two rows and must be listed once. 000124 is cancelled and appears with
    // that remark instead of being left out.
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer, Cancela) VALUES "
                                   "('000123', 123, 'P', NULL), ('000123', 123, 'P', NULL), ('000124', 123, 'S', 'S')"));
    ASSERT_TRUE(abre());
    menu("MenConsulta");
    EXPECT_EQ(foco(), QStringLiteral("Num"));
    digita(QStringLiteral("123"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("Num"))->text(), QStringLiteral("00000123"));
    w<QPushButton>(QStringLiteral("BotProc"))->click();
    EXPECT_EQ(w<QPlainTextEdit>(QStringLiteral("Resultado"))->toPlainText(),
              QStringLiteral("Nota Fiscal 000123 / Nota Fiscal 000124 (cancelada)"));
    // Switching the kind of search empties the field, as the two numbers have different widths: a
    // sale is filled to 8 digits and an invoice to 6, so 124 becomes 000124.
    w<QRadioButton>(QStringLiteral("Option2"))->click();
    EXPECT_EQ(w(QStringLiteral("Num"))->text(), QString());
    digita(QStringLiteral("124"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("Num"))->text(), QStringLiteral("000124"));
    w<QPushButton>(QStringLiteral("BotProc"))->click();
    EXPECT_EQ(w<QPlainTextEdit>(QStringLiteral("Resultado"))->toPlainText(),
              QStringLiteral("Venda número : 00000123 - Atenção, este número de N.F. está cancelado !"));
    w<QPushButton>(QStringLiteral("Command1"))->click();
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Consulta"))->isVisible());
}

TEST_F(FrmPegaNFTest, TheModelChosenStaysAndTheFieldsStartAgain)
{
    ASSERT_TRUE(abre());
    // Leaves something typed in the window, to show that the choice of a model sets the fields up
    // again.
    w(QStringLiteral("IEST"))->setText(QStringLiteral("123"));
    // The menu call returns only when the dialog has closed, so what is to be done in it is
    // registered beforehand and runs while it is open.
    script.modal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Quelvo & Riradirozod -  Modelo NF"));
        auto* opcao0 = d.findChild<QRadioButton*>(QStringLiteral("Option1_0"));
        EXPECT_TRUE(opcao0->isChecked());
        EXPECT_EQ(opcao0->text(), QStringLiteral("Formulário A5"));
        // Model 0 shows the name stored in mNF1, one number higher; a model with no stored name is
        // shown as Modelo and its own number.
        EXPECT_EQ(d.findChild<QRadioButton*>(QStringLiteral("Option1_11"))->text(), QStringLiteral("Modelo 11"));
        d.findChild<QRadioButton*>(QStringLiteral("Option1_2"))->setChecked(true);
        d.findChild<QPushButton*>(QStringLiteral("BotProsseguir"))->click();
    });
    menu("MenModelo");
    // The table still held 0 when the window opened, so the chosen 2 would be lost if the
    // activation on return read the model again.
    EXPECT_EQ(app::estado().config.mNFPadrao, 2);
    EXPECT_EQ(w(QStringLiteral("IEST"))->text(), QString());
    EXPECT_TRUE(script.finished());
}

// Another workstation deletes every nature of operation while a window opened
// from the invoice window is up: on return the activation refuses and the
// invoice window closes, as it does on opening.
TEST_F(FrmPegaNFTest, AFailedActivationOnReturnClosesTheWindow)
{
    // Puts an empty dialog in place of the window that the menu opens, so the test controls what
    // happens while it is up. The function is shared by the program, which is why the test clears
    // it at the end.
    DefineAberturaFatura([](QWidget* pai, const VendaNF&, print::Printer*) {
        QDialog fatura(pai);
        fatura.setObjectName(QStringLiteral("FrmFatura"));
        ui::showModal(fatura);
    });
    struct Caso {
        const char* menu;
        const char* janela;
        const char* botao;   // closes the window opened; none: reject()
    };
    const Caso casos[] = {{"MenModelo", "FrmModNF", "BotProsseguir"}, {"MenFatura", "FrmFatura", nullptr}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.menu);
        // The case before has emptied the table, and without a nature the window would not open at
        // all.
        loja.db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, "
                                       "Código) VALUES ('5.102', 'Venda', 1, 0, 1, '01')"));
        ASSERT_TRUE(abre());
        // A script for this case alone, so its messages are counted from zero.
        ui::testing::Script roteiro;
        roteiro.modal([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), QString::fromLatin1(caso.janela));
            // Runs while the second dialog is up: the natures vanish between the opening of the
            // invoice window, which needed them, and its activation when the dialog closes.
            loja.db.execute(QStringLiteral("DELETE FROM CatOpera"));
            if (caso.botao)
                d.findChild<QPushButton*>(QString::fromLatin1(caso.botao))->click();
            else
                d.reject();
        });
        roteiro.answer(Answer::Ok);
        menu(caso.menu);
        EXPECT_TRUE(roteiro.finished());
        ASSERT_EQ(roteiro.messageTexts().size(), 1);
        EXPECT_TRUE(roteiro.messageTexts()[0].startsWith(QStringLiteral("Não existe Natureza de Operação cadastrada !")));
        EXPECT_FALSE(janela->isVisible());
        // The window ends as rejected, not merely hidden, so whoever opened it can tell that
        // nothing was done.
        EXPECT_EQ(janela->result(), QDialog::Rejected);
    }
    DefineAberturaFatura({});
}

// Under a real window manager (tests/janelas/sob_gerenciador.sh), its own
// Alt+F4 does not close the window while the printed numbers are being
// captured, and closes it once they are written. Skipped elsewhere.
TEST_F(FrmPegaNFTest, TheWindowManagersCloseKeyWaitsForTheRegister)
{
    // The key has to pass through a window manager to mean anything, so the test needs both an X
    // display and the tool that sends keys to it.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X display with a window manager and xdotool";
    ASSERT_TRUE(abre());
    imprime();
    ASSERT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));

    // Counts the close requests that reach the window.
    struct Contador : QObject {
        int pedidos = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Adds one for a close event and nothing for others. Returning false lets each event
            // go on to the window, which then decides for itself.
            pedidos += e->type() == QEvent::Close;
            return false;
        }
    } contador;
    janela->installEventFilter(&contador);
    // The key is sent through the X server to the window's own id, unlike the simulated keys of
    // the other tests, which go straight to a widget. The window is activated first, and the call
    // waits for that, so the key does not reach another one.
    auto altF4 = [&] {
        const QString id = QString::number(janela->winId());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                                      QStringLiteral("alt+F4")});
    };

    altF4();
    // An open window proves nothing if the key got lost, so the test waits for a request to arrive
    // before it looks. The limit is 20 seconds, since another process delivers it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contador.pedidos > 0; }, 20000)) << "the window manager sent no close";
    QApplication::processEvents();
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());

    vaiPara("NúmeroNF");
    grava(QStringLiteral("903"));
    ASSERT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    altF4();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !janela->isVisible(); }, 20000));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = '000903'")), 1);
    // The filter is local to this test, while the window lives until the fixture is destroyed.
    janela->removeEventFilter(&contador);
}

// A table's rows, every column in its order, one text a row.
QStringList linhas(data::Database& db, const QString& tabela)
{
    // Ordering by rowid gives the rows as they were inserted, so the first printed item comes
    // first.
    QStringList todas;
    for (auto r = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tabela)); !r.eof(); r.moveNext()) {
        QStringList campos;
        // Each column is written with its name, and a missing value as Null, so it cannot pass for
        // 0 or an empty text. The rows are compared whole: a column added to the table changes the
        // expected text as well.
        for (int i = 0; i < r.fieldCount(); ++i)
            campos << r.fieldName(i) + QLatin1Char('=') + (r.value(i).isNull() ? QStringLiteral("Null") : r.value(i).toString());
        todas << campos.join(QLatin1Char(' '));
    }
    return todas;
}

// The fiscal register written from a real printing: the sale printed to the
// recording printer from the window, the number typed in the capture, then
// every row the capture stored, whole.
TEST_F(FrmPegaNFTest, TheCaptureStoresTheFiscalRowsOfThePrintedSheet)
{
    // Three ways an item can be taxed: A on 80 % of its value, B with 10 % IPI and a special rate
    // of 12, C with rate 0. The nature computes no ICMS, so all three must be stored with rate 0
    // while A keeps its 80.
    loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS) VALUES "
                                   "('A', 'ARRUELA', 'P', 'UN', 0, 80), ('B', 'BUCHA', 'P', 'UN', 10, 100), "
                                   "('C', 'CHAVE', 'P', 'UN', 0, 100)"));
    loja.db.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) VALUES "
                                   "('B', 'SP', 12), ('C', 'SP', 0)"));
    venda.itens = {{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("R$ 100,00")},
                   {QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("R$ 55,00")},
                   {QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("R$ 15,00")}};
    ASSERT_TRUE(abre());
    vaiPara("Frete");
    digita(QStringLiteral("10"));
    // The first Enter takes the freight and moves to the insurance, the second passes it empty,
    // and the 5 then lands in the expenses. Freight and expenses together are the 15 expected in
    // FrSeDe.
    aperta();
    aperta();   // insurance stays at nothing
    digita(QStringLiteral("5"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("Despesas"))->text(), QStringLiteral("R$ 5,00"));
    vaiPara("Obs3");
    script.answer(Answer::Yes);
    aperta();
    ASSERT_EQ(gravacao->ended().size(), 1u);
    ASSERT_EQ(foco(), QStringLiteral("NúmeroNF"));
    // 100 and 55 and twice 15 make 185, and the 15 of freight and expenses bring it to 200. The
    // register keeps the two apart, as TotalNFA 185 and FrSeDe 15.
    EXPECT_EQ(w(QStringLiteral("Valor"))->text(), QStringLiteral("R$ 200,00"));
    digita(QStringLiteral("123"));
    aperta();
    w<QPushButton>(QStringLiteral("Ok"))->click();
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_TRUE(script.finished());

    // The nature computes no ICMS: the sheet prints no base, no tax and no
    // rate, and the register holds its total without any.
    EXPECT_EQ(linhas(loja.db, QStringLiteral("CatFisco")),
              QStringList({QStringLiteral("NúmeroNF=000123 BaseICMS=0 Alíquota=0 NumVenda=123 Cancela=Null "
                                          "VrIPI=5 FrSeDe=15 IsenICMS=0 TotalNFA=185 ProdSer=P")}));
    // B's price of 55 includes its IPI: 55 divided by 1,10 is 50, with 5 of tax. Valor and VrFull
    // therefore keep 55, while the printed value is 50 and the printed IPI 5.
    EXPECT_EQ(linhas(loja.db, QStringLiteral("CatProdNF")),
              QStringList({QStringLiteral("NNf=000123 CodProd=A Alíquota=0 Quantidade=1 Valor=100 NumItem=1 VrFull=100 "
                                          "VrImpresso=100 VrLiquido=100 BaseImpressa=0 ICMSImpresso=0 IPIImpresso=0 "
                                          "AliqIPIImpressa=0 SituacaoImpressa=Null CSTImpresso=040 "
                                          "PercBaseImpressa=80 DescricaoImpressa=ARRUELA NCMImpresso=Null "
                                          "UnidadeImpressa=UN ProcedenciaImpressa=0 ForaDosArquivos=Null "
                                          "CodProdImpresso=A"),
                           QStringLiteral("NNf=000123 CodProd=B Alíquota=0 Quantidade=1 Valor=55 NumItem=2 VrFull=55 "
                                          "VrImpresso=50 VrLiquido=50 BaseImpressa=0 ICMSImpresso=0 IPIImpresso=5 "
                                          "AliqIPIImpressa=10 SituacaoImpressa=Null CSTImpresso=040 "
                                          "PercBaseImpressa=100 DescricaoImpressa=BUCHA NCMImpresso=Null "
                                          "UnidadeImpressa=UN ProcedenciaImpressa=0 ForaDosArquivos=Null "
                                          "CodProdImpresso=B"),
                           QStringLiteral("NNf=000123 CodProd=C Alíquota=0 Quantidade=2 Valor=30 NumItem=3 VrFull=30 "
                                          "VrImpresso=30 VrLiquido=30 BaseImpressa=0 ICMSImpresso=0 IPIImpresso=0 "
                                          "AliqIPIImpressa=0 SituacaoImpressa=Null CSTImpresso=040 "
                                          "PercBaseImpressa=100 DescricaoImpressa=CHAVE NCMImpresso=Null "
                                          "UnidadeImpressa=UN ProcedenciaImpressa=0 ForaDosArquivos=Null "
                                          "CodProdImpresso=C")}));
}

// Each sheet printed from the window, its numbers written, then the convênio
// and the NF Paulista files of the day: the sheet's base, ICMS and total, the
// register's rows, the convênio's records 50 and 54 and the NF Paulista's
// records 30 and 40 say the same.
TEST_F(FrmPegaNFTest, TheRegisterAndTheConvenioFileHoldWhatTheSheetPrinted)
{
    loja.db.execute(QStringLiteral("UPDATE CatFicha SET Cpf_Cgc = '123.456.789-09', Insc_Rg = 'ISENTO' WHERE Código = 15"));
    // At the state's 18 % go A, on 80 % of its value, and E, which has 10 % IPI. The table below
    // gives B 12 %, C nothing and D 25 %.
    loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS) VALUES "
                                   "('A', 'ARRUELA', 'P', 'UN', 0, 80), ('B', 'BUCHA', 'P', 'UN', 10, 100), "
                                   "('C', 'CHAVE', 'P', 'UN', 0, 100), ('E', 'ESMERIL', 'P', 'UN', 10, 100), "
                                   "('D', 'DISCO', 'P', 'UN', 0, 100)"));
    loja.db.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) VALUES "
                                   "('B', 'SP', 12), ('C', 'SP', 0), ('D', 'SP', 25)"));
    // One printing with its settings, its sale and what each reader of it must find. The lists
    // hold one text per row or record, its numbers parted by blanks in the order noted beside the
    // field.
    struct Caso {
        const char* nome;
        bool icms, ipi;                  // what the nature computes
        // With it, freight joins the base of the first rate: A's 80 plus 10 is 90, at 18 % 16,20;
        // B adds 6,60 on 55, so the sheet shows a base of 145 and a tax of 22,80.
        bool icmsFrete;                  // freight, insurance and expenses bear ICMS
        // With calculoIPI 1 the price contains the tax, 110 being 100 and 10; with 2 it is added,
        // 100 becoming 110. `reduzido` is the row chosen in the window's list: with 1 the base
        // leaves the IPI out, 100 in the first example, and with 0 it takes it in, 110 in the
        // second.
        int calculoIPI, reduzido;
        const char *acrescimo, *frete;
        std::vector<VendaNF::Item> itens;
        // Two rates and an exempt item: A gives 80 at 18 %, 14,40, and B 55 at 12 %, 6,60. The
        // base is 135 and the tax 21,00, while the total adds the exempt 30 and the freight: 185
        // and 15 are 200.
        const char *base, *imposto, *total;   // printed in fields 47, 48 and 53
        // One row per rate. Freight and exempt values go with the first: 15 and 30 stand in the
        // row at 18 %, and the row at 12 % has 0 for both.
        QStringList fisco;               // BaseICMS Alíquota VrIPI FrSeDe IsenICMS TotalNFA
        // Each item is rounded by itself: 3 times 1,99 is 5,97, with 10 % more 6,567, kept as
        // 6,57. Three of them make 19,71, where rounding only the sum would give 19,70.
        QStringList valores;             // CatProdNF.Valor
        QStringList registros50;         // total base ICMS exempt other rate
        // The discount column holds the size of the change in either direction: 5,97 has 0,60
        // beside it both when it rises to 6,57 and when it falls to 5,37. The base tells the two
        // apart.
        QStringList registros54;         // per item: CST value discount base IPI
        QStringList registros30;         // CAT102, per item: value IPI
        // A surcharge is already inside the item values here, 6,57 each, with discount 0. A
        // discount is not: the items stay at 5,97, and the record shows products 11,94, discount
        // 1,20 and total 10,74.
        const char* registro40;          // CAT102: base ICMS products discount IPI total
        // Last and with a default, so that only the case with a discount has to give it.
        const char* desconto = "0";
    };
    const QString n = QStringLiteral("1");
    const Caso casos[] = {
        {"natureza sem ICMS", false, true, false, 1, 0, "0", "15", {{"A", n, "100,00"}, {"B", n, "55,00"}, {"C", "2", "15,00"}},
         "", "", "R$ 200,00", {"0 0 5 15 0 185"}, {"100", "55", "30"}, {"200 0 0 0 15 0"},
         {"040 100 0 0 0", "040 50 0 0 5", "040 30 0 0 0"}, {"100 0", "50 5", "30 0"}, "0 0 180 0 5 200"},
        {"IPI no preço, ICMS reduzido", true, true, false, 1, 1, "0", "0", {{"E", n, "110,00"}},
         "R$ 100,00", "R$ 18,00", "R$ 110,00", {"100 18 10 0 0 110"}, {"110"}, {"110 100 18 0 0 18"},
         {"000 100 0 100 10"}, {"100 10"}, "100 18 100 0 10 110"},
        {"duas alíquotas e um isento", true, false, false, 1, 0, "0", "15", {{"A", n, "100,00"}, {"B", n, "55,00"}, {"C", "2", "15,00"}},
         "R$ 135,00", "R$ 21,00", "R$ 200,00", {"80 18 0 15 30 100", "55 12 0 0 0 55"}, {"100", "55", "30"},
         {"145 80 14.4 30 15 18", "55 55 6.6 0 0 12"}, {"020 100 0 80 0", "000 55 0 55 0", "040 30 0 0 0"},
         {"100 0", "55 0", "30 0"}, "135 21 185 0 0 200"},
        {"IPI por fora", true, true, false, 2, 0, "0", "0", {{"E", n, "100,00"}, {"C", n, "20,00"}},
         "R$ 110,00", "R$ 19,80", "R$ 130,00", {"110 18 10 0 20 110"}, {"100", "20"}, {"130 110 19.8 20 0 18"},
         {"000 100 0 110 10", "040 20 0 0 0"}, {"100 10", "20 0"}, "110 19.8 120 0 10 130"},
        {"só isentos", true, false, false, 1, 0, "0", "0", {{"C", "2", "15,00"}},
         "R$ 0,00", "R$ 0,00", "R$ 30,00", {"0 0 0 0 30 0"}, {"30"}, {"30 0 0 30 0 0"}, {"040 30 0 0 0"}, {"30 0"},
         "0 0 30 0 0 30"},
        {"ICMS sobre o frete", true, false, true, 1, 0, "0", "10", {{"A", n, "100,00"}, {"B", n, "55,00"}},
         "R$ 145,00", "R$ 22,80", "R$ 165,00", {"90 18 0 10 0 100", "55 12 0 0 0 55"}, {"100", "55"},
         {"110 90 16.2 0 10 18", "55 55 6.6 0 0 12"}, {"020 100 0 80 0", "000 55 0 55 0"}, {"100 0", "55 0"},
         "145 22.8 155 0 0 165"},
        {"acréscimo em centavos", true, false, false, 1, 0, "10,00000", "0", {{"1", "3", "1,99"}, {"1", "3", "1,99"}, {"1", "3", "1,99"}},
         "R$ 19,71", "R$ 3,55", "R$ 19,71", {"19.71 18 0 0 0 19.71"}, {"6.57", "6.57", "6.57"}, {"19.71 19.71 3.55 0 0 18"},
         {"000 5.97 0.6 6.57 0", "000 5.97 0.6 6.57 0", "000 5.97 0.6 6.57 0"}, {"6.57 0", "6.57 0", "6.57 0"}, "19.71 3.55 19.71 0 0 19.71"},
        {"desconto em centavos", true, false, false, 1, 0, "0", "0", {{"1", "3", "1,99"}, {"1", "3", "1,99"}},
         "R$ 10,74", "R$ 1,93", "R$ 10,74", {"10.74 18 0 0 0 10.74"}, {"5.37", "5.37"}, {"10.74 10.74 1.93 0 0 18"},
         {"000 5.97 0.6 5.37 0", "000 5.97 0.6 5.37 0"}, {"5.97 0", "5.97 0"}, "10.74 1.93 11.94 1.2 0 10.74", "10,00000"},
        // The base at the rate, exact, rounded once: 0,58 at 25 % is 0,145.
        {"25 % de 0,58", true, false, false, 1, 0, "0", "0", {{"D", n, "0,58"}}, "R$ 0,58", "R$ 0,15", "R$ 0,58",
         {"0.58 25 0 0 0 0.58"}, {"0.58"}, {"0.58 0.58 0.15 0 0 25"}, {"000 0.58 0 0.58 0"}, {"0.58 0"},
         "0.58 0.15 0.58 0 0 0.58"},
        {"25 % de 569,30", true, false, false, 1, 0, "0", "0", {{"D", n, "569,30"}}, "R$ 569,30", "R$ 142,33",
         "R$ 569,30", {"569.3 25 0 0 0 569.3"}, {"569.3"}, {"569.3 569.3 142.33 0 0 25"}, {"000 569.3 0 569.3 0"},
         {"569.3 0"}, "569.3 142.33 569.3 0 0 569.3"},
    };
    // Raised before use, so the first case is 000501. A fresh number for each case keeps the
    // refusal of repeated numbers out of this test.
    int numero = 500;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The comparisons below read these tables whole, so the rows of the case before must be
        // gone.
        for (const char* t : {"CatFisco", "CatProdNF", "CatDadosNF"})
            loja.db.execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
        // A nature that computes a tax is written as -1 here, while SetUp writes 1; a case relies
        // on both being read as yes.
        loja.db.execute(QStringLiteral("UPDATE CatOpera SET CalculaICMS = ?, CalculaIPI = ? WHERE Código = '01'"),
                        {c.icms ? -1 : 0, c.ipi ? -1 : 0});
        app::estado().config.CalculoIPI = static_cast<quint8>(c.calculoIPI);
        // This choice is not in the database but in the settings file of the shop's program
        // folder, and it is written before the window opens.
        os::writeProfileString(QStringLiteral("NF"), QStringLiteral("ICMSSobreFreteSeguroDespesas"),
                               c.icmsFrete ? QStringLiteral("S") : QStringLiteral("N"),
                               QDir(programa.path()).filePath(QStringLiteral("quelvo.INI")));
        venda.PercAcres = QString::fromLatin1(c.acrescimo);
        venda.PercDesc = QString::fromLatin1(c.desconto);
        venda.itens = c.itens;
        ASSERT_TRUE(abre());
        // The list and the freight are set directly, without Enter, so the amount is checked and
        // read when the printing starts.
        w<QComboBox>(QStringLiteral("Reduzido"))->setCurrentIndex(c.reduzido);
        w(QStringLiteral("Frete"))->setText(QString::fromLatin1(c.frete));
        const std::size_t antes = gravacao->ended().size();
        imprime();
        ASSERT_EQ(gravacao->ended().size(), antes + 1);
        const print::RecordedPage& folha = gravacao->ended().back()->pages.at(0);
        const Registros& layout = janela->impressao().LinhasModelo;
        // The reader gives an empty text where nothing stands, which is what the first case
        // expects for base and tax. An all-exempt sale differs from it: its sheet prints R$ 0,00
        // in both fields.
        EXPECT_EQ(arquivos_nf::campoImpresso(folha, layout, 47), QString::fromUtf8(c.base));
        EXPECT_EQ(arquivos_nf::campoImpresso(folha, layout, 48), QString::fromUtf8(c.imposto));
        EXPECT_EQ(arquivos_nf::campoImpresso(folha, layout, 53), QString::fromUtf8(c.total));
        const QString nf = QStringLiteral("%1").arg(++numero, 6, 10, QLatin1Char('0'));
        grava(nf);
        ASSERT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());

        QStringList fisco, valores;
        for (auto r = loja.db.query(QStringLiteral("SELECT * FROM CatFisco ORDER BY rowid")); !r.eof(); r.moveNext()) {
            QStringList campos;
            for (const char* f : {"BaseICMS", "Alíquota", "VrIPI", "FrSeDe", "IsenICMS", "TotalNFA"})
                campos << QString::number(r[QString::fromUtf8(f)].toDouble());
            fisco << campos.join(u' ');
        }
        EXPECT_EQ(fisco, c.fisco);
        for (auto r = loja.db.query(QStringLiteral("SELECT * FROM CatProdNF ORDER BY rowid")); !r.eof(); r.moveNext())
            valores << QString::number(r[QStringLiteral("Valor")].toDouble());
        EXPECT_EQ(valores, c.valores);

        const QStringList arquivo = arquivos_nf::convenio(loja.db, QDate::currentDate());
        QStringList registros50;
        for (const QString& r : arquivos_nf::registros(arquivo, "50", nf)) {
            QStringList campos;
            // Five amounts of 13 digits stand side by side, each start being the one before plus
            // 13, and the rate of 4 digits follows at 121. Two digits of each are decimals.
            for (int inicio : {56, 69, 82, 95, 108})
                campos << QString::number(arquivos_nf::valor(r, inicio, 13));
            campos << QString::number(arquivos_nf::valor(r, 121, 4));
            registros50 << campos.join(u' ');
        }
        EXPECT_EQ(registros50, c.registros50);
        // Each item's record 54: its quantity and rate as the register
        // keeps them, and the tax situation, value, discount, base and IPI
        // its sheet printed.
        const QStringList registros54 = arquivos_nf::registros(arquivo, "54", nf);
        auto p = loja.db.query(QStringLiteral("SELECT * FROM CatProdNF ORDER BY rowid"));
        // The loop walks the records and the register's rows side by side, so there must be as
        // many of one as the case has values before they are paired by order.
        ASSERT_EQ(registros54.size(), c.valores.size());
        QStringList itens54;
        for (const QString& r : registros54) {
            ASSERT_TRUE(p.hasCurrent());
            // The quantity has three decimals and the other numbers two. The comparison allows a
            // tiny difference because the reader divides by ten step by step.
            EXPECT_NEAR(arquivos_nf::valor(r, 51, 11, 3), p[QStringLiteral("Quantidade")].toDouble(), 1e-9);
            EXPECT_NEAR(arquivos_nf::valor(r, 122, 4), p[QStringLiteral("Alíquota")].toDouble(), 1e-9);
            // Kept as text, since 000 and 040 would lose their zeros as numbers.
            QStringList campos{r.mid(31, 3)};
            for (int inicio : {62, 74, 86, 110})
                campos << QString::number(arquivos_nf::valor(r, inicio, 12));
            itens54 << campos.join(u' ');
            p.moveNext();
        }
        EXPECT_EQ(itens54, c.registros54);

        // The NF Paulista file: the items and the totals the sheet printed.
        const QStringList cat = arquivos_nf::cat102(loja.db, QDate::currentDate());
        // Amounts in this file carry a decimal comma, and the conversion wants a point. Converting
        // and writing them back also drops closing zeros, so they compare with the texts of the
        // case.
        auto numero = [](const QString& campo) {
            return QString::number(QString(campo).replace(u',', u'.').toDouble());
        };
        QStringList itens30;
        QString totais40;
        // Items and totals do not repeat the number here; they belong to the last record 20 above
        // them. The flag is set or cleared at each such record, so lines of another invoice are
        // passed over.
        bool daNota = false;
        for (const QString& l : cat) {
            const QStringList f = l.split(u'|');
            if (f[0] == QLatin1String("20"))
                daNota = f[5] == nf;
            else if (daNota && f[0] == QLatin1String("30"))
                itens30 << numero(f[7]) + u' ' + numero(f[11]);
            else if (daNota && f[0] == QLatin1String("40"))
                for (int i : {1, 2, 5, 8, 9, 11})
                    totais40 += (totais40.isEmpty() ? QString() : QStringLiteral(" ")) + numero(f[i]);
        }
        EXPECT_EQ(itens30, c.registros30);
        EXPECT_EQ(totais40, QString::fromLatin1(c.registro40));
        janela.reset();
    }
    // Run after the last case: an answer left in the queue would mean that one of the printings
    // never asked its confirmation.
    EXPECT_TRUE(script.finished());
}

} // namespace
