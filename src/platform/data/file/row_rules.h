// The rules every row of a table this layer made keeps, read on the
// fields of its records as the check of a whole file decodes them
// (row_rules.cpp): the CHECK constraints and NOT NULL that
// columnDefinition() writes, and the engine's column-type rule (no number
// in a TEXT column, no text that reads as a number in a numeric one), with
// the engine's own meaning of each. The engine's check evaluates them row
// by row as statements; here they cost a few comparisons a field.
#pragma once

#include "platform/data/file/record_fields.h"

#include <QByteArray>
#include <cmath>
#include <sqlite3.h>
#include <vector>

namespace data::detail {

// What a value makes of its column's rules: kept, broken, or a case the
// rules here do not settle, left to the engine's own check of the table.
enum class Veredito : unsigned char { Passa, Falha, DoMotor };

// The rules of a column, as columnDefinition() writes them for its type.
struct RegraDaColuna {
    enum Forma : unsigned char {
        Texto,     // TEXT affinity; length(c) <= maximoDeCaracteres (when not 0), length(c) > 0 (vazioRecusado)
        Data,      // TEXT affinity; c GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*'
        Inteiro,   // INTEGER affinity; typeof(c) IN ('integer', 'null'), c BETWEEN minimo AND maximo
        Real,      // REAL affinity; typeof(c) IN ('real', 'integer', 'null')
        SimNao,    // INTEGER affinity; NOT NULL DEFAULT 0
    } forma = Texto;
    bool vazioRecusado = false;
    quint32 maximoDeCaracteres = 0;
    qint64 minimo = 0, maximo = 0;
};

// The rules of the columns of table `tabela` of the file open on `db`, in
// the order its records hold them, when the table's CREATE text in the
// schema is, byte for byte, the text this layer writes for its columns'
// declared types (a column added later included); false otherwise (a text
// of another program, a CHECK's text changed, a column this layer does not
// make): its rows are left to the engine.
bool regrasDaTabela(sqlite3* db, const QByteArray& tabela, std::vector<RegraDaColuna>& regras);

// The characters the engine's length() counts in the text of `n` bytes at
// `p`: those before its first NUL byte, a byte of 0xC0 or more with the
// bytes of 0x80 to 0xBF right after it counting as one.
[[gnu::always_inline]] inline quint64 caracteresDoMotor(const unsigned char* p, size_t n)
{
    quint64 caracteres = 0;
    for (size_t k = 0; k < n && p[k] != 0;) {
        const unsigned char c = p[k++];
        ++caracteres;
        if (c >= 0xc0)
            while (k < n && (p[k] & 0xc0) == 0x80)
                ++k;
    }
    return caracteres;
}

// True when the text of `n` bytes at `p` matches the engine's
// GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*': its first ten bytes
// (a byte of 0x80 or more never reads as one of these characters).
inline bool pareceData(const unsigned char* p, size_t n)
{
    const auto digito = [p](int k, char ate) { return p[k] >= '0' && p[k] <= ate; };
    return n >= 10 && digito(0, '9') && digito(1, '9') && digito(2, '9') && digito(3, '9') && p[4] == '-'
           && digito(5, '1') && digito(6, '9') && p[7] == '-' && digito(8, '3') && digito(9, '9');
}

// What the field `c` of a record makes of the rules `r` of its column. A
// real that is not a number (which the engine reads as Null), a text in a
// column of yes or no (the engine's rule of a text that reads as a number)
// and a blob in a date column go to the engine.
[[gnu::always_inline]] inline Veredito confere(const RegraDaColuna& r, const Campo& c)
{
    const quint64 tipo = c.tipo;
    if (tipo == 7 && std::isnan(realDe(c)))
        return Veredito::DoMotor;
    // Serial types: 0 Null, 1 to 9 numbers (7 a real), from 12 blobs
    // (even) and texts (odd); 10 and 11 never pass separa().
    const bool nulo = tipo == 0;
    const bool numero = tipo >= 1 && tipo < 12;
    const bool texto = tipo >= 12 && (tipo & 1) != 0;
    switch (r.forma) {
    case RegraDaColuna::Texto: {
        if (nulo)
            return Veredito::Passa;
        if (numero)
            return Veredito::Falha;   // the column-type rule
        // length() counts a blob's bytes.
        const size_t bytes = bytesDe(c);
        const quint64 n = texto ? caracteresDoMotor(c.bytes, bytes) : bytes;
        if ((r.vazioRecusado && n == 0) || (r.maximoDeCaracteres != 0 && n > r.maximoDeCaracteres))
            return Veredito::Falha;
        return Veredito::Passa;
    }
    case RegraDaColuna::Data:
        if (nulo)
            return Veredito::Passa;
        if (numero)
            return Veredito::Falha;
        if (!texto)
            return Veredito::DoMotor;
        return pareceData(c.bytes, bytesDe(c)) ? Veredito::Passa : Veredito::Falha;
    case RegraDaColuna::Inteiro: {
        if (nulo)
            return Veredito::Passa;
        // typeof() of a real, a text or a blob is none of 'integer' and
        // 'null'.
        if (!ehInteiro(tipo))
            return Veredito::Falha;
        const qint64 v = inteiroDe(c);
        return v >= r.minimo && v <= r.maximo ? Veredito::Passa : Veredito::Falha;
    }
    case RegraDaColuna::Real:
        // A real, an integer (read as a real in a REAL column) or Null.
        return nulo || numero ? Veredito::Passa : Veredito::Falha;
    case RegraDaColuna::SimNao:
        if (nulo)
            return Veredito::Falha;
        // A number or a blob keeps the column-type rule.
        return texto ? Veredito::DoMotor : Veredito::Passa;
    }
    return Veredito::DoMotor;
}

} // namespace data::detail
