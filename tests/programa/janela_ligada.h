#pragma once

// The sale window of the test shop wired as the program wires it, showing
// sale 1 of customer 1 with a nature of operation on record, so that its
// invoice command opens the invoice window.

#include "janela_vendas.h"
#include "programa/janelas.h"
#include "sales/FrmVendas.h"

namespace programa_teste {

class JanelaLigada : public vendas_teste::JanelaVendas {
protected:
    // The shop and its sale, then the window.
    void abreComVenda()
    {
        app::estado().config.CodVendaPadrão = QStringLiteral("01");
        if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatConfig")).toInt() == 0)
            db_.execute(QStringLiteral("INSERT INTO CatConfig (cPapel, cPapelNF) VALUES (1, 1)"));
        venda(1, 1, 1, "01", {{"0001", 2, 5.5}});
        db_.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, Código) "
                                   "VALUES ('5.102', 'VENDA DE MERCADORIA', 0, 1, 0, '01')"));
        abre([](sales::FrmVendas& janela) { programa::ligaJanelas(janela); });
    }
};

} // namespace programa_teste
