// The sales charts drawn over quantities with decimals stored in
// single-precision fields: 1,15 + 2,6 units at R$ 1,10 show as 3,75 units
// and R$ 4,13 (4,125 rounded once) in the chart's values and in the grid
// beside it, never as the single's long tail.

#include "FrmConsOrc_teclado.h"
#include "app/estado.h"
#include "app/shop_database.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/grid.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "textos_do_grafico.h"

#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// Store 1: in February 2010 employee 10 sold 1,15 + 2,6 of item P at
// R$ 1,10; in March employee 11 sold 1 of item Q at R$ 2,00. Every
// quantity is stored as a single, as the sale window stores it.
class GraficosDecimais : public ::testing::Test {
protected:
    GraficosDecimais()
    {
        app::estado().CodUsuario = 1;
        auto sql = [&](const char* s, const data::Values& v = {}) { loja.db.execute(QString::fromUtf8(s), v); };
        sql("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Central')");
        sql("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (10, 'DORA', 'dora'), (11, 'EDU', 'edu')");
        sql("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D) VALUES ('01', 'A Vista', 'V')");
        sql("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('P', 'Papel', 'P'), ('Q', 'Caneta', 'P')");
        sql("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, CodiVenda, TipoDoc, VD)"
            " VALUES (1, 0, 1, 10, '2010-02-01', 4.13, '01', 'V', 'V'), (2, 0, 1, 11, '2010-03-01', 2, '01', 'V', 'V')");
        const struct {
            int doc;
            const char* prod;
            float qtd;
            double preco;
        } linhas[] = {{1, "P", 1.15f, 1.1}, {1, "P", 2.6f, 1.1}, {2, "Q", 1.0f, 2}};
        int n = 0;
        for (const auto& l : linhas)
            sql("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, ?, ?, ?, ?)",
                {l.doc, l.prod, ++n, double(l.qtd), l.preco});
    }

    LojaDeTeste loja;
};

// Every cell of the result grid shown beside the chart.
QStringList textosDaGrade(reports::FrmGrafVenda& w)
{
    QStringList textos;
    if (w.DBGrid1()->isVisible())
        for (int r = 0; r < w.DBGrid1()->recordCount(); ++r)
            for (int c = 0; c < w.DBGrid1()->model()->columnCount(); ++c)
                if (!w.DBGrid1()->isColumnHidden(c))
                    textos << w.DBGrid1()->cellText(r, c);
    for (ui::Grid* g : {w.Grid(), w.Grid2()})
        if (g->isVisible())
            for (int r = 0; r < g->rows(); ++r)
                for (int c = 0; c < g->cols(); ++c)
                    textos << g->textMatrix(r, c);
    return textos;
}

} // namespace

TEST_F(GraficosDecimais, TheChartAndItsGridShowTheDecimalsTypedAndMoneyToTheCent)
{
    struct Caso {
        const char *chave, *opcao, *botao;
        QStringList grade, desenho;   // texts expected among the grid's and among the chart's
    };
    const Caso casos[] = {
        {"Key10", "Quantidade", "BotDesenhar", {u"3,75"_s}, {u"3,75"_s}},
        {"KeyFunc", "Quantidade", "BotDesenhar", {u"3,75"_s}, {u"3,75"_s}},
        {"KeyFunc", "Valor", "BotDesenhar", {u"3,75"_s, u"R$ 4,13"_s}, {u"4,13"_s}},
        {"KeyMensal", "Quantidade2", "BotDes2", {u"3,75"_s}, {u"3,75"_s}},
        {"KeyMensal", "Valor2", "BotDes2", {u"R$ 4,13"_s}, {u"4,13"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave + std::string(" ") + c.opcao);
        ui::testing::Script script;
        reports::FrmGrafVenda w;
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        w.Toolbar1()->click(QString::fromUtf8(c.chave));
        w.opcao(QString::fromUtf8(c.opcao))->setChecked(true);
        // The period or the year typed, then the panel's button pressed from the keyboard.
        ui::MaskedEdit* primeira = w.Datas()->isVisible() ? w.Inicial() : w.vAno();
        primeira->setFocus();
        teclaNoFoco(w, Qt::CTRL | Qt::Key_A);
        QTest::keyClicks(primeira, w.Datas()->isVisible() ? u"01012010"_s : u"2010"_s);
        teclaNoFoco(w, Qt::Key_Return);
        if (w.Datas()->isVisible()) {
            teclaNoFoco(w, Qt::CTRL | Qt::Key_A);
            QTest::keyClicks(w.Final(), u"31122010"_s);
            teclaNoFoco(w, Qt::Key_Return);
        }
        w.findChild<QPushButton*>(QString::fromUtf8(c.botao))->setFocus();
        teclaNoFoco(w, Qt::Key_Space);
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u';').toStdString();

        const QStringList grade = textosDaGrade(w), desenho = textosDoGrafico(w);
        for (const QString& t : c.grade)
            EXPECT_TRUE(grade.contains(t)) << t.toStdString() << " in " << grade.join(u'|').toStdString();
        for (const QString& t : c.desenho)
            EXPECT_TRUE(desenho.contains(t)) << t.toStdString() << " in " << desenho.join(u'|').toStdString();
        for (const QString& t : grade + desenho)
            EXPECT_FALSE(t.contains(u"9999"_s) || t.contains(u"0000"_s)) << t.toStdString();
    }
}
