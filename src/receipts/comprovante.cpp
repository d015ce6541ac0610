/*
 * Prints a receipt by walking a model's list of elements and writing those that are switched on
 * and have data to show. imprimeComprovante picks the layout and runs an Impressao, which opens
 * the first page and hands each element to elemento. Receipt text goes out through linha, which
 * places, prints and counts a line, so page breaks can fall between any two lines. The models fix
 * the order of the elements and with it the meaning of each letter in the switch string. The
 * settings belong to the caller and can be changed while printing.
 */
#include "receipts/comprovante.h"

#include "platform/data/convert.h"
#include "platform/data/error.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"

#include <algorithm>

namespace receipts {

namespace {

using E = Elemento;

// A negative count gives an empty string, so aEsquerda and aDireita can pass a plain difference
// even when the text is wider than its column.
QString brancos(int n) { return QString(std::max(n, 0), QLatin1Char(' ')); }

// The money texts of the document: empty counts as 0; any other text that
// is no number is a conversion error, which ends the receipt.
double valorDe(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return 0;
    const auto v = data::parseNumber(texto);
    // raise has to leave by exception, since the line after it reads the value. The exception ends
    // in imprimeComprovante, which kills the print job and passes it on.
    if (!v)
        data::raise(data::err::TypeMismatch, texto);
    return *v;
}

// A money text of the document in cents.
os::Dinheiro centavos(const QString& texto) { return os::Dinheiro::de(valorDe(texto)); }

QString moeda(double valor) { return os::format(valor, u"Currency"); }
QString moeda(const QString& texto) { return os::format(QStringView(texto), u"Currency"); }
// An invalid date becomes eight blanks, the width of dd/mm/yy, so the columns after it stay in
// place.
QString dataCurta(const QDate& data) { return data.isValid() ? os::format(data, u"dd/mm/yy") : brancos(8); }
QString codigo5(long codigo) { return os::format(double(codigo), u"00000"); }

// Bobina40 prints 40 columns on a roll in short pages, Folha40 prints the same elements on sheets,
// and Folha80 uses its own element list and 90 columns.
enum class Layout { Bobina40, Folha40, Folha80 };

std::optional<Layout> layoutDe(const QString& colunas)
{
    if (colunas == QLatin1String("40"))
        return Layout::Bobina40;
    if (colunas == QLatin1String("40j"))
        return Layout::Folha40;
    if (colunas == QLatin1String("80"))
        return Layout::Folha80;
    return std::nullopt;
}

// The row count and the height belong together: 1440 twips over 6 rows is 240 twips, or 12 points,
// a row.
constexpr int LinhasBobina = 6;
constexpr double AlturaBobina = 1440;   // twips: six rows
constexpr double LarguraBobina = 12000;

// One receipt on its way to the printer: the line operation and the page
// breaks of its layout.
class Impressao {
public:
    // Holds references to everything but the layout and the time, so the arguments must outlive
    // the object. The element list and the switch string are chosen by the same test, because a
    // letter has meaning only against the list of its own width.
    Impressao(print::Printer& p, const ModeloComprovante& modelo, const DadosComprovante& dados,
              AjustesComprovante& ajustes, Layout layout, const QTime& hora)
        : p_(p), modelo_(modelo), dados_(dados), ajustes_(ajustes), layout_(layout), hora_(hora),
          largura_(layout == Layout::Folha80 ? 90 : 40),
          elementos_(layout == Layout::Folha80 ? modelo.elementos80 : modelo.elementos40),
          chaves_(layout == Layout::Folha80 ? ajustes.chaves80 : ajustes.chaves40)
    {
    }

