#include "fiscal/cat102.h"

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/formatos.h"
#include "fiscal/periodo.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QRegularExpression>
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

const QString kColunas =
    u"d.NVenda, d.SaídaEntrada, d.IEST, d.Frete, d.Placa, d.UFVeiculo, d.Quantidade, d.Espécie, d.Marca, d.Número, "
    "d.IC1, d.IC2, d.IC3, d.Obs1, d.Obs2, d.Obs3, d.VrFrete, d.VrSeguro, d.VrDespesas, "
    "o.Natureza, o.CFOP, o.CalculaIPI, o.CalculaICMS, "
    "f.Cpf_Cgc, f.Pessoa, f.Nome, f.Endereço, f.Bairro, f.Cidade, f.Estado, f.Cep, f.Telefone1, f.Insc_Rg, "
    "t.Código, t.Cpf_Cgc, t.Pessoa, t.Nome, t.Insc_Rg, t.Endereço, t.Cidade, t.Estado"_s;

const QString kJuncoes = u"LEFT JOIN CatVenda v ON v.Documento = d.NVenda "
                         "LEFT JOIN CatFicha f ON f.Código = v.CodCli "
                         "LEFT JOIN CatFicha t ON t.Código = d.Transportadora "_s;

// The products rows of the page's sales in the fiscal register, each after
// its invoice data row in the order they were stored, with the sums of the
// register's rows of the same number.
const QString kFisco = u"SELECT d.rowid, f.rowid, f.NúmeroNF, f.Cancela, f.BaseICMS, f.Alíquota, "
                       "(SELECT SUM(g.VrIPI) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF), "
                       "(SELECT SUM(g.BaseICMS) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF), "
                       "(SELECT SUM(g.TotalNFA) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF), "
                       "(SELECT SUM(g.FrSeDe) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF) "
                       "FROM CatDadosNF d INNER JOIN CatFisco f ON f.NumVenda = d.NVenda AND f.ProdSer = 'P' "
                       "WHERE %1 ORDER BY d.Emissão, d.rowid, f.rowid"_s;

// The items of each invoice number of the page's sales, after the first
// products row of that number in its sale, in the order they were stored.
const QString kItens = u"SELECT d.rowid, f.rowid, p.CodProd, i.Descrição, i.NCM, i.Unidade, p.Quantidade, p.Valor, "
                       "i.SituTribu, p.Alíquota, i.IPI "
                       "FROM CatDadosNF d INNER JOIN CatFisco f ON f.NumVenda = d.NVenda AND f.ProdSer = 'P' "
                       "INNER JOIN CatProdNF p ON p.NNf = f.NúmeroNF "
                       "LEFT JOIN CatItem i ON i.Coditem = p.CodProd "
                       "WHERE %1 AND NOT EXISTS (SELECT 1 FROM CatFisco g WHERE g.NumVenda = f.NumVenda "
                       "AND g.ProdSer = 'P' AND g.NúmeroNF = f.NúmeroNF COLLATE BINARY AND g.rowid < f.rowid) "
                       "ORDER BY d.Emissão, d.rowid, f.rowid, p.rowid"_s;

const QString kZero = u"0,00"_s;

// The text of a field: without leading and trailing blanks, "" for Null.
QString texto(const data::Value& v) { return v.toString().trimmed(); }

QString dinheiro(double v) { return ValorFixo(v, 2); }

// CPF (11 digits) of a natural person, CNPJ (14) of any other.
QString documento(const data::Value& cpfCgc, const data::Value& pessoa)
{
    return SoNumero(cpfCgc.toString(), pessoa.toString() == QLatin1String("F") ? 11 : 14, 0);
}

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
// row, its ICMS from all of them, and the sums of the register's rows of that
// number.
struct Nota {
    QString numero;
    qint64 primeiraLinha = 0;   // the first products row's row id
    bool cancelada = false;
    double icms = 0;
    double ipi = 0, base = 0, total = 0, frSeDe = 0;
};

class Geracao {
public:
    Geracao(data::Database& db, const DadosCAT102& d) : db_(db), d_(d), arquivo_(CaminhoArquivo(d.Arquivo))
    {
        resultado_.caminho = arquivo_.caminho();
    }

    ResultadoCAT102 executa()
    {
        arquivo_.escreve(Registro10CAT102(d_));
        PercorrePeriodo(
            db_, kColunas, JuncaoNatureza() + u' ' + kJuncoes, d_.DataI, d_.DataF,
            [this](const Pagina& pagina) {
                fisco_ = LinhasDaPagina(db_, kFisco, pagina);
                itens_ = LinhasDaPagina(db_, kItens, pagina);
            },
            [this](const data::Recordset& r) { venda(r); });
        arquivo_.escreve(Registro90CAT102(resultado_.contagem));
        arquivo_.conclui();
        return resultado_;
    }

private:
    void escreve(const QStringList& campos, qint64& contador)
    {
        arquivo_.escreve(Registro(campos));
        ++contador;
    }

    void venda(const data::Recordset& r)
    {
        std::vector<Nota> notas;
        const qint64 linha = r.value(0).toInt();
        for (; fisco_.em(linha); fisco_.proxima()) {
            const data::Recordset& f = fisco_.r();
            const QString numero = f.value(2).toString();
            auto n = std::find_if(notas.begin(), notas.end(), [&](const Nota& x) { return x.numero == numero; });
            if (n == notas.end())
                n = notas.insert(notas.end(),
                                 Nota{numero, f.value(1).toInt(), f.value(3).toString() == QLatin1String("S"), 0,
                                      f.value(6).toDouble(), f.value(7).toDouble(), f.value(8).toDouble(),
                                      f.value(9).toDouble()});
            n->icms += f.value(4).toDouble() * f.value(5).toDouble() / 100;
        }
        const auto cfop = PartesCFOP(r.value(CFOP).toString());
        for (const Nota& n : notas)
            nota(r, n, cfop, &n == &notas.front());
    }

