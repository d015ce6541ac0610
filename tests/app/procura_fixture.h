/*
 * Gives each test a fresh shop database in a temporary folder, and lets it act on widgets without
 * a real keyboard or mouse. SetUp resets the shared application state, creates the database,
 * points the state at the folder and fills three tables from the constant arrays; TearDown resets
 * the state again so that the path does not reach the next test. The rows and orders the tests
 * expect are derived from those arrays. The event helpers do not depend on the fixture.
 */
#pragma once

#include "shop_database.h"

// A data folder with a checked database holding a few fichas, items and
// stock rows, for the pick list and the quick search; and key and mouse
// events sent straight to widgets.

#include "app/estado.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <gtest/gtest.h>

namespace procura_teste {

// The clienFornec letter decides which lists show the ficha: "C" for customers, "F" for suppliers,
// "A" for both. A blocked one appears in none of them.
struct Ficha {
    int codigo;
    const char* nome;
    const char* clienFornec;
    bool bloqueada;
};

// Names chosen so that apostrophes, "%", "_" and accents have something to
// find and something to miss.
inline const Ficha kFichas[] = {
    {1, "José da Silva", "C", false},
    {2, "Maria D'Ávila", "A", false},
    {3, "Loja 100% Algodão", "C", false},
    {4, "Casa_Nova Ltda", "F", false},
    {5, "Casa Nova Ltda", "C", false},
    {6, "Mercado 100 Porcento", "C", false},
    {7, "Pedro Bloqueado", "C", true},
    {8, "Fornecedor Ouro", "F", false},
    {9, "Carla Rocha", "C", false},
};

// The arrays fill these fields by position, so their order must match the rows below. Texts are
// UTF-8 and are converted when inserted.
struct Item {
    const char* codigo;
    const char* descricao;
    const char* tipo;
    bool bloqueado;
    double compra, venda1, venda2, venda3;
};

// P003 is the only blocked item and P002 the only one with a percent sign. The prices of P002 are
// large enough to show the thousands separator, as in "R$ 1.234,56".
inline const Item kItens[] = {
    {"P001", "Parafuso Sextavado", "P", false, 0.5, 1.25, 1.2, 1.1},
    {"P002", "Parafuso 50% Desconto", "P", false, 1000, 1234.56, 1200, 1100},
    {"P003", "Porca Travante", "P", true, 0.1, 0.3, 0.28, 0.25},
    {"S001", "Instalação Elétrica", "S", false, 0, 80, 75, 70},
    {"P004", "Parafuso Sem Estoque Na Loja 1", "P", false, 2, 3, 3, 3},
};

struct Estoque {
    const char* produto;
    int loja;
    double atual;
};

// An item belongs to a store's list through its row here: P004 has one for store 2 only, P001 for
// both. No row names store 3, so a search there comes back empty.
inline const Estoque kEstoque[] = {
    {"P001", 1, 10}, {"P001", 2, 99}, {"P002", 1, 2.5}, {"P003", 1, 7},
    {"S001", 1, 0}, {"P004", 2, 4},
};

class BaseProcura : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, so that the path stored in the state a few lines below is not wiped by the
        // reset.
        app::resetEstado();
        pasta_ = QDir::toNativeSeparators(temp_.path()) + QDir::separator();
        // Creates the database that is opened two steps later, so it cannot move below the open
        // call.
        criaBancoDeLoja(pasta_);
        app::estado().CaminhoDados = pasta_;
        db_ = data::Database::open(db::databasePath(pasta_));
        for (const Ficha& f : kFichas)
            cadastraFicha(f);
        for (const Item& i : kItens)
            db_.execute(QStringLiteral("INSERT INTO CatItem (Coditem, CodOrigem, Tipo, Descrição, PreçoCompra,"
                                       " PreçoVenda1, PreçoVenda2, PreçoVenda3, Tamanho, Unidade, Bloqueio)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {QString::fromUtf8(i.codigo), QStringLiteral("O-") + QString::fromUtf8(i.codigo),
                         QString::fromUtf8(i.tipo), QString::fromUtf8(i.descricao), i.compra, i.venda1, i.venda2,
                         i.venda3, QStringLiteral("M"), QStringLiteral("UN"), i.bloqueado});
        for (const Estoque& e : kEstoque)
            db_.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Atual) VALUES (?, ?, ?)"),
                        {QString::fromUtf8(e.produto), e.loja, e.atual});
    }

    void TearDown() override { app::resetEstado(); }

    // Builds the remaining columns from the code, so ficha 9 gets "Contato 9" and "Rua 9" and rows
    // stay distinguishable. The sixteen values are bound by position and must follow the order of
    // the column list.
    void cadastraFicha(const Ficha& f)
    {
        const QString n = QString::number(f.codigo);
        db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Contato, Endereço, Bairro, Cidade, Cep,"
                                   " Estado, Telefone1, Ramal1, Telefone2, Fax, Ramal3, Email, ClienFornec,"
                                   " Bloqueio) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {f.codigo, QString::fromUtf8(f.nome), QStringLiteral("Contato ") + n,
                     QStringLiteral("Rua ") + n, QStringLiteral("Centro"), QStringLiteral("Campinas"),
                     QStringLiteral("13000-00") + n, QStringLiteral("SP"), QStringLiteral("(019)3333-000") + n,
                     QStringLiteral("1") + n, QStringLiteral("(019)4444-000") + n,
                     QStringLiteral("(019)5555-000") + n, QStringLiteral("3") + n,
                     QStringLiteral("f%1@exemplo.com.br").arg(n), QString::fromUtf8(f.clienFornec),
                     f.bloqueada});
    }

    // Declared before db_, so it is destroyed after it: the database object goes before the folder
    // that holds its file.
    testing_support::TempFolder temp_;
    QString pasta_;
    data::Database db_;
};

// A key pressed and released on `w`, or only one of the two.
inline void pressiona(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers at once and returns after the widget has handled the event, so the event
    // may live on the stack and the result can be checked directly.
    QApplication::sendEvent(w, &e);
}
// Used alone, it imitates a key that was pressed in another window and let go in this one.
inline void solta(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void tecla(QWidget* w, int key)
{
    pressiona(w, key);
    solta(w, key);
}

// A double click with the left button on a row of a grid.
inline void duploClique(QTableView* grade, int linha)
{
    // Item views take mouse events on their viewport, and visualRect answers in viewport
    // coordinates, so both must refer to the same widget.
    QWidget* vp = grade->viewport();
    const QPointF p = grade->visualRect(grade->model()->index(linha, 0)).center();
    // `botoes` is the set of buttons still held after the event, hence none for a release.
    auto envia = [&](QEvent::Type tipo, Qt::MouseButtons botoes) {
        QMouseEvent e(tipo, p, vp->mapToGlobal(p), Qt::LeftButton, botoes, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    // Repeats the sequence Qt delivers for a real double click, where the second press arrives as
    // the double-click event. The first pair also selects the row, as it would for a user.
    envia(QEvent::MouseButtonPress, Qt::LeftButton);
    envia(QEvent::MouseButtonRelease, Qt::NoButton);
    envia(QEvent::MouseButtonDblClick, Qt::LeftButton);
    envia(QEvent::MouseButtonRelease, Qt::NoButton);
}

} // namespace procura_teste
