/*
 * Drives the login window FrmInicio and the password functions against a real shop database built
 * for the test. The LoginTest fixture makes a folder and database, points the global app::estado()
 * at them and keeps one handle open through which tests add stores and employees and read rows
 * back. A typical case queues answers in a Script, shows a window, fills it with entra and then
 * compares the message boxes, estado(), the status panels and the table rows. The Script has to
 * exist before the window is shown, as showing it can already raise a message. The password cases
 * call the app functions directly, on plain strings or on CatTecnico rows.
 */
#include "shop_database.h"
#include "support/peer.h"
#include "app/FrmInicio.h"
#include "app/estado.h"
#include "app/password.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using app::FrmInicio;
using data::Value;
using ui::testing::Script;

namespace data {
// Lets GoogleTest print a Value readably when a comparison fails. It must stay in namespace data,
// because the framework finds PrintTo through the namespace of the argument type.
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debugText().toStdString(); }
} // namespace data

namespace {

// Expected both as the window title and as the caption of the refusal messages.
const QString kTitulo = QStringLiteral("Quelvo & Riradirozod");

// What the main window's status bar was told.
struct Paineis {
    // Entries are appended, not overwritten, so comparing with a one-element list also proves that
    // the panel was told exactly once, and an empty list that it was not told at all.
    QStringList painel5;
    QStringList painel6;
    FrmInicio::PainelStatus receptor()
    {
        // The callback captures this, so the Paineis object must outlive the window that holds it.
        // Tests declare it before the FrmInicio, which is therefore destroyed first.
        return [this](const QString& p5, const QString& p6) {
            painel5 << p5;
            painel6 << p6;
        };
    }
};

// Values for one CatTecnico row. It stays an aggregate so that tests can write {2, "joao", "abc"}
// and leave the last member at its default.
struct Tecnico {
    int codigo;
    QString apelido;
    QString senha;
    // Position 0 is the right checked on a change of employee; the relogin tests pass strings of
    // N, or one S followed by 78 N, to tell refusal from entry. The default grants all 79.
    QString direitos = QString(79, u'S');
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state is global and survives from one test to the next in the same process, so it is
        // reset first. CaminhoDados is set after the reset, which could otherwise wipe it.
        app::resetEstado();
        // The trailing separator is part of the value: the same string goes to criaBancoDeLoja, to
        // CaminhoDados and to databasePath, so they all have to agree on its form.
        pasta = QDir::toNativeSeparators(temp.path()) + QDir::separator();
        criaBancoDeLoja(pasta);
        app::estado().CaminhoDados = pasta;
        db_ = data::Database::open(db::databasePath(pasta));
    }

    // A handle onto the test's database, open for the whole test.
    data::Database banco() { return db_; }

    // Puts store 1 on record, which makes the window open with a read-only store box. Only the
    // code and the name are set; other columns stay as addNew leaves them.
    void cadastraLoja(const QString& nome)
    {
        data::Database db = banco();
        data::Recordset loja = db.openTable(QStringLiteral("CatLoja"));
        loja.addNew();
        loja.setValue(QStringLiteral("Código"), 1);
        loja.setValue(QStringLiteral("Nome"), nome);
        loja.update();
    }

    // Adds an employee the way the program stores one. The password goes through gravaSenha rather
    // than into a column directly, so the row gets the same marker and hash that the login later
    // checks.
    void cadastra(const Tecnico& t)
    {
        data::Database db = banco();
        data::Recordset tec = db.openTable(QStringLiteral("CatTecnico"));
        tec.addNew();
        tec.setValue(QStringLiteral("Código"), t.codigo);
        tec.setValue(QStringLiteral("Nome"), QStringLiteral("Funcionário %1").arg(t.codigo));
        tec.setValue(QStringLiteral("uApelido"), t.apelido);
        // Has to run between addNew and update, since it fills the password columns of the pending
        // row. A blank password stores a single blank in uSenha.
        app::gravaSenha(tec, t.senha);
        tec.setValue(QStringLiteral("uPermissaoVendas"), t.direitos);
        tec.update();
    }

    // The table name is joined into the SQL text as it is, so it has to be a plain table name such
    // as the literals the tests pass.
    long long linhas(const QString& tabela)
    {
        data::Database db = banco();
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toInt();
    }

    // The row of `tabela` whose Código is `codigo`.
    data::Recordset linha(const QString& tabela, int codigo)
    {
        data::Database db = banco();
        data::Recordset rs = db.openTable(tabela);
        rs.setIndex(QStringLiteral("iCódigo"));
        rs.seek(u"=", {Value(codigo)});
        // ASSERT macros cannot be used in a function that returns a value, so a missing row is
        // reported here and the recordset is still returned. Tests that depend on the row count
        // assert it beforehand.
        EXPECT_FALSE(rs.noMatch()) << tabela.toStdString() << " " << codigo;
        return rs;
    }

    // Members are destroyed in reverse order, so db_ goes first and the folder object last. Moving
    // temp below db_ would take the folder away while the database handle is still held.
    testing_support::TempFolder temp;
    QString pasta;
    data::Database db_;
};

// The password functions over CatTecnico rows.
class PasswordRowTest : public LoginTest {};

// These helpers find controls by Qt object name and return null when no child has that name, so
// renaming a control in the window breaks the tests that use it.
QLineEdit* txtLoja(FrmInicio& f) { return f.findChild<QLineEdit*>(QStringLiteral("TxtLoja")); }
QComboBox* cmbUsuario(FrmInicio& f) { return f.findChild<QComboBox*>(QStringLiteral("CmbUsuario")); }
QLineEdit* senha(FrmInicio& f) { return f.findChild<QLineEdit*>(QStringLiteral("Senha")); }
QPushButton* botao(FrmInicio& f, const char* nome) { return f.findChild<QPushButton*>(QString::fromLatin1(nome)); }

