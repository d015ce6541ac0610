/*
 * Fills a test database with the basic records quotations refer to, and sets the current user in
 * the global app::estado(). GoogleTest builds a new fixture object for each test, so the
 * constructor runs again every time. Tests reach the data through db() and build lines in memory
 * with linha().
 */
#pragma once

// A shop for the quotation tests: store 1, three products with stock, a
// customer and an employee, in a fresh data folder.

#include "app/estado.h"
#include "app/shop_database.h"
#include "quotes/orcamento.h"

#include <QStringLiteral>

struct LojaDeOrcamentos : ::testing::Test {
    LojaDeOrcamentos()
    {
        auto& db = loja.db;
        db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'LOJA CENTRAL')"));
        db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (1, 'Supervisor', 'super')"));
        // Prices are written with a decimal comma: parseNumber turns "2,5" into 2.5. PreçoVenda2
        // is 99 for every product, unlike any first price here.
        const char* produtos[][3] = {{"P01", "PARAFUSO", "10"}, {"P02", "PORCA", "2,5"}, {"P03", "ARRUELA", "0,5"}};
        for (const auto& p : produtos) {
            db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, PreçoVenda1, PreçoVenda2,"
                                      " PreçoCompra) VALUES (?, ?, 'P', ?, ?, 8)"),
                       {p[0], p[1], data::parseNumber(QString::fromUtf8(p[2])).value(), 99.0});
            db.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, 1, 0, 100)"),
                       {p[0]});
        }
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, ClienFornec) VALUES (15, 'JOAO', 'C')"));
        app::estado().CodUsuario = 1;
        app::estado().NomeUsuario = QStringLiteral("super");
        app::estado().CodFuncVenda = 1;
    }

    data::Database& db() { return loja.db; }

    // Sets three fields only and looks nothing up, so the code may name a product that does not
    // exist.
    static quotes::LinhaOrcamento linha(const char* cod, double q, double p)
    {
        quotes::LinhaOrcamento l;
        l.codProd = QString::fromUtf8(cod);
        l.quantidade = q;
        l.preco = p;
        return l;
    }

    LojaDeTeste loja;
};
