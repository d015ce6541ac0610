// The invoice's text functions and the amount in words.

#include "invoice/texto_nf.h"
#include "app/extenso.h"
#include "platform/data/error.h"

#include <gtest/gtest.h>

using namespace invoice;

namespace {

// Both strings are UTF-8 literals that the tests decode with fromUtf8 before comparing, so
// accented text can be added to either side. Two suites share the type.
struct Par {
    const char* entrada;
    const char* saida;
};

class DuasCasasTabela : public testing::TestWithParam<Par> {};

TEST_P(DuasCasasTabela, CutsTwoCharactersAfterTheFirstComma)
{
    EXPECT_EQ(DuasCasas(QString::fromUtf8(GetParam().entrada)), QString::fromUtf8(GetParam().saida));
}

// A second comma is an ordinary character once the first is found: "1,2,3,4" keeps "2," after its
// first comma and gives "1,2,". Text with no comma, or with fewer than two characters after it,
// comes back whole.
INSTANTIATE_TEST_SUITE_P(Casos, DuasCasasTabela,
                         testing::Values(Par{"R$ 1.234,567", "R$ 1.234,56"}, Par{"12,5", "12,5"},
                                         Par{"100", "100"}, Par{"12,", "12,"}, Par{"1,2,3,4", "1,2,"},
                                         Par{"", ""}, Par{"R$ 0,10", "R$ 0,10"}));

TEST(DuasCasas, OverflowsOnTextsPastItsByteCounter)
{
    EXPECT_THROW(DuasCasas(QString(256, QLatin1Char('1'))), data::Error);
    // Length 255 already throws when there is no comma to stop the scan. The text in the last
    // check is also 255 characters long, but its comma near the start ends the work early.
    EXPECT_THROW(DuasCasas(QString(255, QLatin1Char('1'))), data::Error);
    // A cut before the end never reaches the limit.
    EXPECT_EQ(DuasCasas(QStringLiteral("1,234") + QString(250, QLatin1Char('9'))), QStringLiteral("1,23"));
}

class TrataTelefoneTabela : public testing::TestWithParam<Par> {};

TEST_P(TrataTelefoneTabela, DropsMaskPlaceholders)
{
    EXPECT_EQ(TrataTelefone(QString::fromUtf8(GetParam().entrada)), QString::fromUtf8(GetParam().saida));
}

// Blanks and underscores go, and parentheses left with nothing between them go too, while a pair
// holding digits stays. The hyphen is kept even when no digit remains, so an untouched mask gives
// "-" and not an empty text.
INSTANTIATE_TEST_SUITE_P(Casos, TrataTelefoneTabela,
                         testing::Values(Par{"(11) 5555-1234", "(11)5555-1234"},
                                         Par{"(__) 5555-1234", "5555-1234"}, Par{"(__) ____-____", "-"},
                                         Par{"01310-100", "01310-100"}, Par{" 5555", "555"},
                                         Par{"_____-___", "-"}, Par{"", ""}));

TEST(MaiusculaNF, CapitalsOnlyWhenTheConfigurationAsks)
{
    EXPECT_EQ(MaiusculaNF(QStringLiteral("São João, açúcar"), true), QStringLiteral("SÃO JOÃO, AÇÚCAR"));
    EXPECT_EQ(MaiusculaNF(QStringLiteral("São João"), false), QStringLiteral("São João"));
}

// Inside this namespace the bare name means this struct, so the buffer function has to be called
// as app::Extenso().
struct Extenso {
    double valor;
    const char* palavras;
};

class FExtensoTabela : public testing::TestWithParam<Extenso> {};

TEST_P(FExtensoTabela, SaysTheAmountInCapitals)
{
    EXPECT_EQ(FExtenso(GetParam().valor), QString::fromUtf8(GetParam().palavras));
    // FExtenso leaves its result in the shared buffer as well as returning it. This check must
    // follow the call above, or it would read what an earlier case left there.
    EXPECT_EQ(app::Extenso(), QString::fromUtf8(GetParam().palavras));
}

// Amounts are rounded to whole cents, so 1.999 reads as two reais. "DE REAIS" appears for the
// exact million, but not once a lower group follows.
INSTANTIATE_TEST_SUITE_P(
    Exemplos, FExtensoTabela,
    testing::Values(Extenso{0.0, ""}, Extenso{0.01, "UM CENTAVO"}, Extenso{0.10, "DEZ CENTAVOS"},
                    Extenso{1.0, "UM REAL"}, Extenso{1.01, "UM REAL E UM CENTAVO"}, Extenso{100.0, "CEM REAIS"},
                    Extenso{1000.0, "UM MIL REAIS"}, Extenso{1000.10, "UM MIL REAIS E DEZ CENTAVOS"},
                    Extenso{1100.0, "UM MIL E CEM REAIS"}, Extenso{1000000.0, "UM MILHÃO DE REAIS"},
                    Extenso{1000100.0, "UM MILHÃO, CEM REAIS"}, Extenso{1001000.0, "UM MILHÃO, UM MIL REAIS"},
                    Extenso{1250.0, "UM MIL, DUZENTOS E CINQUENTA REAIS"},
                    Extenso{2500000.0, "DOIS MILHÕES, QUINHENTOS MIL REAIS"},
                    Extenso{2.0, "DOIS REAIS"}, Extenso{1.999, "DOIS REAIS"},
                    Extenso{999999999.99,
                            "NOVECENTOS E NOVENTA E NOVE MILHÕES, NOVECENTOS E NOVENTA E NOVE MIL, "
                            "NOVECENTOS E NOVENTA E NOVE REAIS E NOVENTA E NOVE CENTAVOS"}));

TEST(FExtenso, ClearsTheBufferFirst)
{
    // Leftover text is planted so that a version appending to the buffer would fail the exact
    // comparison.
    app::Extenso() = QStringLiteral("resto de outra conta");
    EXPECT_EQ(FExtenso(3.0), QStringLiteral("TRÊS REAIS"));
}

// Outer blanks are dropped before measuring, so "  ARRUELA  " fits a width of 7. A line may fill
// its width exactly: "PARAFUSO SEXTAVADO ZINCADO 1/4" is 30 characters, and the blank after it is
// dropped. A word with no blank is cut at the width. Empty text or a width of 0 still gives one
// empty line, not an empty list.
TEST(LinhasDescricao, ADescriptionGoesOnInTheLinesBelowAtABlankWhereThereIsOne)
{
    const struct {
        const char* texto;
        int largura;
        QStringList linhas;
    } casos[] = {
        {"ARRUELA", 30, {"ARRUELA"}},
        {"  ARRUELA  ", 7, {"ARRUELA"}},
        {"", 30, {""}},
        {"PARAFUSO SEXTAVADO ZINCADO 1/4 X 2 POLEGADAS ROSCA", 30,
         {"PARAFUSO SEXTAVADO ZINCADO 1/4", "X 2 POLEGADAS ROSCA"}},
        {"PARAFUSO SEXTAVADO ZINCADO 1/4 X 2 POLEGADAS ROSCA", 33,
         {"PARAFUSO SEXTAVADO ZINCADO 1/4 X", "2 POLEGADAS ROSCA"}},
        {"PARAFUSO SEXTAVADO ZINCADO 1/4 X 2 POLEGADAS ROSCA", 20,
         {"PARAFUSO SEXTAVADO", "ZINCADO 1/4 X 2", "POLEGADAS ROSCA"}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMN", 30,
         {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "456789ABCDEFGHIJKLMN"}},
        {"ARRUELA", 0, {""}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.texto << " / " << c.largura);
        EXPECT_EQ(LinhasDescricao(QString::fromUtf8(c.texto), c.largura), c.linhas);
    }
}

TEST(DivideFolhas, ASheetTakesTheItemsWhoseLinesFitWholeAndAtLeastOne)
{
    const struct {
        const char* nome;
        std::vector<int> linhas;
        int porFolha;
        // Index of the first item on each sheet, closed by the item count, so sheet i holds the
        // items from inicio[i] up to but excluding inicio[i + 1]. With {1, 1, 2, 1} and 3 lines,
        // the third item would make 4, so it opens the second sheet: {0, 2, 4}. No items still
        // gives one sheet, {0, 0}.
        std::vector<int> inicio;
    } casos[] = {
        {"no items", {}, 5, {0, 0}},
        {"one line each", {1, 1, 1, 1, 1, 1, 1}, 3, {0, 3, 6, 7}},
        {"exactly full", {1, 1, 1}, 3, {0, 3}},
        {"a long one moves on", {1, 1, 2, 1}, 3, {0, 2, 4}},
        {"longer than a sheet", {1, 5, 1}, 3, {0, 1, 2, 3}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(DivideFolhas(c.linhas, c.porFolha), c.inicio);
    }
}

} // namespace

namespace {

// Room is gained in steps, first by dropping "R$ " and then the thousands dots. "R$ 11.999.021,13"
// has 16 characters, 13 without the symbol and 11 without the dots, which fits 12. If that is
// still too wide the digits are printed whole past the field, as with 11 characters in a width of
// 8.
TEST(FiguraNoCampo, AFigureIsNeverCutToItsField)
{
    struct Caso {
        const char* figura;
        int largura;
        const char* impressa;
    };
    const Caso casos[] = {
        {"R$ 1.234,56", 14, "R$ 1.234,56"},
        {"R$ 1.676.537,87", 14, "1.676.537,87"},
        {"R$ 11.999.021,13", 12, "11999021,13"},
        {"4.999.995,00", 11, "4999995,00"},
        {"R$ 10.999.000,00", 8, "10999000,00"},
        {"R$ 0,00", 3, "0,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.figura);
        EXPECT_EQ(FiguraNoCampo(QString::fromUtf8(c.figura), c.largura), QString::fromUtf8(c.impressa));
    }
}

} // namespace
