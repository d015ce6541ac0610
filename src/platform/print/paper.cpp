/*
 * Looks up a paper code and gives its page size in twips, converted from inches or millimetres.
 */
#include "platform/print/paper.h"

namespace print {

namespace {
constexpr double inches(double value) { return value * TwipsPerInch; }
// 210 mm gives 210 * 1440 / 25.4, about 11905.5 twips.
constexpr double millimetres(double value) { return value * TwipsPerInch / 25.4; }
} // namespace

std::optional<QSizeF> paperSizeTwips(int code)
{
    switch (code) {
    case paper::Letter: return QSizeF(inches(8.5), inches(11));
    case paper::Legal: return QSizeF(inches(8.5), inches(14));
    case paper::Executive: return QSizeF(inches(7.25), inches(10.5));
    case paper::A4: return QSizeF(millimetres(210), millimetres(297));
    case paper::A5: return QSizeF(millimetres(148), millimetres(210));
    case paper::Folio: return QSizeF(inches(8.5), inches(13));
    case paper::GermanFanfold: return QSizeF(inches(8.5), inches(12));
    // paper::Custom ends here too, since its code carries no fixed size.
    default: return std::nullopt;
    }
}

} // namespace print
