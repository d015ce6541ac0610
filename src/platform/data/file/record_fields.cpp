// The order an index gives two values, as the check of a whole file
// compares its entries.

#include "platform/data/file/record_fields.h"

#include "platform/data/collation.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <string_view>

namespace data::detail {

namespace {

int classeDoTipo(int tipo)
{
    return tipo == SQLITE_NULL ? 0 : tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT ? 1 : tipo == SQLITE_TEXT ? 2 : 3;
}

int sinalDe(long double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int comparaBytes(std::string_view a, std::string_view b)
{
    const int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return r != 0 ? r : sinalDe((long double)a.size() - (long double)b.size());
}

} // namespace

int comparaValores(const Valor& a, const Valor& b, Colacao colacao)
{
    const int ca = classeDoTipo(a.tipo), cb = classeDoTipo(b.tipo);
    if (ca != cb)
        return ca - cb;
    switch (ca) {
    case 0:
        return 0;
    case 1: {
        if (a.tipo == SQLITE_INTEGER && b.tipo == SQLITE_INTEGER)
            return a.inteiro < b.inteiro ? -1 : a.inteiro > b.inteiro;
        const long double x = a.tipo == SQLITE_INTEGER ? (long double)a.inteiro : (long double)a.real;
        const long double y = b.tipo == SQLITE_INTEGER ? (long double)b.inteiro : (long double)b.real;
        return sinalDe(x - y);
    }
    case 2:
        if (a.bytes == b.bytes)
            return 0;   // a text equals itself in every collation
        switch (colacao) {
        case Colacao::PtBr:
            return compareText(a.bytes, b.bytes);
        case Colacao::SemCaixa: {
            const int r = sqlite3_strnicmp(a.bytes.data(), b.bytes.data(), int(std::min(a.bytes.size(), b.bytes.size())));
            return r != 0 ? r : sinalDe((long double)a.bytes.size() - (long double)b.bytes.size());
        }
        case Colacao::SemBrancos: {
            std::string_view x(a.bytes), y(b.bytes);
            while (!x.empty() && x.back() == ' ')
                x.remove_suffix(1);
            while (!y.empty() && y.back() == ' ')
                y.remove_suffix(1);
            return comparaBytes(x, y);
        }
        case Colacao::Binaria:
            break;
        }
        return comparaBytes(a.bytes, b.bytes);
    default:
        return comparaBytes(a.bytes, b.bytes);
    }
}

} // namespace data::detail
