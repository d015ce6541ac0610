// The bill window and its pages, on the recording printer and on the PDF
// printer read back with pdftotext.

#include "finance/FrmFatura.h"
#include "finance/contas_fixture.h"

#include "platform/print/printer.h"
#include "platform/ui/testing.h"
#include "support/pdf_text.h"
#include "support/temp_folder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace financas_teste;
using ui::Answer;

namespace {

// Sets up the bill window for a customer code and a sale code, both given as zero-padded text, and
// gives it a printer that records pages instead of printing them. The tests send keys to whichever
// widget has the focus, queue the answers to message boxes in script beforehand, and read the
// finished pages from gravacao.
class FaturaTest : public LojaComBanco {
protected:
    // Sale 77 of ANA (ficha 42) in three instalments posted out of date order.
    void vendaDeTres()
    {
        insereFicha(banco, 42, QStringLiteral("Ana Souza"));
        // By code the due dates run March, February, January, the exact reverse of date order, so
        // a listing that simply followed the codes would be noticed.
        const struct {
            double codigo;
            QDate vencimento;
            double valor;
        } parcelas[] = {{1, QDate(2009, 3, 30), 1000}, {2, QDate(2009, 2, 28), 1234.56}, {3, QDate(2009, 1, 30), 1.0}};
        int linha = 1;
        for (const auto& p : parcelas) {
            Linha l;
            l.Codigo = p.codigo;
            l.Vencimento = p.vencimento;
            l.Valor = p.valor;
            l.Status = QStringLiteral("V");
            l.CodOriginal = 77;
            l.CodPessoa = 42;
            l.Linha_ = linha++;
            l.NumParcelas = 3;
            // Uses the number already stored in the row, not the incremented counter, so the row
            // with code 1 is nf77-1.
            l.Documento = QStringLiteral("nf77-%1").arg(l.Linha_);
            insereConta(banco, l);
        }
    }
    void abre(const QString& cliente = QStringLiteral("00042"), const QString& venda = QStringLiteral("00000077"))
    {
        janela = std::make_unique<finance::FrmFatura>(cliente, venda);
        janela->setImpressora(&impressora);
        janela->show();
        registros_teste::ativa(*janela);
    }
    // Looks for a line edit first and a label second, so one call serves both typed and displayed
    // fields. The name has to belong to one of the two.
    QString texto(const char* nome) const
    {
        if (auto* e = janela->findChild<QLineEdit*>(QString::fromUtf8(nome)))
            return e->text();
        return janela->findChild<QLabel*>(QString::fromUtf8(nome))->text();
    }
    QWidget* foco() const { return QApplication::focusWidget(); }
    // Events are processed after the key so that the focus change it causes has taken place before
    // the next key looks up the focused widget.
    void tecla(Qt::Key k)
    {
        QTest::keyClick(foco(), k);
        QApplication::processEvents();
    }
    void digita(const QString& t) { QTest::keyClicks(foco(), t); }
    QPushButton* imprime() const { return janela->findChild<QPushButton*>(QStringLiteral("Command1")); }

