/*
 * Builds the SQL text and bound values of the document searches. The key chosen decides both the
 * field compared and the table joined to reach it. primeiroPorNome gives a complete statement,
 * while selecaoDeDocumentos gives a base to which filtraFaixa appends its WHERE.
 */
#include "documents/procura_documentos.h"

#include "platform/data/collation.h"

using namespace Qt::StringLiterals;

namespace documentos {

namespace {

// The join that brings the table of a name key.
QString juncao(const QString& tabela, ChaveDocumento chave)
{
    // Numero leaves the switch together with Funcionario and gets the employee join.
    switch (chave) {
    case ChaveDocumento::Cliente: return u"LEFT JOIN CatFicha ON "_s + tabela + u".CodCli = CatFicha.Código"_s;
    case ChaveDocumento::Loja: return u"LEFT JOIN CatLoja ON "_s + tabela + u".CodLoja = CatLoja.Código"_s;
    case ChaveDocumento::Funcionario:
    case ChaveDocumento::Numero: break;
    }
    return u"LEFT JOIN CatTecnico ON "_s + tabela + u".CodFuncionario = CatTecnico.Código"_s;
}

} // namespace

std::optional<qint64> numeroDeDocumento(const QString& texto)
{
    const QString t = texto.trimmed();
    // The text " 0012 " gives 12, while "", "-5", "1.5" and ten digits give none.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    // isDigit also accepts digits of other scripts; the limit of 127 leaves only 0 to 9.
    for (QChar ch : t)
        if (!ch.isDigit() || ch.unicode() > 127)
            return std::nullopt;
    return t.toLongLong();
}

QString campoDaChave(const QString& tabela, ChaveDocumento chave)
{
    switch (chave) {
    case ChaveDocumento::Numero: return tabela + u".Documento"_s;
    case ChaveDocumento::Cliente: return u"CatFicha.Nome"_s;
    case ChaveDocumento::Loja: return u"CatLoja.Nome"_s;
    case ChaveDocumento::Funcionario: break;
    }
    return u"CatTecnico.uApelido"_s;
}

QString campoDaColuna(const QString& tabela, int coluna)
{
    switch (coluna) {
    case 1: return u"CatLoja.Nome"_s;
    case 2: return u"CatFicha.Nome"_s;
    case 3: return tabela + u".DtPedido"_s;
    case 4: return tabela + u".Total"_s;
    case 5: return u"CatTecnico.uApelido"_s;
    // Column 0 and any number outside 1 to 5 end here.
    default: return tabela + u".Documento"_s;
    }
}

app::Procura primeiroPorNome(const QString& tabela, ChaveDocumento chave, const QString& texto)
{
    const QString campo = campoDaChave(tabela, chave);
    const QString numero = tabela + u".Documento"_s;
    // With document 5 of Bruno and document 9 of Ana, the text "A" gives 5 for the employee key
    // but 9 for the customer key, where the name sorts first.
    const QString ordem = chave == ChaveDocumento::Funcionario ? numero : campo + u", "_s + numero;
    return {u"SELECT "_s + numero + u" FROM "_s + tabela + u" "_s + juncao(tabela, chave) + u" WHERE "_s + campo
                + u" >= ? ORDER BY "_s + ordem + u" LIMIT 1"_s,
            {texto}};
}

QString selecaoDeDocumentos(const QString& tabela)
{
    // Store and customer names both come back as Nome, so their position tells them apart.
    return u"SELECT "_s + tabela + u".Documento AS NDocumento, CatLoja.Nome, CatFicha.Nome, "_s + tabela
           + u".DtPedido, "_s + tabela + u".Total, CatTecnico.uApelido FROM (("_s + tabela + u" "_s
           + juncao(tabela, ChaveDocumento::Funcionario) + u") "_s + juncao(tabela, ChaveDocumento::Loja) + u") "_s
           + juncao(tabela, ChaveDocumento::Cliente);
}

bool filtraFaixa(const QString& tabela, ChaveDocumento chave, const QString& inicio, const QString& fim,
                 app::Procura& p)
{
    const QString campo = campoDaChave(tabela, chave);
    if (chave == ChaveDocumento::Numero) {
        const auto de = numeroDeDocumento(inicio);
        const auto ate = numeroDeDocumento(fim);
        // Both bounds are read before `p` is touched. A reversed pair such as 9 and 3 is accepted
        // and matches nothing.
        if (!de || !ate)
            return false;
        p.sql += u" WHERE "_s + campo + u" BETWEEN ? AND ?"_s;
        p.valores.push_back(*de);
        p.valores.push_back(*ate);
        return true;
    }
    // The upper bound takes every name that begins with it.
    p.sql += u" WHERE "_s + campo + u" >= ? AND ("_s + campo + u" <= ? OR "_s + campo + u" LIKE ? ESCAPE '\\')"_s;
    // The values follow the order of the three placeholders. With the upper bound "B", "Bruno"
    // sorts after it and is let in by the LIKE.
    p.valores.push_back(inicio);
    p.valores.push_back(fim);
    p.valores.push_back(data::likeStartingWith(fim));
    return true;
}

} // namespace documentos
