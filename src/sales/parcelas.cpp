/*
 * Builds a sale's instalments from the plan strings of its sale code, checks their edited texts
 * and writes them to CatContasPR. Monta_Parcelas reads each plan with lePlano and divides the
 * total in exact decimals before turning the amounts into text. From then on dates and amounts
 * live as text in Parcela, so confereParcelas must have accepted them before Grava_Parcelas, which
 * relies on each one being readable. The flags from decideCaixa are matched to the instalments by
 * position.
 */
#include "sales/parcelas.h"

#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "documents/numeracao.h"


using namespace Qt::StringLiterals;

namespace sales {

using namespace documentos;

std::optional<QDate> leData(const QString& texto)
{
    // Spaces around the date are accepted, but a date followed by a time of day is not.
    const auto d = data::parseDateTime(texto.trimmed());
    if (!d || !d->date.isValid() || d->hasTime())
        return std::nullopt;
    return d->date;
}

std::optional<PlanoParcela> lePlano(const QString& texto)
{
    // The fields are cut by position, so the length must be exact. "030050,00002,50S" reads as 30
    // days, 50 percent, a surcharge of 2,5 percent, and paid.
    if (texto.size() != 16)
        return std::nullopt;
    PlanoParcela p;
    const QString dias = texto.mid(0, 3).trimmed();
    // Blank days are refused, and so is a sign, since each character left after trimming must be a
    // digit.
    bool ok = !dias.isEmpty();
    for (QChar c : dias)
        ok = ok && c.isDigit();
    if (!ok)
        return std::nullopt;
    p.dias = dias.toInt();
    const auto percentual = data::parseNumber(texto.mid(3, 6));
    if (!percentual || *percentual < 0)
        return std::nullopt;
    p.percentual = *percentual;
    // Unlike the days and the percentage, the surcharge may be blank and then stays 0.
    const QString acrescimo = texto.mid(9, 6).trimmed();
    if (!acrescimo.isEmpty()) {
        const auto a = data::parseNumber(acrescimo);
        if (!a)
            return std::nullopt;
        p.acrescimo = *a;
    }
    // Only a capital "S" marks the instalment as paid; any other character leaves it open.
    p.pago = texto.at(15) == u'S';
    return p;
}

QString mensagemPlanoInvalido(int parcela)
{
    return u"A Parcela %1 do Código de Venda é inválida !"_s.arg(parcela);
}

QString nenhumCentroCusto() { return u"<Nenhum>"_s; }
QString nenhumaLoja() { return u"<Nenhuma>"_s; }

std::vector<Parcela> Monta_Parcelas(const BaseParcelas& base)
{
    std::vector<PlanoParcela> planos;
    for (int i = 0; i < base.planos.size(); ++i) {
        const auto p = lePlano(base.planos[i]);
        // One bad plan stops the whole build, and the message counts instalments from 1.
        if (!p)
            throw Recusa{mensagemPlanoInvalido(i + 1)};
        planos.push_back(*p);
    }
    // Each share of the total is its exact percentage rounded to the cent.
    // When the shares add up to 100 the cents of rounding are spread so that
    // they add up to the total exactly (the first takes them, and a surplus
    // larger than the first share goes on to the next ones in turn).
    const os::Dinheiro total = os::Dinheiro::de(base.total);
    std::vector<os::Decimal> exatos;
    os::Decimal somaPercentual;
    for (const auto& p : planos) {
        exatos.push_back(os::percentualExato(total.decimal(), p.percentual));
        somaPercentual += os::Decimal::de(p.percentual);
    }
    const os::Decimal diferenca = somaPercentual - os::Decimal::inteiro(100);
    // Three plans of 33,33 add up to 99,99, which is within 0,05 of 100: a total of 100,00 is
    // split with nothing left over, as 33,34, 33,33 and 33,33. Three of 33,3 add up to 99,9, which
    // is not, so each share is just rounded by itself.
    const bool somaCem = (diferenca.negativo() ? -diferenca : diferenca) <= os::Decimal::centesimos(5);
    std::vector<os::Dinheiro> partes;
    if (somaCem) {
        partes = os::reparte(total, exatos);
    } else {
        for (const os::Decimal& e : exatos)
            partes.push_back(os::Dinheiro::de(e));
    }

    const QString emissao = os::format(base.dtPedido, "dd/mm/yyyy");
    std::vector<Parcela> parcelas;
    for (size_t i = 0; i < planos.size(); ++i) {
        Parcela p;
        p.plano = base.planos[int(i)];
        p.vencimento = os::format(base.dtPedido.addDays(planos[i].dias), "dd/mm/yyyy");
        const os::Decimal parte = partes[i].decimal();
        // The surcharge is taken on the rounded share, not on the sale's total, and the result is
        // rounded again: 50,00 with 2,5 percent becomes 51,25. It is added after the split, so
        // surcharged instalments add up to more than the total.
        p.valor = os::Dinheiro::de(parte + os::percentualExato(parte, planos[i].acrescimo)).moeda();
        p.pago = planos[i].pago;
        p.emissao = emissao;
        p.documento = base.documento;
        p.descricao = u"Conta Originária de uma Venda"_s;
        p.centroCusto = nenhumCentroCusto();
        p.loja = base.nomeLoja;
        parcelas.push_back(std::move(p));
    }
    return parcelas;
}

std::optional<ErroParcela> confereParcelas(const std::vector<Parcela>& parcelas)
{
    // Stops at the first error, looking at due date, amount and issue date in that order. The
    // field given is the control's object name, by which GeraConta finds the box to focus, so
    // renaming a control means changing it here too.
    for (size_t i = 0; i < parcelas.size(); ++i) {
        const auto& p = parcelas[i];
        if (!leData(p.vencimento))
            return ErroParcela{int(i), u"LblVencto"_s, u"Data Inválida"_s};
        if (!data::parseNumber(p.valor))
            return ErroParcela{int(i), u"Text2"_s, u"Valor Inválido !"_s};
        if (!leData(p.emissao))
            return ErroParcela{int(i), u"DtEmiss"_s, u"Data Inválida"_s};
    }
    return std::nullopt;
}

QString perguntaVinculaCaixa() { return u"Deseja vincular a Conta Recebida ao Caixa ?"_s; }

QStringList decideCaixa(const std::vector<Parcela>& parcelas, const QString& cvCaixa,
                        const std::function<bool()>& pergunta)
{
    QStringList caixa;
    for (const auto& p : parcelas) {
        // An open instalment still adds an empty entry, which keeps the list in step with the
        // instalments. With "V", one open and two paid give an empty text, "S" and "S".
        if (!p.pago)
            caixa << QString();
        else if (cvCaixa == u"O"_s)
            caixa << (pergunta() ? u"S"_s : u"N"_s);
        else
            caixa << (cvCaixa == u"V"_s ? u"S"_s : u"N"_s);
    }
    return caixa;
}

void Grava_Parcelas(data::Database& db, long numero, long codCli, const std::vector<Parcela>& parcelas,
                    const QStringList& caixa, const QString& documentoProposto)
{
    // Read once, before the loop: with 120 as the highest code, three instalments take 121, 122
    // and 123. No other posting may add rows until the last one is in.
    const double primeiro = db.scalar(u"SELECT max(Código) FROM CatContasPR"_s).toDouble() + 1;
    const QString insere =
        u"INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, FormaPgto, Documento,"
        u" Descrição, CodOriginal, NumParcelas, Linha, Cocont, Loja, PagRec, Pago, Dtpgto, Status, Caixa)"
        u" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    const int n = int(parcelas.size());
    for (int i = 0; i < n; ++i) {
        const auto& p = parcelas[size_t(i)];
        const QDate emissao = *leData(p.emissao);
        // A cost centre or store name without a row in its table is stored as code 0.
        const data::Value cocont =
            db.scalar(u"SELECT CódigoCC FROM CatCC WHERE DescriçãoCC = ? ORDER BY rowid LIMIT 1"_s, {p.centroCusto});
        const data::Value loja =
            db.scalar(u"SELECT Código FROM CatLoja WHERE Nome = ? ORDER BY rowid LIMIT 1"_s, {p.loja});
        const QString documento = p.documento == documentoProposto ? formataNumero(numero) : p.documento;
        const QString flagCaixa = i < caixa.size() ? caixa[i] : QString();
        // The values are bound by position and must keep the order of the columns in insere. The
        // payment date is the issue date for a paid instalment and null for an open one, and an
        // empty Caixa flag is stored as null too.
        db.execute(insere, {primeiro + i, codCli, p.cheque, *leData(p.vencimento), os::Dinheiro::de(*data::parseNumber(p.valor)).reais(),
                            emissao, p.formaPgto, documento, p.descricao, double(numero), n, i + 1,
                            cocont.isNull() ? 0.0 : cocont.toDouble(), loja.isNull() ? 0L : long(loja.toInt()),
                            u"R"_s, p.pago ? u"S"_s : u"N"_s, p.pago ? data::Value(emissao) : data::Value(), u"V"_s,
                            flagCaixa.isEmpty() ? data::Value() : data::Value(flagCaixa)});
    }
}

} // namespace sales
