#pragma once

// A shop ready to print invoices: the layout models in the program folder
// (QUELVO_HOME), the invoice counter at 1000 and store 1 in SP.

#include "app/estado.h"
#include "app/shop_database.h"
#include "invoice/impressao_nf.h"
#include "invoice/modelo_nf.h"
#include "platform/data/database.h"
#include "platform/print/printer.h"
#include "platform/ui/testing.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

inline void preparaLojaNF(const QString& programa, data::Database& db)
{
    qputenv("QUELVO_HOME", programa.toUtf8());
    for (int m = 0; m <= invoice::UltimoModelo; ++m)
        ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(QUELVO_MODELOS_CFG)).filePath(invoice::NomeModeloNF(m)),
                                QDir(programa).filePath(invoice::NomeModeloNF(m))));
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatConfig")).toInt() == 0)
        db.execute(QStringLiteral("INSERT INTO CatConfig (NFNumeroInicial) VALUES (1000)"));
    db.execute(QStringLiteral("UPDATE CatConfig SET NFNumeroInicial = 1000, NRazão = 'N'"));
    db.execute(QStringLiteral("DELETE FROM CatLoja"));
    db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome, Estado, ISS) VALUES (1, 'Loja Centro', 'SP', 5)"));
}

// The recording printer a test prints on, and what it recorded.
struct ImpressoraDeTeste {
    std::shared_ptr<print::Recording> gravacao = std::make_shared<print::Recording>();
    print::Printer impressora{{print::Device::recorder(gravacao)}};
};

// What an invoice print run of a test works with: the program folder, the
// shop, the scripted message boxes, the recording printer, the sale, the
// entry screen's values and the run itself.
struct ExecucaoNF {
    testing_support::TempFolder programa;
    LojaDeTeste loja;
    ui::testing::Script script;
    ImpressoraDeTeste impressao;
    invoice::VendaNF venda;
    invoice::EntradaNF entrada;
    invoice::ImpressaoNF run;

    // The next invoice number the shared counter gives.
    double contador() { return loja.db.scalar(QStringLiteral("SELECT NFNumeroInicial FROM CatConfig")).toDouble(); }

    // The layout model 0 on paper 1, IPI on the price, letters on the sheet,
    // and sale 00000042 of ficha 15 under `codVenda` with no surcharge or
    // discount: what most print runs of these tests start from.
    void vendaPadrao(const char* codVenda)
    {
        auto& config = app::estado().config;
        config.mNFPadrao = 0;
        config.cPapelNF = 1;
        config.cPapel = 9;
        config.CalculoIPI = 1;
        config.NFLetra = true;
        venda.Documento = QStringLiteral("00000042");
        venda.CodCli = QStringLiteral("00015");
        venda.PercAcres = QStringLiteral("00,00000");
        venda.PercDesc = QStringLiteral("00,00000");
        venda.Codivenda = data::Value(QString::fromLatin1(codVenda));
    }
};
