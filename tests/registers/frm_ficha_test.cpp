// The register of fichas, driven by the keyboard as a clerk uses it, on a
// real shop database.

#include "app/app_fixture.h"
#include "app/ajuda.h"
#include "app/shop_database.h"
#include "platform/os/help.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "registers/FrmFicha.h"
#include "registers/fichas.h"
#include "support/peer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using data::Value;

// GoogleTest finds PrintTo through the namespace of the argument, so the overload has to sit in
// the namespace Qt itself was built in. With it a failed comparison prints the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
using registers::FrmFicha;
using ui::testing::Script;

namespace {

// Fixture for the window tests. The constructor prepares a shop database and the application
// state, and db stays open beside the window, so a test can insert rows behind the window's back
// and read what a command really stored instead of what the boxes show.
class Fichas : public AppFolders {
protected:
    Fichas()
    {
        // The path carries its trailing separator from here on, since the same string goes to
        // criaBancoDeLoja, CaminhoDados and databasePath. The folder has to exist before the
        // database is created in it.
        pasta = QDir(home()).filePath(QStringLiteral("dados")) + QDir::separator();
        QDir().mkpath(pasta);
        criaBancoDeLoja(pasta);
        app::estado().CaminhoDados = pasta;
        // User 1 may run the commands of the window. The test of the rights changes this to 2
        // before it opens its window.
        app::estado().CodUsuario = 1;
        db = data::Database::open(db::databasePath(pasta));
    }

    // Writes the row directly, past the checks of the window. The state is RJ on purpose: a new
    // ficha made in the window gets SP, so a test can tell a kept value from a default.
    void ficha(long codigo, const QString& nome, const QString& pessoa = QStringLiteral("J"))
    {
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Pessoa, ClienFornec, Estado, Cep) "
                                  "VALUES (?, ?, ?, 'C', 'RJ', '20000-000')"),
                   {codigo, nome, pessoa});
    }
    // Fichas 1, 2, ... with these names.
    void cadastra(std::initializer_list<const char*> nomes)
    {
        // Codes follow the order of the list and start at 1 on each call, so one call per test is
        // the rule, and a ficha added separately needs a code beyond the list.
        long codigo = 0;
        for (const char* n : nomes)
            ficha(++codigo, QString::fromUtf8(n));
    }
    // The column name is put into the statement text because a name cannot be bound as a
    // parameter; the code is bound. Pass column names written in the test, not data.
    Value campo(long codigo, const QString& nome)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM CatFicha WHERE Código = ?").arg(nome), {codigo});
    }
    long fichas() { return long(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFicha")).toDouble()); }

    // The window, shown as the modal seam shows it.
    std::unique_ptr<FrmFicha> abre()
    {
        // The caller owns the window, and it goes away with the pointer. Opening can already show
        // a message, as on an empty register, so the Script has to be set up before this call.
        // Without an active window Qt reports no focus widget, and the key helpers below would
        // have nothing to type into.
        auto w = std::make_unique<FrmFicha>();
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }
    template <class T = QLineEdit>
    static T* controle(FrmFicha& w, const char* nome)
    {
        // Controls are found by object name, accents included, hence fromUtf8. A wrong name or a
        // wrong type T is reported with the name, but the test goes on with the null pointer.
        auto* c = w.findChild<T*>(QString::fromUtf8(nome));
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }
    static QWidget* foco()
    {
        // Pending events are handled first because a command may hand over the focus through the
        // event queue; asking at once could still give the previous box.
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    // Keys go to whatever box has the focus and not to a named one, so a wrong step in the walk of
    // the fields shows up as text in the wrong box.
    static void digita(const QString& texto) { QTest::keyClicks(foco(), texto); }
    static void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    // The text of the box, not a number: five digits with leading zeros, or the bare mask when no
    // ficha is shown.
    static QString codigo(FrmFicha& w) { return controle(w, "Código")->text(); }

    QString pasta;
    data::Database db;
};

} // namespace

TEST_F(Fichas, OpensAtTheFirstFichaByCodeAndWalksToBothEnds)
{
    // Stored out of order, code 3 before 1 and 2, so that opening on 00001 depends on the sort and
    // not on the order of insertion.
    ficha(3, QStringLiteral("CARLA"));
    cadastra({"BRUNO", "ANA"});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(codigo(*w), QStringLiteral("00001"));
    // A move past an end shows a message and leaves the ficha where it is.
    w->Anterior();
    EXPECT_EQ(codigo(*w), QStringLiteral("00001"));
    // From 1 the three steps give 2, 3 and then the end message, still on 3.
    w->Proxima();
    w->Proxima();
    w->Proxima();
    EXPECT_EQ(codigo(*w), QStringLiteral("00003"));
    // Changing the order keeps the ficha shown. From CARLA two steps back pass BRUNO and stop at
    // ANA, code 2; had the order jumped to its first ficha, these steps would have added start
    // messages to the list checked below.
    w->meniNome->trigger();   // by name: ANA (2), BRUNO (1), CARLA (3)
    w->Anterior();
    w->Anterior();
    EXPECT_EQ(codigo(*w), QStringLiteral("00002"));
    EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Início do Arquivo"), QStringLiteral("Fim de Arquivo")}));
}

TEST_F(Fichas, AnEmptyRegisterSaysSoOnOpeningAndOnEveryMove)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->Proxima();
    w->Anterior();
    // Three equal messages: one from opening the window and one from each of the two moves.
    EXPECT_EQ(script.messageTexts(), QStringList(3, QStringLiteral("Cadastro de Fichas está Vazio !")));
    EXPECT_EQ(codigo(*w), QStringLiteral("_____"));
}

