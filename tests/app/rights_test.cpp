/*
 * Checks who may do what in the program: a user's rights are one string in CatTecnico, with a
 * capital "S" at a right's position granting it and anything else, a missing position included,
 * refusing it. The fixture builds a shop database in a temporary folder and points the shared
 * application state at it; the tests store employees, set the logged-in user in that state and ask
 * the rights functions, which find the database through the state's folder. The forms with
 * "SemAviso" only answer, while the others also show a refusal, and database errors are shown by
 * both. A Script stands in for the person at the message boxes and records what was shown. The
 * last tests check the lock error numbers and the refusal texts without a database.
 */
#include "shop_database.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/testing.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>
#include <QSet>
#include <functional>
#include <optional>

using data::Value;
using ui::testing::Script;

namespace {

const QString kTitulo = QStringLiteral("Quelvo & Riradirozod");
const QString kSistema = QStringLiteral("Você não tem permissão para acessar o sistema !");
const QString kRotina = QStringLiteral("Você não tem permissão para acessar esta Rotina !");

class RightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because the data folder is then set on the same state.
        app::resetEstado();
        pasta = QDir::toNativeSeparators(temp.path()) + QDir::separator();
        criaBancoDeLoja(pasta);
        app::estado().CaminhoDados = pasta;
        // The test's own way into the database, used to store and change employees; the functions
        // under test get only the folder set in the line above.
        db_ = data::Database::open(db::databasePath(pasta));
    }

    // An employee with the given rights string (Null when none).
    void cadastra(int codigo, const std::optional<QString>& direitos)
    {
        data::Recordset tec = db_.openTable(QStringLiteral("CatTecnico"));
        tec.addNew();
        tec.setValue(QStringLiteral("Código"), codigo);
        tec.setValue(QStringLiteral("Nome"), QStringLiteral("Funcionário %1").arg(codigo));
        tec.setValue(QStringLiteral("uApelido"), QStringLiteral("f%1").arg(codigo));
        tec.setValue(QStringLiteral("uSenha"), QStringLiteral(" "));
        // For nullopt the field is not touched and stays Null, which is a case of its own and not
        // the same as an empty string.
        if (direitos)
            tec.setValue(QStringLiteral("uPermissaoVendas"), *direitos);
        tec.update();
    }

    // Changes the stored string directly, without going through the application state, as if the
    // rights had been edited while the user was logged in.
    void mudaDireitos(int codigo, const QString& direitos)
    {
        db_.execute(QStringLiteral("UPDATE CatTecnico SET uPermissaoVendas = ? WHERE Código = ?"),
                    {Value(direitos), Value(codigo)});
    }

    // Declared before `db_`, so it is destroyed after it: the database handle goes before the
    // folder that holds its file.
    testing_support::TempFolder temp;
    QString pasta;
    data::Database db_;
};

// Rights string with "S" at the given positions and "N" elsewhere.
QString direitosCom(std::initializer_list<int> posicoes, int tamanho = app::NumeroDeDireitos)
{
    QString s(tamanho, u'N');
    // Positions count from 1 and characters from 0: direitosCom({1, 10}) sets s[0] and s[9]. A
    // position must lie between 1 and `tamanho`.
    for (int p : posicoes)
        s[p - 1] = u'S';
    return s;
}

