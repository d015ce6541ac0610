#pragma once

#include <QString>
#include <vector>

namespace data { class Database; }

// The figures a printed invoice's items were declared with. Items recorded
// before each item kept what its sheet printed have them worked out once,
// at the upgrade, from the fiscal register and the products as they stood
// that day (the way that day's tax files worked them out), and kept; from
// then on the tax files read the kept figures only.
namespace db {

// One products row of the fiscal register (an invoice number at one rate).
struct LinhaFisco {
    QString NúmeroNF;
    double BaseICMS = 0, Alíquota = 0, VrIPI = 0, FrSeDe = 0, IsenICMS = 0, TotalNFA = 0;
    bool cancelada = false;
};

// One item of a printed invoice with its product. `Base` and `ValorIPI` are
// the item's ICMS base and IPI as its sheet printed them: kept with the item
// when its numbers were recorded (`Valor` then its value without the IPI its
// price holds, `VrFull` its printed line and `CST` its tax situation), or,
// for an item recorded before they were kept, worked out once at the
// upgrade from the register (FigurasImpressas) and the product as it stood.
// `IPI` and `BaseICMSProduto` are the product's IPI rate and ICMS base
// percentage as its sheet printed them.
struct ItemConvenio {
    QString Coditem, NCM, Descrição, Unidade;
    int Procedencia = 0;
    double IPI = 0, BaseICMSProduto = 100;
    int NumItem = 0;
    double Quantidade = 0, Valor = 0, VrFull = 0, Alíquota = 0;
    double Base = 0, ValorIPI = 0;
    QString CST{};         // empty: from the product's origin and base
    bool acrescimoNoValor = false;   // as NotaConvenio's
};

// `total` shared in cents in proportion to `pesos`, the shares adding up to
// `total` exactly: the cents that rounding leaves over go to the share of
// the largest weight (the first of equal ones). Weights all zero share
// nothing (all zero).
std::vector<double> Reparte(double total, const std::vector<double>& pesos);

// The ICMS base and the IPI of each item of one invoice number, from the
// fiscal register's products rows of that number (`linhas`): the base of a
// rate's row shared among the items of that rate, the number's IPI among
// all its items, each by the way the sheet worked the item's figure out (so
// that an item at rate 0 has no base). The items of a rate add up to its
// row's base, and all items to the number's IPI, to the cent.
void FigurasImpressas(std::vector<ItemConvenio>& itens, const std::vector<LinhaFisco>& linhas);

// The tax situation of an item kept without one: the origin's digits, then
// "40" for an item its sheet printed without ICMS (rate 0), "20" for a
// reduced base, else "00".
QString SituacaoCalculada(const ItemConvenio& item);

// Keeps, in the caller's unit, the printed figures of every products item
// of the fiscal register that has none (its VrLiquido is Null): its value
// and line as recorded, its ICMS base and IPI by FigurasImpressas over its
// number's products rows, the product's IPI rate, base reduction and tax
// situations as they stand. Items whose product is gone keep no base and
// no IPI. Returns how many items it kept.
qint64 GuardaFigurasAnteriores(data::Database& db);

// Whether any products item has no kept figures.
bool HaFigurasPorGuardar(data::Database& db);

// Keeps, in the caller's unit, the description, NCM, unit and origin of
// every printed item that has none (its ProcedenciaImpressa is Null), from
// its product as it stands; an item whose product is gone keeps none, and
// the tax files leave it out as they did, as they do an item marked left
// out of them (ForaDosArquivos) whatever product holds its code later.
// Every item that has no kept product code keeps the one it names. Once
// kept, never read again.
void GuardaTextosAnteriores(data::Database& db);

// Whether any printed item whose product is there has no kept texts (but
// for those left out of the files), or any has no kept product code.
bool HaTextosPorGuardar(data::Database& db);

} // namespace db