TEST_F(Fichas, EditModeLeavesOnlySaveAndCancel)
{
    ficha(1, QStringLiteral("ANA"));
    Script script;
    auto w = abre();
    // While browsing there is nothing to save, so the menu command and button 6 are both off; the
    // checks after KeyAlterar find both on.
    EXPECT_FALSE(w->mensalvar->isEnabled());
    EXPECT_FALSE(w->Toolbar1->isButtonEnabled(6));
    w->Toolbar1->click(QStringLiteral("KeyAlterar"));
    for (QAction* a : {w->menvolta, w->MenNovo, w->MenAlt, w->MenExc, w->Menant, w->MenPR, w->MenPS, w->meniNome})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (int b : {1, 2, 3, 4, 7, 8})
        EXPECT_FALSE(w->Toolbar1->isButtonEnabled(b)) << b;
    EXPECT_TRUE(w->Toolbar1->isButtonEnabled(5) && w->Toolbar1->isButtonEnabled(6) && w->mensalvar->isEnabled());
    // An alteration cannot change the code, which identifies the row being altered.
    EXPECT_FALSE(controle(*w, "Código")->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(foco(), controle(*w, "Nome"));
    tecla(Qt::Key_Up);   // the code box is locked: Up goes nowhere
    EXPECT_EQ(foco(), controle(*w, "Nome"));
    // Cancelling undoes the whole switch: the browsing commands come back and the boxes are locked
    // again.
    w->Toolbar1->click(QStringLiteral("KeyLimpar"));
    EXPECT_TRUE(w->menvolta->isEnabled() && w->MenPR->isEnabled());
    EXPECT_FALSE(controle(*w, "Nome")->isEnabled());
}

TEST_F(Fichas, CodeProposals)
{
    struct Caso {
        std::vector<long> codigos;
        long livre;
    };
    // Each case pairs the codes on file with the lowest free one. A gap wins over the end, so 1,
    // 2, 5 gives 3; a gap at the start counts too, so 2, 3, 4 gives 1; without a gap it is the
    // next code, so 1, 2, 3 gives 4.
    const Caso casos[] = {{{}, 1}, {{1, 2, 5}, 3}, {{2, 3, 4}, 1}, {{1, 2, 3}, 4}, {{12}, 1}};
    for (const Caso& c : casos) {
        // The rounds share one database, so the register is emptied before each. After the last
        // round code 12 alone remains, and the window part below builds on it: 12 + 1 is proposed
        // as 00013, while the lowest free code is 00001.
        db.execute(QStringLiteral("DELETE FROM CatFicha"));
        for (long k : c.codigos)
            ficha(k, QStringLiteral("F%1").arg(k));
        SCOPED_TRACE(c.codigos.size());
        EXPECT_EQ(registers::codigoLivreFicha(db), c.livre);
    }
    // New proposes the last code plus one; "Código Livre" the lowest free one.
    Script script;
    auto w = abre();
    w->MenNovo->trigger();
    EXPECT_EQ(codigo(*w), QStringLiteral("00013"));
    EXPECT_TRUE(w->menCodLivre->isEnabled());
    // Save is not yet on: the code is merely proposed until the clerk leaves the code box with a
    // code that is accepted.
    EXPECT_FALSE(w->Toolbar1->isButtonEnabled(6));
    w->menCodLivre->trigger();
    EXPECT_EQ(codigo(*w), QStringLiteral("00001"));
}

TEST_F(Fichas, TheCodeBoxRefusesZeroAndCodesOnFile)
{
    ficha(7, QStringLiteral("SETE"));
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->MenNovo->trigger();
    QApplication::processEvents();
    ASSERT_EQ(foco(), controle(*w, "Código"));
    // An emptied box counts as zero: it is refused, shown as 00000, and the other fields stay
    // locked.
    controle(*w, "Código")->clear();
    tecla(Qt::Key_Return);
    EXPECT_EQ(codigo(*w), QStringLiteral("00000"));
    EXPECT_FALSE(controle(*w, "Nome")->isEnabled());
    // The cursor goes to the first position of the mask so that the five typed digits cover the
    // zeros from the left.
    controle(*w, "Código")->setCursorPosition(0);
    digita(QStringLiteral("00007"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(foco(), controle(*w, "Código"));
    // After the refusal a single digit replaces the refused 00007 and is padded to 00009. Tab is
    // used here and Return above, so both keys are seen to accept or check the code.
    digita(QStringLiteral("9"));
    tecla(Qt::Key_Tab);
    EXPECT_EQ(codigo(*w), QStringLiteral("00009"));
    EXPECT_EQ(foco(), controle(*w, "Nome"));
    // A new ficha starts with the state SP, set by the time its code is accepted.
    EXPECT_EQ(controle<QComboBox>(*w, "Estado")->currentText(), QStringLiteral("SP"));
    EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("O Código não deve ser menor que Zero ou igual a Branco"),
                                                  QStringLiteral("Código Cadastrado")}));
}

