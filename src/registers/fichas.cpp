#include "registers/fichas.h"

#include "app/gravacao.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"

namespace registers {

QString formataCodigoFicha(long codigo)
{
    return codigo < 0 ? u'-' + QString::number(-codigo).rightJustified(5, u'0')
                      : QString::number(codigo).rightJustified(5, u'0');
}

long leCodigoFicha(QStringView texto)
{
    long n = 0;
    for (QChar c : texto) {
        if (!c.isDigit() || c.unicode() > u'9')
            break;
        n = n * 10 + (c.unicode() - u'0');
        if (n > 999999999)
            break;
    }
    return n;
}

long codigoLivreFicha(data::Database& db)
{
    // The lowest code from 1 up that no ficha holds: 1, or the first code
    // above a stored one that is not stored itself.
    const long n = long(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFicha")).toDouble());
    const data::Value livre = db.scalar(QStringLiteral(
        "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM CatFicha WHERE Código = 1) THEN 1 ELSE "
        "(SELECT MIN(a.Código) + 1 FROM CatFicha a WHERE a.Código >= 1 AND NOT EXISTS "
        "(SELECT 1 FROM CatFicha b WHERE b.Código = a.Código + 1)) END"));
    const long c = livre.isNull() ? n + 1 : long(livre.toDouble());
    if (c <= n)
        return c;
    return n >= LimiteFichas ? 0 : n + 1;
}

namespace {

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

bool Fichas_Relacionadas_Del(data::Database& db, long codigo)
{
    return app::gravaTudoOuNada(db, [&] {
        for (const Relacao& rel : kRelacoes)
            db.execute(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %2 = ?")
                           .arg(QString::fromUtf16(rel.tabela), QString::fromUtf16(rel.campo)),
                       {codigo});
        if (db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = ?"), {codigo}) == 0)
            data::raise(3167);
    });
}

app::Procura faixaDeFichas(const QString& inicial, const QString& fim, bool porCodigo)
{
    return {QStringLiteral("SELECT Código, Nome, Endereço, Bairro, Cidade, Estado, Telefone1, Ramal1, Contato "
                           "FROM CatFicha WHERE Nome >= ? AND (Nome <= ? OR Nome LIKE ? ESCAPE '\\') ORDER BY ")
                + (porCodigo ? QStringLiteral("Código") : QStringLiteral("Nome, Código")),
            {inicial, fim, fim.isEmpty() ? data::Value() : data::Value(data::likeStartingWith(fim))}};
}

} // namespace registers
