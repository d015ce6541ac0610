/*
 * Turns the filing data, invoices, items, printer summaries and totals into lines of the tax file.
 * Most builders append fields to a Campos buffer from left to right, so the order of the calls is
 * the layout, and the widths must add up to TamanhoRegistro because nothing here checks the
 * finished length. Text is cut or padded to its field, while amounts go through valor, which
 * throws when the digits do not fit and uses Onde to name the source. Forms that take a Campos
 * empty it first and leave the line in it; their QString counterparts supply a buffer of their
 * own.
 */
#include "fiscal/convenio_registros.h"

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/formatos.h"
#include "platform/data/convert.h"
#include "platform/os/format.h"

#include <QStringBuilder>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace fiscal {

namespace {

// An invalid date gives eight blanks, so the line keeps its length.
QString data8(const QDate& d) { return Campos(8).dataAMD(d).toma(); }

QChar situacao(bool cancelada) { return cancelada ? u'S' : u'N'; }

QString daNota(const QString& numero) { return QStringLiteral("da Nota Fiscal ") + numero.trimmed(); }

QString doResumo(const ResumoECF& r)
{
    // Both arguments go into one arg call, so a "%2" inside the serial number is not taken for a
    // placeholder.
    return QStringLiteral("do resumo do ECF %1 de %2").arg(r.Serie.trimmed(), r.Emissao.toString(u"dd/MM/yyyy"));
}

// The invoice or day summary a record belongs to, as the message about a
// value too wide names it; written only when that message is.
struct Onde {
    // Borrowed pointers: what they point to must outlive the Onde. With neither set, the message
    // speaks of record 90.
    const QString* nota = nullptr;
    const ResumoECF* resumo = nullptr;
    QString texto() const
    {
        return nota ? daNota(*nota) : resumo ? doResumo(*resumo) : QStringLiteral("do registro 90");
    }
};

// A number field that must hold its value whole.
void valor(Campos& c, double v, int largura, int decimais, const char16_t* campo, const Onde& onde)
{
    // inteiro appends nothing when it returns false. The field name is trimmed because the 60A
    // codes arrive padded to four characters.
    if (!c.inteiro(v, largura, decimais))
        throw Cancelamento(QStringLiteral("O valor %1 (%2) %3 não cabe no arquivo !")
                               .arg(ValorFixo(v, decimais), QString::fromUtf16(campo).trimmed(), onde.texto()));
}

// The customer's registration in records 50 and 51: "ISENTO" and blanks, or
// its digits.
void inscricao(Campos& c, const NotaConvenio& nota)
{
    // digitosTexto would drop the letters of "ISENTO" and leave 14 blanks, hence the separate
    // case.
    if (nota.IECliente == QLatin1String("ISENTO"))
        c.texto(u"ISENTO", 14);
    else
        c.digitosTexto(nota.IECliente, 14);
}

// The fields of records 50 and 51 that name the customer and the date.
void destinatario(Campos& c, const NotaConvenio& nota)
{
    // The customer number is filled with zeros on the left, whereas the registration after it is
    // filled with blanks on the right.
    c.numero(nota.Cpf_Cgc, 14);
    inscricao(c, nota);
    c.dataAMD(nota.Emissão).texto(nota.EstadoCliente, 2);
}

double valorTotal(const LinhaFisco& l) { return l.TotalNFA + l.IsenICMS + l.FrSeDe; }

// The fields 3 to 30 shared by records 10 and 90.
QString estabelecimento(const DadosConvenio& d) { return SoNumero(d.cgc, 14, 0) + SoNumeroTexto(d.IE, 14); }

// `montante` must append exactly 12 characters: 3 + 8 + 20 + 4 + 12 + 79 = 126.
QString linha60A(const ResumoECF& r, QStringView codigo, const std::function<void(Campos&)>& montante)
{
    Campos c(TamanhoRegistro);
    c << u"60A";
    c.dataAMD(r.Emissao).texto(r.Serie, 20).texto(codigo, 4);
    montante(c);
    return c.repete(u' ', 79).toma();
}

// Eight digits, so 42 gives "00000042"; a count above 99999999 throws Cancelamento.
QString contagem(qint64 n)
{
    Campos c(8);
    valor(c, double(n), 8, 0, u"contagem de registros", Onde{});
    return c.toma();
}

// Room for the tax situation: a whole number's digits and sign, and two.
constexpr int kSituacao = 24;

// SituacaoTributaria written into `saida`; its length.
int situacaoEm(char16_t (&saida)[kSituacao], const ItemConvenio& item)
{
    // A kept situation is copied as it stands, up to kSituacao characters. No terminator is
    // written, so callers must use the returned length.
    if (!item.CST.isEmpty()) {
        const int n = int(std::min<qsizetype>(item.CST.size(), kSituacao));
        std::copy_n(item.CST.utf16(), n, saida);
        return n;
    }
    const QString calculada = db::SituacaoCalculada(item);
    const int n = int(std::min<qsizetype>(calculada.size(), kSituacao));
    std::copy_n(calculada.utf16(), n, saida);
    return n;
}

// Removes the binary residue of a subtraction: 10.1 - 10 comes out slightly below 0.1, and
// rounding at the cent gives 0.1 again.
double centavos(double v) { return double(std::llround(v * 100)) / 100; }

} // namespace

