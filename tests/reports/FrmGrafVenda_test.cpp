// The sales charts: their statements' rows on a small shop (a return, a
// fiscal-coupon sale, a second store, a sale made from a quotation), and the
// window driven by the keyboard, its charts read back from the chart
// objects and rendered offscreen.

#include "FrmConsOrc_teclado.h"
#include "textos_do_grafico.h"
#include "titulos_inteiros.h"
#include "support/celulas_inteiras.h"
#include "app/estado.h"
#include "app/shop_database.h"
#include "platform/data/recordset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/grid.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "reports/FrmGrafVenda.h"
#include "reports/FrmGrafVenda_grafico.h"
#include "support/contraste.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QStyle>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QMenu>
#include <QPieSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QValueAxis>
#include <cmath>

// googletest looks for PrintTo in the namespace of the printed type. These macros open that
// namespace when Qt is built inside one and expand to nothing otherwise, so a failed comparison
// shows a QString as quoted text in either build.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using reports::Medida;
using ui::testing::Script;

namespace {

// Fixture shared by nearly all the tests below. googletest builds a new one for each test, so the
// rows a test adds, zeroes or deletes do not reach the next test through this object. Tests of
// statements read rows with linhas(). Tests of the window add rows first, then open a Janela and
// read its chart and grid objects. The expected figures rest on sales 1 to 3 and quotation 5; the
// other documents are there to be left out.
struct LojaDeGraficos : ::testing::Test {
    LojaDeGraficos()
    {
        // The user number is application-wide state, not part of the fixture. FieldRulesAndRights
        // switches it to user 2, so it is set back here before each test.
        app::estado().CodUsuario = 1;
        auto& db = loja.db;
        db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'LOJA CENTRAL'), (2, 'FILIAL')"));
        db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (7, 'ANA', 'ana'), (8, 'BETO', 'beto')"));
        db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D) VALUES ('01', 'A VISTA', 'V'),"
                                  " ('02', 'PRAZO', 'V')"));
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('P01', 'PARAFUSO', 'P'),"
                                  " ('P02', 'PORCA', 'P'), ('P03', 'ARRUELA', 'P')"));
        // Sale, store, employee, code, date, total, kind, V/D, from quotation.
        venda(1, 1, 7, "01", "2009-01-10", 100, "V", "V", 0, {{"P01", 5, 10}, {"P02", 2, 25}});
        // The only sale of the shop that names a quotation as its origin, number 5. It alone feeds
        // the sales-from-quotations series: 60 in February and nothing in the other months.
        venda(2, 1, 8, "02", "2009-02-15", 60, "V", "V", 5, {{"P01", 1, 10}, {"P03", 10, 5}});
        // The return is added, not taken off. P02 becomes 2 + 1 = 3 pieces worth 2 x 25 + 20 = 70,
        // and February becomes 60 + 20 = 80. Subtracting it would give 1 piece and 40.
        venda(3, 1, 7, "01", "2009-02-20", 20, "V", "D", 0, {{"P02", 1, 20}});      // a return adds
        // Sales 4 and 5 carry an item code that no counted sale uses and a total of 999 that their
        // lines do not add up to. If either leaked into a statement, it would show as an extra P09
        // row, as March figures or as a wrong total.
        venda(4, 2, 7, "01", "2009-03-01", 999, "V", "V", 0, {{"P09", 100, 1}});    // another store
        venda(5, 1, 7, "01", "2009-03-01", 999, "CF", "V", 0, {{"P09", 100, 1}});   // the fiscal-coupon module
        // Quotation 5 belongs to store 1: 8 pieces at 10 make its 80. Quotation 6 is in store 2 on
        // the same day, so January would show 107 pieces instead of 8 if the store were ignored.
        orcamento(5, 1, "2009-01-05", 80, 8);
        orcamento(6, 2, "2009-01-05", 999, 99);
    }

    struct Linha {
        const char* cod;
        double qtde, preco;
    };
    // Inserts a sale and then its lines. The total is stored as given and is not worked out from
    // the lines, so a caller that wants both to agree must pass figures that agree.
    void venda(long doc, long lojaVenda, long func, const char* cod, const char* dataVenda, double total,
               const char* tipo, const char* vd, long orc, std::initializer_list<Linha> linhas)
    {
        // The values are bound by position and not in the order of the parameters: the sale code
        // comes after the total here, though it precedes the date in the signature. The client is
        // a fixed 0.
        loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total,"
                                       " CodiVenda, TipoDoc, VD, PedOrcaOrigem) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {doc, lojaVenda, func, QString::fromLatin1(dataVenda), total, QString::fromLatin1(cod),
                         QString::fromLatin1(tipo), QString::fromLatin1(vd), orc});
        for (const Linha& l : linhas)
            loja.db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário)"
                                           " VALUES (?, ?, ?, ?)"),
                            {doc, QString::fromLatin1(l.cod), l.qtde, l.preco});
    }
    // A quotation always gets employee 7 and one line of P01 at 10, whatever total is passed.
    // Document 30 further down has one piece and a total of 11999020.5, so the value shown for it
    // can only come from Total, since its line is worth 10.
    void orcamento(long doc, long lojaOrc, const char* dataOrc, double total, double qtde)
    {
        loja.db.execute(QStringLiteral("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total)"
                                       " VALUES (?, 0, ?, 7, ?, ?)"),
                        {doc, lojaOrc, QString::fromLatin1(dataOrc), total});
        loja.db.execute(QStringLiteral("INSERT INTO CatOrcaProd (Documento, CodProd, Quantidade, PreçoUnitário)"
                                       " VALUES (?, 'P01', ?, 10)"),
                        {doc, qtde});
    }
    // Turns a statement's result into one text per row, cells joined by a bar, in the order the
    // rows arrive. Comparing the whole list therefore checks the sorting as well as the figures.
    QStringList linhas(const reports::ConsultaGrafico& c)
    {
        QStringList todas;
        for (data::Recordset rs = loja.db.query(c.sql, c.valores); !rs.eof(); rs.moveNext()) {
            QStringList celulas;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                const data::Value v = rs.value(i);
                // Doubles are cut to two decimals so that 38.888... can be compared as 38.89.
                // Other kinds keep their own text, and a missing name becomes an empty cell, as in
                // I01||20.00.
                celulas << (v.kind() == data::Value::Kind::Double ? QString::number(v.toDouble(), 'f', 2) : v.toString());
            }
            todas << celulas.join(u'|');
        }
        return todas;
    }

    // The test shop and its database, reached as loja.db. As a member it is ready before the
    // constructor's body inserts the rows.
    LojaDeTeste loja;
};

