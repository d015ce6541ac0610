#pragma once

#include <QList>
#include <QString>

namespace sales {

// One line of the item grid as the window shows it.
struct LinhaItem {
    QString numero;        // column 0, "00#"
    QString codigo;        // column 1, the product code
    QString descricao;     // column 2
    QString quantidade;    // column 3, as shown
    QString precoUnitario; // column 4, money
    QString subTotal;      // column 5, money
};

// What the invoice, receipt, receivables and recording code read of the sale
// window: the sale on screen, read only, as texts and values the window
// shows. The window implements it; tests of those subsystems use VendaFixa.
class VendaNaTela {
public:
    virtual ~VendaNaTela() = default;

    // Window mode: 0 browse, 1 new sale, 3 quotation conversion.
    virtual int ModoTela() const = 0;
    // No stored sale can be shown (the sale binding is at its end).
    virtual bool semVenda() const = 0;

    virtual QString Documento() const = 0;    // "0000000#", empty when none
    virtual bool CF() const = 0;              // the fiscal-coupon mark is shown
    virtual QString DtPedido() const = 0;     // "dd/mm/yyyy" or "__/__/____"
    virtual QString CodCli() const = 0;       // "0000#", empty when none
    virtual QString NomeCli() const = 0;
    virtual QString Loja() const = 0;
    virtual QString Acrescimo() const = 0;    // money
    virtual QString PercAcres() const = 0;    // "05,00000"
    virtual QString Desconto() const = 0;     // money
    virtual QString PercDesc() const = 0;
    virtual QString TotalCompra() const = 0;  // money
    // The lines of ListaItens, top row first (rows 1 to the last; a blank
    // row of an empty sale is left out).
    virtual QList<LinhaItem> itens() const = 0;

    virtual QString CodVendaAtual() const = 0;   // "*05" when the code is gone
    virtual QString VDCodVenda() const = 0;      // "V" sale, "D" return
    virtual bool MostraTroco() const = 0;
    virtual long CodLojaVenda() const = 0;       // negated when the store is gone
    virtual long CodFuncAtual() const = 0;       // employee of the sale shown, negated when gone
    virtual int QualPrecoVenda() const = 0;      // 1, 2 or 3
    virtual long OrcamentoOrigem() const = 0;    // quotation being converted, 0 when none
    virtual double DocumentoAtual() const = 0;   // number of the stored sale shown, 0 when none
};

// A sale on screen held in plain values, for tests of the code that reads
// the window.
struct VendaFixa : VendaNaTela {
    int modoTela = 0;
    bool vazia = false;
    QString documento, dtPedido = QStringLiteral("__/__/____"), codCli, nomeCli, loja;
    bool cf = false;
    QString acrescimo, percAcres, desconto, percDesc, totalCompra;
    QList<LinhaItem> linhas;
    QString codVendaAtual, vdCodVenda = QStringLiteral("V");
    bool mostraTroco = false;
    long codLojaVenda = 1, codFuncAtual = 1, orcamentoOrigem = 0;
    int qualPrecoVenda = 1;
    double documentoAtual = 0;

    int ModoTela() const override { return modoTela; }
    bool semVenda() const override { return vazia; }
    QString Documento() const override { return documento; }
    bool CF() const override { return cf; }
    QString DtPedido() const override { return dtPedido; }
    QString CodCli() const override { return codCli; }
    QString NomeCli() const override { return nomeCli; }
    QString Loja() const override { return loja; }
    QString Acrescimo() const override { return acrescimo; }
    QString PercAcres() const override { return percAcres; }
    QString Desconto() const override { return desconto; }
    QString PercDesc() const override { return percDesc; }
    QString TotalCompra() const override { return totalCompra; }
    QList<LinhaItem> itens() const override { return linhas; }
    QString CodVendaAtual() const override { return codVendaAtual; }
    QString VDCodVenda() const override { return vdCodVenda; }
    bool MostraTroco() const override { return mostraTroco; }
    long CodLojaVenda() const override { return codLojaVenda; }
    long CodFuncAtual() const override { return codFuncAtual; }
    int QualPrecoVenda() const override { return qualPrecoVenda; }
    long OrcamentoOrigem() const override { return orcamentoOrigem; }
    double DocumentoAtual() const override { return documentoAtual; }
};

} // namespace sales
