#pragma once

// A shop for the quotation queries: two stores, three employees (one
// without quotations), products, customers and quotations in March 2008,
// one of a product no longer on record and one without a customer.

#include "app/estado.h"
#include "app/shop_database.h"
#include "platform/data/recordset.h"
#include "platform/print/printer.h"
#include "reports/FrmConsOrc_consultas.h"
#include "support/printers.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

struct LojaDeConsultasOrc : ::testing::Test {
    LojaDeConsultasOrc()
    {
        auto& db = loja.db;
        app::estado().CodUsuario = 1;
        app::estado().NomeLoja = QStringLiteral("LOJA CENTRAL");
        db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'LOJA CENTRAL'), (2, 'FILIAL')"));
        db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (1, 'Supervisor', 'super'),"
                                  " (7, 'ANA', 'ana'), (8, 'BETO', 'beto')"));
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('P01', 'PARAFUSO', 'P'),"
                                  " ('P02', 'PORCA', 'P')"));
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (15, 'JOAO'), (16, 'MARIA')"));
        // Quotation, customer, store, employee, date, total.
        orcamento(1, 15, 1, 7, "2008-03-01", 100);
        orcamento(2, 16, 2, 7, "2008-03-31", 50.5);
        orcamento(3, 0, 1, 1, "2008-04-01", 10);
        orcamento(4, 15, 9, 9, "2008-03-15", 77);   // store and employee not on record
        linha(1, "P01", 2, 10, "2008-03-10");
        linha(1, "P02", 3, 2.5, {});
        linha(2, "P01", 1.5, 10, {});
        linha(3, "P02", 4, 2.5, "2008-04-02");
        linha(3, "X99", 1, 5, {});                   // a product no longer in CatItem
    }

    void orcamento(long doc, long cli, long loja_, long func, const char* data, double total)
    {
        loja.db.execute(QStringLiteral("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido,"
                                       " Total) VALUES (?, ?, ?, ?, ?, ?)"),
                        {doc, cli, loja_, func, QString::fromLatin1(data), total});
    }
    void linha(long doc, const char* cod, double qtde, double preco, const data::Value& baixa)
    {
        loja.db.execute(QStringLiteral("INSERT INTO CatOrcaProd (Documento, CodProd, Quantidade, PreçoUnitário,"
                                       " DataBaixada) VALUES (?, ?, ?, ?, ?)"),
                        {doc, QString::fromLatin1(cod), qtde, preco,
                         baixa.isNull() ? baixa : data::Value(baixa.toString())});
    }

    // Every row of a statement, each as its cells' texts joined by "|".
    QStringList linhas(const reports::ConsultaOrc& c)
    {
        QStringList todas;
        data::Recordset rs = loja.db.query(c.sql, c.valores);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList celulas;
            for (int i = 0; i < rs.fieldCount(); ++i)
                celulas << rs.value(i).toString();
            todas << celulas.join(u'|');
        }
        return todas;
    }

    LojaDeTeste loja;
    std::shared_ptr<print::Recording> gravacao = std::make_shared<print::Recording>();
    print::Printer impressora{{print::Device::recorder(gravacao)}};
};
