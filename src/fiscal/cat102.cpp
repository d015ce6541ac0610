#include "fiscal/cat102.h"

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/convenio_registros.h"
#include "fiscal/formatos.h"
#include "fiscal/periodo.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"

#include <QRegularExpression>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace fiscal {

namespace {

// Columns of the period walk, from position 2 on.
enum Coluna {
    NVenda = 2, SaidaEntrada, IEST, Frete, Placa, UFVeiculo, Volumes, Especie, Marca, NumeroVolumes,
    IC1, IC2, IC3, Obs1, Obs2, Obs3, VrFrete, VrSeguro, VrDespesas,
    Natureza, CFOP, CalculaIPI, CalculaICMS,
    CliCpf, CliPessoa, CliNome, CliEndereco, CliBairro, CliCidade, CliEstado, CliCep, CliTelefone, CliInsc,
    TraCodigo, TraCpf, TraPessoa, TraNome, TraInsc, TraEndereco, TraCidade, TraEstado
};

// Each kept invoice (CatNFImpressa) as printed: its nature and switches,
// its customer and its carrier.
const QString kColunas =
    u"d.NVenda, d.SaídaEntrada, d.IEST, d.Frete, d.Placa, d.UFVeiculo, d.Quantidade, d.Espécie, d.Marca, d.Número, "
    "d.IC1, d.IC2, d.IC3, d.Obs1, d.Obs2, d.Obs3, d.VrFrete, d.VrSeguro, d.VrDespesas, "
    "d.NomeNatureza, d.CFOP, d.CalculaIPI, d.CalculaICMS, "
    "d.CliCpf_Cgc, d.CliPessoa, d.CliNome, d.CliEndereço, d.CliBairro, d.CliCidade, d.CliEstado, d.CliCep, "
    "d.CliTelefone, d.CliInsc_Rg, "
    "d.Transportadora, d.TraCpf_Cgc, d.TraPessoa, d.TraNome, d.TraInsc_Rg, d.TraEndereço, d.TraCidade, d.TraEstado"_s;

// The products rows of each kept invoice's number in the fiscal register,
// in the order they were stored, with the sums of the register's rows of
// that number.
const QString kColunasFisco = u"f.NúmeroNF, f.Cancela, f.BaseICMS, f.Alíquota, "
                              "(SELECT SUM(g.VrIPI) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF), "
                              "(SELECT SUM(g.BaseICMS) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF), "
                              "(SELECT SUM(g.TotalNFA) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF), "
                              "(SELECT SUM(g.FrSeDe) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF), "
                              "(SELECT SUM(g.IsenICMS) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF), f.VrIPI"_s;

const QString kColunasItens =
    u"p.CodProdImpresso, p.DescricaoImpressa, p.NCMImpresso, p.UnidadeImpressa, p.Quantidade, p.Alíquota, "
    "p.VrLiquido, p.VrImpresso, p.IPIImpresso, p.AliqIPIImpressa, p.SituacaoImpressa, "_s
    + kItemPorGuardar;

const LeituraDaPagina kFisco{
    {u"f.rowid"_s},
    kColunasFisco,
    u"CatNFImpressa d INNER JOIN CatFisco f ON f.NúmeroNF = d.NúmeroNF AND f.ProdSer = 'P'"_s,
    {}};

// The items of each kept invoice's number, after its first products row,
// with their products as they were kept.
const LeituraDaPagina kItens{
    {u"f.rowid"_s, u"p.rowid"_s},
    kColunasItens,
    u"CatNFImpressa d INNER JOIN CatFisco f ON f.NúmeroNF = d.NúmeroNF AND f.ProdSer = 'P' "
    "INNER JOIN CatProdNF p ON p.NNf = f.NúmeroNF"_s,
    u"NOT EXISTS (SELECT 1 FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF "
    "AND g.NúmeroNF = f.NúmeroNF COLLATE BINARY "
    "AND g.ProdSer = 'P' AND g.rowid < f.rowid)"_s};

// Columns of kItens.
enum Item { CodProd = 3, Descricao, NCM, Unidade, Quantidade, Aliquota, VrLiquido, VrImpresso, IPIImpresso,
            AliqIPIImpressa, SituacaoImpressa, PorGuardar };

// The text of a field: without leading and trailing blanks, "" for Null.
// A field's text read where the row keeps it; only a field that holds no
// text is written into `copia` first.
QStringView texto(const data::Value& v, QString&& copia = QString())
{
    if (const QString* t = v.textIf())
        return QStringView(*t).trimmed();
    copia = v.toString();
    return QStringView(copia).trimmed();
}

// One record, field by field: the fields joined by "|", each written as
// Registro writes it, into a buffer that it empties first.
class Linha {
public:
    explicit Linha(Campos& campos) : campos_(campos) { campos_.limpa(); }

