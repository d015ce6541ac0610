#pragma once

#include <QString>

namespace data {
class Value;
}

namespace registers {

// The registers' optional text fields hold one blank for "empty", as their
// tables take no zero-length text. Between a field and its box that blank
// never travels: a box shows nothing for it, so what the clerk types where
// the click left the cursor is not preceded by it, and what a box stores
// carries no blank before or after it.

// What a box shows of an optional text field: the stored text without its
// outer blanks (the blank that stands for empty, or Null, shows as nothing).
QString textoDoCampo(const data::Value& valor);

// What an optional text field stores of its box: the text without its
// outer blanks, or the one blank that stands for empty.
QString textoParaCampo(const QString& caixa);

} // namespace registers