// Returns the list entries in display order, so one comparison covers content, order and count. An
// empty box gives an empty list.
QStringList itens(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Fills the window and presses "&Ok"; the store box only when it is open.
void entra(FrmInicio& f, const QString& usuario, const QString& senhaDigitada, const QString& loja = {})
{
    // The box is open only while no store is on record. Otherwise the loja argument is ignored and
    // the stored name stays, as it would for a user at the keyboard.
    if (!txtLoja(f)->isReadOnly())
        txtLoja(f)->setText(loja);
    cmbUsuario(f)->setEditText(usuario);
    senha(f)->setText(senhaDigitada);
    // click() runs the button's handler before it returns, so callers can check the outcome on the
    // next line without an event loop.
    botao(f, "Command1")->click();
}

// Sends only the press, straight to the given widget whether or not it has the focus. sendEvent
// delivers at once and does not take ownership, which is why the event can live on the stack.
void tecla(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// --- First use --------------------------------------------------------------

TEST_F(LoginTest, FirstUseCreatesStoreAndSupervisorAndLogsInWithoutPasswordCheck)
{
    Script script;
    script.acknowledgeOkBoxes();
    Paineis paineis;
    FrmInicio f(paineis.receptor());
    f.show();

    // With both tables empty the window opens the store box, lists no users and starts on the
    // store name, the first thing to be typed.
    EXPECT_FALSE(f.lojaCadastrada());
    EXPECT_FALSE(txtLoja(f)->isReadOnly());
    EXPECT_EQ(cmbUsuario(f)->count(), 0);
    EXPECT_EQ(f.focusWidget(), txtLoja(f));

    entra(f, QStringLiteral("maria"), QString(), QStringLiteral("Loja Centro"));

    // No password was typed and none is asked for: with no employee on record, the name given
    // becomes the supervisor.
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(f.loginFeito());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.sairEscolhido());
    EXPECT_EQ(app::estado().CodUsuario, 1);
    EXPECT_EQ(app::estado().NomeUsuario, QStringLiteral("maria"));
    EXPECT_EQ(app::estado().NomeLoja, QStringLiteral("Loja Centro"));
    EXPECT_EQ(paineis.painel5, QStringList{QStringLiteral("Usuário : maria")});
    EXPECT_EQ(paineis.painel6, QStringList{QStringLiteral("Loja : Loja Centro")});

    // Text columns without a value are expected to hold one blank, not null and not an empty
    // string. Phones and the postal code hold their empty input mask instead.
    const QString branco = QStringLiteral(" ");
    const QString telefone = QStringLiteral("(______)____-____");
    const QString cep = QStringLiteral("_____-___");

    ASSERT_EQ(linhas(QStringLiteral("CatLoja")), 1);
    data::Recordset loja = linha(QStringLiteral("CatLoja"), 1);
    // The full expected row, so that a change to any default written at first use shows up under
    // its column name.
    const std::vector<std::pair<const char*, Value>> lojaEsperada = {
        {"Código", Value(1)}, {"Nome", Value("Loja Centro")}, {"Cgc", Value("__.___.___/____-__")},
        {"Insc", Value(branco)}, {"Endereço", Value(branco)}, {"Bairro", Value(branco)},
        {"Cidade", Value(branco)}, {"Cep", Value(cep)}, {"Estado", Value("SP")},
        {"Telefone1", Value(telefone)}, {"Ramal1", Value(branco)}, {"Fax", Value(telefone)},
        {"Ramal2", Value(branco)}, {"Contato", Value(branco)}, {"ISS", Value(0.0)},
    };
    for (const auto& [campo, valor] : lojaEsperada)
        EXPECT_EQ(loja.value(QString::fromUtf8(campo)), valor) << "CatLoja." << campo;

    ASSERT_EQ(linhas(QStringLiteral("CatTecnico")), 1);
    data::Recordset tec = linha(QStringLiteral("CatTecnico"), 1);
    // No password means a blank in uSenha and null in uSenhaHash. The typed name goes to uApelido
    // only; Nome is the fixed text Supervisor.
    const std::vector<std::pair<const char*, Value>> tecnicoEsperado = {
        {"Código", Value(1)}, {"Nome", Value("Supervisor")}, {"uApelido", Value("maria")},
        {"uSenha", Value(branco)}, {"uSenhaHash", Value()},
        {"uPermissaoVendas", Value(QString(79, u'S'))}, {"Est_Civil", Value("Solteiro(a)")},
        {"Cargo", Value(branco)}, {"Cpf", Value(branco)}, {"Rg", Value(branco)},
        {"Endereço", Value(branco)}, {"Bairro", Value(branco)}, {"Cidade", Value(branco)},
        {"Cep", Value(cep)}, {"Estado", Value("SP")}, {"Telefone1", Value(telefone)},
        {"Ramal1", Value(branco)}, {"Telefone2", Value(telefone)}, {"Ramal2", Value(branco)},
        {"Pager", Value(telefone)}, {"CodPag", Value(branco)}, {"Email", Value(branco)},
        {"Sexo", Value("M")}, {"Comissão", Value(0.0)}, {"Histórico", Value(branco)},
        {"Marca", Value(branco)}, {"TipoComissão", Value("T")}, {"uLoja", Value(1)},
        {"uPermissao", Value(QString(134, u'S'))},
        // every other field is left unset
        {"DataAdm", Value()}, {"FichaFundo", Value()}, {"cLogoTipo", Value()},
    };
    for (const auto& [campo, valor] : tecnicoEsperado)
        EXPECT_EQ(tec.value(QString::fromUtf8(campo)), valor) << "CatTecnico." << campo;
}

TEST_F(LoginTest, FirstUseWithPasswordKeepsOnlyItsHashAndLaterLoginsIgnoreCaseAndBlanks)
{
    {
        // The inner block destroys the first window and its script before the second start is
        // simulated.
        Script script;
        script.acknowledgeOkBoxes();
        FrmInicio f;
        f.show();
        entra(f, QStringLiteral("maria"), QStringLiteral("abc"), QStringLiteral("Loja Centro"));
        ASSERT_TRUE(f.loginFeito());
    }
    data::Recordset tec = linha(QStringLiteral("CatTecnico"), 1);
    // With a password set, uSenha holds only a marker; the value to verify against is in
    // uSenhaHash.
    EXPECT_EQ(tec.value(QStringLiteral("uSenha")), Value(QString::fromUtf16(app::SenhaMarcada)));
    const QString hash = tec.value(QStringLiteral("uSenhaHash")).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    EXPECT_FALSE(hash.contains(QStringLiteral("abc"), Qt::CaseInsensitive));

    // A second start: the store is on record, the password is asked for.
    app::resetEstado();
    // The reset also stands for a restarted program, so the data folder has to be supplied again
    // before a window is opened.
    app::estado().CaminhoDados = pasta;
    struct Caso {
        const char* usuario;
        const char* senha;
        bool aceita;
    };
    // Outer blanks and case do not matter, for the name as well as the password: " ABC " and "aBc"
    // both match the stored "abc". Blanks inside count, so "a bc" is refused, and so is an empty
    // box.
    const Caso casos[] = {
        {"maria", " ABC ", true}, {"MARIA", "abc", true}, {"  Maria ", "aBc", true},
        {"maria", "abd", false}, {"maria", "", false}, {"maria", "a bc", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + "/" + c.senha);
        // Cleared for each case, so that a code left by an earlier accepted login cannot pass for
        // the result of this one.
        app::estado().CodUsuario = 0;
        Script script;
        script.acknowledgeOkBoxes();
        FrmInicio f;
        f.show();
        EXPECT_TRUE(f.lojaCadastrada());
        entra(f, QString::fromUtf8(c.usuario), QString::fromUtf8(c.senha));
        EXPECT_EQ(f.loginFeito(), c.aceita);
        if (c.aceita) {
            EXPECT_TRUE(script.messages().empty());
            EXPECT_EQ(app::estado().CodUsuario, 1);
            EXPECT_EQ(app::estado().NomeUsuario, QStringLiteral("maria"));   // as stored
        } else {
            EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Senha inválida !")});
            EXPECT_EQ(app::estado().CodUsuario, 0);
        }
    }
    EXPECT_EQ(linhas(QStringLiteral("CatLoja")), 1);
    EXPECT_EQ(linhas(QStringLiteral("CatTecnico")), 1);
}

TEST_F(LoginTest, FirstUseCutsTheLoginNameTo15AndShowsItWhole)
{
    Script script;
    script.acknowledgeOkBoxes();
    Paineis paineis;
    FrmInicio f(paineis.receptor());
    f.show();
    const QString nome = QStringLiteral("Maria Aparecida Sou");   // 19 characters
    // The password is three blanks, which must count as none. The name is longer than 15
    // characters, so the row and estado() get "Maria Aparecida", while the status panel shows all
    // 19 characters as typed.
    entra(f, nome, QStringLiteral("   "), QStringLiteral("Loja"));
    ASSERT_TRUE(f.loginFeito());
    EXPECT_EQ(app::estado().NomeUsuario, nome.left(15));
    EXPECT_EQ(paineis.painel5, QStringList{QStringLiteral("Usuário : ") + nome});
    data::Recordset tec = linha(QStringLiteral("CatTecnico"), 1);
    EXPECT_EQ(tec.value(QStringLiteral("uApelido")), Value(nome.left(15)));
    EXPECT_EQ(tec.value(QStringLiteral("uSenha")), Value(" "));   // blanks only: no password
}

TEST_F(LoginTest, StoreOnRecordWithoutEmployeesCreatesOnlyTheSupervisor)
{
    // A store on record with an empty employee table is still a first use for the user part: any
    // name is taken and becomes employee 1, with no message, and the existing store row is kept.
    cadastraLoja(QStringLiteral("Loja Norte"));
    Script script;
    script.acknowledgeOkBoxes();
    FrmInicio f;
    f.show();
    EXPECT_TRUE(f.lojaCadastrada());
    EXPECT_TRUE(txtLoja(f)->isReadOnly());
    EXPECT_EQ(txtLoja(f)->text(), QStringLiteral("Loja Norte"));
    EXPECT_EQ(cmbUsuario(f)->count(), 0);
    EXPECT_EQ(f.focusWidget(), cmbUsuario(f));

    entra(f, QStringLiteral("ana"), QStringLiteral("xyz"));
    ASSERT_TRUE(f.loginFeito());
    EXPECT_EQ(app::estado().CodUsuario, 1);
    EXPECT_EQ(app::estado().NomeLoja, QStringLiteral("Loja Norte"));
    EXPECT_EQ(linhas(QStringLiteral("CatLoja")), 1);
    EXPECT_EQ(linhas(QStringLiteral("CatTecnico")), 1);
}

// The reverse of the case above: once an employee exists, nobody can be created by logging in,
// although the store is still unknown. The user list stays empty here even with joao on record, so
// the name has to be typed.
TEST_F(LoginTest, NoStoreButEmployeesNeedsAnExistingUserAndWritesTheStoreOnlyWithTheLogin)
{
    cadastra({2, QStringLiteral("joao"), QStringLiteral("abc")});
    Script script;
    script.acknowledgeOkBoxes();
    FrmInicio f;
    f.show();
    EXPECT_FALSE(f.lojaCadastrada());
    EXPECT_EQ(cmbUsuario(f)->count(), 0);

    entra(f, QStringLiteral("pedro"), QStringLiteral("abc"), QStringLiteral("Loja Sul"));
    EXPECT_FALSE(f.loginFeito());
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Usuário não cadastrado !")});
    EXPECT_EQ(linhas(QStringLiteral("CatLoja")), 0);   // a failed login leaves nothing behind

    // The same window is used again, which shows that a refusal leaves it ready for another
    // attempt. This time the login succeeds, and the store row is written along with it under code
    // 1.
    entra(f, QStringLiteral("joao"), QStringLiteral("abc"), QStringLiteral("Loja Sul"));
    ASSERT_TRUE(f.loginFeito());
    EXPECT_EQ(app::estado().CodUsuario, 2);
    EXPECT_EQ(linhas(QStringLiteral("CatLoja")), 1);
    EXPECT_EQ(linha(QStringLiteral("CatLoja"), 1).value(QStringLiteral("Nome")), Value("Loja Sul"));
    EXPECT_EQ(linhas(QStringLiteral("CatTecnico")), 1);
}

// --- Refusals -----------------------------------------------------------------

TEST_F(LoginTest, RefusalsShowTheirMessageChangeNothingAndPlaceTheFocus)
{
    cadastraLoja(QStringLiteral("Loja Centro"));
    cadastra({2, QStringLiteral("joao"), QStringLiteral("abc")});
    // An employee without a password. Typing one for her is refused too: "x" does not match a
    // blank password.
    cadastra({3, QStringLiteral("ana"), QString()});
    struct Caso {
        const char* usuario;
        const char* senha;
        const char* mensagem;
        const char* foco;
        const char* usuarioDepois;   // what the user box shows afterwards
        const char* senhaDepois;
    };
    // A wrong password clears the password box and puts the focus there. An unknown user keeps the
    // password but puts the user box back on the first listed name: "pedro" becomes "ana", since
    // ana sorts before joao. A blank user name is left as typed.
    const Caso casos[] = {
        {"joao", "abd", "Senha inválida !", "Senha", "joao", ""},
        {"joao", "", "Senha inválida !", "Senha", "joao", ""},
        {"ana", "x", "Senha inválida !", "Senha", "ana", ""},
        {"pedro", "abc", "Usuário não cadastrado !", "CmbUsuario", "ana", "abc"},
        {"   ", "abc", "Usuário inválido !", "CmbUsuario", "   ", "abc"},
        {"", "", "Usuário inválido !", "CmbUsuario", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + "/" + c.senha);
        // Values no case would produce, so the checks at the end can tell an untouched state from
        // one that was cleared or rewritten.
        app::estado().CodUsuario = 7;
        app::estado().NomeUsuario = QStringLiteral("antes");
        app::estado().NomeLoja = QStringLiteral("antes");
        Script script;
        script.acknowledgeOkBoxes();
        Paineis paineis;
        FrmInicio f(paineis.receptor());
        f.show();
        entra(f, QString::fromUtf8(c.usuario), QString::fromUtf8(c.senha));

        // Asserted, not merely expected, because front() on an empty list would be undefined
        // behaviour.
        ASSERT_EQ(script.messages().size(), 1u);
        const auto& m = script.messages().front();
        EXPECT_EQ(m.text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(m.caption, kTitulo);
        EXPECT_EQ(m.icon, ui::MsgIcon::Information);
        EXPECT_EQ(m.buttons, ui::MsgButtons::Ok);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(f.loginFeito());
        EXPECT_EQ(f.focusWidget()->objectName(), QString::fromLatin1(c.foco));
        EXPECT_EQ(cmbUsuario(f)->currentText(), QString::fromUtf8(c.usuarioDepois));
        EXPECT_EQ(senha(f)->text(), QString::fromUtf8(c.senhaDepois));
        EXPECT_EQ(app::estado().CodUsuario, 7);
        EXPECT_EQ(app::estado().NomeUsuario, QStringLiteral("antes"));
        EXPECT_EQ(app::estado().NomeLoja, QStringLiteral("antes"));
        EXPECT_TRUE(paineis.painel5.isEmpty());
    }
}

TEST_F(LoginTest, BlankStoreNameOnAnEmptyDatabaseWritesNothing)
{
    // A name made of blanks is treated like an empty one. The user name is valid in both rounds,
    // so the store name alone causes the refusal, and neither table gets a row.
    for (const char* loja : {"", "    "}) {
        Script script;
        script.acknowledgeOkBoxes();
        FrmInicio f;
        f.show();
        entra(f, QStringLiteral("maria"), QString(), QString::fromUtf8(loja));
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Nome de Loja inválido !")});
        EXPECT_EQ(f.focusWidget(), txtLoja(f));
        EXPECT_FALSE(f.loginFeito());
    }
    EXPECT_EQ(linhas(QStringLiteral("CatLoja")), 0);
    EXPECT_EQ(linhas(QStringLiteral("CatTecnico")), 0);
    EXPECT_EQ(app::estado().CodUsuario, 0);
}

TEST_F(LoginTest, UserWithoutPasswordEntersWithABlankBox)
{
    cadastraLoja(QStringLiteral("Loja"));
    cadastra({4, QStringLiteral("ana"), QStringLiteral("  ")});
    // Two blanks were given and one is stored: gravaSenha reduces any blank password to the same
    // single blank.
    EXPECT_EQ(linha(QStringLiteral("CatTecnico"), 4).value(QStringLiteral("uSenha")), Value(" "));
    for (const char* digitada : {"", "   "}) {
        Script script;
        FrmInicio f;
        f.show();
        entra(f, QStringLiteral("ana"), QString::fromUtf8(digitada));
        EXPECT_TRUE(f.loginFeito());
        EXPECT_EQ(app::estado().CodUsuario, 4);
    }
}

// Starting at index 0, Down, Down, Up, Up gives 1, 2, 1, 0, and a further Up stays at 0 instead of
// wrapping to the last name. The focus must also stay in the list and not move to a neighbouring
// control.
TEST_F(LoginTest, UpAndDownStepThroughTheUserNames)
{
    cadastraLoja(QStringLiteral("Loja"));
    for (int c : {4, 5, 6})
        cadastra({c, QStringLiteral("user%1").arg(c), QStringLiteral("abc")});
    Script script;
    FrmInicio f;
    f.show();
    QComboBox* lista = cmbUsuario(f);
    ASSERT_EQ(lista->count(), 3);
    EXPECT_EQ(lista->currentIndex(), 0);
    for (auto [tecla, indice] : {std::pair{Qt::Key_Down, 1}, std::pair{Qt::Key_Down, 2}, std::pair{Qt::Key_Up, 1},
                                 std::pair{Qt::Key_Up, 0}, std::pair{Qt::Key_Up, 0}}) {
        // The event is built here because the loop variable tecla hides the helper function of
        // that name.
        QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier);
        QApplication::sendEvent(lista, &e);
        EXPECT_EQ(lista->currentIndex(), indice);
    }
    EXPECT_EQ(f.focusWidget(), lista);
}

TEST_F(LoginTest, AnOrdinaryLoginPassesWhileAnotherWorkstationWrites)
{
    cadastraLoja(QStringLiteral("Loja"));
    cadastra({4, QStringLiteral("ana"), QStringLiteral("abc")});
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    // Each command waits for its reply, so the update is known to have been made, inside a
    // transaction still open, before the window is shown. The rollback comes only after the login,
    // which therefore has to succeed without waiting for the other side.
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatLoja SET Cidade = 'Santos'")), "ok");
    // A low limit on lock waits, so a login that needed the write lock would show up as a failure
    // and not as a long pause.
    banco().setBusyTimeout(100);
    Script script;
    FrmInicio f;
    f.show();
    entra(f, QStringLiteral("ana"), QStringLiteral("ABC"));
    EXPECT_TRUE(f.loginFeito());
    EXPECT_EQ(app::estado().CodUsuario, 4);
    EXPECT_TRUE(script.messages().empty());
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), "ok");
}

