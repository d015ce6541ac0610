// Seeded random sales, each saved the way the sale window saves it, then
// read back everywhere the sale shows: the reopened window, the 40- and
// 80-column receipts, the receivables, the invoice sheet and what the
// register keeps of it, the queries and the charts. Every figure must agree
// to the cent with the one exact computation of money.
//
// QUELVO_CONCORDANCIA_VENDAS sets how many sales (a few dozen by default),
// QUELVO_CONCORDANCIA_SEMENTE the first seed. A disagreement names the
// smallest seed that shows it, so it can be run again alone;
// QUELVO_CONCORDANCIA_FOLHAS prints every invoice sheet as it was recorded.

#include "invoice/impressao_nf.h"
#include "invoice/modelo_nf.h"
#include "janela_vendas.h"
#include "platform/data/convert.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"
#include "platform/print/recording.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "receipts/comprovante.h"
#include "receipts/fontes.h"
#include "receipts/imprime.h"
#include "reports/FrmGrafVenda_consultas.h"
#include "reports/cons_venda_consultas.h"
#include "sales/venda_gravacao.h"
#include "sales/venda_totais.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <map>
#include <random>

using namespace Qt::StringLiterals;
using os::Decimal;
using os::Dinheiro;

namespace {

// --- What a sale is made of, drawn from a seed ---

struct LinhaGerada {
    // One of the codes produto() makes, C01 to C08; a sale never has the same code on two lines.
    QString produto;
    double quantidade = 0;   // as typed: a single-precision field keeps it
    std::int64_t preco = 0;  // cents
};

// geraVenda casts a number from 0 to 5 straight to this type, so a new kind needs its modulus
// raised as well as a case in the switches of geraVenda, espera and salva.
enum class Ajuste { Nenhum, PercAcres, PercDesc, ValorAcres, ValorDesc, Total };

// How valorAjuste is read depends on ajuste, and with Nenhum it stays 0. The aliquota plays no
// part in saving: confereNota writes it to CatICMS just before it prints the invoice.
struct VendaGerada {
    unsigned semente = 0;
    std::vector<LinhaGerada> linhas;
    Ajuste ajuste = Ajuste::Nenhum;
    double valorAjuste = 0;   // a percentage, an amount or a total, as typed
    QString codVenda;
    QDate data;
    double aliquota = 18;
};

// The sale codes of the test shop: a cash sale and plans whose shares add
// up to 100 within the 0,05 the sale accepts.
struct Plano {
    const char* codigo;
    // The shares are text with a decimal comma because planoTexto writes them as they stand into
    // the plan's fields, while partesDe parses the same text for the expected figures. An empty
    // list marks the cash sale.
    std::vector<const char*> partes;
};
// A plan can have at most four shares, as SetUp fills just four CVParcela columns. The three
// shares of plan 21 add up to 99,99, so its instalments have to absorb a missing hundredth of a
// percent; those of plan 24 reach 100 exactly.
const std::vector<Plano>& planos()
{
    static const std::vector<Plano> p = {
        {"01", {}},
        {"21", {"33,33", "33,33", "33,33"}},
        {"22", {"50", "50"}},
        {"23", {"25", "25", "25", "25"}},
        {"24", {"33,33", "33,33", "33,34"}},
        {"25", {"10", "20", "30", "40"}},
    };
    return p;
}

// Must not drop below 5, the largest number of lines in a sale, since geraVenda takes a different
// product for each line.
constexpr int kProdutos = 8;
// The number is padded with zeros to two digits, so 3 gives C03. SetUp registers the products
// through this same function, which keeps drawn codes and stored codes alike.
QString produto(int i) { return u"C%1"_s.arg(i, 2, 10, QLatin1Char('0')); }

// Each kind of figure a shop types, as generators a seed picks from.
VendaGerada geraVenda(unsigned semente)
{
    // Every choice below draws from this one generator in a fixed order. Adding, removing or
    // moving a draw changes what the existing seeds stand for, so a seed noted earlier would no
    // longer bring back its sale.
    std::mt19937 g(semente);
    const auto um = [&](auto&& lista) { return lista[g() % std::size(lista)]; };
    VendaGerada v;
    v.semente = semente;
    // Several of these, such as 2.3, 0.1 and 0.333, have no exact binary form, so a place that
    // multiplies them carelessly can land on the wrong side of a half cent.
    static const double quantidades[] = {1, 2, 3, 0.5, 2.3, 0.1, 1.25, 12, 7.5, 0.333, 1234.5, 3.75, 10, 11};
    static const std::int64_t precosFixos[] = {1, 10, 199, 58, 56930, 99999900, 100, 1005, 33333, 201};
    static const double percentuais[] = {10, 12.5, 25, 5, 0.5, 33.333, 1, 7};
    static const double aliquotas[] = {7, 12, 12.5, 18, 25};
    const int n = 1 + int(g() % 5);
    // The products are shuffled and the first n taken, so no code repeats within a sale.
    std::vector<int> livres;
    for (int i = 1; i <= kProdutos; ++i)
        livres.push_back(i);
    std::shuffle(livres.begin(), livres.end(), g);
    for (int i = 0; i < n; ++i) {
        LinhaGerada l;
        l.produto = produto(livres[size_t(i)]);
        l.quantidade = um(quantidades);
        // About one price in three comes from the fixed list; the others run from 1 to 200000
        // cents, 0,01 to 2.000,00. Only the fixed 99999900 passes the limit tested next, and its
        // quantity is then drawn again as a whole number from 1 to 11.
        l.preco = g() % 3 == 0 ? um(precosFixos) : std::int64_t(1 + g() % 200000);
        // A price past 100.000,00 keeps its quantity small, as a shop's sale does.
        if (l.preco > 10000000)
            l.quantidade = double(1 + g() % 11);
        v.linhas.push_back(l);
    }
    v.ajuste = Ajuste(g() % 6);
    // Amounts and totals run from 0,00 to 99,99 whatever the items are worth, so a discount can
    // exceed the items and a typed total can be zero. The test leaves out a sale whose expected
    // total is not above zero.
    switch (v.ajuste) {
    case Ajuste::Nenhum: break;
    case Ajuste::PercAcres:
    case Ajuste::PercDesc: v.valorAjuste = um(percentuais); break;
    case Ajuste::ValorAcres:
    case Ajuste::ValorDesc:
    case Ajuste::Total: v.valorAjuste = double(g() % 10000) / 100; break;
    }
    v.codVenda = QString::fromLatin1(planos()[g() % planos().size()].codigo);
    // 2025 has 365 days, so the offset of 0 to 364 keeps each date inside the year that
    // confereConsultasEGraficos asks the chart for.
    v.data = QDate(2025, 1, 1).addDays(int(g() % 365));
    v.aliquota = um(aliquotas);
    return v;
}

// --- What every place must show: the one exact computation ---

struct Esperado {
    // In the same order as the sale's own lines: the sums by product pair the two lists by index.
    std::vector<Dinheiro> linhas;
    Dinheiro itens;
    Dinheiro total;
    Dinheiro acrescimo, desconto;        // the items' sum against the total
    std::vector<Dinheiro> parcelas;
};

// Works from the drawn sale and the plan's percentages alone and reads nothing from the database
// or the window, so an error in saving or showing cannot slip into the figures it is compared
// with.
Esperado espera(const VendaGerada& v, const std::vector<double>& partes)
{
    Esperado e;
    for (const LinhaGerada& l : v.linhas) {
        // The quantity is narrowed to float first because the sale's field keeps single precision;
        // the expected value must start from what is stored, not from the double that was drawn.
        // Each line becomes money before it is added, so the items' total is a sum of line values
        // in cents.
        e.linhas.push_back(os::valorDe(data::singleAsDecimal(float(l.quantidade)), double(l.preco) / 100));
        e.itens += e.linhas.back();
    }
    switch (v.ajuste) {
    case Ajuste::Nenhum: e.total = e.itens; break;
    // A percentage gives an amount, rounded once, that the total carries.
    case Ajuste::PercAcres: e.total = e.itens + os::percentualDe(e.itens, v.valorAjuste); break;
    case Ajuste::PercDesc: e.total = e.itens - os::percentualDe(e.itens, v.valorAjuste); break;
    case Ajuste::ValorAcres: e.total = e.itens + Dinheiro::de(v.valorAjuste); break;
    case Ajuste::ValorDesc: e.total = e.itens - Dinheiro::de(v.valorAjuste); break;
    case Ajuste::Total: e.total = Dinheiro::de(v.valorAjuste); break;
    }
    // At most one of the two is left above zero. Items of 50,00 with a typed total of 45,00 give a
    // desconto of 5,00 and no acrescimo; a typed total of 60,00 gives an acrescimo of 10,00
    // instead. When the total equals the items both stay zero.
    if (e.total > e.itens)
        e.acrescimo = e.total - e.itens;
    else
        e.desconto = e.itens - e.total;
    // The shares go to os::reparte unrounded, together with the total. Rounding each one here
    // would lose the fractions needed to decide where the odd cents go.
    std::vector<Decimal> exatos;
    for (double p : partes)
        exatos.push_back(os::percentualExato(e.total.decimal(), p));
    e.parcelas = os::reparte(e.total, exatos);
    return e;
}

// The money figures of a printed line: "R$ 1.234,56", "1.234,56", "-R$ 0,05".
std::vector<Dinheiro> figurasDe(const QString& linha)
{
    // Needs dots between thousands and exactly two decimals: the lookahead turns away a figure
    // such as 2,345, so quantities with three places are not taken for money. The minus sign is
    // captured apart from the digits because R$ may stand between them.
    static const QRegularExpression figura(u"(-?)(?:R\\$ ?)?(\\d{1,3}(?:\\.\\d{3})*,\\d{2})(?!\\d)"_s);
    std::vector<Dinheiro> v;
    for (auto it = figura.globalMatch(linha); it.hasNext();) {
        const auto m = it.next();
        const double valor = data::parseNumber(m.captured(2)).value_or(0);
        v.push_back(Dinheiro::de(m.captured(1).isEmpty() ? valor : -valor));
    }
    return v;
}

// The figure after `rotulo` on the first line that has it, if any.
std::optional<Dinheiro> figuraApos(const QStringList& linhas, const QString& rotulo)
{
    for (const QString& l : linhas) {
        const auto i = l.indexOf(rotulo);
        // A line that has the label but no figure after it does not end the search; the next line
        // with the label is tried. Figures to the left of the label are ignored.
        if (i < 0)
            continue;
        const auto f = figurasDe(l.mid(i + rotulo.size()));
        if (!f.empty())
            return f.front();
    }
    return std::nullopt;
}

QString natureza()
{
    // A record read by position: the code takes the first 13 characters, the description starts
    // right after it, and the single letters stand at fixed offsets counted from 0. The padding to
    // 100 must come before the letters are set, since they are written past the end of the
    // description.
    QString n = u"5.102"_s.leftJustified(13) + u"VENDA DE MERCADORIA"_s;
    n = n.leftJustified(100);
    n[66] = u'N';
    n[79] = u'S';
    n[91] = u'N';
    return n;
}

int vendasPedidas()
{
    // An unset variable, text that is not a number, zero or a negative number all fall back to
    // 100.
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUELVO_CONCORDANCIA_VENDAS", &ok);
    return ok && n > 0 ? n : 100;
}
unsigned primeiraSemente()
{
    // Unlike the number of sales, zero is accepted here as a seed; a negative or unreadable value
    // gives 1.
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("QUELVO_CONCORDANCIA_SEMENTE", &ok);
    return ok && s >= 0 ? unsigned(s) : 1;
}

// The seed under which a disagreement of the sums over every sale is told.
constexpr unsigned kTodas = ~0u;

// The fixture gathers disagreements in discordancias_ instead of failing at the first, so one run
// compares every place and the test can pick the smallest seed at the end.
class Concordancia : public vendas_teste::JanelaVendas {
protected:
    void SetUp() override
    {
        // The call names LojaVendas, so any SetUp of JanelaVendas itself is passed over. The
        // window is not wanted yet: the test opens it with abre() after the sales are stored.
        LojaVendas::SetUp();
        // Kept so that TearDown can put it back; the variable belongs to the whole process and
        // would otherwise point later tests at a deleted folder.
        antigoHome_ = qgetenv("QUELVO_HOME");
        qputenv("QUELVO_HOME", QDir::toNativeSeparators(programa_.path()).toUtf8());
        // UltimoModelo is itself a model, hence the <=. A copy that fails ends SetUp at once, and
        // the test body is then not run.
        for (int m = 0; m <= invoice::UltimoModelo; ++m)
            ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(QUELVO_MODELOS_CFG)).filePath(invoice::NomeModeloNF(m)),
                                    QDir(programa_.path()).filePath(invoice::NomeModeloNF(m))));
        auto& config = app::estado().config;
        config.NFImprimeAposVenda = u"N"_s;
        config.VNFComp = u"N"_s;
        config.EstoqueNegativoV = true;
        config.mNFPadrao = 0;
        config.cPapelNF = 1;
        config.cPapel = 9;
        config.CalculoIPI = 2;
        config.NFLetra = true;
        // The UPDATE that follows changes existing rows only, so an empty table needs one first.
        if (db_.scalar(u"SELECT COUNT(*) FROM CatConfig"_s).toInt() == 0)
            db_.execute(u"INSERT INTO CatConfig (NFNumeroInicial) VALUES (1000)"_s);
        db_.execute(u"UPDATE CatConfig SET NFNumeroInicial = 1000, NRazão = 'N'"_s);
        db_.execute(u"UPDATE CatLoja SET Estado = 'SP', ISS = 5 WHERE Código = 1"_s);
        // The 18 is only a starting value: confereNota overwrites this row with each sale's own
        // rate.
        db_.execute(u"INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18)"_s);
        for (int i = 1; i <= kProdutos; ++i) {
            db_.execute(u"INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS, ClassFiscal, "
                        u"SituTribu, PreçoVenda1) VALUES (?, ?, 'P', 'UN', 0, 100, '8471.30', '000', 1)"_s,
                        {produto(i), u"PRODUTO DE CONCORDANCIA %1"_s.arg(i)});
            db_.execute(u"INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, 1, 0, 100000)"_s,
                        {produto(i)});
        }
        const QString insere = u"INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVQtdeParcelas, CVParcela1, "
                               u"CVParcela2, CVParcela3, CVParcela4, CVConfirma, CVCaixa, CVGeraCR) "
                               u"VALUES (?, ?, 'V', ?, ?, ?, ?, ?, 'N', 'N', 'S')"_s;
        // The cash sale has no shares and is skipped, so only the instalment plans are added here.
        for (const Plano& p : planos()) {
            if (p.partes.empty())
                continue;
            data::Values valores = {QString::fromLatin1(p.codigo), u"PLANO %1"_s.arg(QString::fromLatin1(p.codigo)),
                                    int(p.partes.size())};
            // Four values are always pushed, with an empty Value for each missing share, to match
            // the statement's placeholders. Plan 22 therefore fills two columns, at 0 and 30 days,
            // and leaves two empty.
            for (size_t i = 0; i < 4; ++i)
                valores.push_back(i < p.partes.size() ? data::Value(planoTexto(int(i) * 30, p.partes[i]))
                                                      : data::Value());
            db_.execute(insere, valores);
        }
        // With the clock held at 10:00 the printed text does not depend on when the test runs.
        // TearDown lifts it with nullopt so that other tests get the real time back.
        receipts::fixaHoraDeImpressao(QTime(10, 0));
    }
    void TearDown() override
    {
        receipts::fixaHoraDeImpressao(std::nullopt);
        qputenv("QUELVO_HOME", antigoHome_);
        JanelaVendas::TearDown();
    }

    static QString planoTexto(int dias, const char* percentual)
    {
        // Fixed widths: three digits for the days, six characters each for the percentage and the
        // zero, both aligned right, then N. For 30 days and 33,33 this gives 030, a space and
        // 33,33, five spaces and 0, then N, 16 characters in all.
        return u"%1%2%3N"_s.arg(dias, 3, 10, QLatin1Char('0')).arg(QString::fromLatin1(percentual), 6).arg(u"0"_s, 6);
    }
    static std::vector<double> partesDe(const QString& codVenda)
    {
        // A code without shares gives an empty list, which is how the cash sale reaches espera.
        std::vector<double> v;
        for (const Plano& p : planos())
            if (codVenda == QLatin1String(p.codigo))
                for (const char* parte : p.partes)
                    v.push_back(data::parseNumber(QString::fromLatin1(parte)).value_or(0));
        return v;
    }

    // The sale saved as the window saves it: the lines with their
    // sub-totals as the grid shows them, the bottom line settled by the
    // window's own totals step from what the clerk typed, then the save and,
    // for a plan, the instalment panel confirmed as proposed. Answers the
    // number stored, or 0 when the window would not have saved it.
    long salva(const VendaGerada& v)
    {
        sales::GravacaoVenda g(db_);
        sales::VendaTela& t = g.venda;
        t.modo = 1;
        // Taken from proximo_, which moves on only after a successful save, so a sale that is
        // refused leaves its number to the next one.
        t.documento = u"%1"_s.arg(proximo_, 8, 10, QLatin1Char('0'));
        t.codLoja = 1;
        t.codFuncionario = 1;
        t.codCli = u"00001"_s;
        t.dtPedido = v.data.toString(u"dd/MM/yyyy"_s);
        t.codVenda = v.codVenda;
        t.nomeLoja = u"Loja Central"_s;
        QStringList subTotais;
        for (const LinhaGerada& l : v.linhas) {
            const double preco = double(l.preco) / 100;
            t.itens.push_back({l.produto, u"PRODUTO"_s, l.quantidade, preco});
            // The sub-total is the double product turned into text, and the sum below is made from
            // those texts, as the window does it. Using os::valorDe here would repeat the
            // computation of espera and leave the window's own path untested.
            subTotais << sales::moeda(l.quantidade * preco);
        }
        const double soma = sales::somaSubTotais(subTotais);
        sales::Totais totais;
        // The same six cases as in espera, but through the window's functions; the two switches
        // must stay in step. A sale without adjustment goes through porTotal with its own sum as
        // the total.
        switch (v.ajuste) {
        case Ajuste::Nenhum: totais = sales::porTotal(soma, soma); break;
        case Ajuste::PercAcres: totais = sales::porPercAcres(soma, v.valorAjuste); break;
        case Ajuste::PercDesc: totais = sales::porPercDesc(soma, v.valorAjuste); break;
        case Ajuste::ValorAcres: totais = sales::porAcrescimo(soma, v.valorAjuste); break;
        case Ajuste::ValorDesc: totais = sales::porDesconto(soma, v.valorAjuste); break;
        case Ajuste::Total: totais = sales::porTotal(soma, v.valorAjuste); break;
        }
        // The totals step answers text, and the sale takes the numbers read back from that text,
        // so a percentage enters the sale with the digits shown and no more.
        t.percAcres = sales::leNumeroOuZero(totais.percAcres);
        t.percDesc = sales::leNumeroOuZero(totais.percDesc);
        t.total = sales::leNumeroOuZero(totais.total);
        if (t.total <= 0)
            return 0;
        g.codigo = sales::leCodigoVenda(db_, v.codVenda);
        // Has to be in place before Salvar, so that a message raised during the save is answered;
        // its texts also explain a failed save below.
        ui::testing::Script script;
        script.acknowledgeOkBoxes();
        sales::FimSalvar fim = g.Salvar();
        if (fim == sales::FimSalvar::Painel)
            fim = g.BotOk();
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and the test after it returns 0.
        EXPECT_TRUE(fim == sales::FimSalvar::Venda || fim == sales::FimSalvar::Postada)
            << "semente " << v.semente << ": " << script.messageTexts().join(u" | "_s).toStdString();
        if (fim != sales::FimSalvar::Venda && fim != sales::FimSalvar::Postada)
            return 0;
        ++proximo_;
        return g.numeroGravado;
    }

    // Each disagreement found, with the seed of its sale.
    void discorda(unsigned semente, const QString& onde, const QString& visto, const QString& esperado)
    {
        // Only noted, never failed on the spot; the test body reports the whole list once every
        // place has been compared.
        discordancias_.push_back({semente, u"%1: %2, esperado %3"_s.arg(onde, visto, esperado)});
    }
    void confere(unsigned semente, const QString& onde, Dinheiro visto, Dinheiro esperado)
    {
        if (visto != esperado)
            discorda(semente, onde, visto.moeda(), esperado.moeda());
    }
    // For places where the figure may not be found at all: a missing one counts as a disagreement,
    // even when the expected amount is zero.
    void confere(unsigned semente, const QString& onde, const std::optional<Dinheiro>& visto, Dinheiro esperado)
    {
        if (!visto)
            discorda(semente, onde, u"nada"_s, esperado.moeda());
        else
            confere(semente, onde, *visto, esperado);
    }

    // --- The places a sale shows ---

    void confereGravada(const VendaGerada& v, long numero, const Esperado& e)
    {
        confere(v.semente, u"CatVenda.Total"_s,
                Dinheiro::de(db_.scalar(u"SELECT Total FROM CatVenda WHERE Documento = ?"_s, {qint64(numero)}).toDouble()),
                e.total);
        // Works the lines out again from the stored quantity and price, which shows whether
        // anything was lost on the way into the table.
        Dinheiro linhas;
        for (auto rs = db_.query(u"SELECT Quantidade, PreçoUnitário FROM CatVendaProd WHERE Documento = ? ORDER BY Linha"_s,
                                 {qint64(numero)});
             rs.hasCurrent(); rs.moveNext())
            linhas += os::valorDe(rs.value(0).toDouble(), rs.value(1).toDouble());
        confere(v.semente, u"linhas gravadas"_s, linhas, e.itens);
        std::vector<Dinheiro> parcelas;
        // The order by Linha matters, because the instalments are compared with the expected ones
        // by position.
        for (auto rs = db_.query(u"SELECT Valor FROM CatContasPR WHERE CodOriginal = ? AND Status = 'V' ORDER BY Linha"_s,
                                 {double(numero)});
             rs.hasCurrent(); rs.moveNext())
            parcelas.push_back(Dinheiro::de(rs.value(0).toDouble()));
        // The counts must match before the loop below, which uses one index for both lists. A cash
        // sale is expected to leave no such rows.
        if (parcelas.size() != e.parcelas.size()) {
            discorda(v.semente, u"número de parcelas"_s, QString::number(parcelas.size()),
                     QString::number(e.parcelas.size()));
            return;
        }
        for (size_t i = 0; i < parcelas.size(); ++i)
            confere(v.semente, u"parcela %1 a receber"_s.arg(i + 1), parcelas[i], e.parcelas[i]);
    }

    void confereJanela(const VendaGerada& v, const Esperado& e)
    {
        // The window must already be showing this sale; the test body moves it there. The boxes
        // for Acréscimo and Desconto have to show a figure even when it is zero, since a blank one
        // is reported as missing.
        confere(v.semente, u"janela: Total"_s, figuraDeCaixa("TotalCompra"), e.total);
        confere(v.semente, u"janela: Acréscimo"_s, figuraDeCaixa("Acréscimo"), e.acrescimo);
        confere(v.semente, u"janela: Desconto"_s, figuraDeCaixa("Desconto"), e.desconto);
        // The grid's lines, in whatever order it shows them.
        const ui::Grid* grade = campo<ui::Grid>("ListaItens");
        // Row 0 is skipped and so are rows with nothing in column 1. A sub-total that cannot be
        // read becomes -0,01, an amount no generated line can have, so it makes the lists differ
        // instead of vanishing.
        std::vector<Dinheiro> vistas, esperadas = e.linhas;
        for (int r = 1; r < grade->rows(); ++r)
            if (!grade->textMatrix(r, 1).trimmed().isEmpty())
                vistas.push_back(figuraOuNada(grade->textMatrix(r, 5)).value_or(Dinheiro::emCentavos(-1)));
        std::sort(vistas.begin(), vistas.end());
        std::sort(esperadas.begin(), esperadas.end());
        if (vistas != esperadas)
            discorda(v.semente, u"janela: sub-totais"_s, textoDe(vistas), textoDe(esperadas));
    }
    std::optional<Dinheiro> figuraDeCaixa(const char* nome) const { return figuraOuNada(texto(nome)); }
    static std::optional<Dinheiro> figuraOuNada(const QString& texto)
    {
        const auto f = figurasDe(texto);
        if (f.empty())
            return std::nullopt;
        return f.front();
    }

    void confereComprovantes(const VendaGerada& v, long numero, const Esperado& e)
    {
        // Read back from the database by number, so the receipt is printed from what was stored
        // and not from the drawn sale.
        const auto dados = receipts::carregaVendaGravada(db_, numero);
        if (!dados) {
            discorda(v.semente, u"comprovante"_s, u"venda não lida"_s, QString::number(numero));
            return;
        }
        // Each width gets its own recording and printer; sharing them would let the labels of one
        // receipt be found in the other.
        for (const char* colunas : {"40", "80"}) {
            auto gravacao = std::make_shared<print::Recording>();
            print::Printer impressora{{print::Device::recorder(gravacao)}};
            receipts::AjustesComprovante ajustes;
            ajustes.colunas = QString::fromLatin1(colunas);
            ajustes.chaves40 = QString(40, u'S');
            ajustes.chaves80 = QString(40, u'S');
            receipts::imprimeComprovante(impressora, receipts::modeloVenda(), *dados, ajustes, QTime(10, 0));
            QStringList linhas;
            // The lines of all pages are joined into one list, so a total or instalment that falls
            // on a later page is still found.
            for (const auto* d : gravacao->ended())
                for (const auto& pagina : d->pages)
                    linhas += pagina.grid();
            const QString onde = u"comprovante de %1 colunas: "_s.arg(QString::fromLatin1(colunas));
            confere(v.semente, onde + u"Total Geral"_s, figuraApos(linhas, u"Total Geral --->"_s), e.total);
            // The items' sum is looked for only when it differs from the final total. Its label
            // cannot match the final total's line, where the word Geral stands between Total and
            // the arrow.
            if (!e.acrescimo.zero() || !e.desconto.zero())
                confere(v.semente, onde + u"Total"_s, figuraApos(linhas, u"Total --->"_s), e.itens);
            if (!e.acrescimo.zero())
                confere(v.semente, onde + u"Acréscimo"_s, figuraApos(linhas, u"Acréscimo --->"_s), e.acrescimo);
            if (!e.desconto.zero())
                confere(v.semente, onde + u"Desconto"_s, figuraApos(linhas, u"Desconto ---->"_s), e.desconto);
            // The instalments, in order, under their heading.
            const auto cabecalho = std::find_if(linhas.begin(), linhas.end(),
                                                [](const QString& l) { return l.startsWith(u"Vencimento"_s); });
            if (!e.parcelas.empty()) {
                std::vector<Dinheiro> impressas;
                // Reads down from the heading and stops at the first line without a figure. If the
                // heading is missing the list stays empty, and the comparison below reports it.
                for (auto it = cabecalho == linhas.end() ? linhas.end() : cabecalho + 1; it != linhas.end(); ++it) {
                    const auto f = figurasDe(*it);
                    if (f.empty())
                        break;
                    impressas.push_back(f.front());
                }
                if (impressas != e.parcelas)
                    discorda(v.semente, onde + u"parcelas"_s, textoDe(impressas), textoDe(e.parcelas));
            }
        }
    }
    static QString textoDe(const std::vector<Dinheiro>& v)
    {
        QStringList t;
        for (Dinheiro d : v)
            t << d.moeda();
        return t.join(u" / "_s);
    }

    // The invoice as the sale window opens it: the sale on screen read by
    // the print run, printed on a recording printer.
    void confereNota(const VendaGerada& v, const Esperado& e)
    {
        // Must come before the print run, so that the invoice is worked out with this sale's rate.
        db_.execute(u"UPDATE CatICMS SET Aliquota = ? WHERE Estado = 'SP'"_s, {v.aliquota});
        invoice::VendaNF venda;
        venda.Documento = w->Documento();
        venda.CodCli = w->CodCli();
        venda.PercAcres = w->PercAcres();
        venda.PercDesc = w->PercDesc();
        const ui::Grid* grade = campo<ui::Grid>("ListaItens");
        // Items are handed over as the grid's text, skipping the same rows that confereJanela
        // skips.
        for (int r = 1; r < grade->rows(); ++r)
            if (!grade->textMatrix(r, 1).trimmed().isEmpty())
                venda.itens.push_back({grade->textMatrix(r, 1), grade->textMatrix(r, 3), grade->textMatrix(r, 4)});
        QString codigo = w->CodVendaAtual();
        // An asterisk the window may show with the code is dropped, so only the code itself goes
        // on.
        codigo.remove(u'*');
        venda.Codivenda = data::Value(codigo);
        invoice::EntradaNF entrada;
        entrada.Natureza = natureza();
        entrada.Emissão = v.data.toString(u"dd/MM/yyyy"_s);
        auto gravacao = std::make_shared<print::Recording>();
        print::Printer impressora{{print::Device::recorder(gravacao)}};
        invoice::ImpressaoNF run;
        ui::testing::Script script;
        script.answer(ui::Answer::Yes);
        script.acknowledgeOkBoxes();
        const auto fim = run.ImprimirNF(db_, impressora, venda, entrada);
        // Without a printed invoice the totals of the run mean nothing, so the messages shown are
        // noted and the remaining comparisons left out.
        if (fim != invoice::FimImpressao::Impressa) {
            discorda(v.semente, u"nota fiscal"_s, script.messageTexts().join(u" | "_s), u"impressa"_s);
            return;
        }
        // Takes the first figure of each sheet's entry; an entry without one adds nothing.
        Dinheiro folhas;
        for (const QString& f : run.Folhas)
            folhas += figurasDe(f).empty() ? Dinheiro() : figurasDe(f).front();
        confere(v.semente, u"nota fiscal: total das folhas"_s, folhas, e.total);
        Dinheiro itens;
        for (const invoice::ItemNF& i : run.ItensNF)
            itens += Dinheiro::de(i.valor);
        // Compared with the final total and not with the items' sum: the invoice's items must
        // already carry the adjustment. Items of 100,00 sold with 10% off have to add up to 90,00
        // here.
        confere(v.semente, u"nota fiscal: soma dos itens"_s, itens, e.total);
        Dinheiro registro, base, icms;
        // The tax is worked out once for each rate on that rate's whole base and then added up,
        // and the sheet must show that same sum. Taking it item by item could differ by some
        // cents.
        for (const invoice::AliquotaNF& a : run.AliquotasNF) {
            registro += Dinheiro::de(a.total) + Dinheiro::de(a.isento);
            base += Dinheiro::de(a.base);
            icms += os::percentualDe(Dinheiro::de(a.base), a.aliquota);
        }
        confere(v.semente, u"registro fiscal: total"_s, registro, e.total);
        confere(v.semente, u"nota fiscal: ICMS"_s, Dinheiro::de(run.ValorICMSFolha), icms);
        // Each instalment of the sale stands on the sheet.
        std::vector<Dinheiro> naFolha;
        for (const auto* d : gravacao->ended())
            for (const auto& pagina : d->pages)
                for (const QString& l : pagina.grid())
                    for (Dinheiro f : figurasDe(l))
                        naFolha.push_back(f);
        if (qEnvironmentVariableIsSet("QUELVO_CONCORDANCIA_FOLHAS"))
            for (const auto* d : gravacao->ended())
                for (const auto& pagina : d->pages)
                    qWarning().noquote() << pagina.grid().join(u'\n');
        // Only presence is asked for: the figure may stand anywhere on any page.
        for (size_t i = 0; i < e.parcelas.size(); ++i)
            if (std::find(naFolha.begin(), naFolha.end(), e.parcelas[i]) == naFolha.end())
                discorda(v.semente, u"nota fiscal: parcela %1"_s.arg(i + 1), u"ausente"_s, e.parcelas[i].moeda());
    }

    // The queries and charts over every sale made, against the sums of the
    // figures each sale carries.
    // "Acréscimos/Descontos Cedidos" list the sales whose stored percentage
    // is above 0: an amount too small for a percentage of five places (or
    // typed over items worth nothing) is not among them.
    void confereConsultasEGraficos(const std::vector<std::pair<VendaGerada, Esperado>>& vendas,
                                   const std::vector<long>& numeros)
    {
        Dinheiro total, acrescimos, descontos;
        std::array<Dinheiro, 12> meses{};
        std::map<QString, Dinheiro> porProduto;
        // Reads the percentage as stored, because the queries choose their sales by it and the
        // expected sums must leave out the same ones.
        const auto percentual = [&](size_t i, const char* campo) {
            return db_.scalar(u"SELECT %1 FROM CatVenda WHERE Documento = ?"_s.arg(QLatin1String(campo)),
                              {qint64(numeros[i])})
                .toDouble();
        };
        for (size_t i = 0; i < vendas.size(); ++i) {
            const auto& [v, e] = vendas[i];
            total += e.total;
            if (percentual(i, "PercAcres") > 0)
                acrescimos += e.acrescimo;
            if (percentual(i, "PercDesc") > 0)
                descontos += e.desconto;
            meses[size_t(v.data.month() - 1)] += e.total;
            // This i counts the lines of the sale and hides the outer one, which counts sales.
            for (size_t i = 0; i < v.linhas.size(); ++i)
                porProduto[v.linhas[i].produto] += e.linhas[i];
        }
        // The comparison holds only while this default period takes in all the generated dates.
        const reports::PeriodoConsulta periodo{reports::inicioPadrao(), reports::fimPadrao()};
        // Runs the query of the given kind and adds up one column, counted from 0; each row
        // becomes money before it is added, so no binary fractions pile up.
        const auto soma = [&](int tipo, int coluna) {
            const app::Procura q = reports::consultaDeVendas(tipo, periodo);
            Dinheiro s;
            for (auto rs = db_.query(q.sql, q.valores); rs.hasCurrent(); rs.moveNext())
                s += Dinheiro::de(rs.value(coluna).toDouble());
            return s;
        };
        const unsigned t = kTodas;
        confere(t, u"Vendas por Loja"_s, soma(reports::consulta::Loja, 2), total);
        confere(t, u"Acréscimos Cedidos"_s, soma(reports::consulta::Acrescimo, 4), acrescimos);
        confere(t, u"Descontos Cedidos"_s, soma(reports::consulta::Desconto, 4), descontos);
        for (const auto& [codigo, valor] : porProduto) {
            const auto h = reports::abreHistorico(db_, periodo, {false, codigo});
            // A history that answers no totals is passed over without a comparison.
            if (h.totais)
                confere(t, u"histórico de %1"_s.arg(codigo), Dinheiro::de(h.totais->valor), valor);
        }
        // The chart's numbers and the texts of its grid are both compared, as each could be
        // rounded on its own. Months count from 0 in the lists and from 1 in the messages.
        const auto ano = reports::mesesDaSerie(db_, reports::Serie::Vendas, reports::Medida::Valor, 2025);
        for (int m = 0; m < 12; ++m) {
            confere(t, u"gráfico anual, mês %1"_s.arg(m + 1), Dinheiro::de(ano.valores[size_t(m)]), meses[size_t(m)]);
            confere(t, u"grade do gráfico anual, mês %1"_s.arg(m + 1), figuraOuNada(ano.textos[size_t(m)]),
                    meses[size_t(m)]);
        }
    }

    testing_support::TempFolder programa_;
    QByteArray antigoHome_;
    // Number for the next sale's document; salva raises it after each success.
    long proximo_ = 1;
    std::vector<std::pair<unsigned, QString>> discordancias_;
};