// For a line of 100, an item value of 90 gives {100, 10, false} and 110 gives {100, 10, true}, or
// {110, 0, true} with `acrescimoNoValor`. Equal values fall to the last return with discount 0.
// The subtraction is turned round in each case so that the difference is not negative.
ValorDeclarado Declarado(double Valor, double VrFull, bool acrescimoNoValor)
{
    if (Valor > VrFull && acrescimoNoValor)
        return {Valor, 0, true};
    if (Valor > VrFull)
        return {VrFull, centavos(Valor - VrFull), true};
    return {VrFull, VrFull - Valor, false};
}

std::optional<QString> NumeroEstabelecimento(const QString& texto)
{
    const auto n = data::parseNumber(texto.trimmed());
    // 12.5 fails the floor test, and 100000 would need a sixth digit.
    if (!n || *n < 0 || *n != std::floor(*n) || *n > 99999)
        return std::nullopt;
    return os::format(*n, "00000");
}

QString SituacaoTributaria(const ItemConvenio& item)
{
    char16_t texto[kSituacao];
    return QString::fromUtf16(texto, situacaoEm(texto, item));
}

QString Registro10(const DadosConvenio& d)
{
    // The widths after the type are 14 + 14 + 35 + 30 + 2 + 10 + 8 + 8 + 1 + 1 + 1. The last two
    // fields take the first character of Padrão but the second of Finalidade; a text too short
    // gives a blank.
    return QStringLiteral("10") % estabelecimento(d) % FormataTexto(d.Razão, 35) % FormataTexto(d.Município, 30)
           % FormataTexto(d.Estado, 2) % SoNumero(d.Fax, 10, 0) % data8(d.DataI) % data8(d.DataF) % u'3'
           % FormataTexto(QStringView(d.Padrão).left(1), 1) % FormataTexto(QStringView(d.Finalidade).mid(1, 1), 1);
}

QString Registro11(const DadosConvenio& d)
{
    // The fallback of five zeros keeps the line at its length when the number is not acceptable.
    return QStringLiteral("11") % FormataTexto(d.Endereço, 34) % NumeroEstabelecimento(d.Numero).value_or(u"00000"_s)
           % FormataTexto(d.Complemento, 22) % FormataTexto(d.Bairro, 15) % SoNumero(d.CEP, 8, 0)
           % FormataTexto(d.Contato, 28) % SoNumero(d.Telefone, 12, 0);
}