    ui::testing::Script script;
    // Must stay above impressora, whose initializer uses it: members are initialized in the order
    // of declaration.
    std::shared_ptr<print::Recording> gravacao = std::make_shared<print::Recording>();
    print::Printer impressora{{print::Device::recorder(gravacao)}};
    // Declared last and so destroyed first: the window works with a pointer to impressora, which
    // must outlive it.
    std::unique_ptr<finance::FrmFatura> janela;
};

// Takes the bill from opening to print with Enter alone, then compares the second page line by
// line and the other two by their amount in words.
TEST_F(FaturaTest, ThreeInstalmentsPreviewAndPrintOnePageEachInDueDateOrder)
{
    vendaDeTres();
    abre();
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(janela->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText(),
              QStringLiteral("Documento       Vencto.    Valor\n\n"
                             "nf77-3          30/01/09   R$ 1,00\n"
                             "nf77-2          28/02/09   R$ 1.234,56\n"
                             "nf77-1          30/03/09   R$ 1.000,00\n"));
    EXPECT_EQ(texto("TxtDataEmissao"), hoje);
    EXPECT_EQ(texto("LblNome"), QStringLiteral("Ana Souza"));
    EXPECT_EQ(foco()->objectName(), QStringLiteral("TxtDataEmissao"));
    // Selects the date offered so that the typed one replaces it instead of being added to it.
    QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
    digita(QStringLiteral("05/02/2009"));
    tecla(Qt::Key_Return);
    ASSERT_EQ(foco()->objectName(), QStringLiteral("TxtPraçadePagto"));
    // The blanks around the place are deliberate. The label joins the text as typed, " - " and the
    // postal code, which gives two blanks before the dash; the printed line drops the leading
    // blank but keeps both of those.
    digita(QStringLiteral(" Campinas "));
    tecla(Qt::Key_Return);
    EXPECT_EQ(texto("LblCep"), QStringLiteral(" Campinas  - 13000-000"));
    digita(QStringLiteral("5")), tecla(Qt::Key_Return);
    digita(QStringLiteral("100")), tecla(Qt::Key_Return);
    digita(QStringLiteral("10/02")), tecla(Qt::Key_Return);
    digita(QStringLiteral("sem juros")), tecla(Qt::Key_Return);
    ASSERT_EQ(foco(), imprime());
    // The answer has to be queued before Return, since the confirmation box opens while that key
    // is being handled.
    script.answer(Answer::Yes);
    tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Confirma impressão da Fatura ?")});
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const auto& paginas = gravacao->ended().front()->pages;
    ASSERT_EQ(paginas.size(), 3u);
    // At the 120 units per column used in the PDF test below, this width holds 121 full columns.
    EXPECT_EQ(paginas[0].width, 14568);
    EXPECT_EQ(paginas[0].height, 8880);
    // Indexes count from 0: the issue date is at 7, document and amount at 11, the customer from
    // 16 on and the amount in words at 24. Page 1 is the second by due date, nf77-2 for 1234.56.
    // Most text is put in capitals, but "rg 12" stays as stored.
    const QStringList esperada{
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(65, u' ') + QStringLiteral("05/02/2009"),
        QString(),
        QString(),
        QString(),
        QString(20, u' ') + QStringLiteral("NF77-2         R$ 1.234,56         NF77-2         28/02/2009"),
        QString(),
        QString(26, u' ') + QStringLiteral("5                 100             10/02"),
        QString(32, u' ') + QStringLiteral("SEM JUROS"),
        QString(),
        QString(32, u' ') + QStringLiteral("ANA SOUZA"),
        QString(),
        QString(32, u' ') + QStringLiteral("RUA A, 10"),
        QString(32, u' ') + QStringLiteral("CAMPINAS") + QString(45, u' ') + QStringLiteral("SP"),
        QString(32, u' ') + QStringLiteral("CAMPINAS  - 13000-000"),
        QString(),
        QString(32, u' ') + QStringLiteral("123.456.789-00") + QString(26, u' ') + QStringLiteral("rg 12"),
        QString(),
        QString(31, u' ') + QStringLiteral("UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS"),
    };
    EXPECT_EQ(paginas[1].grid(), esperada);
    // The wording has its own singular: 1.00 is "UM REAL", while 1000 takes the plural "REAIS".
    EXPECT_EQ(paginas[0].grid().value(24), QString(31, u' ') + QStringLiteral("UM REAL"));
    EXPECT_EQ(paginas[2].grid().value(24), QString(31, u' ') + QStringLiteral("UM MIL REAIS"));
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

// A postal code that holds only the empty mask counts as no code at all: neither its underscores
// nor the " - " before it may reach the label or the paper.
TEST_F(FaturaTest, ACepWhereNothingWasTypedPrintsBlank)
{
    vendaDeTres();
    banco.execute(QStringLiteral("UPDATE CatFicha SET Cep = '_____-___'"));
    abre();
    EXPECT_EQ(texto("LblCep"), QString());
    tecla(Qt::Key_Return);
    ASSERT_EQ(foco()->objectName(), QStringLiteral("TxtPraçadePagto"));
    digita(QStringLiteral("Campinas"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(texto("LblCep"), QStringLiteral("Campinas"));
    // Passes the four remaining boxes without typing, which leaves them empty and brings the focus
    // to the print button.
    for (int i = 0; i < 4; ++i)
        tecla(Qt::Key_Return);
    ASSERT_EQ(foco(), imprime());
    script.answer(Answer::Yes);
    tecla(Qt::Key_Return);
    ASSERT_EQ(gravacao->ended().size(), 1u);
    for (const auto& pagina : gravacao->ended().front()->pages) {
        EXPECT_EQ(pagina.grid().value(20), QString(32, u' ') + QStringLiteral("CAMPINAS"));
        EXPECT_FALSE(pagina.grid().join(u'\n').contains(u'_'));
    }
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

// Prints the same fields and instalments to the recorder and to a PDF, without the window, and
// uses the recorded positions as the reference for the text read back from the file.
TEST_F(FaturaTest, TheSamePagesGoToThePdfPrinterAtTheSameColumns)
{
    if (!testing_support::hasPdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    vendaDeTres();
    data::Database db = banco;
    const std::vector<finance::Parcela> parcelas = finance::leParcelas(db, 77);
    finance::CamposFatura campos{QStringLiteral("05/02/2009"), {}, {}, {}, {}, QStringLiteral("Ana Souza"),
                                 QStringLiteral("Rua A, 10"), QStringLiteral("Campinas"), QStringLiteral("SP"),
                                 QStringLiteral("13000-000"), QStringLiteral("123.456.789-00"), QStringLiteral("rg 12")};
    finance::imprimeFatura(impressora, campos, parcelas);
    testing_support::TempFolder pasta;
    print::Printer pdf({print::Device::pdf(pasta.path())});
    finance::imprimeFatura(pdf, campos, parcelas);
    ASSERT_FALSE(pdf.lastFile().isEmpty());
    const std::vector<QStringList> lidas = testing_support::pdfTextPages(pdf.lastFile());
    const auto& gravadas = gravacao->ended().front()->pages;
    // The loop below uses one page index for both lists, so unequal counts must stop the test
    // here.
    ASSERT_EQ(lidas.size(), gravadas.size());
    for (size_t p = 0; p < gravadas.size(); ++p) {
        for (const print::RecordedText& t : gravadas[p].texts) {
            // Looks for the first word only: it is enough to fix the column where a text starts,
            // whatever spacing the extraction gives the rest. "R$ 1.234,56" is searched as "R$".
            const QString palavra = t.text.trimmed().section(u' ', 0, 0);
            if (palavra.isEmpty())
                continue;
            // Rounds to the nearest column: an x of 3840 gives 32.
            const int coluna = int(t.x / 120 + 0.5);
            SCOPED_TRACE(QStringLiteral("página %1: %2 na coluna %3").arg(p + 1).arg(palavra).arg(coluna).toStdString());
            bool achada = false;
            // Accepts the word one column to either side, so 31 to 33 for column 32, to absorb
            // rounding in the extraction. The search covers the lines of the whole page, so this
            // checks columns and not line numbers.
            for (const QString& linha : lidas[p])
                for (int c = coluna - 1; c <= coluna + 1 && !achada; ++c)
                    achada = linha.mid(c, palavra.size()) == palavra;
            EXPECT_TRUE(achada) << lidas[p].join(u'\n').toStdString();
        }
    }
}

// Goes through the refusals in turn, reopening the window for each, and makes sure that the
// recorder received no document from the amounts that have no wording.
TEST_F(FaturaTest, NothingPrintsForAZeroTotalNoPrinterOrAnAmountTooLargeForWords)
{
    // No instalments: the warning, and the print command stays off.
    script.answer(Answer::Ok);
    abre();
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("O Código de Venda utilizado pega 0 (zero) % do valor total da venda !\r\n\r\n"
                                         "Impressão da NF cancelada")});
    EXPECT_FALSE(imprime()->isEnabled());
    EXPECT_EQ(texto("LblNome"), QString());
    // Destroys the old window before the next abre, which would otherwise build the new one while
    // the old one still existed.
    janela.reset();

    // No customer on record: blank labels, the bill still prints.
    Linha l;
    l.Status = QStringLiteral("V");
    l.CodOriginal = 78;
    // Just above the largest amount that can be written out, 999.999.999,99, which the refusal has
    // to mention.
    l.Valor = 1e9;
    insereConta(banco, l);
    abre(QStringLiteral("00000"), QStringLiteral("00000078"));
    EXPECT_TRUE(imprime()->isEnabled());
    EXPECT_EQ(texto("LblEnde"), QString());
    // Two boxes follow one click: Yes confirms the printing and Ok closes the refusal, so the
    // amount is judged only after the confirmation.
    script.answer(Answer::Yes).answer(Answer::Ok);
    imprime()->click();
    EXPECT_TRUE(script.messageTexts().last().contains(QStringLiteral("999.999.999,99")));
    EXPECT_TRUE(gravacao->documents.empty());

    // A negative amount has no words either: refused, never printed as positive.
    banco.execute(QStringLiteral("UPDATE CatContasPR SET Valor = -5"));
    janela.reset();
    abre(QStringLiteral("00000"), QStringLiteral("00000078"));
    script.answer(Answer::Yes).answer(Answer::Ok);
    imprime()->click();
    EXPECT_TRUE(script.messageTexts().last().contains(QStringLiteral("O valor -R$ 5,00 não pode ser escrito por extenso")))
        << script.messageTexts().last().toStdString();
    EXPECT_TRUE(gravacao->documents.empty());

    banco.execute(QStringLiteral("UPDATE CatContasPR SET Valor = 10"));
    janela.reset();
    abre(QStringLiteral("00000"), QStringLiteral("00000078"));
    // An empty device list stands for a machine with no printer. The amount is now an ordinary 10,
    // so the missing printer is the one reason left to refuse.
    print::Printer semImpressora{std::vector<print::Device>{}};
    janela->setImpressora(&semImpressora);
    script.answer(Answer::Yes).answer(Answer::Ok);
    imprime()->click();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existe impressora instalada !"));
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

} // namespace