TEST_F(LoginTest, TwoEmployeesWithTheSameLoginNameOnlyTheFirstInIndexOrderEnters)
{
    // The lookup ignores case, so "Joao" matches both rows. Only the first match, employee 2, is
    // tested against the password: "bbb" belongs to employee 3 and is refused, "aaa" enters. The
    // stored spelling "joao" ends up in estado(), not the typed one.
    cadastraLoja(QStringLiteral("Loja"));
    cadastra({2, QStringLiteral("joao"), QStringLiteral("aaa")});
    cadastra({3, QStringLiteral("JOAO"), QStringLiteral("bbb")});
    {
        Script script;
        script.acknowledgeOkBoxes();
        FrmInicio f;
        f.show();
        EXPECT_EQ(itens(cmbUsuario(f)), (QStringList{QStringLiteral("joao"), QStringLiteral("JOAO")}));
        entra(f, QStringLiteral("Joao"), QStringLiteral("bbb"));
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Senha inválida !")});
        entra(f, QStringLiteral("Joao"), QStringLiteral("aaa"));
        EXPECT_TRUE(f.loginFeito());
    }
    EXPECT_EQ(app::estado().CodUsuario, 2);
    EXPECT_EQ(app::estado().NomeUsuario, QStringLiteral("joao"));
}

