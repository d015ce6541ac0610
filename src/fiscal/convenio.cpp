#include "fiscal/convenio.h"

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/periodo.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"

#include <QSet>
#include <array>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace fiscal {

namespace {

// Columns of the period walk over the kept invoices (CatNFImpressa), from
// position 2 on: each invoice's nature and customer as printed.
enum Coluna { EstadoCliente = 2, CFOP, Cpf_Cgc, Insc_Rg, AcrescimoNoValor };

const QString kColunas = u"d.EstadoCliente, d.CFOP, d.CliCpf_Cgc, d.CliInsc_Rg, d.AcrescimoNoValor"_s;

const QString kColunasFisco =
    u"f.NúmeroNF, f.ProdSer, f.TotalNFA, f.IsenICMS, f.FrSeDe, f.BaseICMS, f.Alíquota, f.VrIPI, f.Cancela"_s;

const QString kColunasItens = u"p.NumItem, p.Quantidade, p.Valor, p.VrFull, p.Alíquota, "
                              "p.CodProdImpresso, p.NCMImpresso, p.DescricaoImpressa, p.UnidadeImpressa, p.ProcedenciaImpressa, "
                              "p.VrLiquido, p.VrImpresso, p.BaseImpressa, p.IPIImpresso, p.CSTImpresso, "
                              "p.AliqIPIImpressa, p.PercBaseImpressa, "_s
                              + kItemPorGuardar;

// The fiscal register's rows of each kept invoice's number, in the order
// they were stored.
const LeituraDaPagina kFisco{
    {u"f.rowid"_s}, kColunasFisco, u"CatNFImpressa d INNER JOIN CatFisco f ON f.NúmeroNF = d.NúmeroNF"_s, {}};

// The items of each kept invoice's number, after its first products row
// (the one that reads them), in the order they were stored, with their
// products as they were kept.
const LeituraDaPagina kItens{
    {u"f.rowid"_s, u"p.rowid"_s},
    kColunasItens,
    u"CatNFImpressa d INNER JOIN CatFisco f ON f.NúmeroNF = d.NúmeroNF AND f.ProdSer = 'P' COLLATE BINARY "
    "INNER JOIN CatProdNF p ON p.NNf = f.NúmeroNF"_s,
    u"NOT EXISTS (SELECT 1 FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF "
    "AND g.NúmeroNF = f.NúmeroNF COLLATE BINARY "
    "AND g.ProdSer = 'P' COLLATE BINARY AND g.rowid < f.rowid)"_s};

// The sales with invoice data issued in the period (from ?1 to before ?2)
// and no number in the fiscal register; with ?3, only those of customers
// outside state ?4.
const QString kVendasSemRegistro =
    u"SELECT d.NVenda FROM CatDadosNF d WHERE d.Emissão >= ?1 AND d.Emissão < ?2 "
    "AND NOT EXISTS (SELECT 1 FROM CatFisco x WHERE x.NumVenda = IFNULL(d.NVenda, 0)) "
    "AND (?3 = 0 OR IFNULL(d.EstadoCliente, '') <> ?4) ORDER BY d.Emissão, d.rowid"_s;

// Columns of kItens.
enum Item { NumItem = 3, Quantidade, Valor, VrFull, Aliquota, Coditem, NCM, Descricao, Unidade, Procedencia,
            VrLiquido, VrImpresso, BaseImpressa, IPIImpresso, CSTImpresso, AliqIPIImpressa, PercBaseImpressa,
            PorGuardar };

const QString kResumos = u"SELECT m.Emissao, m.Serie, m.Equipamento, m.ModeloDoc, m.COOInicio, m.COOFim, "
                         "m.ContadorRed, m.ReinicioOp, m.VendaBruta, m.TotalizadorGeral, a.Cancelamentos, "
                         "a.Descontos, a.F, a.I, a.N, a.ISS, a.T01, a.T02, a.T03, a.T04, a.T05, a.T06, a.T07, a.T08, "
                         "a.T09, a.T10, a.T11, a.T12, a.T13, a.T14, a.T15, a.T16 "
                         "FROM CatRel60Mestre m INNER JOIN CatRel60Analitico a "
                         "ON m.Serie = a.Serie AND m.Emissao = a.Emissao "
                         "WHERE m.Emissao >= ? AND m.Emissao < ? ORDER BY m.Emissao, m.rowid, a.rowid"_s;

// True when the field holds exactly the text `t`.
bool ehTexto(const data::Value& v, QStringView t)
{
    const QString* texto = v.textIf();
    return texto ? *texto == t : v.toString() == t;
}

// A customer without a state registration is "ISENTO".
QString inscricaoCliente(const data::Value& v)
{
    const QString t = v.toString();
    return v.isNull() || t.isEmpty() || t == QLatin1String(" ") ? u"ISENTO"_s : t;
}

// The invoice numbers met so far in a run. A number of one to six digits,
// as the fiscal register keeps them, takes one bit of a table for its
// length, so that a long period takes no more memory than a short one;
// other numbers are kept as they are.
class NumerosVistos {
public:
    bool contem(const QString& numero) const
    {
        if (const auto bit = comoDigitos(numero)) {
            const std::vector<bool>& tabela = bits_[size_t(bit->first)];
            return !tabela.empty() && tabela[bit->second];
        }
        return outros_.contains(numero);
    }