// The period that holds all the documents of the fixture. Swapped, the same two dates give the
// period that starts after its end.
const QDate kJan(2009, 1, 1), kDez(2009, 12, 31);

} // namespace

using Graficos = LojaDeGraficos;

TEST_F(Graficos, PeriodStatementsCountStoreOneSalesReturnsIncluded)
{
    using namespace reports;
    struct Caso {
        const char* nome;
        int tipo;
        Medida medida;
        QStringList linhas;
    };
    // Cells come as code, name, quantity, value, grand total and share, with only as many as the
    // measure needs. The measure also picks the sorting: by quantity ARRUELA leads with 10 pieces,
    // by value it falls to last with 50. Shares are taken of the 180 sold, so PORCA has 70 x 100 /
    // 180 = 38.89.
    const Caso casos[] = {
        {"items by quantity", GraficoDezMais, Medida::Quantidade,
         {"P03|ARRUELA|10.00", "P01|PARAFUSO|6.00", "P02|PORCA|3.00"}},
        {"items by value", GraficoDezMais, Medida::Valor,
         {"P02|PORCA|3.00|70.00", "P01|PARAFUSO|6.00|60.00", "P03|ARRUELA|10.00|50.00"}},
        {"items by share", GraficoDezMais, Medida::Porcentagem,
         {"P02|PORCA|3.00|70.00|180.00|38.89", "P01|PARAFUSO|6.00|60.00|180.00|33.33",
          "P03|ARRUELA|10.00|50.00|180.00|27.78"}},
        {"employees by quantity", GraficoFuncionario, Medida::Quantidade, {"8|BETO|11.00", "7|ANA|8.00"}},
        {"employees by value", GraficoFuncionario, Medida::Valor, {"7|ANA|8.00|120.00", "8|BETO|11.00|60.00"}},
        {"employees by share", GraficoFuncionario, Medida::Porcentagem,
         {"7|ANA|8.00|120.00|180.00|66.67", "8|BETO|11.00|60.00|180.00|33.33"}},
        {"sale codes by quantity", GraficoCodVenda, Medida::Quantidade, {"02|PRAZO|11.00", "01|A VISTA|8.00"}},
        {"sale codes by value", GraficoCodVenda, Medida::Valor, {"01|A VISTA|8.00|120.00", "02|PRAZO|11.00|60.00"}},
        {"sale codes by share", GraficoCodVenda, Medida::Porcentagem,
         {"01|A VISTA|8.00|120.00|180.00|66.67", "02|PRAZO|11.00|60.00|180.00|33.33"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(linhas(consultaDoPeriodo(c.tipo, c.medida, kJan, kDez)), c.linhas);
    }
    // Both bounds count; a start after the end gives nothing.
    EXPECT_EQ(linhas(consultaDoPeriodo(GraficoFuncionario, Medida::Quantidade, QDate(2009, 1, 10), QDate(2009, 1, 10))),
              QStringList{QStringLiteral("7|ANA|7.00")});
    EXPECT_TRUE(linhas(consultaDoPeriodo(GraficoDezMais, Medida::Quantidade, kDez, kJan)).isEmpty());
}

TEST_F(Graficos, TopTenKeepsEveryRowTiedWithTheTenth)
{
    // Only the lines go; the sale headers stay. The new lines all hang on sale 1, which belongs to
    // store 1 and lies in the period, so each of them counts.
    loja.db.execute(QStringLiteral("DELETE FROM CatVendaProd"));
    // Items I01..I12: I01 sells 20, I02..I11 sell 5 each (ten tie from the
    // second place), I12 sells 1.
    for (int i = 1; i <= 12; ++i)
        loja.db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário)"
                                       " VALUES (1, ?, ?, 1)"),
                        {QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0')), i == 1 ? 20 : i == 12 ? 1 : 5});
    // The tenth row is I10 with 5 pieces. I11 ties with it and must stay, while I12 with 1 piece
    // falls out, which leaves eleven rows.
    const QStringList l = linhas(reports::consultaDoPeriodo(reports::GraficoDezMais, Medida::Quantidade, kJan, kDez));
    // Stops the test here on a wrong count, because first() and last() below need a list that is
    // not empty.
    ASSERT_EQ(l.size(), 11);
    // The codes I01 to I12 have no row in CatItem. The empty middle cell shows that an item
    // without a description is still listed.
    EXPECT_EQ(l.first(), QStringLiteral("I01||20.00"));
    // Items with equal quantities are expected in code order, which puts I11 at the end of the ten
    // that tie.
    EXPECT_EQ(l.last(), QStringLiteral("I11||5.00"));
}

TEST_F(Graficos, AShareOfAZeroTotalIsZeroAndTheRunGoesOn)
{
    // Prices and document totals are both zeroed, so the share has a zero divisor whether it is
    // worked out from the lines or from the headers. The quantities stay, which keeps both
    // employees in the result.
    loja.db.execute(QStringLiteral("UPDATE CatVendaProd SET PreçoUnitário = 0"));
    loja.db.execute(QStringLiteral("UPDATE CatVenda SET Total = 0"));
    EXPECT_EQ(linhas(reports::consultaDoPeriodo(reports::GraficoFuncionario, Medida::Porcentagem, kJan, kDez)),
              (QStringList{QStringLiteral("7|ANA|8.00|0.00|0.00|0.00"), QStringLiteral("8|BETO|11.00|0.00|0.00|0.00")}));
    // The same division by zero in the year series. Its text is the share's own form of zero,
    // 00,00, and not an empty cell or an error.
    const auto meses = reports::mesesDaSerie(loja.db, reports::Serie::Vendas, Medida::Porcentagem, 2009);
    EXPECT_EQ(meses.textos[0], QStringLiteral("00,00"));
}

TEST_F(Graficos, YearSeriesMonthByMonth)
{
    using reports::Serie;
    struct Caso {
        const char* nome;
        Serie serie;
        Medida medida;
        // Keyed by month from 1 to 12, and lists just the months that have figures.
        std::map<int, QString> meses;   // the others show the measure's zero
        QString zero;
    };
    // January has sale 1 with 7 pieces and 100. February has sales 2 and 3 with 11 + 1 = 12 pieces
    // and 60 + 20 = 80. Shares are of the year's 180, so 100 gives 55,56 and 80 gives 44,44. The
    // one counted quotation is the whole of its year, hence 100,00.
    const Caso casos[] = {
        {"sales, quantity", Serie::Vendas, Medida::Quantidade, {{1, "7"}, {2, "12"}}, "0"},
        {"sales, value", Serie::Vendas, Medida::Valor, {{1, "R$ 100,00"}, {2, "R$ 80,00"}}, "R$ 0,00"},
        {"sales, share", Serie::Vendas, Medida::Porcentagem, {{1, "55,56"}, {2, "44,44"}}, "00,00"},
        {"sales from quotations", Serie::VendasDeOrcamentos, Medida::Valor, {{2, "R$ 60,00"}}, "R$ 0,00"},
        {"quotations, quantity", Serie::Orcamentos, Medida::Quantidade, {{1, "8"}}, "0"},
        {"quotations, share", Serie::Orcamentos, Medida::Porcentagem, {{1, "100,00"}}, "00,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto m = reports::mesesDaSerie(loja.db, c.serie, c.medida, 2009);
        for (int mes = 1; mes <= 12; ++mes) {
            SCOPED_TRACE(mes);
            // Months count from 1 and the texts from 0. The months absent from the map are checked
            // too, so the March sales of the other store and of the coupon module would fail here.
            EXPECT_EQ(m.textos[size_t(mes - 1)], c.meses.count(mes) ? c.meses.at(mes) : c.zero);
        }
    }
    // A year without documents: twelve zeros.
    const auto vazio = reports::mesesDaSerie(loja.db, Serie::Vendas, Medida::Valor, 2010);
    for (double v : vazio.valores)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(reports::nomeDoMes(3), QStringLiteral("março"));
    // A year box typed halfway still holds the mask's underscores; only the digits before them
    // make the number.
    EXPECT_EQ(reports::anoDaCaixa(QStringLiteral("20__")), 20);
}

namespace {

// The sales chart window, shown and ready for keys, with helpers that drive it and read back what
// it drew. The tests create their Script before it, so the script is in place when the window is
// built and outlives it.
struct Janela {
    Janela()
    {
        // Setting a size explicitly, even the present one, marks the widget as sized, and Qt then
        // does not fit it to its contents in show(). Without this the window could open with other
        // dimensions than its own.
        w.resize(w.size());
        w.show();
        // Focus follows the active window, so the activation and the turn of the event loop must
        // come before any key is sent or focusWidget() is asked.
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
    void tecla(QKeyCombination k) { teclaNoFoco(w, k); }
    // A chart kind from the toolbar and what it measures.
    void escolhe(const char* chave, const char* opcao)
    {
        // The kind comes first, then the measure, the order in which a user meets them: the
        // toolbar click brings up the panel for that kind.
        w.Toolbar1()->click(QString::fromUtf8(chave));
        w.opcao(QString::fromUtf8(opcao))->setChecked(true);
    }
    // The panel's fields walked with Enter, then its button pressed from the keyboard.
    void desenha(QPushButton* botao)
    {
        // The focus must already be in the first field of the open panel. The period panel has two
        // date fields and takes two Enters; the year panel has one and takes one.
        tecla(Qt::Key_Return);
        if (w.Datas()->isVisible())
            tecla(Qt::Key_Return);
        botao->setFocus();
        tecla(Qt::Key_Space);
    }
    // A chart of 2009: its kind and measure chosen, the year or the period
    // typed, the panel's button pressed.
    void desenha2009(const char* chave, const char* opcao, bool porAno)
    {
        // Calls the click handlers directly, without the keyboard walk that desenha() makes.
        // porAno has to match the kind, since period charts and year charts have different fields
        // and different buttons.
        escolhe(chave, opcao);
        if (porAno) {
            w.vAno()->setText(QStringLiteral("2009"));
            w.BotDes2_Click();
        } else {
            w.Inicial()->setText(QStringLiteral("01/01/2009"));
            w.Final()->setText(QStringLiteral("31/12/2009"));
            w.BotDesenhar_Click();
        }
        // Lets posted layout and paint events run, so that positions and pictures read afterwards
        // belong to the new chart.
        QApplication::processEvents();
    }
    QChart* chart() { return w.grafico().chart(); }
    // Values and category labels of the bars drawn.
    std::vector<QList<qreal>> barras()
    {
        // One inner list per bar set and one number per category in it. A year chart with three
        // series is a single bar series holding three sets, so looking at the first series is
        // enough.
        std::vector<QList<qreal>> v;
        const auto series = chart()->series();
        if (series.isEmpty())
            return v;
        // A pie is no bar series: the cast then gives null and the result is empty, the same as
        // for a chart with nothing drawn.
        auto* b = qobject_cast<QAbstractBarSeries*>(series.front());
        if (!b)
            return v;
        for (QBarSet* s : b->barSets()) {
            QList<qreal> pontos;
            for (int i = 0; i < s->count(); ++i)
                pontos << s->at(i);
            v.push_back(pontos);
        }
        return v;
    }
    // Reads the first category axis among the chart's axes. Bars across or upright make no
    // difference, as the axis is found by its type and not by its side.
    QStringList rotulos()
    {
        for (QAbstractAxis* a : chart()->axes())
            if (auto* c = qobject_cast<QBarCategoryAxis*>(a))
                return c->categories();
        return {};
    }
    // Compares the picture with its corner pixel, taking every fourth pixel both ways. A picture
    // of 400 by 300 gives 7500 samples, of which more than 100 must differ, so a stray line or a
    // few specks do not pass for a chart.
    bool naoEmBranco()
    {
        const QImage img = w.grafico().vista()->grab().toImage();
        const QRgb primeiro = img.pixel(0, 0);
        int diferentes = 0;
        for (int y = 0; y < img.height(); y += 4)
            for (int x = 0; x < img.width(); x += 4)
                diferentes += img.pixel(x, y) != primeiro;
        return diferentes > 100;
    }
    reports::FrmGrafVenda w;
};

// Finds a button by its object name and gives null when none has it. The names in the test tables
// must therefore match those in the window, since desenha() uses the pointer at once.
QPushButton* botao(reports::FrmGrafVenda& w, const char* nome) { return w.findChild<QPushButton*>(QString::fromUtf8(nome)); }

} // namespace

TEST_F(Graficos, EachKindIsDrawnFromTheKeyboard)
{
    struct Caso {
        const char* chave;
        const char* opcao;
        const char* botao;
        std::vector<QList<qreal>> valores;
        QStringList rotulos;
        QString titulo;
        QString unidade;
    };
    QStringList meses;
    for (int m = 1; m <= 12; ++m)
        meses << reports::nomeDoMes(m);
    // March to December. Joined after the figures for January and February it completes the twelve
    // points of a year series.
    const QList<qreal> zeros10(10, 0.0);
    // Bars are labelled with codes, in the order of the rows. The three year series come as sales,
    // sales from quotations and quotations, so February reads 80, 60 and 0. The shares are written
    // as divisions, 120 x 100 / 180 = 66.666..., and compared with a tolerance.
    const Caso casos[] = {
        {"Key10", "Quantidade", "BotDesenhar", {{10, 6, 3}}, {"P03", "P01", "P02"},
         "10 Mais Vendidos - De 01/01/2009 a 31/12/2009", "Qtde. de Peças"},
        {"KeyFunc", "Valor", "BotDesenhar", {{120, 60}}, {"7", "8"}, "Venda/Funcionário - De 01/01/2009 a 31/12/2009", "Valor"},
        {"KeyCodVenda", "Venda", "BotDesenhar", {{120.0 * 100 / 180, 60.0 * 100 / 180}}, {"01", "02"},
         "Venda/Cod.Venda - De 01/01/2009 a 31/12/2009", "%"},
        {"KeyMensal", "Quantidade2", "BotDes2", {QList<qreal>{7, 12} + zeros10}, meses, "Venda Mensal - Ano: 2009",
         "Qtde. de Peças"},
        {"KeyOrcaVen", "Valor2", "BotDes2",
         {QList<qreal>{100, 80} + zeros10, QList<qreal>{0, 60} + zeros10, QList<qreal>{80, 0} + zeros10}, meses,
         "Orçamento/Venda Anual - Ano: 2009", "Valor"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        Script script;
        Janela j;
        j.escolhe(c.chave, c.opcao);
        // A period panel opens with limits wide enough to take in any likely date, a year panel
        // with the current year. Both are checked before being overwritten with 2009.
        if (j.w.Datas()->isVisible()) {
            EXPECT_EQ(j.w.Inicial()->text(), QStringLiteral("01/01/1900"));
            EXPECT_EQ(j.w.Final()->text(), QStringLiteral("31/12/3000"));
            j.w.Inicial()->setText(QStringLiteral("01/01/2009"));
            j.w.Final()->setText(QStringLiteral("31/12/2009"));
        } else {
            EXPECT_EQ(j.w.vAno()->text(), QString::number(QDate::currentDate().year()));
            j.w.vAno()->setText(QStringLiteral("2009"));
        }
        // Puts the focus where the Enter walk of desenha() has to start.
        j.w.Inicial()->isVisible() ? j.w.Inicial()->setFocus() : j.w.vAno()->setFocus();
        j.desenha(botao(j.w, c.botao));
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u';').toStdString();
        const auto valores = j.barras();
        // Stops before the loop, which indexes both lists by the same series number; the size
        // check inside does the same for the points.
        ASSERT_EQ(valores.size(), c.valores.size());
        for (size_t s = 0; s < valores.size(); ++s) {
            ASSERT_EQ(valores[s].size(), c.valores[s].size()) << "series " << s;
            // The tolerance lets a bar hold either the exact share or the share rounded to two
            // decimals: 66.67 is 0.0033 away from 66.666..., and such rounding moves a figure by
            // 0.005 at most.
            for (int p = 0; p < int(valores[s].size()); ++p)
                EXPECT_NEAR(valores[s][p], c.valores[s][p], 0.006) << "series " << s << " point " << p;
        }
        EXPECT_EQ(j.rotulos(), c.rotulos);
        EXPECT_EQ(j.chart()->title(), c.titulo);
        EXPECT_EQ(j.w.grafico().LeftTitle, c.unidade);
        // Upright bars are the style a new window starts with. Horizontal bars are a separate
        // class that does not derive from QBarSeries, so this cast fails for them.
        EXPECT_TRUE(qobject_cast<QBarSeries*>(j.chart()->series().front()));
        // A legend is shown only where there are three series to tell apart; a single series is
        // explained by the title.
        EXPECT_EQ(j.chart()->legend()->isVisible(), c.valores.size() == 3);
        // Drawing puts away whichever panel was open.
        EXPECT_FALSE(j.w.Datas()->isVisible() || j.w.Ano()->isVisible());
        EXPECT_TRUE(j.naoEmBranco());
    }
}

TEST_F(Graficos, TablesBesideTheChart)
{
    Script script;
    Janela j;
    j.w.Toolbar1()->click(QStringLiteral("KeyOrcaVen"));
    j.w.opcao(QStringLiteral("Valor2"))->setChecked(true);
    j.w.vAno()->setText(QStringLiteral("2009"));
    j.w.BotDes2_Click();
    EXPECT_TRUE(j.w.Grid2()->isVisible());
    // Row 0 holds the headings and column 0 the months, so row 2 is February. Columns 1 to 3 are
    // the three series, which makes column 2 the sales from quotations.
    EXPECT_EQ(j.w.Grid2()->textMatrix(0, 2), QStringLiteral("Venda por Orçamento"));
    EXPECT_EQ(j.w.Grid2()->textMatrix(2, 0), QStringLiteral("fevereiro"));
    EXPECT_EQ(j.w.Grid2()->textMatrix(2, 2), QStringLiteral("R$ 60,00"));
    // Legends count from 0, so 2 is the third series, the one in column 3 of the grid.
    EXPECT_EQ(j.w.grafico().legenda(2), QStringLiteral("Orçamentos"));
    // A pie shows one series, so its menu is off while three are drawn and comes back with the
    // employees' chart below.
    EXPECT_FALSE(j.w.acao(QStringLiteral("MenPizza"))->isEnabled());

    j.w.Toolbar1()->click(QStringLiteral("KeyFunc"));
    j.w.opcao(QStringLiteral("Venda"))->setChecked(true);
    // The dates are left at the panel's opening limits, which take in the whole shop, so the
    // figures match those of 2009.
    j.w.BotDesenhar_Click();
    EXPECT_TRUE(j.w.DBGrid1()->isVisible());
    EXPECT_FALSE(j.w.Grid2()->isVisible());
    EXPECT_EQ(j.w.DBGrid1()->recordCount(), 2);
    // Column 4 is the grand total, 180 on each row. The statement needs it to work out the share
    // in column 5, but the grid keeps it out of sight.
    EXPECT_TRUE(j.w.DBGrid1()->isColumnHidden(4));
    EXPECT_EQ(j.w.DBGrid1()->cellText(0, 5), QStringLiteral("66,67"));
    EXPECT_EQ(j.w.DBGrid1()->cellText(0, 3), QStringLiteral("R$ 120,00"));
    EXPECT_TRUE(j.w.acao(QStringLiteral("MenPizza"))->isEnabled());
}

namespace {

// A round step: 1, 2 or 5 times a power of ten.
bool redondo(double passo)
{
    // Finds the power of ten at or below the step: 500 gives 100 and a ratio of 5, while 15 gives
    // 10 and a ratio of 1.5, which is refused. The small addition keeps an exact power from
    // dropping a decade when its logarithm comes out just under a whole number. A step of zero
    // ends as not-a-number and is refused too.
    const double grandeza = std::pow(10.0, std::floor(std::log10(passo) + 1e-9));
    const double norma = passo / grandeza;
    return std::fabs(norma - 1) < 1e-9 || std::fabs(norma - 2) < 1e-9 || std::fabs(norma - 5) < 1e-9;
}

} // namespace

TEST(EscalaDeValores, TicksFallOnRoundValues)
{
    struct Caso {
        double maior;
        bool inteiros;
        double maximo, passo;
        int decimais;
    };
    // In each case the top is a multiple of the step and lies above the largest value: 12 goes to
    // 15 by fives, and 3 goes to 4, not 3. Whole-number scales do not go below a step of 1, so 0.3
    // pieces gives 0 to 1 where 0.3 as a value gives 0 to 0.4 with one decimal. Zero still gets a
    // scale of some height.
    const Caso casos[] = {
        {3, true, 4, 1, 0},          {12, true, 15, 5, 0},      {57.14, false, 80, 20, 0},
        {1190, false, 1500, 500, 0}, {0.3, false, 0.4, 0.1, 1}, {0, true, 1, 1, 0},
        {0.3, true, 1, 1, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.maior);
        const auto e = reports::escalaDeValores(c.maior, c.inteiros);
        EXPECT_NEAR(e.maximo, c.maximo, 1e-9);
        EXPECT_NEAR(e.passo, c.passo, 1e-9);
        EXPECT_EQ(e.decimais, c.decimais);
    }
}

TEST_F(Graficos, TheChartAndItsGridAreReadableBesideTheToolbar)
{
    QStringList meses;
    for (int m = 1; m <= 12; ++m)
        meses << reports::nomeDoMes(m);
    struct Caso {
        const char* chave;
        const char* opcao;
        bool porAno;
    };
    const Caso casos[] = {{"KeyMensal", "Quantidade2", true}, {"KeyOrcaVen", "Valor2", true},
                          {"KeyCodVenda", "Venda", false}, {"Key10", "Quantidade", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        Script script;
        Janela j;
        j.desenha2009(c.chave, c.opcao, c.porAno);
        QTableView* grade = nullptr;
        // Which of the three grids is used depends on the kind of chart, so the visible one is
        // looked for instead of being named per case.
        for (QTableView* g : std::initializer_list<QTableView*>{j.w.Grid(), j.w.Grid2(), j.w.DBGrid1()})
            if (g->isVisible())
                grade = g;
        ASSERT_TRUE(grade);

        // The grid leaves the toolbar's buttons and the chart free, and
        // shows every row.
        EXPECT_FALSE(grade->geometry().intersects(j.w.Toolbar1()->geometry()));
        // geometry() is measured from the parent widget, so these comparisons mean something only
        // while the grid, the toolbar and the picture share the same parent.
        EXPECT_FALSE(grade->geometry().intersects(j.w.grafico().vista()->geometry()));
        EXPECT_TRUE(j.w.rect().contains(grade->geometry()));
        const int linhas = grade->model()->rowCount();
        ASSERT_GT(linhas, 1);
        // The bottom edge of the last row must lie inside the viewport, which means that all rows
        // are in view without scrolling.
        EXPECT_LE(grade->rowViewportPosition(linhas - 1) + grade->rowHeight(linhas - 1), grade->viewport()->height());
        confereTitulos(grade);

        // Ticks at round values, whole for counts.
        QValueAxis* eixo = nullptr;
        for (QAbstractAxis* a : j.chart()->axes())
            if (auto* v = qobject_cast<QValueAxis*>(a))
                eixo = v;
        ASSERT_TRUE(eixo);
        // Ticks mark the ends as well, so there is one interval fewer than ticks: 0 to 15 with
        // four ticks is a step of 5.
        const double passo = (eixo->max() - eixo->min()) / (eixo->tickCount() - 1);
        EXPECT_EQ(eixo->min(), 0);
        EXPECT_TRUE(redondo(passo)) << passo;
        // Matches both the period panel's Quantidade and the year panel's Quantidade2. A step that
        // is round and at least 1 is a whole number, so no tick stands for part of a piece.
        if (QString::fromUtf8(c.opcao).startsWith(u"Quantidade"))
            EXPECT_GE(passo, 1);

        // Each bar carries its value where the values fit side by side; the
        // 36 bars of the three year series are too narrow for any value to
        // keep clear of its neighbour's, and leave them to the grid. The
        // month names are whole.
        auto* barras = qobject_cast<QAbstractBarSeries*>(j.chart()->series().front());
        ASSERT_TRUE(barras);
        EXPECT_EQ(barras->isLabelsVisible(), QString::fromUtf8(c.chave) != u"KeyOrcaVen");
        const QStringList textos = textosDoGrafico(j.w);
        if (c.porAno)
            for (const QString& m : meses)
                EXPECT_TRUE(textos.contains(m)) << m.toStdString() << " in " << textos.join(u'|').toStdString();
    }
}

namespace {

// The values a bar chart draws, as the picture shows them: the places
// where the picture with the values differs from the one without them,
// grouped into the marks they make (a digit, a comma). For each mark, the
// best contrast of its pixels against what the chart draws there without
// the values.
std::vector<double> contrasteDosValores(reports::FrmGrafVenda& w)
{
    // Needs a bar chart whose values are switched on. They are turned off for the second picture
    // and on again, which leaves the chart as it was found.
    auto* barras = qobject_cast<QAbstractBarSeries*>(w.grafico().chart()->series().front());
    const QImage com = w.grafico().vista()->grab().toImage();
    barras->setLabelsVisible(false);
    const QImage sem = w.grafico().vista()->grab().toImage();
    barras->setLabelsVisible(true);
    std::vector<double> marcas;
    // One bit per pixel, set once the pixel belongs to a mark already counted.
    QImage visto(com.size(), QImage::Format_Mono);
    visto.fill(0);
    for (int y = 0; y < com.height(); ++y)
        for (int x = 0; x < com.width(); ++x) {
            if (visto.pixelIndex(x, y) || com.pixel(x, y) == sem.pixel(x, y))
                continue;
            // Starts at 1, the ratio of two equal colours, and rises with each pixel of the mark.
            // The best pixel speaks for the mark because the smoothed edges of a digit blend into
            // the background and would pull an average down.
            double melhor = 1;
            std::vector<QPoint> pilha{{x, y}};
            visto.setPixel(x, y, 1);
            // Spreads from the first pixel to all eight neighbours that also differ between the
            // two pictures, using its own stack instead of recursion. Pixels joined only at a
            // corner count as the same mark.
            while (!pilha.empty()) {
                const QPoint p = pilha.back();
                pilha.pop_back();
                melhor = std::max(melhor, contraste(com.pixel(p), sem.pixel(p)));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q(p.x() + dx, p.y() + dy);
                        if (com.rect().contains(q) && !visto.pixelIndex(q) && com.pixel(q) != sem.pixel(q)) {
                            // Marked when pushed, not when popped, so a pixel reached from several
                            // neighbours enters the stack once.
                            visto.setPixel(q, 1);
                            pilha.push_back(q);
                        }
                    }
            }
            marcas.push_back(melhor);
        }
    return marcas;
}

} // namespace

TEST_F(Graficos, EachBarsValueIsDrawnInAColourThatReadsWhereItStands)
{
    struct Caso {
        const char* chave;
        const char* opcao;
        bool porAno;
    };
    const Caso casos[] = {{"KeyMensal", "Valor2", true}, {"KeyMensal", "Quantidade2", true},
                          {"Key10", "Quantidade", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        Script script;
        Janela j;
        j.desenha2009(c.chave, c.opcao, c.porAno);
        // Counts only bars with a height. The monthly charts have two, January and February, and
        // the items chart has three.
        int barras = 0;
        for (const QList<qreal>& serie : j.barras())
            barras += int(std::count_if(serie.begin(), serie.end(), [](qreal v) { return v != 0; }));
        ASSERT_GT(barras, 1);
        const std::vector<double> marcas = contrasteDosValores(j.w);
        // Every value drawn makes one mark or more.
        EXPECT_GE(int(marcas.size()), barras);
        // Each mark is held to the limit by itself, so a value that is hard to read over one bar
        // is not made up for by clear values elsewhere.
        for (double visto : marcas)
            EXPECT_GE(visto, 3.0);
    }
}

// Half a unit at R$ 2,01 is worth R$ 1,01: the grid says so and the bar
// stands for the same figure.
TEST_F(Graficos, ABarStandsForTheFigureItsGridShows)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('P04', 'BUCHA', 'P')"));
    // 0.5 x 2.01 is 1.005, which in binary falls slightly below the half cent, so plain rounding
    // of the product would give 1.00. The expected 1.01 catches that, and the exact comparison
    // below also catches a bar left at 1.005.
    venda(6, 1, 7, "01", "2009-04-01", 1.01, "V", "V", 0, {{"P04", double(0.5f), 2.01}});
    Script script;
    Janela j;
    j.desenha2009("Key10", "Valor", false);
    ui::DataGrid* grade = j.w.DBGrid1();
    const auto barras = j.barras();
    ASSERT_EQ(barras.size(), 1u);
    // Bar r stands for grid row r, so the counts must agree before one index can be used for both.
    ASSERT_EQ(barras[0].size(), grade->recordsetModel()->rowCount());
    bool achou = false;
    for (int r = 0; r < grade->recordsetModel()->rowCount(); ++r) {
        if (grade->cellText(r, 0) != QStringLiteral("P04"))
            continue;
        // Without this flag the test would pass when P04 is absent, since the loop would check
        // nothing.
        achou = true;
        EXPECT_EQ(grade->cellText(r, 3), QStringLiteral("R$ 1,01"));
        EXPECT_DOUBLE_EQ(barras[0][r], 1.01);
    }
    EXPECT_TRUE(achou);
}

// December of a large year: the quotations' R$ 11.999.020,50 and the sales'
// R$ 1.000.002,13 and R$ 2.000.004,88 show whole in the grid, and the values
// over the bars are not drawn over each other.
TEST_F(Graficos, TheLargestFiguresOfAYearReadWholeInTheGridAndOverTheBars)
{
    // Sale 20 comes from a quotation and sale 21 does not. Both enter the sales, 1000002.13 +
    // 1000002.75 = 2000004.88, while only the first enters the sales from quotations.
    venda(20, 1, 7, "01", "2009-12-01", 1000002.13, "V", "V", 5, {{"P01", 1, 1000002.13}});
    venda(21, 1, 7, "01", "2009-12-02", 1000002.75, "V", "V", 0, {{"P01", 1, 1000002.75}});
    orcamento(30, 1, "2009-12-03", 11999020.5, 1);
    Script script;
    Janela j;
    j.desenha2009("KeyOrcaVen", "Valor2", true);
    ASSERT_TRUE(j.w.Grid2()->isVisible());
    EXPECT_EQ(j.w.Grid2()->textMatrix(12, 1), QStringLiteral("R$ 2.000.004,88"));
    EXPECT_EQ(j.w.Grid2()->textMatrix(12, 3), QStringLiteral("R$ 11.999.020,50"));
    confereCelulas(j.w.Grid2());

    // Taking the picture makes the chart lay out and paint itself, so the text positions read from
    // the scene below are final.
    j.w.grafico().vista()->grab();
    std::vector<QRectF> valores;
    for (QGraphicsItem* item : j.chart()->scene()->items()) {
        auto* t = dynamic_cast<QGraphicsTextItem*>(item);
        if (!t || !t->isVisible())
            continue;
        bool numero = false;
        // Tells values from the other texts of the scene. Month names do not parse as Brazilian
        // numbers, and whole figures such as round axis ticks have no decimal comma.
        QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t->toPlainText(), &numero);
        if (numero && t->toPlainText().contains(u','))
            valores.push_back(t->sceneBoundingRect());
    }
    // Compares each pair once.
    for (size_t a = 0; a < valores.size(); ++a)
        for (size_t b = a + 1; b < valores.size(); ++b)
            EXPECT_FALSE(valores[a].intersects(valores[b])) << a << " " << b;
}

TEST_F(Graficos, StyleAndGridMenusRestyleTheSameData)
{
    Script script;
    Janela j;
    // Before any kind: bars across, the bottom title kept.
    j.w.grafico().BottomTitle = QStringLiteral("antes");
    // With no kind chosen there is no data to draw, so the menu only records the style. The title
    // put in above shows that it touches no titles either.
    j.w.acao(QStringLiteral("MenBarraHor"))->trigger();
    EXPECT_EQ(j.w.grafico().GraphType, 4);
    EXPECT_EQ(j.w.grafico().GraphStyle, 1);
    EXPECT_EQ(j.w.grafico().BottomTitle, QStringLiteral("antes"));
    EXPECT_TRUE(j.w.grafico().LeftTitle.isEmpty());

    j.w.Toolbar1()->click(QStringLiteral("KeyMensal"));
    j.w.opcao(QStringLiteral("Valor2"))->setChecked(true);
    j.w.vAno()->setText(QStringLiteral("2009"));
    j.w.BotDes2_Click();
    // The menu draws the data again without another press of the panel's button. The measure's
    // title sits beside upright bars and below bars that run across, and the opposite side is left
    // empty.
    j.w.acao(QStringLiteral("MenBarraVer2D"))->trigger();
    EXPECT_EQ(j.w.grafico().GraphType, 3);
    EXPECT_EQ(j.w.grafico().LeftTitle, QStringLiteral("Valor"));
    EXPECT_TRUE(j.w.grafico().BottomTitle.isEmpty());
    j.w.acao(QStringLiteral("MenBarraHor2D"))->trigger();
    EXPECT_TRUE(qobject_cast<QHorizontalBarSeries*>(j.chart()->series().front()));
    EXPECT_EQ(j.w.grafico().BottomTitle, QStringLiteral("Valor"));
    j.w.acao(QStringLiteral("MenPizza"))->trigger();
    auto* pizza = qobject_cast<QPieSeries*>(j.chart()->series().front());
    ASSERT_TRUE(pizza);
    // Months without sales keep their slice with the value 0, so slice 1 is February, as in the
    // bars.
    EXPECT_EQ(pizza->count(), 12);
    EXPECT_EQ(pizza->slices().at(1)->label(), QStringLiteral("fevereiro"));
    EXPECT_DOUBLE_EQ(pizza->slices().at(1)->value(), 80);
    EXPECT_TRUE(j.naoEmBranco());

    // Back to bars, because a pie has no axes and the grid menus need them.
    j.w.acao(QStringLiteral("MenBarraVer"))->trigger();
    struct Grade {
        const char* menu;
        bool horizontais, verticais;
    };
    for (const Grade& g : {Grade{"MenAmbas", true, true}, Grade{"MenHorizontal", true, false},
                           Grade{"MenVertical", false, true}, Grade{"MenNenhuma", false, false}}) {
        SCOPED_TRACE(g.menu);
        j.w.acao(QString::fromUtf8(g.menu))->trigger();
        // value(0) gives null for an empty list where plain indexing would not be allowed, and the
        // check below then reports a missing axis.
        QAbstractAxis* esquerda = j.chart()->axes(Qt::Vertical).value(0);
        QAbstractAxis* baixo = j.chart()->axes(Qt::Horizontal).value(0);
        ASSERT_TRUE(esquerda && baixo);
        // The lines cross over: the horizontal grid lines start from the ticks of the vertical
        // axis and the vertical ones from the horizontal axis.
        EXPECT_EQ(esquerda->isGridLineVisible(), g.horizontais);
        EXPECT_EQ(baixo->isGridLineVisible(), g.verticais);
    }
    // The print menu is hidden.
    EXPECT_FALSE(j.w.findChild<QMenu*>(QStringLiteral("MenImpress"))->menuAction()->isVisible());
}

TEST_F(Graficos, OneRowOrNoneIsNotDrawn)
{
    Script script;
    // Answers the message box that the refusal opens, so that the click handler can return.
    script.acknowledgeOkBoxes();
    Janela j;
    j.w.Toolbar1()->click(QStringLiteral("KeyFunc"));
    // On this day there is only sale 1 by employee 7, so the statement gives one row, the largest
    // count that is refused.
    j.w.Inicial()->setText(QStringLiteral("10/01/2009"));
    j.w.Final()->setText(QStringLiteral("10/01/2009"));
    j.w.BotDesenhar_Click();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text,
              QStringLiteral("Este gráfico não poderá ser desenhado !\rNúmero de elementos é menor ou igual a 1 !"));
    EXPECT_EQ(script.messages()[0].caption, QStringLiteral("Ostrana"));
    // A refusal leaves the window as if nothing had been asked: no chart type, no series and no
    // grid.
    EXPECT_EQ(j.w.grafico().GraphType, 0);
    EXPECT_TRUE(j.chart()->series().isEmpty());
    EXPECT_FALSE(j.w.DBGrid1()->isVisible());
}

TEST_F(Graficos, FieldRulesAndRights)
{
    Script script;
    script.acknowledgeOkBoxes();
    Janela j;
    j.w.Toolbar1()->click(QStringLiteral("Key10"));
    EXPECT_EQ(QApplication::focusWidget(), j.w.Inicial());
    // An emptied date gets its opening limit back when it is left with Enter, and the focus still
    // moves on.
    j.w.Inicial()->clearEntry();
    j.tecla(Qt::Key_Return);
    EXPECT_EQ(j.w.Inicial()->text(), QStringLiteral("01/01/1900"));
    EXPECT_EQ(QApplication::focusWidget(), j.w.Final());
    j.w.Final()->clearEntry();
    j.tecla(Qt::Key_Return);
    EXPECT_EQ(j.w.Final()->text(), QStringLiteral("31/12/3000"));
    // The Enter before this took the focus away, so it is brought back for the wrong date.
    j.w.Final()->setFocus();
    j.w.Final()->setText(QStringLiteral("31/02/2009"));
    j.tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
    // The focus is read after a turn of the event loop, so a return to the field that is only
    // posted has taken place by then.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), j.w.Final());

    j.w.Final()->setText(QStringLiteral("31/12/2009"));
    // Choosing a year chart without drawing leaves both panels up.
    j.w.Toolbar1()->click(QStringLiteral("KeyMensal"));
    EXPECT_TRUE(j.w.Datas()->isVisible() && j.w.Ano()->isVisible());
    // The kind changes with the toolbar click itself, before anything is drawn. The check of
    // rights below relies on this value.
    EXPECT_EQ(j.w.TipoGrafico(), reports::GraficoMensal);

    // A refused right keeps the chart kind.
    loja.db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido, uPermissaoVendas) VALUES (2, 'C', 'c', ?)"),
                    {QString(79, u'S').replace(60, 5, QStringLiteral("NNNNN"))});
    // User 2 has 79 rights, all granted but the five that start at index 60. The change comes
    // after the other checks, which need user 1.
    app::estado().CodUsuario = 2;
    for (const char* k : {"Key10", "KeyFunc", "KeyCodVenda", "KeyMensal", "KeyOrcaVen"})
        j.w.Toolbar1()->click(QString::fromUtf8(k));
    // One message for the wrong date and one for each of the five refused keys.
    EXPECT_EQ(script.messageTexts().size(), 6);
    EXPECT_EQ(j.w.TipoGrafico(), reports::GraficoMensal);
}

