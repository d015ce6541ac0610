/*
 * Describes quotations to the shared history window: one fixed record holds the table, the wording
 * and the two rights, and the opener passes it to abreHistorico with the window's name and the
 * caller's refresh callback.
 */
#include "reports/FrmHisor.h"

#include "reports/FrmHistorico.h"
#include "app/titulo.h"

using namespace Qt::StringLiterals;

namespace reports {

const DocumentoHistorico& historicoDeOrcamento()
{
    // Built once, on the first call, so the window title is composed then and kept; later calls
    // return the same object.
    static const DocumentoHistorico tipo{
        .tabela = u"CatOrca"_s,
        .tituloJanela = app::titulo() + u" - Histórico dos Orçamentos"_s,
        .menuHistorico = u"&Histórico do Orçamento"_s,
        .chaveProximo = u"KeyProximo"_s,
        .anterior = u"Orçamento Anterior"_s,
        .proximo = u"Próximo Orçamento"_s,
        .procurar = u"Procurar Orçamento"_s,
        .menuAnterior = u"Orçamento  Anterior"_s,
        .apagado = u"Este Orçamento foi Apagado por outro Usuário ! "_s,
        .vazio = u"Cadastro de Orçamentos está vazio"_s,
        .perguntaProcura = u"Digite o número do orçamento para procura :"_s,
        .botaoProcura = u"&Procura"_s,
        .naoEncontrado = u"Não existem Orçamentos que atendam a esta procura"_s,
        .bloqueado = u"Orçamento sendo atualizado por outro Usuário !"_s,
        .confirmaImpressao = u"Confirma a Impressão do Histórico do orçamento "_s,
        .direitoEditar = 45,
        .direitoImprimir = 46,
        .buscaRapida = false,
        .venda = false,
    };
    return tipo;
}

void AbreHisor(QWidget* pai, long documento, std::function<void()> recarregaOrcamentos)
{
    // An empty callback is fine here, because the window tests it before calling it.
    abreHistorico(historicoDeOrcamento(), u"FrmHisor"_s, pai, documento, std::move(recarregaOrcamentos));
}

} // namespace reports