TEST_F(Fichas, ANewFichaIsStoredWithTheDefaultsOfItsPersonType)
{
    struct Caso {
        bool fisica;
        const char* pessoa;
        const char* sexo;
        const char* civil;
    };
    // A new ficha is a J unless the clerk ticks Física. For a J the sex and marital status are
    // stored as one blank, for an F as M and Solteiro(a).
    const Caso casos[] = {{false, "J", " ", " "}, {true, "F", "M", "Solteiro(a)"}};
    ficha(1, QStringLiteral("ANA"));
    // ANA holds code 1, so the first round must store code 2 and the second code 3.
    long codigoEsperado = 2;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pessoa);
        // A Script for each round keeps the message lists apart, so the check for no messages
        // covers one save at a time.
        Script script;
        auto w = abre();
        w->MenNovo->trigger();
        QApplication::processEvents();
        tecla(Qt::Key_Return);   // the proposed code
        ASSERT_EQ(foco(), controle(*w, "Nome"));
        digita(QStringLiteral("CLIENTE %1").arg(c.pessoa));
        tecla(Qt::Key_Return);
        EXPECT_EQ(foco(), controle(*w, "Cpf_Cgc"));
        // Física is clicked in the F round alone; the other round relies on the default. The check
        // after it holds for both: exactly one box of the pair is ticked.
        if (c.fisica)
            controle<QCheckBox>(*w, "Física")->click();
        EXPECT_NE(controle<QCheckBox>(*w, "Física")->isChecked(), controle<QCheckBox>(*w, "Jurídica")->isChecked());
        w->mensalvar->trigger();
        EXPECT_EQ(script.messageTexts(), QStringList{});
        EXPECT_EQ(codigo(*w), QString::number(codigoEsperado).rightJustified(5, u'0'));
        const long k = codigoEsperado++;
        EXPECT_EQ(campo(k, QStringLiteral("Pessoa")).toString(), QString::fromUtf8(c.pessoa));
        EXPECT_EQ(campo(k, QStringLiteral("Sexo")).toString(), QString::fromUtf8(c.sexo));
        EXPECT_EQ(campo(k, QStringLiteral("Est_Civil")).toString(), QString::fromUtf8(c.civil));
        EXPECT_EQ(campo(k, QStringLiteral("ClienFornec")).toString(), QStringLiteral("C"));
        EXPECT_EQ(campo(k, QStringLiteral("Estado")).toString(), QStringLiteral("SP"));
        // Masked boxes left untouched are stored as the bare mask, underscores included, and plain
        // text boxes as one blank. Code that looks for unfilled fields must expect these values
        // and not an empty string or NULL.
        EXPECT_EQ(campo(k, QStringLiteral("Cep")).toString(), QStringLiteral("_____-___"));
        for (const char* f : {"Telefone1", "Telefone2", "Fax", "Pager"})
            EXPECT_EQ(campo(k, QString::fromUtf8(f)).toString(), QStringLiteral("(______)____-____")) << f;
        for (const char* f : {"Insc_Rg", "Endereço", "Bairro", "Cidade", "Ramal1", "Ramal2", "Ramal3", "CodPag",
                              "Email", "Contato", "Cpf_Cgc", "Obs1", "Endereço2", "Histórico", "Profissão"})
            EXPECT_EQ(campo(k, QString::fromUtf8(f)).toString(), QStringLiteral(" ")) << f;
        EXPECT_EQ(campo(k, QStringLiteral("Estado2")).toString(), QStringLiteral("SP"));
        EXPECT_EQ(campo(k, QStringLiteral("Cep2")).toString(), QStringLiteral("_____-___"));
        EXPECT_EQ(campo(k, QStringLiteral("Tipo6")).toInt(), 0);
        EXPECT_EQ(campo(k, QStringLiteral("Bloqueio")).toInt(), 0);
        EXPECT_FALSE(controle(*w, "Nome")->isEnabled());
        EXPECT_TRUE(w->MenNovo->isEnabled());
    }
}

TEST_F(Fichas, TheCpfCnpjBoxWarnsAndMovesOn)
{
    struct Caso {
        bool fisica;
        const char* digitado;
        const char* mensagem;   // "" for none
        const char* fica;       // the box's text afterwards
    };
    // Worked check digits: 123456789 weighted 10 down to 2 sums to 210, and 2100 mod 11 is 10,
    // which counts as 0; with that 0 and weights 11 down to 2 the sum is 255, and 2550 mod 11 is
    // 9, hence 09. The same digits without punctuation are refused too. Entries holding a letter
    // or a blank end as one blank, while an empty box becomes a blank without a message.
    const Caso casos[] = {
        {true, "123.456.789-09", "", "123.456.789-09"},
        {true, "123.456.789-00", "C.P.F. incorreto", "123.456.789-00"},
        {true, "12345678909", "C.P.F. incorreto", "12345678909"},
        {false, "11.222.333/0001-81", "", "11.222.333/0001-81"},
        {false, "11.222.333/0001-80", "CNPJ incorreto", "11.222.333/0001-80"},
        {false, "123 456", "CNPJ incorreto", " "},
        {true, "12a", "C.P.F. incorreto", " "},
        {true, "", "", " "},
        {true, " ", "C.P.F. incorreto", " "},
    };
    // Stored as an F, so the rounds for a CNPJ have to switch the check boxes first.
    ficha(1, QStringLiteral("ANA"), QStringLiteral("F"));
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    auto* fisica = controle<QCheckBox>(*w, "Física");
    auto* cpf = controle(*w, "Cpf_Cgc");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        // Each round enters the alteration anew and ends with a cancel, which reloads the ficha,
        // so no round sees the boxes of the one before.
        w->MenAlt->trigger();
        QApplication::processEvents();
        if (fisica->isChecked() != c.fisica)
            fisica->click();
        // The focus is set after the click on the check box, because the typed text goes to the
        // focused box.
        cpf->setFocus();
        cpf->clear();
        digita(QString::fromUtf8(c.digitado));
        // The script collects messages over the whole test; the count taken before the key lets
        // mid() pick out the ones this round adds.
        const size_t antes = script.messages().size();
        tecla(Qt::Key_Return);
        // The focus goes on to the next box in each case, wrong numbers included.
        EXPECT_EQ(foco(), controle(*w, "Insc_Rg"));
        EXPECT_EQ(cpf->text(), QString::fromUtf8(c.fica));
        const QStringList novas = script.messageTexts().mid(int(antes));
        EXPECT_EQ(novas, *c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{});
        w->Menlimpa->trigger();
    }
    // A wrong number is only a warning: it can be saved.
    script.answer(ui::Answer::Yes);
    w->MenAlt->trigger();
    // The number is put in without a key press, so the check on Enter has no part in this; the Yes
    // given above answers the question of the save.
    cpf->setText(QStringLiteral("123.456.789-00"));
    w->mensalvar->trigger();
    EXPECT_EQ(campo(1, QStringLiteral("Cpf_Cgc")).toString(), QStringLiteral("123.456.789-00"));
}

