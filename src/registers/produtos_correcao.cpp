#include "registers/produtos_correcao.h"

#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "registers/produtos_filtro.h"

namespace registers {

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

QString campoDoPreco(int item)
{
    return kPrecos[item >= 0 && item < int(std::size(kPrecos)) ? item : 0].second;
}

const QStringList& itensRegra()
{
    static const QStringList itens = {QStringLiteral("Porcentagem"), QStringLiteral("Lucro Bruto"),
                                      QStringLiteral("Lucro Pretendido"), QStringLiteral("Valor")};
    return itens;
}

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
            s = Selecao();
            s.recusado = true;
            s.motivo = t.motivo;
            return s;
        }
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
    return QStringLiteral("O Filtro '%1' não pode ser utilizado (%2) !").arg(nome, motivo);
}

namespace {

// The join of the selection. Supplier and product types join by their
// primary keys, so they never change which items are selected: they are
// joined only when the condition or the ordering names them.
QString juncao(const QStringList& tabelas)
{
    QString j = QStringLiteral("CatItem");
    if (tabelas.contains(u"CatFicha"))
        j = QStringLiteral("(%1 LEFT JOIN CatFicha ON CatItem.CodFornec = CatFicha.Código)").arg(j);
    if (tabelas.contains(u"CatTipoProd_1"))
        j = QStringLiteral("(%1 LEFT JOIN CatTipoProd AS CatTipoProd_1 ON CatItem.Tipo1 = CatTipoProd_1.Código)").arg(j);
    if (tabelas.contains(u"CatTipoProd_2"))
        j = QStringLiteral("(%1 LEFT JOIN CatTipoProd AS CatTipoProd_2 ON CatItem.Tipo2 = CatTipoProd_2.Código)").arg(j);
    return j + QStringLiteral(" LEFT JOIN CatEstoque ON CatItem.Coditem = CatEstoque.CodProduto");
}

// The store condition wraps the whole saved condition.
QString onde(const Selecao& s)
{
    if (s.recusado)
        return QStringLiteral(" WHERE 0");
    if (s.condicao.isEmpty())
        return QStringLiteral(" WHERE CatEstoque.CodLoja = 1");
    return QStringLiteral(" WHERE (") + s.condicao + QStringLiteral(") AND CatEstoque.CodLoja = 1");
}

} // namespace

data::Recordset AbreSelecao(data::Database& db, const Selecao& s)
{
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

long long ContaSelecao(data::Database& db, const Selecao& s)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM ") + juncao(s.tabelas) + onde(s), s.valores).toInt();
}

long long ContaItens(data::Database& db) { return db.scalar(QStringLiteral("SELECT count(*) FROM CatItem")).toInt(); }

ResultadoCorrecao CorrigePrecos(data::Database& db, const Selecao& s, const Correcao& c)
{
    const QString selecionados =
        QStringLiteral(" WHERE CatItem.rowid IN (SELECT CatItem.rowid FROM ") + juncao(s.tabelas) + onde(s) + u')';
    const QString alvo = campoDoPreco(c.alvo);
    QString novo;
    data::Values valores;
    switch (c.regra) {
    case Regra::Porcentagem:
        novo = campoDoPreco(c.referencia) + QStringLiteral(" * ?");
        valores.push_back(c.numero / 100 + 1);
        break;
    case Regra::LucroBruto:
        novo = campoDoPreco(c.referencia) + QStringLiteral(" * ((LucroBruto / 100) + 1)");
        break;
    case Regra::LucroPretendido:
        novo = campoDoPreco(c.referencia) + QStringLiteral(" * ((LucroPretendido / 100) + 1)");
        break;
    case Regra::Valor:
        novo = QStringLiteral("?");
        valores.push_back(c.numero);
        break;
    }
    for (const data::Value& v : s.valores)
        valores.push_back(v);
    try {
        data::runAtomically(db, [&] {
            db.execute(QStringLiteral("UPDATE CatItem SET %1 = round(%2, 2)").arg(alvo, novo) + selecionados, valores);
            if (c.alvo == 0 || c.alvo == 1)
                db.execute(QStringLiteral("UPDATE CatItem SET LucroBruto = CASE WHEN PreçoCompra <= 0 THEN 0 "
                                          "ELSE round(100 * (PreçoVenda1 / PreçoCompra - 1), 5) END")
                               + selecionados,
                           s.valores);
        });
    } catch (const data::Error& e) {
        if (data::isLockError(e.number()))
            return ResultadoCorrecao::Bloqueado;
        throw;
    }
    return ResultadoCorrecao::Corrigido;
}

QString mensagemCorrecaoBloqueada()
{
    return QStringLiteral("Erro na Atualização ! Existem Usuário acessando o banco de Produtos/Serviços.\r"
                          "Refaça a operação ...");
}

} // namespace registers
