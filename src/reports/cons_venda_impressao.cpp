/*
 * Prints the answer of one sales query page by page, placing text and rules by character column
 * and row. The two imprimeConsultaVenda functions differ only in where the rows come from, a
 * recordset or a grid model. Each hands Relatorio a Campos, which reads the current row's fields
 * by name, and a function that moves to the next row, so one page loop serves both sources. The
 * query kind decides whether a row prints as one line under column headings or as a four-line
 * entry, and the paper decides the page measures. Period, store name and totals come ready-made in
 * the CabecalhoConsultaVenda.
 */
#include "reports/cons_venda_impressao.h"

#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"
#include "platform/ui/data_grid.h"
#include "app/titulo.h"

#include <QHash>
#include <functional>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// The two paper variants: A5 and every other paper.
struct Variante {
    bool a5;
    double fonte;        // points
    int cheia;           // the row counter that ends a page
    int rodape;          // the row of the foot rule
    int larguraTitulo;   // heading row 1 is the product title plus this many characters
    int colunaData;      // heading row 4
    int entradas;        // four-line entries per page
};

// Keeps rodape one row below cheia, so the foot rule falls under the last printed row. One-line
// rows start at row 8 and stop before cheia: 39 rows a page on A5 (8 to 46) and 52 on other paper
// (8 to 59). Entries start at row 6 and take five rows each, so the eleventh on wide paper fills
// rows 56 to 59. A change to cheia or entradas has to keep these sums.
Variante varianteDe(int papel)
{
    if (papel == PapelA5)
        return {true, 9, 47, 48, 59, 53, 8};
    return {false, 10, 60, 61, 72, 79, 11};
}

// This choice governs the column headings, the first row under the heading and the row step
// together. It must agree with linhasDaLinha, which returns four lines for exactly these kinds.
bool quatroLinhas(int tipo)
{
    return tipo == consulta::Historico || tipo == consulta::Acrescimo || tipo == consulta::Desconto;
}

// Left-aligned in `n` characters; a longer text is cut.
QString pad(const QString& texto, int n) { return texto.leftJustified(n, u' ', true); }

QString moeda(const data::Value& v) { return os::format(v.toDouble(), "Currency"); }

// Texts placed at their columns on one line.
QString colunas(std::initializer_list<std::pair<int, const char16_t*>> pecas)
{
    QString linha;
    // leftJustified without truncation only pads, so a piece whose column is already passed
    // follows the text before it directly.
    for (const auto& [coluna, texto] : pecas)
        linha = linha.leftJustified(coluna) + QString::fromUtf16(texto);
    return linha;
}

// The columns repeat the widths that linhasDaLinha pads to, so the two change together. For
// employees on A5, 5 digits and 2 blanks put the name at 7, its 35 characters and a blank put the
// value at 43, and 15 more and a blank put the rate at 59.
QString titulosDasColunas(int tipo, bool a5)
{
    switch (tipo) {
    case consulta::Funcionario:
        return a5 ? colunas({{0, u"Código"}, {7, u"Nome"}, {43, u"Valor Vendido"}, {59, u"Comissão(%)"},
                             {71, u"Vr.daComissão"}})
                  : colunas({{0, u"Código"}, {7, u"Nome"}, {53, u"Valor Vendido"}, {69, u"Comissão(%)"},
                             {81, u"Vr. da Comissão"}});
    case consulta::Loja:
        return colunas({{0, u"Código"}, {7, u"Loja"}, {39, u"Valor Vendido"}, {59, u"Quantidade de Itens"}});
    case consulta::CodVenda:
        return colunas({{0, u"Código"}, {7, u"Código de Venda"}, {39, u"Valor Vendido"}, {59, u"Quantidade de Itens"}});
    case consulta::Agrupados:
        return colunas({{0, u"Código"}, {15, u"Descrição"}, {62, u"Quantidade"}, {81, u"Valor Vendido"}});
    default:
        return {};
    }
}

