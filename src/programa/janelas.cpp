#include "programa/janelas.h"

#include "invoice/FrmPegaNF.h"
#include "invoice/impressao_nf.h"
#include "quotes/FrmOrca.h"
#include "receipts/FrmComprV.h"
#include "receipts/chaves.h"
#include "receipts/imprime.h"
#include "registers/FrmCodVenda.h"
#include "registers/FrmFicha.h"
#include "registers/FrmLojas.h"
#include "registers/FrmOpera.h"
#include "registers/FrmProdServ.h"
#include "registers/FrmTabelaICMS.h"
#include "registers/FrmTec.h"
#include "sales/FrmVendas.h"

namespace programa {

using sales::FrmVendas;
using sales::LinhaItem;
using sales::VendaNaTela;

namespace {

// The sale on screen as the invoice reads it.
invoice::VendaNF vendaNF(const VendaNaTela& tela)
{
    invoice::VendaNF v;
    v.Documento = tela.Documento();
    v.CodCli = tela.CodCli();
    v.PercAcres = tela.PercAcres();
    v.PercDesc = tela.PercDesc();
    for (const LinhaItem& l : tela.itens())
        v.itens.push_back({l.codigo, l.quantidade, l.precoUnitario});
    QString codigo = tela.CodVendaAtual();
    codigo.remove(QLatin1Char('*'));
    v.Codivenda = data::Value(codigo);
    return v;
}

void abreNotaFiscal(QWidget* pai, const VendaNaTela& tela)
{
    invoice::AbreFrmPegaNF(pai, vendaNF(tela), tela.NomeCli(), tela.TotalCompra());
}

} // namespace

void ligaJanelas(FrmVendas& janela)
{
    // The sale window has checked the entry's right before it opens any of these.
    janela.defineAbridor(QStringLiteral("MenFichas"), registers::AbreFichas);
    janela.defineAbridor(QStringLiteral("MenProd"), registers::AbreProdutos);
    janela.defineAbridor(QStringLiteral("MenFunc"), registers::AbreFuncionarios);
    janela.defineAbridor(QStringLiteral("MenLojas"), registers::AbreLojas);
    janela.defineAbridor(QStringLiteral("MenCodVenda"), registers::AbreCodVenda);
    janela.defineAbridor(QStringLiteral("MenICMSEst"), registers::AbreTabelaICMS);
    janela.defineAbridor(QStringLiteral("MenOp"), registers::AbreOpera);
    janela.defineAbridor(QStringLiteral("MenOrca"), quotes::AbreOrcamento);
    janela.defineAbridor(QStringLiteral("MenRelVen"), [](QWidget* pai) {
        receipts::AbreFrmComprV(pai, receipts::ComprovanteVenda);
    });
    janela.defineAbridor(QStringLiteral("MenRelOrca"), [](QWidget* pai) {
        receipts::AbreFrmComprV(pai, receipts::ComprovanteOrcamento);
    });
    // The window has refused a sale made at the till before this.
    janela.defineAbridor(QStringLiteral("MenNFAvulsa"), [&janela](QWidget* pai) { abreNotaFiscal(pai, janela); });
    janela.NotaFiscalAposVenda = [&janela] { abreNotaFiscal(&janela, janela); };
    janela.ComprovanteAposVenda = [&janela] {
        receipts::Imprime_Comprovante_Da_Venda_Salva(static_cast<long>(janela.VendaMostrada()));
    };
    janela.defineAbridor(QStringLiteral("MenComprovante"), [&janela](QWidget*) {
        receipts::MenComprovante_Click(static_cast<long>(janela.VendaMostrada()));
    });
}

} // namespace programa