// Enter in these two boxes runs a check, Tab does not. Both values used here are ones that Enter
// answers with a message in the neighbouring tests, so an empty message list shows that the checks
// were not run.
TEST_F(Fichas, TabMovesOnFromTheNameAndCpfCnpjBoxesWithoutTheirChecks)
{
    cadastra({"SILVA", "SOUZA"});
    Script script;
    auto w = abre();
    w->MenAlt->trigger();
    QApplication::processEvents();
    auto* nome = controle(*w, "Nome");
    auto* cpf = controle(*w, "Cpf_Cgc");
    nome->setFocus();
    nome->setText(QStringLiteral("souza"));   // another ficha's name
    tecla(Qt::Key_Tab);
    EXPECT_EQ(foco(), cpf);
    // Ticked so that the number below would be judged as a CPF if the check ran.
    controle<QCheckBox>(*w, "Física")->setChecked(true);
    cpf->setFocus();
    cpf->setText(QStringLiteral("123.456.789-00"));   // a wrong CPF
    tecla(Qt::Key_Tab);
    EXPECT_EQ(foco(), controle(*w, "Insc_Rg"));
    EXPECT_EQ(cpf->text(), QStringLiteral("123.456.789-00"));
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u'|').toStdString();
}

TEST_F(Fichas, NameCheckRefusesAnotherFichasNameAndBlanks)
{
    cadastra({"SILVA", "SOUZA"});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    auto* nome = controle(*w, "Nome");
    w->MenAlt->trigger();   // SILVA: its own name in another case passes
    QApplication::processEvents();
    // The comparison ignores case and trailing blanks and leaves out the ficha being altered;
    // otherwise no ficha could be saved under its own name.
    nome->setText(QStringLiteral("silva  "));
    tecla(Qt::Key_Return);
    EXPECT_EQ(foco(), controle(*w, "Cpf_Cgc"));
    nome->setFocus();
    nome->setText(QStringLiteral("souza"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(foco(), nome);
    nome->setText(QStringLiteral("   "));
    tecla(Qt::Key_Return);
    EXPECT_EQ(foco(), nome);
    // The box still holds blanks, so this adds the third message of the list below. No
    // confirmation is among them: the check comes before the question, and a refused name never
    // reaches it.
    w->mensalvar->trigger();   // the save runs the check too and writes nothing
    EXPECT_EQ(campo(1, QStringLiteral("Nome")).toString(), QStringLiteral("SILVA"));
    EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Nome já cadastrado"),
                                                  QStringLiteral("Nome não pode estar em branco"),
                                                  QStringLiteral("Nome não pode estar em branco")}));
}

TEST_F(Fichas, AlterationAsksAndNoWritesNothing)
{
    ficha(1, QStringLiteral("ANA"));
    Script script;
    // The answers are used in the order given: No for ANA MARIA, Yes for ANA PAULA.
    script.answer({ui::Answer::No, ui::Answer::Yes});
    auto w = abre();
    for (const char* nome : {"ANA MARIA", "ANA PAULA"}) {
        w->MenAlt->trigger();
        controle(*w, "Nome")->setText(QString::fromUtf8(nome));
        controle(*w, "Cidade")->setText(QStringLiteral("Niterói"));
        w->mensalvar->trigger();
    }
    EXPECT_EQ(campo(1, QStringLiteral("Nome")).toString(), QStringLiteral("ANA PAULA"));
    EXPECT_EQ(campo(1, QStringLiteral("Cidade")).toString(), QStringLiteral("Niterói"));
    // A field that was not touched keeps its stored RJ and is not reset to the SP of a new ficha.
    EXPECT_EQ(campo(1, QStringLiteral("Estado")).toString(), QStringLiteral("RJ"));
    EXPECT_EQ(script.messageTexts(), QStringList(2, QStringLiteral("Confirma a Alteração ?")));
    EXPECT_EQ(controle(*w, "Nome")->text(), QStringLiteral("ANA PAULA"));
}

// A one-line box stores one line: a line break or a tab pasted into it is
// a blank.
TEST_F(Fichas, APastedLineBreakIsStoredAsABlank)
{
    ficha(1, QStringLiteral("ANA"));
    Script script;
    script.answer(ui::Answer::Yes);
    auto w = abre();
    w->MenAlt->trigger();
    // One case for each kind of break. The pair of carriage return and line feed has to become a
    // single blank, not two.
    const std::pair<const char*, const char*> colados[] = {
        {"Endereço", "Rua São Bento, 12\nApto 3 - fundos"},
        {"Bairro", "Centro\r\nSul"},
        {"Cidade", "Rio de\tJaneiro"},
    };
    for (const auto& [nome, colado] : colados) {
        foco();   // the focus the command gave has arrived
        controle(*w, nome)->setFocus();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(colado));
        // Selecting everything first makes the paste replace the old content. Real key presses are
        // used because setText would go around the paste handling of the box.
        QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(foco(), Qt::Key_V, Qt::ControlModifier);
    }
    // The alteration starts in the name box; a paste that went astray would have changed it.
    EXPECT_EQ(controle(*w, "Nome")->text(), QStringLiteral("ANA"));
    w->mensalvar->trigger();
    EXPECT_EQ(campo(1, QStringLiteral("Endereço")).toString(), QStringLiteral("Rua São Bento, 12 Apto 3 - fundos"));
    EXPECT_EQ(campo(1, QStringLiteral("Bairro")).toString(), QStringLiteral("Centro Sul"));
    EXPECT_EQ(campo(1, QStringLiteral("Cidade")).toString(), QStringLiteral("Rio de Janeiro"));
}

TEST_F(Fichas, ACodeTakenByAnotherWorkstationMeanwhileGoesToTheNextFreeCode)
{
    cadastra({"ANA", "BIA"});
    Script script;
    auto w = abre();
    w->MenNovo->trigger();
    QApplication::processEvents();
    tecla(Qt::Key_Return);   // 00003 is free now
    digita(QStringLiteral("CARLOS"));
    // A second connection to the same database that takes commands as text and answers ok.
    // Asserting each answer stops the test when the preparation itself fails.
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta))), "ok");
    // Both 3 and 4 are taken after the window accepted 3, so moving up by a single code would not
    // be enough.
    for (int k : {3, 4})
        ASSERT_EQ(outra.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (%1, 'OUTRA %1')").arg(k)),
                  "ok");
    // The save finds 3 taken and ends on 5 without asking, and the window then shows the code
    // really used.
    w->mensalvar->trigger();
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(campo(5, QStringLiteral("Nome")).toString(), QStringLiteral("CARLOS"));
    EXPECT_EQ(codigo(*w), QStringLiteral("00005"));
    // ANA, BIA, the two rows of the other workstation and CARLOS.
    EXPECT_EQ(fichas(), 5);
}

