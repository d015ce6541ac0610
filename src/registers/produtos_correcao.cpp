/*
 * Turns a filter choice into a set of items and rewrites one of their prices across the whole set.
 * SelecaoSalva and SelecaoFixa pass the filter text to the translator and keep its SQL, bound
 * values and table names in a Selecao. juncao and onde build FROM and WHERE from that Selecao for
 * the listing, the count and the correction alike, so all three work on the same rows.
 * CorrigePrecos works out every new price before it writes the first one. The message functions
 * word the refusals for the user.
 */
#include "registers/produtos_correcao.h"

#include "app/precos.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"
#include "platform/os/dinheiro.h"
#include "registers/produtos_filtro.h"

#include <vector>

namespace registers {

// SelecaoFixa has no branch for this entry: it falls through to the empty selection, which sets no
// condition of its own.
QString filtroTodosItens() { return QStringLiteral("<Todos os Itens>"); }
QString filtroTodosProdutos() { return QStringLiteral("<Todos os Produtos>"); }
QString filtroTodosServicos() { return QStringLiteral("<Todos os Serviços>"); }

namespace {

// The five prices: the item of the window's lists and the field.
const std::pair<QString, QString> kPrecos[] = {
    {QStringLiteral("Preço de Compra"), QStringLiteral("PreçoCompra")},
    {QStringLiteral("Preço de Venda"), QStringLiteral("PreçoVenda1")},
    {QStringLiteral("Preço de Venda (2)"), QStringLiteral("PreçoVenda2")},
    {QStringLiteral("Preço de Venda (3)"), QStringLiteral("PreçoVenda3")},
    {QStringLiteral("Preço de Lista"), QStringLiteral("PreçoLista")},
};

} // namespace

// Built once, on the first call, from kPrecos. A position in this list is the number that
// Correcao::alvo and Correcao::referencia carry, so reordering kPrecos changes what those numbers
// mean.
const QStringList& itensPreco()
{
    static const QStringList itens = [] {
        QStringList l;
        for (const auto& p : kPrecos)
            l << p.first;
        return l;
    }();
    return itens;
}

// The result is pasted into SQL as a column name, so it has to come from kPrecos. A position
// outside 0 to 4, such as -1 or 5, gives the first field, PreçoCompra.
QString campoDoPreco(int item)
{
    return kPrecos[item >= 0 && item < int(std::size(kPrecos)) ? item : 0].second;
}

// The order must follow the values of Regra: position 2, "Lucro Pretendido", is
// Regra::LucroPretendido.
const QStringList& itensRegra()
{
    static const QStringList itens = {QStringLiteral("Porcentagem"), QStringLiteral("Lucro Bruto"),
                                      QStringLiteral("Lucro Pretendido"), QStringLiteral("Valor")};
    return itens;
}

// Translates the condition first and then the ordering. A blank part is skipped and leaves its
// default; a refusal of either part refuses the whole selection.
Selecao SelecaoSalva(const QString& filtro, const QString& ordem)
{
    Selecao s;
    const std::pair<const QString*, FiltroTraduzido (*)(const QString&)> partes[] = {
        {&filtro, TraduzCondicao}, {&ordem, TraduzOrdem}};
    for (const auto& [texto, traduz] : partes) {
        if (texto->trimmed().isEmpty())
            continue;
        const FiltroTraduzido t = traduz(*texto);
        if (!t.aceito) {
            // Drops a condition that was already accepted when the ordering is the part refused,
            // so no half of the filter survives.
            s = Selecao();
            s.recusado = true;
            s.motivo = t.motivo;
            return s;
        }
        // Compares addresses, not texts, to tell which part this is. Only the condition brings
        // values: an ordering is made of columns alone.
        if (texto == &filtro) {
            s.condicao = t.sql;
            s.valores = t.valores;
        } else {
            s.ordem = t.sql;
        }
        for (const QString& tabela : t.tabelas)
            if (!s.tabelas.contains(tabela))
                s.tabelas << tabela;
    }
    return s;
}

// The fixed entries pass through the same translator as saved filters, so 'P' and 'S' also end up
// as bound values and the column in the catalogue's spelling.
Selecao SelecaoFixa(const QString& entrada)
{
    if (entrada == filtroTodosProdutos())
        return SelecaoSalva(QStringLiteral("catitem.tipo = 'P'"), {});
    if (entrada == filtroTodosServicos())
        return SelecaoSalva(QStringLiteral("catitem.tipo = 'S'"), {});
    return {};
}

QString mensagemFiltroRecusado(const QString& nome, const QString& motivo)
{
    // The two-argument arg replaces both places in one pass, so a filter name that itself contains
    // "%2" is shown as it stands.
    return QStringLiteral("O Filtro '%1' não pode ser utilizado (%2) !").arg(nome, motivo);
}

namespace {

// The join of the selection. Supplier and product types join by their
// primary keys, so they never change which items are selected: they are
// joined only when the condition or the ordering names them.
QString juncao(const QStringList& tabelas)
{
    // Each optional join wraps what came before in parentheses. With CatFicha alone the result is
    // "(CatItem LEFT JOIN CatFicha ON ...) LEFT JOIN CatEstoque ON ...". The names tested here
    // must match those in tabelasDoJunto.
    QString j = QStringLiteral("CatItem");
    if (tabelas.contains(u"CatFicha"))
        j = QStringLiteral("(%1 LEFT JOIN CatFicha ON CatItem.CodFornec = CatFicha.Código)").arg(j);
    if (tabelas.contains(u"CatTipoProd_1"))
        j = QStringLiteral("(%1 LEFT JOIN CatTipoProd AS CatTipoProd_1 ON CatItem.Tipo1 = CatTipoProd_1.Código)").arg(j);
    if (tabelas.contains(u"CatTipoProd_2"))
        j = QStringLiteral("(%1 LEFT JOIN CatTipoProd AS CatTipoProd_2 ON CatItem.Tipo2 = CatTipoProd_2.Código)").arg(j);
    // Joined in every case, because onde tests CodLoja and the listing reads Atual. Despite the
    // LEFT JOIN, an item without a stock row in store 1 drops out, since a NULL CodLoja does not
    // equal 1.
    return j + QStringLiteral(" LEFT JOIN CatEstoque ON CatItem.Coditem = CatEstoque.CodProduto");
}

// The store condition wraps the whole saved condition.
QString onde(const Selecao& s)
{
    // False for every row: a refused filter lists nothing, counts 0 and corrects nothing, instead
    // of falling back to every item.
    if (s.recusado)
        return QStringLiteral(" WHERE 0");
    if (s.condicao.isEmpty())
        return QStringLiteral(" WHERE CatEstoque.CodLoja = 1");
    // AND binds tighter than OR, so without the parentheses "a OR b" would let rows that meet a in
    // from any store.
    return QStringLiteral(" WHERE (") + s.condicao + QStringLiteral(") AND CatEstoque.CodLoja = 1");
}

} // namespace

data::Recordset AbreSelecao(data::Database& db, const Selecao& s)
{
    // The subquery reads CatEstoque again under the alias e, since the joined CatEstoque is held
    // to store 1 and could not give the total of all stores.
    const QString sql =
        QStringLiteral("SELECT CatItem.Coditem, CatItem.Descrição, "
                       "CASE WHEN CatItem.Tipo = 'P' THEN 'Produto' ELSE 'Serviço' END AS Expr1, "
                       "CatItem.PreçoCompra, CatItem.PreçoVenda1, CatItem.PreçoVenda2, CatItem.PreçoVenda3, "
                       "CatItem.PreçoLista, CatItem.LucroBruto, CatItem.LucroPretendido, "
                       "CatEstoque.Atual AS \"Qtde na Loja\", "
                       "(SELECT SUM(e.Atual) FROM CatEstoque AS e WHERE e.CodProduto = CatItem.Coditem) AS \"Qtde Total\" "
                       "FROM ")
        + juncao(s.tabelas) + onde(s) + QStringLiteral(" ORDER BY ")
        + (s.ordem.isEmpty() ? QStringLiteral("CatItem.Coditem") : s.ordem);
    return db.query(sql, s.valores);
}

// Shares the join and the condition with AbreSelecao, so the count agrees with the rows listed;
// the ordering is left out as it cannot change a count.
long long ContaSelecao(data::Database& db, const Selecao& s)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM ") + juncao(s.tabelas) + onde(s), s.valores).toInt();
}

