#pragma once

// A small shop for the sales queries: three stores, four employees (one
// paid on the whole store's sales), three sale codes (one without
// commission, one never used), and the sales of January 2009 with a return,
// a fiscal-coupon sale, a sale without customer, a surcharge, a discount and
// a 100 % discount, plus one sale on each side of the month.

#include "app/estado.h"
#include "app/shop_database.h"
#include "registers/lojas_codvenda_fixture.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "reports/cons_venda_consultas.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(u'|').toStdString() << ']'; }
QT_END_NAMESPACE

namespace cons_venda_teste {

// A row of texts, as the tests write the rows they expect.
inline QStringList L(std::initializer_list<const char*> c)
{
    QStringList l;
    for (const char* s : c)
        l << QString::fromUtf8(s);
    return l;
}

inline void enche(data::Database& db)
{
    auto sql = [&](const char* s, const data::Values& v = {}) { db.execute(QString::fromUtf8(s), v); };
    sql("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Central'), (2, 'Loja Norte'), (3, 'Loja Vazia')");
    sql("INSERT INTO CatTecnico (Código, Nome, Comissão, TipoComissão, uLoja, uApelido) VALUES"
        " (1, 'Caixa', 0, 'I', 1, 'caixa'), (7, 'ANA', 5, 'I', 1, 'ana'), (8, 'BETO', 2, 'T', 2, 'beto'),"
        " (9, 'CIDA', 3, 'I', 1, 'cida')");
    sql("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVGeraComissao, CVTroco) VALUES"
        " ('01', 'A Vista', 'V', 'S', 0), ('02', 'Sem Comissão', 'V', 'N', 0), ('03', 'Nunca Usado', 'V', 'S', 0)");
    sql("INSERT INTO CatFicha (Código, Nome, ClienFornec, Bloqueio) VALUES (1, 'Maria', 'C', 0), (2, 'José', 'C', 0)");
    sql("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('X', 'Caneta', 'P'), ('P', 'Papel', 'P'),"
        " ('Z', 'Régua', 'P')");
    struct Venda {
        int doc;
        QDate data;
        int func, loja, cli;
        const char* cod;
        const char* vd;
        const char* tipo;
        double total, acres, desc;
    };
    const Venda vendas[] = {
        {1, {2009, 1, 1}, 7, 1, 1, "01", "V", "V", 1000, 0, 0},
        {2, {2009, 1, 10}, 7, 1, 2, "02", "V", "V", 200, 0, 0},
        {3, {2009, 1, 20}, 7, 1, 1, "01", "D", "V", 100, 0, 0},
        {4, {2009, 1, 15}, 8, 2, 0, "01", "V", "CF", 110, 10, 0},
        {5, {2009, 1, 31}, 8, 2, 2, "01", "D", "V", 20, 0, 0},
        {6, {2009, 1, 12}, 1, 1, 2, "01", "V", "V", 90, 0, 10},
        {7, {2009, 1, 13}, 1, 2, 0, "02", "V", "V", 0, 0, 100},
        {8, {2009, 2, 1}, 7, 1, 1, "01", "V", "V", 500, 0, 0},
        {9, {2008, 12, 31}, 7, 1, 1, "01", "V", "V", 500, 0, 0},
    };
    for (const Venda& v : vendas)
        sql("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
            " QualPreço, CodiVenda, TipoDoc, VD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1', ?, ?, ?)",
            {v.doc, v.cli, v.loja, v.func, v.data, v.acres, v.desc, v.total, v.cod, v.tipo, v.vd});
    struct Linha {
        int doc;
        const char* prod;
        double qtd, preco;
    };
    const Linha linhas[] = {{1, "X", 5, 3},  {2, "X", 10, 2.5}, {3, "X", 3, 3}, {4, "X", 4, 3}, {4, "P", 5, 10},
                            {5, "P", 2, 10}, {6, "Z", 1, 100},  {7, "Z", 1, 0}, {8, "X", 1, 500}, {9, "X", 1, 500}};
    int n = 0;
    for (const Linha& l : linhas)
        sql("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, ?, ?, ?, ?)",
            {l.doc, l.prod, ++n, l.qtd, l.preco});
}

// The shop above in a fresh data folder.
struct LojaDeConsultas : LojaDeTeste {
    LojaDeConsultas() { enche(db); }
};

inline reports::PeriodoConsulta janeiro2009() { return {QDate(2009, 1, 1), QDate(2009, 1, 31)}; }

// Every row of a statement, each as the texts the grid shows in the kind's
// column formats.
inline std::vector<QStringList> linhas(data::Database& db, const app::Procura& q, int tipo)
{
    const auto colunas = reports::colunasDaConsulta(tipo);
    data::Recordset rs = db.query(q.sql, q.valores);
    EXPECT_EQ(rs.fieldCount(), int(colunas.size()));
    std::vector<QStringList> todas;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList l;
        for (int c = 0; c < rs.fieldCount(); ++c)
            l << (c < int(colunas.size()) ? reports::textoDaCelula(rs.value(c), colunas[size_t(c)].formato,
                                                                   colunas[size_t(c)].simples)
                                          : rs.value(c).toString());
        todas.push_back(l);
    }
    return todas;
}

} // namespace cons_venda_teste
