/*
 * Builds the sales and settings that the receipt tests share, and prints them on a recording
 * printer so that the result can be read back as text. The three sales build on each other, from
 * the bare sale to the one with three items to the one with thirty, so a change to an earlier one
 * reaches those after it. Gravador prints a sale at a fixed time and returns the recorded
 * document, which linhasImpressas flattens into lines. The functions are inline because several
 * test programs' sources include this header.
 */
#pragma once

#include "platform/print/printer.h"
#include "receipts/comprovante.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// GoogleTest finds this by argument lookup, so it sits in the global namespace beside QString.
// Without it a failed comparison would not show the text in readable form.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace recibo_test {

inline const QTime kHora(14, 7);

// The sale of the examples: number 42 of 05/03/2024, store "Loja Centro",
// employee 7, customer MARIA SILVA; items and instalments vary.
inline receipts::DadosComprovante vendaBase()
{
    receipts::DadosComprovante d;
    d.documento = QStringLiteral("00000042");
    d.data = QDate(2024, 3, 5);
    d.loja = QStringLiteral("Loja Centro");
    d.funcionario = 7;
    receipts::ClienteComprovante c;
    c.Código = 15;
    c.Nome = QStringLiteral("MARIA SILVA");
    c.Endereço = QStringLiteral("RUA DAS FLORES 10");
    c.Bairro = QStringLiteral("CENTRO");
    c.Cidade = QStringLiteral("SAO PAULO");
    c.Cep = QStringLiteral("01001-000");
    c.Estado = QStringLiteral("SP");
    c.Telefone1 = QStringLiteral("(11) 5555-0000");
    c.Fax = QString();
    c.Cpf_Cgc = QStringLiteral("123.456.789-09");
    c.Insc_Rg = QStringLiteral("ISENTO");
    d.cliente = c;
    d.acrescimo = QStringLiteral("R$ 0,00");
    return d;
}

// Three items (one of quantity 1, one with a description longer than 40
// characters), a discount of 4,00 and three instalments of 15,00.
inline receipts::DadosComprovante vendaDeTres()
{
    receipts::DadosComprovante d = vendaBase();
    d.itens = {
        {QStringLiteral("7891000100103"), QStringLiteral("CAFE TORRADO 500G"), QStringLiteral("2"),
         QStringLiteral("R$ 10,50"), QStringLiteral("R$ 21,00")},
        {QStringLiteral("0000000000123"), QStringLiteral("ACUCAR 1KG"), QStringLiteral("1"), QStringLiteral("R$ 4,00"),
         QStringLiteral("R$ 4,00")},
        {QStringLiteral("0000000000456"), QStringLiteral("FEIJAO CARIOCA TIPO 1 SELECIONADO ESPECIAL"), QStringLiteral("3"),
         QStringLiteral("R$ 8,00"), QStringLiteral("R$ 24,00")},
    };
    d.desconto = QStringLiteral("R$ 4,00");
    // The amounts agree: 21 + 4 + 24 = 49, less the discount of 4 is 45, which is three
    // instalments of 15.
    d.total = QStringLiteral("R$ 45,00");
    d.temParcelas = true;
    d.parcelas = {{QDate(2024, 4, 5), 15.0, QStringLiteral(" ")},
                  {QDate(2024, 5, 5), 15.0, QStringLiteral("123456")},
                  {QDate(2024, 6, 5), 15.0, QStringLiteral(" ")}};
    return d;
}

// The sale of the 80-column golden page: 30 items.
inline receipts::DadosComprovante vendaDeTrinta()
{
    receipts::DadosComprovante d = vendaDeTres();
    d.itens.clear();
    for (int i = 1; i <= 30; ++i) {
        // The quantity runs 2, 3, 1 and repeats, so quantities of one and of several are mixed.
        // Item 4 has code 7891000100004, quantity 2 and a total of 4 * 10 * 2 = 80.
        const int quantidade = i % 3 + 1;
        d.itens.push_back({QStringLiteral("%1").arg(7891000100000LL + i, 13, 10, QLatin1Char('0')),
                           QStringLiteral("PRODUTO DE TESTE NUMERO %1").arg(i, 2, 10, QLatin1Char('0')),
                           QString::number(quantidade), QStringLiteral("R$ %1,50").arg(i),
                           QStringLiteral("R$ %1,00").arg(i * 10 * quantidade)});
    }
    d.total = QStringLiteral("R$ 1.000,00");
    d.desconto = QStringLiteral("R$ 10,00");
    return d;
}

// All switches start on, 28 for 40 columns and 21 for 80, so a test changes only what it is about.
inline receipts::AjustesComprovante ajustes(const QString& colunas, int papel = 9, int linhasAntes = 0)
{
    receipts::AjustesComprovante a;
    a.colunas = colunas;
    a.chaves40 = QString(28, QLatin1Char('S'));
    a.chaves80 = QString(21, QLatin1Char('S'));
    a.papel = papel;
    a.linhasAntes = linhasAntes;
    return a;
}

// A recording printer and the receipts printed on it.
struct Gravador {
    // Must stay above impressora: members are initialised in the order declared, and the printer's
    // device is built from this recording.
    std::shared_ptr<print::Recording> gravacao = std::make_shared<print::Recording>();
    print::Printer impressora{{print::Device::recorder(gravacao)}};

    const print::RecordedDocument& imprime(const receipts::DadosComprovante& dados, receipts::AjustesComprovante a)
    {
        receipts::imprimeComprovante(impressora, receipts::modeloVenda(), dados, a, kHora);
        // The reference points into the recording, so the Gravador must outlive it. At least one
        // document has to exist, so a layout name that prints nothing must not come through here.
        return gravacao->documents.back();
    }
};

// Every receipt line of a document in print order, trailing blanks cut
// (the empty Arial line that opens each page left out).
inline QStringList linhasImpressas(const print::RecordedDocument& doc)
{
    QStringList linhas;
    for (const print::RecordedPage& page : doc.pages)
        for (const print::RecordedText& t : page.texts)
            if (t.font.name != QLatin1String("arial")) {
                QString s = t.text;
                // A line of blanks only is cut down to an empty string but stays in the list, so
                // its size still gives the number of lines printed.
                while (s.endsWith(QLatin1Char(' ')))
                    s.chop(1);
                linhas << s;
            }
    return linhas;
}

} // namespace recibo_test
