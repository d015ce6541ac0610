#include "invoice/impressao_nf.h"

#include "invoice/texto_nf.h"

#include "app/estado.h"
#include "invoice/aliquota_icms.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/convert.h"
#include "platform/os/dinheiro.h"
#include "platform/os/folders.h"
#include "platform/os/format.h"
#include "platform/os/profile.h"
#include "platform/print/printer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "platform/ui/impressao.h"
#include "registers/parcela_codvenda.h"

#include <QDir>
#include <algorithm>

namespace invoice {

namespace {

using data::Value;

double centavos(double valor) { return os::roundHalfAway(valor, 2); }

// A number as the screen shows it ("1,5", "R$ 1,99"); an empty text is 0.
double numero(const QString& texto)
{
    return texto.trimmed().isEmpty() ? 0.0 : os::toNumberOrThrow(texto);
}

bool caractereS(const QString& linha, int posicao)
{
    return linha.mid(posicao - 1, 1) == QLatin1String("S");
}

void aviso(const QString& texto)
{
    ui::msgBox(texto, ui::MsgIcon::Exclamation);
}

QString texto(const Value& v) { return v.isNull() ? QString() : v.toString(); }

// Item-area lines per sheet: the area's size less its last line (and, for
// services, the notes at its foot).
void confereArea(int linhasPorFolha)
{
    if (linhasPorFolha < 1)
        throw data::Error(err::InvalidCall,
                          QStringLiteral("O modelo de NF não tem linhas para os itens"));
}

} // namespace

int NotasRetencao(const QString& ImprNFServ)
{
    return (ImprNFServ.left(1) == QLatin1String("S") ? 1 : 0) + (ImprNFServ.mid(1, 1) == QLatin1String("S") ? 1 : 0);
}

QStringList ImpressaoNF::descricaoEmLinhas(const QString& descricao, const AreaItens::Coluna& coluna) const
{
    if (!coluna.imprime)
        return {QString()};
    return LinhasDescricao(MaiusculaNF(descricao.trimmed(), nfLetra_), coluna.largura);
}

template <typename Item>
std::vector<int> ImpressaoNF::folhasDe(const std::vector<Item>& itens, const AreaItens::Coluna& descricao,
                                       int linhasFolha) const
{
    std::vector<int> linhas;
    linhas.reserve(itens.size());
    for (const Item& item : itens)
        linhas.push_back(static_cast<int>(descricaoEmLinhas(item.Descrição, descricao).size()));
    return DivideFolhas(linhas, linhasFolha);
}

FimImpressao ImpressaoNF::ImprimirNF(data::Database& db, print::Printer& impressora, const VendaNF& venda,
                                     const EntradaNF& entrada)
{
    if (ui::msgBox(QStringLiteral("Confirma impressão da N.F. ?"), ui::MsgButtons::YesNo | ui::MsgIcon::Question)
        != ui::Answer::Yes)
        return FimImpressao::Recusada;

    const app::ConfigCache& config = app::estado().config;
    calculoIPI_ = config.CalculoIPI;
    casas_ = config.Casas;
    cPapelNF_ = config.cPapelNF.value_or(1);
    modelo_ = config.mNFPadrao;
    nfLetra_ = config.NFLetra;
    nfPIS_ = config.NFPIS;
    nfCOFINS_ = config.NFCOFINS;
    nfCSLL_ = config.NFCSLL;
    nfIRRF_ = config.NFIRRF;
    imprNFServ_ = config.ImprNFServ;
    venda_ = &venda;

    // Nothing of an earlier run is printed again: carrier, sheet totals and
    // the hand-over to the number capture start empty.
    TranspCpfCgc.clear();
    TranspEndereco.clear();
    TranspCidade.clear();
    TranspEstado.clear();
    TranspInscricao.clear();
    TotalProdutosFolha = TotalBrutoProdutosFolha = ValorSemIPIFolha = 0;
    BaseICMSFolha = ValorICMSFolha = ValorIPIFolha = IsentoFolha = 0;
    TotalServicosFolha = TotalBrutoServicosFolha = ValorISSFolha = 0;
    AcrescimoParcela.fill(0);
    ProdutosNF.clear();
    ServicosNF.clear();
    ParcelasNF.clear();
    Folhas.clear();
    AliquotasNF.clear();
    ItensNF.clear();
    NumeroNF = 0;

    // A run without a printer takes no number and prints nothing; the run
    // asks questions of its own, so the pointer is left alone.
    ui::ComoImprimir como;
    como.ampulheta = false;
    FimImpressao fim = FimImpressao::Falhou;
    ui::guarda([&] { ui::imprime(impressora, [&] { fim = imprimeFolhas(db, impressora, venda, entrada); }, como); });
    return fim;
}

FimImpressao ImpressaoNF::imprimeFolhas(data::Database& db, print::Printer& impressora, const VendaNF& venda,
                                        const EntradaNF& entrada)
{
    ICMSSobreFrete = os::readProfileString(QStringLiteral("NF"), QStringLiteral("ICMSSobreFreteSeguroDespesas"),
                                           QString(),
                                           QDir(os::programFolder()).filePath(QStringLiteral("quelvo.INI")))
                     == QLatin1String("S");

    // Where the instalments come from: the receivables unless the sale
    // code says otherwise.
    {
        data::Recordset cv = db.query(QStringLiteral("SELECT CVGeraCR FROM CatCodVenda WHERE CodVenda = ?"),
                                      {venda.Codivenda});
        if (cv.eof())
            ParcelasDoContasPR = true;
        else
            ParcelasDoContasPR = texto(cv.value(0)) == QLatin1String("S");
    }

    // The layout.
    const QString arquivo = Arquivo_Modelo_NF(modelo_);
    try {
        if (NomeModeloNF(modelo_).isEmpty())
            throw data::Error(53, QStringLiteral("Arquivo não encontrado"));
        LinhasModelo = LeModeloNF(arquivo);
    } catch (const data::Error& e) {
        if (e.number() != 53)
            throw;
        aviso(QStringLiteral("Modelo de NF não encontrado ! Você deverá selecionar outro modelo !"));
        return FimImpressao::Cancelada;
    }

    // The items, products apart from services, in the grid's order.
    const QString tipoComprador = entrada.RC == 0 ? QStringLiteral("C") : QStringLiteral("R");
    for (const VendaNF::Item& item : venda.itens) {
        data::Recordset r = db.query(
            QStringLiteral("SELECT Tipo, Coditem, Descrição, Unidade, classfiscal, SituTribu, IPI, BaseICMS, "
                           "Procedencia FROM CatItem WHERE Coditem = ?"),
            {item.codigo});
        if (r.eof())
            continue;
        if (texto(r.value(0)) == QLatin1String("P")) {
            ProdutoNF p;
            p.CodItem = texto(r.value(1));
            p.Descrição = texto(r.value(2));
            p.Quantidade = item.quantidade;
            p.Preço = item.preco;
            p.Unidade = texto(r.value(3));
            p.classfiscal = texto(r.value(4));
            p.SituTribu = texto(r.value(5));
            p.IPI = r.value(6).toDouble();
            p.BaseICMS = r.value(7).toDouble();
            p.Procedencia = int(r.value(8).toInt());
            const auto aliquota = PegaAliquotaICMS(db, p.CodItem, tipoComprador, venda.CodCli);
            if (!aliquota)
                return FimImpressao::Cancelada;
            p.AliquotaICMS = *aliquota;
            ProdutosNF.push_back(p);
        } else {
            ServicosNF.push_back({texto(r.value(1)), texto(r.value(2)), item.quantidade, item.preco});
        }
    }
    {
        const auto padrao = PegaAliquotaICMS(db, QStringLiteral("9999999999999"), tipoComprador, venda.CodCli);
        if (!padrao)
            return FimImpressao::Cancelada;
        AliquotaICMSPadrao = *padrao;
    }

    if (!ServicosNF.empty()) {
        data::Recordset loja = db.query(QStringLiteral("SELECT ISS FROM CatLoja WHERE Código = 1"));
        if (loja.eof()) {
            aviso(QStringLiteral("Atenção ! Loja apagada por outro usuário. Não será possível pegar a alíquota "
                                 "de ISS !\r\rImpressão da N.F. cancelada !"));
            return FimImpressao::Cancelada;
        }
        AliquotaISS = loja.value(0).toDouble();
        const AreaItens area = AreaServicos(LinhasModelo[44]);
        const int l44 = area.linha.toInt();
        auto dentro = [&](int campo) {
            const int l = LinhaCampo(LinhasModelo[campo]).toInt();
            return l >= l44 && l <= l44 + area.linhasArea - 1;
        };
        Campo45NosServicos = dentro(45);
        Campo46NosServicos = dentro(46);
    }

    // The carrier and the customer.
    if (entrada.Transporte != 0) {
        data::Recordset t = db.query(
            QStringLiteral("SELECT Cpf_Cgc, Endereço, Cidade, Estado, Insc_Rg FROM CatFicha WHERE Nome = ? "
                           "ORDER BY Código"),
            {entrada.TransporteTexto});
        if (!t.eof()) {
            TranspCpfCgc = texto(t.value(0));
            TranspEndereco = texto(t.value(1));
            TranspCidade = texto(t.value(2));
            TranspEstado = texto(t.value(3));
            TranspInscricao = texto(t.value(4));
        }
    }
    cliente_.clear();
    {
        data::Recordset c = db.query(
            QStringLiteral("SELECT Nome, Cpf_Cgc, Endereço, Bairro, Cep, Cidade, Telefone1, Estado, Insc_Rg "
                           "FROM CatFicha WHERE Código = ?"),
            {Value(static_cast<qint64>(os::val(venda.CodCli)))});
        if (!c.eof())
            for (int i = 0; i < c.fieldCount(); ++i)
                cliente_.insert(c.fieldName(i), texto(c.value(i)));
    }
    {
        data::Recordset cfg = db.query(QStringLiteral("SELECT NRazão FROM CatConfig"));
        imprimeRazao_ = !cfg.eof() && texto(cfg.value(0)) == QLatin1String("S");
    }

    if (!carregaParcelas(db, venda))
        return FimImpressao::Cancelada;

    const bool numera = ImprimeCampo(LinhasModelo[72]) || ImprimeCampo(LinhasModelo[73]);
    TemProdutos = !ProdutosNF.empty();
    TemServicos = !ServicosNF.empty();

    // One sheet: its number taken from the shared counter, its totals and
    // its page composed, all in one unit; a sheet that fails takes no
    // number and leaves nothing for the capture.
    auto imprimeFolha = [&](const std::function<void()>& totaliza) {
        const std::size_t folhas = Folhas.size(), itens = ItensNF.size();
        auto compoe = [&] {
            impressora.killDoc();
            Folhas.resize(folhas);
            ItensNF.resize(itens);
            if (numera) {
                NumeroNF = db.scalar(QStringLiteral("SELECT NFNumeroInicial FROM CatConfig")).toDouble();
                db.execute(QStringLiteral("UPDATE CatConfig SET NFNumeroInicial = ?"), {NumeroNF + 1});
            }
            totaliza();
            ImprimeFolha(impressora, entrada);
        };
        try {
            if (numera)
                data::runAtomically(db, compoe);
            else
                compoe();
            impressora.endDoc();
        } catch (...) {
            impressora.killDoc();
            Folhas.resize(folhas);
            ItensNF.resize(itens);
            throw;
        }
    };

    // The sheets of one kind, each with the items the split gives it.
    auto imprimeFolhasDe = [&](const std::vector<int>& inicio, const std::function<void()>& totaliza,
                               const std::function<void()>& aposFolha) {
        const int folhas = static_cast<int>(inicio.size()) - 1;
        for (Contador = 1; Contador <= folhas; ++Contador) {
            PrimeiroItemFolha = inicio[static_cast<std::size_t>(Contador - 1)];
            FimItensFolha = inicio[static_cast<std::size_t>(Contador)];
            imprimeFolha(totaliza);
            aposFolha();
        }
    };

    TemFolhaProdutos = TemProdutos;
    if (TemProdutos) {
        TipoFolha = QStringLiteral("P");
        LinhasProdutosFolha = AreaProdutos(LinhasModelo[43]).linhasArea - 1;
        confereArea(LinhasProdutosFolha);
        imprimeFolhasDe(folhasDe(ProdutosNF, AreaProdutos(LinhasModelo[43]).colunas[1], LinhasProdutosFolha),
                        [&] { totalizaProdutos(entrada); }, [&] { registraAliquotas(); });
    }
    if (TemServicos) {
        TipoFolha = QStringLiteral("S");
        LinhasServicosFolha = AreaServicos(LinhasModelo[44]).linhasArea - 1 - NotasRetencao(imprNFServ_);
        confereArea(LinhasServicosFolha);
        imprimeFolhasDe(folhasDe(ServicosNF, AreaServicos(LinhasModelo[44]).colunas[1], LinhasServicosFolha),
                        [&] { totalizaServicos(entrada); }, [] {});
    }
    return FimImpressao::Impressa;
}

bool ImpressaoNF::carregaParcelas(data::Database& db, const VendaNF& venda)
{
    if (ParcelasDoContasPR) {
        double total = 0;
        data::Recordset r = db.query(
            QStringLiteral("SELECT Vencimento, Valor, Documento FROM CatContasPR WHERE Status = 'V' AND "
                           "CodOriginal = ? ORDER BY Status, CodOriginal"),
            {Value(os::val(venda.Documento))});
        for (; !r.eof(); r.moveNext()) {
            ParcelaNF p;
            p.Vencimento = r.value(0);
            p.Valor = r.value(1).toDouble();
            p.Documento = texto(r.value(2));
            total += p.Valor;
            ParcelasNF.push_back(p);
        }
        IndiceParcela = static_cast<int>(ParcelasNF.size()) + 1;
        if (total == 0) {
            aviso(QStringLiteral("O Código de Venda utilizado pega 0 (zero) % do valor total da venda !\r\r"
                                 "Impressão da NF cancelada"));
            return false;
        }
        for (ParcelaNF& p : ParcelasNF)
            p.Percentual = p.Valor * 100 / total;
        // By due date; rows of one date keep their order.
        std::stable_sort(ParcelasNF.begin(), ParcelasNF.end(), [](const ParcelaNF& a, const ParcelaNF& b) {
            return a.Vencimento.toQDateTime() < b.Vencimento.toQDateTime();
        });
    }

    // The sale code's plan gives the shares and surcharges of instalments 1 to 9.
    data::Recordset cv = db.query(
        QStringLiteral("SELECT CVParcela1, CVParcela2, CVParcela3, CVParcela4, CVParcela5, CVParcela6, CVParcela7, "
                       "CVParcela8, CVParcela9 FROM CatCodVenda WHERE CodVenda = ?"),
        {venda.Codivenda});
    if (!cv.eof()) {
        for (int n = 1; n <= 9; ++n) {
            const auto parcela = registers::desempacotaParcela(texto(cv.value(n - 1)));
            if (!parcela)
                continue;
            AcrescimoParcela[n] = parcela->acrescimo;
            if (ParcelasNF.size() < static_cast<std::size_t>(n))
                ParcelasNF.resize(n);
            ParcelasNF[n - 1].Percentual = parcela->percentual;
        }
    }
    return true;
}

namespace {

// The figures a product's line prints, kept for the register: its line
// before the surcharge or discount (`bruto`) and its value after them (`v`),
// both without the IPI their price holds when the sheet charges it, so that
// without surcharge or discount the two are one figure; its IPI, its rate
// and its tax situation.
void figurasDoItem(ItemNF& item, const ProdutoNF& p, double bruto, double v, double ipi, double r, int calculoIPI,
                   bool calculaIPI)
{
    const os::Dinheiro linha = os::Dinheiro::de(bruto);
    os::Dinheiro ipiDaLinha;
    if (calculoIPI == 1 && calculaIPI) {
        const os::Decimal cem = os::Decimal::inteiro(100);
        const os::Decimal semIPI = (linha.decimal() * cem).dividido(cem + os::Decimal::de(p.IPI), 12);
        ipiDaLinha = os::Dinheiro::de(linha.decimal() - semIPI);
    }
    item.impresso = (linha - ipiDaLinha).reais();
    item.liquido = calculoIPI == 1 ? (os::Dinheiro::de(v) - os::Dinheiro::de(ipi)).reais() : v;
    item.ipi = ipi;
    item.aliquotaIPI = p.IPI;
    item.situacao = p.SituTribu;
    item.cst = QString::number(p.Procedencia)
               + (r == 0 ? QStringLiteral("40") : p.BaseICMS != 100 ? QStringLiteral("20") : QStringLiteral("00"));
}

} // namespace

// A line's value: quantity times unit price in cents, raised by the sale's
// surcharge or lowered by its discount, in cents again, so the items of a
// sheet add up to the total it prints.
double ImpressaoNF::valorLinha(double bruto) const
{
    const double acrescimo = numero(venda_->PercAcres), desconto = numero(venda_->PercDesc);
    double v = bruto;
    if (acrescimo > 0)
        v += acrescimo * v / 100;
    else if (desconto > 0)
        v -= desconto * v / 100;
    return centavos(v);
}

void ImpressaoNF::totalizaProdutos(const EntradaNF& entrada)
{
    TotalProdutosFolha = BaseICMSFolha = ValorICMSFolha = ValorIPIFolha = 0;
    TotalBrutoProdutosFolha = ValorSemIPIFolha = IsentoFolha = 0;
    aliquotas_.clear();
    basesDosItens_.clear();
    ipiIsento_ = naoTributado_ = freteTributado_ = 0;
    const bool calculaICMS = caractereS(entrada.Natureza, 80);
    const bool calculaIPI = caractereS(entrada.Natureza, 92);
    const QString folha = QStringLiteral("%1").arg(Contador, 2, 10, QLatin1Char('0'));
    const int fim = std::min<int>(FimItensFolha, static_cast<int>(ProdutosNF.size()));
    for (int i = PrimeiroItemFolha; i < fim; ++i) {
        const ProdutoNF& p = ProdutosNF[i];
        const double q = numero(p.Quantidade), preco = numero(p.Preço);
        const double t = p.IPI, b = p.BaseICMS;
        // A nature without ICMS prints no rate on its items.
        const double r = calculaICMS ? p.AliquotaICMS : 0;
        const double bruto = centavos(q * preco);
        const double v = valorLinha(bruto);

        ItensNF.push_back({folha, p.CodItem, r, p.Quantidade, v, bruto});

        const double ipiContido = v - v / (1 + t / 100);
        const double ipi = !calculaIPI ? 0 : calculoIPI_ == 1 ? centavos(ipiContido) : centavos(t / 100 * v);
        const double ipiPorFora = calculoIPI_ == 1 ? 0 : ipi;
        TotalBrutoProdutosFolha += bruto;
        TotalProdutosFolha += v;
        ValorSemIPIFolha += v / (1 + t / 100);
        ValorIPIFolha += ipi;
        figurasDoItem(ItensNF.back(), p, bruto, v, ipi, r, calculoIPI_, calculaIPI);

        if (r == 0) {
            (calculaICMS ? IsentoFolha : naoTributado_) += v + ipiPorFora;
            ipiIsento_ += ipi;
            continue;
        }
        double base = v * b / 100;
        if (calculaIPI) {
            if (calculoIPI_ == 1 && entrada.Reduzido == 1)
                base = (v / (1 + t / 100)) * b / 100;
            else if (calculoIPI_ != 1 && entrada.Reduzido == 0)
                base = v * b / 100 + centavos(t * (v * b / 100) / 100);
        }
        basesDosItens_.push_back({ItensNF.size() - 1, r, base});
        auto it = std::find_if(aliquotas_.begin(), aliquotas_.end(),
                               [&](const Aliquota& a) { return a.aliquota == r; });
        if (it == aliquotas_.end())
            aliquotas_.push_back({r, base, v + ipiPorFora, ipi});
        else {
            it->base += base;
            it->total += v + ipiPorFora;
            it->ipi += ipi;
        }
    }

    // Freight, insurance and expenses taxed with the state's rate, on the
    // sheet that carries them.
    if (calculaICMS && ICMSSobreFrete && folhaDoFrete() && fsd(entrada) != 0 && AliquotaICMSPadrao != 0) {
        auto it = std::find_if(aliquotas_.begin(), aliquotas_.end(),
                               [&](const Aliquota& a) { return a.aliquota == AliquotaICMSPadrao; });
        if (it == aliquotas_.end())
            aliquotas_.push_back({AliquotaICMSPadrao, fsd(entrada), 0, 0});
        else
            it->base += fsd(entrada);
        freteTributado_ = fsd(entrada);
    }

    // The sheet prints the sum of its rates' bases and taxes, each in
    // cents, as the fiscal register keeps them.
    for (Aliquota& a : aliquotas_) {
        a.base = centavos(a.base);
        a.total = centavos(a.total);
        a.ipi = centavos(a.ipi);
        BaseICMSFolha += a.base;
        ValorICMSFolha += centavos(a.base * a.aliquota / 100);
    }
    BaseICMSFolha = centavos(BaseICMSFolha);
    ValorICMSFolha = centavos(ValorICMSFolha);
    TotalProdutosFolha = centavos(TotalProdutosFolha);
    TotalBrutoProdutosFolha = centavos(TotalBrutoProdutosFolha);
    ValorIPIFolha = centavos(ValorIPIFolha);
    IsentoFolha = centavos(IsentoFolha);
    reparteBases();
}

void ImpressaoNF::reparteBases()
{
    for (const Aliquota& a : aliquotas_) {
        std::vector<std::size_t> itens;
        std::vector<os::Decimal> bases;
        for (const BaseDoItem& b : basesDosItens_)
            if (b.aliquota == a.aliquota) {
                itens.push_back(b.item);
                bases.push_back(os::Decimal::de(b.base));
            }
        if (itens.empty())
            continue;
        // The freight's base is its own: the items share what is left.
        const os::Dinheiro frete = os::Dinheiro::de(a.aliquota == AliquotaICMSPadrao ? freteTributado_ : 0.0);
        const os::Dinheiro base = os::Dinheiro::de(a.base);
        const std::vector<os::Dinheiro> partes = os::reparte(base - frete, bases);
        // The rate's tax shared the same way, the freight's part last.
        std::vector<os::Decimal> impostos;
        for (const os::Dinheiro& parte : partes)
            impostos.push_back(os::percentualExato(parte.decimal(), a.aliquota));
        impostos.push_back(os::percentualExato(frete.decimal(), a.aliquota));
        const std::vector<os::Dinheiro> icms = os::reparte(os::percentualDe(base, a.aliquota), impostos);
        for (std::size_t k = 0; k < itens.size(); ++k) {
            ItensNF[itens[k]].base = partes[k].reais();
            ItensNF[itens[k]].icms = icms[k].reais();
        }
    }
}

void ImpressaoNF::registraAliquotas()
{
    const QString folha = QStringLiteral("%1").arg(Contador, 2, 10, QLatin1Char('0'));
    if (aliquotas_.empty()) {
        AliquotasNF.push_back({folha, 0, 0, IsentoFolha, centavos(naoTributado_), centavos(ipiIsento_)});
        return;
    }
    bool primeira = true;
    for (const Aliquota& a : aliquotas_) {
        AliquotasNF.push_back({folha, a.aliquota, a.base, primeira ? IsentoFolha : 0, a.total,
                               centavos(a.ipi + (primeira ? ipiIsento_ : 0))});
        primeira = false;
    }
}

void ImpressaoNF::totalizaServicos(const EntradaNF& entrada)
{
    TotalServicosFolha = TotalBrutoServicosFolha = ValorISSFolha = 0;
    const QString& natureza = (TemProdutos && TemServicos) ? entrada.Natureza2 : entrada.Natureza;
    const bool calculaISS = caractereS(natureza, 67);
    const int fim = std::min<int>(FimItensFolha, static_cast<int>(ServicosNF.size()));
    for (int i = PrimeiroItemFolha; i < fim; ++i) {
        const double bruto = centavos(numero(ServicosNF[i].Quantidade) * numero(ServicosNF[i].Preço));
        const double v = valorLinha(bruto);
        TotalServicosFolha += v;
        TotalBrutoServicosFolha += bruto;
        if (calculaISS)
            ValorISSFolha += AliquotaISS * v / 100;
    }
    ValorISSFolha = centavos(ValorISSFolha);
    TotalServicosFolha = centavos(TotalServicosFolha);
    TotalBrutoServicosFolha = centavos(TotalBrutoServicosFolha);
}

} // namespace invoice