namespace {

// The month names under a year chart's bars as its scene draws them: each
// month's one visible label, whole inside the chart, below the plot, over
// its own bar's category and clear of its neighbours'.
void confereMeses(reports::FrmGrafVenda& w)
{
    QChart* chart = w.grafico().chart();
    // A chart laid out fits its labels to its plot, and is laid out again.
    QApplication::processEvents();
    // Waits for the layout to settle, for at most four more turns, so a chart that keeps asking
    // for a new layout fails the next check instead of hanging the test.
    for (int i = 0; i < 4 && !chart->layout()->isActivated(); ++i)
        QApplication::processEvents();
    EXPECT_TRUE(chart->layout()->isActivated());
    // The axes of the chart drawn before go at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.grafico().vista()->grab();
    // Groups the visible texts by their wording. Two labels with the same month, such as one left
    // from an earlier drawing, end up in one entry and fail the count below.
    std::map<QString, std::vector<QRectF>> vistos;
    for (QGraphicsItem* item : chart->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible() && t->effectiveOpacity() > 0)
            vistos[t->toPlainText()].push_back(t->sceneBoundingRect());
    const QRectF plot = chart->plotArea();
    const QRectF dentro = chart->mapToScene(chart->rect()).boundingRect();
    const double porMes = plot.width() / 12;
    // Starts empty, with no height, and such a rectangle intersects nothing, so January passes
    // without a neighbour on its left.
    QRectF anterior;
    for (int m = 1; m <= 12; ++m) {
        const QString nome = reports::nomeDoMes(m);
        SCOPED_TRACE(nome.toStdString());
        const std::vector<QRectF>& r = vistos[nome];
        // A month without a label makes an empty entry and stops here, before r[0] is read. It
        // leaves this helper only; the calling test carries on with its next width.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(dentro.contains(r[0])) << r[0].x() << "," << r[0].y() << " " << r[0].width() << "x" << r[0].height();
        EXPECT_GE(r[0].top(), plot.bottom() - 1);
        // Month m is centred m - 0.5 categories from the left. With a plot 240 wide each month has
        // 20, so March is expected at 50 and may lie between 40 and 60.
        EXPECT_NEAR(r[0].center().x(), plot.left() + porMes * (m - 0.5), porMes / 2);
        // Labels a pixel apart may touch where each is placed to the pixel.
        EXPECT_FALSE(anterior.adjusted(0, 0, -1, 0).intersects(r[0])) << anterior.right() << " " << r[0].left();
        anterior = r[0];
    }
}

} // namespace