// The current row's fields by name, their places looked up once: the
// place of a name in the rows, and the value at a place of the current row.
class Campos {
public:
    Campos(std::function<int(const QString&)> lugar, std::function<data::Value(int)> valor)
        : lugar_(std::move(lugar)), valor_(std::move(valor))
    {
    }
    data::Value operator()(const QString& nome)
    {
        auto it = indices_.find(nome);
        // A name that is not found is remembered too, with its negative place, and reads as Null
        // on every row. The places stay fixed for the life of the object, so the columns must not
        // change during a print.
        if (it == indices_.end())
            it = indices_.insert(nome, lugar_(nome));
        return it.value() < 0 ? data::Value() : valor_(it.value());
    }
    // Money padded to n, or n blanks when empty.
    QString moedaOuBrancos(const QString& nome, int n)
    {
        const data::Value v = (*this)(nome);
        // pad also cuts, so an amount longer than n loses its last characters instead of pushing
        // the following columns to the right.
        return v.isNull() ? QString(n, u' ') : pad(moeda(v), n);
    }
    QString numeroOuBrancos(const QString& nome, int n)
    {
        const data::Value v = (*this)(nome);
        return v.isNull() ? QString(n, u' ') : pad(textoNumero(v.toDouble()), n);
    }
    QString texto(const QString& nome) { return (*this)(nome).toString(); }
    QString clienteOuNenhum()
    {
        // Only Null becomes "Nenhum"; an empty name prints as it is.
        const data::Value v = (*this)(u"Fichav"_s);
        return v.isNull() ? u"Nenhum"_s : v.toString();
    }
    QString dataCurta(const QString& nome) { return os::format((*this)(nome).toDate(), "dd/mm/yyyy"); }
    QString digitos(const QString& nome, const char* formato) { return os::format((*this)(nome).toDouble(), formato); }

private:
    std::function<int(const QString&)> lugar_;
    std::function<data::Value(int)> valor_;
    QHash<QString, int> indices_;
};

// The lines that one result row prints.
QStringList linhasDaLinha(int tipo, bool a5, Campos& c)
{
    switch (tipo) {
    case consulta::Funcionario: {
        const data::Value comissao = c(u"Comissão"_s);
        const QString taxa =
            comissao.isNull()
                ? QString(11, u' ')
                : os::format(comissao.toDouble(), "000.00") + u" ("_s
                      + (c.texto(u"expr1006"_s) == u"Sobre a Venda Individual"_s ? u"I"_s : u"T"_s) + u")"_s;
        const data::Value f3 = c(u"F3"_s);
        return {c.digitos(u"Código"_s, "00000") + u"  "_s
                + (a5 ? pad(c.texto(u"Nome"_s), 35) : pad(c.texto(u"Nome"_s), 45)) + u" "_s
                + c.moedaOuBrancos(u"TotalC"_s, 15) + u" "_s + taxa + u"  "_s
                + (f3.isNull() ? QString(15, u' ') : moeda(f3))};
    }
    case consulta::Loja:
        return {c.digitos(u"Código"_s, "00000") + u"  "_s + pad(c.texto(u"Nome"_s), 30) + u"  "_s
                + c.moedaOuBrancos(u"TotalC"_s, 18) + u"  "_s + c.numeroOuBrancos(u"F2"_s, 18)};
    case consulta::CodVenda:
        return {pad(c.texto(u"CodVenda"_s), 2) + u"     "_s + pad(c.texto(u"CVDescrição"_s), 30) + u"  "_s
                + c.moedaOuBrancos(u"F1"_s, 18) + u"  "_s + c.numeroOuBrancos(u"F2"_s, 18)};
    case consulta::Agrupados:
        return {pad(c.texto(u"CodProd"_s), 13) + u"  "_s + pad(c.texto(u"Descrição"_s), 45) + u"  "_s
                + c.numeroOuBrancos(u"Quantidade"_s, 16) + u"   "_s + c.moedaOuBrancos(u"Valor"_s, 15)};
    case consulta::Historico:
        // The quantity is shown as a single-precision value, with up to 7 digits, so a stored 0.1
        // prints as "0,1".
        return {u"Código Produto : "_s + c.texto(u"CodProd"_s) + u" Descrição : "_s + c.texto(u"Descrição"_s),
                u"Quantidade : "_s + pad(textoNumero(c(u"Quantidade"_s).toDouble(), true), 15) + u" Data da Venda : "_s
                    + c.dataCurta(u"DtPedido"_s) + u" Preço Unitário : "_s + moeda(c(u"PreçoUnitário"_s)),
                u"Documento de Venda : "_s + c.digitos(u"Documento"_s, "00000000") + u" Loja : "_s + c.texto(u"Lojav"_s),
                u"Cliente : "_s + c.clienteOuNenhum()};
    case consulta::Acrescimo:
    case consulta::Desconto: {
        // Both kinds take the amount from F1; only the percentage field and the labels differ.
        const bool acres = tipo == consulta::Acrescimo;
        const QString perc = pad(textoNumero(c(acres ? u"PercAcres"_s : u"PercDesc"_s).toDouble(), true), 10);
        const QString inicio = u"Data Venda : "_s + c.dataCurta(u"DtPedido"_s) + u" Venda N. : "_s
                               + c.digitos(u"Documento"_s, "00000000");
        const QString valor = (acres ? u" Vr.Acréscimo : "_s : u" Vr.Desconto : "_s) + pad(moeda(c(u"F1"_s)), 18);
        const QString rotuloPerc = acres ? u"Acréscimo(%) : "_s : u"Desconto(%) : "_s;
        const QString segunda = u"Valor Final : "_s + pad(moeda(c(u"Total"_s)), 18) + u" Cliente : "_s
                                + c.clienteOuNenhum();
        const QString funcionario = u"Funcionário : "_s + c.texto(u"Tecnicov"_s);
        // The percentage moves to the third line on A5. With it, the first line of a surcharge
        // takes 103 characters; without it, 77.
        if (a5)
            return {inicio + valor, segunda, rotuloPerc + perc + u"   Loja : "_s + c.texto(u"Lojav"_s), funcionario};
        return {inicio + u" "_s + rotuloPerc + perc + valor, segunda, u"Loja : "_s + c.texto(u"Lojav"_s), funcionario};
    }
    default:
        return {};
    }
}

