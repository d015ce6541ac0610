// The twelve layout model files shipped beside the program: each reads back
// as its plain layout and lays out a form whose fields fit the paper it is
// meant for without overlapping.

#include "invoice/modelo_nf.h"
#include "platform/os/text_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace invoice;

namespace {

struct Leiaute {
    QStringList registros;   // 1 to 82 at 0 to 81
    int linhas = 0;
    int colunas = 0;
};

Leiaute leLeiaute(int modelo)
{
    QFile f(QDir(QStringLiteral(QUELVO_MODELOS_TXT)).filePath(NomeModeloNF(modelo).replace(QStringLiteral(".CFG"), QStringLiteral(".txt"))));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    Leiaute l;
    static const QRegularExpression papel(QStringLiteral("^# papel \\d+, (\\d+) linhas, (\\d+) colunas"));
    for (const QString& linha : os::splitLines(QString::fromUtf8(f.readAll()))) {
        if (const auto m = papel.match(linha); m.hasMatch()) {
            l.linhas = m.captured(1).toInt();
            l.colunas = m.captured(2).toInt();
        } else if (!linha.startsWith(QLatin1Char('#')) && l.registros.size() < RegistrosModelo) {
            l.registros << linha;
        }
    }
    return l;
}

class Modelos : public testing::TestWithParam<int> {};

TEST_P(Modelos, TheShippedFileReadsAsItsLayout)
{
    const Leiaute plano = leLeiaute(GetParam());
    ASSERT_EQ(plano.registros.size(), RegistrosModelo);
    const Registros lidos = LeModeloNF(QDir(QStringLiteral(QUELVO_MODELOS_CFG)).filePath(NomeModeloNF(GetParam())));
    for (int n = 1; n <= RegistrosModelo; ++n)
        EXPECT_EQ(lidos[n], plano.registros[n - 1]) << "registro " << n;
}

TEST_P(Modelos, FieldsFitThePaperWithoutOverlapping)
{
    const int modelo = GetParam();
    const Leiaute l = leLeiaute(modelo);
    ASSERT_GT(l.linhas, 0);
    ASSERT_GT(l.colunas, 0);
    // Columns taken on each line: common fields, then the item areas.
    std::vector<std::vector<int>> ocupado(100, std::vector<int>(l.colunas + 2, 0));
    auto ocupa = [&](int linha, int coluna, int largura, int registro) {
        ASSERT_GE(linha, 1) << registro;
        ASSERT_LE(linha, l.linhas) << registro;
        ASSERT_GE(coluna, 1) << registro;
        ASSERT_LE(coluna + largura - 1, l.colunas) << registro;
        for (int c = coluna; c < coluna + largura; ++c) {
            EXPECT_EQ(ocupado[linha][c], 0) << "registro " << registro << " sobre o " << ocupado[linha][c]
                                            << " na linha " << linha << ", coluna " << c;
            ocupado[linha][c] = registro;
        }
    };
    for (int n = 1; n <= RegistrosModelo; ++n) {
        const QString& r = l.registros[n - 1];
        if (n == 43 || n == 44 || !ImprimeCampo(r))
            continue;
        ocupa(LinhaCampo(r).toInt(), ColunaCampo(r), std::max(LarguraCampo(r), 1), n);
    }
    // The amount in words of model 9: 80 characters from column 23 on lines 28 and 29.
    if (modelo == 9) {
        ocupa(28, 23, 80, 100);
        ocupa(29, 23, 80, 100);
    }
    // The product and service areas share their lines (a sheet is one or the
    // other); neither may cover a field.
    for (const AreaItens& area : {AreaProdutos(l.registros[42]), AreaServicos(l.registros[43])}) {
        ASSERT_GT(area.linhasArea, 1);
        const int primeira = area.linha.toInt();
        std::vector<int> colunas(l.colunas + 2, 0);
        for (int k = 1; k <= 11; ++k) {
            if (!area.colunas[k].imprime)
                continue;
            for (int c = area.colunas[k].coluna; c < area.colunas[k].coluna + area.colunas[k].largura; ++c) {
                ASSERT_LE(c, l.colunas) << "coluna " << k;
                EXPECT_EQ(colunas[c], 0) << "coluna " << k << " sobre a " << colunas[c];
                colunas[c] = k;
            }
        }
        for (int linha = primeira; linha < primeira + area.linhasArea; ++linha) {
            ASSERT_LE(linha, l.linhas);
            for (int c = 1; c <= l.colunas; ++c)
                EXPECT_EQ(ocupado[linha][c], 0) << "registro " << ocupado[linha][c] << " na área de itens, linha " << linha;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DoZeroAoOnze, Modelos, testing::Range(0, UltimoModelo + 1));

} // namespace
