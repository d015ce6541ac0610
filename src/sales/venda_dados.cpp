#include "sales/venda_dados.h"

#include "platform/data/collation.h"
#include "platform/data/database.h"

namespace sales {

std::optional<qint64> numeroLivreVenda(data::Database& banco)
{
    // The lowest k >= 1 not on record: 1, or the lowest number whose
    // successor is missing, plus one.
    const data::Value livre = banco.scalar(QStringLiteral(
        "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM CatVenda WHERE Documento = 1) THEN 1"
        " ELSE (SELECT MIN(a.Documento) + 1 FROM CatVenda a WHERE a.Documento >= 1"
        " AND NOT EXISTS (SELECT 1 FROM CatVenda b WHERE b.Documento = a.Documento + 1)) END"));
    const qint64 k = livre.toInt();
    if (k < 1 || k > NumeroMaximoVenda)
        return std::nullopt;
    return k;
}

std::optional<qint64> numeroPropostoVenda(data::Database& banco)
{
    const data::Value ultimo = banco.scalar(QStringLiteral("SELECT MAX(Documento) FROM CatVenda"));
    if (ultimo.isNull() || ultimo.toInt() >= NumeroMaximoVenda)
        return numeroLivreVenda(banco);
    return ultimo.toInt() + 1;
}

app::Procura itensDaVenda(qint64 documento)
{
    return {QStringLiteral("SELECT CatVendaProd.Linha, CatVendaProd.CodProd, CatItem.Descrição,"
                           " CatVendaProd.Quantidade, CatVendaProd.PreçoUnitário"
                           " FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"
                           " WHERE CatVendaProd.Documento = ? ORDER BY CatVendaProd.Linha"),
            {documento}};
}

namespace {

struct Chave {
    const char* juncao;   // the join that brings the key's table
    const char* campo;    // the key's field
};

Chave chave(int c)
{
    switch (c) {
    case PorCliente: return {"LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código", "CatFicha.Nome"};
    case PorLoja: return {"LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código", "CatLoja.Nome"};
    default: return {"LEFT JOIN CatTecnico ON CatVenda.CodFuncionario = CatTecnico.Código", "CatTecnico.uApelido"};
    }
}

const char* const kOrdemColuna[] = {"CatVenda.Documento", "CatLoja.Nome", "CatFicha.Nome",
                                    "CatVenda.DtPedido",  "CatVenda.Total", "CatTecnico.uApelido"};

} // namespace

app::Procura procuraRapidaPorNome(int c, const QString& texto)
{
    const Chave k = chave(c);
    const QString campo = QString::fromUtf8(k.campo);
    const QString ordem = c == PorFuncionario ? QStringLiteral("CatVenda.Documento")
                                              : campo + QStringLiteral(", CatVenda.Documento");
    return {QStringLiteral("SELECT CatVenda.Documento FROM CatVenda ") + QString::fromUtf8(k.juncao)
                + QStringLiteral(" WHERE ") + campo + QStringLiteral(" >= ? ORDER BY ") + ordem
                + QStringLiteral(" LIMIT 1"),
            {texto}};
}

std::optional<qint64> numeroDeVenda(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (QChar ch : t)
        if (!ch.isDigit() || ch.unicode() > 127)
            return std::nullopt;
    return t.toLongLong();
}

std::optional<app::Procura> procuraSelecionada(int c, const QString& inicio, const QString& fim, int coluna)
{
    QString sql = QStringLiteral(
        "SELECT CatVenda.Documento AS NDocumento, CatLoja.Nome, CatFicha.Nome, CatVenda.DtPedido,"
        " CatVenda.Total, CatTecnico.uApelido FROM ((CatVenda"
        " LEFT JOIN CatTecnico ON CatVenda.CodFuncionario = CatTecnico.Código)"
        " LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código)"
        " LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código");
    data::Values valores;
    QString campo;
    if (c == PorDocumento) {
        const auto de = numeroDeVenda(inicio);
        const auto ate = numeroDeVenda(fim);
        if (!de || !ate)
            return std::nullopt;
        campo = QStringLiteral("CatVenda.Documento");
        sql += QStringLiteral(" WHERE CatVenda.Documento BETWEEN ? AND ?");
        valores = {*de, *ate};
    } else {
        campo = QString::fromUtf8(chave(c).campo);
        // The upper bound takes every name that begins with it.
        sql += QStringLiteral(" WHERE ") + campo + QStringLiteral(" >= ? AND (") + campo + QStringLiteral(" <= ? OR ")
               + campo + QStringLiteral(" LIKE ? ESCAPE '\\')");
        valores = {inicio, fim, data::likeStartingWith(fim)};
    }
    sql += QStringLiteral(" ORDER BY ")
           + (coluna >= 0 && coluna < 6 ? QString::fromUtf8(kOrdemColuna[coluna]) : campo);
    return app::Procura{sql, valores};
}

} // namespace sales
