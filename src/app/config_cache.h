#pragma once

#include <QString>
#include <optional>
#include <span>

namespace data { class Recordset; }

namespace app {

// The settings of the configuration row (CatConfig) that the windows read,
// copied once at start-up by Carrega_Config. Each member bears the name of
// the field it copies, except AçãoOrcPorCodigo (from AçãoOrc),
// QualPreçoPadrão (from QualPreço), LinhasAntesVNF and LinhasAntesOrca (from
// leai).
//
// The initial values are those of a shop's new database, so a cache that
// has not been loaded (tests, windows opened on their own) behaves like a
// freshly installed system. They are also what an empty (Null) field loads
// as, apart from the exceptions Carrega_Config names.
struct ConfigCache {
    // Report paper, a Windows paper-size code (9 A4, 1 Letter, 5 Legal,
    // 7 Executive, 14 Folio, 40 German fanfold); empty when the field is.
    std::optional<int> cPapel = 1;
    QString VersaoVendas = QStringLiteral("1.03");
    // Invoice paper: 1 uses the report paper, 89 to 99 an invoice form.
    std::optional<int> cPapelNF = 1;

    // Quotation window.
    bool AçãoOrcPorCodigo = true;      // header entry starts at the customer's code
    bool ItemOrc = true;               // lines entered by product code
    bool QtdeOrc = true;               // quantity typed (false: always 1)
    bool RepeteOrc = true;             // a product may repeat on several lines
    QString QualPreçoOrc = QStringLiteral("1");
    bool ConfirmaPreOrc = true;        // ask for the price list
    bool EstoqueNegativo = false;      // accept quantities beyond the stock
    QString OrcaComp = QStringLiteral("O");   // receipt after a save: "I", "N", "O"

    // Quotation receipt.
    QString OrcaColunas = QStringLiteral("40");            // "40", "40j", "80"
    QString ComprOrca4 = QString(26, QLatin1Char('S'));     // element switches, 40 columns
    QString ComprOrca8 = QString(19, QLatin1Char('S'));     // element switches, 80 columns
    qint16 OrcaInicial = 0;            // first column
    qint16 OrcaEjetar = 0;             // lines fed after the receipt
    qint16 LinhasAntesOrca = 0;        // lines fed before the receipt

    // Sale window.
    QString CVO_Cod_Nome = QStringLiteral("C");  // header entry: "C" code, "N" name, "P" skip
    bool ConfQtde = true;              // quantity typed (false: always 1)
    bool ItemCodDesc = true;           // lines entered by product code
    bool cProdutoRepetido = false;     // a product may repeat on several lines
    QString QualPreçoPadrão = QStringLiteral("1");
    bool ConfirmaPreço = true;         // ask for the price list
    QString CodVendaPadrão = QStringLiteral(" ");  // proposed sale code, " " for none
    bool EstoqueNegativoV = false;     // accept quantities beyond the stock
    bool ItemNDisponivelV = false;     // lookups offer products without stock in the store

    // Sale recording and sale receipt.
    QString VNFComp = QStringLiteral("O");        // receipt after a sale: "I", "N", "O"
    QString VNFColunas = QStringLiteral("40");    // "40", "40j", "80"
    QString ComprVNF4 = QString(28, QLatin1Char('S'));
    QString ComprVNF8 = QString(21, QLatin1Char('S'));
    qint16 VNFInicial = 0;
    qint16 VNFEjetar = 0;
    qint16 LinhasAntesVNF = 0;
    QString NFImprimeAposVenda = QStringLiteral("O");  // invoice after a sale: "S", "N", "O"

    // Invoice printing.
    bool NFLetra = true;               // invoice texts in capitals
    double MicroAjuste = 0;            // twips added to the form's page length
    quint8 Casas = 2;                  // decimal places of the unit price (2 or 3)
    quint8 CalculoIPI = 1;             // 1 IPI detached from the price, 2 computed on it
    double NFCOFINS = 3;               // service-invoice tax rates, in percent
    double NFPIS = 0.65;
    double NFCSLL = 1;
    double NFIRRF = 1.5;
    QString ImprNFServ = QStringLiteral("NN");  // print service taxes; compute IRRF
    QString NovaRazão = QStringLiteral(" ");    // company name printed when NRazão is "S"
    qint16 mNFPadrao = 0;              // invoice layout model used by default (0 to 11)

    bool operator==(const ConfigCache&) const = default;
};

// Loads the cache (estado().config) from the first row of the CatConfig
// recordset `bcoConfig`, leaving the recordset on that row.
//
// Booleans, texts and numbers are copied as the fields hold them, except:
// AçãoOrcPorCodigo is true only when AçãoOrc is exactly "C";
// LinhasAntesVNF and LinhasAntesOrca are characters 1-2 and 3-4 of leai as
// numbers. An empty field never stops the load: cPapel and cPapelNF stay
// empty, AçãoOrcPorCodigo is false, NFImprimeAposVenda is "N", and every
// other member takes its initial value above. A field the table lacks, a
// table without a row and characters of leai that are no number load the
// same way as an empty field.
void Carrega_Config(data::Recordset& bcoConfig);

// --- The sale window's paper menus ---

// One choice of a paper menu: the code stored in CatConfig and the caption
// ("&" marks the access key).
struct ItemMenuPapel {
    int codigo;
    QString legenda;
};

// "Papel Relatórios" (MenPapel): the six report papers, in menu order.
std::span<const ItemMenuPapel> itensMenPapel();
// "Papel Notas Fiscais" (MenPapelNF): the twelve invoice papers, in menu order.
std::span<const ItemMenuPapel> itensMenPapelNF();

// The position in itensMenPapel() / itensMenPapelNF() (0 for the first
// item) of the item to check for a stored code; nothing for an empty code
// or one no item carries, when the menu shows no item checked.
std::optional<int> itemMenPapel(std::optional<int> codigo);
std::optional<int> itemMenPapelNF(std::optional<int> codigo);

} // namespace app
