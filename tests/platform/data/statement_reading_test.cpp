// What the layer reads of a statement's text before it decides how to run
// it: the plain sort it may read in slices, the one table it may copy, the
// tables and equalities of its joins, and its grouping. Each is written
// here in full for statements of every kind, so that a change in how the
// text is read shows as a change in what is read of it.

#include "platform/data/engine/statement_shape.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

using namespace data::detail;

// An unset flag prints as nothing but keeps the blanks round its place, so the expected texts hold
// two blanks there: "at 25-35  name[" for a table without an alias, "at 16-31 aliased name[" for
// one with. The blanks are compared too and must not be tidied away.
QString yes(bool b, const char* name) { return b ? QString::fromLatin1(name) : QString(); }

// Prints a shape on one line, so that a row below can hold it as one string. The select list, FROM
// and WHERE come out as written, comments included, except that a BETWEEN is split in two:
// "c.Valor BETWEEN ? AND 10" reads "(c.Valor >= ? AND c.Valor <= 10)". The other three shapes keep
// the BETWEEN.
QString describe(const std::optional<StatementShape>& s)
{
    // A lone dash says that the statement does not have this shape. It cannot be taken for a
    // shape, since each format starts with a word. DISTINCT, LIMIT, aggregates, WITH, UNION and
    // FULL JOIN end here, and so does a sort by an alias of the select list or with a COLLATE.
    if (!s)
        return QStringLiteral("-");
    // The written sort columns come first, then one rowid for each table of the FROM, which
    // settles the order of rows whose columns are equal: "ORDER BY v.Documento" over v, i and c
    // gives v.Documento, v.rowid, i.rowid, c.rowid. orderColumns counts the written ones alone,
    // here 1; without an ORDER BY it is 0 and only rowids are left.
    QStringList keys;
    // The rowids take the direction of the last written key: "a.x DESC" is followed by a.rowid
    // DESC and b.rowid DESC, while "c.Nome DESC, c.Codigo" ends in a plain c.rowid. A written ASC
    // is not shown.
    for (const auto& k : s->keys)
        keys << k.expression + (k.descending ? QStringLiteral(" DESC") : QString());
    // The first call fills %1 to %4 at once; each later one fills the lowest number it still
    // finds, also in text filled in before. So the calls must follow the order of the numbers, and
    // a statement in the rows must not hold a percent sign with a digit after it, as in LIKE '%5',
    // which would be filled in as well.
    return QStringLiteral("list[%1] from[%2] where[%3] keys[%4] order %5 tables[%6]")
        .arg(s->selectList, s->from, s->where, keys.join(u','))
        .arg(s->orderColumns)
        .arg(s->tables.join(u','));
}

// The table is the bare name, without schema or quotes; the name is what columns are qualified
// with, the alias if there is one, else the table as written. So "main.CatCliente AS c" gives
// table[CatCliente] name[c], and a backquoted CatCliente keeps its quotes in name but not in
// table.
QString describe(const std::optional<OneTableStatement>& o)
{
    // This dash and the one of the sorted shape do not follow from each other. DISTINCT, GROUP BY
    // and a sort by an alias still leave a one-table statement; a join, a subquery, a LIMIT, a
    // named parameter or an INDEXED BY does not.
    if (!o)
        return QStringLiteral("-");
    // The range ends just after the last character and takes in schema and quotes: 25-35 for the
    // ten letters of CatCliente in the first row, 16-31 for main.CatCliente in the second. The
    // star is set by "c.*" as well as by "*", but not by COUNT(*). In the format, %10 is place
    // ten, not place one with a zero, since QString reads up to two digits.
    return QStringLiteral("table[%1] at %2-%3 %4 name[%5] where[%6] params %7+%8 %9 words[%10]")
        .arg(o->table)
        .arg(o->nameStart)
        .arg(o->nameEnd)
        .arg(yes(o->aliased, "aliased"), o->name, o->where)
        .arg(o->paramsBefore)
        .arg(o->paramsInWhere)
        .arg(yes(o->star, "star"), o->words.join(u' '));
}