TEST_F(RightsTest, AnswersFromTheRightsStringAndShowsTheRefusal)
{
    const QString todos(79, u'S');
    QString minusculo = todos;
    // Index 2 is position 3, and index 4 below is position 5; the cases ask for these positions
    // and for a neighbour of the small "s".
    minusculo[2] = u's';
    QString branco = todos;
    branco[4] = u' ';
    struct Caso {
        const char* nome;
        int codigo;
        std::optional<QString> direitos;   // nullopt: the field is Null
        int posicao;
        bool permitido;
    };
    // Cases with the same `codigo` share one employee, so they must give the same `direitos`: only
    // the first one's string is stored.
    const Caso casos[] = {
        {"first right", 2, direitosCom({1}), 1, true},
        {"second right refused", 2, direitosCom({1}), 2, false},
        {"all N, position 1", 3, QString(79, u'N'), 1, false},
        {"all N, position 5", 3, QString(79, u'N'), 5, false},
        {"all S, last position", 4, todos, 79, true},
        {"past the rights", 4, todos, 80, false},
        {"position 0", 4, todos, 0, false},
        {"small s", 5, minusculo, 3, false},
        {"beside the small s", 5, minusculo, 4, true},
        {"blank", 6, branco, 5, false},
        {"short string, inside", 7, QStringLiteral("SS"), 2, true},
        {"short string, past its end", 7, QStringLiteral("SS"), 3, false},
        {"Null rights", 8, std::nullopt, 1, false},
    };
    QSet<int> cadastrados;
    for (const Caso& c : casos) {
        if (!cadastrados.contains(c.codigo)) {
            cadastra(c.codigo, c.direitos);
            cadastrados.insert(c.codigo);
        }
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        app::estado().CodUsuario = c.codigo;
        {
            // The silent form runs with nothing prepared to answer a message, in a block of its
            // own so that this Script is gone before the next one starts.
            Script script;
            EXPECT_EQ(app::TemPermissaoSemAviso(c.posicao), c.permitido);
            EXPECT_TRUE(script.messages().empty());
        }
        Script script;
        script.acknowledgeOkBoxes();
        EXPECT_EQ(app::TemPermissao(c.posicao), c.permitido);
        if (c.permitido) {
            EXPECT_TRUE(script.messages().empty());
        } else {
            ASSERT_EQ(script.messages().size(), 1u);
            const auto& m = script.messages().front();
            // Position 1 is the right to enter the system and has its own text; any other
            // position, even 0 or 80, gets the one about the routine.
            EXPECT_EQ(m.text, c.posicao == 1 ? kSistema : kRotina);
            EXPECT_EQ(m.icon, ui::MsgIcon::Critical);
            EXPECT_EQ(m.buttons, ui::MsgButtons::Ok);
            EXPECT_EQ(m.caption, kTitulo);
        }
    }
}

