// The invoice forms' page sizes and print positions.

#include "invoice/papel_nf.h"
#include "platform/print/printer.h"

#include <gtest/gtest.h>

using namespace invoice;
using print::Printer;

namespace {

// A recorder device keeps the output in memory, and the new Recording made by this call means no
// scale, paper or position carries over from another printer.
Printer gravador() { return Printer{{print::Device::recorder(std::make_shared<print::Recording>())}}; }

TEST(PapelNF, ReportPaperWhenNoFormIsChosen)
{
    // None of these codes is in the table of forms below, so the report's paper decides: a paper
    // of 0 becomes 1 and is written back through cPapel.
    for (int codigo : {1, 50, 100}) {
        Printer p = gravador();
        std::optional<int> cPapel = 0;
        VerificaPapel(p, codigo, cPapel, 0);
        EXPECT_EQ(cPapel, 1);
        EXPECT_EQ(p.paperSize(), 1);
        EXPECT_EQ(p.scaleMode(), print::ScaleMode::Characters);
    }
    // A paper already chosen, here 9, is kept and reaches the printer unchanged.
    Printer p = gravador();
    std::optional<int> a4 = 9;
    VerificaPapel(p, 1, a4, 0);
    EXPECT_EQ(p.paperSize(), 9);
    EXPECT_EQ(a4, 9);
}

struct Forma {
    int codigo;
    bool polegadas;
    double altura;
    double largura;
};

class PapelNFTabela : public testing::TestWithParam<Forma> {};

TEST_P(PapelNFTabela, FormsGetTheirScaleAndPage)
{
    const Forma f = GetParam();
    Printer p = gravador();
    std::optional<int> cPapel = 9;
    // The last argument is added to the form's height and leaves the width alone: form 97 gives
    // 17280 - 240 = 17040 by 14568.
    VerificaPapel(p, f.codigo, cPapel, -240);
    EXPECT_EQ(p.scaleMode(), f.polegadas ? print::ScaleMode::Inches : print::ScaleMode::Characters);
    EXPECT_EQ(p.height(), f.altura - 240);
    EXPECT_EQ(p.width(), f.largura);
    EXPECT_EQ(PapelEmPolegadas(f.codigo), f.polegadas);
}

INSTANTIATE_TEST_SUITE_P(Formularios, PapelNFTabela,
                         testing::Values(Forma{97, false, 17280, 14568}, Forma{98, true, 12240, 14568},
                                         Forma{96, false, 12240, 14568}, Forma{99, false, 11520, 14568},
                                         Forma{95, true, 15840, 14568}, Forma{94, true, 17280, 14568},
                                         Forma{93, false, 18720, 14568}, Forma{92, true, 18720, 14568},
                                         Forma{91, false, 15840, 18648}, Forma{90, true, 15840, 18648},
                                         Forma{89, true, 8640, 14568}));

TEST(PapelNF, LinesAndColumns)
{
    struct Caso {
        int codigo;
        int linha;
        double twipsY;
    };
    for (const Caso c : {Caso{95, 1, 0}, Caso{97, 1, 240}, Caso{95, 9, 1440}, Caso{97, 9, 2160}}) {
        Printer p = gravador();
        std::optional<int> cPapel = 9;
        VerificaPapel(p, c.codigo, cPapel, 0);
        PosicionaLinha(p, c.codigo, c.linha);
        PosicionaColuna(p, c.codigo, 23);
        // Positions come back in the printer's own scale, so they are turned into twips: 1440 to
        // the inch, or 240 by 120 to the character. Column 23 is then 23 * 120 = 2760 on both
        // forms.
        const double porUnidadeY = c.codigo == 95 ? 1440 : 240;
        const double porUnidadeX = c.codigo == 95 ? 1440 : 120;
        EXPECT_NEAR(p.currentY() * porUnidadeY, c.twipsY, 0.01) << c.codigo << " " << c.linha;
        EXPECT_NEAR(p.currentX() * porUnidadeX, 2760, 0.01) << c.codigo;
    }
}

} // namespace
