#pragma once

#include "platform/data/value.h"

#include <QSet>
#include <QString>

// The saved product filters (Filtro and Ordem of CatFiltroProd) are written
// by other programs of the product line as fragments of a query condition
// and ordering. They are never run as they are: a small grammar reads them
// and writes them anew, with every literal as a bound parameter, or refuses
// them.
//
// Condition:
//   expr      := and { OR and }
//   and       := not { AND not }
//   not       := NOT not | "(" expr ")" | predicate
//   predicate := value [ comparison value | [NOT] LIKE text
//                       | [NOT] IN "(" literal { "," literal } ")"
//                       | IS [NOT] NULL | [NOT] BETWEEN value AND value ]
//   value     := term { ("+" | "-" | "*" | "/") term }
//   term      := column | literal | "-" number | "(" value ")"
//   column    := [table "."] field, either part optionally in brackets, a
//                field of CatItem, CatFicha, CatTipoProd_1, CatTipoProd_2
//                or CatEstoque (a bare field name: CatItem's, else the one
//                table that has it)
//   literal   := 'text' | "text" | number | True | False | Null | #m/d/yyyy#
// comparison is =, <>, !=, <, <=, >, >=; LIKE takes "*" and "?" as
// wildcards. Keywords and names are read without regard to case.
// Ordering: column [ASC | DESC] { "," column [ASC | DESC] }.
namespace registers {

struct FiltroTraduzido {
    bool aceito = false;
    QString sql;              // the condition or ordering as written anew
    data::Values valores;     // bound in order to its "?"
    QString motivo;           // why it was refused
    QSet<QString> tabelas;    // the tables it names (as in the join)
};

FiltroTraduzido TraduzCondicao(const QString& filtro);
FiltroTraduzido TraduzOrdem(const QString& ordem);

} // namespace registers