    void imprime()
    {
        preparaPrimeiraPagina();
        for (std::size_t i = 0; i < elementos_.size(); ++i) {
            // Switch positions count from 1, the vector from 0.
            const int n = int(i) + 1;
            if (chaveLigada(chaves_, n) && condicao(elementos_[i]))
                elemento(elementos_[i]);
            else if (elementos_[i] == E::Itens)
                itens(false);
        }
        // The extra feed lines go through linha and count towards the page, so they can cause a
        // page break too.
        if (layout_ != Layout::Folha80)
            for (int i = 0; i < ajustes_.ejetar; ++i)
                linha(QStringLiteral(" "));
    }

private:
    bool folha() const { return layout_ != Layout::Bobina40; }
    bool pequena() const { return layout_ == Layout::Folha80 && ajustes_.papel == print::paper::A5; }
    bool a5() const { return ajustes_.papel == print::paper::A5; }
    // A page ends at 47 lines on A5 in the 80-column layout, and in the 40-column sheet layout if
    // the model has a5Em40j set; otherwise at 60.
    int limite() const { return pequena() || (modelo_.a5Em40j && layout_ == Layout::Folha40 && a5()) ? 47 : 60; }
    // It is 50 in the 80-column layout and 0 in the others. The amount lines are laid out for 40
    // columns and pushed right by it: for "Total Geral", 57 blanks, 17 characters of caption and
    // 16 of amount make 90.
    int deslocamento() const { return largura_ - 40; }   // amounts end at the last column
    QString regra() const { return QString(largura_, QLatin1Char('-')); }

    // The empty line in Arial that opens every page, then the receipt's font.
    void abrePagina()
    {
        p_.setScaleMode(print::ScaleMode::Characters);
        if (folha()) {
            // The default is written into the caller's settings, so a paper of 0 is Letter for the
            // later pages and after printing as well.
            if (ajustes_.papel == 0)
                ajustes_.papel = print::paper::Letter;
            p_.setPaperSize(ajustes_.papel);
        }
        p_.setFontName(QStringLiteral("arial"));
        p_.printLine();
        p_.setFontName(QStringLiteral("courier new"));
        // Courier New advances 0.6 of its size per character. Ninety columns take 7.5 inches at 10
        // points, too wide for A5, but 5.25 inches at 7 points.
        p_.setFontSize(pequena() ? 7 : 10);
    }

    void paginaDeBobina()
    {
        p_.setHeight(AlturaBobina);
        p_.setWidth(LarguraBobina);
    }

    void preparaPrimeiraPagina()
    {
        // On sheets both counters start past the top margin, which therefore uses up part of the
        // page: with linhasAntes 5 and a limit of 60, 55 lines fit.
        linhaAtual_ = linhasPagina_ = folha() ? ajustes_.linhasAntes : 0;
        if (!folha())
            paginaDeBobina();
        abrePagina();
    }

    // Counts the line just printed and breaks the page at its limit.
    void proximaLinha()
    {
        ++linhasPagina_;
        ++linhaAtual_;
        // The break follows the line that fills the page instead of waiting for the next one, so
        // six lines on the roll already open a second page.
        if (linhasPagina_ < (folha() ? limite() : LinhasBobina))
            return;
        p_.newPage();
        if (folha()) {
            // Both counters restart as on the first page, and the roll's page size is set again
            // before abrePagina prints on it.
            linhaAtual_ = linhasPagina_ = ajustes_.linhasAntes;
        } else {
            linhaAtual_ = linhasPagina_ = 0;
            paginaDeBobina();
        }
        abrePagina();
    }

    void linha(const QString& texto)
    {
        // The row comes from the counter and not from where the last print stopped, so the opening
        // Arial line does not push the text down.
        p_.setCurrentY(linhaAtual_);
        p_.setCurrentX(ajustes_.inicial);
        p_.printLine(texto);
        proximaLinha();
    }

    // The amounts are read when an element first needs them, so a text that
    // is no number stops the receipt at that element.
    double acrescimo() const { return valorDe(dados_.acrescimo); }
    double desconto() const { return valorDe(dados_.desconto); }
    bool temValores() const { return acrescimo() != 0 || desconto() != 0; }

