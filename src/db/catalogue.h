#pragma once

#include "platform/data/schema.h"

#include <QString>
#include <vector>

namespace db {

// The 29 tables of the shop's database, each as its creator builds it:
// fields in their order with types, sizes and zero-length flags, then the
// indexes with their names, fields, primary flag and descending fields.
// Columns that later upgrades add are not part of these definitions (see
// addedColumns()). The tables stand in the order the schema check creates
// them.
const std::vector<data::TableDef>& tables();

// One table by name (without regard to case); nullptr when unknown.
const data::TableDef* findTable(const QString& name);

// Tables that start-up upgrades create in files made before them; not among
// tables().
//
// CatNFImpressa: what each printed invoice was when its numbers were
// recorded, one row per invoice number (NúmeroNF, as CatFisco keeps it):
// its sale, emission date, exit or entry (S/E), its nature's code, name,
// CFOP and ICMS/IPI switches as the sheet printed them, the transport and
// note fields typed for it, the freight, insurance and expenses that go with
// it (those of its printing on its first sheet, 0 on the others), and the
// customer's (Cli...) and carrier's (Tra...; Transportadora Null when it had
// none) identification as the printing read them. AcrescimoNoValor (Yes) marks
// an invoice kept at the upgrade, whose records 54 declare a line's surcharge
// within its value as the files of its day did. The tax files write every
// invoice from this row; the upgrade keeps each invoice recorded before it.
// CatLeiaute: the version of the file's layout (Versao, one row), which the
// upgrades of every start write (db/upgrades.h, kVersaoDoLeiaute).
const std::vector<data::TableDef>& upgradeTables();

// A column that an upgrade adds to a table its creator built without it.
struct AddedColumn {
    QString table;
    data::FieldDef field;
};

// Columns added by the add-field upgrades of the schema check, in the order
// the check runs them: CatConfig.VersaoVendas, CatTecnico.uPermissaoVendas,
// CatCompra.AuxConvOst, CatProdNF.VrFull.
const std::vector<AddedColumn>& addFieldColumns();

// Columns added by the start-up upgrades, in their order:
// CatItem.Procedencia, CatItem.NCM, then CatConfig.NFCOFINS, NFPIS, NFCSLL,
// NFIRRF, ImprNFServ, then the figures CatProdNF keeps of each printed item.
//
// What an item's sheet printed, kept beside the item's register fields
// when the numbers are recorded; all Null on items recorded before they
// were kept:
// - VrImpresso: the line as its item column printed it, before the sale's
//   surcharge or discount (without the IPI the price holds);
// - VrLiquido: the item's value after the surcharge or discount, without
//   the IPI its price holds (what, with its IPI, it adds to the total);
// - BaseImpressa, ICMSImpresso: its own ICMS base and tax; the freight's
//   are not in them;
// - IPIImpresso, AliqIPIImpressa: its IPI and IPI rate;
// - SituacaoImpressa: the tax situation its line printed;
// - CSTImpresso: the origin and ICMS code the convênio file declares;
// - PercBaseImpressa: the percentage of its value its product's ICMS base
//   was when the sheet printed it (BaseICMS of CatItem then).
const std::vector<AddedColumn>& upgradeColumns();

} // namespace db
