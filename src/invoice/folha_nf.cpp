// One invoice sheet on the pre-printed form: the fields of the layout, line
// by line, the item areas and, on model 9, the amount in words.

#include "app/estado.h"
#include "invoice/impressao_nf.h"
#include "invoice/papel_nf.h"
#include "invoice/texto_nf.h"
#include "platform/os/convert.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"

#include <algorithm>

namespace invoice {

namespace {

double numero(const QString& texto)
{
    return texto.trimmed().isEmpty() ? 0.0 : os::toNumberOrThrow(texto);
}

QString moeda(double valor) { return os::format(valor, "Currency"); }

// A money text of the entry screen in cents; an empty text is nothing.
os::Dinheiro dinheiroDe(const QString& texto) { return os::Dinheiro::de(numero(texto)); }

bool caractereS(const QString& linha, int posicao)
{
    return linha.mid(posicao - 1, 1) == QLatin1String("S");
}

} // namespace

QString ImpressaoNF::maiuscula(const QString& texto) const { return MaiusculaNF(texto, nfLetra_); }

void ImpressaoNF::imprimeEm(print::Printer& p, int linha, int coluna, const QString& texto)
{
    PosicionaColuna(p, cPapelNF_, coluna);
    PosicionaLinha(p, cPapelNF_, linha);
    p.printText(texto);
}

bool ImpressaoNF::folhaDoFrete() const
{
    if (Contador != 1)
        return false;
    return TipoFolha == QLatin1String("P") || (TipoFolha == QLatin1String("S") && !TemFolhaProdutos);
}

os::Dinheiro ImpressaoNF::fsd(const EntradaNF& entrada) const
{
    return dinheiroDe(entrada.Frete) + dinheiroDe(entrada.Seguro) + dinheiroDe(entrada.Despesas);
}

// Instalment k's value on this sheet. A sheet that carries the sale's whole
// total prints the sale's receivables as they are stored. Otherwise the
// sheet's base (with IPI on top, and freight on the freight sheet) is split
// as the sale splits its total: each share of the plan in cents, and when
// the shares make up the whole (within 0,05 %) the cents they miss or pass
// go to the first share, so the shares add up exactly to the base; then each
// instalment's own surcharge.
double ImpressaoNF::valorParcela(const EntradaNF& entrada, int k) const
{
    os::Dinheiro base = os::Dinheiro::de(TipoFolha == QLatin1String("P") ? TotalProdutosFolha : TotalServicosFolha);
    if (TipoFolha == QLatin1String("P") && calculoIPI_ != 1)
        base += os::Dinheiro::de(ValorIPIFolha);
    if (folhaDoFrete())
        base += fsd(entrada);
    const std::size_t n = static_cast<std::size_t>(k);
    if (ParcelasDoContasPR && totalVenda_ && base == *totalVenda_ && n < static_cast<std::size_t>(IndiceParcela))
        return ParcelasNF[n - 1].Valor;

    std::vector<os::Decimal> exatas;
    os::Decimal percentuais;
    for (const ParcelaNF& p : ParcelasNF) {
        exatas.push_back(os::percentualExato(base.decimal(), p.Percentual));
        percentuais += os::Decimal::de(p.Percentual);
    }
    os::Decimal falta = percentuais - os::Decimal::inteiro(100);
    if (falta.negativo())
        falta = -falta;
    std::vector<os::Dinheiro> partes;
    if (falta <= os::Decimal::centesimos(5))
        partes = os::reparte(base, exatas);
    else
        for (const os::Decimal& e : exatas)
            partes.push_back(os::Dinheiro::de(e));
    const os::Dinheiro parte = n <= partes.size() ? partes[n - 1] : os::Dinheiro();
    return (parte + os::percentualDe(parte, AcrescimoParcela[n])).reais();
}

void ImpressaoNF::ImprimeFolha(print::Printer& p, const EntradaNF& entrada)
{
    app::ConfigCache& config = app::estado().config;
    VerificaPapel(p, cPapelNF_, config.cPapel, config.MicroAjuste);
    p.setFontName(QStringLiteral("Arial"));
    p.printLine();
    p.setFontName(QStringLiteral("Courier New"));
    p.setFontSize(9);

    for (int linha = 1; linha <= 100; ++linha) {
        if (modelo_ == 9 && (linha == 28 || linha == 29)) {
            const QString extenso = FExtenso(valorParcela(entrada, 1));
            imprimeEm(p, linha, 23, linha == 28 ? extenso.left(80) : extenso.mid(80));
        }
        const QString dois = QStringLiteral("%1").arg(linha, 2, 10, QLatin1Char('0'));
        for (int campo = 1; campo <= RegistrosModelo; ++campo) {
            const QString& registro = LinhasModelo[campo];
            if (LinhaCampo(registro) != dois || !ImprimeCampo(registro))
                continue;
            PosicionaColuna(p, cPapelNF_, ColunaCampo(registro));
            PosicionaLinha(p, cPapelNF_, linha);
            imprimeCampo(p, entrada, campo, registro);
            if (campo == 43 && TipoFolha == QLatin1String("P"))
                ImprimeProdutos(p, entrada, linha);
            else if (campo == 44 && TipoFolha == QLatin1String("S"))
                ImprimeServicos(p, entrada, linha);
        }
    }
}

void ImpressaoNF::imprimeCampo(print::Printer& p, const EntradaNF& e, int campo, const QString& registro)
{
    if (campo == 43 || campo == 44)
        return;
    const int largura = LarguraCampo(registro);
    const bool produtos = TipoFolha == QLatin1String("P");
    const bool servicos = TipoFolha == QLatin1String("S");
    auto texto = [&](const QString& v) { p.printText(maiuscula(v).left(largura)); };
    auto aparado = [&](const QString& v) { texto(v.trimmed()); };
    auto dinheiro = [&](double v) { p.printText(FiguraNoCampo(DuasCasas(moeda(v)), largura)); };
    // A telephone or CEP without its mask; one where nothing was typed prints blank.
    auto telefone = [&](const QString& v) {
        const QString t = TrataTelefone(maiuscula(v).left(largura));
        p.printText(MascaraVazia(t) ? QString() : t);
    };
    auto cliente = [&](const char* nome) { return cliente_.value(QString::fromUtf8(nome)); };

    // Records 3 and 4 of a service sheet of a mixed sale show the services' nature.
    const QString& natureza = (servicos && TemServicos && TemProdutos) ? e.Natureza2 : e.Natureza;

    if (campo >= 16 && campo <= 42) {
        const int k = (campo - 16) / 3 + 1;
        if (!ParcelasDoContasPR || IndiceParcela <= k)
            return;
        const ParcelaNF& parcela = ParcelasNF[k - 1];
        switch ((campo - 16) % 3) {
        case 0: aparado(parcela.Documento); break;
        case 1: dinheiro(valorParcela(e, k)); break;
        default: aparado(os::format(parcela.Vencimento.toDateTime(), "dd/mm/yy")); break;
        }
        return;
    }

    switch (campo) {
    case 1:
    case 2:
        if (e.ES == campo - 1)
            p.printLine(QStringLiteral("X"));
        break;
    case 3: texto(natureza.mid(13, 30)); break;
    case 4: texto(natureza.left(10)); break;
    case 5: texto(e.IEST); break;
    case 6: {
        const auto data = os::toDate(e.Emissão);
        texto(data ? os::format(*data, "dd/mm/yy") : e.Emissão);
        break;
    }
    case 7: texto(cliente("Nome")); break;
    case 8: texto(cliente("Cpf_Cgc")); break;
    case 9: texto(cliente("Endereço")); break;
    case 10: texto(cliente("Bairro")); break;
    case 11: telefone(cliente("Cep")); break;
    case 12: texto(cliente("Cidade")); break;
    case 13: telefone(cliente("Telefone1")); break;
    case 14: texto(cliente("Estado")); break;
    case 15: texto(cliente("Insc_Rg")); break;
    case 45:
        if (servicos && !Campo45NosServicos)
            dinheiro(ValorISSFolha);
        break;
    case 46:
        if (servicos && !Campo46NosServicos)
            dinheiro(TotalServicosFolha);
        break;
    case 47:
    case 48:
        if (produtos && caractereS(e.Natureza, 80)) {
            // The freight's ICMS is in the sheet's base and tax already.
            dinheiro(campo == 47 ? BaseICMSFolha : ValorICMSFolha);
        }
        break;
    case 49:
        if (produtos)
            dinheiro(calculoIPI_ == 1 ? ValorSemIPIFolha : TotalProdutosFolha);
        break;
    case 50:
    case 51:
    case 52:
        if (folhaDoFrete())
            dinheiro(dinheiroDe(campo == 50 ? e.Frete : campo == 51 ? e.Seguro : e.Despesas).reais());
        break;
    case 53: {
        os::Dinheiro total = os::Dinheiro::de(servicos ? TotalServicosFolha : TotalProdutosFolha);
        if (folhaDoFrete())
            total += fsd(e);
        Folhas.push_back(moeda(total.reais()));
        if (produtos && calculoIPI_ != 1)
            total += os::Dinheiro::de(ValorIPIFolha);
        dinheiro(total.reais());
        break;
    }
    case 54:
        if (e.Transportadora != 0)
            aparado(Partes.transportadora.Nome);
        break;
    case 55: aparado(e.Frete12 == 0 ? QStringLiteral("1") : QStringLiteral("2")); break;
    case 56: aparado(e.Placa); break;
    case 57:
        if (e.UF != 0)
            aparado(e.UFTexto);
        break;
    // The carrier's details print with the carrier's name, never another
    // invoice's.
    case 58: if (e.Transportadora != 0) aparado(TranspCpfCgc); break;
    case 59: if (e.Transportadora != 0) aparado(TranspEndereco); break;
    case 60: if (e.Transportadora != 0) aparado(TranspCidade); break;
    case 61: if (e.Transportadora != 0) aparado(TranspEstado); break;
    case 62: if (e.Transportadora != 0) aparado(TranspInscricao); break;
    case 63: aparado(e.Local1); break;
    case 64: aparado(e.Local2); break;
    case 65: aparado(e.SPedido); break;
    case 66: aparado(e.Obs1); break;
    case 67: aparado(e.Obs2); break;
    case 68: aparado(e.Obs3); break;
    case 69: aparado(e.IC1); break;
    case 70: aparado(e.IC2); break;
    case 71: aparado(e.IC3); break;
    case 72:
    case 73: p.printText(os::format(NumeroNF, "00000000").left(largura)); break;
    case 74:
        if (produtos && caractereS(e.Natureza, 92))
            dinheiro(ValorIPIFolha);
        break;
    case 75: aparado(e.Quantidade); break;
    case 76: aparado(e.Espécie); break;
    case 77: aparado(e.Marca); break;
    case 78: aparado(e.Número); break;
    case 79: aparado(e.Bruto); break;
    case 80: aparado(e.Líquido); break;
    case 81: aparado(e.NPedido); break;
    case 82:
        if (imprimeRazao_)
            aparado(app::estado().config.NovaRazão);
        break;
    default: break;
    }
}

// The surcharge or discount line: what the sale's percentage added to or
// took from the sheet's lines, so the lines and it add up to the total. A
// sale without a percentage whose lines still come to another total (lines
// worth nothing carrying a stored total) shows the difference as what it is.
void ImpressaoNF::linhaAcrescimo(print::Printer& p, int linha, const AreaItens& area, int colunaRotulo,
                                 int colunaValor, double bruto, double total)
{
    const os::Dinheiro diferenca = os::Dinheiro::de(total) - os::Dinheiro::de(bruto);
    QString rotulo;
    if (numero(venda_->PercAcres) > 0)
        rotulo = QStringLiteral("Acréscimo");
    else if (numero(venda_->PercDesc) > 0)
        rotulo = QStringLiteral("Desconto");
    else if (!diferenca.zero())
        rotulo = diferenca < os::Dinheiro() ? QStringLiteral("Desconto") : QStringLiteral("Acréscimo");
    else
        return;
    imprimeEm(p, linha, area.colunas[colunaRotulo].coluna, maiuscula(rotulo));
    const os::Dinheiro valor = diferenca < os::Dinheiro() ? -diferenca : diferenca;
    imprimeEm(p, linha, area.colunas[colunaValor].coluna,
              FiguraNoCampo(moeda(valor.reais()), area.colunas[colunaValor].largura));
}

namespace {

// A text column: trimmed, in the configured case, cut to its width.
QString colunaTexto(const QString& valor, int largura, bool nfLetra)
{
    return MaiusculaNF(valor.trimmed(), nfLetra).left(largura);
}

// A number column: formatted, fitted to its width (never cut) and aligned
// to its right.
QString colunaNumero(double valor, const char* padrao, int largura)
{
    const QString figura = FiguraNoCampo(os::format(valor, padrao), largura);
    return QString(std::max<qsizetype>(0, largura - figura.size()), QLatin1Char(' ')) + figura;
}

} // namespace

// The lines of a description after its first, under it in its column, as
// far as the item lines of the area go.
void ImpressaoNF::continuaDescricao(print::Printer& p, const QStringList& descricao, int linhaItem, int ultima,
                                    int coluna)
{
    for (int d = 1; d < descricao.size() && linhaItem + d <= ultima; ++d)
        imprimeEm(p, linhaItem + d, coluna, descricao[d]);
}

void ImpressaoNF::ImprimeProdutos(print::Printer& p, const EntradaNF& e, int l0)
{
    const AreaItens area = AreaProdutos(LinhasModelo[43]);
    const int n = area.linhasArea;
    const bool calculaICMS = caractereS(e.Natureza, 80), calculaIPI = caractereS(e.Natureza, 92);
    const int ultima = l0 + n - 2;   // the area's last line is the surcharge's
    const int fim = std::min<int>(FimItensFolha, static_cast<int>(ProdutosNF.size()));
    int linha = l0;
    for (int item = PrimeiroItemFolha; item < fim && linha <= ultima; ++item) {
        const ProdutoNF& prod = ProdutosNF[item];
        const QStringList descricao = descricaoEmLinhas(prod.Descrição, area.colunas[1]);
        const int linhaItem = linha;
        linha += static_cast<int>(descricao.size());
        if (prod.Descrição.isEmpty())
            continue;
        // With the IPI in the prices, the unit price without it when the
        // sheet charges it; the line as the sheet added it up.
        const double preco = numero(prod.Preço);
        const double unitario = calculoIPI_ == 1 && calculaIPI ? preco / (1 + prod.IPI / 100) : preco;
        const char* padraoUnitario = (calculoIPI_ == 1 && casas_ != 2) ? "##,##0.000" : "##,##0.00";
        const double total = linhasProdutos_[static_cast<std::size_t>(item)].reais();
        // The item's IPI as the sheet added it up.
        const double ipi = ipiProdutos_[static_cast<std::size_t>(item)].reais();
        for (int k = 1; k <= 11; ++k) {
            const AreaItens::Coluna& c = area.colunas[k];
            if (!c.imprime || (k == 7 && !calculaICMS) || (k == 11 && !calculaIPI))
                continue;
            QString valor;
            switch (k) {
            case 1: valor = descricao.first(); break;
            case 2: valor = colunaTexto(prod.CodItem, c.largura, nfLetra_); break;
            case 3: valor = colunaTexto(prod.Unidade, c.largura, nfLetra_); break;
            case 4: valor = colunaTexto(prod.Quantidade, c.largura, nfLetra_); break;
            case 5: valor = colunaNumero(unitario, padraoUnitario, c.largura); break;
            case 6: valor = colunaNumero(total, "##,##0.00", c.largura); break;
            case 7: valor = colunaTexto(os::format(prod.AliquotaICMS), c.largura, nfLetra_); break;
            case 8: valor = colunaTexto(prod.classfiscal, c.largura, nfLetra_); break;
            case 9: valor = colunaTexto(prod.SituTribu, c.largura, nfLetra_); break;
            case 10: valor = colunaTexto(os::format(prod.IPI), c.largura, nfLetra_); break;
            default: valor = colunaNumero(ipi, "##,##0.00", c.largura); break;
            }
            imprimeEm(p, linhaItem, c.coluna, valor);
        }
        continuaDescricao(p, descricao, linhaItem, ultima, area.colunas[1].coluna);
    }
    linhaAcrescimo(p, l0 + n - 1, area, 1, 6, linhasFolha_.reais(), liquidoFolha_.reais());
}

void ImpressaoNF::ImprimeServicos(print::Printer& p, const EntradaNF& e, int l0)
{
    const AreaItens area = AreaServicos(LinhasModelo[44]);
    const int n = area.linhasArea;
    const int k = NotasRetencao(imprNFServ_);

    // Records 45 and 46 when they stand on a line of the area.
    auto totaisNaLinha = [&](int linha) {
        for (int campo : {45, 46}) {
            const QString& r = LinhasModelo[campo];
            const bool dentro = campo == 45 ? Campo45NosServicos : Campo46NosServicos;
            if (ImprimeCampo(r) && dentro && LinhaCampo(r).toInt() == linha) {
                imprimeEm(p, linha, ColunaCampo(r),
                          FiguraNoCampo(moeda(campo == 45 ? ValorISSFolha : TotalServicosFolha), LarguraCampo(r)));
                return;
            }
        }
    };

    const int ultima = l0 + n - 2 - k;   // the notes and the surcharge below
    for (int linha = l0; linha <= ultima; ++linha)
        totaisNaLinha(linha);
    const int fim = std::min<int>(FimItensFolha, static_cast<int>(ServicosNF.size()));
    int linha = l0;
    for (int item = PrimeiroItemFolha; item < fim && linha <= ultima; ++item) {
        const ServicoNF& s = ServicosNF[item];
        const QStringList descricao = descricaoEmLinhas(s.Descrição, area.colunas[1]);
        const int linhaItem = linha;
        linha += static_cast<int>(descricao.size());
        if (s.Descrição.isEmpty())
            continue;
        const double q = numero(s.Quantidade), preco = numero(s.Preço);
        for (int c = 1; c <= 5; ++c) {
            const AreaItens::Coluna& col = area.colunas[c];
            if (!col.imprime)
                continue;
            QString valor;
            switch (c) {
            case 1: valor = descricao.first(); break;
            case 2: valor = colunaTexto(s.CodItem, col.largura, nfLetra_); break;
            case 3: valor = colunaTexto(s.Quantidade, col.largura, nfLetra_); break;
            case 4: valor = colunaNumero(preco, "##,##0.00", col.largura); break;
            default: valor = colunaNumero(os::valorDe(q, preco).reais(), "##,##0.00", col.largura); break;
            }
            imprimeEm(p, linhaItem, col.coluna, valor);
        }
        continuaDescricao(p, descricao, linhaItem, ultima, area.colunas[1].coluna);
    }

    // The withheld-tax notes at the foot of the area.
    const bool pis = imprNFServ_.left(1) == QLatin1String("S"), irrf = imprNFServ_.mid(1, 1) == QLatin1String("S");
    os::Dinheiro base = os::Dinheiro::de(TotalServicosFolha);
    if (Contador == 1 && !TemFolhaProdutos)
        base += fsd(e);
    auto nota = [&](int linha, const QString& rotulo, double taxa) {
        totaisNaLinha(linha);
        imprimeEm(p, linha, area.colunas[1].coluna,
                  maiuscula(rotulo + os::format(taxa, "0.00") + QStringLiteral(" % do valor da NF")));
        imprimeEm(p, linha, area.colunas[5].coluna,
                  FiguraNoCampo(moeda(os::percentualDe(base, taxa).reais()), area.colunas[5].largura));
    };
    int linhaNota = l0 + n - 1 - k;
    if (pis)
        nota(linhaNota++, QStringLiteral("PIS/COFINS/CSLL = "), nfPIS_ + nfCOFINS_ + nfCSLL_);
    if (irrf)
        nota(linhaNota++, QStringLiteral("IRRF = "), nfIRRF_);

    totaisNaLinha(l0 + n - 1);
    linhaAcrescimo(p, l0 + n - 1, area, 1, 5, TotalBrutoServicosFolha, TotalServicosFolha);
}

} // namespace invoice
