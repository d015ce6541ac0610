#pragma once

#include <QString>
#include <QStringList>

// The receipt switch strings (CatConfig.ComprVNF4, ComprVNF8, ComprOrca4,
// ComprOrca8) as the switch editor shows them: one picture row per element
// of the receipt, with "Sim" or "Não" in front.
namespace receipts {

// Which receipt the editor configures.
inline constexpr int ComprovanteVenda = 1;
inline constexpr int ComprovanteOrcamento = 3;

// The picture rows of a receipt's elements (row n for element n): 28 for the
// 40-column sale receipt, 21 for the 80-column one, 26 and 19 for the
// quotation receipt; none for any other kind.
QStringList figurasDoComprovante(int tipoComprovante, bool oitentaColunas);

// The CatConfig field that holds the switches of that receipt; empty for
// any other kind.
QString campoDasChaves(int tipoComprovante, bool oitentaColunas);

// The row that switches together with `linha` (the item caption and its
// item line: 13 with 16 and 14 with 17 in 40 columns, 8 with 10 in 80), or
// 0 when it has none.
int linhaPar(bool oitentaColunas, int linha);

// "Sim" or "Não" for element n of a switch string (a position past the end
// of the string shows "Não").
QString flagDaChave(const QString& chaves, int n);
// A flag inverted: "Sim" becomes "Não", anything else "Sim".
QString inverteFlag(const QString& flag);
// The switch string of a column of flags: "S" for "Sim", "N" for anything else.
QString chavesDasFlags(const QStringList& flags);

} // namespace receipts