namespace {

// A customer and supplier referred to by every kind of record.
class Exclusao : public Fichas {
protected:
    Exclusao()
    {
        ficha(5, QStringLiteral("FORNECEDOR"));
        ficha(6, QStringLiteral("OUTRO"));
        // Purchases 1 and 2 belong to ficha 5 and purchase 3 to ficha 6, so a test can see that
        // deleting one ficha leaves the references of the other alone.
        int doc = 1;
        for (long c : {5L, 5L, 6L})
            db.execute(QStringLiteral("INSERT INTO CatCompra (Documento, CodFornec) VALUES (?, ?)"), {doc++, c});
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, CodFornec) VALUES ('P1', 'PARAFUSO', 5)"));
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli) VALUES (10, 5)"));
        // A sale without a customer. It must stay NULL when references are set to 0.
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli) VALUES (11, NULL)"));
    }
    // A row whose column is NULL is not counted for any code, because a comparison with NULL is
    // not true in SQL. That is why the sale without a customer gets a query of its own.
    long com(const char* tabela, const char* campo, long codigo)
    {
        return long(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                  .arg(QString::fromUtf8(tabela), QString::fromUtf8(campo)),
                              {codigo})
                        .toDouble());
    }
    QString pergunta() const
    {
        // Compared character by character, so the uneven blanks and the mix of line breaks are
        // part of the expected text. Kinds of record with no reference to the ficha get no line.
        return QStringLiteral("Essa ficha está relacionada a :\r\r 2 Pedido(s) de Compra. \r\r 1 Produto(s) \r\r"
                              " 1 Venda(s) \r\rCaso seja apagada esta Ficha, os itens acima relacionados receberão "
                              "Código igual a 0 !\r\nConfirma Exclusão desta Ficha ?");
    }
};

} // namespace

TEST_F(Exclusao, TheQuestionListsTheRelatedRecordsAndNoChangesNothing)
{
    Script script;
    script.answer(ui::Answer::No);
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->Toolbar1->click(QStringLiteral("KeyExcluir"));
    // An assertion that stops the test, since the next lines read the first message by its index.
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, pergunta());
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Question);
    EXPECT_EQ(com("CatCompra", "CodFornec", 5), 2);
    EXPECT_EQ(fichas(), 2);
    EXPECT_EQ(codigo(*w), QStringLiteral("00005"));
}