void Registro50(Campos& c, const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& l)
{
    const Onde onde{&l.NúmeroNF};
    c.limpa();
    c << u"50";
    destinatario(c, nota);
    c.texto(QStringView(d.Modelo).left(2), 2).texto(d.Série, 3).numero(l.NúmeroNF, 6).numero(nota.CFOP, 4) << u'P';
    valor(c, valorTotal(l), 13, 2, u"Valor Total", onde);
    valor(c, l.BaseICMS, 13, 2, u"Base de Cálculo do ICMS", onde);
    // The tax is worked out here from base and rate: 1000 at 18 gives 180, written
    // "0000000018000".
    valor(c, l.BaseICMS * l.Alíquota / 100, 13, 2, u"Valor do ICMS", onde);
    valor(c, l.IsenICMS, 13, 2, u"Isenta ou não Tributada", onde);
    valor(c, l.FrSeDe, 13, 2, u"Outras", onde);
    // Four digits with two decimals: 18 is written "1800", and 100 would need five digits and
    // stops the run.
    valor(c, l.Alíquota, 4, 2, u"Alíquota", onde);
    c << situacao(l.cancelada);
}

QString Registro50(const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& l)
{
    Campos c(TamanhoRegistro);
    Registro50(c, d, nota, l);
    return c.toma();
}

void Registro51(Campos& c, const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& l)
{
    const Onde onde{&l.NúmeroNF};
    c.limpa();
    c << u"51";
    destinatario(c, nota);
    c.texto(d.Série, 3).numero(l.NúmeroNF, 6).numero(nota.CFOP, 4);
    valor(c, valorTotal(l), 13, 2, u"Valor Total", onde);
    valor(c, l.VrIPI, 13, 2, u"Valor do IPI", onde);
    // These zeros, and the 20 blanks further on, take nothing from the invoice but hold the later
    // fields in position.
    c.repete(u'0', 13);
    valor(c, l.FrSeDe, 13, 2, u"Outras", onde);
    c.repete(u' ', 20) << situacao(l.cancelada);
}

QString Registro51(const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& l)
{
    Campos c(TamanhoRegistro);
    Registro51(c, d, nota, l);
    return c.toma();
}

// Writes 31 characters; the item part adds the other 95. Whatever changes here must be the same
// for all items that share the header.
void CabecaRegistro54(Campos& cabeca, const DadosConvenio& d, const NotaConvenio& nota, const QString& NúmeroNF)
{
    cabeca.limpa();
    cabeca << u"54";
    cabeca.numero(nota.Cpf_Cgc, 14).texto(QStringView(d.Modelo).left(2), 2).texto(d.Série, 3).numero(NúmeroNF, 6)
        .numero(nota.CFOP, 4);
}

// `cabeca` must not be a view of `c` itself, which is emptied before the header is copied in.
void Registro54(Campos& c, QStringView cabeca, const QString& NúmeroNF, const ItemConvenio& item)
{
    const Onde onde{&NúmeroNF};
    const ValorDeclarado declarado = Declarado(item.Valor, item.VrFull, item.acrescimoNoValor);
    c.limpa();
    c << cabeca;
    // Hides the function situacao inside this body.
    char16_t situacao[kSituacao];
    c.texto(QStringView(situacao, situacaoEm(situacao, item)), 3);
    valor(c, item.NumItem, 3, 0, u"Número do Item", onde);
    c.texto(QStringView(item.Coditem).trimmed(), 14);
    // Three decimals here, unlike the amounts: 1.5 is written "00000001500".
    valor(c, item.Quantidade, 11, 3, u"Quantidade", onde);
    valor(c, declarado.valor, 12, 2, u"Valor do Produto", onde);
    valor(c, declarado.desconto, 12, 2, u"Desconto", onde);
    valor(c, item.Base, 12, 2, u"Base de Cálculo do ICMS", onde);
    c.repete(u'0', 12);
    valor(c, item.ValorIPI, 12, 2, u"Valor do IPI", onde);
    valor(c, item.Alíquota, 4, 2, u"Alíquota", onde);
}

void Registro54(Campos& c, const DadosConvenio& d, const NotaConvenio& nota, const QString& NúmeroNF,
                const ItemConvenio& item)
{
    // The header needs its own buffer, alive until the call below has copied it.
    Campos cabeca(TamanhoRegistro);
    CabecaRegistro54(cabeca, d, nota, NúmeroNF);
    Registro54(c, cabeca.vista(), NúmeroNF, item);
}

QString Registro54(const DadosConvenio& d, const NotaConvenio& nota, const QString& NúmeroNF,
                   const ItemConvenio& item)
{
    Campos c(TamanhoRegistro);
    Registro54(c, d, nota, NúmeroNF, item);
    return c.toma();
}

