// Text that the two tax files take from the window and the database as it
// was typed: line breaks, tabs and characters that Windows-1252 cannot hold
// never split a record nor change its width.

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/cat102.h"
#include "fiscal/convenio.h"
#include "fiscal/formatos.h"
#include "loja_fiscal.h"
#include "platform/os/cp1252.h"

#include <map>
#include <gtest/gtest.h>

using namespace fiscal;
using namespace Qt::StringLiterals;

namespace {

// The lines of a file, each without its CR LF; a line end other than CR LF,
// or a control character inside a line, fails the test.
QList<QByteArray> linhasDe(const QString& caminho)
{
    const QByteArray bytes = fiscal_teste::conteudo(caminho);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> linhas = bytes.split('\n');
    linhas.removeLast();
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(linhas[i].endsWith('\r')) << linhas[i].toStdString();
        linhas[i].chop(1);
        for (char c : linhas[i])
            EXPECT_FALSE(uchar(c) < 0x20 || uchar(c) == 0x7f) << "control " << int(c) << " in " << linhas[i].toStdString();
    }
    return linhas;
}

// A line break, a tab, a character beyond the BMP and a C1 control.
const QString kEstranho = u"A\r\nB\tC\U0001F600D\u0085E"_s;
// As the text fields of the files write it.
const QByteArray kEscrito = "A  B C?D E";

class TextoDosArquivosTest : public testing::Test {
protected:
    void SetUp() override
    {
        fiscal_teste::preencheLoja(loja.db);
        fiscal_teste::preencheNotas(loja.db);
        loja.db.execute(u"UPDATE CatItem SET Descrição = ? WHERE Coditem = '7891234567890'"_s,
                        {u"CANETA "_s + kEstranho});
        loja.db.execute(u"UPDATE CatItem SET Unidade = ? WHERE Coditem = '0000000000123'"_s, {u"D\nZ"_s});
        loja.db.execute(u"UPDATE CatFicha SET Nome = ?, Endereço = ? WHERE Código = 10"_s,
                        {u"JOSÉ\r\nDA SILVA"_s, u"RUA\tA \U0001F600"_s});
        fiscal_teste::guardaNotas(loja.db);
    }

    LojaDeTeste loja;
};

TEST_F(TextoDosArquivosTest, EveryConvenioRecordIsOneLineOf126Characters)
{
    fiscal::DadosConvenio d = fiscal_teste::dadosConvenio();
    d.Complemento = u"SALA\n2"_s;
    d.Razão = u"LOJA\r\nTESTE \U0001F600 LTDA"_s;
    d.Contato = kEstranho;
    const ResultadoConvenio r = GeraConvenio(loja.db, d);
    const QList<QByteArray> linhas = linhasDe(r.caminho);
    std::map<QByteArray, int> porTipo;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(linhas[i].size(), 126) << linhas[i].toStdString();
        ++porTipo[linhas[i].left(2)];
    }
    ASSERT_GE(linhas.size(), 3);
    EXPECT_EQ(linhas[0].mid(30, 35), QByteArray("LOJA  TESTE ? LTDA").leftJustified(35, ' '));
    EXPECT_EQ(linhas[1].mid(41, 22), QByteArray("SALA 2").leftJustified(22, ' '));
    EXPECT_EQ(linhas[1].mid(86, 28), kEscrito.leftJustified(28, ' '));
    const QByteArray r90 = linhas.last();
    EXPECT_EQ(r90.mid(72, 8).toInt(), porTipo["75"]);
    EXPECT_EQ(r90.mid(82, 8).toInt(), int(linhas.size()));

    // The products' texts in their records 75, each in its 53 places.
    QList<QByteArray> descricoes;
    for (const QByteArray& l : linhas)
        if (l.startsWith("75"))
            descricoes << l.mid(40, 53);
    EXPECT_TRUE(descricoes.contains(("CANETA " + kEscrito).leftJustified(53, ' ')));
}

TEST_F(TextoDosArquivosTest, EveryNFPaulistaRecordIsOneLineWithItsFields)
{
    loja.db.execute(u"UPDATE CatOpera SET Natureza = ? WHERE Código = '01'"_s, {u"VENDA\r\nA \U0001F600"_s});
    fiscal_teste::guardaNotas(loja.db);
    const ResultadoCAT102 r = GeraCAT102(loja.db, fiscal_teste::dadosCAT102());
    const QList<QByteArray> linhas = linhasDe(r.caminho);
    // As many fields per record as the file of the same month without them.
    const QList<QByteArray> guardadas =
        fiscal_teste::conteudo(QStringLiteral(QUELVO_FISCAL_GOLDEN "/CAT102_1108.TXT")).split('\n');
    ASSERT_EQ(linhas.size(), guardadas.size() - 1);
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(linhas[i].left(2), guardadas[i].left(2));
        EXPECT_EQ(linhas[i].count('|'), guardadas[i].count('|')) << linhas[i].toStdString();
    }
    const QByteArray todas = linhas.join('\n');
    EXPECT_TRUE(linhas[1].contains(os::toCp1252(u"|JOSÉ  DA SILVA|RUA A ?|"))) << linhas[1].toStdString();
    EXPECT_TRUE(linhas[1].contains("|VENDA  A ?|")) << linhas[1].toStdString();
    EXPECT_TRUE(todas.contains("|CANETA " + kEscrito + "|")) << todas.toStdString();
}

TEST(FormataTextoTest, WidthsCountCharactersAsWritten)
{
    struct Caso {
        const char* nome;
        QString texto;
        int largura;
        QString esperado;
    };
    const Caso casos[] = {
        {"line feed", u"A\nB"_s, 4, u"A B "_s},
        {"carriage return and line feed", u"A\r\nB"_s, 5, u"A  B "_s},
        {"tab, DEL and a C1 control", u"\tA\u007f\u0085"_s, 4, u" A  "_s},
        {"an emoji within the width", u"A\U0001F600B"_s, 4, u"A?B "_s},
        {"an emoji at the cut", u"AB\U0001F600"_s, 3, u"AB?"_s},
        {"an emoji past the cut", u"ABC\U0001F600"_s, 3, u"ABC"_s},
        {"half a pair", u"A\xd83d"_s, 3, u"A? "_s},
        {"accents stay", u"AÇÃO"_s, 5, u"AÇÃO "_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(FormataTexto(c.texto, c.largura), c.esperado);
        EXPECT_EQ(codificaLinha(FormataTexto(c.texto, c.largura)).size(), c.largura + 2);
    }
    EXPECT_EQ(Esquerda(u"AB\U0001F600C"_s, 3), u"AB\U0001F600"_s);
    EXPECT_EQ(Esquerda(u"AB"_s, 3), u"AB"_s);
}

} // namespace
