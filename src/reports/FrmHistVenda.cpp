/*
 * Describes sales to the shared history window: one fixed record holds the table, the wording and
 * the options, and the opener passes it to abreHistorico with the window's name and the refresh
 * callback.
 */
#include "reports/FrmHistVenda.h"

#include "reports/FrmHistorico.h"
#include "app/titulo.h"

using namespace Qt::StringLiterals;

namespace reports {

const DocumentoHistorico& historicoDeVenda()
{
    // A right of 0 makes Editar and Imprimir skip their permission check. The venda flag selects
    // the sale's help page and the sale wording on the printout, so it must agree with the table.
    static const DocumentoHistorico tipo{
        .tabela = u"CatVenda"_s,
        .tituloJanela = app::titulo() + u" - Histórico de Vendas"_s,
        .menuHistorico = u"&Histórico de Vendas"_s,
        .chaveProximo = u"KeyProxima"_s,
        .anterior = u"Venda Anterior"_s,
        .proximo = u"Próxima Venda"_s,
        .procurar = u"Procurar Venda"_s,
        .menuAnterior = u"Venda Anterior"_s,
        .apagado = u"Esta Venda foi Apagada por outro Usuário ! "_s,
        .vazio = u"Cadastro de Vendas está vazio"_s,
        .perguntaProcura = u"Digite o número da venda para procura :"_s,
        .botaoProcura = u"&Procura Venda"_s,
        .naoEncontrado = u"Não existem Vendas que atendam a esta procura"_s,
        .bloqueado = u"Venda sendo atualizada por outro Usuário !"_s,
        .confirmaImpressao = u"Confirma a Impressão do Histórico da Venda "_s,
        .direitoEditar = 0,
        .direitoImprimir = 0,
        .buscaRapida = true,
        .venda = true,
    };
    return tipo;
}

void AbreHistVenda(QWidget* pai, long documento, std::function<void()> recarregaVendas)
{
    abreHistorico(historicoDeVenda(), u"FrmHistVenda"_s, pai, documento, std::move(recarregaVendas));
}

} // namespace reports
