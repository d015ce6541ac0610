#pragma once

#include <QSizeF>
#include <optional>

namespace print {

// Paper size codes, as the shop's settings store them.
namespace paper {
inline constexpr int Letter = 1;         // 8 1/2 x 11 in
inline constexpr int Legal = 5;          // 8 1/2 x 14 in
inline constexpr int Executive = 7;      // 7 1/4 x 10 1/2 in
inline constexpr int A4 = 9;             // 210 x 297 mm
inline constexpr int A5 = 11;            // 148 x 210 mm
inline constexpr int Folio = 14;         // 8 1/2 x 13 in
inline constexpr int GermanFanfold = 40; // 8 1/2 x 12 in
inline constexpr int Custom = 256;       // a size given by width and height
} // namespace paper

inline constexpr double TwipsPerInch = 1440.0;

// Width and height in twips of a paper code; nothing for an unknown code.
std::optional<QSizeF> paperSizeTwips(int code);

} // namespace print
