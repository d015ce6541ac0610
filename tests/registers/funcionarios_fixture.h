#pragma once

#include "app/shop_database.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

// A shop's database for the employee register's tests, with a way to put
// employees in and read their fields back.
class BaseFuncionarios : public ::testing::Test {
protected:
    // An employee without a password: code, name, login name, and any other
    // fields as (name, value) pairs.
    void cadastra(long codigo, const QString& nome, const QString& apelido,
                  std::initializer_list<std::pair<const char*, data::Value>> outros = {})
    {
        data::Recordset tec = db.openTable(QStringLiteral("CatTecnico"));
        tec.addNew();
        tec.setValue(QStringLiteral("Código"), data::Value(codigo));
        tec.setValue(QStringLiteral("Nome"), nome);
        tec.setValue(QStringLiteral("uApelido"), apelido);
        tec.setValue(QStringLiteral("uSenha"), QStringLiteral(" "));
        for (const auto& [campo, valor] : outros)
            tec.setValue(QString::fromUtf8(campo), valor);
        tec.update();
    }
    data::Value campo(long codigo, const QString& nome)
    {
        return db.scalar(QStringLiteral("SELECT \"%1\" FROM CatTecnico WHERE Código = ?").arg(nome),
                         {data::Value(codigo)});
    }

    LojaDeTeste loja;
    data::Database& db = loja.db;
};
