#pragma once

// A shop whose invoices were all printed before invoices kept what they
// were: October and November 2026, with customers of two states, a carrier,
// a surcharge, a discount, natures with and without ICMS and IPI, and a sale
// printed twice. The files kept beside the tests (golden/) are the
// convênio and NF Paulista files of each month as that shop's program
// wrote them, walking the sales' invoice data; the "semfiguras" ones those
// it wrote when its items kept no figures either, each item's base and IPI
// worked out from the register and the product.

#include "nota_registrada.h"

#include <QFile>

namespace nota_teste {

class LojaAnterior : public NotaRegistrada {
protected:
    // The months the files cover.
    struct Mes {
        const char* nome;   // "202610"
        QDate inicio, fim;
    };
    static std::vector<Mes> meses()
    {
        return {{"202610", QDate(2026, 10, 1), QDate(2026, 10, 31)},
                {"202611", QDate(2026, 11, 1), QDate(2026, 11, 30)}};
    }

    // Prints and records the shop's invoices, 000007 to 000011.
    void imprimeNotasAnteriores()
    {
        produto(QStringLiteral("1"), QStringLiteral("CANETA"), 10, 100);
        produto(QStringLiteral("2"), QStringLiteral("CADERNO"), 0, 61.11, QStringLiteral("020"));
        struct Impressao {
            qint64 venda;
            int cliente;
            const char* emissao;
            bool icms, ipi;
            const char* acrescimo;
            const char* desconto;
            const char* transportadora;
            const char* frete;
            int numero;
        };
        const Impressao impressoes[] = {
            {42, 15, "05/10/2026", true, true, "00,00000", "00,00000", nullptr, "", 7},
            {43, 19, "12/10/2026", true, false, "10,00000", "00,00000", "COMERCIAL NORTE LTDA", "R$ 5,00", 8},
            {44, 16, "20/10/2026", true, true, "00,00000", "00,00000", nullptr, "", 9},
            {44, 16, "03/11/2026", false, false, "00,00000", "00,00000", "COMERCIAL NORTE LTDA", "", 10},
            {45, 17, "10/11/2026", false, true, "00,00000", "05,00000", nullptr, "R$ 2,00", 11},
        };
        for (const Impressao& i : impressoes) {
            SCOPED_TRACE(i.numero);
            if (i.venda == 42) {   // registered by the fixture
                venda.Documento = QStringLiteral("00000042");
                venda.CodCli = QStringLiteral("00015");
            } else if (i.numero != 10) {
                vendaRegistrada(i.venda, i.cliente);
            }
            venda.PercAcres = QString::fromLatin1(i.acrescimo);
            venda.PercDesc = QString::fromLatin1(i.desconto);
            venda.itens = i.venda == 43
                              ? std::vector<invoice::VendaNF::Item>{{QStringLiteral("1"), QStringLiteral("1"),
                                                                     QStringLiteral("R$ 1,00")}}
                              : std::vector<invoice::VendaNF::Item>{
                                    {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("R$ 27,50")},
                                    {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("R$ 10,10")}};
            entrada.Natureza = natureza(i.icms, i.ipi);
            entrada.Emissão = QString::fromLatin1(i.emissao);
            entrada.Transportadora = i.transportadora ? 16 : 0;
            entrada.TransporteTexto =
                i.transportadora ? QString::fromLatin1(i.transportadora) : QStringLiteral("Nenhuma");
            entrada.Frete = QString::fromLatin1(i.frete);
            const QString numero = QStringLiteral("%1").arg(i.numero, 6, 10, QLatin1Char('0'));
            ASSERT_EQ(imprimeERegistra(i.numero), QStringList{numero});
        }
    }

    // The file of a month: "conv" (convênio, every operation) or "cat"
    // (NF Paulista), as bytes.
    QByteArray arquivo(const char* tipo, const Mes& m)
    {
        const QStringList linhas = QByteArray(tipo) == "conv" ? arquivos_nf::convenio(loja.db, m.inicio, m.fim)
                                                               : arquivos_nf::cat102(loja.db, m.inicio, m.fim);
        return linhas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
    }

    // The file kept beside the tests; `prefixo` names the shop's kind:
    // "anterior" for the invoices, "semfiguras" when its items kept no
    // figures either.
    static QString guardado(const char* tipo, const Mes& m, const char* prefixo = "anterior")
    {
        return QStringLiteral(QUELVO_INVOICE_GOLDEN "/%1_%2_%3.txt")
            .arg(QString::fromLatin1(prefixo), QString::fromLatin1(tipo), QString::fromLatin1(m.nome));
    }

    static QByteArray conteudo(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace nota_teste
