// The records of a database file's trees as the check of a whole file
// reads them (record_fields.cpp): a record split into its fields, each
// field's value and its hash, and the order an index gives two values.
#pragma once

#include "platform/data/file/page_check.h"

#include <QtEndian>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <sqlite3.h>
#include <string_view>

namespace data::detail {

// The collations an index column is ordered by.
enum class Colacao { Binaria, SemCaixa, SemBrancos, PtBr };

inline quint64 misturaHash(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A hash of the bytes of a text or a blob, eight at a time (the value's
// hash mixes it again).
inline quint64 hashDosBytes(std::string_view bytes)
{
    quint64 h = quint64(bytes.size()) * 0x9e3779b97f4a7c15ULL;
    if (bytes.size() >= 8) {
        // Eight at a time; the last eight, over bytes of the word before
        // when fewer are left (the size, in the hash from the start, tells
        // how many).
        quint64 w;
        for (size_t k = 0; k + 8 < bytes.size(); k += 8) {
            std::memcpy(&w, bytes.data() + k, 8);
            h = std::rotl((h ^ w) * 0xbf58476d1ce4e5b9ULL, 29);
        }
        std::memcpy(&w, bytes.data() + bytes.size() - 8, 8);
        return std::rotl((h ^ w) * 0x94d049bb133111ebULL, 31);
    }
    if (!bytes.empty()) {
        // Fewer than eight, as the low bytes of a word: four, two and one
        // at a time.
        const char* resto = bytes.data();
        size_t faltam = bytes.size();
        quint64 w = 0;
        int b = 0;
        if (faltam >= 4) {
            quint32 quatro;
            std::memcpy(&quatro, resto, 4);
            w = qFromLittleEndian(quatro);
            resto += 4;
            faltam -= 4;
            b = 32;
        }
        if (faltam >= 2) {
            quint16 dois;
            std::memcpy(&dois, resto, 2);
            w |= quint64(qFromLittleEndian(dois)) << b;
            resto += 2;
            faltam -= 2;
            b += 16;
        }
        if (faltam)
            w |= quint64(static_cast<unsigned char>(*resto)) << b;
        h = std::rotl((h ^ w) * 0x94d049bb133111ebULL, 31);
    }
    return h;
}

// The hashes of the values an index orders: a number whole in 64 bits is
// the same whether stored as an integer or as a real; a text and a blob
// of the same bytes differ.
inline constexpr quint64 kHashDoNulo = 0x5555;

inline quint64 hashDoInteiro(qint64 inteiro) { return misturaHash(quint64(inteiro) ^ 0x1111); }

inline quint64 hashDoReal(double real)
{
    if (real == std::floor(real) && real >= -9223372036854775808.0 && real < 9223372036854775808.0)
        return hashDoInteiro(qint64(real));
    quint64 bits = 0;
    std::memcpy(&bits, &real, sizeof bits);
    return misturaHash(bits ^ 0x2222);
}

inline quint64 hashDoTextoOuBlob(std::string_view bytes, bool texto)
{
    return misturaHash(hashDosBytes(bytes) ^ (texto ? 0x3333 : 0x4444));
}

// A value of an index entry or of a row; its bytes (a text's or a blob's)
// are those of the page or the statement it was read from.
struct Valor {
    int tipo = SQLITE_NULL;
    qint64 inteiro = 0;
    double real = 0;
    std::string_view bytes;

    // The value of column `coluna` of the row `st` is on.
    static Valor daColuna(sqlite3_stmt* st, int coluna)
    {
        Valor v;
        v.tipo = sqlite3_column_type(st, coluna);
        if (v.tipo == SQLITE_INTEGER)
            v.inteiro = sqlite3_column_int64(st, coluna);
        else if (v.tipo == SQLITE_FLOAT)
            v.real = sqlite3_column_double(st, coluna);
        else if (v.tipo == SQLITE_TEXT)
            v.bytes = {reinterpret_cast<const char*>(sqlite3_column_text(st, coluna)), size_t(sqlite3_column_bytes(st, coluna))};
        else if (v.tipo == SQLITE_BLOB) {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, coluna));
            v.bytes = {p ? p : "", size_t(sqlite3_column_bytes(st, coluna))};
        }
        return v;
    }
    // The value as the index orders it.
    quint64 hash() const
    {
        switch (tipo) {
        case SQLITE_INTEGER:
            return hashDoInteiro(inteiro);
        case SQLITE_FLOAT:
            return hashDoReal(real);
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return hashDoTextoOuBlob(bytes, tipo == SQLITE_TEXT);
        default:
            return kHashDoNulo;
        }
    }
};

// A field of a record: its serial type and where its bytes start.
struct Campo {
    quint64 tipo = 0;   // Null
    const unsigned char* bytes = nullptr;
};

// Splits the record `registro` into its first `quantos` fields (`campos`
// room for them; Null for those past its end) and counts its fields in
// `n`; false when the record is malformed: a header or a value past its
// end, a reserved type, or bytes left after its last value.
[[gnu::always_inline]] inline bool separa(std::string_view registro, int quantos, Campo* campos, int& n)
{
    // The bytes of a value of each serial type that fits a byte (255: a
    // reserved type).
    static constexpr auto kBytesDoTipo = [] {
        std::array<unsigned char, 128> b{0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 255, 255};
        for (int t = 12; t < 128; ++t)
            b[size_t(t)] = static_cast<unsigned char>((t - 12) / 2);
        return b;
    }();
    // The same, as a sum that tells a type of more than a byte or a
    // reserved one apart: each counts 2^24, more than the values of all the
    // other types of a header of fewer than 128 bytes.
    static constexpr quint32 kForaDoComum = 1u << 24;
    static constexpr auto kBytesOuForaDoComum = [] {
        std::array<quint32, 256> b{};
        for (size_t t = 0; t < 128; ++t)
            b[t] = kBytesDoTipo[t] == 255 ? kForaDoComum : kBytesDoTipo[t];
        for (size_t t = 128; t < 256; ++t)
            b[t] = kForaDoComum;
        return b;
    }();
    const auto* inicio = reinterpret_cast<const unsigned char*>(registro.data());
    const unsigned char* const fim = inicio + registro.size();
    // Nearly every record has a header of fewer than 128 bytes whose types
    // each fit a byte: its fields are read straight from it, and a record
    // that turns out otherwise is read again below.
    if (!registro.empty() && inicio[0] < 0x80 && inicio[0] >= 1 && inicio[0] <= registro.size()) {
        const unsigned char* const tipos = inicio + 1;
        const int nTipos = inicio[0] - 1;
        const int lidos = std::min(quantos, nTipos);
        quint64 total = inicio[0];
        int k = 0;
        for (; k < lidos; ++k) {
            campos[k] = {tipos[k], inicio + total};
            total += kBytesOuForaDoComum[tipos[k]];
        }
        for (; k < nTipos; ++k)
            total += kBytesOuForaDoComum[tipos[k]];
        if (total < kForaDoComum) {
            for (int vazio = lidos; vazio < quantos; ++vazio)
                campos[vazio] = {};
            n = nTipos;
            return total == registro.size();
        }
    }
    const unsigned char* h = inicio;
    quint64 tamanhoDoCabecalho = 0;
    if (!leVarint(h, fim, tamanhoDoCabecalho) || tamanhoDoCabecalho > registro.size()
        || tamanhoDoCabecalho < quint64(h - inicio))
        return false;
    const unsigned char* const fimDoCabecalho = inicio + tamanhoDoCabecalho;
    // The bytes of the record its header accounts for; each value's are
    // at most the record's (at most 57 for a type of one byte, of which
    // there are no more than the header's bytes), so the sum does not
    // wrap.
    quint64 total = tamanhoDoCabecalho;
    const quint64 tamanho = registro.size();
    int k = 0;
    // The type of the field at `h` and the bytes of its value, `h` moved
    // past it; false when the type is reserved or the value longer than
    // the record.
    const auto proximo = [fimDoCabecalho, tamanho](const unsigned char*& h, quint64& tipo, quint64& bytes) {
        tipo = *h;
        if (tipo < 0x80) [[likely]] {
            // Nearly every type fits a byte, and its value is short.
            ++h;
            bytes = kBytesDoTipo[tipo];
            return bytes != 255;
        }
        if (!leVarint(h, fimDoCabecalho, tipo))
            return false;
        bytes = (tipo - 12) / 2;
        return bytes <= tamanho;
    };
    for (; k < quantos && h < fimDoCabecalho; ++k) {
        quint64 tipo = *h, bytes;
        if (tipo < 0x80) [[likely]] {
            ++h;
            bytes = kBytesDoTipo[tipo];
            if (bytes == 255)
                return false;
        } else if (!proximo(h, tipo, bytes)) {
            return false;
        }
        campos[k] = {tipo, inicio + total};
        total += bytes;
    }
    for (int vazio = k; vazio < quantos; ++vazio)
        campos[vazio] = {};
    // The fields past those asked for count only for their bytes.
    for (; h < fimDoCabecalho; ++k) {
        quint64 tipo, bytes;
        if (!proximo(h, tipo, bytes))
            return false;
        total += bytes;
    }
    n = k;
    // A value past the record's end would have been read out of it: the
    // record is refused before any value of it is.
    return total == tamanho;
}

// True when a field of serial type `tipo` holds an integer.
inline bool ehInteiro(quint64 tipo) { return tipo < 10 && ((0x37eu >> tipo) & 1) != 0; }   // 1 to 6, 8 and 9

// The integer of the field `c` (ehInteiro()): a big-endian integer of 1,
// 2, 3, 4, 6 or 8 bytes, its sign spread, or the 0 or 1 of its type.
[[gnu::always_inline]] inline qint64 inteiroDe(const Campo& c)
{
    const unsigned char* b = c.bytes;
    switch (c.tipo) {
    case 1:
        return static_cast<signed char>(b[0]);
    case 2:
        return qint16(quint16(doisBytes(b)));
    case 3:
        return qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8) >> 8;
    case 4:
        return qint32(quatroBytes(b));
    case 5:
        return qint64(quint64(doisBytes(b)) << 48 | quint64(quatroBytes(b + 2)) << 16) >> 16;
    case 6:
        return qint64(quint64(quatroBytes(b)) << 32 | quatroBytes(b + 4));
    default:
        return qint64(c.tipo - 8);
    }
}