    void insere(const QString& numero)
    {
        if (const auto bit = comoDigitos(numero)) {
            std::vector<bool>& tabela = bits_[size_t(bit->first)];
            if (tabela.empty())
                tabela.resize(size_t(kLimites[bit->first]));
            tabela[bit->second] = true;
            return;
        }
        outros_.insert(numero);
    }

private:
    static constexpr int kDigitos = 6;
    static constexpr int kLimites[kDigitos + 1] = {1, 10, 100, 1000, 10000, 100000, 1000000};

    // The length and value of a number of one to kDigitos digits.
    static std::optional<std::pair<int, quint32>> comoDigitos(QStringView numero)
    {
        if (numero.isEmpty() || numero.size() > kDigitos)
            return std::nullopt;
        quint32 valor = 0;
        for (QChar c : numero) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            valor = valor * 10 + (c.unicode() - u'0');
        }
        return std::pair{int(numero.size()), valor};
    }

    std::array<std::vector<bool>, kDigitos + 1> bits_;   // by length
    QSet<QString> outros_;
};

void confere(const DadosConvenio& d)
{
    if (!NomeArquivoValido(d.Arquivo))
        throw Cancelamento(u"Nome do arquivo inválido !"_s);
    if (!d.DataI.isValid())
        throw Cancelamento(u"Data Inicial Inválida !"_s);
    if (!d.DataF.isValid())
        throw Cancelamento(u"Data Final Inválida !"_s);
    if (d.DataI > d.DataF)
        throw Cancelamento(u"Data inicial maior que data final!"_s);
    if (!NumeroEstabelecimento(d.Numero))
        throw Cancelamento(u"Número do Estabelecimento inválido !"_s);
}

// One run: the reads, the records gathered aside and the counts.
class Geracao {
public:
    Geracao(data::Database& db, const DadosConvenio& d, LeituraDoPeriodo& leitura)
        : db_(db), d_(d), leitura_(leitura), arquivo_(CaminhoArquivo(d.Arquivo)), registros51_(PastaArquivos()),
          registros54_(PastaArquivos()), registros75_(PastaArquivos())
    {
        resultado_.caminho = arquivo_.caminho();
    }

    ResultadoConvenio executa()
    {
        arquivo_.escreve(Registro10(d_), TamanhoRegistro);
        arquivo_.escreve(Registro11(d_), TamanhoRegistro);
        const bool interestaduais = d_.Padrão.startsWith(u'2');
        // Every printed invoice, as it was kept.
        PercorrePeriodo(
            db_, FonteNotasImpressas(), kColunas, d_.DataI, d_.DataF,
            [&](const Pagina& pagina) {
                fisco_.abre(db_, kFisco, pagina);
                itens_.abre(db_, kItens, pagina);
            },
            [&](const data::Recordset& r) {
                if (interestaduais
                    && r.valueRef(EstadoCliente).toString().compare(d_.Estado, Qt::CaseInsensitive) == 0)
                    return;
                nota(r);
            },
            [&] {
                fisco_.fecha();
                itens_.fecha();
            });
        vendasSemRegistro(interestaduais);
        auto& c = resultado_.contagem;
        c.Qtd51 = registros51_.quantidade();
        c.Qtd54 = registros54_.quantidade();
        c.Qtd75 = registros75_.quantidade();
        registros51_.copiaPara(arquivo_);
        registros54_.copiaPara(arquivo_);
        resumos();
        registros75_.copiaPara(arquivo_);
        arquivo_.escreve(Registro90(d_, c), TamanhoRegistro);
        leitura_.confere();
        arquivo_.conclui();
        return resultado_;
    }

private:
    // The sales with invoice data in the period that have no number.
    void vendasSemRegistro(bool interestaduais)
    {
        data::Recordset r = db_.query(kVendasSemRegistro, {data::Value(d_.DataI), data::Value(d_.DataF.addDays(1)),
                                                           interestaduais ? 1 : 0, d_.Estado});
        for (; !r.eof(); r.moveNext())
            resultado_.vendasSemRegistro.push_back(r.valueRef(0).toInt());
    }

