/*
 * Fills the shop database of the base fixture through plain SQL, so that the sale window has data
 * to show. SetUp runs once per test and leaves stores, employees, sale codes and the logged user
 * ready; a test then calls venda to store finished sales directly, bypassing the window's own
 * save.
 */
#pragma once

// A shop for the sale window's tests: the pick-list shop (fichas, items and
// stock), two stores, employees, sale codes, and helpers that store sales.

#include "app/procura_fixture.h"

namespace vendas_teste {

class LojaVendas : public procura_teste::BaseProcura {
protected:
    void SetUp() override
    {
        BaseProcura::SetUp();
        for (const auto& [codigo, nome] : {std::pair{1, "Loja Central"}, std::pair{2, "Filial Norte"}})
            db_.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (?, ?)"),
                        {codigo, QString::fromUtf8(nome)});
        // The quote in O'Neil and the LIKE wildcards in ana_100% are stored literally because they
        // are bound as parameters.
        for (const auto& [codigo, apelido] :
             {std::pair{1, "maria"}, std::pair{3, "O'Neil"}, std::pair{4, "ana_100%"}, std::pair{5, "Bruno"}})
            db_.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (?, ?, ?)"),
                        {codigo, QString::fromUtf8(apelido), QString::fromUtf8(apelido)});
        codigoDeVenda("01", "A Vista", "V", true);
        codigoDeVenda("02", "Devolução", "D", false);
        codigoDeVenda("03", "Prazo", "V", false);
        // The shared state matches the rows above: user 1 is maria, and Loja Central is store 1.
        auto& e = app::estado();
        e.CodUsuario = 1;
        e.NomeUsuario = QStringLiteral("maria");
        e.NomeLoja = QStringLiteral("Loja Central");
    }

    void codigoDeVenda(const char* codigo, const char* descricao, const char* vd, bool troco)
    {
        // The instalment count is fixed at 0, so a test that needs a plan inserts its own sale
        // code.
        db_.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVQtdeParcelas, CVTroco)"
                                   " VALUES (?, ?, ?, 0, ?)"),
                    {QString::fromUtf8(codigo), QString::fromUtf8(descricao), QString::fromUtf8(vd), troco});
    }

    struct Linha {
        const char* produto;
        double quantidade;
        double preco;
    };

    // A stored sale with its lines, line 1 first.
    void venda(qint64 numero, qint64 cliente = 0, qint64 funcionario = 1, const char* codigo = "01",
               std::initializer_list<Linha> linhas = {}, double percAcres = 0, double percDesc = 0,
               double total = 0, qint64 orcamento = 0, const char* tipo = "V", qint64 loja = 1)
    {
        // Total is written as passed, not summed from the lines: two units at 1.25 still store 0
        // unless the caller gives 2.5. VD is 'V' whatever the sale code, and no stock row changes.
        db_.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido,"
                                   " PercAcres, PercDesc, Total, QualPreço, PedOrcaOrigem, CodiVenda, TipoDoc, VD)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1', ?, ?, ?, 'V')"),
                    {numero, cliente, loja, funcionario, QStringLiteral("2025-03-10"), percAcres, percDesc, total,
                     orcamento, QString::fromUtf8(codigo), QString::fromUtf8(tipo)});
        int l = 0;
        // The counter is raised before use, so two lines get Linha 1 and 2; an empty list stores
        // the header alone.
        for (const Linha& li : linhas)
            db_.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha)"
                                       " VALUES (?, ?, ?, ?, ?)"),
                        {numero, QString::fromUtf8(li.produto), li.quantidade, li.preco, ++l});
    }
};

} // namespace vendas_teste
