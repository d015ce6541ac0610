/*
 * Turns a quotation as shown into formatted receipt data and hands it to the receipt engine with
 * settings read afresh from the configuration cache at each print.
 */
#include "quotes/comprovante_orcamento.h"

#include "app/estado.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "quotes/orcamento.h"
#include "receipts/fontes.h"
#include "receipts/imprime.h"
#include "documents/numeracao.h"

using namespace Qt::StringLiterals;

namespace quotes {

receipts::AjustesComprovante ajustesDeOrcamento()
{
    const app::ConfigCache& c = app::estado().config;
    // An unset paper code goes in as 0.
    return {c.OrcaColunas, c.ComprOrca4, c.ComprOrca8, c.OrcaInicial, c.OrcaEjetar, c.LinhasAntesOrca,
            c.cPapel.value_or(0)};
}

receipts::DadosComprovante dadosDoOrcamento(data::Database& db, const Orcamento& o, const QString& loja,
                                            long funcionario, bool avulso)
{
    receipts::DadosComprovante d;
    d.documento = documentos::formataNumero(o.numero);
    d.data = o.dtPedido;
    d.loja = loja;
    // With one leading space before 17 or more letters, the on-demand form keeps 17 letters and
    // the other 16, because the order of cut and trim differs.
    d.loja80 = avulso ? loja.trimmed().left(17) : loja.left(17).trimmed();
    d.funcionario = funcionario;
    if (o.codCli != 0)
        d.cliente = receipts::buscaCliente(db, QString::number(o.codCli));
    for (const auto& l : o.linhas)
        d.itens.push_back({l.codProd, l.descricao, os::format(l.quantidade), os::format(l.preco, "Currency"),
                           os::format(l.subTotal(), "Currency")});
    d.total = os::format(o.total, "Currency");
    receipts::poeAcrescimoEDesconto(d, os::Dinheiro::de(somaItens(o.linhas)), os::Dinheiro::de(o.total));
    return d;
}

bool Imprime_Comprovante(const receipts::DadosComprovante& dados)
{
    receipts::AjustesComprovante ajustes = ajustesDeOrcamento();
    // The engine may change the paper code in `ajustes`, so the value sent is kept and a changed
    // one goes back to the cache, even when the print fails.
    const int papel = ajustes.papel;
    const bool impresso = receipts::imprime(receipts::modeloOrcamento(), dados, ajustes);
    if (ajustes.papel != papel)
        app::estado().config.cPapel = ajustes.papel;
    return impresso;
}

} // namespace quotes
