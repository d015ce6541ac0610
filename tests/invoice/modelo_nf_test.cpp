// Layout model files: names, scrambling, records.

#include "invoice/modelo_nf.h"
#include "platform/data/error.h"
#include "platform/os/text_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace invoice;

namespace {

// Exercises the layout model routines from naming to reading: which file a model number stands
// for, how one record is scrambled and restored under its own key, and how its fixed positions
// become fields. The key built here from the record number ties the steps together, since a line
// scrambled as record 5 has to be read back as record 5. Most tests work on text in memory; the
// last one writes a scrambled file and reads it back whole. Failures are compared by error number
// through erroDe.
QString chave(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

TEST(ModeloNF, FileNames)
{
    EXPECT_EQ(NomeModeloNF(0), QStringLiteral("VELPARNF.CFG"));
    EXPECT_EQ(NomeModeloNF(7), QStringLiteral("VELPAR07.CFG"));
    EXPECT_EQ(NomeModeloNF(11), QStringLiteral("VELPAR11.CFG"));
    EXPECT_TRUE(NomeModeloNF(12).isEmpty());
    EXPECT_TRUE(NomeModeloNF(-1).isEmpty());
    EXPECT_TRUE(Arquivo_Modelo_NF(3).endsWith(QStringLiteral("VELPAR03.CFG")));
}

TEST(ModeloNF, EveryRecordSurvivesTheRoundTrip)
{
    // The closing ÿ is cut from both sides of every comparison below, so it is never scrambled
    // here. The accented letters and punctuation before it are.
    const QString registro = QStringLiteral("12 S  23 15 Razão Social ÇÃÉ ~!@#$%^&*()_+{}|:<>?-=[]\\;',./ÿ");
    for (int n = 1; n <= RegistrosModelo; ++n) {
        const QString guardada = CodificaLinhaModelo(registro.left(registro.size() - 1), chave(n));
        // Scrambling replaces characters one for one. The fields are found by position, so a
        // stored line has to keep its length.
        EXPECT_EQ(guardada.size(), registro.size() - 1);
        EXPECT_EQ(DecodificaLinhaModelo(guardada, chave(n)), registro.left(registro.size() - 1)) << n;
    }
}

TEST(ModeloNF, BlanksStayWhereTheyAre)
{
    const QString branco(40, QLatin1Char(' '));
    EXPECT_EQ(DecodificaLinhaModelo(branco, chave(5)), branco);
    EXPECT_EQ(DecodificaLinhaModelo(QString(), chave(5)), QString());
    const QString guardada = CodificaLinhaModelo(QStringLiteral("01 S  10 20"), chave(5));
    // Positions 2 and 5 of "01 S  10 20" are blanks and stay blanks in the stored line, while the
    // digits at 0 and 1 must change.
    EXPECT_EQ(guardada[2], QLatin1Char(' '));
    EXPECT_EQ(guardada[5], QLatin1Char(' '));
    EXPECT_NE(guardada.left(2), QStringLiteral("01"));
}

TEST(ModeloNF, ItemAreaRecordsShiftEveryPositionAlike)
{
    for (int n : {43, 44}) {
        const QString guardada = CodificaLinhaModelo(QStringLiteral("SSSSSS"), chave(n));
        // Six equal letters stay equal to one another under keys 43 and 44, so the shift there
        // does not depend on the position. Under key 42, below, at least one must differ.
        EXPECT_EQ(guardada, QString(6, guardada[0])) << n;
    }
    const QString comum = CodificaLinhaModelo(QStringLiteral("SSSSSS"), chave(42));
    EXPECT_NE(comum, QString(6, comum[0]));
}

// The number of the error a call throws, or 0.
template <typename F>
int erroDe(F&& f)
{
    // Only data::Error is turned into a number. Any other exception passes through and fails the
    // test that made the call.
    try {
        f();
    } catch (const data::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(ModeloNF, LengthLimitOfAStoredLine)
{
    // The limit is tested on both sides: 254 characters are read without error and 255 overflow.
    EXPECT_EQ(erroDe([] { DecodificaLinhaModelo(QString(254, QLatin1Char('z')), chave(1)); }), 0);
    EXPECT_EQ(erroDe([] { DecodificaLinhaModelo(QString(255, QLatin1Char('z')), chave(1)); }), err::Overflow);
}

TEST(ModeloNF, CharactersThatDoNotDescrambleFail)
{
    // No record amount is as small as a control character's code.
    EXPECT_EQ(erroDe([] { DecodificaLinhaModelo(QStringLiteral("\x01"), chave(12)); }), err::InvalidCall);
    EXPECT_EQ(erroDe([] { CodificaLinhaModelo(QStringLiteral("a\tb"), chave(1)); }), err::InvalidCall);
}

// A key is a record number of two digits; any other key is refused before
// a single character is shifted, however many digits it holds.
TEST(ModeloNF, KeysOtherThanARecordNumberAreRefused)
{
    const struct {
        const char* nome;
        QString chave;
        int erro;
    } casos[] = {
        {"01", QStringLiteral("01"), 0},
        {"82", QStringLiteral("82"), 0},
        {"20 digits", QStringLiteral("12345678901234567890"), err::InvalidCall},
        {"00", QStringLiteral("00"), err::InvalidCall},
        {"83", QStringLiteral("83"), err::InvalidCall},
        {"one digit", QStringLiteral("7"), err::InvalidCall},
        {"blank and digit", QStringLiteral(" 7"), err::InvalidCall},
        {"letters", QStringLiteral("ab"), err::InvalidCall},
        {"other script's digits", QStringLiteral("\u0661\u0662"), err::InvalidCall},
        {"empty", QString(), err::InvalidCall},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both directions must refuse the same keys, or a line could be stored that cannot be read
        // back. Records 01 and 82 are the accepted ends of the range.
        EXPECT_EQ(erroDe([&] { DecodificaLinhaModelo(QStringLiteral("abc"), c.chave); }), c.erro);
        EXPECT_EQ(erroDe([&] { CodificaLinhaModelo(QStringLiteral("abc"), c.chave); }), c.erro);
    }
}

TEST(ModeloNF, RecordFields)
{
    // Counting from 0, the line stands at 0-1, the print flag at 3, the column at 5-7 and the
    // width at 9-10. The column is right-aligned, so " 23" and "005" read as 23 and 5.
    const QString r = QStringLiteral("07 S  23 40");
    EXPECT_EQ(LinhaCampo(r), QStringLiteral("07"));
    EXPECT_TRUE(ImprimeCampo(r));
    EXPECT_EQ(ColunaCampo(r), 23);
    EXPECT_EQ(LarguraCampo(r), 40);
    EXPECT_FALSE(ImprimeCampo(QStringLiteral("07 s  23 40")));
    // Unreadable digits are treated differently by field: a column becomes 0, while a width
    // throws.
    EXPECT_EQ(ColunaCampo(QStringLiteral("07 S  xx 40")), 0);
    EXPECT_EQ(ColunaCampo(QStringLiteral("07 S 005 40")), 5);
    EXPECT_THROW(LarguraCampo(QStringLiteral("07 S  23 xx")), data::Error);
    EXPECT_EQ(LinhaCampo(QStringLiteral("7")), QStringLiteral("7"));
}

TEST(ModeloNF, ItemAreas)
{
    // Flags start at 3, one character a column. Column positions follow from 15 in steps of four,
    // widths from 59 in steps of three, and the number of lines ends the record at 92.
    QString r43(94, QLatin1Char(' '));
    r43.replace(0, 2, QStringLiteral("25"));
    r43.replace(3, 3, QStringLiteral("SSN"));
    r43.replace(15, 3, QStringLiteral("  2"));   // column 1 at 16-18
    r43.replace(19, 3, QStringLiteral(" 16"));   // column 2 at 20-22
    r43.replace(59, 2, QStringLiteral("13"));    // width 1 at 60-61
    r43.replace(62, 2, QStringLiteral("40"));    // width 2 at 63-64
    r43.replace(92, 2, QStringLiteral("12"));
    const AreaItens p = AreaProdutos(r43);
    EXPECT_EQ(p.linha, QStringLiteral("25"));
    EXPECT_EQ(p.linhasArea, 12);
    EXPECT_TRUE(p.colunas[1].imprime);
    EXPECT_EQ(p.colunas[1].coluna, 2);
    EXPECT_EQ(p.colunas[1].largura, 13);
    EXPECT_EQ(p.colunas[2].coluna, 16);
    EXPECT_EQ(p.colunas[2].largura, 40);
    EXPECT_FALSE(p.colunas[3].imprime);

    // The service record packs the same kinds of field more tightly: positions from 9, widths from
    // 29, line count at 44. A blank flag, as for column 2, means not printed.
    QString r44(46, QLatin1Char(' '));
    r44.replace(0, 2, QStringLiteral("30"));
    r44.replace(3, 1, QStringLiteral("S"));
    r44.replace(9, 3, QStringLiteral("  4"));    // column 1 at 10-12
    r44.replace(29, 2, QStringLiteral("50"));    // width 1 at 30-31
    r44.replace(44, 2, QStringLiteral("10"));
    const AreaItens s = AreaServicos(r44);
    EXPECT_EQ(s.linha, QStringLiteral("30"));
    EXPECT_EQ(s.linhasArea, 10);
    EXPECT_EQ(s.colunas[1].coluna, 4);
    EXPECT_EQ(s.colunas[1].largura, 50);
    EXPECT_FALSE(s.colunas[2].imprime);
}

TEST(ModeloNF, ReadsTheFirst82LinesOfAFile)
{
    testing_support::TempFolder pasta;
    QStringList linhas;
    for (int n = 1; n <= 85; ++n)
        linhas << CodificaLinhaModelo(QStringLiteral("%1 S %2 10").arg(chave(n)).arg(n, 3), chave(n <= 82 ? n : 1));
    const QString arquivo = pasta.file(QStringLiteral("VELPARNF.CFG"));
    os::writeLines(arquivo, linhas);
    const Registros modelo = LeModeloNF(arquivo);
    EXPECT_EQ(LinhaCampo(modelo[1]), QStringLiteral("01"));
    EXPECT_EQ(ColunaCampo(modelo[82]), 82);

    // One line short of 82 is an error, whereas the three extra lines above were ignored.
    os::writeLines(arquivo, linhas.mid(0, 81));
    EXPECT_EQ(erroDe([&] { LeModeloNF(arquivo); }), err::ModeloCurto);
}

} // namespace