// The real of the field `c` (of type 7).
inline double realDe(const Campo& c)
{
    const quint64 bits = quint64(quatroBytes(c.bytes)) << 32 | quatroBytes(c.bytes + 4);
    double real = 0;
    std::memcpy(&real, &bits, sizeof bits);
    return real;
}

// The bytes of the value of the field `c` (of a type separa() lets pass).
inline size_t bytesDe(const Campo& c)
{
    static constexpr unsigned char kBytes[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    return c.tipo < 12 ? kBytes[c.tipo] : size_t((c.tipo - 12) / 2);
}

// The value of the field `c`.
inline Valor valorDe(const Campo& c)
{
    Valor v;
    const quint64 tipo = c.tipo;
    if (ehInteiro(tipo)) {
        v.tipo = SQLITE_INTEGER;
        v.inteiro = inteiroDe(c);
    } else if (tipo == 7) {
        v.real = realDe(c);
        v.tipo = std::isnan(v.real) ? SQLITE_NULL : SQLITE_FLOAT;   // the engine reads a NaN as Null
    } else if (tipo >= 12) {
        v.tipo = tipo % 2 ? SQLITE_TEXT : SQLITE_BLOB;
        v.bytes = {reinterpret_cast<const char*>(c.bytes), bytesDe(c)};
    }
    return v;
}

// valorDe(c).hash(), taken from the field's type and bytes.
[[gnu::always_inline]] inline quint64 hashDe(const Campo& c)
{
    if (ehInteiro(c.tipo))
        return hashDoInteiro(inteiroDe(c));
    if (c.tipo >= 12)
        return hashDoTextoOuBlob({reinterpret_cast<const char*>(c.bytes), bytesDe(c)}, c.tipo % 2 != 0);
    if (c.tipo == 7) {
        const double real = realDe(c);
        return std::isnan(real) ? kHashDoNulo : hashDoReal(real);
    }
    return kHashDoNulo;
}

// True when the field `c` reads as Null.
inline bool ehNulo(const Campo& c) { return c.tipo == 0 || (c.tipo == 7 && std::isnan(realDe(c))); }

// True when the fields `a` and `b` are of the same type and bytes: the
// same value, equal to itself in every collation.
inline bool mesmosBytes(const Campo& a, const Campo& b)
{
    if (a.tipo != b.tipo)
        return false;
    const size_t n = bytesDe(a);
    if (n <= 8) {
        // A number or a short text: its bytes compared one by one.
        for (size_t k = 0; k < n; ++k)
            if (a.bytes[k] != b.bytes[k])
                return false;
        return true;
    }
    return std::memcmp(a.bytes, b.bytes, n) == 0;
}

// The engine's order of two values of an index column.
int comparaValores(const Valor& a, const Valor& b, Colacao colacao);

} // namespace data::detail
