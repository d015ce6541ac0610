/*
 * Inserts rows into CatContasPR, CatFicha and CatCaixa with plain SQL and turns two of those
 * tables back into text. A test changes the fields it cares about in a Linha and passes it to
 * insereConta, while insereFicha and insereCaixa take their few variable values directly. No
 * insert looks at another table, so the test itself must choose codes that agree. Calling
 * fotografia before and after an operation and comparing the lists shows whether it touched either
 * table; CatFicha is not covered.
 */
#pragma once

// A shop's database with receivables, payables, fichas and cash-book rows
// written as sale recording and the sister programs write them.

#include "registers/lojas_codvenda_fixture.h"

#include "platform/data/error.h"

#include <QDate>
#include <QString>

namespace financas_teste {

// One CatContasPR row; the defaults are an open receivable entered by hand.
struct Linha {
    double Codigo = 1;
    QDate Vencimento = QDate(2009, 1, 10);
    double Valor = 100;
    QString Pago = QStringLiteral("N");
    // Independent of Pago: changing that flag does not fill this in, so a test must set both.
    data::Value Dtpgto;
    QString PagRec = QStringLiteral("R");
    long CodPessoa = 0;
    QString Status = QStringLiteral("A");
    double CodOriginal = 0;
    int Linha_ = 1;
    int NumParcelas = 1;
    // One blank, not empty text, so an emptiness check without trimming sees content.
    QString Caixa = QStringLiteral(" ");
    data::Value CodCaixa;
    QString Documento = QStringLiteral(" ");
    QDate Emissao = QDate(2009, 1, 2);
    long Loja = 1;
};

inline void insereConta(data::Database& db, const Linha& l)
{
    // Values bind by position: the list follows the placeholders, not the struct's field order,
    // and skips the four columns given as literals.
    db.execute(QStringLiteral(
                   "INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, FormaPgto, "
                   "Documento, Descrição, PagRec, Pago, Dtpgto, CodOriginal, Status, NumParcelas, Linha, Caixa, "
                   "CodCaixa, Cocont, Loja) VALUES (?, ?, 'CH1', ?, ?, ?, 'Boleto', ?, 'Conta', ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, 7, ?)"),
               {l.Codigo, l.CodPessoa, l.Vencimento, l.Valor, l.Emissao, l.Documento, l.PagRec, l.Pago, l.Dtpgto,
                l.CodOriginal, l.Status, l.NumParcelas, l.Linha_, l.Caixa, l.CodCaixa, l.Loja});
}

inline void insereFicha(data::Database& db, long codigo, const QString& nome, bool bloqueada = false)
{
    // Address and documents are the same for each ficha, so only code, name and block flag tell
    // two apart.
    db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Bloqueio, Endereço, Cidade, Estado, Cep, Cpf_Cgc, "
                              "Insc_Rg) VALUES (?, ?, ?, 'Rua A, 10', 'Campinas', 'SP', '13000-000', "
                              "'123.456.789-00', 'rg 12')"),
               {codigo, nome, bloqueada});
}

inline void insereCaixa(data::Database& db, double codigo, double valor = 10)
{
    db.execute(QStringLiteral("INSERT INTO CatCaixa (Codigo, Natureza, Data, ValorMovim, Descrição) "
                              "VALUES (?, 'E', '2009-01-15', ?, 'Recebimento')"),
               {codigo, valor});
}

// The whole of both tables, row by row, to compare before and after.
inline QStringList fotografia(data::Database& db)
{
    QStringList linhas;
    // A fixed order keeps unchanged tables from comparing as different.
    for (const char* sql : {"SELECT * FROM CatContasPR ORDER BY Código", "SELECT * FROM CatCaixa ORDER BY rowid"}) {
        data::Recordset r = db.query(QString::fromUtf8(sql));
        for (; !r.eof(); r.moveNext()) {
            QStringList campos;
            for (int i = 0; i < r.fieldCount(); ++i)
                campos << r.value(i).debugText();
            linhas << campos.join(u'|');
        }
        // Closes each table even when empty: one conta and no caixa give the row, "--", "--".
        linhas << QStringLiteral("--");
    }
    return linhas;
}

} // namespace financas_teste
