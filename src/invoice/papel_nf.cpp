/*
 * Sets a printer's page and scale from a table of invoice forms, and turns layout lines and
 * columns into print coordinates. The table's inch flag picks both the scale and the coordinate
 * formula, so the positioning functions need the same paper code that VerificaPapel was given.
 */
#include "invoice/papel_nf.h"

#include "platform/print/printer.h"

#include <cmath>

namespace invoice {

namespace {

struct Formulario {
    int codigo;
    bool polegadas;
    double altura;   // twips
    double largura;  // twips
};

// Twips run 1440 to the inch, so a height of 17280 is 12 inches.
constexpr Formulario formularios[] = {
    {97, false, 17280, 14568}, {98, true, 12240, 14568}, {96, false, 12240, 14568},
    {99, false, 11520, 14568}, {95, true, 15840, 14568}, {94, true, 17280, 14568},
    {93, false, 18720, 14568}, {92, true, 18720, 14568}, {91, false, 15840, 18648},
    {90, true, 15840, 18648},  {89, true, 8640, 14568},
};

const Formulario* formulario(int codigo)
{
    for (const auto& f : formularios)
        if (f.codigo == codigo)
            return &f;
    return nullptr;
}

} // namespace

bool PapelEmPolegadas(int cPapelNF)
{
    const Formulario* f = formulario(cPapelNF);
    return f && f->polegadas;
}

void VerificaPapel(print::Printer& impressora, int cPapelNF, std::optional<int>& cPapel, double microAjuste)
{
    const Formulario* f = formulario(cPapelNF);
    if (!f) {
        impressora.setScaleMode(print::ScaleMode::Characters);
        if (cPapel.value_or(0) == 0)
            cPapel = 1;
        impressora.setPaperSize(*cPapel);
        return;
    }
    impressora.setScaleMode(f->polegadas ? print::ScaleMode::Inches : print::ScaleMode::Characters);
    impressora.setHeight(std::round(microAjuste + f->altura));
    impressora.setWidth(f->largura);
}

void PosicionaLinha(print::Printer& impressora, int cPapelNF, int linha)
{
    if (PapelEmPolegadas(cPapelNF))
        impressora.setCurrentY(static_cast<float>((linha - 1) * 0.125));
    else
        impressora.setCurrentY(linha);
}

void PosicionaColuna(print::Printer& impressora, int cPapelNF, int coluna)
{
    // A column is 120 twips wide, so column 12 falls at 12 * 120 / 1440 = 1 inch.
    if (PapelEmPolegadas(cPapelNF))
        impressora.setCurrentX(static_cast<float>(coluna * 120.0f / 1440.0f));
    else
        impressora.setCurrentX(coluna);
}

} // namespace invoice
