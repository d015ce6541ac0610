/*
 * Builds the quotation searches and their prompts, defaults and cell texts, without touching the
 * window. The caller fills blank boxes with preencheVazios first; the quick search then runs its
 * own query and answers one number, while the range search only answers a statement with its
 * values for the caller to run. Pending and converted quotations are told apart by their lines'
 * status, and the other kinds by the key that chave gives. The grid's columns rest on one fixed
 * order, shared by the list statements, the headings and the cell formats.
 */
#include "quotes/orca_procura.h"

#include "platform/data/database.h"
#include "platform/os/format.h"
#include "documents/procura_documentos.h"

#include <array>

using namespace Qt::StringLiterals;

namespace quotes {

namespace {

const QString kTabela = u"CatOrca"_s;

documentos::ChaveDocumento chave(int opcao)
{
    switch (opcao) {
    case ProcuraCliente: return documentos::ChaveDocumento::Cliente;
    case ProcuraLoja: return documentos::ChaveDocumento::Loja;
    case ProcuraFuncionario: return documentos::ChaveDocumento::Funcionario;
    default: return documentos::ChaveDocumento::Numero;
    }
}

// The pending and converted lists start from the lines, so a quotation
// without lines is in neither, and each quotation comes once.
QString listaDasLinhas(const QString& condicao)
{
    // `condicao` goes into the statement as it is, so it must be fixed text and not typed input.
    // The left joins keep a row whose store, customer or employee is gone, with NULL in that
    // column.
    return u"SELECT DISTINCT CatOrcaProd.Documento AS NDocumento, CatLoja.Nome, CatFicha.Nome, CatOrca.DtPedido,"
           " CatOrca.Total, CatTecnico.uApelido FROM (((CatOrcaProd"
           " LEFT JOIN CatOrca ON CatOrcaProd.Documento = CatOrca.Documento)"
           " LEFT JOIN CatLoja ON CatOrca.CodLoja = CatLoja.Código)"
           " LEFT JOIN CatFicha ON CatOrca.CodCli = CatFicha.Código)"
           " LEFT JOIN CatTecnico ON CatOrca.CodFuncionario = CatTecnico.Código WHERE "_s
           + condicao;
}

} // namespace

QString mensagemProcuraVazia() { return u"Não existem orçamentos que atendam a essa procura"_s; }

bool pedeTexto(int opcao)
{
    return opcao == ProcuraDocumento || opcao == ProcuraCliente || opcao == ProcuraLoja
           || opcao == ProcuraFuncionario;
}

// An option that asks for no text matches no row and gives an empty result; the quick form leaves
// the second title empty.
PromptsProcura promptsProcura(int opcao, bool rapida)
{
    struct Textos {
        int opcao;
        const char16_t* rapida;
        const char16_t* inicial;
        const char16_t* final;
        int tamanho;
    };
    static const Textos textos[] = {
        {ProcuraDocumento, u"Digite o Número do Documento para procura :",
         u"Digite o Número do Documento Inicial  para procura :", u"Digite o Número do Documento Final para procura :",
         8},
        {ProcuraCliente, u"Digite o Nome do Cliente para procura :", u"Digite o Nome do Cliente Inicial para procura :",
         u"Digite o Nome do Cliente Final para procura :", 45},
        {ProcuraLoja, u"Digite o Nome da Loja para procura :", u"Digite o Nome da Loja Inicial para procura :",
         u"Digite o Nome da Loja final para procura :", 45},
        {ProcuraFuncionario, u"Digite o Nome do Funcionário para procura :",
         u"Digite o Nome do Funcionário Inicial para procura :", u"Digite o Nome do Funcionário final para procura :",
         45},
    };
    for (const Textos& t : textos) {
        if (t.opcao != opcao)
            continue;
        if (rapida)
            return {QString::fromUtf16(t.rapida), {}, t.tamanho};
        return {QString::fromUtf16(t.inicial), QString::fromUtf16(t.final), t.tamanho};
    }
    return {};
}

// Blank boxes open the range: numbers run from 0 to 99999999, the largest that the 8-character
// limit lets in, and names from a to ten z's. The quick name search fills only the first box.
void preencheVazios(int opcao, bool rapida, QString& inicio, QString& fim)
{
    if (!pedeTexto(opcao))
        return;
    const bool numero = opcao == ProcuraDocumento;
    if (numero && rapida)
        return;   // the quick number search has no default
    if (inicio.trimmed().isEmpty())
        inicio = numero ? u"0"_s : u"a"_s;
    if (!rapida && fim.trimmed().isEmpty())
        fim = numero ? u"99999999"_s : QString(10, u'z');
}

std::optional<long> procuraRapida(data::Database& db, int opcao, const QString& texto)
{
    data::Value achado;
    if (opcao == ProcuraDocumento) {
        const auto n = documentos::numeroDeDocumento(texto);
        if (!n)
            return std::nullopt;
        // The nearest number upward counts as found: with 10 and 15 stored, 12 gives 15 and 16
        // gives nothing.
        achado = db.scalar(u"SELECT Documento FROM CatOrca WHERE Documento >= ? ORDER BY Documento LIMIT 1"_s, {*n});
    } else if (pedeTexto(opcao)) {
        const app::Procura p = documentos::primeiroPorNome(kTabela, chave(opcao), texto);
        achado = db.scalar(p.sql, p.valores);
    }
    if (achado.isNull())
        return std::nullopt;
    return long(achado.toInt());
}

std::optional<app::Procura> procuraSelecionada(int opcao, const QString& inicio, const QString& fim, int coluna)
{
    const bool dasLinhas = opcao == ProcuraPendentes || opcao == ProcuraBaixados;
    app::Procura p;
    QString ordem;
    if (opcao == ProcuraPendentes) {
        // One line outside 'B*' is enough to make the quotation pending.
        p.sql = listaDasLinhas(u"CatOrcaProd.Status <> 'B*'"_s);
    } else if (opcao == ProcuraBaixados) {
        // Here no line may be outside 'B*', so a quotation with one line at 'B*' and one at
        // another status is only in the pending list.
        p.sql = listaDasLinhas(u"CatOrcaProd.Documento NOT IN"
                               " (SELECT Documento FROM CatOrcaProd WHERE Status <> 'B*')"_s);
    } else {
        if (!pedeTexto(opcao))
            return std::nullopt;
        p.sql = documentos::selecaoDeDocumentos(kTabela);
        if (!documentos::filtraFaixa(kTabela, chave(opcao), inicio, fim, p))
            return std::nullopt;
    }
    // A new search passes -1, which fails the range test and takes the default order of its kind;
    // so does column 0 in the two line lists, where both mean the number.
    if (coluna >= 1 && coluna <= 5)
        ordem = documentos::campoDaColuna(kTabela, coluna);
    else if (dasLinhas)
        ordem = u"CatOrcaProd.Documento"_s;
    else if (coluna == 0 || opcao == ProcuraDocumento)
        ordem = u"CatOrca.Documento"_s;
    else if (opcao == ProcuraFuncionario)
        ordem = u"CatLoja.Nome, CatOrca.Documento"_s;
    else
        ordem = documentos::campoDaChave(kTabela, chave(opcao));
    p.sql += u" ORDER BY "_s + ordem;
    // The employee order already ends in CatOrca.Documento and needs no suffix; for the others the
    // statement must name its number column NDocumento, as listaDasLinhas does.
    if (!ordem.endsWith(u".Documento"_s))
        p.sql += u", NDocumento"_s;   // rows of one name come by number
    return p;
}

ColunaProcura colunaProcura(int coluna)
{
    static const std::array<std::pair<const char16_t*, int>, 6> colunas = {{
        {u"Documento", 1200},
        {u"Loja", 4000},
        {u"Cliente", 4000},
        {u"Data do Pedido", 1600},
        {u"Total do Pedido", 1650},
        {u"Nome do Funcionário", 4000},
    }};
    if (coluna < 0 || coluna >= int(colunas.size()))
        return {};
    return {QString::fromUtf16(colunas[size_t(coluna)].first), colunas[size_t(coluna)].second};
}

QString textoDaCelula(int coluna, const data::Value& valor)
{
    // Tested before any conversion, so an empty date or total shows blank rather than a formatted
    // value.
    if (valor.isNull())
        return {};
    switch (coluna) {
    case 0: return os::format(valor.toDouble(), "0000000#");
    case 3: return os::format(valor.toDate(), "dd/mm/yyyy");
    case 4: return os::format(valor.toDouble(), "Currency");
    default: return valor.toString();
    }
}

} // namespace quotes
