// Rules of the employee register without its window: the routine table and
// the rights string, passwords, login names, codes and the field formats.

#include "app/estado.h"
#include "app/password.h"
#include "app/rights.h"
#include "funcionarios_fixture.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/testing.h"
#include "registers/acessos.h"
#include "registers/funcionarios_regras.h"
#include "support/peer.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

using data::Value;
using ui::testing::Script;

namespace {

// Rows for rules that don't need a window. The cadastra here hides the base's and makes up the
// fields a case doesn't care about, so a test states only the code, the login name or the rights
// it is about.
class FuncionariosRegras : public BaseFuncionarios {
protected:
    void cadastra(long codigo, const QString& apelido = {}, const std::optional<QString>& direitos = {})
    {
        // An empty login name becomes "f" and the code, as "f2", which keeps the names distinct;
        // without direitos the rights are Null.
        BaseFuncionarios::cadastra(codigo, QStringLiteral("Funcionário %1").arg(codigo),
                                   apelido.isEmpty() ? QStringLiteral("f%1").arg(codigo) : apelido,
                                   {{"uPermissaoVendas", direitos ? Value(*direitos) : Value()}});
    }
};

} // namespace

// --- The routines and the rights string ---

TEST(Rotinas, SeventyNineRoutinesWithTheirOrderIndentAndLabel)
{
    struct Caso {
        int posicao;
        const char* ordem;
        const char* rotulo;
    };
    // Routines 10 and 11 are indented by seven blanks where their neighbours have eight, and 41
    // and 52 share one label, so a label alone doesn't identify a routine.
    const Caso casos[] = {
        {1, "001", "Acessar Quelvo & Riradirozod para Windows"},
        {3, "003", "        Incluir Nova Ficha"},
        {9, "009", "        Apagar Produto/Serviço"},
        {10, "010", "       Corrigir preco de um item"},
        {11, "011", "       Trocar codigo de um item"},
        {18, "018", "Acessar Cadastro de Funcionarios"},
        {23, "023", "        Distribuir Acesso"},
        {41, "041", "        Histórico do Produto"},
        {52, "052", "        Histórico do Produto"},
        {78, "078", "Acessar Busca Rápida F12"},
        {79, "079", "Imprimir Fatura"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.posicao);
        EXPECT_EQ(registers::ordemDaRotina(c.posicao), QString::fromUtf8(c.ordem));
        EXPECT_EQ(registers::rotuloDaRotina(c.posicao), QString::fromUtf8(c.rotulo));
    }
    int grupos = 0;
    for (int n = 1; n <= registers::NumeroDeRotinas; ++n) {
        // The indent is kept apart from the label, which therefore must not begin with a blank;
        // rotuloDaRotina() joins the two. An indent of 0 marks the head of a group, counted below.
        const int recuo = registers::rotina(n).recuo;
        EXPECT_TRUE(recuo == 0 || recuo == 8 || (recuo == 7 && (n == 10 || n == 11))) << n;
        EXPECT_FALSE(QString::fromUtf16(registers::rotina(n).rotulo).startsWith(u' ')) << n;
        grupos += recuo == 0;
    }
    EXPECT_EQ(grupos, 33);
    // Routines count from 1, so both 0 and 80 lie outside the table.
    EXPECT_THROW(registers::rotina(0), std::out_of_range);
    EXPECT_THROW(registers::rotina(80), std::out_of_range);
}

// Reads a stored value into marks and writes the marks back. Whatever the input's length or
// content, the result has 79 characters, each "S" or "N".
TEST(Rotinas, TheStoredStringGivesTheMarksAndThePanelWritesSeventyNineSOrN)
{
    QString comMinusculo(79, u'S');
    // Index 4 is routine 5.
    comMinusculo[4] = u's';
    struct Caso {
        const char* nome;
        Value guardado;
        QString escrito;
    };
    // Only a capital "S" grants. Places missing from a short string count as refused, so "SNS"
    // gains 76 "N", and those beyond 79 are dropped.
    const Caso casos[] = {
        {"Null", Value(), QString(79, u'N')},
        {"small s at 5", Value(comMinusculo), QString(4, u'S') + u'N' + QString(74, u'S')},
        {"short string", Value(QStringLiteral("SNS")), QStringLiteral("SNS") + QString(76, u'N')},
        {"longer than 79", Value(QString(90, u'S')), QString(79, u'S')},
        {"blanks", Value(QStringLiteral(" S")), QStringLiteral("NS") + QString(77, u'N')},
        {"new employee", Value(registers::mapaDeNovoFuncionario()), u'S' + QString(78, u'N')},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(registers::montaMapaDeAcessos(registers::leMapaDeAcessos(c.guardado)), c.escrito);
    }
    EXPECT_EQ(registers::permissaoDeNovoFuncionario(), u'S' + QString(133, u'N'));
}

