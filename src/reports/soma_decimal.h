#pragma once

#include "platform/data/value.h"
#include "platform/os/dinheiro.h"

#include <QString>

namespace reports {

// A sum of the parts of a sum made in steps (one short statement each),
// added up as the decimals they are (os::somaDecimal), so the parts' binary
// tails never reach the total; Null while every part is.
struct SomaDecimal {
    bool temParte = false;
    double valor = 0;

    void soma(const data::Value& parte)
    {
        if (parte.isNull())
            return;
        valor = temParte ? os::somaDecimal(valor, parte.toDouble()) : parte.toDouble();
        temParte = true;
    }
    // `vezes` equal parts, added up as `vezes` parts would be, by doubling:
    // a few sums however many the parts.
    void somaVezes(double parte, qint64 vezes)
    {
        for (double dobro = parte; vezes > 0; vezes >>= 1) {
            if (vezes & 1)
                soma(data::Value(dobro));
            if (vezes > 1)
                dobro = os::somaDecimal(dobro, dobro);
        }
    }
    data::Value comoValor() const { return temParte ? data::Value(valor) : data::Value(); }
};

// The quantities and values of sale or quotation lines read grouped by
// quantity and unit price, each pair with the number of its lines. A line's
// value is its quantity times its price rounded once to the cent
// (os::valorDe), and the values add up in whole cents: a total is the sum
// of the line figures shown beside it. Each sum is Null until a line adds.
struct SomaDasLinhas {
    SomaDecimal quantidade, valor;

    // `vezes` lines of quantity `q` at unit price `preco`; a Null quantity
    // (a sale without lines) adds nothing.
    void soma(const data::Value& q, const data::Value& preco, qint64 vezes)
    {
        if (q.isNull())
            return;
        quantidade.somaVezes(q.toDouble(), vezes);
        const os::Dinheiro linha = os::valorDe(q.toDouble(), preco.toDouble());
        valor.soma(data::Value(os::Dinheiro::emCentavos(linha.centavos() * vezes).reais()));
    }
};

// The same sum in one plain statement: SUM of the lines of `quantidade` (an
// expression) at `preco`, each rounded half away from zero to the cent and
// added up in whole cents. The binary product lies within a millionth of a
// cent of the decimal one for a quantity of four places and a price of
// three below a hundred million, where a value that is not a half cent is a
// hundred-thousandth of a cent or more from one: the nudge settles the
// halves and moves nothing else.
inline QString somaDosValoresSql(const QString& quantidade, const QString& preco)
{
    const QString centavos = QStringLiteral("(%1 * %2 * 100)").arg(quantidade, preco);
    return QStringLiteral("SUM(CASE WHEN %1 >= 0 THEN CAST(%1 + 0.500005 AS INTEGER) "
                          "ELSE -CAST(0.500005 - %1 AS INTEGER) END) / 100.0")
        .arg(centavos);
}

} // namespace reports