    Linha& operator<<(QStringView campo)
    {
        separa();
        return continua(campo);
    }
    // More text in the field written last.
    Linha& continua(QStringView texto)
    {
        campos_.trocando(texto, u"|\r\n", u' ');
        return *this;
    }
    // The value with `decimais` decimals (ValorFixo).
    Linha& valor(double v, int decimais)
    {
        separa();
        campos_.valorFixo(v, decimais);
        return *this;
    }
    Linha& dinheiro(double v) { return valor(v, 2); }
    // SoNumero without decimals.
    Linha& numero(QStringView texto, int largura)
    {
        separa();
        campos_.numero(texto, largura);
        return *this;
    }
    // The digits of the text.
    Linha& digitos(QStringView texto)
    {
        separa();
        campos_.digitos(texto);
        return *this;
    }
    // CPF (11 digits) of a natural person, CNPJ (14) of any other.
    Linha& documento(const data::Value& cpfCgc, const data::Value& pessoa)
    {
        return numero(cpfCgc.toString(), pessoa.toString() == QLatin1String("F") ? 11 : 14);
    }
    // The date as "dd/MM/yyyy".
    Linha& data(const QDate& d)
    {
        separa();
        campos_.dataDMA(d);
        return *this;
    }
    // `quantos` empty fields.
    Linha& vazios(int quantos)
    {
        for (int i = 0; i < quantos; ++i)
            separa();
        return *this;
    }
    QStringView vista() const { return campos_.vista(); }

private:
    void separa()
    {
        if (!primeiro_)
            campos_ << u'|';
        primeiro_ = false;
    }

    Campos& campos_;
    bool primeiro_ = true;
};

QString contagem(qint64 n) { return QString::number(n).rightJustified(5, u'0'); }

void confere(const DadosCAT102& d)
{
    static const QRegularExpression nome(u"^CAT102_[0-9]{4}$"_s);
    if (!nome.match(d.Arquivo).hasMatch())
        throw Cancelamento(u"Nome do arquivo inválido !"_s);
    if (!d.DataI.isValid())
        throw Cancelamento(u"Data Inicial Inválida !"_s);
    if (!d.DataF.isValid())
        throw Cancelamento(u"Data Final Inválida !"_s);
    if (d.DataI > d.DataF)
        throw Cancelamento(u"Data inicial maior que data final!"_s);
}

// An invoice number of a sale: its cancelled mark from its first products
// row, its ICMS (in cents per rate, as the sheet prints it) from all of them,
// and the sums of the register's rows of that number.
struct Nota {
    QString numero;
    qint64 primeiraLinha = 0;   // the first products row's row id
    bool cancelada = false;
    double icms = 0;
    double ipi = 0, base = 0, total = 0, frSeDe = 0, isento = 0;
};

class Geracao {
public:
    Geracao(data::Database& db, const DadosCAT102& d, LeituraDoPeriodo& leitura)
        : db_(db), d_(d), leitura_(leitura), arquivo_(CaminhoArquivo(d.Arquivo))
    {
        resultado_.caminho = arquivo_.caminho();
    }

    ResultadoCAT102 executa()
    {
        arquivo_.escreve(Registro10CAT102(d_));
        // Every printed invoice, as it was kept.
        PercorrePeriodo(
            db_, FonteNotasImpressas(), kColunas, d_.DataI, d_.DataF,
            [this](const Pagina& pagina) {
                fisco_.abre(db_, kFisco, pagina);
                itens_.abre(db_, kItens, pagina);
            },
            [this](const data::Recordset& r) { venda(r); },
            [this] {
                fisco_.fecha();
                itens_.fecha();
            });
        arquivo_.escreve(Registro90CAT102(resultado_.contagem));
        leitura_.confere();
        arquivo_.conclui();
        return resultado_;
    }

private:
    void escreve(const Linha& linha, qint64& contador)
    {
        arquivo_.escreve(linha.vista());
        ++contador;
    }

