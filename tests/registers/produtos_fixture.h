/*
 * Each test starts with its own shop database: the constructor creates the folder and the
 * database, points the application's global state at them and only then opens db_. Tests put rows
 * in through db_, mostly before a window opens, and read columns back through it to see what was
 * really stored.
 */
#pragma once

// A data folder with a checked shop database for the product register's
// tests, and helpers that put products, stock and purchase lines in it.

#include "app/app_fixture.h"
#include "app/shop_database.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "support/printers.h"

#include <QDir>

class LojaDeProdutos : public AppFolders {
protected:
    LojaDeProdutos()
    {
        pasta_ = QDir(home()).filePath(QStringLiteral("dados"));
        QDir().mkpath(pasta_);
        criaBancoDeLoja(pasta_);
        app::estado().CaminhoDados = pasta_ + QDir::separator();
        app::estado().CodUsuario = 1;
        db_ = data::Database::open(db::databasePath(pasta_));
    }

    // A product (P) or service (S) with its store-1 stock row.
    void item(const QString& codigo, const QString& descricao, const QString& tipo = QStringLiteral("P"),
              double compra = 0, double venda = 0, bool estoqueLoja1 = true)
    {
        db_.execute(QStringLiteral("INSERT INTO CatItem (Coditem, CodOrigem, Tipo, Descrição, CodFornec, PreçoCompra, "
                                   "PreçoVenda1, PreçoVenda2, PreçoVenda3, PreçoLista, LucroBruto, LucroPretendido, "
                                   "ICMS, Bloqueio, Procedencia, NCM) VALUES (?, ' ', ?, ?, 0, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, ' ')"),
                    {codigo, tipo, descricao, compra, venda});
        // With estoqueLoja1 false only the CatItem row goes in, for a test that puts a deleted
        // product back without adding its stock row a second time.
        if (estoqueLoja1)
            estoque(codigo, 1, 0);
    }
    void estoque(const QString& codigo, long loja, double atual)
    {
        db_.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, ?, 0, ?)"),
                    {codigo, qint64(loja), atual});
    }
    long long conta(const QString& sql, const data::Values& v = {}) { return db_.scalar(sql, v).toInt(); }
    data::Value campo(const QString& codigo, const QString& nome)
    {
        // A placeholder can stand only for a value, so the column name is put into the text
        // itself, quoted; the code stays a bound value.
        return db_.scalar(QStringLiteral("SELECT \"%1\" FROM CatItem WHERE Coditem = ?").arg(nome), {codigo});
    }

    QString pasta_;
    data::Database db_;
};
