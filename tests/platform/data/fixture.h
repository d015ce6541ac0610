#pragma once

#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "support/temp_folder.h"

#include <QStringList>
#include <gtest/gtest.h>

// Runs `statement` and expects it to throw data::Error with `number`.
#define EXPECT_DATA_ERROR(expected, statement)                                                   \
    do {                                                                                       \
        try {                                                                                  \
            statement;                                                                         \
            ADD_FAILURE() << "expected error " << (expected) << " from " #statement;             \
        } catch (const data::Error& e) {                                                       \
            EXPECT_EQ(e.number(), (expected)) << e.what();                                       \
        }                                                                                      \
    } while (0)

// Every row of `rs` from its current one on, a line of text each (its
// values' debugText joined by '|').
inline QStringList restOfRows(data::Recordset& rs)
{
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << rs.value(i).debugText();
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

// Every row of `rs`, a line of text each as restOfRows() gives them, read
// from its last row back to its first.
inline QStringList walkedBack(data::Recordset& rs)
{
    QStringList rows;
    for (rs.moveLast(); !rs.bof(); rs.movePrevious()) {
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << rs.value(i).debugText();
        rows.prepend(row.join(QLatin1Char('|')));
    }
    return rows;
}

// A table of a field of each type, text and memo fields with and without
// a size and taking "" or not, a primary index of two fields (one
// descending) and another.
inline data::TableDef everyFieldType()
{
    using data::FieldType;
    data::TableDef t;
    t.name = QStringLiteral("CatTudo");
    t.fields = {
        data::textField(QStringLiteral("Texto"), 5),
        data::textField(QStringLiteral("TextoVazio"), 5, true),
        {QStringLiteral("Memo"), FieldType::Memo, 0, false},
        {QStringLiteral("MemoTam"), FieldType::Memo, 200, false},
        data::field(QStringLiteral("Byte"), FieldType::Byte),
        data::field(QStringLiteral("Inteiro"), FieldType::Integer),
        data::field(QStringLiteral("Longo"), FieldType::Long),
        data::field(QStringLiteral("Simples"), FieldType::Single),
        data::field(QStringLiteral("Duplo"), FieldType::Double),
        data::field(QStringLiteral("Data"), FieldType::DateTime),
        data::field(QStringLiteral("SimNao"), FieldType::YesNo),
    };
    t.indexes = {
        {QStringLiteral("Chave"), {{QStringLiteral("Longo")}, {QStringLiteral("Texto"), true}}, true},
        {QStringLiteral("iData"), {{QStringLiteral("Data")}}, false},
    };
    return t;
}

// A fresh database file in a temporary folder.
class DataTest : public ::testing::Test {
protected:
    DataTest() : path_(folder_.file(QStringLiteral("DRAVIK.MDB"))), db_(data::Database::create(path_)) {}

    // A small customer table: a primary code, a name index with ties, a
    // composite index and a descending one.
    void createCustomers()
    {
        using data::FieldType;
        data::TableDef t;
        t.name = QStringLiteral("CatFicha");
        t.fields = {
            data::field(QStringLiteral("Código"), FieldType::Long),
            data::textField(QStringLiteral("Nome"), 40),
            data::textField(QStringLiteral("Cidade"), 20),
            data::field(QStringLiteral("Nascimento"), FieldType::DateTime),
            data::field(QStringLiteral("Saldo"), FieldType::Double),
            data::field(QStringLiteral("Bloqueado"), FieldType::YesNo),
        };
        t.indexes = {
            {QStringLiteral("iCódigo"), {{QStringLiteral("Código")}}, true},
            {QStringLiteral("iNome"), {{QStringLiteral("Nome")}}, false},
            {QStringLiteral("iCidadeNome"), {{QStringLiteral("Cidade")}, {QStringLiteral("Nome")}}, false},
            {QStringLiteral("iSaldo"), {{QStringLiteral("Saldo"), true}}, false},
        };
        db_.createTable(t);
    }

    // The customer table with five customers of Santos, coded 1 to 5.
    void createFiveCustomers()
    {
        createCustomers();
        for (int i = 1; i <= 5; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"));
    }

    void addCustomer(int code, const QString& name, const QString& city, double balance = 0)
    {
        db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Cidade, Saldo) VALUES (?, ?, ?, ?)"),
                    {code, name, city, balance});
    }

    // The customer table with `count` customers of Santos, the file then
    // closed, for a test that opens it as it needs.
    void closedWithCustomers(int count)
    {
        createCustomers();
        for (int i = 1; i <= count; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"), i);
        db_.close();
    }

    testing_support::TempFolder folder_;
    QString path_;
    data::Database db_;
};

// A table with a field of every kind: Inteiro (Long), Curto (Integer),
// Byte, Nome (Text 40, "" allowed), Nota (Memo), Dia (Date/Time), Valor
// (Double), Peso (Single) and Pago (Yes/No).
inline data::TableDef mixedKindsTable(const QString& name)
{
    using data::FieldType;
    data::TableDef t;
    t.name = name;
    t.fields = {data::field(QStringLiteral("Inteiro"), FieldType::Long),
                data::field(QStringLiteral("Curto"), FieldType::Integer),
                data::field(QStringLiteral("Byte"), FieldType::Byte),
                data::textField(QStringLiteral("Nome"), 40, true),
                data::field(QStringLiteral("Nota"), FieldType::Memo),
                data::field(QStringLiteral("Dia"), FieldType::DateTime),
                data::field(QStringLiteral("Valor"), FieldType::Double),
                data::field(QStringLiteral("Peso"), FieldType::Single),
                data::field(QStringLiteral("Pago"), FieldType::YesNo)};
    return t;
}

namespace data {
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debugText().toStdString(); }
} // namespace data
