#include "invoice/impressao_nf.h"

#include "invoice/texto_nf.h"

#include "app/estado.h"
#include "invoice/aliquota_icms.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/convert.h"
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

using os::Decimal;
using os::Dinheiro;

// A number as the screen shows it ("1,5", "R$ 1,99"); an empty text is 0.
double numero(const QString& texto)
{
    return texto.trimmed().isEmpty() ? 0.0 : os::toNumberOrThrow(texto);
}

// A grid text as a number when the sale's total is shared among the lines:
// a text that is no number counts as nothing there, and stops the sheet
// that prints it when the sheet reads it.
double numeroOuZero(const QString& texto) { return os::toNumber(texto).value_or(0.0); }

// The IPI inside a line whose price includes it: value × t / (100 + t),
// rounded once to the cent.
Dinheiro ipiContido(Dinheiro valor, double percentual)
{
    const Decimal t = Decimal::de(percentual);
    return Dinheiro::de((valor.decimal() * t).dividido(Decimal::inteiro(100) + t, 2));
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

FichaNF FichaDeCodigo(data::Database& db, qint64 codigo)
{
    data::Recordset r = db.query(QStringLiteral("SELECT Código, Nome, Pessoa, Cpf_Cgc, Insc_Rg, Endereço, Bairro, "
                                                "Cidade, Estado, Cep, Telefone1 FROM CatFicha WHERE Código = ? "
                                                "ORDER BY rowid LIMIT 1"),
                                 {Value(codigo)});
    FichaNF f;
    if (r.eof())
        return f;
    f.achada = true;
    f.Código = r.value(0).toInt();
    QString* campos[] = {&f.Nome, &f.Pessoa, &f.Cpf_Cgc, &f.Insc_Rg, &f.Endereço, &f.Bairro,
                         &f.Cidade, &f.Estado, &f.Cep, &f.Telefone1};
    for (int i = 0; i < int(std::size(campos)); ++i)
        *campos[i] = texto(r.value(i + 1));
    return f;
}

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
    Partes = {};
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
    leOpcoesDaVenda(db, venda);
    if (!carregaModelo() || !carregaItens(db, venda, entrada) || !carregaISS(db))
        return FimImpressao::Cancelada;
    if (!carregaPartes(db, venda, entrada) || !carregaParcelas(db, venda))
        return FimImpressao::Cancelada;

    const Tiragem tiragem{db, impressora, entrada,
                          ImprimeCampo(LinhasModelo[72]) || ImprimeCampo(LinhasModelo[73])};
    TemProdutos = !ProdutosNF.empty();
    TemServicos = !ServicosNF.empty();
    TemFolhaProdutos = TemProdutos;
    if (TemProdutos) {
        TipoFolha = QStringLiteral("P");
        LinhasProdutosFolha = AreaProdutos(LinhasModelo[43]).linhasArea - 1;
        confereArea(LinhasProdutosFolha);
        tiraFolhasDe(tiragem, folhasDe(ProdutosNF, AreaProdutos(LinhasModelo[43]).colunas[1], LinhasProdutosFolha),
                     [&] { totalizaProdutos(entrada); }, [&] { registraAliquotas(); });
    }
    if (TemServicos) {
        TipoFolha = QStringLiteral("S");
        LinhasServicosFolha = AreaServicos(LinhasModelo[44]).linhasArea - 1 - NotasRetencao(imprNFServ_);
        confereArea(LinhasServicosFolha);
        tiraFolhasDe(tiragem, folhasDe(ServicosNF, AreaServicos(LinhasModelo[44]).colunas[1], LinhasServicosFolha),
                     [&] { totalizaServicos(entrada); }, [] {});
    }
    return FimImpressao::Impressa;
}

void ImpressaoNF::leOpcoesDaVenda(data::Database& db, const VendaNF& venda)
{
    ICMSSobreFrete = os::readProfileString(QStringLiteral("NF"), QStringLiteral("ICMSSobreFreteSeguroDespesas"),
                                           QString(),
                                           QDir(os::programFolder()).filePath(QStringLiteral("quelvo.INI")))
                     == QLatin1String("S");

    // Where the instalments come from: the receivables unless the sale
    // code says otherwise.
    data::Recordset cv = db.query(QStringLiteral("SELECT CVGeraCR FROM CatCodVenda WHERE CodVenda = ?"),
                                  {venda.Codivenda});
    if (cv.eof())
        ParcelasDoContasPR = true;
    else
        ParcelasDoContasPR = texto(cv.value(0)) == QLatin1String("S");
}

