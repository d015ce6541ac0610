#pragma once

#include "platform/data/convert.h"
#include "platform/data/value.h"

namespace reports {

// A sum of the parts of a sum made in steps (one short statement each),
// added up as the decimals they are (data::decimalSum), so the parts' binary
// tails never reach the total; Null while every part is.
struct SomaDecimal {
    bool temParte = false;
    double valor = 0;

    void soma(const data::Value& parte)
    {
        if (parte.isNull())
            return;
        valor = temParte ? data::decimalSum(valor, parte.toDouble()) : parte.toDouble();
        temParte = true;
    }
    data::Value comoValor() const { return temParte ? data::Value(valor) : data::Value(); }
};

} // namespace reports