    void venda(const data::Recordset& r)
    {
        notas_.clear();
        const qint64 linha = r.valueRef(0).toInt();
        for (; fisco_.em(linha); fisco_.proxima()) {
            const LinhaDaPagina f = fisco_.r();
            const QString numero = f.valueRef(2).toString();
            auto n = std::find_if(notas_.begin(), notas_.end(), [&](const Nota& x) { return x.numero == numero; });
            if (n == notas_.end())
                n = notas_.insert(notas_.end(),
                                  Nota{numero, f.valueRef(1).toInt(), f.valueRef(3).toString() == QLatin1String("S"), 0,
                                       f.valueRef(6).toDouble(), f.valueRef(7).toDouble(), f.valueRef(8).toDouble(),
                                       f.valueRef(9).toDouble(), f.valueRef(10).toDouble()});
            n->icms += os::percentualDe(os::Dinheiro::de(f.valueRef(4).toDouble()), f.valueRef(5).toDouble()).reais();
        }
        const auto cfop = PartesCFOP(r.valueRef(CFOP).toString());
        for (const Nota& n : notas_)
            nota(r, n, cfop, &n == &notas_.front());
    }

    // The records of one invoice number; the sale's freight, insurance and
    // expenses go with its first number only, as the fiscal register keeps
    // them on its first row.
    void nota(const data::Recordset& r, const Nota& n, const std::pair<QString, QString>& cfop, bool primeira)
    {
        auto& c = resultado_.contagem;
        Linha r20(linha_);
        r20 << u"20" << (n.cancelada ? u"C" : u"I") << (n.cancelada ? u"Justificativa do cancelamento" : u"")
            << Esquerda(r.valueRef(Natureza).toString(), 60).trimmed() << QStringView(d_.Serie).trimmed()
            << QStringView(n.numero).trimmed();
        r20.data(r.valueRef(1).toDate()).continua(u" 00:00:00");
        r20.vazios(1) << (r.valueRef(SaidaEntrada).toString() == QLatin1String("S") ? u"1" : u"0");
        r20.digitos(cfop.first).digitos(texto(r.valueRef(IEST))).vazios(1);
        r20.documento(r.valueRef(CliCpf), r.valueRef(CliPessoa))
            << texto(r.valueRef(CliNome)) << texto(r.valueRef(CliEndereco)) << u"0" << u"0" << texto(r.valueRef(CliBairro))
            << texto(r.valueRef(CliCidade)) << texto(r.valueRef(CliEstado));
        r20.numero(r.valueRef(CliCep).toString(), 8).vazios(1).numero(r.valueRef(CliTelefone).toString(), 10)
            .numero(r.valueRef(CliInsc).toString(), 14);
        escreve(r20, c.Qtd20);
        if (n.cancelada)
            return;

        const bool calculaIPI = r.valueRef(CalculaIPI).toBool();
        const qint64 linha = r.valueRef(0).toInt();
        itensDaNota_.clear();
        linhasItens_.clear();
        for (; itens_.em(linha, n.primeiraLinha); itens_.proxima()) {
            const LinhaDaPagina p = itens_.r();
            if (p.valueRef(PorGuardar).toInt() != 0)
                leitura_.itemPorGuardar(n.numero);
            ItemConvenio item;
            item.IPI = p.valueRef(AliqIPIImpressa).toDouble();
            item.Valor = p.valueRef(VrLiquido).toDouble();
            item.VrFull = p.valueRef(VrImpresso).toDouble();
            item.ValorIPI = p.valueRef(IPIImpresso).toDouble();
            item.Alíquota = p.valueRef(Aliquota).toDouble();
            itensDaNota_.push_back(item);
            linhasItens_.push_back(p);
        }
        // Each line as printed: its full value, the invoice's discount line
        // the sum of what the lines lost.
        double produtos = 0, desconto = 0;
        for (std::size_t k = 0; k < itensDaNota_.size(); ++k) {
            const LinhaDaPagina& p = linhasItens_[k];
            // Record 30 has no field for a surcharge: a line that gained one
            // is declared at the value it came to.
            const ValorDeclarado declarado = Declarado(itensDaNota_[k].Valor, itensDaNota_[k].VrFull);
            const double quantidade = p.valueRef(Quantidade).toDouble(),
                         valor = declarado.acrescimo ? itensDaNota_[k].Valor : declarado.valor,
                         aliquotaIPI = itensDaNota_[k].IPI;
            produtos += valor;
            if (!declarado.acrescimo)
                desconto += declarado.desconto;
            Linha r30(linha_);
            r30 << u"30" << texto(p.valueRef(CodProd)) << texto(p.valueRef(Descricao));
            if (!cfop.second.isEmpty())
                r30.continua(u" ").continua(cfop.second);
            r30 << texto(p.valueRef(NCM)) << texto(p.valueRef(Unidade));
            r30.valor(quantidade, 4).valor(quantidade != 0 ? valor / quantidade : 0, 4).dinheiro(valor);
            r30 << texto(p.valueRef(SituacaoImpressa));
            r30.dinheiro(p.valueRef(Aliquota).toDouble())
                .dinheiro(calculaIPI ? aliquotaIPI : 0)
                .dinheiro(calculaIPI ? itensDaNota_[k].ValorIPI : 0);
            escreve(r30, c.Qtd30);
        }

        // The invoice's total as printed: its rates' totals, its exempt
        // amount (kept once, on its first row) and its freight, insurance
        // and expenses.
        const double ipi = n.ipi, base = n.base, total = n.total + n.isento + n.frSeDe;
        const bool calculaICMS = r.valueRef(CalculaICMS).toBool();
        Linha r40(linha_);
        r40 << u"40";
        r40.dinheiro(calculaICMS ? base : 0).dinheiro(calculaICMS ? n.icms : 0).dinheiro(0).dinheiro(0)
            .dinheiro(produtos).dinheiro(primeira ? r.valueRef(VrFrete).toDouble() : 0)
            .dinheiro(primeira ? r.valueRef(VrSeguro).toDouble() : 0).dinheiro(desconto)
            .dinheiro(ipi).dinheiro(primeira ? r.valueRef(VrDespesas).toDouble() : 0).dinheiro(total)
            .dinheiro(0).dinheiro(0).dinheiro(0);
        escreve(r40, c.Qtd40);

        const QString uf = r.valueRef(UFVeiculo).toString();
        const QString volumes = texto(r.valueRef(Volumes)).toString();
        Linha r50(linha_);
        r50 << u"50" << (r.valueRef(Frete).toString() == QLatin1String("E") ? u"0" : u"1");
        if (!r.valueRef(TraCodigo).isNull()) {
            r50.documento(r.valueRef(TraCpf), r.valueRef(TraPessoa)) << texto(r.valueRef(TraNome));
            r50.digitos(texto(r.valueRef(TraInsc))) << texto(r.valueRef(TraEndereco)) << texto(r.valueRef(TraCidade))
                                                   << texto(r.valueRef(TraEstado));
        } else {
            r50.vazios(6);
        }
        r50 << texto(r.valueRef(Placa)) << (uf == QLatin1String("Nenhum") ? QString() : uf);
        if (volumes.isEmpty())
            r50 << u"0";
        else
            r50.numero(volumes, 15);
        r50 << texto(r.valueRef(Especie)) << texto(r.valueRef(Marca)) << texto(r.valueRef(NumeroVolumes));
        r50.vazios(2);
        escreve(r50, c.Qtd50);

        Linha r60(linha_);
        r60 << u"60";
        r60.vazios(2);
        QString informacoes;
        for (int col : {IC1, IC2, IC3, Obs1, Obs2, Obs3}) {
            if (col != IC1)
                informacoes += u' ';
            informacoes += texto(r.valueRef(col));
        }
        r60 << informacoes;
        escreve(r60, c.Qtd60);
    }