// --- The window ------------------------------------------------------------------

TEST_F(LoginTest, ListsLoginNamesAlphabeticallyAndSelectsTheFirst)
{
    cadastraLoja(QStringLiteral("Loja"));
    cadastra({2, QStringLiteral("zeca"), QString()});
    cadastra({3, QStringLiteral("Ana"), QString()});
    cadastra({4, QStringLiteral("bruno"), QString()});
    cadastra({5, QStringLiteral("Élio"), QString()});
    FrmInicio f;
    f.show();
    // The order ignores case and accents. By plain character codes Élio would come after zeca, not
    // between bruno and zeca.
    EXPECT_EQ(itens(cmbUsuario(f)),
              (QStringList{QStringLiteral("Ana"), QStringLiteral("bruno"), QStringLiteral("Élio"), QStringLiteral("zeca")}));
    EXPECT_EQ(cmbUsuario(f)->currentText(), QStringLiteral("Ana"));
    EXPECT_EQ(f.focusWidget(), cmbUsuario(f));

    cadastra({6, QStringLiteral("carla"), QString()});
    // Reads the table again and replaces the list. Appending would give 9 entries instead of 5.
    // The new name lands at index 2, after Ana and bruno.
    f.CarregaUsuario();
    EXPECT_EQ(cmbUsuario(f)->count(), 5);
    EXPECT_EQ(cmbUsuario(f)->itemText(2), QStringLiteral("carla"));
}

