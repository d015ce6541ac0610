// The convênio window driven by the keyboard as a clerk uses it: the
// opening from store 1, the field checks, the file-name rule, and runs of the
// generation from the menu and the toolbar.

#include "fiscal/FrmFisco.h"
#include "fiscal/arquivo_fiscal.h"
#include "janela_fiscal.h"
#include "platform/ui/toolbar.h"
#include "support/peer.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTest>

using namespace fiscal;
using namespace Qt::StringLiterals;
using fiscal_teste::JanelaFiscal;

namespace {

// Drives one window at a time against the sample shop that SetUp fills, logged in as user 1. Each
// test hands a lambda to the opener, and the lambda runs while the window is shown modally: it
// types into whatever widget has the focus, starts the run from the menu or the toolbar, and reads
// the fields back by object name. Message boxes are answered and recorded by a script made anew at
// each opening, so message counts start from zero there. Refusals are checked three ways: the text
// recorded, the field that gets the focus, and the tax-file folder still being empty.
class FrmFiscoTest : public JanelaFiscal {
protected:
    // False means the opener returned without showing the window, so the steps never ran. The
    // script outlives the call, so messages can still be read after it.
    bool abre(const std::function<void(FrmFisco&)>& passos) { return comJanela<FrmFisco>(&AbreFisco, passos); }
    // trigger() fires the action without moving the focus, so a field being edited has not been
    // left when the run starts.
    void menu(const char* nome) { w<QAction>(QString::fromLatin1(nome))->trigger(); }
    QComboBox* lista(const QString& nome) { return w<QComboBox>(nome); }
};

TEST_F(FrmFiscoTest, OpeningFillsTheEstablishmentFromStore1AndWaitsInTheInitialDate)
{
    ASSERT_TRUE(abre([&](FrmFisco& j) {
        EXPECT_EQ(j.windowTitle(), QStringLiteral("Quelvo & Riradirozod -  Geração do arquivo para Fisco (convênio ICMS 85/2001)"));
        EXPECT_EQ(w(QStringLiteral("cgc"))->text(), QStringLiteral("12.345.678/0001-95"));
        EXPECT_EQ(w(QStringLiteral("IE"))->text(), QStringLiteral("110.042.490.114"));
        EXPECT_EQ(w(QStringLiteral("Razão"))->text(), QStringLiteral("LOJA TESTE LTDA"));
        // The store's row holds this text with a space at each end, and so does Bairro; the window
        // shows both trimmed.
        EXPECT_EQ(w(QStringLiteral("Endereço"))->text(), QStringLiteral("RUA DAS FLORES"));
        EXPECT_EQ(w(QStringLiteral("Bairro"))->text(), QStringLiteral("CENTRO"));
        EXPECT_EQ(w(QStringLiteral("Município"))->text(), QStringLiteral("SAO PAULO"));
        EXPECT_EQ(w(QStringLiteral("CEP"))->text(), QStringLiteral("01234-567"));
        EXPECT_EQ(w(QStringLiteral("Fax"))->text(), QStringLiteral("(______)____-____"));
        // The sample store's row gives nothing for this field, which is why the tests that reach
        // the generation type 120 into it first.
        EXPECT_EQ(w(QStringLiteral("Numero"))->text(), QString());
        EXPECT_EQ(lista(QStringLiteral("Estado"))->currentText(), QStringLiteral("SP"));
        EXPECT_EQ(lista(QStringLiteral("Modelo"))->currentText(), QStringLiteral("01-Nota Fiscal, modelo 1"));
        EXPECT_EQ(lista(QStringLiteral("Padrão"))->currentText(), QStringLiteral("3-Totalidade das operações do informante"));
        EXPECT_EQ(lista(QStringLiteral("Finalidade"))->currentText(), QStringLiteral("01-Normal"));
        EXPECT_EQ(w(QStringLiteral("DataI"))->text(), hoje());
        EXPECT_EQ(w(QStringLiteral("DataF"))->text(), hoje());
        // On a day in November 2008 this would be Rece1108, while the path label below shows the
        // same name in capitals, RECE1108.TXT.
        EXPECT_EQ(w(QStringLiteral("Arquivo"))->text(), QStringLiteral("Rece") + QDate::currentDate().toString(u"MMyy"));
        EXPECT_FALSE(w(QStringLiteral("Subsérie"))->isVisible());
        // The file as it is written, whole on the screen.
        EXPECT_EQ(w<QLabel>(QStringLiteral("LblCaminhoArquivo"))->text(),
                  u"( "_s + QDir::toNativeSeparators(QDir(PastaArquivos()).filePath(u"RECE"_s + QDate::currentDate().toString(u"MMyy") + u".TXT"_s)) + u" )"_s);
        // Measures text against real widget widths, so it has to run while the window is still
        // shown.
        fiscal_teste::confereInteiros(j);
        EXPECT_EQ(foco(), QStringLiteral("DataI"));
    }));
    // Read after the window has closed, so it covers the opening and the closing as well as the
    // steps.
    EXPECT_TRUE(mensagens().isEmpty());
}

TEST_F(FrmFiscoTest, AStoreThatCannotInformClosesTheWindow)
{
    struct Caso {
        const char* nome;
        const char* sql;
        const char* mensagem;
        ui::MsgIcon icone;
    };
    // The cases run in this order on one database and build on each other. The second fills again
    // what the first blanked, except Contato, Bairro and the telephone, and the message must name
    // Contato. The deletion comes last because the updates need the row.
    const Caso casos[] = {
        {"the store of the first login",
         "UPDATE CatLoja SET Cgc = '__.___.___/____-__', Cep = '_____-___', Telefone1 = '(______)____-____', "
         "Insc = ' ', Endereço = ' ', Bairro = ' ', Cidade = ' ', Contato = ' '",
         "CGC não pode estar em branco !\r\rAcesse a rotina de Cadastros->Lojas e inclua esta informação.",
         ui::MsgIcon::Exclamation},
        {"no contact", "UPDATE CatLoja SET Cgc = '12.345.678/0001-95', Insc = '1', Endereço = 'R', Cidade = 'C', "
                       "Cep = '01234-567', Contato = ' '",
         "Contato não pode estar em branco !\r\rAcesse a rotina de Cadastros->Lojas e inclua esta informação.",
         ui::MsgIcon::Exclamation},
        {"no store 1", "DELETE FROM CatLoja", "Atenção, problemas no cadastro da Loja Ativa !\r\rOperação Cancelada.",
         ui::MsgIcon::Critical},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        loja.db.execute(QString::fromUtf8(c.sql));
        // The steps are empty because the window must not appear at all. In the first case every
        // checked field is blank, yet a single message is expected: the opening stops at the first
        // one missing.
        EXPECT_FALSE(abre([](FrmFisco&) {}));
        ASSERT_EQ(script->messages().size(), 1u);
        EXPECT_EQ(script->messages()[0].text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(script->messages()[0].icon, c.icone);
        EXPECT_EQ(script->messages()[0].caption, QStringLiteral("Quelvo & Riradirozod"));
    }
    EXPECT_TRUE(arquivosGerados().isEmpty());
}

TEST_F(FrmFiscoTest, AStateNotInTheListLeavesTheLastEntry)
{
    // The list has SP in capitals, so the lower-case value matches no entry. The opening still
    // succeeds, without falling back to SP.
    loja.db.execute(QStringLiteral("UPDATE CatLoja SET Estado = 'sp'"));
    ASSERT_TRUE(abre([&](FrmFisco&) { EXPECT_EQ(lista(QStringLiteral("Estado"))->currentText(), QStringLiteral("TO")); }));
}

TEST_F(FrmFiscoTest, EnterAndTabCheckTheFieldsAndUpGoesBack)
{
    ASSERT_TRUE(abre([&](FrmFisco&) {
        // Only digits are typed; the field supplies the slashes, making 31/02/2009. The refusal
        // puts today's date back and keeps the focus.
        digita(QStringLiteral("31022009"));
        aperta();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Data Inicial Inválida !"));
        EXPECT_EQ(w(QStringLiteral("DataI"))->text(), hoje());
        EXPECT_EQ(foco(), QStringLiteral("DataI"));
        // 2008 is a leap year, so 29 February passes and the focus moves on.
        digita(QStringLiteral("29022008"));
        aperta(Qt::Key_Tab);
        EXPECT_EQ(foco(), QStringLiteral("DataF"));
        // Typing an empty text just clears the field that has the focus.
        digita(QString());
        aperta();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Data Final não pode estar em branco !"));
        EXPECT_EQ(w(QStringLiteral("DataF"))->text(), hoje());
        aperta(Qt::Key_Up);
        EXPECT_EQ(foco(), QStringLiteral("DataI"));

        vaiPara(QStringLiteral("Numero"));
        aperta();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Número não pode estar em branco !"));
        // With no store value to restore, the refused field is left holding one space instead of
        // being empty. The next digita selects and deletes everything first, so the space does not
        // end up in front of 120.
        EXPECT_EQ(w(QStringLiteral("Numero"))->text(), QStringLiteral(" "));
        EXPECT_EQ(foco(), QStringLiteral("Numero"));
        digita(QStringLiteral("120"));
        aperta();
        EXPECT_EQ(foco(), QStringLiteral("Complemento"));

        // An emptied field gets the store's value back.
        vaiPara(QStringLiteral("Razão"));
        digita(QString());
        aperta();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Razão Social não pode estar em branco !"));
        EXPECT_EQ(w(QStringLiteral("Razão"))->text(), QStringLiteral("LOJA TESTE LTDA"));
        vaiPara(QStringLiteral("CEP"));
        digita(QString());
        aperta();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("CEP não pode estar em branco !"));
        EXPECT_EQ(w(QStringLiteral("CEP"))->text(), QStringLiteral("01234-567"));

        // The first field has no backward key; the lists go back with Left.
        vaiPara(QStringLiteral("cgc"));
        aperta(Qt::Key_Up);
        EXPECT_EQ(foco(), QStringLiteral("cgc"));
        vaiPara(QStringLiteral("Padrão"));
        // Up belongs to the list itself here: the focus stays, and the selection is already on the
        // first entry, so it cannot move either.
        aperta(Qt::Key_Up);
        EXPECT_EQ(foco(), QStringLiteral("Padrão"));
        EXPECT_EQ(lista(QStringLiteral("Padrão"))->currentIndex(), 0);
        aperta(Qt::Key_Left);
        EXPECT_EQ(foco(), QStringLiteral("Série"));
    }));
}

TEST_F(FrmFiscoTest, LeavingTheCnpjOrTheRegistrationBlankPutsTheStoreValueBack)
{
    ASSERT_TRUE(abre([&](FrmFisco&) {
        vaiPara(QStringLiteral("IE"));
        digita(QString());
        // Leaves the field with the mouse, so the check must come from losing the focus and not
        // from a key. The focus then has to return to IE although another field was clicked.
        QTest::mouseClick(w(QStringLiteral("Razão")), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Inscrição Estadual não pode estar em branco !"));
        EXPECT_EQ(w(QStringLiteral("IE"))->text(), QStringLiteral("110.042.490.114"));
        EXPECT_EQ(foco(), QStringLiteral("IE"));
        vaiPara(QStringLiteral("cgc"));
        digita(QString());
        aperta();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("CGC não pode estar em branco !"));
        EXPECT_EQ(w(QStringLiteral("cgc"))->text(), QStringLiteral("12.345.678/0001-95"));
        EXPECT_EQ(foco(), QStringLiteral("cgc"));
    }));
}

TEST_F(FrmFiscoTest, TheFileNameRuleAndARefusedName)
{
    ASSERT_TRUE(abre([&](FrmFisco&) {
        vaiPara(QStringLiteral("Numero"));
        digita(QStringLiteral("120"));
        vaiPara(QStringLiteral("Arquivo"));
        // The space and the slash are dropped without a message and the letters keep their case;
        // capitals come only in the name on disk.
        digita(QStringLiteral("Nf 01/09"));
        aperta(Qt::Key_Tab);
        EXPECT_EQ(w(QStringLiteral("Arquivo"))->text(), QStringLiteral("Nf0109"));
        EXPECT_TRUE(mensagens().isEmpty());

        vaiPara(QStringLiteral("Arquivo"));
        digita(QStringLiteral("   "));
        aperta();
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Nome do arquivo não pode estar em branco !"));
        EXPECT_EQ(ultimoTitulo(), QStringLiteral("Quelvo & Riradirozod)"));
        EXPECT_EQ(w(QStringLiteral("Arquivo"))->text(), FrmFisco::NomePadrao(QDate::currentDate()));
        EXPECT_EQ(foco(), QStringLiteral("Arquivo"));

        // Only punctuation, run from the menu while the field still has the
        // focus: refused, and no file is made.
        digita(QStringLiteral("../.."));
        // The blank name refused above is already recorded, so the run is measured by the one
        // message it adds.
        const auto antes = mensagens().size();
        menu("MenGerar");
        ASSERT_EQ(mensagens().size(), antes + 1);
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Nome do arquivo não pode estar em branco !"));
        EXPECT_EQ(ultimoTitulo(), QStringLiteral("Quelvo & Riradirozod)"));
        EXPECT_TRUE(arquivosGerados().isEmpty());
    }));
}

TEST_F(FrmFiscoTest, AnInvalidNameBearsTheWindowsCaption)
{
    ASSERT_TRUE(abre([&](FrmFisco&) {
        vaiPara(QStringLiteral("Numero"));
        digita(QStringLiteral("120"));
        // A name longer than the box takes can only be set from outside it.
        QLineEdit* arquivo = w(QStringLiteral("Arquivo"));
        // Must come before setText, which cuts the text to the limit in force. The name is all
        // letters and digits, so there is no punctuation to drop from it.
        arquivo->setMaxLength(20);
        arquivo->setText(QStringLiteral("Arquivo1108"));
        menu("MenGerar");
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Nome do arquivo inválido !")});
        EXPECT_EQ(ultimoTitulo(), QStringLiteral("Quelvo & Riradirozod"));
        EXPECT_EQ(foco(), QStringLiteral("Arquivo"));
        EXPECT_TRUE(arquivosGerados().isEmpty());
    }));
}

TEST_F(FrmFiscoTest, AReversedPeriodIsRefusedBeforeAnyFileIsMade)
{
    ASSERT_TRUE(abre([&](FrmFisco&) {
        // The window opens with the focus in DataI, so these digits land there and Enter carries
        // on to DataF. Each date is valid alone; only the run compares the two.
        digita(QStringLiteral("30112008"));
        aperta();
        digita(QStringLiteral("01112008"));
        aperta();
        vaiPara(QStringLiteral("Numero"));
        digita(QStringLiteral("120"));
        menu("MenGerar");
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Data inicial maior que data final!")});
        EXPECT_EQ(script->messages().back().icon, ui::MsgIcon::Information);
        EXPECT_EQ(foco(), QStringLiteral("DataI"));
        EXPECT_TRUE(arquivosGerados().isEmpty());
    }));
}

TEST_F(FrmFiscoTest, AnInvalidDateLeftWithTheMouseIsRefusedByTheRun)
{
    ASSERT_TRUE(abre([&](FrmFisco& j) {
        vaiPara(QStringLiteral("Numero"));
        digita(QStringLiteral("120"));
        vaiPara(QStringLiteral("DataF"));
        digita(QStringLiteral("31022009"));
        QTest::mouseClick(w(QStringLiteral("Série")), Qt::LeftButton);
        QApplication::processEvents();
        // Unlike a blank IE, a bad date left with the mouse raises nothing and stays as typed, so
        // the run has to check it again.
        EXPECT_TRUE(mensagens().isEmpty());
        EXPECT_EQ(w(QStringLiteral("DataF"))->text(), QStringLiteral("31/02/2009"));
        j.Toolbar1()->click(QStringLiteral("KeyGera"));
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Data Final Inválida !")});
        EXPECT_EQ(foco(), QStringLiteral("DataF"));
        EXPECT_TRUE(arquivosGerados().isEmpty());
    }));
}

TEST_F(FrmFiscoTest, ABlankNumberStopsTheRun)
{
    ASSERT_TRUE(abre([&](FrmFisco&) {
        // The opening fills valid dates and a file name, leaving the number as the one thing to
        // stop on.
        menu("MenGerar");
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Número do Estabelecimento não informado !")});
        EXPECT_EQ(ultimoTitulo(), QStringLiteral("Quelvo & Riradirozod"));
        EXPECT_EQ(script->messages().back().icon, ui::MsgIcon::Information);
        EXPECT_EQ(foco(), QStringLiteral("Numero"));
        EXPECT_TRUE(arquivosGerados().isEmpty());
    }));
}

// The invoices keep their customers: one deleted meanwhile by another
// workstation does not stop the run.
TEST_F(FrmFiscoTest, ACustomerDeletedMeanwhileDoesNotStopTheRun)
{
    ASSERT_TRUE(abre([&](FrmFisco&) {
        digita(QStringLiteral("01112008"));
        aperta();
        digita(QStringLiteral("30112008"));
        aperta();
        vaiPara(QStringLiteral("Numero"));
        digita(QStringLiteral("120"));

        testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
        ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
        // Customer 11 belongs to sale 102, which is printed on sheets 000102 and 000103, both
        // inside the period. The deletion goes through the peer's own opening of the database,
        // after the window was opened and before the run.
        ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 11")), "ok");
        outra.send(QStringLiteral("quit"));

        menu("MenGerar");
        ASSERT_FALSE(mensagens().isEmpty());
        // Only the first message is checked, since the list of sheets may follow it, as in the
        // test of a whole month.
        EXPECT_EQ(mensagens().front(), QStringLiteral("Geração do arquivo magnético concluída !"));
        EXPECT_EQ(arquivosGerados().size(), 1);
        // No override cursor may be left on the application once the run ends.
        EXPECT_FALSE(QApplication::overrideCursor());
    }));
}

TEST_F(FrmFiscoTest, AMonthAndAnEmptyPeriod)
{
    ASSERT_TRUE(abre([&](FrmFisco& j) {
        digita(QStringLiteral("01112008"));
        aperta();
        digita(QStringLiteral("30112008"));
        aperta();
        vaiPara(QStringLiteral("Numero"));
        digita(QStringLiteral("120"));
        vaiPara(QStringLiteral("Arquivo"));
        digita(QStringLiteral("Nov08"));
        // The key is written in lower case here and as KeyGera in another test; both spellings
        // must reach the same button.
        j.Toolbar1()->click(QStringLiteral("keygera"));
        ASSERT_EQ(mensagens().size(), 2);
        EXPECT_EQ(mensagens()[0], QStringLiteral("Geração do arquivo magnético concluída !"));
        // Sheet 000105 holds services only and has no ICMS amounts. It is the one number listed,
        // widened from six digits to eight.
        EXPECT_TRUE(mensagens()[1].endsWith(QStringLiteral("constam do arquivo :\r\r00000105")));
        EXPECT_EQ(arquivosGerados(), QStringList{QStringLiteral("NOV08.TXT")});
        EXPECT_TRUE(j.isVisible());

        vaiPara(QStringLiteral("DataI"));
        // The sample shop has no invoice or printer summary in January 2009, so this run yields no
        // movement records.
        digita(QStringLiteral("01012009"));
        vaiPara(QStringLiteral("DataF"));
        digita(QStringLiteral("31012009"));
        // The file of that name is replaced only when the clerk says so.
        const QString caminho = QDir::toNativeSeparators(QDir(PastaArquivos()).filePath(QStringLiteral("NOV08.TXT")));
        // Set before the run starts, because the question is shown and answered inside the menu
        // call.
        script->answer(ui::Answer::No);
        menu("MenGerar");
        // Just the question was added: answering No ends the run without a completion message, and
        // the focus goes to the name so that another can be typed.
        ASSERT_EQ(mensagens().size(), 3);
        EXPECT_EQ(ultimaMensagem(), u"O arquivo "_s + caminho + u" já existe.\r\rDeseja substituí-lo ?"_s);
        EXPECT_EQ(script->messages().back().defaultButton, ui::MsgDefault::Second);
        EXPECT_EQ(foco(), QStringLiteral("Arquivo"));
        script->answer(ui::Answer::Yes);
        menu("MenGerar");
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Geração do arquivo magnético concluída !"));
        QFile f(QDir(PastaArquivos()).filePath(QStringLiteral("NOV08.TXT")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Three records, each ended by a line feed, split into four pieces with the last one
        // empty. Lines left over from the November run would raise the count.
        const QList<QByteArray> linhas = f.readAll().split('\n');
        ASSERT_EQ(linhas.size(), 4);   // 10, 11 and 90 of the second run only
        EXPECT_TRUE(linhas[2].startsWith("90"));
        // Six groups of ten characters, each a two-digit record type and an eight-digit count. The
        // movement types are all zero, and 99 gives 3, the total of lines with this one included.
        EXPECT_EQ(linhas[2].mid(30, 60), QByteArray("50" "00000000" "51" "00000000" "54" "00000000" "60" "00000000" "75" "00000000" "99" "00000003"));

        // The window is already closed when the steps end, so comJanela does not reject it again.
        menu("MenVoltar");
        EXPECT_FALSE(j.isVisible());
    }));
}

TEST_F(FrmFiscoTest, TheWindowNeedsRight68)
{
    // Position 67 counts from zero, so the N falls on the 68th of 79 rights. Every other right is
    // granted, so the refusal can come only from that one.
    loja.db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uPermissaoVendas) VALUES (2, 'CAIXA', ?)"),
                    {QString(79, u'S').replace(67, 1, u'N')});
    // Set before opening, since the right is checked by the opener; SetUp puts user 1 back for the
    // next test.
    app::estado().CodUsuario = 2;
    EXPECT_FALSE(abre([](FrmFisco&) {}));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Você não tem permissão para acessar esta Rotina !")});
}

} // namespace