// This shape takes in the whole text, with its subqueries, WITH parts and compounds. The FROM
// clauses are numbered in the order in which they stand in the text, not by depth: a subquery
// inside the FROM gets 1 and the outer one 0, but a subquery in the select list comes before the
// outer FROM, so there it is 0 and the outer one 1.
QString describe(const std::optional<JoinedStatement>& j)
{
    // A single plain table is enough for this shape. The dash is left for an UPDATE, an empty
    // text, "SELECT 1", a FROM that holds only json_each(?), a table of the temp schema, and a
    // quote, comment or parenthesis that is never closed.
    if (!j)
        return QStringLiteral("-");
    // The table numbers in equals and usings are places in refs, counted over the whole statement
    // and not within one FROM, so refs must be printed in the order it is held. With CatA outside
    // and CatB and CatC in a subquery, "c.k = b.k" prints as 1:2, which is FROM clause 1 and the
    // third table.
    QStringList refs, equals, usings, conditions;
    // written keeps the quotes; name is in lower case without them, and is the alias where there
    // is one. nullable marks the tables whose columns a join may fill with NULL: the right side of
    // a LEFT JOIN, both sides of a FULL JOIN. The last number counts the terms of the table's ON:
    // "b.k = a.k AND b.t = 'x'" gives 2, though only the first is an equality of two tables. A
    // comma, USING or NATURAL gives 0.
    for (const auto& r : j->refs)
        refs << QStringLiteral("%1@%2-%3 %4 written[%5] alias[%6] name[%7] from %8 %9 on %10")
                    .arg(r.table)
                    .arg(r.nameStart)
                    .arg(r.nameEnd)
                    .arg(yes(r.aliased, "aliased"), r.written, r.alias, r.name)
                    .arg(r.from)
                    .arg(yes(r.nullable, "nullable"))
                    .arg(r.onTerms);
    // Equalities are taken from ON and WHERE alike, and the table number is that of the later
    // table: "v.Documento = i.Documento" in the WHERE of "CatVenda v, CatItem i" gives 0:1. The
    // sides stay in their written order, in lower case. Both tables must belong to the same FROM:
    // "v.Cliente = c.Codigo" in a subquery, with c outside it, gives none and shows only among the
    // conditions.
    for (const auto& e : j->equals)
        equals << QStringLiteral("%1:%2 %3.%4=%5.%6")
                      .arg(e.from)
                      .arg(e.ref)
                      .arg(e.leftName, e.leftColumn, e.rightName, e.rightColumn);
    // The number is that of the table being joined: "CatVenda JOIN CatItem USING (Documento)"
    // gives 1(documento). A NATURAL JOIN writes no columns and so adds nothing here.
    for (const auto& u : j->usings)
        usings << QStringLiteral("%1(%2)").arg(u.ref).arg(u.columns.join(u','));
    // The conditions are the AND terms of each WHERE; terms of an ON are not among them. The AND
    // inside a BETWEEN does not split it, and an OR in parentheses stays whole. The conditions of
    // a subquery come before the one that holds it: "Valor > ?" is listed before "Codigo IN
    // (SELECT ... WHERE Valor > ?)", and the one parameter is counted in both.
    for (const auto& c : j->conditions) {
        // These positions count from the start of the condition's own text, not of the statement:
        // 13 and 19 in "Data BETWEEN ? AND ?". A condition without parameters prints an empty
        // at[].
        QStringList at;
        for (qsizetype p : c.paramAt)
            at << QString::number(p);
        // names holds the qualifiers as they occur, repeats included: "(a.y = ? OR a.z IS NULL)"
        // gives a,a. That term is plain but lacks rejectsNull, as it can hold for a NULL; so can
        // "COALESCE(CatB.z, 0) = 0". An IN with a subquery is not plain. Where no column is
        // qualified, as in "Valor > ?", both flags are unset. The first params number counts the
        // parameters before the condition in the statement: 2+1 for "v.Data > ?" after two in the
        // select list.
        conditions << QStringLiteral("%1[%2] names[%3] %4 %5 params %6+%7 at[%8]")
                          .arg(c.from)
                          .arg(c.text, c.names.join(u','), yes(c.plain, "plain"), yes(c.rejectsNull, "rejectsNull"))
                          .arg(c.firstParam)
                          .arg(c.params)
                          .arg(at.join(u','));
    }
    // plainParams is unset for :valor and ?1, and set where there are no parameters. star means a
    // bare * anywhere, also in a WITH part; "c.*" goes to starNames instead, and COUNT(*) to
    // neither. grouped is not about GROUP BY: it is set for joins in parentheses, as in "((CatA a
    // JOIN ...". These words pass over a table name after its schema, "from main s" where the
    // one-table words have "from main catvenda s", so the two lists cannot be copied from each
    // other.
    return QStringLiteral("refs{%1} equals{%2} usings{%3} conditions{%4} %5 with[%6] %7 stars[%8] %9 words[%10]")
        .arg(refs.join(QStringLiteral("; ")), equals.join(QStringLiteral("; ")), usings.join(u' '),
             conditions.join(QStringLiteral("; ")), yes(j->plainParams, "plainParams"), j->withNames.join(u','),
             yes(j->star, "star"), j->starNames.join(u','), yes(j->grouped, "grouped"))
        .arg(j->words.join(u' '));
}

// The pieces of the statement are printed apart, with its parameters numbered through in the order
// of the text: "?1 AS marca" and "SUM(i.Valor * ?2)" in the select list, then "v.Data > ?3" in the
// WHERE, and params 3. SQLite ties a numbered parameter to its value wherever it stands, while a
// bare ? goes by its place, so numbered pieces can be moved without mixing up the values.
QString describe(const std::optional<GroupedStatement>& g)
{
    // Aggregates alone are enough: "SELECT COUNT(*), MAX(Documento)" has this shape with an empty
    // group[]. A SUM with OVER does not, nor does a grouped statement with a LIMIT or a WINDOW
    // clause.
    if (!g)
        return QStringLiteral("-");
    QStringList items;
    // The alias is printed with AS even where the statement leaves it out: "COUNT(*) n" reads
    // "COUNT(*) AS n". An item without an alias gets no AS, so the two cases stay apart.
    for (const auto& i : g->items)
        items << i.expression + (i.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + i.alias);
    // Items, group and order terms are joined with semicolons, because an expression may hold
    // commas of its own. A position is kept as a number and not replaced by its column: "ORDER BY
    // 1" gives order[1].
    return QStringLiteral("items[%1] from[%2] where[%3] group[%4] having[%5] order[%6] params %7")
        .arg(items.join(QStringLiteral("; ")), g->from, g->where, g->groupBy.join(QStringLiteral("; ")), g->having,
             g->orderBy.join(QStringLiteral("; ")))
        .arg(g->params);
}