TEST_F(Concordancia, EveryFigureOfASaleAgreesEverywhereItShows)
{
    const unsigned primeira = primeiraSemente();
    const int quantas = vendasPedidas();
    std::vector<std::pair<VendaGerada, Esperado>> vendas;
    std::vector<long> numeros;
    for (int i = 0; i < quantas; ++i) {
        // Each sale depends on its own seed alone. The fifth sale of a run that starts at 1 has
        // seed 5, and a run of one sale starting at 5 draws it again.
        const VendaGerada v = geraVenda(primeira + unsigned(i));
        const Esperado e = espera(v, partesDe(v.codVenda));
        if (e.total <= Dinheiro())
            continue;
        const long numero = salva(v);
        if (numero == 0)
            continue;
        confereGravada(v, numero, e);
        confereComprovantes(v, numero, e);
        // Added together with its number below, so that one index names the same sale in both
        // lists.
        vendas.push_back({v, e});
        numeros.push_back(numero);
    }
    // Keeps the test from passing on too few sales. Of 100 at least 51 must have been saved; when
    // a single seed is run, 1 / 2 is 0 and that one sale must have been.
    ASSERT_GT(vendas.size(), size_t(quantas / 2));

    // The window reopened on the last sale, browsed back to the first, each
    // sale's invoice printed from the window as it shows it.
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    abre();
    QAction* anterior = w->findChild<QAction*>(u"MenAnt"_s);
    ASSERT_NE(anterior, nullptr);
    // Counts down because the window opens on the last sale and MenAnt goes back one at a time.
    // The decrement sits in the condition, as an unsigned index could never fall below zero.
    for (size_t i = vendas.size(); i-- > 0;) {
        // Once the window is on another sale, every later step would be off too, so one
        // disagreement is noted and the browsing ends.
        if (w->Documento().toLong() != numeros[i]) {
            discorda(vendas[i].first.semente, u"janela"_s, w->Documento(), QString::number(numeros[i]));
            break;
        }
        confereJanela(vendas[i].first, vendas[i].second);
        confereNota(vendas[i].first, vendas[i].second);
        if (i > 0) {
            anterior->trigger();
            QApplication::processEvents();
        }
    }
    confereConsultasEGraficos(vendas, numeros);

    if (!discordancias_.empty()) {
        // kTodas is the largest unsigned value, so a disagreement over the sums comes out smallest
        // only when no single sale disagrees. In that case there is no seed to suggest for another
        // run.
        const auto menor = std::min_element(discordancias_.begin(), discordancias_.end(),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList todas;
        for (const auto& [semente, texto] : discordancias_)
            todas << (semente == kTodas ? u"todas as vendas: %1"_s.arg(texto) : u"semente %1: %2"_s.arg(semente).arg(texto));
        if (menor->first != kTodas)
            ADD_FAILURE() << "Menor semente que discorda: " << menor->first << " (QUELVO_CONCORDANCIA_SEMENTE="
                          << menor->first << " QUELVO_CONCORDANCIA_VENDAS=1)\n"
                          << todas.mid(0, 60).join(u'\n').toStdString();
        else
            ADD_FAILURE() << todas.mid(0, 60).join(u'\n').toStdString();
    }
}

} // namespace
