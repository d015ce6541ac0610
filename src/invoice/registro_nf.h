#pragma once

#include "invoice/impressao_nf.h"

#include <QString>
#include <vector>

namespace data { class Database; }

// The fiscal register of printed invoices: the supplementary data of a
// sale's invoice (CatDadosNF), the numbers typed for the printed sheets
// (CatFisco, CatProdNF), their cancellation and the look-ups.
namespace invoice {

// A typed invoice number: 1 to 6 digits, answered with leading zeros to six
// ("123" → "000123"); anything else answers an empty text.
QString NumeroNF(const QString& digitado);

// The nature code kept of a nature line: its characters 107 to 111.
QString CodigoNatureza(const QString& linha);

// The first entry field whose text cannot be stored, with its message
// ("Valor inválido", "Data Inválida !"); empty when every field is sound.
struct CampoInvalido {
    QString campo;
    QString mensagem;
};
CampoInvalido ConfereEntrada(const EntradaNF& entrada);

// The invoice data of a printing: the sale, the entry fields and the
// parties the printing read (and its sheets printed).
struct DadosNF {
    const VendaNF& venda;
    const EntradaNF& entrada;
    const PartesNF& partes;
    bool produtosEServicos = false;
};

// Stores the entry fields as the sale's one CatDadosNF row (added on the
// first printing, overwritten on the next), in one unit, with the customer
// and carrier as the printing read them. `natureza2` is written only for a
// sale with products and services. Throws on failure; answers false when
// the user gave up a write held by another workstation.
bool GravaDadosNF(data::Database& db, const DadosNF& dados);

// What a capture of printed invoice numbers ended with.
struct Captura {
    enum Fim { Gravada, SemNumero, Repetido, Desistiu } fim = Gravada;
    int folha = 0;       // 1-based sheet that stopped it
    QString numero;      // the repeated number
};

// Records the numbers typed for the printed sheets: one CatFisco row per
// sheet and ICMS rate ("P"), or a single "S" row for a sheet without rates,
// and one CatProdNF row per printed product, with the figures its sheet
// printed for it (value, ICMS base and tax, IPI and its rate, tax
// situation) and its product's description, NCM, unit and origin as the
// printing read them, from which the tax files declare it. Every sheet needs a number, no
// number may be given twice nor be in the register already; the check and
// the writes are one unit, so two workstations never record one number
// twice. Freight, insurance and expenses go on the first row written.
// With `dados`, the sale's invoice data are stored in the same unit, so no
// recorded number is ever without them, and each number keeps, in a
// CatNFImpressa row of its own, what its invoice is as it was printed (date,
// nature and its switches, exit or entry, customer and carrier as the
// printing read them, never read again): the tax
// files declare it from that row, and a later printing of the sale, which
// rewrites the sale's one CatDadosNF row, changes nothing of it.
Captura GravaNumerosNF(data::Database& db, const std::vector<QString>& numeros,
                       const std::vector<AliquotaNF>& aliquotas, const std::vector<ItemNF>& itens,
                       qint64 numVenda, double frSeDe, const DadosNF* dados = nullptr);

// Marks every register row of `numero` cancelled, in one unit.
enum class Cancelamento { NaoEncontrado, JaCancelado, Cancelado, Desistiu };
Cancelamento CancelaNF(data::Database& db, const QString& numero);

// The query texts: the numbers printed for a sale, and the sale of a number.
QString ConsultaPorVenda(data::Database& db, qint64 venda);
QString ConsultaPorNumero(data::Database& db, const QString& numero);

} // namespace invoice
