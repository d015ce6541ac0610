// Which elements a receipt prints under its switches and its data, and the
// switch strings the editor builds.

#include "recibo_fixture.h"

#include "receipts/chaves.h"

#include <functional>
#include <set>

using namespace recibo_test;
using receipts::DadosComprovante;

namespace {

// The two-item sale with a discount of 5 and no instalments.
DadosComprovante vendaDeDois()
{
    // The amounts are typed in as text, so they have to agree by hand: 2 x 10,50 is 21,00, plus
    // 4,00 makes 25,00, and the discount of 5,00 leaves 20,00. In kDois the item of quantity 2
    // gets a row for its line total (17), while the item of quantity 1 has none.
    DadosComprovante d = vendaBase();
    d.itens = {{QStringLiteral("7891000100103"), QStringLiteral("CAFE TORRADO 500G"), QStringLiteral("2"),
                QStringLiteral("R$ 10,50"), QStringLiteral("R$ 21,00")},
               {QStringLiteral("0000000000123"), QStringLiteral("ACUCAR 1KG"), QStringLiteral("1"),
                QStringLiteral("R$ 4,00"), QStringLiteral("R$ 4,00")}};
    // A bare "0" counts as no surcharge, so kDois has no "+ Acréscimo" row. Tests below expect the
    // same of "R$ 0,00" and of an empty string in the discount.
    d.acrescimo = QStringLiteral("0");
    d.desconto = QStringLiteral("R$ 5,00");
    d.total = QStringLiteral("R$ 20,00");
    return d;
}

// Its receipt with every switch on: exactly 32 lines.
const QStringList kDois = {
    QStringLiteral("----------------------------------------"),        // 0
    QStringLiteral("05/03/24 Quelvo & Riradirozod  14:07"),
    QStringLiteral("Relatório de Venda            # 00000042"),
    QStringLiteral("Loja Centro                   Func:00007"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("MARIA SILVA"),                                     // 5
    QStringLiteral("RUA DAS FLORES 10"),
    QStringLiteral("CENTRO                    CEP: 01001-000"),
    QStringLiteral("SAO PAULO                    Estado : SP"),
    QStringLiteral("CGC/CPF ......: 123.456.789-09"),
    QStringLiteral("Insc.Estadual : ISENTO"),                          // 10
    QStringLiteral("----------------------------------------"),
    QStringLiteral("Descrição do Produto"),
    QStringLiteral("Codigo          Quantidade    $ Unitário"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("CAFE TORRADO 500G"),                               // 15
    QStringLiteral("7891000100103   2               R$ 10,50"),
    QStringLiteral("                                R$ 21,00"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("ACUCAR 1KG"),
    QStringLiteral("0000000000123   1                R$ 4,00"),        // 20
    QStringLiteral("----------------------------------------"),
    QStringLiteral("             Total --->         R$ 25,00"),
    QStringLiteral("       - Desconto ---->          R$ 5,00"),
    QStringLiteral("                        ----------------"),
    QStringLiteral("       Total Geral --->         R$ 20,00"),        // 25
    QStringLiteral("----------------------------------------"),
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral("----------------------------------------"),        // 30
    QStringLiteral("              Assinatura"),
};

// Builds a switch string of `tamanho` letters "S" and puts "N" at each number listed. Switches
// count from 1 and string positions from 0, so semChaves({13, 16}) changes positions 12 and 15.
// Every number must lie between 1 and `tamanho`. The default of 28 fits the 40-column sale
// receipt; the 80-column cases pass 21.
QString semChaves(std::initializer_list<int> desligadas, int tamanho = 28)
{
    QString s(tamanho, QLatin1Char('S'));
    for (int n : desligadas)
        s[n - 1] = QLatin1Char('N');
    return s;
}

// The numbers in `fora` are positions in the full list, not in the shortened one, so a case can
// name several rows without allowing for those already dropped. A number past the end has no
// effect.
QStringList semLinhas(const QStringList& linhas, const std::set<int>& fora)
{
    QStringList r;
    for (int i = 0; i < linhas.size(); ++i)
        if (!fora.count(i))
            r << linhas[i];
    return r;
}

// One row of the table below. `muda` alters a fresh copy of the sale before it prints, and `fora`
// holds positions in kDois counted from 0, which is mostly one less than the switch number: switch
// 6 governs row 5.
struct Caso40 {
    const char* nome;
    QString chaves;
    std::function<void(DadosComprovante&)> muda;
    std::set<int> fora;   // lines of kDois that do not print
};

TEST(ChavesDoRecibo40, HideAndShowElements)
{
    const auto nada = [](DadosComprovante&) {};
    // Each set follows from kDois. Switch 13 governs the caption in row 12 and the descriptions in
    // rows 15 and 19; switch 14 governs row 13, the code rows 16 and 20 and the line total in row
    // 17. The rule in row 14 prints before the first item even when switch 15 is off or lies past
    // the end of a short string, so "SSSSS" leaves rows 0 to 4 and row 14. With no items that rule
    // goes too, yet row 22 still shows R$ 25,00, so this total is not summed from the item list.
    const Caso40 casos[] = {
        {"todas ligadas", semChaves({}), nada, {}},
        {"13 e 16 desligadas: nem legenda nem descrições", semChaves({13, 16}), nada, {12, 15, 19}},
        {"13 desligada, 16 ligada: o mesmo", semChaves({13}), nada, {12, 15, 19}},
        {"16 e 17 não são lidas", semChaves({16, 17}), nada, {}},
        {"14 e 17 desligadas: nem códigos nem totais de linha", semChaves({14, 17}), nada, {13, 16, 17, 20}},
        {"15 desligada: a regra antes do primeiro item fica", semChaves({15}), nada, {18}},
        {"13 e 14 desligadas: só as regras, uma por item", semChaves({13, 14}), nada, {12, 13, 15, 16, 17, 19, 20}},
        {"cliente não encontrado: 6 a 12 somem", semChaves({}), [](DadosComprovante& d) { d.cliente.reset(); },
         {5, 6, 7, 8, 9, 10, 11}},
        {"cliente desligado elemento a elemento", semChaves({6, 8, 10, 12}), nada, {5, 7, 9, 11}},
        {"sem acréscimo nem desconto: só o total geral", semChaves({}),
         [](DadosComprovante& d) { d.desconto = QStringLiteral("R$ 0,00"); }, {22, 23, 24}},
        {"sem itens: nenhuma regra no bloco de itens", semChaves({}), [](DadosComprovante& d) { d.itens.clear(); },
         {14, 15, 16, 17, 18, 19, 20}},
        {"cadeia curta: o que falta não imprime", QStringLiteral("SSSSS"), nada,
         {5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {"só \"S\" maiúsculo liga", QStringLiteral("sSSSSSSSSSSSSSSSSSSSSSSSSSSS"), nada, {0}},
        {"assinatura desligada", semChaves({27, 28}), nada, {27, 28, 29, 30, 31}},
    };
    // Every case starts from a new sale and a new recorder, so a change made by `muda` cannot leak
    // into the next one. The trace adds the case's name to a failure, which would otherwise point
    // at the same line for every case.
    for (const Caso40& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosComprovante d = vendaDeDois();
        c.muda(d);
        auto a = ajustes(QStringLiteral("40"));
        a.chaves40 = c.chaves;
        Gravador g;
        // Comparing the whole list catches a row that should have gone, a row that went by mistake
        // and a change of order alike.
        EXPECT_EQ(linhasImpressas(g.imprime(d, a)), semLinhas(kDois, c.fora));
    }
}

TEST(ChavesDoRecibo40, SurchargeWithoutDiscount)
{
    DadosComprovante d = vendaDeDois();
    d.acrescimo = QStringLiteral("R$ 10,00");
    // An empty discount has to drop its row just as a zero amount does. The items still make
    // 25,00, and 25,00 + 10,00 gives the 35,00 set as the total.
    d.desconto = QString();
    d.total = QStringLiteral("R$ 35,00");
    Gravador g;
    const QStringList linhas = linhasImpressas(g.imprime(d, ajustes(QStringLiteral("40"))));
    // Rows 21 to 25 run from the rule that closes the items to the grand total. The surcharge
    // takes the place the discount has in kDois, so a discount row printed as well would push the
    // grand total out of these five rows.
    EXPECT_EQ(linhas.mid(21, 5), (QStringList{
                                     QStringLiteral("----------------------------------------"),
                                     QStringLiteral("             Total --->         R$ 25,00"),
                                     QStringLiteral("       + Acréscimo --->         R$ 10,00"),
                                     QStringLiteral("                        ----------------"),
                                     QStringLiteral("       Total Geral --->         R$ 35,00"),
                                 }));
}

TEST(ChavesDoRecibo40, InstalmentCaptionAndItsRuleHaveSwitchesOfTheirOwn)
{
    DadosComprovante d = vendaDeDois();
    d.temParcelas = true;
    // The first instalment has a blank cheque number and its expected row ends at the amount. The
    // two amounts make 100,00 against a sale total of 20,00; the receipt prints them as given and
    // does not reconcile them.
    d.parcelas = {{QDate(2024, 4, 10), 50.0, QStringLiteral(" ")}, {QDate(2024, 5, 10), 50.0, QStringLiteral("123456")}};
    const QStringList parcelas = {QStringLiteral("Vencimento            Valor       Cheque"),
                                  QStringLiteral("10/04/24           R$ 50,00"),
                                  QStringLiteral("10/05/24           R$ 50,00       123456"),
                                  QStringLiteral("----------------------------------------")};
    // Switch 25 governs the caption together with the instalment rows, and switch 26 only the rule
    // after them. Hence mid(3) keeps just the rule when 25 is off, and mid(0, 3) keeps everything
    // but the rule when 26 is off.
    struct {
        const char* nome;
        QString chaves;
        QStringList esperadas;
    } casos[] = {
        {"ligadas", semChaves({}), parcelas},
        {"25 desligada: a regra fica", semChaves({25}), parcelas.mid(3)},
        {"26 desligada", semChaves({26}), parcelas.mid(0, 3)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto a = ajustes(QStringLiteral("40"));
        a.chaves40 = c.chaves;
        Gravador g;
        const QStringList linhas = linhasImpressas(g.imprime(d, a));
        // The block goes in after the rule in row 26 of kDois, pushing the three blank rows and
        // the signature down, so it starts at row 27.
        EXPECT_EQ(linhas.mid(27, c.esperadas.size()), c.esperadas);
        // The slice above would not notice extra rows after the block. The count does: 32 rows
        // plus 4, 1 or 3 for the three cases.
        EXPECT_EQ(linhas.size(), kDois.size() + c.esperadas.size());
    }

    // A sale code without instalments: nothing, whatever the switches.
    d.temParcelas = false;
    // The flag and the list are cleared together, so this case does not show which of the two
    // decides. It also shows that ajustes("40") comes with the 40-column switches on, since the
    // result is the full kDois.
    d.parcelas.clear();
    Gravador g;
    EXPECT_EQ(linhasImpressas(g.imprime(d, ajustes(QStringLiteral("40")))), kDois);
}

// The 80-column receipt of three items, every switch on.
QStringList recibo80DeTres()
{
    // Rows are 90 characters wide here, although the layout is called 80. The amounts tie up:
    // 21,00 + 4,00 + 24,00 is 49,00, less 4,00 leaves 45,00, paid in three instalments of 15,00.
    const QString regra(90, QLatin1Char('-'));
    return {regra,
            QStringLiteral("Quelvo    Rel.Venda #00000042 05/03/24 14:07 Loja Centro                    Func:00007"),
            regra,
            QStringLiteral("00015  -  MARIA SILVA"),
            QStringLiteral("RUA DAS FLORES 10                       -CENTRO            -SAO PAULO        -SP-01001-000"),
            QStringLiteral("Tel:(11) 5555-0000    Fax:                  CGC/CPF:123.456.789-09      IE:ISENTO"),
            regra,
            QStringLiteral("Código        Descrição do Produto                    Qtde.  $ Unitário    Sub-Total"),   // 7
            regra,
            QStringLiteral("7891000100103 CAFE TORRADO 500G                       2           R$ 10,50        R$ 21,00"),
            regra,                                                                                               // 10
            QStringLiteral("0000000000123 ACUCAR 1KG                              1            R$ 4,00         R$ 4,00"),
            regra,
            QStringLiteral("0000000000456 FEIJAO CARIOCA TIPO 1 SELECIONADO ESPEC 3            R$ 8,00        R$ 24,00"),
            regra,                                                                                               // 14
            QString(63, u' ') + QStringLiteral("Total --->         R$ 49,00"),
            QString(57, u' ') + QStringLiteral("- Desconto ---->          R$ 4,00"),
            QString(74, u' ') + QString(16, u'-'),
            QString(57, u' ') + QStringLiteral("Total Geral --->         R$ 45,00"),
            regra,                                                                                               // 19
            QStringLiteral("Vencimento                       Valor                   Cheque"),
            QStringLiteral("05/04/24                      R$ 15,00"),
            QStringLiteral("05/05/24                      R$ 15,00                   123456"),
            QStringLiteral("05/06/24                      R$ 15,00"),
            regra,                                                                                               // 24
            QString(), QString(), QString(), regra,
            QString(41, u' ') + QStringLiteral("Assinatura")};
}

TEST(ChavesDoRecibo80, HideAndShowElements)
{
    const auto nada = [](DadosComprovante&) {};
    // Switch 8 governs the caption and the whole item line, because this layout puts code,
    // description and figures in one row. With 8 off, rows 7, 9, 11 and 13 go and the rules in
    // rows 8, 10 and 12 stay. Switch 9 governs only the rules between items, so row 8 survives it.
    // Switch 18 takes the instalment caption and its rows, and leaves the rule in row 24 to switch
    // 19.
    struct {
        const char* nome;
        QString chaves;
        std::function<void(DadosComprovante&)> muda;
        std::set<int> fora;
    } casos[] = {
        {"todas ligadas", semChaves({}, 21), nada, {}},
        {"8 e 10 desligadas, 9 ligada: três regras e nada mais", semChaves({8, 10}, 21), nada, {7, 9, 11, 13}},
        {"10 não é lida", semChaves({10}, 21), nada, {}},
        {"9 desligada: a regra antes do primeiro item fica", semChaves({9}, 21), nada, {10, 12}},
        {"cliente não encontrado: 4 a 7 somem", semChaves({}, 21), [](DadosComprovante& d) { d.cliente.reset(); },
         {3, 4, 5, 6}},
        {"sem parcelas", semChaves({}, 21),
         [](DadosComprovante& d) {
             d.temParcelas = false;
             d.parcelas.clear();
         },
         {20, 21, 22, 23, 24}},
        {"18 desligada: a regra 19 fica", semChaves({18}, 21), nada, {20, 21, 22, 23}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosComprovante d = vendaDeTres();
        c.muda(d);
        auto a = ajustes(QStringLiteral("80"));
        // The two layouts keep their switches in separate settings, so a case for this one must
        // fill chaves80; chaves40 belongs to the "40" receipt.
        a.chaves80 = c.chaves;
        Gravador g;
        EXPECT_EQ(linhasImpressas(g.imprime(d, a)), semLinhas(recibo80DeTres(), c.fora));
    }
}

TEST(ChavesDoRecibo80, SurchargeOfTenWithoutDiscount)
{
    DadosComprovante d = vendaDeTres();
    d.acrescimo = QStringLiteral("R$ 10,00");
    // Zero written as an amount must drop the discount row. 49,00 + 10,00 gives the 59,00 set as
    // the total; the instalments of the fixture stay as they are, since only rows 15 to 18 are
    // compared.
    d.desconto = QStringLiteral("R$ 0,00");
    d.total = QStringLiteral("R$ 59,00");
    Gravador g;
    const QStringList linhas = linhasImpressas(g.imprime(d, ajustes(QStringLiteral("80"))));
    EXPECT_EQ(linhas.mid(15, 4), (QStringList{QString(63, u' ') + QStringLiteral("Total --->         R$ 49,00"),
                                              QString(57, u' ') + QStringLiteral("+ Acréscimo --->         R$ 10,00"),
                                              QString(74, u' ') + QString(16, u'-'),
                                              QString(57, u' ') + QStringLiteral("Total Geral --->         R$ 59,00")}));
}

TEST(ChavesDoRecibo, FlagsAndStrings)
{
    // The second argument picks the 80-column layout. The sizes for a sale, 28 and 21, match the
    // lengths given to semChaves, one sample line for each switch; an estimate has two fewer in
    // either layout.
    EXPECT_EQ(receipts::figurasDoComprovante(receipts::ComprovanteVenda, false).size(), 28);
    EXPECT_EQ(receipts::figurasDoComprovante(receipts::ComprovanteVenda, true).size(), 21);
    EXPECT_EQ(receipts::figurasDoComprovante(receipts::ComprovanteOrcamento, false).size(), 26);
    EXPECT_EQ(receipts::figurasDoComprovante(receipts::ComprovanteOrcamento, true).size(), 19);
    // A receipt type that is neither sale nor estimate gives an empty list.
    EXPECT_TRUE(receipts::figurasDoComprovante(2, false).isEmpty());
    EXPECT_EQ(receipts::figurasDoComprovante(receipts::ComprovanteOrcamento, false).at(2),
              QStringLiteral("Orçamento                     # 99999999"));
    // The sample rule is 60 dashes long, not the 90 of the printed page, so samples cannot be
    // compared with printed rows.
    EXPECT_EQ(receipts::figurasDoComprovante(receipts::ComprovanteVenda, true).at(0), QString(60, u'-'));

    EXPECT_EQ(receipts::flagDaChave(QStringLiteral("SN"), 1), QStringLiteral("Sim"));
    EXPECT_EQ(receipts::flagDaChave(QStringLiteral("SN"), 2), QStringLiteral("Não"));
    // Switch 3 lies past the end of "SN" and reads as off, in line with the short string case of
    // the 40-column receipt.
    EXPECT_EQ(receipts::flagDaChave(QStringLiteral("SN"), 3), QStringLiteral("Não"));
    EXPECT_EQ(receipts::inverteFlag(QStringLiteral("Sim")), QStringLiteral("Não"));
    EXPECT_EQ(receipts::inverteFlag(QString()), QStringLiteral("Sim"));
    // Only "Sim" becomes "S" here; "Não" and the unknown "x" both become "N".
    EXPECT_EQ(receipts::chavesDasFlags({QStringLiteral("Sim"), QStringLiteral("Não"), QStringLiteral("x")}),
              QStringLiteral("SNN"));

    // A pair works in both directions, and 0 means the line has no partner. The higher number of
    // each pair (16 and 17 here, 10 in the 80-column list) is a switch the receipt itself does not
    // read, as the tables above show.
    const std::pair<int, int> pares40[] = {{13, 16}, {16, 13}, {14, 17}, {17, 14}, {15, 0}, {8, 0}};
    for (auto [linha, par] : pares40)
        EXPECT_EQ(receipts::linhaPar(false, linha), par) << linha;
    const std::pair<int, int> pares80[] = {{8, 10}, {10, 8}, {9, 0}, {13, 0}};
    for (auto [linha, par] : pares80)
        EXPECT_EQ(receipts::linhaPar(true, linha), par) << linha;
}

} // namespace