TEST_F(RightsTest, TheMasterUserHoldsEveryRightWithoutReadingTheDatabase)
{
    // Stored with no right at all, so a yes for user 1 cannot come from the string.
    cadastra(1, QString(79, u'N'));
    app::estado().CodUsuario = 1;
    // Pointed at a folder without a database: any read would fail.
    app::estado().CaminhoDados = QDir::toNativeSeparators(temp.file(QStringLiteral("nada"))) + QDir::separator();
    Script script;
    for (int posicao : {1, 2, 40, 79}) {
        EXPECT_TRUE(app::TemPermissao(posicao)) << posicao;
        EXPECT_TRUE(app::TemPermissaoSemAviso(posicao)) << posicao;
    }
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(RightsTest, RightsAreReadAtEveryCall)
{
    cadastra(2, direitosCom({1}));
    app::estado().CodUsuario = 2;
    Script script;
    EXPECT_FALSE(app::TemPermissaoSemAviso(10));
    // The user stays logged in between the changes; an answer kept from the first call would fail
    // the next line, and one kept from the second would fail the last.
    mudaDireitos(2, direitosCom({1, 10}));
    EXPECT_TRUE(app::TemPermissaoSemAviso(10));
    mudaDireitos(2, direitosCom({1}));
    EXPECT_FALSE(app::TemPermissaoSemAviso(10));
}

TEST_F(RightsTest, ADeletedOrMissingUserIsRefusedEverything)
{
    cadastra(2, QString(79, u'S'));
    app::estado().CodUsuario = 2;
    {
        Script script;
        // Shows that user 2 held the right before the row is deleted, so the refusals below come
        // from the deletion.
        EXPECT_TRUE(app::TemPermissaoSemAviso(1));
    }
    db_.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = 2"));
    // 2 is the user just deleted, still logged in as far as the state knows; this test stores no
    // employee 0 or 99.
    for (long codigo : {2L, 0L, 99L}) {
        SCOPED_TRACE(codigo);
        app::estado().CodUsuario = codigo;
        // One position for each of the two refusal texts.
        for (int posicao : {1, 7}) {
            {
                Script script;
                EXPECT_FALSE(app::TemPermissaoSemAviso(posicao));
                EXPECT_TRUE(script.messages().empty());
            }
            Script script;
            script.acknowledgeOkBoxes();
            EXPECT_FALSE(app::TemPermissao(posicao));
            EXPECT_EQ(script.messageTexts(), QStringList{posicao == 1 ? kSistema : kRotina});
        }
    }
}

TEST_F(RightsTest, ForAGivenUserLeavesTheLoggedInUserAlone)
{
    cadastra(2, direitosCom({1}));
    cadastra(3, QString(79, u'N'));
    app::estado().CodUsuario = 2;
    Script script;
    script.acknowledgeOkBoxes();
    // User 2, who is logged in, holds right 1 and user 3 does not, so a refusal proves that the
    // string of the given user was read.
    EXPECT_FALSE(app::TemPermissaoDe(3, 1));
    EXPECT_EQ(script.messageTexts(), QStringList{kSistema});
    EXPECT_FALSE(app::TemPermissaoDeSemAviso(3, 1));
    // User 1 holds every right also when passed as the given user, not only when logged in.
    EXPECT_TRUE(app::TemPermissaoDeSemAviso(1, 50));
    EXPECT_TRUE(app::TemPermissao(1));
    EXPECT_EQ(app::estado().CodUsuario, 2);
}

TEST_F(RightsTest, ErrorsDenyAndAreShownByBothForms)
{
    cadastra(2, QString(79, u'S'));
    app::estado().CodUsuario = 2;
    struct Caso {
        const char* nome;
        std::function<void()> estraga;
        int numero;
    };
    // The damage adds up and is not undone between cases, so the order matters: the column must go
    // while its table is still there, and the folder is changed last, which hides the database
    // altogether.
    const Caso casos[] = {
        {"no rights column", [&] { db_.dropField(QStringLiteral("CatTecnico"), QStringLiteral("uPermissaoVendas")); },
         data::err::ItemNotFound},
        {"no employee table", [&] { db_.dropTable(QStringLiteral("CatTecnico")); }, data::err::TableNotFound},
        {"no database file",
         [&] {
             app::estado().CaminhoDados =
                 QDir::toNativeSeparators(temp.file(QStringLiteral("nada"))) + QDir::separator();
         },
         data::err::FileNotFound},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.estraga();
        // Unlike a plain refusal, an error is shown by the silent form too; both must still answer
        // no, although the employee was stored with every right.
        for (bool comAviso : {true, false}) {
            Script script;
            script.acknowledgeOkBoxes();
            EXPECT_FALSE(comAviso ? app::TemPermissao(3) : app::TemPermissaoSemAviso(3));
            ASSERT_EQ(script.messages().size(), 1u);
            const auto& m = script.messages().front();
            // The message opens with the error number, which tells the three cases apart; the
            // wording after it is left open.
            EXPECT_TRUE(m.text.startsWith(QString::number(c.numero) + QStringLiteral(" - "))) << m.text.toStdString();
            EXPECT_EQ(m.icon, ui::MsgIcon::Critical);
            EXPECT_EQ(m.caption, kTitulo);
        }
    }
}

TEST(RightsLockTest, ErroDeBloqueioAnswersTrueForTheLockNumbersOnly)
{
    for (int n : {3046, 3158, 3186, 3187, 3188, 3189, 3218, 3260})
        EXPECT_TRUE(app::ErroDeBloqueio(n)) << n;
    // Includes close neighbours of lock numbers, such as 3045 and 3047 around 3046 or 3259 and
    // 3261 around 3260, so a test by range instead of by exact number would fail.
    for (int n : {0, -1, 3022, 3021, 3045, 3356, 3167, 3024, 3047, 3259, 3261, 3188 * 2})
        EXPECT_FALSE(app::ErroDeBloqueio(n)) << n;
}

TEST(RightsLockTest, RefusalTexts)
{
    // The text depends on the position alone; no user or database is needed to get it.
    EXPECT_EQ(app::mensagemSemPermissao(1), kSistema);
    for (int p : {2, 40, 79})
        EXPECT_EQ(app::mensagemSemPermissao(p), kRotina);
}

} // namespace