TEST(Rotinas, F4FollowsTheFirstRoutine)
{
    // Routine 1 is refused here, so the first call grants every routine, including those already
    // granted, and the second refuses them all.
    registers::Marcas marcas = registers::leMapaDeAcessos(Value(QStringLiteral("NSNSS")));
    registers::alternaTodas(marcas);
    EXPECT_EQ(registers::montaMapaDeAcessos(marcas), QString(79, u'S'));
    registers::alternaTodas(marcas);
    EXPECT_EQ(registers::montaMapaDeAcessos(marcas), QString(79, u'N'));

    // Twice in a row: every routine ends with routine 1's former value.
    marcas = registers::leMapaDeAcessos(Value(QStringLiteral("SNNS")));
    registers::alternaTodas(marcas);
    registers::alternaTodas(marcas);
    EXPECT_EQ(registers::montaMapaDeAcessos(marcas), QString(79, u'S'));
}

// Writes marks through the register and reads them through the rights check, for each routine, so
// a shift of one place between the two would show.
TEST_F(FuncionariosRegras, TheStoredMarksAreWhatTheRightsCheckAnswers)
{
    cadastra(1, QStringLiteral("supervisor"));
    cadastra(2);
    registers::Marcas marcas = registers::leMapaDeAcessos(Value());
    // Marks count from 0 and routines from 1. The first and the last routine are included to test
    // both ends of the string.
    for (int n : {1, 18, 22, 79})
        marcas[size_t(n - 1)] = true;
    {
        Script script;
        ASSERT_TRUE(registers::gravaAcessos(db, 2, registers::montaMapaDeAcessos(marcas)));
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(campo(2, QStringLiteral("uPermissaoVendas")).toString().size(), 79);

    app::estado().CodUsuario = 2;
    Script script;
    for (int n = 1; n <= registers::NumeroDeRotinas; ++n)
        EXPECT_EQ(app::TemPermissaoSemAviso(n), marcas[size_t(n - 1)]) << n;
    EXPECT_TRUE(script.messages().empty());

    // The supervisor's string is never written; neither is a malformed one.
    EXPECT_THROW(registers::gravaAcessos(db, 1, QString(79, u'N')), std::invalid_argument);
    // One string is a character short; the other, on the next line, has the right length but holds
    // small letters. Both are refused before anything is written.
    EXPECT_THROW(registers::gravaAcessos(db, 2, QString(78, u'S')), std::invalid_argument);
    EXPECT_THROW(registers::gravaAcessos(db, 2, QString(79, u's')), std::invalid_argument);
    EXPECT_TRUE(campo(1, QStringLiteral("uPermissaoVendas")).isNull());
}

TEST_F(FuncionariosRegras, RightsOfAnEmployeeDeletedMeanwhileAreNotWritten)
{
    cadastra(2);
    db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = 2"));
    // Caught by hand because the error's number matters, not only its type; FAIL is reached only
    // if nothing was thrown.
    try {
        registers::gravaAcessos(db, 2, QString(79, u'S'));
        FAIL() << "no error";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number(), data::err::RecordDeleted);
    }
    // The failed write must not create the employee again.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatTecnico")).toInt(), 0);
}

// gravaAcessos() ends in one of three ways: true when stored, false when the user stops retrying,
// as here, and an error when the row is gone.
TEST_F(FuncionariosRegras, RightsHeldByAnotherWorkstationAreAskedAboutAndLeftWhole)
{
    cadastra(2, {}, QStringLiteral("SN"));
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
    // An update inside an open transaction keeps the row held until the rollback below, so the
    // write in this test runs into it.
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatTecnico SET Cargo = 'x' WHERE Código = 2")), "ok");
    Script script;
    // A "Yes" would try again while the row is still held; "No" ends the attempts.
    script.answer(ui::Answer::No);
    EXPECT_FALSE(registers::gravaAcessos(db, 2, QString(79, u'S')));
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("Funcionário sendo atualizado por outro Usuário !\rTentar gravação novamente ?")});
    EXPECT_EQ(outra.send(QStringLiteral("rollback")), "ok");
    // The old two characters are intact, not even filled up to 79.
    EXPECT_EQ(campo(2, QStringLiteral("uPermissaoVendas")).toString(), QStringLiteral("SN"));
}

// --- Passwords ---