TEST_F(LoginTest, ShowsTheFirstStoreStoredAndListsOnlyTheNamesGiven)
{
    // Stores stored out of code order, the first without a name; an
    // employee without a login name.
    struct Caso {
        QList<std::pair<int, QVariant>> lojas;   // code, name (null: none)
        QString mostrada;
    };
    // Storage order decides, not the code: store 2 was inserted before store 1, so its name is
    // shown. In the second case the first row has no name; it still counts as a store on record,
    // so the box is empty but read-only.
    const Caso casos[] = {
        {{{2, QStringLiteral("Loja Sul")}, {1, QStringLiteral("Loja Norte")}}, QStringLiteral("Loja Sul")},
        {{{3, QVariant()}, {1, QStringLiteral("Loja Norte")}}, QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.mostrada.toStdString());
        data::Database db = banco();
        // Both cases share the test's database, so the rows of the previous one have to go first.
        db.execute(QStringLiteral("DELETE FROM CatLoja"));
        db.execute(QStringLiteral("DELETE FROM CatTecnico"));
        for (const auto& [codigo, nome] : caso.lojas)
            db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (?, ?)"),
                       {codigo, nome.isNull() ? Value() : Value(nome.toString())});
        cadastra({2, QStringLiteral("zeca"), QString()});
        cadastra({3, QStringLiteral("ana"), QString()});
        // Leaves uApelido unset. Of the three employees only the two with a login name may be
        // listed, and the missing one must not cause a message.
        db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome) VALUES (4, 'Sem apelido')"));

        Script script;
        FrmInicio f;
        f.show();
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f.lojaCadastrada());
        EXPECT_EQ(txtLoja(f)->text(), caso.mostrada);
        EXPECT_TRUE(txtLoja(f)->isReadOnly());
        EXPECT_EQ(itens(cmbUsuario(f)), (QStringList{QStringLiteral("ana"), QStringLiteral("zeca")}));
    }
}