bool ImpressaoNF::carregaModelo()
{
    const QString arquivo = Arquivo_Modelo_NF(modelo_);
    try {
        if (NomeModeloNF(modelo_).isEmpty())
            throw data::Error(53, QStringLiteral("Arquivo não encontrado"));
        LinhasModelo = LeModeloNF(arquivo);
    } catch (const data::Error& e) {
        if (e.number() != 53)
            throw;
        aviso(QStringLiteral("Modelo de NF não encontrado ! Você deverá selecionar outro modelo !"));
        return false;
    }
    return true;
}

bool ImpressaoNF::carregaItens(data::Database& db, const VendaNF& venda, const EntradaNF& entrada)
{
    // The items, products apart from services, in the grid's order, with
    // each line's exact value: quantity times unit price in cents, raised by
    // the sale's surcharge or lowered by its discount.
    const QString tipoComprador = entrada.RC == 0 ? QStringLiteral("C") : QStringLiteral("R");
    const double acrescimo = numero(venda.PercAcres), desconto = numero(venda.PercDesc);
    std::vector<Decimal> exatos;
    std::vector<Dinheiro> brutos;
    std::vector<int> linhaProduto, linhaServico;
    for (const VendaNF::Item& item : venda.itens) {
        brutos.push_back(os::valorDe(numeroOuZero(item.quantidade), numeroOuZero(item.preco)));
        Decimal exato = brutos.back().decimal();
        if (acrescimo > 0)
            exato += os::percentualExato(exato, acrescimo);
        else if (desconto > 0)
            exato -= os::percentualExato(exato, desconto);
        exatos.push_back(exato);
        const int linha = static_cast<int>(exatos.size()) - 1;
        data::Recordset r = db.query(
            QStringLiteral("SELECT Tipo, Coditem, Descrição, Unidade, classfiscal, SituTribu, IPI, BaseICMS, "
                           "Procedencia, NCM FROM CatItem WHERE Coditem = ?"),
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
            p.NCM = texto(r.value(9));
            const auto aliquota = PegaAliquotaICMS(db, p.CodItem, tipoComprador, venda.CodCli);
            if (!aliquota)
                return false;
            p.AliquotaICMS = *aliquota;
            ProdutosNF.push_back(p);
            linhaProduto.push_back(linha);
        } else {
            ServicosNF.push_back({texto(r.value(1)), texto(r.value(2)), item.quantidade, item.preco});
            linhaServico.push_back(linha);
        }
    }
    reparteTotalDaVenda(db, venda, exatos, brutos, linhaProduto, linhaServico);
    const auto padrao = PegaAliquotaICMS(db, QStringLiteral("9999999999999"), tipoComprador, venda.CodCli);
    if (!padrao)
        return false;
    AliquotaICMSPadrao = *padrao;
    return true;
}