// The dates are those of the whole period, not of an invoice; `NúmeroNF` is used just for the
// error message.
void Registro75(Campos& c, const DadosConvenio& d, const QString& NúmeroNF, const ItemConvenio& item)
{
    const Onde onde{&NúmeroNF};
    c.limpa();
    c << u"75";
    c.dataAMD(d.DataI).dataAMD(d.DataF).texto(QStringView(item.Coditem).trimmed(), 14)
        .texto(QStringView(item.NCM).trimmed(), 8).texto(QStringView(item.Descrição).trimmed(), 53)
        .texto(QStringView(item.Unidade).trimmed(), 6);
    valor(c, item.IPI, 5, 2, u"Alíquota do IPI", onde);
    valor(c, item.Alíquota, 4, 2, u"Alíquota do ICMS", onde);
    // The product holds the percentage of the base that is taxed, the record the part taken off:
    // 70 gives 30, written "03000".
    valor(c, 100 - item.BaseICMSProduto, 5, 2, u"Redução da Base de Cálculo", onde);
    c.repete(u'0', 13);
}

QString Registro75(const DadosConvenio& d, const QString& NúmeroNF, const ItemConvenio& item)
{
    Campos c(TamanhoRegistro);
    Registro75(c, d, NúmeroNF, item);
    return c.toma();
}

QString Registro60M(const ResumoECF& r)
{
    const Onde onde{nullptr, &r};
    Campos c(TamanhoRegistro);
    c << u"60M";
    c.dataAMD(r.Emissao).texto(r.Serie, 20).numero(r.Equipamento, 3).texto(r.ModeloDoc, 2).numero(r.COOInicio, 6)
        .numero(r.COOFim, 6).numero(r.ContadorRed, 6).numero(r.ReinicioOp, 3);
    valor(c, r.VendaBruta, 16, 2, u"Venda Bruta", onde);
    valor(c, r.TotalizadorGeral, 16, 2, u"Totalizador Geral", onde);
    return c.repete(u' ', 37).toma();
}

QStringList Registros60A(const ResumoECF& r)
{
    const Onde onde{nullptr, &r};
    // Codes are padded to the four characters of their field; these lines are written even when
    // the amount is zero.
    const std::pair<const char16_t*, double> fixos[] = {
        {u"CANC", r.Cancelamentos}, {u"DESC", r.Descontos}, {u"F   ", r.F},
        {u"I   ", r.I},             {u"N   ", r.N},         {u"ISS ", r.ISS}};
    QStringList linhas;
    // The bindings are copied into captures of their own because C++17 does not let a lambda
    // capture a structured binding directly.
    for (const auto& [codigo, montante] : fixos)
        linhas << linha60A(r, codigo, [&, codigo = codigo, montante = montante](Campos& c) {
            valor(c, montante, 12, 2, codigo, onde);
        });
    // A column holds a four-character code followed by the amount's digits, already in cents when
    // stored like the fixed lines: "18000000012345" gives code "1800" and amount "000000012345".
    for (const QString& t : r.T)
        if (!t.isEmpty() && t != QLatin1String(TotalizadorSemUso))
            linhas << linha60A(r, QStringView(t).left(4), [&](Campos& c) { c.numero(QStringView(t).mid(4), 12); });
    return linhas;
}

QString Registro90(const DadosConvenio& d, const ContagemConvenio& c)
{
    // The 3 stands for records 10, 11 and 90 itself, which have no counter: 10 + 10 + 25 + 4 + 5 +
    // 3 = 57.
    const qint64 total = c.Qtd50 + c.Qtd51 + c.Qtd54 + c.Qtd60 + c.Qtd75 + 3;
    return QStringLiteral("90") % estabelecimento(d) % u"50"_s % contagem(c.Qtd50) % u"51"_s % contagem(c.Qtd51) % u"54"_s
           % contagem(c.Qtd54) % u"60"_s % contagem(c.Qtd60) % u"75"_s % contagem(c.Qtd75) % u"99"_s % contagem(total)
           % Replicate(u" ", 35) % u'1';
}

} // namespace fiscal
