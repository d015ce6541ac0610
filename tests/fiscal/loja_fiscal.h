#pragma once

// A small shop whose November 2008 holds every kind of invoice the two tax
// files meet: a sale on one sheet with two ICMS rates, a sale printed on two
// sheets (the second with an exempt amount), a cancelled invoice, a sheet of
// services only, a sale without any number captured, a fiscal printer's day
// summary with two rates in use, customers with "ISENTO" and a formatted
// registration, a name with an accent and one with a "|".

#include "app/shop_database.h"
#include "db/upgrades.h"
#include "fiscal/cat102.h"
#include "fiscal/convenio_registros.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace fiscal_teste {

// The bytes of a file; empty when it cannot be read.
inline QByteArray conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares a file written with the one kept beside the tests; one that
// differs is copied to the temporary folder, so that the two can be compared
// line by line.
inline void comparaComGuardado(const QByteArray& obtido, const QString& nome)
{
    const QByteArray esperado = conteudo(QStringLiteral(QUELVO_FISCAL_GOLDEN "/") + nome);
    EXPECT_FALSE(esperado.isEmpty()) << nome.toStdString();
    if (obtido == esperado)
        return;
    const QString copia = QDir::temp().filePath(nome);
    QFile f(copia);
    if (f.open(QIODevice::WriteOnly))
        f.write(obtido);
    ADD_FAILURE() << "the file written differs from the kept one; it is in " << copia.toStdString();
}

inline void preencheLoja(data::Database& db)
{
    db.execute(QStringLiteral(
        "INSERT INTO CatLoja (Código, Nome, Cgc, Insc, Endereço, Bairro, Cidade, Cep, Estado, Telefone1, Ramal1, "
        "Fax, Ramal2, Contato, ISS) VALUES (1, 'LOJA TESTE LTDA', '12.345.678/0001-95', '110.042.490.114', "
        "' RUA DAS FLORES ', ' CENTRO ', 'SAO PAULO', '01234-567', 'SP', '(011___)3333-4444', ' ', "
        "'(______)____-____', ' ', 'MARIA', 0)"));
}

// The shop's invoices, recorded before invoices kept what they were, kept
// now as the upgrade keeps them (again, after a test changed what they are
// made of).
inline void guardaNotas(data::Database& db)
{
    db.execute(QStringLiteral("DELETE FROM CatNFImpressa"));
    db.execute(QStringLiteral("UPDATE CatProdNF SET DescricaoImpressa = NULL, NCMImpresso = NULL, "
                              "UnidadeImpressa = NULL, ProcedenciaImpressa = NULL"));
    db::GuardaNotasAnteriores(db);
}

