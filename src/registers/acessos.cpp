/*
 * Turns an employee's stored rights string into marks for the access panel and back, and writes
 * the result to his record. leMapaDeAcessos fills the marks, alternaTodas sets them as a block,
 * montaMapaDeAcessos rebuilds the string, and gravaAcessos checks and stores it. Position ties
 * them together: entry i of kRotinas, mark i and character i of the string are the same routine,
 * which callers number i + 1. Reordering the table would therefore change the meaning of strings
 * already stored.
 */
#include "registers/acessos.h"

#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "app/cadastro_base.h"

#include <stdexcept>

namespace registers {

namespace {

// The routines in the order of the rights string.
constexpr std::array<Rotina, NumeroDeRotinas> kRotinas = {{
    {0, u"Acessar Quelvo & Riradirozod para Windows"},
    {0, u"Acessar Cadastro de Fichas"},
    {8, u"Incluir Nova Ficha"},
    {8, u"Alterar Ficha"},
    {8, u"Apagar Ficha"},
    {0, u"Acessar Cadastro de Produtos/Serviços"},
    {8, u"Incluir Novo Produto/Serviço"},
    {8, u"Alterar Produto/Serviço"},
    {8, u"Apagar Produto/Serviço"},
    {7, u"Corrigir preco de um item"},
    {7, u"Trocar codigo de um item"},
    {0, u"Acessar Cadastro de Contas a Receber"},
    {8, u"Incluir Nova conta"},
    {8, u"Alterar Conta"},
    {8, u"Apagar Conta"},
    {8, u"Estornar Conta"},
    {8, u"Baixar Conta"},
    {0, u"Acessar Cadastro de Funcionarios"},
    {8, u"Incluir Novo Funcionario"},
    {8, u"Alterar Funcionario"},
    {8, u"Apagar Funcionario"},
    {8, u"Cadastrar Senha"},
    {8, u"Distribuir Acesso"},
    {0, u"Acessar Cadastro de Lojas"},
    {0, u"Acessar Cadastro de Codigos de Venda"},
    {8, u"Incluir Novo Codigo de Venda"},
    {8, u"Alterar Codigo de Venda"},
    {8, u"Apagar Codigo de Venda"},
    {8, u"Imprimir Codigo de Venda"},
    {0, u"Acessar Tabela ICMS/Estado"},
    {8, u"Alterar aliquota"},
    {0, u"Acessar Tabela Operacoes Fiscais"},
    {8, u"Incluir Nova Operacao Fiscal"},
    {8, u"Alterar Operacao Fiscal"},
    {8, u"Apagar Operacao Fiscal"},
    {0, u"Acessar Orçamentos"},
    {8, u"Incluir Novo Orçamento"},
    {8, u"Alterar Orçamento"},
    {8, u"Apagar Orçamento"},
    {0, u"Acessar Consultas de Orçamentos"},
    {8, u"Histórico do Produto"},
    {8, u"Orçamentos por Funcionário"},
    {8, u"Orçamentos por Loja"},
    {0, u"Acessar Histórico do Orçamento"},
    {8, u"Editar Histórico"},
    {8, u"Imprimir Histórico"},
    {0, u"Imprimir Comprovante Avulso de Orçamento"},
    {0, u"Iniciar nova Venda"},
    {0, u"Estornar Venda"},
    {0, u"Baixar Orçamento"},
    {0, u"Acessar Consultas e Impressões de Vendas"},
    {8, u"Histórico do Produto"},
    {8, u"Venda por Funcionário"},
    {8, u"Venda por Loja"},
    {8, u"Venda por Códigos de Venda"},
    {8, u"Acréscimos Cedidos"},
    {8, u"Descontos Cedidos"},
    {8, u"Produto Agrupados"},
    {0, u"Acessar Histórico da Venda"},
    {0, u"Acessar Gráficos de Vendas"},
    {8, u"10 itens mais Vendidos"},
    {8, u"Vendas por Funcionário"},
    {8, u"Vendas por Códigos de Venda"},
    {8, u"Venda Mensal"},
    {8, u"Orçamento/Venda Anual"},
    {0, u"Imprimir NF avulsa"},
    {0, u"Imprimir Relatório de Venda Avulso"},
    {0, u"Gerar arquivo para Receita Federal"},
    {0, u"Realizar Manutenção de Tabelas"},
    {0, u"Efetuar Backup"},
    {0, u"Reiniciar Banco de Dados"},
    {0, u"Acessar Configurações do Sistema"},
    {0, u"Configurar Relatório de Venda"},
    {0, u"Configurar Relatório do Orçamento"},
    {0, u"Alterar o Tamanho do Papel para Relatórios"},
    {0, u"Alterar o Tamanho do Papel para NF"},
    {0, u"Configurar Outros Títulos"},
    {0, u"Acessar Busca Rápida F12"},
    {0, u"Imprimir Fatura"},
}};

// Stricter than leMapaDeAcessos: a wrong length or a lowercase "s" is refused here, while reading
// merely leaves such routines unmarked.
bool mapaValido(const QString& mapa)
{
    if (mapa.size() != NumeroDeRotinas)
        return false;
    for (QChar c : mapa)
        if (c != u'S' && c != u'N')
            return false;
    return true;
}

} // namespace

const Rotina& rotina(int posicao)
{
    if (posicao < 1 || posicao > NumeroDeRotinas)
        throw std::out_of_range("posição de rotina fora de 1 a 79");
    // Positions count from 1 and the table from 0: position 3 reads entry 2, "Incluir Nova Ficha".
    return kRotinas[size_t(posicao - 1)];
}

QString rotuloDaRotina(int posicao)
{
    const Rotina& r = rotina(posicao);
    return QString(r.recuo, u' ') + QString::fromUtf16(r.rotulo);
}

// Pads to three digits without a range check, unlike rotuloDaRotina, which throws through rotina
// for a position outside the table.
QString ordemDaRotina(int posicao) { return QStringLiteral("%1").arg(posicao, 3, 10, QLatin1Char('0')); }

Marcas leMapaDeAcessos(const data::Value& mapa)
{
    // Starting from all false matters: the loop stops at the end of a short string and leaves the
    // remaining marks untouched.
    Marcas marcas{};
    const QString texto = mapa.toString();
    // Characters beyond the last routine are ignored. For "SsN" only mark 0 is set, and saving
    // those marks again stores "N" for the lowercase letter.
    for (int i = 0; i < NumeroDeRotinas && i < texto.size(); ++i)
        marcas[size_t(i)] = texto.at(i) == u'S';
    return marcas;
}

// Builds one character per mark, so the result has the length and letters that mapaValido demands.
QString montaMapaDeAcessos(const Marcas& marcas)
{
    QString mapa;
    mapa.reserve(NumeroDeRotinas);
    for (bool m : marcas)
        mapa += m ? u'S' : u'N';
    return mapa;
}

void alternaTodas(Marcas& marcas)
{
    // Routine 1 alone decides, whatever the others hold: with routine 1 unmarked and the rest
    // marked, all become marked. It is read before fill overwrites it.
    const bool todas = !marcas[0];
    marcas.fill(todas);
}

// The length follows NumeroDeRotinas, so this string passes mapaValido.
QString mapaDeNovoFuncionario() { return u'S' + QString(NumeroDeRotinas - 1, u'N'); }

// 134 characters, a different length from the rights string: gravaAcessos would refuse it.
QString permissaoDeNovoFuncionario() { return u'S' + QString(133, u'N'); }

QString mensagemSupervisor()
{
    return QStringLiteral("O Supervisor do Sistema não pode ter seus acessos alterados !");
}

QString avisoFuncionarioBloqueado() { return QStringLiteral("Funcionário sendo atualizado por outro Usuário !"); }

bool gravaAcessos(data::Database& db, long codigo, const QString& mapa)
{
    // Both argument checks come before the table is opened, so a refused call neither touches the
    // database nor asks the user anything.
    if (codigo == CodigoSupervisor)
        throw std::invalid_argument("os acessos do supervisor não se alteram");
    if (!mapaValido(mapa))
        throw std::invalid_argument("o mapa de acessos tem 79 caracteres S ou N");
    // The block opens the table and finds the employee by itself, relying on no earlier position,
    // so it can be run again from the start after a held file.
    return app::gravaComPergunta(
        db,
        [&] {
            data::Recordset tecnico = db.openTable(QStringLiteral("CatTecnico"));
            tecnico.setIndex(QStringLiteral("iCódigo"));
            tecnico.seek(u"=", {data::Value(codigo)});
            // Without this check edit would have no found employee to work on; raising leaves the
            // block before anything is written.
            if (tecnico.noMatch())
                data::raise(data::err::RecordDeleted, QStringLiteral("CatTecnico"));
            // The order is fixed: edit opens the current record for change, setValue fills the one
            // field, and update stores it. The other fields keep their values.
            tecnico.edit();
            tecnico.setValue(QStringLiteral("uPermissaoVendas"), mapa);
            tecnico.update();
        },
        avisoFuncionarioBloqueado());
}

} // namespace registers