    // The records of one kept invoice: one 50 (and 51) per products row of
    // its number in the fiscal register, and its items.
    void nota(const data::Recordset& r)
    {
        const NotaConvenio nota{r.valueRef(Cpf_Cgc).toString(), inscricaoCliente(r.valueRef(Insc_Rg)),
                                r.valueRef(1).toDate(), r.valueRef(EstadoCliente).toString(),
                                r.valueRef(CFOP).toString(),
                                r.valueRef(AcrescimoNoValor).toBool()};
        const qint64 linhaNota = r.valueRef(0).toInt();
        // The number's products rows, all read first: its items take their
        // figures from every row of that number.
        linhas_.clear();
        for (; fisco_.em(linhaNota); fisco_.proxima()) {
            const LinhaDaPagina f = fisco_.r();
            if (!ehTexto(f.valueRef(3), u"P"))
                continue;
            linhas_.push_back({LinhaFisco{f.valueRef(2).toString(), f.valueRef(7).toDouble(), f.valueRef(8).toDouble(),
                                          f.valueRef(9).toDouble(), f.valueRef(6).toDouble(), f.valueRef(5).toDouble(),
                                          f.valueRef(4).toDouble(), ehTexto(f.valueRef(10), u"S")},
                               f.valueRef(1).toInt()});
        }
        for (const auto& [linha, linhaFisco] : linhas_) {
            Registro50(registro_, d_, nota, linha);
            arquivo_.escreve(registro_.vista(), TamanhoRegistro);
            ++resultado_.contagem.Qtd50;
            if (linha.VrIPI != 0) {
                Registro51(registro_, d_, nota, linha);
                registros51_.guarda(registro_.vista(), TamanhoRegistro);
            }
            itens(nota, linha, linhaNota, linhaFisco);
        }
    }

    // Records 54 of an invoice number met for the first time, and 75 of the
    // products met for the first time.
    void itens(const NotaConvenio& nota, const LinhaFisco& linha, qint64 linhaNota, qint64 linhaFisco)
    {
        if (notasLidas_.contem(linha.NúmeroNF) || !itens_.em(linhaNota, linhaFisco))
            return;
        figuras_.clear();
        primeiros_.clear();
        for (; itens_.em(linhaNota, linhaFisco); itens_.proxima()) {
            const LinhaDaPagina p = itens_.r();
            if (p.valueRef(PorGuardar).toInt() != 0)
                leitura_.itemPorGuardar(linha.NúmeroNF);
            if (p.valueRef(Procedencia).isNull())
                continue;   // the product was gone when the item was kept: no record for it
            // The product as the item kept it; its texts other than its code
            // go only to its record 75, written the first time the product
            // is met. The IPI rate and base reduction its record 75
            // declares: the product's as the sheet printed them.
            ItemConvenio item{p.valueRef(Coditem).toString(),       {}, {}, {},
                              int(p.valueRef(Procedencia).toInt()), p.valueRef(AliqIPIImpressa).toDouble(),
                              p.valueRef(PercBaseImpressa).toDouble(), int(p.valueRef(NumItem).toInt()),
                              p.valueRef(Quantidade).toDouble(),    p.valueRef(Valor).toDouble(),
                              p.valueRef(VrFull).toDouble(),        p.valueRef(Aliquota).toDouble()};
            item.acrescimoNoValor = nota.acrescimoNoValor;
            item.Valor = p.valueRef(VrLiquido).toDouble();
            item.VrFull = p.valueRef(VrImpresso).toDouble();
            item.Base = p.valueRef(BaseImpressa).toDouble();
            item.ValorIPI = p.valueRef(IPIImpresso).toDouble();
            item.CST = p.valueRef(CSTImpresso).toString();
            const bool primeiro = !produtosLidos_.contains(item.Coditem);
            if (primeiro) {
                item.NCM = p.valueRef(NCM).toString();
                item.Descrição = p.valueRef(Descricao).toString();
                item.Unidade = p.valueRef(Unidade).toString();
                produtosLidos_.insert(item.Coditem);
            }
            figuras_.push_back(std::move(item));
            primeiros_.push_back(primeiro);
        }
        CabecaRegistro54(cabeca54_, d_, nota, linha.NúmeroNF);
        for (std::size_t k = 0; k < figuras_.size(); ++k) {
            Registro54(registro_, cabeca54_.vista(), linha.NúmeroNF, figuras_[k]);
            registros54_.guarda(registro_.vista(), TamanhoRegistro);
            if (primeiros_[k]) {
                Registro75(registro_, d_, linha.NúmeroNF, figuras_[k]);
                registros75_.guarda(registro_.vista(), TamanhoRegistro);
            }
        }
        notasLidas_.insere(linha.NúmeroNF);
    }