inline void preencheNotas(data::Database& db)
{
    const auto sql = [&](const char* texto) { db.execute(QString::fromUtf8(texto)); };
    sql("INSERT INTO CatFicha (Código, Nome, Pessoa, Cpf_Cgc, Insc_Rg, Endereço, Bairro, Cidade, Estado, Cep, "
        "Telefone1) VALUES "
        "(10, 'JOSÉ DA SILVA', 'F', '123.456.789-09', ' ', 'RUA A, 10', 'CENTRO', 'SAO PAULO', 'SP', '01000-000', "
        "'(011___)5555-1234'), "
        "(11, 'COMERCIAL NORTE LTDA', 'J', '98.765.432/0001-98', '110.042.490.114', 'AV ATLANTICA, 500', "
        "'COPACABANA', 'RIO DE JANEIRO', 'RJ', '22010-000', '(021___)2222-3333'), "
        "(12, 'BAR | LANCHES', 'J', '11.222.333/0001-81', 'ISENTO', 'RUA C, 3', 'MOOCA', 'SAO PAULO', 'SP', "
        "'03100-000', '(011___)4444-0000'), "
        "(20, 'TRANSPORTES RÁPIDO', 'J', '22.333.444/0001-81', 'ISENTO', 'AV B, 200', 'JARDIM', 'CAMPINAS', 'SP', "
        "'13000-000', '(019___)3232-1010')");
    sql("INSERT INTO CatOpera (Código, Natureza, CFOP, CalculaISS, CalculaICMS, CalculaIPI) VALUES "
        "('01', 'Venda de mercadoria', '5.102', 0, -1, -1), ('02', 'Venda com substituição', '5102/6102', 0, -1, 0)");
    sql("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, NCM, IPI, BaseICMS, Procedencia, SituTribu) VALUES "
        "('7891234567890', 'CANETA AZUL', 'P', 'UN', '96081000', 0, 100, 0, '000'), "
        "('7890000000011', 'CADERNO 96 FOLHAS', 'P', 'UN', '48202000', 10, 61.11, 0, '020'), "
        "('0000000000123', 'LÁPIS PRETO', 'P', 'DZ', ' ', 0, 100, 1, '100')");
    sql("INSERT INTO CatVenda (Documento, CodCli, CodLoja, TipoDoc, VD) VALUES "
        "(101, 10, 1, 'V', 'V'), (102, 11, 1, 'V', 'V'), (103, 12, 1, 'V', 'V'), (104, 10, 1, 'V', 'V'), "
        "(105, 10, 1, 'V', 'V'), (106, 10, 1, 'V', 'V')");
    sql("INSERT INTO CatDadosNF (NVenda, Natureza, Emissão, EstadoCliente, CodCli, IEST, SaídaEntrada, VrFrete, "
        "VrSeguro, VrDespesas, Transportadora, Placa, UFVeiculo, Frete, Quantidade, Espécie, Marca, Número, IC1, IC2, "
        "IC3, Obs1, Obs2, Obs3) VALUES "
        "(101, '01', '2008-11-05', 'SP', 10, '', 'S', 10, 0, 0, 20, 'ABC1234', 'SP', 'E', '5', 'CAIXA', 'ACME', '1', "
        "'Pedido 55', '', '', 'Entregar | portaria', '', ''), "
        "(102, '02', '2008-11-10', 'RJ', 11, '123.456', 'S', 0, 2.5, 12.5, 999999, '', 'Nenhum', 'D', '', '', '', "
        "'', '', '', '', '', '', ''), "
        "(103, '01', '2008-11-12', 'SP', 12, '', 'S', 0, 0, 0, 999999, '', 'Nenhum', 'E', '', '', '', '', '', '', "
        "'', '', '', ''), "
        "(104, '01', '2008-11-15', 'SP', 10, '', 'S', 0, 0, 0, 999999, '', 'Nenhum', 'E', '', '', '', '', '', '', "
        "'', '', '', ''), "
        "(105, '01', '2008-11-20', 'SP', 10, '', 'S', 0, 0, 0, 999999, '', 'Nenhum', 'E', '', '', '', '', '', '', "
        "'', '', '', ''), "
        "(106, '01', '2008-12-01', 'SP', 10, '', 'S', 0, 0, 0, 999999, '', 'Nenhum', 'E', '', '', '', '', '', '', "
        "'', '', '', '')");
    sql("INSERT INTO CatFisco (NúmeroNF, BaseICMS, Alíquota, NumVenda, Cancela, VrIPI, FrSeDe, IsenICMS, TotalNFA, "
        "ProdSer) VALUES "
        "('000101', 100, 7, 101, NULL, 0, 10, 0, 100, 'P'), "
        "('000101', 200, 18, 101, NULL, 5, 0, 0, 205, 'P'), "
        "('000102', 300, 18, 102, NULL, 0, 15, 0, 300, 'P'), "
        "('000103', 0, 0, 102, NULL, 0, 0, 50, 0, 'P'), "
        "('000104', 50, 18, 103, 'S', 0, 0, 0, 50, 'P'), "
        "('000105', NULL, NULL, 104, NULL, NULL, NULL, NULL, NULL, 'S'), "
        "('000106', 10, 18, 106, NULL, 0, 0, 0, 10, 'P')");
    sql("INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, NumItem, VrFull) VALUES "
        "('000101', '0000000000123', 7, 2, 100, 1, 100), "
        "('000101', '7891234567890', 18, 2.5, 100, 2, 110), "
        "('000101', '7890000000011', 18, 1, 100, 3, 100), "
        "('000102', '7891234567890', 18, 3, 300, 1, 300), "
        "('000103', '7890000000011', 0, 1, 50, 1, 50), "
        "('000104', '7891234567890', 18, 1, 50, 1, 50), "
        "('000106', '7891234567890', 18, 1, 10, 1, 10)");
    // One printer's summary with two rates in use, and a master row without
    // partial totals, which gives nothing.
    sql("INSERT INTO CatRel60Mestre (Emissao, Serie, Equipamento, ModeloDoc, COOInicio, COOFim, ContadorRed, "
        "ReinicioOp, VendaBruta, TotalizadorGeral) VALUES "
        "('2008-11-05', 'BE0123456789', '1', '2D', '000100', '000150', '0010', '0001', 1234.5, 98765.43), "
        "('2008-11-06', 'BE0123456789', '1', '2D', '000151', '000160', '0011', '0001', 10, 98775.43)");
    db.execute(QStringLiteral(
                   "INSERT INTO CatRel60Analitico (Emissao, Serie, Cancelamentos, Descontos, F, I, N, T01, T02, T03, "
                   "T04, T05, T06, T07, T08, T09, T10, T11, T12, T13, T14, T15, T16, ISS) VALUES "
                   "('2008-11-05', 'BE0123456789', 0, 1.5, 10, 0, 0, '17000000012345', '07000000002000', ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
               data::Values(14, QString::fromLatin1(fiscal::TotalizadorSemUso)));
    guardaNotas(db);
}

// The convênio window's fields for November 2008 with the shop above.
inline fiscal::DadosConvenio dadosConvenio()
{
    fiscal::DadosConvenio d;
    d.cgc = QStringLiteral("12.345.678/0001-95");
    d.IE = QStringLiteral("110.042.490.114");
    d.Razão = QStringLiteral("LOJA TESTE LTDA");
    d.Endereço = QStringLiteral("RUA DAS FLORES");
    d.Numero = QStringLiteral("120");
    d.Complemento = QStringLiteral("SALA 2");
    d.Bairro = QStringLiteral("CENTRO");
    d.Município = QStringLiteral("SAO PAULO");
    d.Estado = QStringLiteral("SP");
    d.Fax = QStringLiteral("(______)____-____");
    d.CEP = QStringLiteral("01234-567");
    d.Telefone = QStringLiteral("(011___)3333-4444");
    d.Contato = QStringLiteral("MARIA");
    d.DataI = QDate(2008, 11, 1);
    d.DataF = QDate(2008, 11, 30);
    d.Arquivo = QStringLiteral("Rece1108");
    d.Modelo = QStringLiteral("01-Nota Fiscal, modelo 1");
    d.Série = QStringLiteral("1");
    d.Padrão = QStringLiteral("3-Totalidade das operações do informante");
    d.Finalidade = QStringLiteral("01-Normal");
    return d;
}

inline fiscal::DadosCAT102 dadosCAT102()
{
    return {QStringLiteral("12.345.678/0001-95"), QDate(2008, 11, 1), QDate(2008, 11, 30), QStringLiteral(" 1 "),
            QStringLiteral("CAT102_1108")};
}

} // namespace fiscal_teste