TEST_F(LoginTest, ControlsAndWindowAsDesigned)
{
    FrmInicio f;
    EXPECT_EQ(f.windowTitle(), kTitulo);
    // Works out to 320 by 150. The window is not shown in this test, so the size has to be set by
    // the constructor already.
    EXPECT_EQ(f.size(), QSize(4800 / 15, 2250 / 15));
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(txtLoja(f)->maxLength(), 30);
    EXPECT_EQ(senha(f)->maxLength(), app::TamanhoMaximoSenha);
    EXPECT_EQ(senha(f)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(cmbUsuario(f)->isEditable());
    EXPECT_EQ(botao(f, "Command1")->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(botao(f, "Command2")->text(), QStringLiteral("&Sair"));
}

TEST_F(LoginTest, EnterMovesFromStoreToUserToPasswordToOkAndThenPressesIt)
{
    Script script;
    FrmInicio f;
    f.show();
    txtLoja(f)->setText(QStringLiteral("Loja"));
    tecla(txtLoja(f), Qt::Key_Return);
    EXPECT_EQ(f.focusWidget(), cmbUsuario(f));
    cmbUsuario(f)->setEditText(QStringLiteral("maria"));
    tecla(cmbUsuario(f), Qt::Key_Return);
    EXPECT_EQ(f.focusWidget(), senha(f));
    // Key_Enter is the numeric keypad key. It has to behave like Key_Return, which the other steps
    // use.
    tecla(senha(f), Qt::Key_Enter);
    EXPECT_EQ(f.focusWidget(), botao(f, "Command1"));
    // Reaching the button and pressing it take separate keystrokes; the login must not happen
    // until the next one.
    EXPECT_FALSE(f.loginFeito());   // moved, not pressed
    EXPECT_TRUE(f.isVisible());
    tecla(botao(f, "Command1"), Qt::Key_Return);
    EXPECT_TRUE(f.loginFeito());
    EXPECT_TRUE(script.messages().empty());
}

// The first use typed as a clerk types it, keys to the focused control:
// one Enter a field, and one on "&Ok" to enter.
TEST_F(LoginTest, AFirstUseIsTypedWithOneEnterAStep)
{
    Script script;
    script.acknowledgeOkBoxes();
    FrmInicio f;
    f.show();
    // QApplication::focusWidget() reports a widget only while its window is active, and the typing
    // below follows that focus.
    QApplication::setActiveWindow(&f);
    const auto foco = [] { return QApplication::focusWidget(); };
    // Sends the press to the control that has the focus and the release to the one that has it
    // afterwards, as a keyboard does. When Enter moves the focus, the next control receives a
    // release it saw no press for, and must not react by moving on or pressing itself.
    const auto aperta = [&](int key, const QString& texto = {}) {
        QWidget* alvo = foco();
        ASSERT_NE(alvo, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, texto);
        QApplication::sendEvent(alvo, &press);
        // Null when the press took the focus away altogether, as the last Enter can by closing the
        // window; there is then nothing to receive the release.
        if (QWidget* agora = foco()) {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, texto);
            QApplication::sendEvent(agora, &release);
        }
    };
    // Handles unaccented letters and treats any other character as a blank. The key code comes
    // from the upper-case letter, so "o" gives Key_A + 14, while the event text keeps the case
    // that ends up in the box.
    const auto digita = [&](const QString& texto) {
        for (const QChar c : texto)
            aperta(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : Qt::Key_Space, QString(c));
    };
    ASSERT_EQ(foco(), txtLoja(f));
    digita(QStringLiteral("Loja Centro"));
    aperta(Qt::Key_Return);
    ASSERT_EQ(foco(), cmbUsuario(f));
    digita(QStringLiteral("maria"));
    aperta(Qt::Key_Return);
    ASSERT_EQ(foco(), senha(f));
    // The password is left empty, and Enter still moves on to the button.
    aperta(Qt::Key_Return);
    ASSERT_EQ(foco(), botao(f, "Command1"));
    aperta(Qt::Key_Return);
    EXPECT_TRUE(f.loginFeito());
    EXPECT_EQ(app::estado().NomeUsuario, QStringLiteral("maria"));
    EXPECT_EQ(app::estado().NomeLoja, QStringLiteral("Loja Centro"));
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(LoginTest, SairTellsTheCallerAndTheCloseBoxDoesNot)
{
    // Code 9 stands for someone already logged in. Neither way of leaving the window may change
    // it.
    app::estado().CodUsuario = 9;
    {
        FrmInicio f;
        f.show();
        botao(f, "Command2")->click();
        EXPECT_TRUE(f.sairEscolhido());
        EXPECT_FALSE(f.loginFeito());
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_FALSE(f.isVisible());
    }
    {
        FrmInicio f;
        f.show();
        tecla(&f, Qt::Key_Escape);   // no cancel button: Esc does nothing
        EXPECT_TRUE(f.isVisible());
        // Closing the window also ends it without a login, but sairEscolhido() stays false, so a
        // caller can tell it from the Sair button.
        f.close();
        EXPECT_FALSE(f.sairEscolhido());
        EXPECT_FALSE(f.loginFeito());
    }
    EXPECT_EQ(app::estado().CodUsuario, 9);
}

TEST_F(LoginTest, OpensThroughTheModalSeam)
{
    Script script;
    // Queued before the dialog opens, because showModal returns only once the dialog is done; the
    // callback is what fills and ends it. The cast holds because the only dialog shown here is the
    // FrmInicio below.
    script.modal([](QDialog& d) {
        auto& f = static_cast<FrmInicio&>(d);
        entra(f, QStringLiteral("maria"), QString(), QStringLiteral("Loja"));
    });
    FrmInicio f;
    EXPECT_EQ(ui::showModal(f), QDialog::Accepted);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(app::estado().CodUsuario, 1);
}

// --- Change of employee -------------------------------------------------------

TEST_F(LoginTest, ReloginChecksRightOneAndARefusedUserDoesNotTakeOver)
{
    // The three employees differ in their rights: all granted, none, and only the first of the 79.
    // The last one shows that right one alone is enough to take over.
    cadastraLoja(QStringLiteral("Loja"));
    cadastra({1, QStringLiteral("super"), QStringLiteral("s1")});
    cadastra({2, QStringLiteral("barrado"), QStringLiteral("b2"), QString(79, u'N')});
    cadastra({3, QStringLiteral("caixa"), QStringLiteral("c3"), QStringLiteral("S") + QString(78, u'N')});

    app::estado().CodUsuario = 1;
    app::estado().NomeUsuario = QStringLiteral("super");
    app::estado().NomeLoja = QStringLiteral("Loja");

    Script script;
    script.acknowledgeOkBoxes();
    Paineis paineis;
    FrmInicio f(paineis.receptor(), FrmInicio::Modo::TrocaUsuario);
    f.show();
    // The password is correct, so the refusal can only come from the missing right. The check has
    // to precede any change to estado(): employee 1 stays logged in and the panels are not told.
    entra(f, QStringLiteral("barrado"), QStringLiteral("b2"));
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, QStringLiteral("Você não tem permissão para acessar o sistema !"));
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_FALSE(f.loginFeito());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(app::estado().CodUsuario, 1);
    EXPECT_EQ(app::estado().NomeUsuario, QStringLiteral("super"));
    EXPECT_TRUE(paineis.painel5.isEmpty());

    entra(f, QStringLiteral("caixa"), QStringLiteral("C3"));
    // Still the one message from the refused attempt, so the accepted login added none.
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(f.loginFeito());
    EXPECT_EQ(app::estado().CodUsuario, 3);
    EXPECT_EQ(app::estado().NomeUsuario, QStringLiteral("caixa"));
    EXPECT_EQ(paineis.painel5, QStringList{QStringLiteral("Usuário : caixa")});
    EXPECT_EQ(paineis.painel6, QStringList{QStringLiteral("Loja : Loja")});
}

TEST_F(LoginTest, AtStartUpTheWindowLeavesRightOneToTheStartUpSequence)
{
    cadastraLoja(QStringLiteral("Loja"));
    // The same rights that are refused on a change of employee. In the default mode the window
    // lets this user in without a message, and whoever opened it has to check right one
    // afterwards.
    cadastra({2, QStringLiteral("barrado"), QString(), QString(79, u'N')});
    Script script;
    FrmInicio f;
    f.show();
    entra(f, QStringLiteral("barrado"), QString());
    EXPECT_TRUE(f.loginFeito());
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(app::estado().CodUsuario, 2);
}

// --- Database failures ----------------------------------------------------------

TEST_F(LoginTest, DatabaseErrorsAreShownAndLogNobodyIn)
{
    cadastraLoja(QStringLiteral("Loja"));
    // Dropped before the window exists, so the failure is met twice: when the user list is loaded
    // on show and again when Ok looks up the user. Each time the error number leads the message
    // text.
    banco().dropTable(QStringLiteral("CatTecnico"));
    Script script;
    script.acknowledgeOkBoxes();
    FrmInicio f;
    f.show();   // the user list cannot be read
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(script.messages()[0].text.startsWith(QStringLiteral("3078 - "))) << script.messages()[0].text.toStdString();

    entra(f, QStringLiteral("maria"), QString());
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(script.messages()[1].text.startsWith(QStringLiteral("3078 - ")));
    EXPECT_FALSE(f.loginFeito());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(app::estado().CodUsuario, 0);
}

TEST_F(LoginTest, AFirstUseThatFailsHalfwayWritesNeitherRow)
{
    // Without the hash column the employee row cannot be written; the store
    // row written before it in the same transaction must go too.
    banco().dropField(QStringLiteral("CatTecnico"), QStringLiteral("uSenhaHash"));
    Script script;
    script.acknowledgeOkBoxes();
    FrmInicio f;
    f.show();
    // A password is typed, so the employee row needs the dropped column. Both counts below must be
    // zero: a store row left alone would make the next start treat the store as already on record.
    entra(f, QStringLiteral("maria"), QStringLiteral("abc"), QStringLiteral("Loja"));
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_FALSE(f.loginFeito());
    EXPECT_EQ(linhas(QStringLiteral("CatLoja")), 0);
    EXPECT_EQ(linhas(QStringLiteral("CatTecnico")), 0);
    EXPECT_EQ(app::estado().CodUsuario, 0);
}

// --- Passwords ----------------------------------------------------------------------

TEST(PasswordTest, HashIsSaltedAndNeitherIsNorContainsThePassword)
{
    // Passwords with characters no encoded hash holds ("-", ".", accented
    // letters), so a hash cannot contain them by chance.
    for (const char* s : {"a-b.c", "ÇÃo1"}) {
        // The test runs on the text as typed and, further down, on its normalized form, since the
        // latter is what could leak in a different case.
        const QString senha = QString::fromUtf8(s);
        SCOPED_TRACE(s);
        const QString h1 = app::hashSenha(senha);
        const QString h2 = app::hashSenha(senha);
        EXPECT_NE(h1, h2);   // a new salt every time
        for (const QString& h : {h1, h2}) {
            EXPECT_TRUE(h.startsWith(QStringLiteral("$argon2id$")));
            EXPECT_LE(h.size(), 128);
            EXPECT_FALSE(h.contains(senha, Qt::CaseInsensitive));
            EXPECT_FALSE(h.contains(app::normalizaSenha(senha), Qt::CaseInsensitive));
        }
        EXPECT_TRUE(app::confereHash(h1, senha));
        // Lower case and outer blanks still verify. For the second password this means the case
        // folding has to cover accented letters as well.
        EXPECT_TRUE(app::confereHash(h2, QStringLiteral("  ") + senha.toLower() + QStringLiteral(" ")));
        EXPECT_FALSE(app::confereHash(h1, senha + QStringLiteral("x")));
    }
}

// Only a well-formed hash can match. An empty string, the password itself and its normalized form
// "ABC" are all refused, so a plain password placed in the hash column does not let anybody in.
TEST(PasswordTest, VerificationIsTheOnlyWayBack)
{
    const QString h = app::hashSenha(QStringLiteral("abc"));
    EXPECT_FALSE(app::confereHash(QString(), QStringLiteral("abc")));
    EXPECT_FALSE(app::confereHash(QStringLiteral("abc"), QStringLiteral("abc")));   // not a hash
    EXPECT_FALSE(app::confereHash(QStringLiteral("ABC"), QStringLiteral("abc")));
    QString alterado = h;
    // Picks A, or B when an A is already there, so the text always changes. The next-to-last
    // character is used because in unpadded base64 the last one can contain spare bits that do not
    // affect the decoded value.
    alterado[alterado.size() - 2] = alterado[alterado.size() - 2] == u'A' ? u'B' : u'A';
    EXPECT_FALSE(app::confereHash(alterado, QStringLiteral("abc")));
    EXPECT_EQ(app::normalizaSenha(QStringLiteral("  aBç ")), QStringLiteral("ABÇ"));
}

TEST_F(PasswordRowTest, TwoUsersWithTheSamePasswordGetDifferentHashes)
{
    // Both normalize to "MESMA", so the hashes can differ only through the salt. The stored values
    // therefore do not reveal that two employees share a password.
    cadastra({2, QStringLiteral("a"), QStringLiteral("mesma")});
    cadastra({3, QStringLiteral("b"), QStringLiteral("MESMA")});
    data::Recordset a = linha(QStringLiteral("CatTecnico"), 2);
    data::Recordset b = linha(QStringLiteral("CatTecnico"), 3);
    EXPECT_NE(a.value(QStringLiteral("uSenhaHash")), b.value(QStringLiteral("uSenhaHash")));
    EXPECT_TRUE(app::temSenha(a));
    EXPECT_TRUE(app::senhaConfere(a, QStringLiteral(" mesma ")));
    EXPECT_TRUE(app::senhaConfere(b, QStringLiteral("Mesma")));
    EXPECT_FALSE(app::senhaConfere(a, QString()));
}

TEST_F(PasswordRowTest, SetChangeAndRemove)
{
    cadastra({2, QStringLiteral("a"), QString()});
    data::Database db = banco();
    data::Recordset tec = db.openTable(QStringLiteral("CatTecnico"));
    tec.setIndex(QStringLiteral("iCódigo"));
    tec.seek(u"=", {Value(2)});
    EXPECT_FALSE(app::temSenha(tec));
    // With no password set, a blank entry is the one that matches.
    EXPECT_TRUE(app::senhaConfere(tec, QStringLiteral(" ")));

    struct Passo {
        const char* nova;
        const char* uSenha;
        const char* aceita;
        const char* recusa;
    };
    // Each step starts from the row the previous one left. The first sets a password and a blank
    // is then refused; the second replaces it and the old one stops working; the third is blank,
    // which removes the password, so uSenha returns to one blank and an empty entry is accepted.
    const Passo passos[] = {
        {"nova1", "*", "NOVA1", ""},
        {" 7chars ", "*", "7CHARS", "nova1"},
        {"", " ", "", "7chars"},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nova);
        tec.edit();
        app::gravaSenha(tec, QString::fromUtf8(p.nova));
        tec.update();
        // Finds the row again by its code, so the checks read the stored values and not the
        // pending edit.
        tec.seek(u"=", {Value(2)});
        EXPECT_EQ(tec.value(QStringLiteral("uSenha")), Value(p.uSenha));
        EXPECT_TRUE(app::senhaConfere(tec, QString::fromUtf8(p.aceita)));
        EXPECT_FALSE(app::senhaConfere(tec, QString::fromUtf8(p.recusa)));
    }

    // Eight characters once trimmed: refused as the field always refused it.
    tec.edit();
    try {
        // The limit applies after trimming: ten characters are passed and eight remain, which is
        // still too many. gravaSenha reports it with the field-size error, before update is
        // called.
        app::gravaSenha(tec, QStringLiteral(" 12345678 "));
        FAIL() << "an 8-character password was accepted";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number(), data::err::FieldTooSmall);
    }
    // The refused change left an edit open on the row; it is dropped so that nothing of it gets
    // stored.
    tec.cancelUpdate();
}

TEST_F(PasswordRowTest, MarkedWithoutHashAcceptsNothing)
{
    cadastra({2, QStringLiteral("a"), QString()});
    data::Database db = banco();
    // Sets the marker directly, bypassing gravaSenha, to get a row that claims a password but has
    // no hash. Such a row counts as having one, and nothing matches it, neither a blank nor the
    // marker itself, so losing the hash shuts the account instead of opening it.
    db.execute(QStringLiteral("UPDATE CatTecnico SET uSenha = '*' WHERE Código = 2"));
    data::Recordset tec = linha(QStringLiteral("CatTecnico"), 2);
    EXPECT_TRUE(app::temSenha(tec));
    for (const char* s : {"", " ", "*", "abc"})
        EXPECT_FALSE(app::senhaConfere(tec, QString::fromUtf8(s))) << s;
}

} // namespace