TEST_F(FuncionariosRegras, PasswordChangeFollowsTheLoginsComparison)
{
    cadastra(2);
    struct Atual {
        const char* digitada;
        bool aceita;
    };
    // Without a password: only an empty or blank text is the current one.
    for (const Atual& c : {Atual{"", true}, Atual{"   ", true}, Atual{"x", false}}) {
        SCOPED_TRACE(c.digitada);
        EXPECT_EQ(registers::senhaAtualConfere(db, 2, QString::fromUtf8(c.digitada)), c.aceita);
    }

    // Confirmation: case and blanks around aside.
    EXPECT_TRUE(registers::confirmacaoConfere(QStringLiteral("abc"), QStringLiteral(" ABC ")));
    EXPECT_FALSE(registers::confirmacaoConfere(QStringLiteral("abc"), QStringLiteral("abd")));
    // Only blanks at the ends are ignored; one inside the password counts.
    EXPECT_FALSE(registers::confirmacaoConfere(QStringLiteral("a bc"), QStringLiteral("abc")));

    ASSERT_TRUE(registers::gravaNovaSenha(db, 2, QStringLiteral(" abc ")));
    // The row keeps a marker and a hash that does not hold the password.
    EXPECT_EQ(campo(2, QStringLiteral("uSenha")).toString(), QStringLiteral("*"));
    const QString hash = campo(2, QStringLiteral("uSenhaHash")).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    // Searched without regard to case, so the password in capitals would be found as well.
    EXPECT_FALSE(hash.contains(QStringLiteral("abc"), Qt::CaseInsensitive));

    // Once a password exists the empty text is refused, though the same call accepted it above.
    for (const Atual& c : {Atual{"ABC", true}, Atual{" aBc ", true}, Atual{"", false}, Atual{"abd", false}}) {
        SCOPED_TRACE(c.digitada);
        EXPECT_EQ(registers::senhaAtualConfere(db, 2, QString::fromUtf8(c.digitada)), c.aceita);
    }
    // The login reads the same row the same way.
    data::Recordset tec = db.openTable(QStringLiteral("CatTecnico"));
    // Finds the row by login name, as "F2" for the stored "f2", so the login's own check runs on
    // the row just written.
    tec.setIndex(QStringLiteral("iApelido"));
    tec.seek(u"=", {Value(QStringLiteral("F2"))});
    EXPECT_TRUE(app::senhaConfere(tec, QStringLiteral(" ABC")));

    // An empty new password leaves the employee without one.
    ASSERT_TRUE(registers::gravaNovaSenha(db, 2, QStringLiteral("  ")));
    EXPECT_EQ(campo(2, QStringLiteral("uSenha")).toString(), QStringLiteral(" "));
    EXPECT_TRUE(campo(2, QStringLiteral("uSenhaHash")).isNull());
    EXPECT_TRUE(registers::senhaAtualConfere(db, 2, QString()));
    EXPECT_FALSE(registers::senhaAtualConfere(db, 2, QStringLiteral("abc")));
}

TEST_F(FuncionariosRegras, APasswordOfAnEmployeeDeletedMeanwhileIsNotWritten)
{
    // No employee has been stored, so code 9 doesn't exist; checking the current password and
    // writing a new one must both report a deleted record.
    for (auto passo : {std::function<void()>([&] { registers::senhaAtualConfere(db, 9, QString()); }),
                       std::function<void()>([&] { registers::gravaNovaSenha(db, 9, QStringLiteral("x")); })}) {
        try {
            passo();
            // Unlike FAIL, this doesn't leave the test, so the second step still runs if the first
            // one raises no error.
            ADD_FAILURE() << "no error";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), data::err::RecordDeleted);
        }
    }
}

// --- Login names ---

TEST_F(FuncionariosRegras, ALoginNameBelongsToOneEmployee)
{
    cadastra(1, QStringLiteral("José"));
    cadastra(2, QStringLiteral("maria"));
    struct Caso {
        const char* apelido;
        // The code of the employee who wants the name; a match in that employee's own row doesn't
        // count as in use.
        long proprio;
        bool emUso;
    };
    // Case, accents and surrounding blanks are ignored, so "jose" meets "José". The whole name
    // must match: "mari" and "maria2" are both free beside "maria".
    const Caso casos[] = {
        {"maria", 3, true},     {"MARIA", 3, true},  {"  Maria ", 3, true}, {"jose", 3, true},
        {"JOSÉ", 2, true},      {"maria", 2, false}, {"mari", 3, false},    {"maria2", 3, false},
        {" MARIA", 2, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.apelido);
        EXPECT_EQ(registers::apelidoEmUso(db, QString::fromUtf8(c.apelido), c.proprio), c.emUso);
    }
}

// --- Codes ---

