/*
 * Finds codes for fichas, counts what points to one, deletes it and builds the range search. Two
 * lists carry the rules: kCodigosUsados collects the codes that may not be given out, and
 * kRelacoes names the fields that are counted before a deletion and set to 0 during it. Codes
 * named by invoice data stay taken even when no ficha holds them.
 */
#include "registers/fichas.h"

#include "app/gravacao.h"
#include "db/upgrades.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"

namespace registers {

// The sign goes before the padding: -12 becomes "-00012", not "00-12".
QString formataCodigoFicha(long codigo)
{
    return codigo < 0 ? u'-' + QString::number(-codigo).rightJustified(5, u'0')
                      : QString::number(codigo).rightJustified(5, u'0');
}

long leCodigoFicha(QStringView texto)
{
    long n = 0;
    for (QChar c : texto) {
        // isDigit also accepts digits of other scripts, which the subtraction below cannot
        // convert; the second test stops at them.
        if (!c.isDigit() || c.unicode() > u'9')
            break;
        n = n * 10 + (c.unicode() - u'0');
        if (n > 999999999)
            break;
    }
    return n;
}

namespace {

// Every code a ficha holds or invoice data or a kept invoice names.
constexpr char16_t kCodigosUsados[] =
    u"WITH usados(c) AS (SELECT Código FROM CatFicha "
    u"UNION SELECT CodCli FROM CatDadosNF UNION SELECT Transportadora FROM CatDadosNF "
    u"UNION SELECT CodCli FROM CatNFImpressa UNION SELECT Transportadora FROM CatNFImpressa "
    u"UNION SELECT v.CodCli FROM CatVenda v INNER JOIN CatDadosNF d ON d.NVenda = v.Documento) ";

} // namespace

// With 1, 2 and 4 in use the answer is 3. Code 1 is tested apart because the search only looks
// just above a used code. The 0 that detached records hold is skipped by a.c >= 1.
long codigoLivreFicha(data::Database& db)
{
    // 1, or the first code above a used one that is not used itself.
    const data::Value livre = db.scalar(QString::fromUtf16(kCodigosUsados) + QStringLiteral(
        "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM usados WHERE c = 1) THEN 1 ELSE "
        "(SELECT MIN(a.c) + 1 FROM usados a WHERE a.c >= 1 AND NOT EXISTS "
        "(SELECT 1 FROM usados b WHERE b.c = a.c + 1)) END"));
    const long c = livre.isNull() ? 1 : long(livre.toDouble());
    // With the codes 1 to 99999 all taken, the query gives 100000, which becomes 0.
    return c > LimiteFichas ? 0 : c;
}

// Gives the largest used code itself: with 1 and 7 in use, 7. MAX over no rows is Null, hence the
// 0.
long ultimoCodigoFicha(data::Database& db)
{
    const data::Value maior = db.scalar(QString::fromUtf16(kCodigosUsados) + QStringLiteral("SELECT MAX(c) FROM usados"));
    return maior.isNull() ? 0 : long(maior.toDouble());
}

// Looks for one matching row and takes Null as "none". Its sources are the invoice sources of
// kCodigosUsados; keep the two alike, or codigoLivreFicha could propose a code that this test
// reports as taken.
bool FichaEmNotaFiscal(data::Database& db, long codigo)
{
    return !db.scalar(QStringLiteral("SELECT 1 FROM CatDadosNF WHERE CodCli = ?1 OR Transportadora = ?1 "
                                     "UNION ALL SELECT 1 FROM CatNFImpressa WHERE CodCli = ?1 "
                                     "UNION ALL SELECT 1 FROM CatNFImpressa WHERE Transportadora = ?1 "
                                     "UNION ALL SELECT 1 FROM CatVenda v INNER JOIN CatDadosNF d "
                                     "ON d.NVenda = v.Documento WHERE v.CodCli = ?1 LIMIT 1"),
                      {codigo})
                .isNull();
}

QString mensagemFichaEmNotaFiscal()
{
    return QStringLiteral("Essa Ficha consta de Notas Fiscais emitidas e não pode ser excluída: "
                          "os arquivos fiscais precisam dela !");
}

QString mensagemCodigoEmNotaFiscal()
{
    return QStringLiteral("Esse Código consta de Notas Fiscais emitidas e não pode ser dado a uma nova Ficha !");
}

namespace {

// Pairs a table's field with the counter it fills, so one loop can serve all the tables.
struct Relacao {
    const char16_t* tabela;
    const char16_t* campo;
    long FichasRelacionadas::*contador;
};

// In the order the records are detached.
const Relacao kRelacoes[] = {
    {u"CatCompra", u"CodFornec", &FichasRelacionadas::pedidos},
    {u"CatItem", u"CodFornec", &FichasRelacionadas::produtos},
    {u"CatContasPR", u"CodPessoa", &FichasRelacionadas::contas},
    {u"CatVenda", u"CodCli", &FichasRelacionadas::vendas},
    {u"CatOrca", u"CodCli", &FichasRelacionadas::orcamentos},
};

} // namespace

FichasRelacionadas Fichas_Relacionadas(data::Database& db, long codigo)
{
    FichasRelacionadas r;
    for (const Relacao& rel : kRelacoes) {
        // Table and field names cannot be bound as values, so they are put into the text from the
        // constants above; the code itself is bound.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                .arg(QString::fromUtf16(rel.tabela), QString::fromUtf16(rel.campo));
        r.*rel.contador = long(db.scalar(sql, {codigo}).toDouble());
    }
    return r;
}

QString textoRelacionadas(const FichasRelacionadas& r)
{
    if (r.nenhuma())
        return {};
    const QString cr2 = QStringLiteral("\r\r");
    QString t = QStringLiteral("Essa ficha está relacionada a :") + cr2;
    // The same order as kRelacoes, but a separate list: a new relation needs a line here and a
    // counter in nenhuma() too, or the user is not told of it.
    const std::pair<long, const char16_t*> linhas[] = {
        {r.pedidos, u" Pedido(s) de Compra. "},
        {r.produtos, u" Produto(s) "},
        {r.contas, u" Contas(s) a Pagar/Receber "},
        {r.vendas, u" Venda(s) "},
        {r.orcamentos, u" Orçamento(s) "},
    };
    for (const auto& [n, texto] : linhas)
        if (n > 0)
            t += u' ' + QString::number(n) + QString::fromUtf16(texto) + cr2;
    return t + QStringLiteral("Caso seja apagada esta Ficha, os itens acima relacionados receberão Código igual a 0 !");
}

ExclusaoFicha Fichas_Relacionadas_Del(data::Database& db, long codigo)
{
    bool emNota = false;
    const bool gravou = app::gravaTudoOuNada(db, [&] {
        db::GuardaNotasAntesDeGravar(db);
        // Tested inside the write, so an invoice stored after the window's own check still
        // prevents the deletion. The plain assignment gives a fresh answer if the block runs
        // again.
        emNota = FichaEmNotaFiscal(db, codigo);
        if (emNota)
            return;
        // References are cleared first and the ficha deleted last. If the ficha proves to be gone,
        // the error leaves the block and the cleared references are undone with it.
        for (const Relacao& rel : kRelacoes)
            db.execute(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %2 = ?")
                           .arg(QString::fromUtf16(rel.tabela), QString::fromUtf16(rel.campo)),
                       {codigo});
        if (db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = ?"), {codigo}) == 0)
            data::raise(3167);
    });
    // Tested before emNota, which may hold the result of an attempt that was given up.
    if (!gravou)
        return ExclusaoFicha::Desistiu;
    return emNota ? ExclusaoFicha::EmNotaFiscal : ExclusaoFicha::Apagada;
}

// The LIKE part lets in names that continue `fim`: with "A" to "B", "Bruno" sorts after "B" but is
// still found. An empty `fim` binds Null, which matches nothing, as a prefix pattern of no letters
// would match every name. Equal names are ordered by code.
app::Procura faixaDeFichas(const QString& inicial, const QString& fim, bool porCodigo)
{
    return {QStringLiteral("SELECT Código, Nome, Endereço, Bairro, Cidade, Estado, Telefone1, Ramal1, Contato "
                           "FROM CatFicha WHERE Nome >= ? AND (Nome <= ? OR Nome LIKE ? ESCAPE '\\') ORDER BY ")
                + (porCodigo ? QStringLiteral("Código") : QStringLiteral("Nome, Código")),
            {inicial, fim, fim.isEmpty() ? data::Value() : data::Value(data::likeStartingWith(fim))}};
}

} // namespace registers
