#pragma once

// A shop for the tests of sale recording: two stores, ten products with
// stock in both and one without any, a customer, a cost centre and sale
// codes for a cash sale, a return and two three-instalment plans.

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "sales/venda_gravacao.h"

#include <QMap>
#include <QStringList>

namespace loja_gravacao {

inline QString produto(int i) { return QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')); }

// "ddd" days, share and surcharge in six characters each, paid flag.
inline QString plano(int dias, const QString& percentual, const QString& acrescimo, bool pago)
{
    return QStringLiteral("%1%2%3%4")
        .arg(dias, 3, 10, QLatin1Char('0'))
        .arg(percentual, 6)
        .arg(acrescimo, 6)
        .arg(pago ? QStringLiteral("S") : QStringLiteral("N"));
}

inline void preparaLoja(data::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'LOJA CENTRAL'), (2, 'LOJA FILIAL')"));
    for (int i = 1; i <= 10; ++i) {
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, PreçoVenda1) VALUES (?, ?, 'P', 10)"),
                   {produto(i), QStringLiteral("PRODUTO %1").arg(i)});
        db.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, 1, 0, 1000)"),
                   {produto(i)});
        db.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, 2, 0, 50)"),
                   {produto(i)});
    }
    db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('SEMEST', 'SEM ESTOQUE', 'P')"));
    db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, ClienFornec) VALUES (15, 'JOAO', 'C')"));
    db.execute(QStringLiteral("INSERT INTO CatCC (CódigoCC, DescriçãoCC) VALUES (7, 'VENDAS')"));
    const QString insereCodigo = QStringLiteral(
        "INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVQtdeParcelas, CVParcela1, CVParcela2, CVParcela3,"
        " CVConfirma, CVCaixa) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    db.execute(insereCodigo, {"01", "A VISTA", "V", 0, {}, {}, {}, "N", "N"});
    db.execute(insereCodigo, {"02", "DEVOLUCAO", "D", 0, {}, {}, {}, "N", "N"});
    const data::Values tres = {plano(0, "33,33", "0", true), plano(30, "33,33", "0", false),
                               plano(60, "33,34", "0", false)};
    db.execute(insereCodigo, {"03", "TRES VEZES", "V", 3, tres[0], tres[1], tres[2], "N", "V"});
    db.execute(insereCodigo, {"04", "TRES VEZES CONFERIDO", "V", 3, tres[0], tres[1], tres[2], "S", "O"});
}

// A new sale of the given items (code, quantity, price) with sale code
// `codVenda`, proposed under number `proposto`, in store 1.
inline sales::VendaTela novaVenda(const std::vector<sales::ItemVenda>& itens, const QString& codVenda,
                                  long proposto = 1)
{
    sales::VendaTela v;
    v.modo = 1;
    v.documento = QStringLiteral("%1").arg(proposto, 8, 10, QLatin1Char('0'));
    v.codLoja = 1;
    v.codFuncionario = 3;
    v.codCli = QStringLiteral("00015");
    v.dtPedido = QStringLiteral("10/03/2025");
    v.codVenda = codVenda;
    v.nomeLoja = QStringLiteral("LOJA CENTRAL");
    v.itens = itens;
    double soma = 0;
    for (const auto& i : itens)
        soma += i.quantidade * i.precoUnitario;
    v.total = soma;
    return v;
}

inline sales::ItemVenda item(int p, double quantidade, double preco = 10)
{
    return {produto(p), QStringLiteral("PRODUTO %1").arg(p), quantidade, preco};
}

// Every row of every table, as text, in stored order.
inline QMap<QString, QStringList> retrato(data::Database& db)
{
    QMap<QString, QStringList> tudo;
    for (const QString& t : db.tables()) {
        QStringList linhas;
        for (auto rs = db.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t)); rs.hasCurrent(); rs.moveNext()) {
            QStringList campos;
            for (int i = 0; i < rs.fieldCount(); ++i)
                campos << rs.value(i).debugText();
            linhas << campos.join(QLatin1Char('|'));
        }
        tudo.insert(t, linhas);
    }
    return tudo;
}

inline double estoque(data::Database& db, const QString& produto, long loja)
{
    return db.scalar(QStringLiteral("SELECT Atual FROM CatEstoque WHERE CodProduto = ? AND CodLoja = ?"), {produto, loja})
        .toDouble();
}

} // namespace loja_gravacao