// A statement and all that is read of it.
struct Reading {
    // UTF-8, since one row has accented names. It is also the text that marks the row in a failure
    // message.
    const char* sql;
    // This and the next three hold what the describe overloads print, or "-" where the shape does
    // not apply. A row must set all four: one left out would be a null pointer, which reads as an
    // empty text and matches no output.
    const char* shape;
    // The positions here and in joined are counted in sql, so a change to a statement before its
    // table name moves them in both.
    const char* one;
    const char* joined;
    const char* grouped;
};

// The five strings of a row follow the order of the fields; two of them swapped would still
// compile and show only as a failed comparison. The rows do not depend on each other. Some mark a
// border: "SELECT ALL" keeps the sorted shape and "SELECT DISTINCT" loses it. A statement need not
// be valid SQL: "ORDER x" without BY is still read as a one-table statement. The backslash after
// ESCAPE is doubled for C++ in sql and in the expected texts alike.
const Reading readings[] = {
    {"SELECT Codigo, Nome FROM CatCliente WHERE Nome LIKE ? ORDER BY Nome",
     "list[Codigo, Nome] from[CatCliente] where[Nome LIKE ?] keys[Nome,CatCliente.rowid] order 1 tables[CatCliente]",
     "table[CatCliente] at 25-35  name[CatCliente] where[Nome LIKE ?] params 0+1  words[select codigo nome from catcliente where nome like order by nome]",
     "refs{CatCliente@25-35  written[CatCliente] alias[] name[catcliente] from 0  on 0} equals{} usings{} conditions{0[Nome LIKE ?] names[]   params 0+1 at[10]} plainParams with[]  stars[]  words[select codigo nome from catcliente where nome like order by nome]",
     "-"},
    {"SELECT c.* FROM main.CatCliente AS c WHERE c.Codigo = ? AND c.Valor BETWEEN ? AND 10 ORDER BY c.Nome DESC, c.Codigo;",
     "list[c.*] from[main.CatCliente AS c] where[c.Codigo = ? AND (c.Valor >= ? AND c.Valor <= 10)] keys[c.Nome DESC,c.Codigo,c.rowid] order 2 tables[c]",
     "table[CatCliente] at 16-31 aliased name[c] where[c.Codigo = ? AND c.Valor BETWEEN ? AND 10] params 0+2 star words[select c from main catcliente as c where c codigo and c valor between and order by c nome desc c codigo]",
     "refs{CatCliente@16-31 aliased written[CatCliente] alias[c] name[c] from 0  on 0} equals{} usings{} conditions{0[c.Codigo = ?] names[c] plain rejectsNull params 0+1 at[11]; 0[c.Valor BETWEEN ? AND 10] names[c] plain rejectsNull params 1+1 at[16]} plainParams with[]  stars[c]  words[select c from main c where c codigo and c valor between and order by c nome desc c codigo]",
     "-"},
    {"SELECT v.Documento, i.Produto FROM CatVenda v JOIN CatItem i ON i.Documento = v.Documento LEFT JOIN CatCliente c ON c.Codigo = v.Cliente WHERE v.Data >= ? ORDER BY v.Documento",
     "list[v.Documento, i.Produto] from[CatVenda v JOIN CatItem i ON i.Documento = v.Documento LEFT JOIN CatCliente c ON c.Codigo = v.Cliente] where[v.Data >= ?] keys[v.Documento,v.rowid,i.rowid,c.rowid] order 1 tables[v,i,c]",
     "-",
     "refs{CatVenda@35-43 aliased written[CatVenda] alias[v] name[v] from 0  on 0; CatItem@51-58 aliased written[CatItem] alias[i] name[i] from 0  on 1; CatCliente@100-110 aliased written[CatCliente] alias[c] name[c] from 0 nullable on 1} equals{0:1 i.documento=v.documento; 0:2 c.codigo=v.cliente} usings{} conditions{0[v.Data >= ?] names[v] plain rejectsNull params 0+1 at[10]} plainParams with[]  stars[]  words[select v documento i produto from catvenda v join catitem i on i documento v documento left join catcliente c on c codigo v cliente where v data order by v documento]",
     "-"},
    {"SELECT * FROM CatVenda v, CatItem i WHERE v.Documento = i.Documento AND i.Valor > 0",
     "list[*] from[CatVenda v, CatItem i] where[v.Documento = i.Documento AND i.Valor > 0] keys[v.rowid,i.rowid] order 0 tables[v,i]",
     "-",
     "refs{CatVenda@14-22 aliased written[CatVenda] alias[v] name[v] from 0  on 0; CatItem@26-33 aliased written[CatItem] alias[i] name[i] from 0  on 0} equals{0:1 v.documento=i.documento} usings{} conditions{0[v.Documento = i.Documento] names[v,i] plain rejectsNull params 0+0 at[]; 0[i.Valor > 0] names[i] plain rejectsNull params 0+0 at[]} plainParams with[] star stars[]  words[select from catvenda v catitem i where v documento i documento and i valor]",
     "-"},
    {"SELECT Cliente, SUM(Valor) AS Total, COUNT(*) n FROM CatVenda WHERE Data BETWEEN ? AND ? GROUP BY Cliente HAVING SUM(Valor) > ? ORDER BY Total DESC",
     "-",
     "-",
     "refs{CatVenda@53-61  written[CatVenda] alias[] name[catvenda] from 0  on 0} equals{} usings{} conditions{0[Data BETWEEN ? AND ?] names[]   params 0+2 at[13,19]} plainParams with[]  stars[]  words[select cliente sum valor as total count n from catvenda where data between and group by cliente having sum valor order by total desc]",
     "items[Cliente; SUM(Valor) AS Total; COUNT(*) AS n] from[CatVenda] where[Data BETWEEN ?1 AND ?2] group[Cliente] having[SUM(Valor) > ?3] order[Total DESC] params 3"},
    {"SELECT COUNT(*), MAX(Documento) FROM CatVenda WHERE Cancelada = 0",
     "-",
     "table[CatVenda] at 37-45  name[CatVenda] where[Cancelada = 0] params 0+0  words[select count max documento from catvenda where cancelada]",
     "refs{CatVenda@37-45  written[CatVenda] alias[] name[catvenda] from 0  on 0} equals{} usings{} conditions{0[Cancelada = 0] names[]   params 0+0 at[]} plainParams with[]  stars[]  words[select count max documento from catvenda where cancelada]",
     "items[COUNT(*); MAX(Documento)] from[CatVenda] where[Cancelada = 0] group[] having[] order[] params 0"},
    {"WITH r(d) AS (SELECT Documento FROM CatVenda WHERE Data > ?) SELECT i.* FROM CatItem i JOIN r ON r.d = i.Documento",
     "-",
     "-",
     "refs{CatVenda@36-44  written[CatVenda] alias[] name[catvenda] from 0  on 0; CatItem@77-84 aliased written[CatItem] alias[i] name[i] from 1  on 0; r@92-93  written[r] alias[] name[r] from 1  on 1} equals{1:2 r.d=i.documento} usings{} conditions{0[Data > ?] names[]   params 0+1 at[7]} plainParams with[r]  stars[i]  words[with r d as select documento from catvenda where data select i from catitem i join r on r d i documento]",
     "-"},
    {"SELECT Nome FROM CatCliente WHERE Codigo IN (SELECT Cliente FROM CatVenda WHERE Valor > ?) ORDER BY Nome",
     "list[Nome] from[CatCliente] where[Codigo IN (SELECT Cliente FROM CatVenda WHERE Valor > ?)] keys[Nome,CatCliente.rowid] order 1 tables[CatCliente]",
     "-",
     "refs{CatCliente@17-27  written[CatCliente] alias[] name[catcliente] from 0  on 0; CatVenda@65-73  written[CatVenda] alias[] name[catvenda] from 1  on 0} equals{} usings{} conditions{1[Valor > ?] names[]   params 0+1 at[8]; 0[Codigo IN (SELECT Cliente FROM CatVenda WHERE Valor > ?)] names[]   params 0+1 at[54]} plainParams with[]  stars[]  words[select nome from catcliente where codigo in select cliente from catvenda where valor order by nome]",
     "-"},
    {"SELECT x.a FROM (SELECT Codigo AS a FROM CatCliente) x ORDER BY x.a",
     "-",
     "-",
     "refs{CatCliente@41-51  written[CatCliente] alias[] name[catcliente] from 1  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select x a from select codigo as a from catcliente x order by x a]",
     "-"},
    {"SELECT Codigo FROM CatCliente UNION ALL SELECT Codigo FROM CatFornecedor ORDER BY 1",
     "-",
     "-",
     "refs{CatCliente@19-29  written[CatCliente] alias[] name[catcliente] from 0  on 0; CatFornecedor@59-72  written[CatFornecedor] alias[] name[catfornecedor] from 1  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select codigo from catcliente union all select codigo from catfornecedor order by]",
     "-"},
    {"SELECT \"Código\", [Nome Fantasia] -- the name\n FROM `CatCliente` /* all */ WHERE \"Código\" > ? ORDER BY [Nome Fantasia]",
     "list[\"Código\", [Nome Fantasia] -- the name] from[`CatCliente` /* all */] where[\"Código\" > ?] keys[[Nome Fantasia],`CatCliente`.rowid] order 1 tables[`CatCliente`]",
     "table[CatCliente] at 51-63  name[`CatCliente`] where[\"Código\" > ?] params 0+1  words[select código nome fantasia from catcliente where código order by nome fantasia]",
     "refs{CatCliente@51-63  written[`CatCliente`] alias[] name[catcliente] from 0  on 0} equals{} usings{} conditions{0[\"Código\" > ?] names[]   params 0+1 at[11]} plainParams with[]  stars[]  words[select código nome fantasia from catcliente where código order by nome fantasia]",
     "-"},
    {"SELECT Nome FROM CatCliente WHERE Nome = 'aberto",
     "-",
     "-",
     "-",
     "-"},
    {"SELECT /* never closed FROM CatCliente",
     "-",
     "-",
     "-",
     "-"},
    {"UPDATE CatCliente SET Nome = ? WHERE Codigo = ?",
     "-",
     "-",
     "-",
     "-"},
    {"",
     "-",
     "-",
     "-",
     "-"},
    {"SELECT 1",
     "-",
     "-",
     "-",
     "-"},
    {"SELECT * FROM CatVenda ORDER BY Documento LIMIT 10",
     "-",
     "-",
     "refs{CatVenda@14-22  written[CatVenda] alias[] name[catvenda] from 0  on 0} equals{} usings{} conditions{} plainParams with[] star stars[]  words[select from catvenda order by documento limit]",
     "-"},
    {"SELECT DISTINCT Cliente FROM CatVenda ORDER BY Cliente",
     "-",
     "table[CatVenda] at 29-37  name[CatVenda] where[] params 0+0  words[select distinct cliente from catvenda order by cliente]",
     "refs{CatVenda@29-37  written[CatVenda] alias[] name[catvenda] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select distinct cliente from catvenda order by cliente]",
     "-"},
    {"SELECT Documento, SUM(Valor) OVER (ORDER BY Documento) FROM CatVenda",
     "-",
     "table[CatVenda] at 60-68  name[CatVenda] where[] params 0+0  words[select documento sum valor over order by documento from catvenda]",
     "refs{CatVenda@60-68  written[CatVenda] alias[] name[catvenda] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select documento sum valor over order by documento from catvenda]",
     "-"},
    {"SELECT a.x FROM ((CatA a JOIN CatB b ON a.k = b.k) JOIN CatC c ON c.k = b.k) WHERE a.y = 1",
     "list[a.x] from[((CatA a JOIN CatB b ON a.k = b.k) JOIN CatC c ON c.k = b.k)] where[a.y = 1] keys[a.rowid,b.rowid,c.rowid] order 0 tables[a,b,c]",
     "-",
     "refs{CatA@18-22 aliased written[CatA] alias[a] name[a] from 0  on 0; CatB@30-34 aliased written[CatB] alias[b] name[b] from 0  on 1; CatC@56-60 aliased written[CatC] alias[c] name[c] from 0  on 1} equals{0:1 a.k=b.k; 0:2 c.k=b.k} usings{} conditions{0[a.y = 1] names[a] plain rejectsNull params 0+0 at[]} plainParams with[]  stars[] grouped words[select a x from cata a join catb b on a k b k join catc c on c k b k where a y]",
     "-"},
    {"SELECT * FROM CatA a FULL JOIN CatB b ON a.k = b.k",
     "-",
     "-",
     "refs{CatA@14-18 aliased written[CatA] alias[a] name[a] from 0 nullable on 0; CatB@31-35 aliased written[CatB] alias[b] name[b] from 0 nullable on 1} equals{0:1 a.k=b.k} usings{} conditions{} plainParams with[] star stars[]  words[select from cata a full join catb b on a k b k]",
     "-"},
    {"SELECT * FROM CatA WHERE x = :valor",
     "list[*] from[CatA] where[x = :valor] keys[CatA.rowid] order 0 tables[CatA]",
     "-",
     "refs{CatA@14-18  written[CatA] alias[] name[cata] from 0  on 0} equals{} usings{} conditions{0[x = :valor] names[]   params 0+1 at[4]}  with[] star stars[]  words[select from cata where x]",
     "-"},
    {"SELECT * FROM CatVenda JOIN CatItem USING (Documento) NATURAL JOIN CatX",
     "list[*] from[CatVenda JOIN CatItem USING (Documento) NATURAL JOIN CatX] where[] keys[CatVenda.rowid,CatItem.rowid,CatX.rowid] order 0 tables[CatVenda,CatItem,CatX]",
     "-",
     "refs{CatVenda@14-22  written[CatVenda] alias[] name[catvenda] from 0  on 0; CatItem@28-35  written[CatItem] alias[] name[catitem] from 0  on 0; CatX@67-71  written[CatX] alias[] name[catx] from 0  on 0} equals{} usings{1(documento)} conditions{} plainParams with[] star stars[]  words[select from catvenda join catitem using natural join catx]",
     "-"},
    {"SELECT Nome AS n FROM CatCliente ORDER BY n",
     "-",
     "table[CatCliente] at 22-32  name[CatCliente] where[] params 0+0  words[select nome as n from catcliente order by n]",
     "refs{CatCliente@22-32  written[CatCliente] alias[] name[catcliente] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select nome as n from catcliente order by n]",
     "-"},
    {"SELECT Nome FROM CatCliente ORDER BY Nome COLLATE NOCASE",
     "-",
     "table[CatCliente] at 17-27  name[CatCliente] where[] params 0+0  words[select nome from catcliente order by nome collate nocase]",
     "refs{CatCliente@17-27  written[CatCliente] alias[] name[catcliente] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select nome from catcliente order by nome collate nocase]",
     "-"},
    {"SELECT v.Cliente, ? AS marca, SUM(i.Valor * ?) FROM CatVenda v JOIN CatItem i ON i.Documento = v.Documento WHERE v.Data > ? GROUP BY v.Cliente ORDER BY 1",
     "-",
     "-",
     "refs{CatVenda@52-60 aliased written[CatVenda] alias[v] name[v] from 0  on 0; CatItem@68-75 aliased written[CatItem] alias[i] name[i] from 0  on 1} equals{0:1 i.documento=v.documento} usings{} conditions{0[v.Data > ?] names[v] plain rejectsNull params 2+1 at[9]} plainParams with[]  stars[]  words[select v cliente as marca sum i valor from catvenda v join catitem i on i documento v documento where v data group by v cliente order by]",
     "items[v.Cliente; ?1 AS marca; SUM(i.Valor * ?2)] from[CatVenda v JOIN CatItem i ON i.Documento = v.Documento] where[v.Data > ?3] group[v.Cliente] having[] order[1] params 3"},
    {"SELECT * FROM json_each(?)",
     "-",
     "-",
     "-",
     "-"},
    {"SELECT ALL Nome FROM CatCliente ORDER BY Nome",
     "list[Nome] from[CatCliente] where[] keys[Nome,CatCliente.rowid] order 1 tables[CatCliente]",
     "table[CatCliente] at 21-31  name[CatCliente] where[] params 0+0  words[select all nome from catcliente order by nome]",
     "refs{CatCliente@21-31  written[CatCliente] alias[] name[catcliente] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select all nome from catcliente order by nome]",
     "-"},
    {"SELECT Nome, (SELECT COUNT(*) FROM CatVenda v WHERE v.Cliente = c.Codigo) FROM CatCliente c ORDER BY Nome",
     "list[Nome, (SELECT COUNT(*) FROM CatVenda v WHERE v.Cliente = c.Codigo)] from[CatCliente c] where[] keys[Nome,c.rowid] order 1 tables[c]",
     "-",
     "refs{CatVenda@35-43 aliased written[CatVenda] alias[v] name[v] from 0  on 0; CatCliente@79-89 aliased written[CatCliente] alias[c] name[c] from 1  on 0} equals{} usings{} conditions{0[v.Cliente = c.Codigo] names[v,c] plain rejectsNull params 0+0 at[]} plainParams with[]  stars[]  words[select nome select count from catvenda v where v cliente c codigo from catcliente c order by nome]",
     "-"},
    {"SELECT a.x FROM CatA a LEFT JOIN CatB b ON b.k = a.k AND b.t = 'x' WHERE (a.y = ? OR a.z IS NULL) AND b.w <> 2 ORDER BY a.x DESC",
     "list[a.x] from[CatA a LEFT JOIN CatB b ON b.k = a.k AND b.t = 'x'] where[(a.y = ? OR a.z IS NULL) AND b.w <> 2] keys[a.x DESC,a.rowid DESC,b.rowid DESC] order 1 tables[a,b]",
     "-",
     "refs{CatA@16-20 aliased written[CatA] alias[a] name[a] from 0  on 0; CatB@33-37 aliased written[CatB] alias[b] name[b] from 0 nullable on 2} equals{0:1 b.k=a.k} usings{} conditions{0[(a.y = ? OR a.z IS NULL)] names[a,a] plain  params 0+1 at[7]; 0[b.w <> 2] names[b] plain rejectsNull params 1+0 at[]} plainParams with[]  stars[]  words[select a x from cata a left join catb b on b k a k and b t where a y or a z is null and b w order by a x desc]",
     "-"},
    {"SELECT * FROM CatA NOT INDEXED WHERE x = 1",
     "list[*] from[CatA NOT INDEXED] where[x = 1] keys[CatA.rowid] order 0 tables[CatA]",
     "-",
     "refs{CatA@14-18  written[CatA] alias[] name[cata] from 0  on 0} equals{} usings{} conditions{0[x = 1] names[]   params 0+0 at[]} plainParams with[] star stars[]  words[select from cata not indexed where x]",
     "-"},
    {"SELECT * FROM CatA INDEXED BY ix WHERE x = 1 ORDER BY x",
     "list[*] from[CatA INDEXED BY ix] where[x = 1] keys[x,CatA.rowid] order 1 tables[CatA]",
     "-",
     "refs{CatA@14-18  written[CatA] alias[] name[cata] from 0  on 0} equals{} usings{} conditions{0[x = 1] names[]   params 0+0 at[]} plainParams with[] star stars[]  words[select from cata indexed by ix where x order by x]",
     "-"},
    {"SELECT x FROM CatA ORDER x;",
     "-",
     "table[CatA] at 14-18  name[CatA] where[] params 0+0  words[select x from cata order x]",
     "refs{CatA@14-18  written[CatA] alias[] name[cata] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select x from cata order x]",
     "-"},
    {"SELECT k, GROUP_CONCAT(v) FROM CatA GROUP BY k",
     "-",
     "table[CatA] at 31-35  name[CatA] where[] params 0+0  words[select k group_concat v from cata group by k]",
     "refs{CatA@31-35  written[CatA] alias[] name[cata] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select k group_concat v from cata group by k]",
     "items[k; GROUP_CONCAT(v)] from[CatA] where[] group[k] having[] order[] params 0"},
    {"SELECT k, SUM(v) FROM CatA GROUP BY k ORDER BY k LIMIT 5",
     "-",
     "-",
     "refs{CatA@22-26  written[CatA] alias[] name[cata] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select k sum v from cata group by k order by k limit]",
     "-"},
    {"SELECT a.k, b.n, SUM(a.v) total FROM CatA a, CatB b WHERE b.k = a.k AND a.d BETWEEN ? AND ? GROUP BY a.k, b.n HAVING COUNT(*) > 1 ORDER BY b.n, a.k DESC;;",
     "-",
     "-",
     "refs{CatA@37-41 aliased written[CatA] alias[a] name[a] from 0  on 0; CatB@45-49 aliased written[CatB] alias[b] name[b] from 0  on 0} equals{0:1 b.k=a.k} usings{} conditions{0[b.k = a.k] names[b,a] plain rejectsNull params 0+0 at[]; 0[a.d BETWEEN ? AND ?] names[a] plain rejectsNull params 0+2 at[12,18]} plainParams with[]  stars[]  words[select a k b n sum a v total from cata a catb b where b k a k and a d between and group by a k b n having count order by b n a k desc]",
     "items[a.k; b.n; SUM(a.v) AS total] from[CatA a, CatB b] where[b.k = a.k AND a.d BETWEEN ?1 AND ?2] group[a.k; b.n] having[COUNT(*) > 1] order[b.n; a.k DESC] params 2"},
    {"SELECT * FROM CatA a WHERE a.k IN (SELECT k FROM CatB b JOIN CatC c ON c.k = b.k WHERE c.z = ?) AND a.v > ?",
     "list[*] from[CatA a] where[a.k IN (SELECT k FROM CatB b JOIN CatC c ON c.k = b.k WHERE c.z = ?) AND a.v > ?] keys[a.rowid] order 0 tables[a]",
     "-",
     "refs{CatA@14-18 aliased written[CatA] alias[a] name[a] from 0  on 0; CatB@49-53 aliased written[CatB] alias[b] name[b] from 1  on 0; CatC@61-65 aliased written[CatC] alias[c] name[c] from 1  on 1} equals{1:2 c.k=b.k} usings{} conditions{1[c.z = ?] names[c] plain rejectsNull params 0+1 at[6]; 0[a.k IN (SELECT k FROM CatB b JOIN CatC c ON c.k = b.k WHERE c.z = ?)] names[a,c,b,c]  rejectsNull params 0+1 at[66]; 0[a.v > ?] names[a] plain rejectsNull params 1+1 at[6]} plainParams with[] star stars[]  words[select from cata a where a k in select k from catb b join catc c on c k b k where c z and a v]",
     "-"},
    {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10), m AS (SELECT * FROM CatA) SELECT n.i, m.* FROM n, m WHERE m.k = n.i",
     "-",
     "-",
     "refs{n@61-62  written[n] alias[] name[n] from 0  on 0; CatA@98-102  written[CatA] alias[] name[cata] from 1  on 0; n@125-126  written[n] alias[] name[n] from 2  on 0; m@128-129  written[m] alias[] name[m] from 2  on 0} equals{2:3 m.k=n.i} usings{} conditions{0[i < 10] names[]   params 0+0 at[]; 2[m.k = n.i] names[m,n] plain rejectsNull params 0+0 at[]} plainParams with[n,m] star stars[m]  words[with recursive n i as select union all select i from n where i m as select from cata select n i m from n m where m k n i]",
     "-"},
    {"SELECT a.*, b.* FROM CatA a CROSS JOIN CatB b WHERE a.k = b.k ORDER BY a.k",
     "list[a.*, b.*] from[CatA a CROSS JOIN CatB b] where[a.k = b.k] keys[a.k,a.rowid,b.rowid] order 1 tables[a,b]",
     "-",
     "refs{CatA@21-25 aliased written[CatA] alias[a] name[a] from 0  on 0; CatB@39-43 aliased written[CatB] alias[b] name[b] from 0  on 0} equals{0:1 a.k=b.k} usings{} conditions{0[a.k = b.k] names[a,b] plain rejectsNull params 0+0 at[]} plainParams with[]  stars[a,b]  words[select a b from cata a cross join catb b where a k b k order by a k]",
     "-"},
    {"SELECT x FROM CatA WHERE y = ? GROUP BY x HAVING x > ? ORDER BY x WINDOW w AS (ORDER BY x)",
     "-",
     "-",
     "refs{CatA@14-18  written[CatA] alias[] name[cata] from 0  on 0} equals{} usings{} conditions{0[y = ?] names[]   params 0+1 at[4]} plainParams with[]  stars[]  words[select x from cata where y group by x having x order by x window w as order by x]",
     "-"},
    {"SELECT x FROM CatA a ORDER BY a.x ASC, y",
     "list[x] from[CatA a] where[] keys[a.x,y,a.rowid] order 2 tables[a]",
     "table[CatA] at 14-18 aliased name[a] where[] params 0+0  words[select x from cata a order by a x asc y]",
     "refs{CatA@14-18 aliased written[CatA] alias[a] name[a] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select x from cata a order by a x asc y]",
     "-"},
    {"SELECT x FROM CatA WHERE (y = 1",
     "-",
     "-",
     "-",
     "-"},
    {"select lower(nome) as chave, count(*) from catcliente group by 1 order by chave",
     "-",
     "table[catcliente] at 43-53  name[catcliente] where[] params 0+0  words[select lower nome as chave count from catcliente group by order by chave]",
     "refs{catcliente@43-53  written[catcliente] alias[] name[catcliente] from 0  on 0} equals{} usings{} conditions{} plainParams with[]  stars[]  words[select lower nome as chave count from catcliente group by order by chave]",
     "items[lower(nome) AS chave; count(*)] from[catcliente] where[] group[1] having[] order[chave] params 0"},
    {"SELECT MIN(a, b), MAX(c) FROM CatA WHERE x = ?1",
     "-",
     "-",
     "refs{CatA@30-34  written[CatA] alias[] name[cata] from 0  on 0} equals{} usings{} conditions{0[x = ?1] names[]   params 0+1 at[4]}  with[]  stars[]  words[select min a b max c from cata where x]",
     "-"},
    {"SELECT s.Documento FROM main.CatVenda s WHERE s.Documento > 0 ORDER BY s.Documento",
     "list[s.Documento] from[main.CatVenda s] where[s.Documento > 0] keys[s.Documento,s.rowid] order 1 tables[s]",
     "table[CatVenda] at 24-37 aliased name[s] where[s.Documento > 0] params 0+0  words[select s documento from main catvenda s where s documento order by s documento]",
     "refs{CatVenda@24-37 aliased written[CatVenda] alias[s] name[s] from 0  on 0} equals{} usings{} conditions{0[s.Documento > 0] names[s] plain rejectsNull params 0+0 at[]} plainParams with[]  stars[]  words[select s documento from main s where s documento order by s documento]",
     "-"},
    {"SELECT x FROM temp.CatA ORDER BY x",
     "list[x] from[temp.CatA] where[] keys[x,CatA.rowid] order 1 tables[CatA]",
     "-",
     "-",
     "-"},
    {"SELECT x, CASE WHEN y IS NULL THEN 0 ELSE y END FROM CatA JOIN CatB ON CatA.k = CatB.k AND CatA.j = CatB.j WHERE CatA.x LIKE ? ESCAPE '\\' AND COALESCE(CatB.z, 0) = 0",
     "list[x, CASE WHEN y IS NULL THEN 0 ELSE y END] from[CatA JOIN CatB ON CatA.k = CatB.k AND CatA.j = CatB.j] where[CatA.x LIKE ? ESCAPE '\\' AND COALESCE(CatB.z, 0) = 0] keys[CatA.rowid,CatB.rowid] order 0 tables[CatA,CatB]",
     "-",
     "refs{CatA@53-57  written[CatA] alias[] name[cata] from 0  on 0; CatB@63-67  written[CatB] alias[] name[catb] from 0  on 2} equals{0:1 cata.k=catb.k; 0:1 cata.j=catb.j} usings{} conditions{0[CatA.x LIKE ? ESCAPE '\\'] names[cata] plain rejectsNull params 0+1 at[12]; 0[COALESCE(CatB.z, 0) = 0] names[catb] plain  params 1+0 at[]} plainParams with[]  stars[]  words[select x case when y is null then else y end from cata join catb on cata k catb k and cata j catb j where cata x like escape and coalesce catb z]",
     "-"},
};

} // namespace