    // Looks at the data alone. imprime tests the switch first, so an amount that is no number does
    // not stop the receipt here for an element that is switched off.
    bool condicao(Elemento e) const
    {
        switch (e) {
        case E::ClienteNome: case E::ClienteEndereco: case E::ClienteBairroCep: case E::ClienteCidadeEstado:
        case E::ClienteCpf: case E::ClienteInscricao: case E::ClienteCodigoNome: case E::ClienteEndereco80:
        case E::ClienteTelefones80: case E::ClienteRegra:
            return dados_.cliente.has_value();
        // Without a surcharge or discount the subtotal would equal the final total, so it and its
        // rule are left out.
        case E::Subtotal: case E::RegraValores:
            return temValores();
        case E::Acrescimo:
            return acrescimo() != 0;
        case E::Desconto:
            return desconto() != 0;
        case E::Parcelas: case E::RegraParcelas:
            return dados_.temParcelas;
        default:
            return true;
        }
    }

    int posicao(Elemento e) const
    {
        // The result counts from 1 like the switch string. An element missing from the list gives
        // 0, which chaveLigada reads as off.
        const auto it = std::find(elementos_.begin(), elementos_.end(), e);
        return it == elementos_.end() ? 0 : int(it - elementos_.begin()) + 1;
    }

    void elemento(Elemento e)
    {
        // Null when there is no client. The client cases below use it unchecked because condicao
        // has already turned them away, so a new client element must be added to that list too.
        const ClienteComprovante* c = dados_.cliente ? &*dados_.cliente : nullptr;
        switch (e) {
        case E::Nenhum: break;
        case E::Regra: case E::ClienteRegra: case E::RegraParcelas: linha(regra()); break;
        case E::Titulo40:
            linha(dataCurta(dados_.data) + QStringLiteral(" Quelvo & Riradirozod  ") + hora_.toString(u"hh:mm"));
            break;
        case E::Numero40: linha(modelo_.numero40 + dados_.documento); break;
        case E::LojaFuncionario40:
            // aEsquerda pads but does not cut, hence left(29) first. The shop name, " Func:" and a
            // five-digit code make 29 + 6 + 5 = 40 columns.
            linha(aEsquerda(dados_.loja.trimmed().left(29), 29) + QStringLiteral(" Func:") + codigo5(dados_.funcionario));
            break;
        case E::Titulo80:
            linha(modelo_.titulo80 + dados_.documento + u' ' + dataCurta(dados_.data) + u' ' + hora_.toString(u"hh:mm")
                  + u' ' + aEsquerda(dados_.loja80.value_or(dados_.loja).trimmed(), modelo_.larguraLoja80) + QStringLiteral(" Func:") + codigo5(dados_.funcionario));
            break;
        case E::ClienteNome: linha(c->Nome); break;
        case E::ClienteEndereco: linha(c->Endereço); break;
        case E::ClienteBairroCep:
            // With nuloApagaLinha a missing postal code blanks the whole line, district included.
            // A blank line is still printed, so the rows below keep their places.
            linha(c->semCep && modelo_.nuloApagaLinha
                      ? QStringLiteral(" ")
                      : aEsquerda(c->Bairro.trimmed(), 18) + brancos(8) + QStringLiteral("CEP: ") + os::textoImpresso(c->Cep));
            break;
        case E::ClienteCidadeEstado:
            linha(aEsquerda(c->Cidade.trimmed(), 18) + brancos(11) + QStringLiteral("Estado : ") + c->Estado);
            break;
        case E::ClienteCpf:
            linha(c->semCpf_Cgc && modelo_.nuloApagaLinha ? QStringLiteral(" ") : QStringLiteral("CGC/CPF ......: ") + c->Cpf_Cgc);
            break;
        case E::ClienteInscricao:
            linha(c->semInsc_Rg && modelo_.nuloApagaLinha ? QStringLiteral(" ") : QStringLiteral("Insc.Estadual : ") + c->Insc_Rg);
            break;
        case E::ClienteCodigoNome: linha(codigo5(c->Código) + QStringLiteral("  -  ") + c->Nome); break;
        case E::ClienteEndereco80:
            // With a two-letter state and a nine-character postal code the parts and dashes add up
            // to 90 columns, as long as the street and district fit their widths.
            linha(aEsquerda(c->Endereço.trimmed(), 40) + u'-' + aEsquerda(c->Bairro.trimmed(), 18) + u'-'
                  + aEsquerda(c->Cidade.trimmed().left(17), 17) + u'-' + c->Estado + u'-' + os::textoImpresso(c->Cep));
            break;
        case E::ClienteTelefones80:
            linha(QStringLiteral("Tel:") + aEsquerda(os::textoImpresso(c->Telefone1).trimmed(), 17) + QStringLiteral(" Fax:")
                  + aEsquerda(os::textoImpresso(c->Fax).trimmed(), 17) + QStringLiteral(" CGC/CPF:") + aEsquerda(c->Cpf_Cgc.trimmed(), 19)
                  + QStringLiteral(" IE:") + c->Insc_Rg);
            break;
        case E::LegendaDescricao: linha(QStringLiteral("Descrição do Produto")); break;
        case E::LegendaCodigo: linha(QStringLiteral("Codigo          Quantidade    $ Unitário")); break;
        case E::LegendaItem80:
            linha(QStringLiteral("Código        Descrição do Produto                    Qtde.  $ Unitário    Sub-Total"));
            break;
        case E::Itens: itens(true); break;
        case E::Subtotal:
            // Works back from the final total: a total of 95 with a discount of 5 prints 100. The
            // sum is done in os::Dinheiro, not in doubles, so it stays exact to the cent.
            linha(brancos(13 + deslocamento()) + QStringLiteral("Total ---> ")
                  + aDireita((centavos(dados_.total) - centavos(dados_.acrescimo) + centavos(dados_.desconto)).moeda(), 16));
            break;
        case E::Acrescimo:
            linha(brancos(7 + deslocamento()) + QStringLiteral("+ Acréscimo --->     ") + aDireita(moeda(dados_.acrescimo), 12));
            break;
        case E::Desconto:
            linha(brancos(7 + deslocamento()) + QStringLiteral("- Desconto ---->     ") + aDireita(moeda(dados_.desconto), 12));
            break;
        // The 24 blanks put the rule under the 16-column amounts, ending at the last column.
        case E::RegraValores: linha(brancos(24 + deslocamento()) + QString(16, QLatin1Char('-'))); break;
        case E::TotalGeral:
            linha(brancos(7 + deslocamento()) + QStringLiteral("Total Geral ---> ") + aDireita(moeda(dados_.total), 16));
            break;
        case E::Parcelas: parcelas(); break;
        case E::RegraAssinatura:
            // Room for the signature above its rule.
            for (int i = 0; i < 3; ++i)
                linha(QStringLiteral(" "));
            linha(regra());
            break;
        case E::Assinatura:
            linha(layout_ == Layout::Folha80 ? modelo_.assinatura80 : modelo_.assinatura40);
            break;
        }
    }

