#include "fiscal/convenio_registros.h"

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/formatos.h"
#include "platform/data/convert.h"
#include "platform/os/format.h"

#include <QStringBuilder>
#include <cmath>

using namespace Qt::StringLiterals;

namespace fiscal {

namespace {

QString data8(const QDate& d) { return FormataTexto(d.toString(QStringLiteral("yyyyMMdd")), 8); }

QString situacao(bool cancelada) { return cancelada ? QStringLiteral("S") : QStringLiteral("N"); }

// A number field that must hold its value whole; `onde` names the record's
// invoice or summary in the message.
QString valor(double v, int largura, int decimais, const QString& campo, const QString& onde)
{
    auto campoInteiro = SoNumeroInteiro(v, largura, decimais);
    if (!campoInteiro)
        throw Cancelamento(QStringLiteral("O valor %1 (%2) %3 não cabe no arquivo !")
                               .arg(ValorFixo(v, decimais), campo, onde));
    return *std::move(campoInteiro);
}

QString daNota(const QString& numero) { return QStringLiteral("da Nota Fiscal ") + numero.trimmed(); }

QString doResumo(const ResumoECF& r)
{
    return QStringLiteral("do resumo do ECF %1 de %2").arg(r.Serie.trimmed(), r.Emissao.toString(u"dd/MM/yyyy"));
}

// The customer's registration in records 50 and 51: "ISENTO" and blanks, or
// its digits.
QString inscricao(const NotaConvenio& nota)
{
    if (nota.IECliente == QLatin1String("ISENTO"))
        return FormataTexto(u"ISENTO", 14);
    return SoNumeroTexto(nota.IECliente, 14);
}

double valorTotal(const LinhaFisco& l) { return l.TotalNFA + l.IsenICMS + l.FrSeDe; }

// The fields 3 to 30 shared by records 10 and 90.
QString estabelecimento(const DadosConvenio& d) { return SoNumero(d.cgc, 14, 0) + SoNumeroTexto(d.IE, 14); }

QString linha60A(const ResumoECF& r, QStringView codigo, const QString& montante)
{
    return QStringLiteral("60A") % data8(r.Emissao) % FormataTexto(r.Serie, 20) % FormataTexto(codigo, 4) % montante
           % Replicate(u" ", 79);
}

QString contagem(qint64 n)
{
    return valor(double(n), 8, 0, QStringLiteral("contagem de registros"), QStringLiteral("do registro 90"));
}

} // namespace

std::optional<QString> NumeroEstabelecimento(const QString& texto)
{
    const auto n = data::parseNumber(texto.trimmed());
    if (!n || *n < 0 || *n != std::floor(*n) || *n > 99999)
        return std::nullopt;
    return os::format(*n, "00000");
}

QString SituacaoTributaria(const ItemConvenio& item, double IsenICMS)
{
    const QString icms = item.BaseICMSProduto != 100 ? QStringLiteral("20")
                         : IsenICMS != 0            ? QStringLiteral("40")
                                                    : QStringLiteral("00");
    return QString::number(item.Procedencia) + icms;
}

QString Registro10(const DadosConvenio& d)
{
    return QStringLiteral("10") % estabelecimento(d) % FormataTexto(d.Razão, 35) % FormataTexto(d.Município, 30)
           % FormataTexto(d.Estado, 2) % SoNumero(d.Fax, 10, 0) % data8(d.DataI) % data8(d.DataF) % u'3'
           % FormataTexto(QStringView(d.Padrão).left(1), 1) % FormataTexto(QStringView(d.Finalidade).mid(1, 1), 1);
}

QString Registro11(const DadosConvenio& d)
{
    return QStringLiteral("11") % FormataTexto(d.Endereço, 34) % NumeroEstabelecimento(d.Numero).value_or(u"00000"_s)
           % FormataTexto(d.Complemento, 22) % FormataTexto(d.Bairro, 15) % SoNumero(d.CEP, 8, 0)
           % FormataTexto(d.Contato, 28) % SoNumero(d.Telefone, 12, 0);
}

QString Registro50(const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& l)
{
    const QString onde = daNota(l.NúmeroNF);
    return QStringLiteral("50") % SoNumero(nota.Cpf_Cgc, 14, 0) % inscricao(nota) % data8(nota.Emissão)
           % FormataTexto(nota.EstadoCliente, 2) % FormataTexto(QStringView(d.Modelo).left(2), 2)
           % FormataTexto(d.Série, 3) % SoNumero(l.NúmeroNF, 6, 0) % SoNumero(nota.CFOP, 4, 0) % u'P'
           % valor(valorTotal(l), 13, 2, QStringLiteral("Valor Total"), onde)
           % valor(l.BaseICMS, 13, 2, QStringLiteral("Base de Cálculo do ICMS"), onde)
           % valor(l.BaseICMS * l.Alíquota / 100, 13, 2, QStringLiteral("Valor do ICMS"), onde)
           % valor(l.IsenICMS, 13, 2, QStringLiteral("Isenta ou não Tributada"), onde)
           % valor(l.FrSeDe, 13, 2, QStringLiteral("Outras"), onde)
           % valor(l.Alíquota, 4, 2, QStringLiteral("Alíquota"), onde) % situacao(l.cancelada);
}

QString Registro51(const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& l)
{
    const QString onde = daNota(l.NúmeroNF);
    return QStringLiteral("51") % SoNumero(nota.Cpf_Cgc, 14, 0) % inscricao(nota) % data8(nota.Emissão)
           % FormataTexto(nota.EstadoCliente, 2) % FormataTexto(d.Série, 3) % SoNumero(l.NúmeroNF, 6, 0)
           % SoNumero(nota.CFOP, 4, 0) % valor(valorTotal(l), 13, 2, QStringLiteral("Valor Total"), onde)
           % valor(l.VrIPI, 13, 2, QStringLiteral("Valor do IPI"), onde) % Replicate(u"0", 13)
           % valor(l.FrSeDe, 13, 2, QStringLiteral("Outras"), onde) % Replicate(u" ", 20) % situacao(l.cancelada);
}

QString Registro54(const DadosConvenio& d, const NotaConvenio& nota, const QString& NúmeroNF, double IsenICMS,
                   const ItemConvenio& item)
{
    const QString onde = daNota(NúmeroNF);
    const double base = item.Valor * item.BaseICMSProduto / 100;
    const double ipi = item.Valor - item.Valor / (1 + item.IPI / 100);
    return QStringLiteral("54") % SoNumero(nota.Cpf_Cgc, 14, 0) % FormataTexto(QStringView(d.Modelo).left(2), 2)
           % FormataTexto(d.Série, 3) % SoNumero(NúmeroNF, 6, 0) % SoNumero(nota.CFOP, 4, 0)
           % FormataTexto(SituacaoTributaria(item, IsenICMS), 3)
           % valor(item.NumItem, 3, 0, QStringLiteral("Número do Item"), onde)
           % FormataTexto(item.Coditem.trimmed(), 14)
           % valor(item.Quantidade, 11, 3, QStringLiteral("Quantidade"), onde)
           % valor(item.VrFull, 12, 2, QStringLiteral("Valor do Produto"), onde)
           % valor(item.VrFull - item.Valor, 12, 2, QStringLiteral("Desconto"), onde)
           % valor(base, 12, 2, QStringLiteral("Base de Cálculo do ICMS"), onde) % Replicate(u"0", 12)
           % valor(ipi, 12, 2, QStringLiteral("Valor do IPI"), onde)
           % valor(item.Alíquota, 4, 2, QStringLiteral("Alíquota"), onde);
}

QString Registro75(const DadosConvenio& d, const QString& NúmeroNF, const ItemConvenio& item)
{
    const QString onde = daNota(NúmeroNF);
    return QStringLiteral("75") % data8(d.DataI) % data8(d.DataF) % FormataTexto(item.Coditem.trimmed(), 14)
           % FormataTexto(item.NCM.trimmed(), 8) % FormataTexto(item.Descrição.trimmed(), 53)
           % FormataTexto(item.Unidade.trimmed(), 6)
           % valor(item.IPI, 5, 2, QStringLiteral("Alíquota do IPI"), onde)
           % valor(item.Alíquota, 4, 2, QStringLiteral("Alíquota do ICMS"), onde)
           % valor(100 - item.BaseICMSProduto, 5, 2, QStringLiteral("Redução da Base de Cálculo"), onde)
           % Replicate(u"0", 13);
}

QString Registro60M(const ResumoECF& r)
{
    const QString onde = doResumo(r);
    return QStringLiteral("60M") % data8(r.Emissao) % FormataTexto(r.Serie, 20) % SoNumero(r.Equipamento, 3, 0)
           % FormataTexto(r.ModeloDoc, 2) % SoNumero(r.COOInicio, 6, 0) % SoNumero(r.COOFim, 6, 0)
           % SoNumero(r.ContadorRed, 6, 0) % SoNumero(r.ReinicioOp, 3, 0)
           % valor(r.VendaBruta, 16, 2, QStringLiteral("Venda Bruta"), onde)
           % valor(r.TotalizadorGeral, 16, 2, QStringLiteral("Totalizador Geral"), onde) % Replicate(u" ", 37);
}

QStringList Registros60A(const ResumoECF& r)
{
    const QString onde = doResumo(r);
    const std::pair<const char16_t*, double> fixos[] = {
        {u"CANC", r.Cancelamentos}, {u"DESC", r.Descontos}, {u"F   ", r.F},
        {u"I   ", r.I},             {u"N   ", r.N},         {u"ISS ", r.ISS}};
    QStringList linhas;
    for (const auto& [codigo, montante] : fixos)
        linhas << linha60A(r, codigo, valor(montante, 12, 2, QString::fromUtf16(codigo).trimmed(), onde));
    for (const QString& t : r.T)
        if (!t.isEmpty() && t != QLatin1String(TotalizadorSemUso))
            linhas << linha60A(r, QStringView(t).left(4), SoNumero(QStringView(t).mid(4), 12, 0));
    return linhas;
}

QString Registro90(const DadosConvenio& d, const ContagemConvenio& c)
{
    const qint64 total = c.Qtd50 + c.Qtd51 + c.Qtd54 + c.Qtd60 + c.Qtd75 + 3;
    return QStringLiteral("90") % estabelecimento(d) % u"50"_s % contagem(c.Qtd50) % u"51"_s % contagem(c.Qtd51) % u"54"_s
           % contagem(c.Qtd54) % u"60"_s % contagem(c.Qtd60) % u"75"_s % contagem(c.Qtd75) % u"99"_s % contagem(total)
           % Replicate(u" ", 35) % u'1';
}

} // namespace fiscal