class Relatorio {
public:
    // Keeps references to the printer and the heading data, so both must outlive the object.
    Relatorio(print::Printer& p, const CabecalhoConsultaVenda& c) : p_(p), c_(c), v_(varianteDe(c.papel)) {}

    // Runs at the start and again after each new page. The blank line printed in arial does not
    // shift the report, because escreve sets both coordinates before each text.
    void papelEFonte()
    {
        p_.setPaperSize(c_.papel);
        p_.setFontName(u"arial"_s);
        p_.printLine();
        p_.setFontName(u"courier new"_s);
        p_.setFontSize(v_.fonte);
    }

    void regua(int linha) { p_.line(0, linha, 110, linha); }

    void escreve(int coluna, int linha, const QString& texto)
    {
        p_.setCurrentX(coluna);
        p_.setCurrentY(linha);
        p_.printLine(texto);
    }

    void cabecalho(int pagina)
    {
        regua(0);
        const QString titulo = tituloDaImpressao(c_).trimmed();
        // Blanks fill the gap so that the title ends at the same column whatever its length. The
        // 29 characters of the history's title get 30 blanks on A5 and 43 on other paper; a title
        // longer than the width gets none.
        escreve(0, 1, app::titulo() + QString(std::max(0, v_.larguraTitulo - int(titulo.size())), u' ') + titulo);
        QString loja = c_.nomeLoja.trimmed();
        // The totals are repeated on every page, so they must be complete before printing starts.
        if (c_.tipo == consulta::Historico)
            loja += u" - Qtde. Total : "_s + textoNumero(c_.totais.quantidade) + u" - Valor Total : "_s
                    + os::format(c_.totais.valor, "Currency");
        escreve(0, 2, loja);
        regua(3);
        escreve(0, 4, u"Página : "_s + QString::number(pagina));
        escreve(v_.colunaData, 4, u"Data : "_s + os::format(c_.hoje, "dd/mm/yyyy"));
        regua(5);
        if (!quatroLinhas(c_.tipo)) {
            escreve(0, 6, titulosDasColunas(c_.tipo, v_.a5));
            regua(7);
        }
    }

