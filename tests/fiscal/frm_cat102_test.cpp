// The NF Paulista window driven by the keyboard: its defaults, the walk
// through its fields, the blank-field check and runs of the generation.

#include "fiscal/FrmCAT102.h"
#include "fiscal/arquivo_fiscal.h"
#include "janela_fiscal.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace fiscal;
using namespace Qt::StringLiterals;
using fiscal_teste::JanelaFiscal;

namespace {

// Opens the NF Paulista window on a test shop and drives it from inside the callback given to
// abre, where fields, focus and messages are checked. Changes to the shop or the user must be made
// before abre, because they decide what the window shows and whether it opens at all. Answers to
// questions are queued in script before the click that raises them. The tests that generate end by
// looking at the files in the tax files' folder.
class FrmCAT102Test : public JanelaFiscal {
protected:
    // The result is false when the window refuses to open, so tests that need it wrap the call in
    // ASSERT_TRUE.
    bool abre(const std::function<void(FrmCAT102&)>& passos) { return comJanela<FrmCAT102>(&AbreCAT102, passos); }
    void gerar()
    {
        QTest::mouseClick(w<QPushButton>(QStringLiteral("BotGerar")), Qt::LeftButton);
        // Lets events posted by the click be handled before the test reads focus and messages.
        QApplication::processEvents();
    }
    // The name follows today's month and not the period typed: in November 2008 it would be
    // CAT102_1108.TXT, whatever dates are in the fields.
    QString arquivoDoMes() const { return FrmCAT102::NomeArquivo(QDate::currentDate()) + QStringLiteral(".TXT"); }
};

TEST_F(FrmCAT102Test, OpeningShowsTheStoreCnpjTodayAndTheFile)
{
    ASSERT_TRUE(abre([&](FrmCAT102& j) {
        EXPECT_EQ(j.windowTitle(), QStringLiteral("Quelvo & Riradirozod"));
        EXPECT_EQ(w(QStringLiteral("TxtCNPJ"))->text(), QStringLiteral("12.345.678/0001-95"));
        EXPECT_EQ(w(QStringLiteral("TxtDataI"))->text(), hoje());
        EXPECT_EQ(w(QStringLiteral("TxtDataF"))->text(), hoje());
        // The series is the one field checked here that opens empty, so a run needs it typed
        // first.
        EXPECT_EQ(w(QStringLiteral("TxtSerie"))->text(), QString());
        EXPECT_EQ(w(QStringLiteral("TxtArquivo"))->text(), QStringLiteral("CAT102_") + QDate::currentDate().toString(u"MMyy"));
        EXPECT_TRUE(w(QStringLiteral("TxtArquivo"))->isReadOnly());
        EXPECT_EQ(w<QLabel>(QStringLiteral("LblCaminhoArquivo"))->text(), QStringLiteral("( ") + PastaArquivos() + u" )"_s);
        fiscal_teste::confereInteiros(*janela);
        // The CNPJ comes filled in from the shop, and the focus starts past it, on the first date.
        EXPECT_EQ(foco(), QStringLiteral("TxtDataI"));
    }));
}

TEST_F(FrmCAT102Test, NoStore1ClosesTheWindow)
{
    // Without its shop row the window has no CNPJ to show; it must report that and not open.
    loja.db.execute(QStringLiteral("DELETE FROM CatLoja"));
    EXPECT_FALSE(abre([](FrmCAT102&) {}));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Atenção, problemas no cadastro da Loja Ativa !\r\rOperação Cancelada.")});
}

TEST_F(FrmCAT102Test, EnterWalksTheFieldsAndUpGoesBack)
{
    ASSERT_TRUE(abre([&](FrmCAT102&) {
        // The walk starts on TxtDataI, where the window opens, so TxtCNPJ is reached only by going
        // back.
        aperta();
        EXPECT_EQ(foco(), QStringLiteral("TxtDataF"));
        aperta();
        EXPECT_EQ(foco(), QStringLiteral("TxtSerie"));
        aperta(Qt::Key_Up);
        EXPECT_EQ(foco(), QStringLiteral("TxtDataF"));
        aperta(Qt::Key_Up);
        EXPECT_EQ(foco(), QStringLiteral("TxtDataI"));
        aperta(Qt::Key_Up);
        EXPECT_EQ(foco(), QStringLiteral("TxtCNPJ"));
        aperta(Qt::Key_Up);
        EXPECT_EQ(foco(), QStringLiteral("TxtCNPJ"));   // the first field has no backward key
        vaiPara(QStringLiteral("TxtSerie"));
        aperta();
        EXPECT_EQ(foco(), QStringLiteral("TxtArquivo"));
        // Enter does not lead from the file name to the button; that takes Tab.
        aperta();
        EXPECT_EQ(foco(), QStringLiteral("TxtArquivo"));
        aperta(Qt::Key_Tab);
        EXPECT_EQ(foco(), QStringLiteral("BotGerar"));
        // The series was passed while empty without a complaint: blank fields are reported when
        // the file is asked for, not on leaving them.
        EXPECT_TRUE(mensagens().isEmpty());
    }));
}

TEST_F(FrmCAT102Test, BlankCnpjAndSeriesAreListedAndNothingIsWritten)
{
    // A mask with no digits in it must count as a blank CNPJ, although the text itself is not
    // empty.
    loja.db.execute(QStringLiteral("UPDATE CatLoja SET Cgc = '__.___.___/____-__'"));
    ASSERT_TRUE(abre([&](FrmCAT102&) {
        vaiPara(QStringLiteral("TxtSerie"));
        // Blanks alone count as an empty series.
        digita(QStringLiteral("  "));
        gerar();
        // Both fields come in one message, and the dates are not listed because they open with
        // today's date.
        EXPECT_EQ(ultimaMensagem(),
                  QStringLiteral("Atenção, os seguintes campos estão em branco:\r\n\r\n- CNPJ\r\n- Série da NF\r\n\r\n"
                                 "Geração do arquivo cancelada !\r\n"
                                 "Para evitar mensagens como esta, acesse a rotina [Lojas] e cadastre estas informações!"));
        EXPECT_EQ(ultimoTitulo(), QStringLiteral("Ostrana para Windows"));
        EXPECT_TRUE(arquivosGerados().isEmpty());
    }));
}

TEST_F(FrmCAT102Test, DatesAreCheckedBeforeTheFile)
{
    ASSERT_TRUE(abre([&](FrmCAT102&) {
        // A series is needed here, or the blank-field check would stop the run before the dates
        // are compared.
        vaiPara(QStringLiteral("TxtSerie"));
        digita(QStringLiteral("0"));
        vaiPara(QStringLiteral("TxtDataI"));
        // Dates are typed as eight digits, day first: 1 December 2008 against an end of 30
        // November 2008.
        digita(QStringLiteral("01122008"));
        vaiPara(QStringLiteral("TxtDataF"));
        digita(QStringLiteral("30112008"));
        gerar();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Data inicial maior que data final!"));
        EXPECT_EQ(ultimoTitulo(), QStringLiteral("Ostrana para Windows"));
        // A date that is none, left with the mouse.
        vaiPara(QStringLiteral("TxtDataF"));
        // 31 February 2009 would lie after the initial date still in the window, so the message
        // expected is the one for an invalid date and not the one for their order.
        digita(QStringLiteral("31022009"));
        gerar();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Data Final Inválida !"));
        EXPECT_EQ(foco(), QStringLiteral("TxtDataF"));
        EXPECT_TRUE(arquivosGerados().isEmpty());
    }));
}

TEST_F(FrmCAT102Test, AMonthAndAnEmptyPeriod)
{
    ASSERT_TRUE(abre([&](FrmCAT102&) {
        // Typing begins at once because the focus is already on the first date; each Enter moves
        // on to the next field.
        digita(QStringLiteral("01112008"));
        aperta();
        digita(QStringLiteral("30112008"));
        aperta();
        digita(QStringLiteral("1"));
        aperta();
        gerar();
        // Comparing the whole list also shows that no question came up, as no file had this name
        // yet.
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Geração do arquivo magnético concluída !")});
        EXPECT_EQ(arquivosGerados(), QStringList{arquivoDoMes()});

        // The same name again: the file written is not replaced unasked,
        // and Enter on the question keeps it.
        const QString caminho = QDir(PastaArquivos()).filePath(arquivoDoMes());
        QFile antes(caminho);
        ASSERT_TRUE(antes.open(QIODevice::ReadOnly));
        // Kept to prove later that answering No leaves the file byte for byte as it was.
        const QByteArray novembro = antes.readAll();
        antes.close();
        vaiPara(QStringLiteral("TxtDataI"));
        // A different period makes the second run's content differ, so an unwanted replacement
        // could not pass unnoticed.
        digita(QStringLiteral("01012009"));
        vaiPara(QStringLiteral("TxtDataF"));
        digita(QStringLiteral("31012009"));
        // Queued before the click, since the question is raised and answered while gerar runs.
        script->answer(ui::Answer::No);
        gerar();
        // The first run's closing message and the question make two; after No there is no third.
        // ASSERT also guards the calls to back() below.
        ASSERT_EQ(script->messages().size(), 2u);
        EXPECT_EQ(script->messages().back().text, u"O arquivo "_s + QDir::toNativeSeparators(caminho)
                                                       + u" já existe.\r\rDeseja substituí-lo ?"_s);
        EXPECT_EQ(script->messages().back().buttons, ui::MsgButtons::YesNo);
        // The second button is No, which is what makes Enter keep the file.
        EXPECT_EQ(script->messages().back().defaultButton, ui::MsgDefault::Second);
        EXPECT_EQ(foco(), QStringLiteral("TxtArquivo"));
        ASSERT_TRUE(antes.open(QIODevice::ReadOnly));
        EXPECT_EQ(antes.readAll(), novembro);
        antes.close();

        script->answer(ui::Answer::Yes);
        gerar();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Geração do arquivo magnético concluída !"));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("10|1,00|12345678000195|01/01/2009|31/01/2009\r\n"
                                          "90|00000|00000|00000|00000|00000\r\n"));
    }));
}

TEST_F(FrmCAT102Test, TheWindowNeedsRight68)
{
    // Index 67 counts from zero, so the 68th of the 79 letters becomes N. The others stay S, which
    // leaves that one right as the reason for the refusal.
    loja.db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uPermissaoVendas) VALUES (2, 'CAIXA', ?)"),
                    {QString(79, u'S').replace(67, 1, u'N')});
    // Must come before abre, as the right is checked on opening.
    app::estado().CodUsuario = 2;
    EXPECT_FALSE(abre([](FrmCAT102&) {}));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Você não tem permissão para acessar esta Rotina !")});
}

} // namespace