// Plain, joined, grouped, WITH, subqueries, compounds, comments, quoted
// names, named parameters and texts that cannot be read: each shape as
// the statement's one reading gives it, and as each text is read alone.
TEST(StatementReading, GivesEveryShape)
{
    // The expectations do not stop the test, so one run shows every row and shape that a change
    // has touched.
    for (const Reading& r : readings) {
        // Read as Latin-1, the accented letter in "Código" would become two characters: the name
        // would differ, and the table after it would stand at 52-64 instead of 51-63.
        const QString sql = QString::fromUtf8(r.sql);
        // Without this a failure would show only the two texts and a line of this loop, not which
        // statement was read.
        SCOPED_TRACE(r.sql);
        // One reading answers for all four shapes in turn, so an answer that disturbed what a
        // later one rests on would show here.
        const auto reading = readStatement(sql);
        // The positions are only of use against the very same text, so the reading must keep it
        // unchanged. There is a reading for the empty and the unreadable texts as well: it is used
        // here without a check for null.
        EXPECT_EQ(reading->sql(), sql);
        EXPECT_EQ(describe(reading->shape()), QString::fromUtf8(r.shape));
        EXPECT_EQ(describe(reading->oneTable()), QString::fromUtf8(r.one));
        EXPECT_EQ(describe(reading->joined()), QString::fromUtf8(r.joined));
        EXPECT_EQ(describe(reading->grouped()), QString::fromUtf8(r.grouped));
        // The same four shapes, now from the text alone and against the same strings. A change
        // that reaches only one of the two ways fails in one half and passes in the other.
        EXPECT_EQ(describe(statementShape(sql)), QString::fromUtf8(r.shape));
        EXPECT_EQ(describe(oneTableStatement(sql)), QString::fromUtf8(r.one));
        EXPECT_EQ(describe(joinedStatement(sql)), QString::fromUtf8(r.joined));
        EXPECT_EQ(describe(groupedStatement(sql)), QString::fromUtf8(r.grouped));
    }
}