    // The 80-column item line: code, description, quantity, unit price and
    // line total in their columns. A figure longer than its column stays
    // whole: the description gives up the room it takes, so the line keeps
    // its 90 columns and the figures still end where the caption says.
    static QString linhaDoItem80(const ItemComprovante& item)
    {
        const QString quantidade = item.quantidade.trimmed();
        const QString preco = item.precoUnitario.trimmed();
        const QString subTotal = item.subTotal.trimmed();
        const auto excesso = [](const QString& t, int largura) { return std::max<int>(0, int(t.size()) - largura); };
        // The full line is 13 + 1 + 39 + 1 + 6 + 1 + 13 + 1 + 15 = 90. A quantity of eight
        // characters is two over its six, so the description shrinks to 37. The floor of 0 matters
        // because left() returns the whole text for a negative count.
        const int descricao = std::max(0, 39 - excesso(quantidade, 6) - excesso(preco, 13) - excesso(subTotal, 15));
        return aEsquerda(item.codigo.trimmed(), 13) + u' '
               + aEsquerda(item.descricao.trimmed().left(descricao), descricao) + u' ' + aEsquerda(quantidade, 6) + u' '
               + aDireita(preco, 13) + u' ' + aDireita(subTotal, 15);
    }

    // The item block: a rule before the first item, the rules between items
    // under the block's own switch, and each item's lines under the switches
    // of their captions.
    void itens(bool regrasEntreItens)
    {
        for (std::size_t i = 0; i < dados_.itens.size(); ++i) {
            const ItemComprovante& item = dados_.itens[i];
            // The rule before the first item does not depend on the block's switch. With no items
            // the loop prints nothing, not even that rule.
            if (i == 0 || regrasEntreItens)
                linha(regra());
            if (layout_ == Layout::Folha80) {
                if (chaveLigada(chaves_, posicao(E::LegendaItem80)))
                    linha(linhaDoItem80(item));
                continue;
            }
            if (chaveLigada(chaves_, posicao(E::LegendaDescricao)))
                linha(item.descricao.left(40));
            if (chaveLigada(chaves_, posicao(E::LegendaCodigo))) {
                // 13 + 3 + 9 + 2 + 13 fills the 40 columns.
                linha(aEsquerda(item.codigo.trimmed(), 13) + brancos(3) + aEsquerda(item.quantidade.trimmed(), 9)
                      + brancos(2) + aDireita(item.precoUnitario.trimmed(), 13));
                const auto quantidade = data::parseNumber(item.quantidade);
                // For a quantity of exactly 1 the unit price already tells the line total, so the
                // extra line is skipped. A quantity that cannot be read as a number does print it.
                if (!quantidade || *quantidade != 1)
                    linha(aDireita(item.subTotal.trimmed(), 40));
            }
        }
    }