bool ImpressaoNF::carregaISS(data::Database& db)
{
    if (ServicosNF.empty())
        return true;
    data::Recordset loja = db.query(QStringLiteral("SELECT ISS FROM CatLoja WHERE Código = 1"));
    if (loja.eof()) {
        aviso(QStringLiteral("Atenção ! Loja apagada por outro usuário. Não será possível pegar a alíquota "
                             "de ISS !\r\rImpressão da N.F. cancelada !"));
        return false;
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
    return true;
}

bool ImpressaoNF::carregaPartes(data::Database& db, const VendaNF& venda, const EntradaNF& entrada)
{
    // The customer and the carrier chosen in the window, each by its code,
    // read once: the sheets print them and the invoice keeps them as read
    // here. A carrier gone since it was chosen stops the run before any
    // number is taken.
    Partes = {FichaDeCodigo(db, static_cast<qint64>(os::val(venda.CodCli))),
              entrada.Transportadora != 0 ? FichaDeCodigo(db, entrada.Transportadora) : FichaNF{}};
    if (entrada.Transportadora != 0 && !Partes.transportadora.achada) {
        aviso(QStringLiteral("Atenção ! A Transportadora ") + entrada.TransporteTexto.trimmed()
              + QStringLiteral(" foi apagada por outro usuário.\r\rImpressão da N.F. cancelada !"));
        return false;
    }
    if (Partes.transportadora.achada) {
        const FichaNF& t = Partes.transportadora;
        TranspCpfCgc = t.Cpf_Cgc;
        TranspEndereco = t.Endereço;
        TranspCidade = t.Cidade;
        TranspEstado = t.Estado;
        TranspInscricao = t.Insc_Rg;
    }
    cliente_.clear();
    if (const FichaNF& c = Partes.cliente; c.achada) {
        const std::pair<const char*, const QString*> campos[] = {
            {"Nome", &c.Nome},     {"Cpf_Cgc", &c.Cpf_Cgc},     {"Endereço", &c.Endereço},
            {"Bairro", &c.Bairro}, {"Cep", &c.Cep},             {"Cidade", &c.Cidade},
            {"Telefone1", &c.Telefone1}, {"Estado", &c.Estado}, {"Insc_Rg", &c.Insc_Rg}};
        for (const auto& [campo, valor] : campos)
            cliente_.insert(QString::fromUtf8(campo), *valor);
    }
    data::Recordset cfg = db.query(QStringLiteral("SELECT NRazão FROM CatConfig"));
    imprimeRazao_ = !cfg.eof() && texto(cfg.value(0)) == QLatin1String("S");
    return true;
}

void ImpressaoNF::tiraFolha(const Tiragem& t, const std::function<void()>& totaliza)
{
    // One sheet: its number taken from the shared counter, its totals and
    // its page composed, all in one unit; a sheet that fails takes no
    // number and leaves nothing for the capture.
    const std::size_t folhas = Folhas.size(), itens = ItensNF.size();
    auto compoe = [&] {
        t.impressora.killDoc();
        Folhas.resize(folhas);
        ItensNF.resize(itens);
        if (t.numera) {
            NumeroNF = t.db.scalar(QStringLiteral("SELECT NFNumeroInicial FROM CatConfig")).toDouble();
            t.db.execute(QStringLiteral("UPDATE CatConfig SET NFNumeroInicial = ?"), {NumeroNF + 1});
        }
        totaliza();
        ImprimeFolha(t.impressora, t.entrada);
    };
    try {
        if (t.numera)
            data::runAtomically(t.db, compoe);
        else
            compoe();
        t.impressora.endDoc();
    } catch (...) {
        t.impressora.killDoc();
        Folhas.resize(folhas);
        ItensNF.resize(itens);
        throw;
    }
}

void ImpressaoNF::tiraFolhasDe(const Tiragem& t, const std::vector<int>& inicio, const std::function<void()>& totaliza,
                               const std::function<void()>& aposFolha)
{
    // The sheets of one kind, each with the items the split gives it.
    const int folhas = static_cast<int>(inicio.size()) - 1;
    for (Contador = 1; Contador <= folhas; ++Contador) {
        PrimeiroItemFolha = inicio[static_cast<std::size_t>(Contador - 1)];
        FimItensFolha = inicio[static_cast<std::size_t>(Contador)];
        tiraFolha(t, totaliza);
        aposFolha();
    }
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

// The invoice carries the sale's total: the sale's stored total shared
// among all its lines by their exact values, so that the lines of all its
// sheets add up to it. A stored total that these lines cannot come to (the
// sale changed since, or was never stored) leaves each line its own exact
// value rounded once, and the invoice their sum.
void ImpressaoNF::reparteTotalDaVenda(data::Database& db, const VendaNF& venda, const std::vector<Decimal>& exatos,
                                      const std::vector<Dinheiro>& brutos, const std::vector<int>& linhaProduto,
                                      const std::vector<int>& linhaServico)
{
    Decimal somaExata;
    for (const Decimal& e : exatos)
        somaExata += e;
    const Dinheiro somaBrutos = os::soma(brutos);
    totalVenda_.reset();
    const Value gravado =
        db.scalar(QStringLiteral("SELECT Total FROM CatVenda WHERE Documento = ?"), {Value(os::val(venda.Documento))});
    if (!gravado.isNull()) {
        // The stored total is the items' sum with an amount rounded once to
        // the cent and a percentage kept to five decimals: it is within a
        // cent and the percentage's last place of the lines' exact sum.
        // Lines worth nothing hold their total in no percentage: the stored
        // total is theirs as it stands.
        const Dinheiro totalGravado = Dinheiro::de(gravado.toDouble());
        auto absoluto = [](const Decimal& d) { return d.negativo() ? -d : d; };
        const Decimal limite = Decimal::centesimos(1) + absoluto(somaBrutos.decimal()) * Decimal::de(0.0000001);
        if (absoluto(totalGravado.decimal() - somaExata) <= limite || (somaBrutos.zero() && !exatos.empty()))
            totalVenda_ = totalGravado;
    }
    // Without a stored total to carry, each line is its own value rounded
    // once, and the invoice's total their sum.
    std::vector<Dinheiro> partes;
    if (totalVenda_)
        partes = os::reparte(*totalVenda_, exatos);
    else
        for (const Decimal& e : exatos)
            partes.push_back(Dinheiro::de(e));
    valoresProdutos_.clear();
    valoresServicos_.clear();
    for (int linha : linhaProduto)
        valoresProdutos_.push_back(partes[static_cast<std::size_t>(linha)]);
    for (int linha : linhaServico)
        valoresServicos_.push_back(partes[static_cast<std::size_t>(linha)]);
    ipiProdutos_.assign(ProdutosNF.size(), Dinheiro());
    linhasProdutos_.assign(ProdutosNF.size(), Dinheiro());
}

namespace {

// The figures a product's line prints, kept for the register: its line
// before the surcharge or discount (`linha`) and its value after them
// (`liquido`), both without the IPI their price holds when the sheet charges
// it, so that without surcharge or discount the two are one figure; its IPI,
// its rate and its tax situation.
void figurasDoItem(ItemNF& item, const ProdutoNF& p, Dinheiro linha, Dinheiro liquido, Dinheiro ipi, double r)
{
    item.impresso = linha.reais();
    item.liquido = liquido.reais();
    item.ipi = ipi.reais();
    item.aliquotaIPI = p.IPI;
    item.percBase = p.BaseICMS;
    item.situacao = p.SituTribu;
    item.cst = QString::number(p.Procedencia)
               + (r == 0 ? QStringLiteral("40") : p.BaseICMS != 100 ? QStringLiteral("20") : QStringLiteral("00"));
    item.descricao = p.Descrição;
    item.ncm = p.NCM;
    item.unidade = p.Unidade;
    item.procedencia = p.Procedencia;
}

} // namespace

void ImpressaoNF::totalizaProdutos(const EntradaNF& entrada)
{
    aliquotas_.clear();
    basesDosItens_.clear();
    ipiIsento_ = naoTributado_ = freteTributado_ = linhasFolha_ = liquidoFolha_ = Dinheiro();
    Dinheiro total, bruto, ipiFolha, isento;
    Decimal semIPIFolha;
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
        const Dinheiro brutoItem = os::valorDe(q, preco);
        const Dinheiro v = valoresProdutos_[static_cast<std::size_t>(i)];

        // The item's IPI, worked out once from its line's value and rounded
        // once: the figure its line prints, the sheet adds up and the
        // register keeps.
        const Dinheiro contido = calculoIPI_ == 1 ? ipiContido(v, t) : Dinheiro();
        const Dinheiro ipiItem = !calculaIPI ? Dinheiro() : calculoIPI_ == 1 ? contido : os::percentualDe(v, t);
        const Dinheiro ipiPorFora = calculoIPI_ == 1 ? Dinheiro() : ipiItem;
        ipiProdutos_[static_cast<std::size_t>(i)] = ipiItem;

        // The item's ICMS base, exact; the sheet rounds each rate's sum once.
        Decimal baseItem = os::percentualExato(v.decimal(), b);
        if (calculaIPI) {
            if (calculoIPI_ == 1 && entrada.Reduzido == 1)
                baseItem = os::percentualExato((v - contido).decimal(), b);
            else if (calculoIPI_ != 1 && entrada.Reduzido == 0)
                baseItem += Dinheiro::de(os::percentualExato(baseItem, t)).decimal();
        }

        // The line its item column prints: its gross line less the IPI its
        // price holds when the sheet charges that IPI; and what the item adds
        // to the products total: its value less that IPI. The surcharge or
        // discount line is what the sheet's lines lost or gained between the two.
        const Dinheiro linhaItem = brutoItem - (calculoIPI_ == 1 && calculaIPI ? ipiContido(brutoItem, t) : Dinheiro());
        const Dinheiro liquido = v - (calculoIPI_ == 1 ? ipiItem : Dinheiro());
        linhasProdutos_[static_cast<std::size_t>(i)] = linhaItem;
        linhasFolha_ += linhaItem;
        liquidoFolha_ += liquido;

        // The item as printed: its value, its gross line, its IPI and its
        // exact ICMS base (the rate's row rounds their sum once).
        ItensNF.push_back({folha, p.CodItem, r, p.Quantidade, v.reais(), brutoItem.reais()});
        figurasDoItem(ItensNF.back(), p, linhaItem, liquido, ipiItem, r);

        bruto += brutoItem;
        total += v;
        semIPIFolha += calculoIPI_ == 1 ? liquido.decimal()
                                        : (v.decimal() * Decimal::inteiro(100))
                                              .dividido(Decimal::inteiro(100) + Decimal::de(t), 10);
        ipiFolha += ipiItem;

        if (r == 0) {
            (calculaICMS ? isento : naoTributado_) += v + ipiPorFora;
            ipiIsento_ += ipiItem;
            continue;
        }
        basesDosItens_.push_back({ItensNF.size() - 1, r, baseItem});
        auto it = std::find_if(aliquotas_.begin(), aliquotas_.end(),
                               [&](const Aliquota& a) { return a.aliquota == r; });
        if (it == aliquotas_.end())
            aliquotas_.push_back({r, baseItem, Dinheiro(), v + ipiPorFora, ipiItem});
        else {
            it->baseExata += baseItem;
            it->total += v + ipiPorFora;
            it->ipi += ipiItem;
        }
    }

    // Freight, insurance and expenses taxed with the state's rate, on the
    // sheet that carries them.
    if (calculaICMS && ICMSSobreFrete && folhaDoFrete() && !fsd(entrada).zero() && AliquotaICMSPadrao != 0) {
        auto it = std::find_if(aliquotas_.begin(), aliquotas_.end(),
                               [&](const Aliquota& a) { return a.aliquota == AliquotaICMSPadrao; });
        if (it == aliquotas_.end())
            aliquotas_.push_back({AliquotaICMSPadrao, fsd(entrada).decimal(), Dinheiro(), Dinheiro(), Dinheiro()});
        else
            it->baseExata += fsd(entrada).decimal();
        freteTributado_ = fsd(entrada);
    }

    // The sheet prints the sum of its rates' bases and taxes, each rate's
    // base rounded once and its ICMS worked out once from it, as the fiscal
    // register keeps them.
    Dinheiro baseICMS, icms;
    for (Aliquota& a : aliquotas_) {
        a.base = Dinheiro::de(a.baseExata);
        baseICMS += a.base;
        icms += os::percentualDe(a.base, a.aliquota);
    }
    BaseICMSFolha = baseICMS.reais();
    ValorICMSFolha = icms.reais();
    TotalProdutosFolha = total.reais();
    TotalBrutoProdutosFolha = bruto.reais();
    ValorSemIPIFolha = semIPIFolha.paraDouble();
    ValorIPIFolha = ipiFolha.reais();
    IsentoFolha = isento.reais();
    reparteBases();
}

void ImpressaoNF::reparteBases()
{
    for (const Aliquota& a : aliquotas_) {
        std::vector<std::size_t> itens;
        std::vector<Decimal> bases;
        for (const BaseDoItem& b : basesDosItens_)
            if (b.aliquota == a.aliquota) {
                itens.push_back(b.item);
                bases.push_back(b.base);
            }
        if (itens.empty())
            continue;
        // The freight's base is its own: the items share what is left, none
        // past its own exact base raised to the cent.
        const Dinheiro frete = a.aliquota == AliquotaICMSPadrao ? freteTributado_ : Dinheiro();
        const std::vector<Dinheiro> partes = os::reparteSemPassar(a.base - frete, bases);
        // The rate's tax shared the same way, the freight's part last.
        std::vector<Decimal> impostos;
        for (const Dinheiro& parte : partes)
            impostos.push_back(os::percentualExato(parte.decimal(), a.aliquota));
        impostos.push_back(os::percentualExato(frete.decimal(), a.aliquota));
        const std::vector<Dinheiro> icms = os::reparte(os::percentualDe(a.base, a.aliquota), impostos);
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
        AliquotasNF.push_back({folha, 0, 0, IsentoFolha, naoTributado_.reais(), ipiIsento_.reais()});
        return;
    }
    bool primeira = true;
    for (const Aliquota& a : aliquotas_) {
        AliquotasNF.push_back({folha, a.aliquota, a.base.reais(), primeira ? IsentoFolha : 0, a.total.reais(),
                               (a.ipi + (primeira ? ipiIsento_ : Dinheiro())).reais()});
        primeira = false;
    }
}

void ImpressaoNF::totalizaServicos(const EntradaNF& entrada)
{
    const QString& natureza = (TemProdutos && TemServicos) ? entrada.Natureza2 : entrada.Natureza;
    const bool calculaISS = caractereS(natureza, 67);
    Dinheiro total, bruto;
    const int fim = std::min<int>(FimItensFolha, static_cast<int>(ServicosNF.size()));
    for (int i = PrimeiroItemFolha; i < fim; ++i) {
        bruto += os::valorDe(numero(ServicosNF[i].Quantidade), numero(ServicosNF[i].Preço));
        total += valoresServicos_[static_cast<std::size_t>(i)];
    }
    TotalServicosFolha = total.reais();
    TotalBrutoServicosFolha = bruto.reais();
    ValorISSFolha = calculaISS ? os::percentualDe(total, AliquotaISS).reais() : 0;
}

} // namespace invoice
