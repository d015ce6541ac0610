/*
 * Builds the searches over CatFicha and CatItem and opens the windows that show them. A Procura
 * pairs the SQL with its values in the order of the question marks: typed text travels only as a
 * bound value, while column names are joined into the SQL and so must come from the code. For the
 * pick list, preparaListaEscolha first puts the search and the calling controls in the shared
 * state, then mostraListaEscolha shows the list.
 */
#include "app/procura.h"

#include "app/FrmF2.h"
#include "app/FrmFP.h"
#include "app/estado.h"
#include "app/rights.h"
#include "platform/data/collation.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

namespace app {

namespace {

const QString kColunasFicha = QStringLiteral(
    "SELECT Código, Nome, Endereço, Bairro, Cidade, Estado, Telefone1, Telefone2, Fax FROM CatFicha");

// Stops before FROM because itensDaLoja adds the store's column to the list.
const QString kColunasItem = QStringLiteral(
    "SELECT CodItem, CodOrigem, Descrição, PreçoCompra, PreçoVenda1, PreçoVenda2, PreçoVenda3");

// A condition ends in AND so that it can stand before the next one; Todas adds nothing. Records
// marked 'A' count as both customer and supplier.
QString condicaoFichas(Fichas quais)
{
    switch (quais) {
    case Fichas::Clientes: return QStringLiteral("(ClienFornec = 'A' OR ClienFornec = 'C') AND ");
    case Fichas::Fornecedores: return QStringLiteral("(ClienFornec = 'A' OR ClienFornec = 'F') AND ");
    case Fichas::Todas: break;
    }
    return {};
}

// Blocked records are left out for any kind. For customers by name the filter reads (ClienFornec =
// 'A' OR ClienFornec = 'C') AND Bloqueio = 0 AND Nome LIKE ?, in order of Nome.
Procura fichas(const QString& campo, const QString& digitado, Fichas quais)
{
    return {kColunasFicha + QStringLiteral(" WHERE ") + condicaoFichas(quais) + QStringLiteral("Bloqueio = 0 AND ")
                + campo + QStringLiteral(" LIKE ? ESCAPE '\\' ORDER BY ") + campo,
            {padraoContendo(digitado)}};
}

Procura itens(const QString& campo, const QString& digitado, Bloqueados bloqueados)
{
    QString sql = kColunasItem + QStringLiteral(" FROM CatItem WHERE ") + campo + QStringLiteral(" LIKE ? ESCAPE '\\'");
    if (bloqueados == Bloqueados::Fora)
        sql += QStringLiteral(" AND Bloqueio = 0");
    sql += QStringLiteral(" ORDER BY ") + campo;
    return {sql, {padraoContendo(digitado)}};
}

// The items' stock rows of one store are joined to the items in the list's
// order: CROSS JOIN keeps CatItem the outer table, walked along the index
// of that order (iDescrição or iCódigo), each item's stock row found by
// iProdutoLoja, so the list is read a short step at a time instead of
// sorting every row of the store at once. Items of one description come in
// code order.
const QString kItensComEstoque =
    QStringLiteral(" FROM CatItem CROSS JOIN CatEstoque ON CatItem.Coditem = CatEstoque.CodProduto");

// An order by code needs no second key. "Descrição" becomes "Descrição, CatItem.Coditem", which
// settles the order of equal descriptions.
QString ordemDosItens(const QString& campo)
{
    return campo == QLatin1String("CodItem") ? campo : campo + QStringLiteral(", CatItem.Coditem");
}

// The pattern fills the first question mark and the store the second, so the values must keep that
// order. An item without a stock row in the store does not appear, because the join finds no pair
// for it.
Procura itensDaLoja(const QString& campo, const QString& digitado, long codLoja)
{
    return {kColunasItem + QStringLiteral(", CatEstoque.CodLoja") + kItensComEstoque + QStringLiteral(" WHERE ") + campo
                + QStringLiteral(" LIKE ? ESCAPE '\\' AND CatEstoque.CodLoja = ? AND Bloqueio = 0 ORDER BY ")
                + ordemDosItens(campo),
            {padraoContendo(digitado), data::Value(codLoja)}};
}

} // namespace

QString padraoContendo(const QString& digitado)
{
    // The added asterisks let the text match anywhere in the field: "mesa" goes in as "*mesa*".
    // Empty text goes in as "**" and is not treated apart. The queries that bind this pattern
    // declare the backslash as their escape character.
    return data::likeFromWildcards(QLatin1Char('*') + digitado + QLatin1Char('*'));
}

Procura procuraFichasPorNome(const QString& nomeDigitado, Fichas quais)
{
    return fichas(QStringLiteral("Nome"), nomeDigitado, quais);
}

// Codes are also matched by part: typing 12 finds 112 and 120 as well as 12.
Procura procuraFichasPorCodigo(const QString& codigoDigitado, Fichas quais)
{
    return fichas(QStringLiteral("Código"), codigoDigitado, quais);
}

Procura procuraItensPorCodigo(const QString& codigoDigitado, Bloqueados bloqueados)
{
    return itens(QStringLiteral("CodItem"), codigoDigitado, bloqueados);
}

Procura procuraItensPorDescricao(const QString& descricaoDigitada, Bloqueados bloqueados)
{
    return itens(QStringLiteral("Descrição"), descricaoDigitada, bloqueados);
}

Procura procuraItensDaLojaPorCodigo(const QString& codigoDigitado, long codLoja)
{
    return itensDaLoja(QStringLiteral("CodItem"), codigoDigitado, codLoja);
}

Procura procuraItensDaLojaPorDescricao(const QString& descricaoDigitada, long codLoja)
{
    return itensDaLoja(QStringLiteral("Descrição"), descricaoDigitada, codLoja);
}

// Unlike the pick list's search, this one keeps blocked records and shows their state in a column.
// A ClienFornec other than 'C' or 'F', null included, reads as "Ambos".
Procura buscaRapidaFichas(const QString& texto)
{
    return {QStringLiteral(
                "SELECT CatFicha.Código, CatFicha.Nome, CatFicha.Contato, CatFicha.Endereço, CatFicha.Bairro,"
                " CatFicha.Cidade, CatFicha.Cep, CatFicha.Estado, CatFicha.Telefone1, CatFicha.Ramal1,"
                " CatFicha.Fax, CatFicha.Ramal3, CatFicha.Email,"
                " CASE WHEN CatFicha.ClienFornec = 'C' THEN 'Cliente'"
                " WHEN CatFicha.ClienFornec = 'F' THEN 'Fornecedor' ELSE 'Ambos' END AS expr1013,"
                " CASE WHEN CatFicha.Bloqueio <> 0 THEN 'Bloqueado' ELSE 'Não Bloqueado' END AS expr1014"
                " FROM CatFicha WHERE CatFicha.Nome LIKE ? ESCAPE '\\' ORDER BY CatFicha.Nome"),
            {padraoContendo(texto)}};
}

// Looks at store 1 only, so an item with no stock row there is not listed. Blocked items are kept
// and marked in the last column, and a Tipo other than 'P' reads as "Serviço".
Procura buscaRapidaItens(const QString& texto)
{
    return {QStringLiteral(
                "SELECT CatItem.Coditem, CatItem.CodOrigem, CatItem.Descrição, CatItem.PreçoVenda1,"
                " CatItem.PreçoVenda2, CatItem.PreçoVenda3, CatItem.PreçoCompra,"
                " CASE WHEN CatItem.Tipo = 'P' THEN 'Produto' ELSE 'Serviço' END AS expr1007,"
                " CatItem.Tamanho, CatItem.Unidade, CatEstoque.Atual,"
                " CASE WHEN CatItem.Bloqueio <> 0 THEN 'Bloqueado' ELSE 'Não bloqueado' END AS Bloq")
                + kItensComEstoque
                + QStringLiteral(" WHERE CatEstoque.CodLoja = 1 AND CatItem.Descrição LIKE ? ESCAPE '\\' ORDER BY ")
                + ordemDosItens(QStringLiteral("CatItem.Descrição")),
            {padraoContendo(texto)}};
}

// Overwrites what the previous search left in the shared state, so call it right before
// mostraListaEscolha, which takes the calling window from there.
void preparaListaEscolha(const Procura& procura, int tipoProcura, QLineEdit* controleCodigo,
                         QLineEdit* controleNome, QWidget* formChamador, QWidget* controleFoco)
{
    Estado& e = estado();
    e.SQLProcura = procura.sql;
    e.SQLProcuraValores = procura.valores;
    e.TipoProcura = tipoProcura;
    e.ControleCodigo = controleCodigo;
    e.ControleNome = controleNome;
    e.FormChamador = formChamador;
    e.ControleFoco = controleFoco;
}

void mostraListaEscolha()
{
    // One pick list for the whole run, hidden between uses.
    static QPointer<FrmFP> lista;
    // The list can be destroyed together with a window that became its parent below; the QPointer
    // is then null and the next use makes a new one.
    if (!lista) {
        lista = new FrmFP;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, lista.data(), &QObject::deleteLater);
    }
    // Over the calling window, so that it stays out of the task bar.
    QWidget* chamador = estado().FormChamador ? estado().FormChamador->window() : nullptr;
    // setParent without flags would turn the list into a plain child inside the caller, so its own
    // window flags are passed again. With no caller the list keeps the parent it had.
    if (chamador && lista->parentWidget() != chamador)
        lista->setParent(chamador, lista->windowFlags());
    ui::showModal(*lista);
}

void abreBuscaRapida(QWidget* chamador)
{
    // Without this right nothing opens, and no message is shown from here.
    if (!TemPermissao(78))
        return;
    // Made anew for each call and destroyed on return, unlike the pick list, so no earlier search
    // is carried over in the window itself.
    FrmF2 busca(chamador ? chamador->window() : nullptr);
    ui::showModal(busca);
}

} // namespace app