    void parcelas()
    {
        const bool oitenta = layout_ == Layout::Folha80;
        linha(oitenta ? QStringLiteral("Vencimento                       Valor                   Cheque")
                      : QStringLiteral("Vencimento            Valor       Cheque"));
        for (const ParcelaComprovante& parcela : dados_.parcelas) {
            // An instalment without a value leaves its column blank instead of showing zero.
            const QString valor = parcela.valor ? moeda(*parcela.valor).trimmed() : QString();
            // In 40 columns the parts are 8 + 4 + 15 + 3 + 10 = 40; in the wide layout the gaps
            // grow to 15, for 63 in all.
            linha(dataCurta(parcela.vencimento) + brancos(oitenta ? 15 : 4) + aDireita(valor, 15)
                  + brancos(oitenta ? 15 : 3) + aDireita(parcela.cheque.trimmed(), 10));
        }
    }

    print::Printer& p_;
    const ModeloComprovante& modelo_;
    const DadosComprovante& dados_;
    AjustesComprovante& ajustes_;
    const Layout layout_;
    const QTime hora_;
    const int largura_;
    const std::vector<Elemento>& elementos_;
    const QString& chaves_;
    int linhaAtual_ = 0;
    int linhasPagina_ = 0;
};

} // namespace

const ModeloComprovante& modeloVenda()
{
    // Built on the first call and shared afterwards. An element's place is its letter's place in
    // saved switch strings, so inserting or removing one shifts the meaning of the letters after
    // it; Nenhum holds a place without printing.
    static const ModeloComprovante modelo{
        {E::Regra, E::Titulo40, E::Numero40, E::LojaFuncionario40, E::Regra,
         E::ClienteNome, E::ClienteEndereco, E::ClienteBairroCep, E::ClienteCidadeEstado, E::ClienteCpf,
         E::ClienteInscricao, E::ClienteRegra, E::LegendaDescricao, E::LegendaCodigo, E::Itens,
         E::Nenhum, E::Nenhum, E::Regra, E::Subtotal, E::Acrescimo,
         E::Desconto, E::RegraValores, E::TotalGeral, E::Regra, E::Parcelas,
         E::RegraParcelas, E::RegraAssinatura, E::Assinatura},
        {E::Regra, E::Titulo80, E::Regra, E::ClienteCodigoNome, E::ClienteEndereco80,
         E::ClienteTelefones80, E::ClienteRegra, E::LegendaItem80, E::Itens, E::Nenhum,
         E::Regra, E::Subtotal, E::Acrescimo, E::Desconto, E::RegraValores,
         E::TotalGeral, E::Regra, E::Parcelas, E::RegraParcelas, E::RegraAssinatura,
         E::Assinatura},
        QStringLiteral("Relatório de Venda            # "),
        QStringLiteral("Quelvo    Rel.Venda #"),
        brancos(14) + QStringLiteral("Assinatura") + brancos(16),
        brancos(41) + QStringLiteral("Assinatura") + brancos(39),
        30,
        false,
        false,
    };
    return modelo;
}

const ModeloComprovante& modeloOrcamento()
{
    // Matches the sale lists up to the rule after the total and then has no instalments, so the
    // signature takes places 25 and 26 in 40 columns and 18 and 19 in 80.
    static const ModeloComprovante modelo{
        {E::Regra, E::Titulo40, E::Numero40, E::LojaFuncionario40, E::Regra,
         E::ClienteNome, E::ClienteEndereco, E::ClienteBairroCep, E::ClienteCidadeEstado, E::ClienteCpf,
         E::ClienteInscricao, E::ClienteRegra, E::LegendaDescricao, E::LegendaCodigo, E::Itens,
         E::Nenhum, E::Nenhum, E::Regra, E::Subtotal, E::Acrescimo,
         E::Desconto, E::RegraValores, E::TotalGeral, E::Regra, E::RegraAssinatura,
         E::Assinatura},
        {E::Regra, E::Titulo80, E::Regra, E::ClienteCodigoNome, E::ClienteEndereco80,
         E::ClienteTelefones80, E::ClienteRegra, E::LegendaItem80, E::Itens, E::Nenhum,
         E::Regra, E::Subtotal, E::Acrescimo, E::Desconto, E::RegraValores,
         E::TotalGeral, E::Regra, E::RegraAssinatura, E::Assinatura},
        QStringLiteral("Orçamento") + brancos(21) + QStringLiteral("# "),
        QStringLiteral("Quelvo & Riradirozod  Orçamento  #"),
        brancos(15) + QStringLiteral("Assinatura") + brancos(15),
        brancos(41) + QStringLiteral("Assinatura") + brancos(39),
        17,
        true,
        true,
    };
    return modelo;
}

void poeAcrescimoEDesconto(DadosComprovante& dados, os::Dinheiro somaItens, os::Dinheiro total)
{
    const os::Dinheiro zero;
    // At most one of the two is not zero: items of 100 sold for 95 give a discount of 5, and for
    // 103 a surcharge of 3. They are stored as text, which valorDe must be able to read back.
    dados.acrescimo = (total > somaItens ? total - somaItens : zero).moeda();
    dados.desconto = (total < somaItens ? somaItens - total : zero).moeda();
}

bool chaveLigada(const QString& chaves, int n)
{
    // The range is tested before at(), which needs a valid index, so 0 and positions past the end
    // count as off.
    return n >= 1 && n <= chaves.size() && chaves.at(n - 1) == QLatin1Char('S');
}

// Neither function shortens a text that is too wide; callers that need a fixed width cut it first.
QString aEsquerda(const QString& texto, int largura) { return texto + brancos(largura - int(texto.size())); }
QString aDireita(const QString& texto, int largura) { return brancos(largura - int(texto.size())) + texto; }

void imprimeComprovante(print::Printer& impressora, const ModeloComprovante& modelo,
                        const DadosComprovante& dados, AjustesComprovante& ajustes, const QTime& hora)
{
    try {
        // Unknown column text prints no line, but the document is still ended below.
        if (const auto layout = layoutDe(ajustes.colunas))
            Impressao(impressora, modelo, dados, ajustes, *layout, hora).imprime();
        impressora.endDoc();
    } catch (...) {
        // Covers a failure in endDoc as well as in the printing. The rethrow leaves it to the
        // caller to report the error.
        impressora.killDoc();
        throw;
    }
}

} // namespace receipts