TEST_F(Exclusao, YesDetachesEveryReferenceAndDeletesTheFicha)
{
    Script script;
    script.answer(ui::Answer::Yes);
    auto w = abre();
    w->MenExc->trigger();
    // The references are moved to code 0, not deleted: ficha 5 loses its two purchases, which
    // appear under 0, and the purchase of ficha 6 stays.
    EXPECT_EQ(com("CatCompra", "CodFornec", 5), 0);
    EXPECT_EQ(com("CatCompra", "CodFornec", 0), 2);
    EXPECT_EQ(com("CatCompra", "CodFornec", 6), 1);
    EXPECT_EQ(com("CatItem", "CodFornec", 0), 1);
    EXPECT_EQ(com("CatVenda", "CodCli", 0), 1);
    EXPECT_EQ(long(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatVenda WHERE CodCli IS NULL")).toDouble()), 1);
    EXPECT_EQ(fichas(), 1);
    // After a deletion the window goes on to the next ficha.
    EXPECT_EQ(codigo(*w), QStringLiteral("00006"));
    // The last ficha: then the register is empty.
    script.answer(ui::Answer::Yes);
    // The empty register is announced in a box with just OK, which needs this in addition to the
    // Yes for the question.
    script.acknowledgeOkBoxes();
    w->MenExc->trigger();
    EXPECT_EQ(script.messages()[1].text,
              QStringLiteral("Essa ficha está relacionada a :\r\r 1 Pedido(s) de Compra. \r\rCaso seja apagada esta "
                             "Ficha, os itens acima relacionados receberão Código igual a 0 !\r\nConfirma Exclusão "
                             "desta Ficha ?"));
    // The two purchases detached with ficha 5 and the one detached now.
    EXPECT_EQ(com("CatCompra", "CodFornec", 0), 3);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Cadastro de Fichas está Vazio !"));
    EXPECT_EQ(fichas(), 0);
}

TEST_F(Exclusao, AFailureMidwayLeavesEverythingAsItWas)
{
    // The deletion of the ficha's row fails after every reference was detached.
    db.execute(QStringLiteral("CREATE TRIGGER recusa BEFORE DELETE ON CatFicha BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
    Script script;
    script.answer(ui::Answer::Yes);
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->MenExc->trigger();
    // The question, then the error from the refused deletion.
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].icon, ui::MsgIcon::Critical);
    // RAISE(ABORT) undoes the failing DELETE alone. The updates that ran before it are gone
    // because the window runs detaching and deleting as one transaction and rolls it back.
    EXPECT_EQ(com("CatCompra", "CodFornec", 5), 2);
    EXPECT_EQ(com("CatItem", "CodFornec", 5), 1);
    EXPECT_EQ(com("CatVenda", "CodCli", 5), 1);
    EXPECT_EQ(fichas(), 2);
    EXPECT_EQ(codigo(*w), QStringLiteral("00005"));
}

TEST_F(Fichas, QuickSearchFindsTheFirstNameAtOrAfterTheText)
{
    cadastra({"SOUZA", "SILVA", "SANTOS"});
    Script script;
    script.acknowledgeOkBoxes();
    // Builds the handler for one search dialog. The text is captured by value because the handler
    // runs later, when the dialog is open. Dialogs take their handlers in the order they were
    // queued.
    const auto procura = [](const QString& texto) {
        return [texto](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(texto);
            d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        };
    };
    // Case is ignored: in name order SANTOS comes before sil, so SILVA is the first at or after
    // it. Nothing comes after ZZZ, and then the ficha shown stays.
    script.modal(procura(QStringLiteral("sil"))).modal(procura(QStringLiteral("ZZZ")));
    auto w = abre();
    w->MenPR->trigger();
    EXPECT_EQ(controle(*w, "Nome")->text(), QStringLiteral("SILVA"));
    w->MenPR->trigger();
    EXPECT_EQ(controle(*w, "Nome")->text(), QStringLiteral("SILVA"));
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Não existem Fichas que atendam a essa procura.")});
    w->Proxima();   // still in code order, on SILVA (2)
    EXPECT_EQ(controle(*w, "Nome")->text(), QStringLiteral("SANTOS"));
}

TEST_F(Fichas, RangeSearchListsTheNamesBetweenAndTakesApostrophesAsText)
{
    cadastra({"BEATRIZ", "D'AVILA", "ALVES"});
    ficha(4, QStringLiteral("B"));
    Script script;
    script.acknowledgeOkBoxes();
    const auto faixa = [](const QString& de, const QString& ate) {
        return [de, ate](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(de);
            d.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(ate);
            d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        };
    };
    // One handler for each of the three searches below. The bounds of the second contain an
    // apostrophe that belongs to the name D'AVILA.
    script.modal(faixa(QStringLiteral("A"), QStringLiteral("B")))
        .modal(faixa(QStringLiteral("D'A"), QStringLiteral("D'B")))
        .modal(faixa(QStringLiteral("X' OR '1'='1"), QStringLiteral("X'")));
    auto w = abre();
    auto* lista = controle<ui::DataGrid>(*w, "ListaProcura");
    w->MenPS->trigger();
    ASSERT_TRUE(lista->isVisible());
    // While the list is open the window's commands are off, and closing it turns them on again.
    EXPECT_FALSE(w->MenNovo->isEnabled() || w->Toolbar1->isButtonEnabled(5) || w->MenCadFic->menuAction()->isEnabled());
    // ALVES, and every name that begins with the upper bound (BEATRIZ and
    // B), by code.
    ASSERT_EQ(lista->recordCount(), 3);
    EXPECT_EQ(lista->cellText(0, 1), QStringLiteral("BEATRIZ"));
    EXPECT_EQ(lista->cellText(1, 1), QStringLiteral("ALVES"));
    EXPECT_EQ(lista->cellText(2, 0), QStringLiteral("00004"));
    // Record 2 is the third row, code 4, named B. Enter closes the list and shows that ficha.
    lista->setCurrentRecord(2);
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_FALSE(lista->isVisible());
    EXPECT_EQ(controle(*w, "Nome")->text(), QStringLiteral("B"));
    EXPECT_TRUE(w->MenNovo->isEnabled() && w->MenCadFic->menuAction()->isEnabled());

    w->MenPS->trigger();
    ASSERT_EQ(lista->recordCount(), 1);
    EXPECT_EQ(lista->cellText(0, 1), QStringLiteral("D'AVILA"));
    // Tab chooses the current row as well, here the only one, ficha 2.
    QTest::keyClick(lista, Qt::Key_Tab);
    EXPECT_EQ(codigo(*w), QStringLiteral("00002"));

    w->MenPS->trigger();   // text that would change a pasted statement finds nothing
    EXPECT_FALSE(lista->isVisible());
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Não existem Fichas que atendam a essa procura.")});
    EXPECT_TRUE(w->MenNovo->isEnabled());
}

TEST_F(Fichas, OpenerShowsTheWindowModally)
{
    Script script;
    script.acknowledgeOkBoxes();
    // AbreFichas does not return until the window closes, so the handler has to be queued first
    // and must reject the dialog, or the test would hang.
    script.modal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Cadastro de Fichas"));
        d.reject();
    });
    registers::AbreFichas(nullptr);
    EXPECT_EQ(script.modals(), QStringList{QStringLiteral("FrmFicha")});
}

// Needs no database: the text is built from the counts alone. With every count at zero it is
// empty, and otherwise just the kinds with a count get a line. The confirmation question is not
// part of it, as the comparison with pergunta() shows.
TEST(FichasRelacionadas, NothingRelatedGivesNoHeading)
{
    EXPECT_EQ(registers::textoRelacionadas({}), QString());
    registers::FichasRelacionadas r;
    r.contas = 12;
    r.orcamentos = 1;
    EXPECT_EQ(registers::textoRelacionadas(r),
              QStringLiteral("Essa ficha está relacionada a :\r\r 12 Contas(s) a Pagar/Receber \r\r 1 Orçamento(s) "
                             "\r\rCaso seja apagada esta Ficha, os itens acima relacionados receberão Código igual a 0 !"));
}

TEST_F(Fichas, CancellingANewFichaReturnsToTheFichaShownBefore)
{
    cadastra({"ANA", "BIA"});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // Moving to the second ficha first tells returning to the ficha shown before from going back
    // to the start of the register.
    w->Proxima();
    w->MenNovo->trigger();
    EXPECT_EQ(codigo(*w), QStringLiteral("00003"));
    w->Toolbar1->click(QStringLiteral("KeyLimpar"));
    EXPECT_EQ(codigo(*w), QStringLiteral("00002"));
    EXPECT_EQ(controle(*w, "Nome")->text(), QStringLiteral("BIA"));
    // Modo is 3 while browsing; the test of the code limit expects 1 during an edit.
    EXPECT_EQ(w->Modo(), 3);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(Fichas, AFichaDeletedByAnotherWorkstationIsReportedAndTheNextOneShown)
{
    cadastra({"ANA", "BIA"});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 1")), "ok");
    // Starting an alteration reads the row again, which is how the deletion is noticed before the
    // boxes are opened.
    w->MenAlt->trigger();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Esta Ficha foi Apagada por outro Usuário ! ")});
    EXPECT_EQ(codigo(*w), QStringLiteral("00002"));
    EXPECT_TRUE(w->MenNovo->isEnabled());   // still browsing

    // During an alteration: the cancel finds it gone too.
    w->MenAlt->trigger();
    // CAIO is added before BIA is deleted, so the cancel still has a ficha to move on to.
    ASSERT_EQ(outra.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (3, 'CAIO')")), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 2")), "ok");
    w->Menlimpa->trigger();
    EXPECT_EQ(script.messageTexts().size(), 2);
    EXPECT_EQ(codigo(*w), QStringLiteral("00003"));
}

