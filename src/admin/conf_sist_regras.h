#pragma once

// The rules of the configuration window that need no control: how a stored
// setting becomes the entry a list shows and back, the "00" and "0.00"
// formats of its boxes and the packing of the receipt line counts.

#include "platform/data/value.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace admin {

// A drop-down list bound to one field of CatConfig. `codigos` holds, entry
// by entry, the code stored for it: the text itself for a text field, "S"
// (yes) or "N" (no) for a Yes/No field, the number for a numeric one. A
// stored value that matches no code shows the last entry; an empty (Null)
// field shows entry `seNulo`. With no entry chosen the last code is stored.
struct Escolha {
    enum class Tipo { Texto, SimNao, Numero };
    QString campo;
    Tipo tipo = Tipo::Texto;
    QStringList codigos;
    int seNulo = 0;
};

// The entry (0 for the first) shown for a stored value.
int entradaDoValor(const Escolha& escolha, const data::Value& valor);
// The value stored for an entry (-1: none chosen).
data::Value valorDaEntrada(const Escolha& escolha, int entrada);

// The receipt boxes' format "00": a number, read with the comma as the
// decimal separator, rounded to a whole number and written with at least
// two digits; an empty text stays empty; a text that is no number is kept.
QString formata00(const QString& texto);

// A rate with two decimals and the decimal comma ("1,50"); nothing when the
// text does not read as a number.
std::optional<QString> formataAliquota(const QString& texto);
QString formataAliquota(double valor);

// The stored `leai`: the two lines-before counts, each as two digits, then
// characters 5-6 of the previous value (fewer, or none, when it is shorter).
// A count that is not a whole number from 0 to 99 answers nothing.
std::optional<QString> empacotaLeai(const QString& antesVenda, const QString& antesOrca, const QString& anterior);

// Characters `inicio` and `inicio + 1` (1-based) of `leai`, formatted "00";
// empty when `leai` is shorter.
QString parLeai(const QString& leai, int inicio);

// The name a model-name box gets back when it is left empty: model 0
// "Modelo Pravenco", models 1 to 10 "TORVI Modelo n".
QString nomeModeloPadrao(int modelo);

} // namespace admin