    data::Database& db_;
    const DadosCAT102& d_;
    LeituraDoPeriodo& leitura_;
    ArquivoFiscal arquivo_;
    LinhasDaPagina fisco_, itens_;
    std::vector<Nota> notas_;   // the invoice numbers of the sale being written
    std::vector<ItemConvenio> itensDaNota_;    // the items of the number being written
    std::vector<LinhaDaPagina> linhasItens_;   // and their rows
    Campos linha_{512};         // the record being written
    ResultadoCAT102 resultado_;
};

} // namespace

QString Registro(const QStringList& campos)
{
    Campos texto(160);
    Linha linha(texto);
    for (const QString& c : campos)
        linha << c;
    return texto.toma();
}

std::pair<QString, QString> PartesCFOP(const QString& CFOP)
{
    const qsizetype barra = CFOP.indexOf(u'/');
    if (barra < 0)
        return {CFOP, QString()};
    return {CFOP.left(barra), CFOP.mid(barra + 1)};
}

QString Registro10CAT102(const DadosCAT102& d)
{
    return Registro({u"10"_s, u"1,00"_s, SoNumero(d.CNPJ, 14, 0), d.DataI.toString(u"dd/MM/yyyy"),
                     d.DataF.toString(u"dd/MM/yyyy")});
}

QString Registro90CAT102(const ContagemCAT102& c)
{
    return Registro({u"90"_s, contagem(c.Qtd20), contagem(c.Qtd30), contagem(c.Qtd40), contagem(c.Qtd50),
                     contagem(c.Qtd60)});
}

ResultadoCAT102 GeraCAT102(data::Database& db, const DadosCAT102& d)
{
    confere(d);
    return GeraDoPeriodo(db, d.DataI, d.DataF,
                         [&](LeituraDoPeriodo& leitura) { return Geracao(db, d, leitura).executa(); });
}

} // namespace fiscal