// A year of sales in December alone, with the largest figures: under each
// of the twelve bars its month's whole name, at the width the window gives
// the chart, and at narrower ones down to the narrowest it can give it
// (beside the widest grid), whether the chart is drawn again or only
// resized.
TEST_F(Graficos, EachBarIsNamedByItsMonthAtAnyWidth)
{
    // These documents lie in 2010, where the fixture has none, so eleven months are zero and
    // December holds the widest figures.
    venda(20, 1, 7, "01", "2010-12-01", 1000002.13, "V", "V", 5, {{"P01", 1, 1000002.13}});
    orcamento(30, 1, "2010-12-03", 11999020.5, 1);
    struct Caso {
        const char* chave;
        const char* opcao;
    };
    const Caso casos[] = {{"KeyOrcaVen", "Valor2"}, {"KeyOrcaVen", "Quantidade2"}, {"KeyMensal", "Valor2"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.chave) + " " + c.opcao);
        Script script;
        Janela j;
        j.escolhe(c.chave, c.opcao);
        j.w.vAno()->setText(QStringLiteral("2010"));
        j.w.BotDes2_Click();
        QWidget* vista = j.w.grafico().vista();
        {
            SCOPED_TRACE("as drawn");
            confereMeses(j.w);
        }
        // The grid's left edge goes no further left than 3000 twips.
        const int menor = ui::twipsToPixels(3000 - 120) - vista->x();
        // Goes from wide to narrow and checks each width twice, since a resize fits the labels of
        // the existing chart while Draw() builds them anew. One path could be right and the other
        // wrong.
        for (int largura : {300, 250, 220, menor}) {
            SCOPED_TRACE(largura);
            vista->resize(largura, vista->height());
            {
                SCOPED_TRACE("resized");
                confereMeses(j.w);
            }
            j.w.grafico().Draw();
            SCOPED_TRACE("drawn again");
            confereMeses(j.w);
        }
    }
}

