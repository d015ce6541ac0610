/*
 * Checks the writing of amounts in Portuguese words. ExtensoCentena and ExtensoDezena turn a group
 * of three or two digits into words and append them to one shared text, reached by reference
 * through Extenso(); ValorPorExtenso builds a whole amount in capitals, returns it and leaves it
 * in that same text. Because the text outlives a call, the loops clear it before each group they
 * compare. Fixed tables give the expected words, loops check rules over whole ranges, and the last
 * tests cover the limits of the range and the refusal beyond them.
 */
#include "app/extenso.h"

#include "platform/data/error.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A group of digits and the words it must give. Both are UTF-8, as in "três", hence the fromUtf8
// wherever they are read.
struct Grupo {
    const char* digitos;
    const char* palavras;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Grupo.
// Failures then name the digits instead of dumping the bytes of the struct.
void PrintTo(const Grupo& g, std::ostream* os) { *os << '"' << g.digitos << '"'; }

// The text is shared by the whole process, so it is emptied on both sides of a test; otherwise
// words left by one test would stand in front of those of the next.
class ExtensoTest : public ::testing::Test {
protected:
    ExtensoTest() { app::Extenso().clear(); }
    ~ExtensoTest() override { app::Extenso().clear(); }
};

// --- Groups of three digits -----------------------------------------------

class ExtensoCentenaTabela : public ExtensoTest, public ::testing::WithParamInterface<Grupo> {};

TEST_P(ExtensoCentenaTabela, AppendsTheWordsOfTheGroup)
{
    app::ExtensoCentena(QString::fromUtf8(GetParam().digitos));
    EXPECT_EQ(app::Extenso(), QString::fromUtf8(GetParam().palavras));
}

// Hundreds and tens begin with a capital, units and the numbers 11 to 19 do not: "672" gives
// "Seiscentos e Setenta e dois". "100" is "Cem" only when nothing follows, "101" turns to "Cento e
// um", and "000" appends nothing.
INSTANTIATE_TEST_SUITE_P(Grupos, ExtensoCentenaTabela,
                         ::testing::Values(Grupo{"000", ""}, Grupo{"001", "um"}, Grupo{"003", "três"},
                                           Grupo{"010", "Dez"}, Grupo{"011", "onze"}, Grupo{"014", "quatorze"},
                                           Grupo{"016", "dezesseis"}, Grupo{"019", "dezenove"},
                                           Grupo{"020", "Vinte"}, Grupo{"021", "Vinte e um"},
                                           Grupo{"055", "Cinquenta e cinco"}, Grupo{"100", "Cem"},
                                           Grupo{"101", "Cento e um"}, Grupo{"110", "Cento e Dez"},
                                           Grupo{"111", "Cento e onze"}, Grupo{"115", "Cento e quinze"},
                                           Grupo{"120", "Cento e Vinte"}, Grupo{"200", "Duzentos"},
                                           Grupo{"305", "Trezentos e cinco"},
                                           Grupo{"418", "Quatrocentos e dezoito"},
                                           Grupo{"560", "Quinhentos e Sessenta"},
                                           Grupo{"672", "Seiscentos e Setenta e dois"},
                                           Grupo{"717", "Setecentos e dezessete"},
                                           Grupo{"880", "Oitocentos e Oitenta"},
                                           Grupo{"999", "Novecentos e Noventa e nove"}));

// --- Groups of two digits (cents) -----------------------------------------

class ExtensoDezenaTabela : public ExtensoTest, public ::testing::WithParamInterface<Grupo> {};

TEST_P(ExtensoDezenaTabela, AppendsTheWordsOfTheCents)
{
    app::ExtensoDezena(QString::fromUtf8(GetParam().digitos));
    EXPECT_EQ(app::Extenso(), QString::fromUtf8(GetParam().palavras));
}

INSTANTIATE_TEST_SUITE_P(Centavos, ExtensoDezenaTabela,
                         ::testing::Values(Grupo{"00", ""}, Grupo{"01", "um"}, Grupo{"05", "cinco"},
                                           Grupo{"10", "Dez"}, Grupo{"12", "doze"}, Grupo{"13", "treze"},
                                           Grupo{"30", "Trinta"}, Grupo{"45", "Quarenta e cinco"},
                                           Grupo{"99", "Noventa e nove"}));

// --- Rules over every group ------------------------------------------------

TEST_F(ExtensoTest, CentsReadAsTheSameGroupWithoutHundreds)
{
    for (int n = 0; n < 100; ++n) {
        // Padding to two places matters, because a group of the wrong length appends nothing. For
        // n = 7 the text is "07", and the words of ExtensoDezena("07") must equal those of
        // ExtensoCentena("007").
        const QString dois = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        app::Extenso().clear();
        app::ExtensoDezena(dois);
        const QString centavos = app::Extenso();
        app::Extenso().clear();
        app::ExtensoCentena(QStringLiteral("0") + dois);
        EXPECT_EQ(centavos, app::Extenso()) << dois.toStdString();
    }
}

TEST_F(ExtensoTest, EveryGroupFromOneHundredAndOneStartsWithCento)
{
    // Begins at 101 because 100 alone reads "Cem".
    for (int n = 101; n <= 199; ++n) {
        app::Extenso().clear();
        app::ExtensoCentena(QString::number(n));
        EXPECT_TRUE(app::Extenso().startsWith(QStringLiteral("Cento e "))) << n;
    }
}

TEST_F(ExtensoTest, TeensAndTenEndTheGroup)
{
    const QStringList unidades = {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três"),
                                  QStringLiteral("quatro"), QStringLiteral("cinco"), QStringLiteral("seis"),
                                  QStringLiteral("sete"), QStringLiteral("oito"), QStringLiteral("nove")};
    for (int h = 0; h <= 9; ++h) {
        for (int u = 0; u <= 9; ++u) {
            app::Extenso().clear();
            // The tens digit is fixed at 1, so h = 4 and u = 8 give "418", which reads
            // "Quatrocentos e dezoito". The single " e " joins the hundreds to the rest; with h =
            // 0 there is none.
            app::ExtensoCentena(QStringLiteral("%1%2%3").arg(h).arg(1).arg(u));
            const QString palavras = app::Extenso();
            EXPECT_EQ(palavras.count(QStringLiteral(" e ")), h == 0 ? 0 : 1) << palavras.toStdString();
            // A unit after the ten would give "dezoito e oito". The space in front of the unit is
            // needed in this check, since "dezoito" itself ends in "oito".
            for (const QString& unidade : unidades)
                EXPECT_FALSE(palavras.endsWith(QStringLiteral(" ") + unidade)) << palavras.toStdString();
        }
    }
}

TEST_F(ExtensoTest, CallsInARowAppendWithNothingBetween)
{
    // Assigning through the reference puts text in front, which the calls must keep. The groups
    // "000" and "00" add neither words nor a space.
    app::Extenso() = QStringLiteral("X");
    app::ExtensoCentena(QStringLiteral("021"));
    app::ExtensoCentena(QStringLiteral("000"));
    app::ExtensoDezena(QStringLiteral("00"));
    app::ExtensoDezena(QStringLiteral("45"));
    app::ExtensoCentena(QStringLiteral("100"));
    EXPECT_EQ(app::Extenso(), QStringLiteral("XVinte e umQuarenta e cincoCem"));
}

TEST_F(ExtensoTest, TheGroupIsNotChanged)
{
    QString grupo = QStringLiteral("305");
    app::ExtensoCentena(grupo);
    EXPECT_EQ(grupo, QStringLiteral("305"));
}

TEST_F(ExtensoTest, TextThatIsNotAGroupAppendsNothing)
{
    // "1a2", " 12" and "-12" have the right length, so the characters must be checked too; a
    // conversion to a number would accept the last two.
    for (const char* texto : {"", "1", "12", "1234", "1a2", " 12", "-12"})
        app::ExtensoCentena(QString::fromUtf8(texto));
    for (const char* texto : {"", "1", "123", "a1", " 1"})
        app::ExtensoDezena(QString::fromUtf8(texto));
    EXPECT_TRUE(app::Extenso().isEmpty()) << app::Extenso().toStdString();
}

// --- Whole amounts ----------------------------------------------------------

TEST_F(ExtensoTest, AmountsUpToTheMillionsHaveTheirWords)
{
    // Cents are rounded first, so -0.001 counts as zero and has no words. "DE" comes before
    // "REAIS" when nothing follows the millions. A last group of 100 is joined by "E", as in 1100,
    // while 890 after the thousands follows a comma.
    const struct {
        double valor;
        const char* palavras;
    } casos[] = {
        {0.0, ""},
        {-0.001, ""},
        {0.01, "UM CENTAVO"},
        {1.0, "UM REAL"},
        {1100.0, "UM MIL E CEM REAIS"},
        {1000000.0, "UM MILHÃO DE REAIS"},
        {1000000.10, "UM MILHÃO DE REAIS E DEZ CENTAVOS"},
        {234567890.12, "DUZENTOS E TRINTA E QUATRO MILHÕES, QUINHENTOS E SESSENTA E SETE MIL, "
                       "OITOCENTOS E NOVENTA REAIS E DOZE CENTAVOS"},
        {999999999.99, "NOVECENTOS E NOVENTA E NOVE MILHÕES, NOVECENTOS E NOVENTA E NOVE MIL, "
                       "NOVECENTOS E NOVENTA E NOVE REAIS E NOVENTA E NOVE CENTAVOS"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_TRUE(app::CabePorExtenso(c.valor));
        EXPECT_EQ(app::ValorPorExtenso(c.valor), QString::fromUtf8(c.palavras));
        EXPECT_EQ(app::Extenso(), QString::fromUtf8(c.palavras));
    }
}

// The invoice prints the words in two lines of 80 characters, the bill in
// two of 85: the longest words of the range fit them.
TEST_F(ExtensoTest, TheLongestWordsFitTwoLinesOfTheForms)
{
    // Each group of 454 takes 33 characters, 99 for the three. " MILHÕES, ", " MIL, " and " REAIS
    // E " add 25, and "CINQUENTA E QUATRO CENTAVOS" adds 27, which makes 151 of the 160 that the
    // narrower form offers.
    const QString maior = app::ValorPorExtenso(454454454.54);
    EXPECT_EQ(maior.size(), 151) << maior.toStdString();
    for (double valor : {777777777.77, 373373373.73, 999999999.99})
        EXPECT_LE(app::ValorPorExtenso(valor).size(), maior.size()) << valor;
}

TEST_F(ExtensoTest, AnAmountWithoutWordsIsRefusedNeverWrittenWrong)
{
    const QString faixa = QStringLiteral(" não pode ser escrito por extenso (só de R$ 0,00 a R$ 999.999.999,99) !");
    const struct {
        double valor;
        const char* valorEscrito;
    } casos[] = {
        {-5.0, "O valor -R$ 5,00"},
        {-0.01, "O valor -R$ 0,01"},
        {999999999.995, "O valor R$ 1.000.000.000,00"},
        {1e9, "O valor R$ 1.000.000.000,00"},
        {1234567890.12, "O valor R$ 1.234.567.890,12"},
        {-1234567890.12, "O valor -R$ 1.234.567.890,12"},
        {std::numeric_limits<double>::quiet_NaN(), "O valor informado"},
        {std::numeric_limits<double>::infinity(), "O valor informado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_FALSE(app::CabePorExtenso(c.valor));
        // Old text is planted so that the empty text checked after the exception proves that a
        // refusal clears it, leaving no words of an earlier amount to be printed.
        app::Extenso() = QStringLiteral("resto");
        try {
            app::ValorPorExtenso(c.valor);
            ADD_FAILURE() << "words were written";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), 6);
            EXPECT_EQ(e.description(), QString::fromUtf8(c.valorEscrito) + faixa);
        }
        EXPECT_TRUE(app::Extenso().isEmpty());
    }
}

} // namespace
