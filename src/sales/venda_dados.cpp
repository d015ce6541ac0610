/*
 * Proposes the number of a new sale and builds the statements behind the sale window's searches.
 * The number proposals query the database given at once, while the searches only return an
 * app::Procura, SQL text with its bound values, for the caller to run. The searches by key turn
 * the window's key number into a ChaveDocumento and leave the SQL of CatVenda to shared helpers.
 */
#include "sales/venda_dados.h"

#include "platform/data/database.h"
#include "documents/procura_documentos.h"

namespace sales {

using namespace documentos;

std::optional<qint64> numeroLivreVenda(data::Database& banco)
{
    // The lowest k >= 1 not on record: 1, or the lowest number whose
    // successor is missing, plus one.
    const data::Value livre = banco.scalar(QStringLiteral(
        "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM CatVenda WHERE Documento = 1) THEN 1"
        " ELSE (SELECT MIN(a.Documento) + 1 FROM CatVenda a WHERE a.Documento >= 1"
        " AND NOT EXISTS (SELECT 1 FROM CatVenda b WHERE b.Documento = a.Documento + 1)) END"));
    const qint64 k = livre.toInt();
    // With 1, 2 and 4 stored the query gives 3. With 1 to 99999999 all taken it gives 100000000,
    // past the limit, so the answer is none.
    if (k < 1 || k > NumeroMaximoVenda)
        return std::nullopt;
    return k;
}

std::optional<qint64> numeroPropostoVenda(data::Database& banco)
{
    const data::Value ultimo = banco.scalar(QStringLiteral("SELECT MAX(Documento) FROM CatVenda"));
    // Gaps are reused only once the limit is reached: 1, 2 and 9 stored proposes 10, not 3.
    if (ultimo.isNull() || ultimo.toInt() >= NumeroMaximoVenda)
        return numeroLivreVenda(banco);
    return ultimo.toInt() + 1;
}

app::Procura itensDaVenda(qint64 documento)
{
    return {QStringLiteral("SELECT CatVendaProd.Linha, CatVendaProd.CodProd, CatItem.Descrição,"
                           " CatVendaProd.Quantidade, CatVendaProd.PreçoUnitário"
                           " FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"
                           " WHERE CatVendaProd.Documento = ? ORDER BY CatVendaProd.Linha, CatVendaProd.rowid"),
            {documento}};
}

app::Procura cadastrosDaVenda(qint64 cliente, qint64 loja, qint64 funcionario, const QString& codVenda)
{
    // The one-row subselect anchors the LEFT JOINs, so a row comes back even when none of the four
    // codes is on record.
    return {QStringLiteral("SELECT f.Código, f.Nome, l.Código, l.Nome, t.Código, t.uApelido, c.CodVenda, c.CVDescrição"
                           " FROM (SELECT 1) AS um"
                           " LEFT JOIN CatFicha AS f ON f.Código = ?"
                           " LEFT JOIN CatLoja AS l ON l.Código = ?"
                           " LEFT JOIN CatTecnico AS t ON t.Código = ?"
                           " LEFT JOIN CatCodVenda AS c ON c.CodVenda = ?"),
            {cliente, loja, funcionario, codVenda}};
}

namespace {

const QString kVendas = QStringLiteral("CatVenda");

ChaveDocumento chave(int c)
{
    switch (c) {
    case PorDocumento: return ChaveDocumento::Numero;
    case PorCliente: return ChaveDocumento::Cliente;
    case PorLoja: return ChaveDocumento::Loja;
    default: return ChaveDocumento::Funcionario;
    }
}

} // namespace

app::Procura procuraRapidaPorNome(int c, const QString& texto)
{
    return primeiroPorNome(kVendas, chave(c), texto);
}

std::optional<qint64> numeroDeVenda(const QString& texto) { return numeroDeDocumento(texto); }

std::optional<app::Procura> procuraSelecionada(int c, const QString& inicio, const QString& fim, int coluna)
{
    app::Procura p{selecaoDeDocumentos(kVendas), {}};
    if (!filtraFaixa(kVendas, chave(c), inicio, fim, p))
        return std::nullopt;
    // Added after filtraFaixa has worked on p, since ORDER BY must close the statement. A column
    // outside 0 to 5 falls back to the key's field.
    p.sql += QStringLiteral(" ORDER BY ")
             + (coluna >= 0 && coluna < 6 ? campoDaColuna(kVendas, coluna) : campoDaChave(kVendas, chave(c)));
    return p;
}

} // namespace sales