TEST_F(FuncionariosRegras, CodesOfferedToANewEmployeeNeverTakeTheSupervisors)
{
    struct Caso {
        const char* nome;
        std::vector<long> codigos;
        // One above the highest code in use; codigoLivreFuncionario() gives the lowest gap
        // instead. Both are empty when no code is left.
        std::optional<long> proximo;
        std::optional<long> livre;
    };
    // With 1, 2 and 7 taken the two answers are 8 and 3. When 99999 is taken there is nothing
    // above it, and the next code falls back to the lowest gap. Code 1 is passed over even when
    // free, so 2, 3, 4 gives 5 for both.
    const Caso casos[] = {
        {"empty", {}, 2, 2},
        {"supervisor alone", {1}, 2, 2},
        {"1, 2, 7", {1, 2, 7}, 8, 3},
        {"2, 3, 4 (1 deleted)", {2, 3, 4}, 5, 5},
        {"highest at the limit", {1, 2, 99999}, 3, 3},
        {"1 free at the limit", {2, 3, 99999}, 4, 4},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case needs a table that holds only its own codes.
        db.execute(QStringLiteral("DELETE FROM CatTecnico"));
        for (long codigo : c.codigos)
            cadastra(codigo);
        EXPECT_EQ(registers::proximoCodigoFuncionario(db), c.proximo);
        EXPECT_EQ(registers::codigoLivreFuncionario(db), c.livre);
    }
    EXPECT_EQ(registers::formataCodigoFuncionario(8), QStringLiteral("00008"));
    EXPECT_EQ(registers::formataCodigoFuncionario(99999), QStringLiteral("99999"));
}

TEST_F(FuncionariosRegras, NoCodeIsOfferedOnceEveryCodeIsTaken)
{
    // One statement fills codes 1 to 99999; adding them one by one through the recordset would
    // take far longer.
    db.execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 99999) "
                              "INSERT INTO CatTecnico (Código) SELECT x FROM n"));
    EXPECT_EQ(registers::proximoCodigoFuncionario(db), std::nullopt);
    EXPECT_EQ(registers::codigoLivreFuncionario(db), std::nullopt);
    // The highest code is still 99999, so the only gap is the one offered.
    db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = 500"));
    EXPECT_EQ(registers::proximoCodigoFuncionario(db), 500);
}

// --- Field formats ---

namespace {
void confere(const std::optional<QString>& obtido, const std::optional<const char*>& esperado)
{
    // Stops here when only one side has a value, since the comparison below reads both. It leaves
    // only this helper, so the caller's loop goes on to its next case.
    ASSERT_EQ(obtido.has_value(), esperado.has_value());
    if (obtido) {
        EXPECT_EQ(*obtido, QString::fromUtf8(*esperado));
    }
}
} // namespace

TEST(FuncionariosCampos, CommissionAndAdmissionDate)
{
    struct Texto {
        const char* digitado;
        std::optional<const char*> fica;
    };
    // The result has two decimals, rounded: 7,126 becomes 7,13. An empty text, a lone comma and a
    // second comma are not numbers and give no value.
    for (const Texto& c : {Texto{"5", "5,00"}, Texto{"7,5", "7,50"}, Texto{"7,126", "7,13"}, Texto{"0", "0,00"},
                           Texto{"123456", "123456,00"}, Texto{",5", "0,50"}, Texto{"", std::nullopt},
                           Texto{",", std::nullopt}, Texto{"1,2,3", std::nullopt}}) {
        SCOPED_TRACE(c.digitado);
        confere(registers::formataComissao(QString::fromUtf8(c.digitado)), c.fica);
    }
    // Typing a point gives the decimal comma. Backspace has to pass the filter, or the box could
    // not be corrected; a null character means the key is refused.
    EXPECT_EQ(registers::filtraComissao(u'.'), QChar(u','));
    EXPECT_EQ(registers::filtraComissao(u','), QChar(u','));
    EXPECT_EQ(registers::filtraComissao(u'7'), QChar(u'7'));
    EXPECT_EQ(registers::filtraComissao(u'\b'), QChar(u'\b'));
    for (QChar recusado : {QChar(u'a'), QChar(u'-'), QChar(u' ')})
        EXPECT_TRUE(registers::filtraComissao(recusado).isNull());

    // Day comes before month, so 12/13/2008 has no valid month. 29/02 stands because 2008 is a
    // leap year, and a mask only partly filled counts as no date.
    for (const Texto& c : {Texto{"05/03/2008", "05/03/2008"}, Texto{"29/02/2008", "29/02/2008"},
                           Texto{"31/02/2008", std::nullopt}, Texto{"12/__/____", std::nullopt},
                           Texto{"__/__/____", std::nullopt}, Texto{"12/13/2008", std::nullopt}}) {
        SCOPED_TRACE(c.digitado);
        confere(registers::formataDataAdmissao(QString::fromUtf8(c.digitado)), c.fica);
    }
}