    // The records of one invoice number; the sale's freight, insurance and
    // expenses go with its first number only, as the fiscal register keeps
    // them on its first row.
    void nota(const data::Recordset& r, const Nota& n, const std::pair<QString, QString>& cfop, bool primeira)
    {
        auto& c = resultado_.contagem;
        const QString iest = texto(r.value(IEST));
        escreve({u"20"_s, n.cancelada ? u"C"_s : u"I"_s, n.cancelada ? u"Justificativa do cancelamento"_s : QString(),
                 r.value(Natureza).toString().left(60).trimmed(), d_.Serie.trimmed(), n.numero.trimmed(),
                 r.value(1).toDate().toString(u"dd/MM/yyyy") + u" 00:00:00"_s, QString(),
                 r.value(SaidaEntrada).toString() == QLatin1String("S") ? u"1"_s : u"0"_s, SoDigitos(cfop.first),
                 iest.isEmpty() ? QString() : SoDigitos(iest), QString(),
                 documento(r.value(CliCpf), r.value(CliPessoa)), texto(r.value(CliNome)), texto(r.value(CliEndereco)),
                 u"0"_s, u"0"_s, texto(r.value(CliBairro)), texto(r.value(CliCidade)), texto(r.value(CliEstado)),
                 SoNumero(texto(r.value(CliCep)), 8, 0), QString(), SoNumero(texto(r.value(CliTelefone)), 10, 0),
                 SoNumero(texto(r.value(CliInsc)), 14, 0)},
                c.Qtd20);
        if (n.cancelada)
            return;

        const bool calculaIPI = r.value(CalculaIPI).toBool();
        double produtos = 0;
        const qint64 linha = r.value(0).toInt();
        for (; itens_.em(linha, n.primeiraLinha); itens_.proxima()) {
            const data::Recordset& p = itens_.r();
            const double quantidade = p.value(6).toDouble(), valor = p.value(7).toDouble(),
                         ipi = p.value(10).toDouble();
            produtos += valor;
            QString descricao = texto(p.value(3));
            if (!cfop.second.isEmpty())
                descricao += u' ' + cfop.second;
            escreve({u"30"_s, texto(p.value(2)), descricao, texto(p.value(4)), texto(p.value(5)),
                     ValorFixo(quantidade, 4), ValorFixo(quantidade != 0 ? valor / quantidade : 0, 4), dinheiro(valor),
                     texto(p.value(8)), dinheiro(p.value(9).toDouble()), calculaIPI ? dinheiro(ipi) : kZero,
                     calculaIPI ? dinheiro(valor * ipi / 100) : kZero},
                    c.Qtd30);
        }

        const double ipi = n.ipi, base = n.base, total = n.total, frSeDe = n.frSeDe;
        const bool calculaICMS = r.value(CalculaICMS).toBool();
        escreve({u"40"_s, dinheiro(calculaICMS ? base : 0), dinheiro(calculaICMS ? n.icms : 0), kZero, kZero,
                 dinheiro(produtos), dinheiro(primeira ? r.value(VrFrete).toDouble() : 0),
                 dinheiro(primeira ? r.value(VrSeguro).toDouble() : 0),
                 produtos > total ? dinheiro(produtos - total) : kZero, dinheiro(ipi),
                 dinheiro(primeira ? r.value(VrDespesas).toDouble() : 0), dinheiro(total + frSeDe), kZero, kZero, kZero},
                c.Qtd40);

        const bool temTransportadora = !r.value(TraCodigo).isNull();
        const QString ieTransportadora = texto(r.value(TraInsc));
        const QString uf = r.value(UFVeiculo).toString();
        const QString volumes = texto(r.value(Volumes));
        QStringList r50{u"50"_s, r.value(Frete).toString() == QLatin1String("E") ? u"0"_s : u"1"_s};
        if (temTransportadora)
            r50 << documento(r.value(TraCpf), r.value(TraPessoa)) << texto(r.value(TraNome))
                << (ieTransportadora.isEmpty() ? QString() : SoDigitos(ieTransportadora))
                << texto(r.value(TraEndereco)) << texto(r.value(TraCidade)) << texto(r.value(TraEstado));
        else
            r50 << QString() << QString() << QString() << QString() << QString() << QString();
        r50 << texto(r.value(Placa)) << (uf == QLatin1String("Nenhum") ? QString() : uf)
            << (volumes.isEmpty() ? u"0"_s : SoNumero(volumes, 15, 0)) << texto(r.value(Especie))
            << texto(r.value(Marca)) << texto(r.value(NumeroVolumes)) << QString() << QString();
        escreve(r50, c.Qtd50);

        QStringList informacoes;
        for (int col : {IC1, IC2, IC3, Obs1, Obs2, Obs3})
            informacoes << texto(r.value(col));
        escreve({u"60"_s, QString(), QString(), informacoes.join(u' ')}, c.Qtd60);
    }

    data::Database& db_;
    const DadosCAT102& d_;
    ArquivoFiscal arquivo_;
    LinhasDaPagina fisco_, itens_;
    ResultadoCAT102 resultado_;
};

} // namespace

QString Registro(const QStringList& campos)
{
    QStringList limpos;
    limpos.reserve(campos.size());
    for (QString c : campos) {
        for (QChar& ch : c)
            if (ch == u'|' || ch == u'\r' || ch == u'\n')
                ch = u' ';
        limpos << c;
    }
    return limpos.join(u'|');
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
    return Geracao(db, d).executa();
}

} // namespace fiscal
