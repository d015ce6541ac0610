/*
 * Ties menu entries, by name, to the functions that open the windows of the other folders. Most
 * ties are kept by the sale window itself; two go into the quotation window's static table and one
 * into the invoice module. Where an opener needs something from the sale window, a lambda captures
 * it by reference and reads it when the entry is chosen, so the window must outlive its ties. Two
 * small adapters turn the sale window into what the invoice and the maintenance windows expect.
 */
#include "programa/janelas.h"

#include "admin/FrmBackup.h"
#include "admin/FrmConfSist.h"
#include "admin/FrmExcFunc.h"
#include "admin/FrmManTudo.h"
#include "admin/acesso_exclusivo.h"
#include "admin/manutencao.h"
#include "finance/FrmCpr.h"
#include "finance/FrmFatura.h"
#include "fiscal/FrmCAT102.h"
#include "fiscal/FrmFisco.h"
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
#include "reports/FrmConsOrc.h"
#include "reports/FrmConsVenda.h"
#include "reports/FrmGrafVenda.h"
#include "reports/FrmHisor.h"
#include "reports/FrmHistVenda.h"
#include "sales/FrmVendas.h"

namespace programa {

using sales::FrmVendas;
using sales::LinhaItem;
using sales::VendaNaTela;

namespace {

// The sale on screen as the invoice reads it.
invoice::VendaNF vendaNF(const VendaNaTela& tela)
{
    // A copy of the sale as it stands at this moment: what the clerk changes on the screen
    // afterwards does not reach the invoice through it.
    invoice::VendaNF v;
    v.Documento = tela.Documento();
    v.CodCli = tela.CodCli();
    v.PercAcres = tela.PercAcres();
    v.PercDesc = tela.PercDesc();
    for (const LinhaItem& l : tela.itens())
        v.itens.push_back({l.codigo, l.quantidade, l.precoUnitario});
    QString codigo = tela.CodVendaAtual();
    // Every asterisk goes, wherever it stands in the text, so "12*" is handed over as "12".
    codigo.remove(QLatin1Char('*'));
    v.Codivenda = data::Value(codigo);
    return v;
}

// The customer's name and the total travel as arguments of their own, since vendaNF does not put
// them into the sale it builds.
void abreNotaFiscal(QWidget* pai, const VendaNaTela& tela)
{
    invoice::AbreFrmPegaNF(pai, vendaNF(tela), tela.NomeCli(), tela.TotalCompra());
}

// What the maintenance windows do to the sale window around their work.
admin::JanelaVendas vendasDe(FrmVendas& janela)
{
    // The callbacks hold a reference to the sale window, so the result must not be kept longer
    // than that window lives.
    admin::JanelaVendas v;
    v.libera = [&janela] { janela.liberaLigacoes(); };
    // This callback sets the dates and then prepares the sale; recarrega below does the second
    // step alone.
    v.devolve = [&janela] {
        janela.IniciaDatas();
        janela.preparaVenda();
    };
    v.recarrega = [&janela] { janela.preparaVenda(); };
    // Read once, as the structure is built, while the callbacks act on the window at the time they
    // are called.
    v.paineisDoLogin = janela.paineisDoLogin();
    v.encerra = [&janela] { janela.encerra(); };
    return v;
}

} // namespace

// "MenCons" and "MenHist" are registered twice without clashing: once on the sale window and once
// in the table that FrmOrca keeps for itself, where the openers also receive the quotation's
// number and a callback.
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
    janela.defineAbridor(QStringLiteral("MenCR"), finance::AbreCpr);
    janela.defineAbridor(QStringLiteral("MenCons"),
                         [](QWidget* pai) { reports::AbreConsVenda(pai, receipts::impressora()); });
    // The window has checked that a sale is shown.
    janela.defineAbridor(QStringLiteral("MenHist"), [&janela](QWidget* pai) {
        // The number is asked for when the entry is chosen, so the history opens for the sale
        // shown then and not for the one shown at registration.
        reports::AbreHistVenda(pai, static_cast<long>(janela.VendaMostrada()));
    });
    janela.defineAbridor(QStringLiteral("MenGraf"), reports::AbreGrafVenda);
    janela.defineAbridor(QStringLiteral("MenReceita"), fiscal::AbreFisco);
    janela.defineAbridor(QStringLiteral("MenCat102"), fiscal::AbreCAT102);
    janela.defineAbridor(QStringLiteral("MenConfSist"), admin::AbreConfSist);
    // The maintenance entries build their JanelaVendas anew at each opening, so that the login
    // panels in it are those of that moment.
    janela.defineAbridor(QStringLiteral("MenExcFunc"),
                         [&janela](QWidget* pai) { admin::AbreExcFunc(pai, vendasDe(janela)); });
    janela.defineAbridor(QStringLiteral("MenManut"),
                         [&janela](QWidget* pai) { admin::FazManutencao(pai, vendasDe(janela)); });
    janela.defineAbridor(QStringLiteral("MenBackup"),
                         [&janela](QWidget* pai) { admin::AbreBackup(pai, vendasDe(janela)); });
    janela.defineAbridor(QStringLiteral("MenReiniciar"),
                         [&janela](QWidget* pai) { admin::AbreManTudo(pai, vendasDe(janela)); });
    // The quotation window checks the rights of these itself.
    quotes::FrmOrca::defineAbridor(QStringLiteral("MenCons"),
                                   [](QWidget* pai, long, const std::function<void()>&) { reports::AbreConsOrc(pai); });
    // The history reads the quotation window's quotation again before it
    // closes itself when none is left to show.
    quotes::FrmOrca::defineAbridor(QStringLiteral("MenHist"),
                                   [](QWidget* pai, long documento, const std::function<void()>& recarrega) {
                                       // The callback passed on is the quotation window's own
                                       // recarrega, which loads its quotation again and takes its
                                       // number as the one to come back to.
                                       reports::AbreHisor(pai, documento, recarrega);
                                   });
    // The invoice window checks right 79 before it hands over the sale.
    invoice::DefineAberturaFatura(finance::AbreFaturaDaVenda);
    // This entry and the next open the same window; the constant alone tells it whether sales or
    // quotations are meant.
    janela.defineAbridor(QStringLiteral("MenRelVen"), [](QWidget* pai) {
        receipts::AbreFrmComprV(pai, receipts::ComprovanteVenda);
    });
    janela.defineAbridor(QStringLiteral("MenRelOrca"), [](QWidget* pai) {
        receipts::AbreFrmComprV(pai, receipts::ComprovanteOrcamento);
    });
    // The window has refused a sale made at the till before this.
    janela.defineAbridor(QStringLiteral("MenNFAvulsa"), [&janela](QWidget* pai) { abreNotaFiscal(pai, janela); });
    // This hook receives no parent, unlike the menu openers, so the sale window serves both as the
    // parent and as the source of the sale.
    janela.NotaFiscalAposVenda = [&janela] { abreNotaFiscal(&janela, janela); };
    janela.ComprovanteAposVenda = [&janela] {
        receipts::Imprime_Comprovante_Da_Venda_Salva(static_cast<long>(janela.VendaMostrada()));
    };
    janela.defineAbridor(QStringLiteral("MenComprovante"), [&janela](QWidget*) {
        receipts::MenComprovante_Click(static_cast<long>(janela.VendaMostrada()));
    });
}

} // namespace programa