    // Prints a row of `campos` at each call of `proxima` that answers true
    // (the first call moves to the first row).
    void imprime(Campos& campos, const std::function<bool()>& proxima)
    {
        // Every coordinate in this class counts characters and rows, so the scale has to be set
        // before anything is placed.
        p_.setScaleMode(print::ScaleMode::Characters);
        papelEFonte();
        int linha = 0, pagina = 1, entradas = 0;
        const bool quatro = quatroLinhas(c_.tipo);
        while (proxima()) {
            // linha is 0 only before the first row. A page is closed only when another row
            // arrives, so the last page gets no foot rule, and a result without rows prints no
            // heading.
            if (linha == v_.cheia || linha == 0) {
                if (linha == v_.cheia) {
                    regua(v_.rodape);
                    p_.newPage();
                    ++pagina;
                    papelEFonte();
                }
                cabecalho(pagina);
                linha = quatro ? 6 : 8;
            }
            const QStringList texto = linhasDaLinha(c_.tipo, v_.a5, campos);
            for (int i = 0; i < texto.size(); ++i)
                escreve(0, linha + i, texto[i]);
            if (!quatro) {
                ++linha;
                continue;
            }
            // Four lines and a blank one between entries.
            linha += 5;
            if (++entradas == v_.entradas) {
                // Steps of five from row 6 never land on cheia (46 then 51 on A5, 56 then 61 on
                // other paper), and the page test is an equality. Setting linha here is what makes
                // the next entry open a new page.
                linha = v_.cheia;
                entradas = 0;
            }
        }
        p_.endDoc();
    }

private:
    print::Printer& p_;
    const CabecalhoConsultaVenda& c_;
    Variante v_;
};

} // namespace

// The history returns at once, without a period; the other kinds add both dates as the texts they
// were given. An unknown kind has an empty title.
QString tituloDaImpressao(const CabecalhoConsultaVenda& c)
{
    QString inicio;
    switch (c.tipo) {
    case consulta::Historico: return u"Histórico de Venda do Produto"_s;
    case consulta::Funcionario: inicio = u"Vendas por Funcionário-De "_s; break;
    case consulta::Loja: inicio = u"Vendas por Loja-De "_s; break;
    case consulta::CodVenda: inicio = u"Vendas por Cód.Venda-De "_s; break;
    case consulta::Acrescimo: inicio = u"Acréscimos Cedidos-De "_s; break;
    case consulta::Desconto: inicio = u"Descontos Cedidos-De "_s; break;
    case consulta::Agrupados: inicio = u"Produtos Agrupados-De "_s; break;
    default: return {};
    }
    return inicio + c.dataInicial + u" a "_s + c.dataFinal;
}

// Moves the caller's recordset: printing starts at its first row wherever it stood, and leaves it
// past the last.
void imprimeConsultaVenda(print::Printer& impressora, data::Recordset& rs, const CabecalhoConsultaVenda& c)
{
    Campos campos([&](const QString& nome) { return rs.fieldIndex(nome); }, [&](int i) { return rs.value(i); });
    bool primeira = true;
    Relatorio(impressora, c).imprime(campos, [&] {
        if (primeira)
            rs.moveFirst();
        else
            rs.moveNext();
        primeira = false;
        return !rs.eof();
    });
}

void imprimeConsultaVenda(print::Printer& impressora, const ui::RecordsetModel& linhas, const CabecalhoConsultaVenda& c)
{
    // Starts before the first row, since the row function advances before it tests. The value
    // reader shares this variable by reference and so follows the row being printed.
    int atual = -1;
    Campos campos(
        [&](const QString& nome) {
            // Names are matched without regard to case, and the first matching column wins.
            for (int i = 0; i < linhas.columnCount(); ++i)
                if (linhas.fieldName(i).compare(nome, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        },
        [&](int i) { return linhas.value(atual, i); });
    Relatorio(impressora, c).imprime(campos, [&] { return ++atual < linhas.rowCount(); });
}

} // namespace reports