TEST_F(Fichas, CheckBoxPairsAndTheWalkOfTheFields)
{
    ficha(1, QStringLiteral("ANA"));
    Script script;
    auto w = abre();
    w->MenAlt->trigger();
    EXPECT_EQ(foco(), controle(*w, "Nome"));
    auto* cliente = controle<QCheckBox>(*w, "Cliente");
    auto* fornecedor = controle<QCheckBox>(*w, "Fornecedor");
    auto* fisica = controle<QCheckBox>(*w, "Física");
    auto* juridica = controle<QCheckBox>(*w, "Jurídica");
    ASSERT_TRUE(cliente->isChecked() && !fornecedor->isChecked());
    // Cliente and Fornecedor may both be ticked but never both clear, so Cliente can be cleared
    // once Fornecedor is on.
    cliente->click();   // it would leave both clear: stays checked
    EXPECT_TRUE(cliente->isChecked());
    fornecedor->click();
    cliente->click();
    EXPECT_TRUE(!cliente->isChecked() && fornecedor->isChecked());
    // Física and Jurídica are strict opposites: clicking one flips the other, and a second click
    // restores the pair.
    const bool eraJuridica = juridica->isChecked();
    fisica->click();
    EXPECT_EQ(juridica->isChecked(), !fisica->isChecked());
    fisica->click();
    EXPECT_EQ(juridica->isChecked(), eraJuridica);

    controle(*w, "Cidade")->setFocus();
    tecla(Qt::Key_Return);
    auto* estado = controle<QComboBox>(*w, "Estado");
    EXPECT_EQ(foco(), estado);
    // In the list of states PR comes just before RJ, the stored value.
    tecla(Qt::Key_Up);   // Up chooses another state; Left goes back
    EXPECT_EQ(foco(), estado);
    EXPECT_EQ(estado->currentText(), QStringLiteral("PR"));
    tecla(Qt::Key_Left);
    EXPECT_EQ(foco(), controle(*w, "Cidade"));
    controle(*w, "Contato")->setFocus();
    tecla(Qt::Key_Return);   // the last field: Enter goes nowhere
    EXPECT_EQ(foco(), controle(*w, "Contato"));
    tecla(Qt::Key_Up);
    EXPECT_EQ(foco(), controle(*w, "Email"));

    // Triggering a disabled action does nothing, so the command is switched on before the save.
    w->mensalvar->setEnabled(true);
    script.answer(ui::Answer::Yes);
    w->mensalvar->trigger();
    // F follows from the check boxes as they were left: Fornecedor ticked, Cliente clear.
    EXPECT_EQ(campo(1, QStringLiteral("ClienFornec")).toString(), QStringLiteral("F"));
    EXPECT_EQ(campo(1, QStringLiteral("Estado")).toString(), QStringLiteral("PR"));
}

TEST_F(Fichas, AnyKeyInTheCodeBoxOfANewFichaPutsTheStateBackOnSP)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->MenNovo->trigger();
    tecla(Qt::Key_Return);
    auto* estado = controle<QComboBox>(*w, "Estado");
    // Any state other than SP would do; the first entry is taken so that the change back can be
    // seen.
    estado->setCurrentIndex(0);
    // For a new ficha Up may return to the code box, which stays open; in an alteration it is
    // locked and Up stays in the name.
    tecla(Qt::Key_Up);   // from the name back to the code
    EXPECT_EQ(foco(), controle(*w, "Código"));
    // Right merely moves the cursor and changes no digit, yet the state is reset.
    tecla(Qt::Key_Right);
    EXPECT_EQ(estado->currentText(), QStringLiteral("SP"));
}

TEST_F(Fichas, F1OpensTheHelpPageOfTheWindow)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    QTest::keyClick(w.get(), Qt::Key_F1);
    os::HelpWindow* ajuda = os::currentHelpWindow();
    ASSERT_TRUE(ajuda);
    EXPECT_EQ(ajuda->currentTopic(), QStringLiteral("frmficha"));
    EXPECT_EQ(ajuda->windowTitle(), QStringLiteral("Cadastro de Fichas"));
    // The help window is separate from the form and would otherwise outlive this test.
    app::Fecha_Ajuda();
}

