// The field formatters of the tax-authority files, as tables of cases.

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/formatos.h"

#include <QString>
#include <gtest/gtest.h>

using namespace fiscal;

namespace {

// Each row pairs a label and the expected text with a result already computed: the formatters run
// while the braced list is being built, so confere only compares. An exception from a formatter
// therefore ends the test before a single row is checked.
struct Caso {
    const char* nome;
    QString obtido;
    const char* esperado;
};

void confere(const std::vector<Caso>& casos)
{
    // The trace puts the row's label into a failure report, and EXPECT rather than ASSERT lets the
    // rows after a failing one still be compared.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.obtido.toStdString(), std::string(c.esperado));
    }
}

TEST(Formatos, TextFields)
{
    confere({
        {"longer than the width", FormataTexto(u"LOJA TESTE LTDA", 4), "LOJA"},
        {"shorter", FormataTexto(u"SP", 5), "SP   "},
        {"empty", FormataTexto(u"", 3), "   "},
        {"width 0", FormataTexto(u"ABC", 0), ""},
        {"blanks kept", FormataTexto(u" A B", 6), " A B  "},
        {"accents kept", FormataTexto(u"JOÃO", 5), "JOÃO "},
        {"ISENTO", SoNumeroTexto(u"ISENTO", 14), "              "},
        {"empty registration", SoNumeroTexto(u"", 4), "    "},
        {"blank registration", SoNumeroTexto(u"   ", 4), "    "},
        {"formatted registration", SoNumeroTexto(u"110.042.490.114", 14), "110042490114  "},
        {"more digits than the width", SoNumeroTexto(u"123456", 4), "1234"},
        {"Replicate", Replicate(u"0", 3), "000"},
        {"Replicate 0", Replicate(u"0", 0), ""},
        {"Replicate negative", Replicate(u"ab", -2), ""},
        {"SoDigitos", SoDigitos(u"123.456.789-09"), "12345678909"},
        {"SoDigitos without digits", SoDigitos(u"ISENTO"), ""},
    });
}

TEST(Formatos, NumberFields)
{
    // Numbers lose their comma, take zeros on the left and drop digits from the left: 1234,5 with
    // two decimals becomes 123450, then 13 places. With no decimals nothing is rounded, so 12,5
    // gives 125. The sign is lost too. The double 1.005 lies slightly below its decimal form in
    // binary, yet must round up to 0101.
    confere({
        {"masked CNPJ", SoNumero(u"12.345.678/0001-95", 14, 0), "12345678000195"},
        {"two decimals", SoNumero(u"1234,5", 13, 2), "0000000123450"},
        {"no rounding without decimals", SoNumero(u"12,5", 3, 0), "125"},
        {"a half rounds up", SoNumero(u"0,125", 4, 2), "0013"},
        {"a negative half rounds away from zero", SoNumero(u"-0,125", 4, 2), "0013"},
        {"high-order digits lost", SoNumero(u"123456", 4, 0), "3456"},
        {"empty with decimals", SoNumero(u"", 5, 2), "00000"},
        {"empty without decimals", SoNumero(u"", 5, 0), "00000"},
        {"width 0", SoNumero(u"123", 0, 0), ""},
        {"not a number keeps its digits", SoNumero(u"12a3", 5, 2), "00123"},
        {"three decimals", SoNumero(u"2,5", 11, 3), "00000002500"},
        {"double", SoNumero(1234.5, 16, 2), "0000000000123450"},
        {"double half", SoNumero(0.125, 4, 2), "0013"},
        {"double half in its decimal form", SoNumero(1.005, 4, 2), "0101"},
        {"double reduction", SoNumero(100 - 61.11, 5, 2), "03889"},
        {"double without decimals", SoNumero(12.5, 3, 0), "125"},
        {"double count", SoNumero(37.0, 8, 0), "00000037"},
    });
}

TEST(Formatos, ValuesWithDecimalComma)
{
    // 12345678,0000 takes 13 places, so a width of 12 costs its first digit, while ValorFixo has
    // no width and keeps it. The width is only a limit: 0,13 gets no padding in 15 places.
    confere({
        {"leftmost digit lost", FormataValor(u"12345678", 12, 4), "2345678,0000"},
        {"a half rounds up", FormataValor(u"0,125", 15, 2), "0,13"},
        {"decimals added", FormataValor(u"7", 5, 2), "7,00"},
        {"negative keeps its sign", FormataValor(u"-3,5", 15, 2), "-3,50"},
        {"not a number unchanged", FormataValor(u"abc", 15, 2), "abc"},
        {"no decimals: not rewritten", FormataValor(u"12,345", 15, 0), "12,345"},
        {"whole", ValorFixo(12345678, 4), "12345678,0000"},
        {"whole quotient", ValorFixo(100 / 2.5, 4), "40,0000"},
        {"rounds to zero without sign", ValorFixo(-0.001, 2), "0,00"},
        {"zero", ValorFixo(0, 2), "0,00"},
    });
}

TEST(Formatos, SignificantDigitsTellWhenAFieldIsTooNarrow)
{
    // The decimals count as digits: 100 with two decimals is 10000, hence 5, and 0.5 is 50, hence
    // 2. Zero needs none.
    EXPECT_EQ(DigitosSignificativos(100, 2), 5);
    EXPECT_EQ(DigitosSignificativos(0.5, 2), 2);
    EXPECT_EQ(DigitosSignificativos(0, 2), 0);
    EXPECT_EQ(DigitosSignificativos(99999999999.99, 2), 13);
    EXPECT_EQ(DigitosSignificativos(12345, 0), 5);
}

} // namespace

namespace {

// A line of `n` characters: letters, with `outro` at `onde` (when not -1).
QString linhaDe(int n, int onde = -1, QChar outro = u'É')
{
    QString l;
    for (int i = 0; i < n; ++i)
        l += i == onde ? outro : QChar(u'A' + i % 26);
    return l;
}

} // namespace

TEST(Formatos, LinesAreWrittenInTheCodePageWithTheirEnds)
{
    // Lengths around the blocks a line is converted in, with and without a
    // character outside ASCII at each end and in the middle.
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 126, 127}) {
        for (int onde : {-1, 0, n / 2, n - 1}) {
            // An empty line has no place for the accent, so for n = 0 only the plain case runs.
            if (onde >= n)
                continue;
            const QString linha = linhaDe(n, onde);
            // The expected bytes are built one character at a time, independently of the block
            // conversion. É is the single byte C9, so a line of n characters takes n + 2 bytes
            // with its end.
            QByteArray esperado;
            for (QChar c : linha)
                esperado += c == u'É' ? char(0xC9) : char(c.unicode());
            esperado += "\r\n";
            EXPECT_EQ(fiscal::codificaLinha(linha), esperado) << n << " " << onde;
            // The size passed is that of the text alone, without CR LF.
            EXPECT_EQ(fiscal::codificaLinha(linha, n), esperado) << n << " " << onde;
        }
    }
}

TEST(Formatos, ALineOfTheWrongSizeIsRefused)
{
    // One character short, one too many, and one short with an accent inside.
    for (const QString& linha : {linhaDe(125), linhaDe(127), linhaDe(125, 60)}) {
        try {
            fiscal::codificaLinha(linha, 126);
            ADD_FAILURE() << linha.size();
        } catch (const fiscal::Cancelamento& e) {
            // The message gives the real length and ends with the characters the line starts with,
            // here ABC.
            EXPECT_EQ(e.motivo(), QStringLiteral("Registro com %1 caracteres em vez de 126 : ABC").arg(linha.size()));
        }
    }
}