// Figures wider than the chart can give its value axis are shown in
// thousands, its title saying so; a chart wide enough shows them whole.
TEST_F(Graficos, FiguresTooWideForTheValueAxisAreShownInThousands)
{
    venda(20, 1, 7, "01", "2010-12-01", 1000004.29, "V", "V", 5, {{"P01", 1, 1000004.29}});
    orcamento(30, 1, "2010-12-03", 1999999.98, 1);
    Script script;
    Janela j;
    j.escolhe("KeyOrcaVen", "Valor2");
    j.w.vAno()->setText(QStringLiteral("2010"));
    // Looks the axis up at each use, because Draw() may put a new one in the place of the old. The
    // cast on the last return gives both returns the same type, which a lambda without a declared
    // type needs.
    const auto eixo = [&] {
        for (QAbstractAxis* a : j.w.grafico().chart()->axes())
            if (auto* v = qobject_cast<QValueAxis*>(a))
                return v;
        return static_cast<QValueAxis*>(nullptr);
    };
    j.w.BotDes2_Click();
    ASSERT_NE(eixo(), nullptr);
    EXPECT_EQ(eixo()->titleText(), QStringLiteral("Valor (em milhares)"));
    // In thousands the largest figure, 1999999.98, is just under 2000, so the top must reach 2000.
    // The upper limit fails if the title speaks of thousands while the axis still counts in units.
    EXPECT_GE(eixo()->max(), 2000);
    EXPECT_LT(eixo()->max(), 10000);
    j.w.grafico().vista()->resize(1200, j.w.grafico().vista()->height());
    // The wider picture needs a new drawing for the choice between units and thousands to be made
    // again at 1200 pixels.
    j.w.grafico().Draw();
    ASSERT_NE(eixo(), nullptr);
    EXPECT_EQ(eixo()->titleText(), QStringLiteral("Valor"));
    EXPECT_GE(eixo()->max(), 1999999.98);
}