    // The fiscal printers' day summaries of the period: 60M and its 60A,
    // written as they are read.
    void resumos()
    {
        data::Recordset r = db_.query(kResumos, {data::Value(d_.DataI), data::Value(d_.DataF.addDays(1))});
        for (; !r.eof(); r.moveNext()) {
            ResumoECF s;
            s.Emissao = r.valueRef(0).toDate();
            s.Serie = r.valueRef(1).toString();
            for (int i = 2; i <= 15; ++i)
                if (r.valueRef(i).isNull())
                    throw Cancelamento(u"O resumo do ECF %1 de %2 está incompleto !"_s.arg(
                        s.Serie.trimmed(), s.Emissao.toString(u"dd/MM/yyyy")));
            s.Equipamento = r.valueRef(2).toString();
            s.ModeloDoc = r.valueRef(3).toString();
            s.COOInicio = r.valueRef(4).toString();
            s.COOFim = r.valueRef(5).toString();
            s.ContadorRed = r.valueRef(6).toString();
            s.ReinicioOp = r.valueRef(7).toString();
            s.VendaBruta = r.valueRef(8).toDouble();
            s.TotalizadorGeral = r.valueRef(9).toDouble();
            s.Cancelamentos = r.valueRef(10).toDouble();
            s.Descontos = r.valueRef(11).toDouble();
            s.F = r.valueRef(12).toDouble();
            s.I = r.valueRef(13).toDouble();
            s.N = r.valueRef(14).toDouble();
            s.ISS = r.valueRef(15).toDouble();
            for (int i = 16; i < 32; ++i)
                s.T << r.valueRef(i).toString();
            arquivo_.escreve(Registro60M(s), TamanhoRegistro);
            const QStringList linhas = Registros60A(s);
            for (const QString& l : linhas)
                arquivo_.escreve(l, TamanhoRegistro);
            resultado_.contagem.Qtd60 += 1 + linhas.size();
        }
    }

    data::Database& db_;
    const DadosConvenio& d_;
    LeituraDoPeriodo& leitura_;
    ArquivoFiscal arquivo_;
    LinhasDaPagina fisco_, itens_;
    Reserva registros51_, registros54_, registros75_;
    std::vector<std::pair<LinhaFisco, qint64>> linhas_;   // the sale's products rows, with their row ids
    std::vector<ItemConvenio> figuras_;      // the number's items
    std::vector<bool> primeiros_;            // per item: its product is met for the first time
    NumerosVistos notasLidas_;
    QSet<QString> produtosLidos_;   // by code
    Campos registro_{TamanhoRegistro};   // the record being written
    Campos cabeca54_{TamanhoRegistro};   // the first fields of the number's records 54
    ResultadoConvenio resultado_;
};

constexpr std::size_t kVendasListadas = 20;

} // namespace

QString AvisoVendasSemRegistro(const std::vector<qint64>& vendas)
{
    QString texto = u"As vendas abaixo têm dados de Nota Fiscal no período, mas nenhum número de Nota Fiscal "
                    "registrado, e não constam do arquivo :\r"_s;
    for (std::size_t i = 0; i < vendas.size() && i < kVendasListadas; ++i)
        texto += u"\r"_s + os::format(double(vendas[i]), "00000000");
    if (vendas.size() > kVendasListadas)
        texto += u"\re mais %1 venda(s)."_s.arg(vendas.size() - kVendasListadas);
    return texto;
}

ResultadoConvenio GeraConvenio(data::Database& db, const DadosConvenio& d)
{
    confere(d);
    return GeraDoPeriodo(db, d.DataI, d.DataF,
                         [&](LeituraDoPeriodo& leitura) { return Geracao(db, d, leitura).executa(); });
}

} // namespace fiscal