TEST_F(Fichas, CodesStopAt99999)
{
    // Last code 99999 with codes free below it: the lowest free code.
    ficha(1, QStringLiteral("ANA"));
    // The highest code is 99998, so New can still propose the last code plus one.
    ficha(99998, QStringLiteral("PENULTIMA"));
    Script script;
    script.acknowledgeOkBoxes();
    {
        auto w = abre();
        w->MenNovo->trigger();
        EXPECT_EQ(codigo(*w), QStringLiteral("99999"));
        tecla(Qt::Key_Return);
        digita(QStringLiteral("ULTIMA"));
        // Another workstation takes 99999 first: there is no next code.
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (99999, 'OUTRA')"));
        // The code accepted before is gone and 99999 is the limit, so nothing is written: the
        // three rows are ANA, PENULTIMA and OUTRA.
        w->mensalvar->trigger();
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("O Cadastro alcançou o Limite de 99999 Fichas")});
        EXPECT_EQ(fichas(), 3);
        EXPECT_EQ(w->Modo(), 1);   // still editing
        w->Menlimpa->trigger();
        // With 99999 on file there is no last code plus one, and New falls back to the lowest free
        // code, 2.
        w->MenNovo->trigger();
        EXPECT_EQ(codigo(*w), QStringLiteral("00002"));
    }
    // Every code taken: no new ficha.
    db.execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < 99997) "
                              "INSERT INTO CatFicha (Código, Nome) SELECT x, 'F' || x FROM c"));
    // Codes 2 to 99997 join 1, 99998 and 99999, which fills the range without a gap.
    ASSERT_EQ(fichas(), 99999);
    // Zero stands for no free code; it can't be mistaken for a real one because codes start at 1.
    EXPECT_EQ(registers::codigoLivreFicha(db), 0);
    auto w = abre();
    w->MenNovo->trigger();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("O Cadastro alcançou o Limite de 99999 Fichas"));
    EXPECT_TRUE(w->MenNovo->isEnabled());
    EXPECT_FALSE(controle(*w, "Código")->isEnabled());
}

TEST_F(Fichas, ASaveRefusedByAnotherWorkstationsLockAsksAndNoCancels)
{
    cadastra({"ANA"});
    Script script;
    // Yes confirms the alteration; No declines the second try after the lock stops the save.
    script.answer(ui::Answer::Yes).answer(ui::Answer::No);
    auto w = abre();
    w->MenAlt->trigger();
    controle(*w, "Nome")->setText(QStringLiteral("ANA CLARA"));
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
    // The update changes no value. It is there to make the open transaction hold the write lock,
    // which lasts until the rollback.
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatConfig SET cPapel = cPapel")), "ok");
    w->mensalvar->trigger();
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), "ok");
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].text,
              QStringLiteral("Ficha sendo atualizada por outro Usuário !\rTentar gravação novamente ?"));
    EXPECT_EQ(script.messages()[1].icon, ui::MsgIcon::Question);
    // Declining the retry drops the alteration: the row is as before, and the window shows the
    // stored name again in browsing mode.
    EXPECT_EQ(campo(1, QStringLiteral("Nome")).toString(), QStringLiteral("ANA"));
    EXPECT_EQ(controle(*w, "Nome")->text(), QStringLiteral("ANA"));
    EXPECT_EQ(w->Modo(), 3);
}

// Another workstation holds the file alone while the clerk changes the
// order: the failed read is shown as a message, and once the file is free
// the same command works from the ficha shown.
TEST_F(Fichas, AReadRefusedByAnotherWorkstationsLockIsShownAndTheNextTryWorks)
{
    cadastra({"CARLA", "ANA", "BRUNO"});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->menprox->trigger();
    ASSERT_EQ(codigo(*w), QStringLiteral("00002"));
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
    // More than the other workstation's cache holds: it writes to the file
    // and keeps it to itself until the end of its transaction.
    ASSERT_EQ(outra.send(QStringLiteral(
                  "exec WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                  "INSERT INTO CatFicha (Código, Nome, Pessoa, ClienFornec, Estado, Cep) "
                  "SELECT i, printf('%040d', i), 'J', 'C', 'RJ', '20000-000' FROM n")),
              "ok");
    w->meniNome->trigger();
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), "ok");
    // Whether the file is held alone depends on the other side having written out its cache. If
    // the read succeeded, the situation was not produced, and the test is skipped instead of
    // failed.
    if (script.messages().empty())
        GTEST_SKIP() << "the other workstation did not hold the file alone";
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    // The message starts with the error number, then a dash and the text. The number is cut out
    // and must be one that isLockError accepts; numero guards against a text without a number.
    bool numero = false;
    const int n = script.messages()[0].text.section(QStringLiteral(" - "), 0, 0).toInt(&numero);
    EXPECT_TRUE(numero && data::isLockError(n)) << script.messages()[0].text.toStdString();
    EXPECT_EQ(codigo(*w), QStringLiteral("00002"));

    // The same command now succeeds and stays on ANA, code 2. By name the next ones are BRUNO (3)
    // and CARLA (1); in code order the second step would have met the end of the register instead.
    w->meniNome->trigger();
    EXPECT_EQ(codigo(*w), QStringLiteral("00002"));
    w->menprox->trigger();
    EXPECT_EQ(codigo(*w), QStringLiteral("00003"));
    w->menprox->trigger();
    EXPECT_EQ(codigo(*w), QStringLiteral("00001"));
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(Exclusao, AFichaAnotherWorkstationDeletedFirstIsPassedOverQuietly)
{
    Script script;
    script.answer(ui::Answer::Yes);
    auto w = abre();
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 5")), "ok");
    w->MenExc->trigger();
    EXPECT_EQ(script.messages().size(), 1u);   // the question alone
    // The missing row is noticed without any reference being moved to 0, even though the clerk
    // said Yes.
    EXPECT_EQ(com("CatCompra", "CodFornec", 5), 2);   // nothing detached
    EXPECT_EQ(codigo(*w), QStringLiteral("00006"));
    EXPECT_TRUE(w->MenNovo->isEnabled());
}

TEST_F(Fichas, CommandsWithoutTheirRightDoNothing)
{
    cadastra({"ANA"});
    app::estado().CodUsuario = 2;   // an employee with no rights on file
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    for (QAction* comando : {w->MenNovo, w->MenAlt, w->MenExc}) {
        // Each command is refused with its own message, hence three in all. The window stays in
        // browsing mode, seen from New still being on and the name box still locked.
        comando->trigger();
        EXPECT_TRUE(w->MenNovo->isEnabled()) << comando->text().toStdString();
        EXPECT_FALSE(controle(*w, "Nome")->isEnabled());
    }
    EXPECT_EQ(script.messageTexts(), QStringList(3, QStringLiteral("Você não tem permissão para acessar esta Rotina !")));
    EXPECT_EQ(fichas(), 1);
}