// Counts CatItem without the stock join, so items with no row in store 1 are included here though
// no selection shows them.
long long ContaItens(data::Database& db) { return db.scalar(QStringLiteral("SELECT count(*) FROM CatItem")).toInt(); }


namespace {

// One selected row: its new price and, where the margin follows, its new
// gross margin.
struct NovoPreco {
    data::Value rowid;
    os::Dinheiro preco;
    double margem = 0;
};

// The gross margin of a first sale price over a purchase price, in percent,
// rounded once to 5 places on the exact figures; 0 when the purchase price
// is 0 or less.
double margemDe(const os::Decimal& compra, const os::Decimal& venda)
{
    // Also keeps the division below from a zero divisor.
    if (compra.zero() || compra.negativo())
        return 0;
    // A purchase price of 8.00 and a sale price of 10.00 give (10 - 8) * 100 / 8 = 25. A sale
    // below the purchase price gives a negative margin.
    return ((venda - compra) * os::Decimal::inteiro(100)).dividido(compra, 5).paraDouble();
}

} // namespace

ResultadoCorrecao CorrigePrecos(data::Database& db, const Selecao& s, const Correcao& c, QStringList* foraDoLimite)
{
    const QString alvo = campoDoPreco(c.alvo);
    // Positions 0 and 1 are PreçoCompra and PreçoVenda1, the two prices the gross margin is worked
    // out from; the other three leave LucroBruto alone.
    const bool margem = c.alvo == 0 || c.alvo == 1;
    const os::Dinheiro maior = app::kMaiorPreco;
    const os::Dinheiro valor = os::Dinheiro::de(c.numero);
    // Each new price is the reference times the rule's factor, worked out on
    // the exact decimals and rounded once to the cent.
    const auto novoPreco = [&](const data::Value& referencia, const data::Value& bruto, const data::Value& pretendido) {
        const os::Decimal ref = os::Decimal::de(referencia.toDouble());
        switch (c.regra) {
        case Regra::Porcentagem:
            // A reference of 10.00 with numero 10 gives 11.00, and with -10 gives 9.00.
            return os::Dinheiro::de(ref + os::percentualExato(ref, c.numero));
        case Regra::LucroBruto:
            // Uses the margin read from the row, as it was before this correction writes a new
            // one.
            return os::Dinheiro::de(ref + os::percentualExato(ref, bruto.toDouble()));
        case Regra::LucroPretendido:
            return os::Dinheiro::de(ref + os::percentualExato(ref, pretendido.toDouble()));
        case Regra::Valor:
            break;
        }
        return valor;
    };
    // The loop below reads these columns by position: 3 is the reference price, 4 and 5 the two
    // margins, 6 the purchase price and 7 the first sale price. Keep both in step.
    const QString leitura =
        QStringLiteral("SELECT CatItem.rowid, CatItem.Coditem, CatItem.Descrição, CatItem.%1, CatItem.LucroBruto, "
                       "CatItem.LucroPretendido, CatItem.PreçoCompra, CatItem.PreçoVenda1 FROM ")
            .arg(campoDoPreco(c.referencia))
        + juncao(s.tabelas) + onde(s) + QStringLiteral(" ORDER BY CatItem.Coditem");
    // The value lists passed to execute follow the order of these placeholders.
    const QString escrita = margem ? QStringLiteral("UPDATE CatItem SET %1 = ?, LucroBruto = ? WHERE rowid = ?").arg(alvo)
                                   : QStringLiteral("UPDATE CatItem SET %1 = ? WHERE rowid = ?").arg(alvo);
    QStringList fora;
    try {
        data::runAtomically(db, [&] {
            // Starts the list afresh on each run of the unit, so a repeated run would not name a
            // product twice.
            fora.clear();
            std::vector<NovoPreco> novos;
            {
                // The inner block ends the reader's life before the first UPDATE, so no row is
                // written while the selection is still being read.
                data::RowReader r = db.read(leitura, s.valores);
                while (r.next()) {
                    NovoPreco n{r.value(0), novoPreco(r.valueRef(3), r.valueRef(4), r.valueRef(5))};
                    // Both limits are themselves allowed: 0.00 and kMaiorPreco pass.
                    if (n.preco > maior || n.preco < os::Dinheiro()) {
                        fora << r.value(1).toString().trimmed() + QStringLiteral(" - ") + r.value(2).toString().trimmed();
                        continue;
                    }
                    if (margem) {
                        const os::Decimal novo = n.preco.decimal();
                        // The new price takes the place of the one being corrected, and the other
                        // side comes from the row as stored.
                        n.margem = c.alvo == 0 ? margemDe(novo, os::Decimal::de(r.valueRef(7).toDouble()))
                                               : margemDe(os::Decimal::de(r.valueRef(6).toDouble()), novo);
                    }
                    // After the first price out of the limit nothing will be written, so the loop
                    // goes on only to collect the remaining products for the message.
                    if (fora.isEmpty())
                        novos.push_back(std::move(n));
                }
            }
            // All or nothing: one price the window could not take changes none.
            if (!fora.isEmpty())
                return;
            for (const NovoPreco& n : novos)
                db.execute(escrita, margem ? data::Values{n.preco.reais(), n.margem, n.rowid}
                                           : data::Values{n.preco.reais(), n.rowid});
        });
    } catch (const data::Error& e) {
        // A lock becomes an ordinary result the window can report; any other database error goes
        // on to the caller. In both cases foraDoLimite is left untouched.
        if (data::isLockError(e.number()))
            return ResultadoCorrecao::Bloqueado;
        throw;
    }
    if (foraDoLimite)
        *foraDoLimite = fora;
    return fora.isEmpty() ? ResultadoCorrecao::Corrigido : ResultadoCorrecao::ForaDoLimite;
}

QString mensagemPrecosForaDoLimite(int alvo, const QStringList& produtos)
{
    // A long list is cut where a message box still fits on the screen.
    constexpr int kLinhas = 15;
    // With 17 products, 15 lines are shown, followed by "... e mais 2".
    QString lista = produtos.mid(0, kLinhas).join(u'\r');
    if (produtos.size() > kLinhas)
        lista += QStringLiteral("\r... e mais %1").arg(produtos.size() - kLinhas);
    // The list is appended after arg has run, so a "%1" inside a product description is not
    // replaced.
    return QStringLiteral("Nenhum preço foi corrigido ! O novo %1 destes Produtos/Serviços ficaria fora do "
                          "limite de R$ 0,00 a %2:\r")
               .arg(itensPreco().value(alvo), app::kMaiorPreco.moeda())
        + lista;
}

QString mensagemCorrecaoBloqueada()
{
    return QStringLiteral("Erro na Atualização ! Existem Usuário acessando o banco de Produtos/Serviços.\r"
                          "Refaça a operação ...");
}

} // namespace registers
