#include "platform/ui/colunas.h"
#include "platform/ui/grid.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMap>
#include <QModelIndex>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QTableWidgetItem>
#include <QVariant>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The room a grid's cell draws around its text: a margin either side and
// the grid line.
int margem(const QTableView& g)
{
    return 2 * (g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1) + (g.showGrid() ? 1 : 0);
}

// A grid of product lines as the windows lay one out: a heading row, four
// columns (code, description, quantity, sub-total), the first three narrow.
// It writes its cells and keeps, for each column, the widest text it ever
// held: the width the column must reach whatever was written after it.
struct Lista {
    ui::Grid g;
    std::vector<int> larguraDaJanela;   // each column's width as the window set it, headings included
    std::map<int, int> precisa;          // column -> widest text's width with the cell's margins

    explicit Lista(int linhas, int cede = -1)
    {
        g.resize(900, 300);
        g.setShape(linhas + 1, 4, 1, 0);
        const char* titulos[] = {"Código", "Produto", "Quantidade", "Sub-Total"};
        const int larguras[] = {300, 2000, 300, 3000};
        for (int c = 0; c < 4; ++c) {
            g.setTextMatrix(0, c, QString::fromUtf8(titulos[c]));
            g.setColWidthTwips(c, larguras[c]);
        }
        for (int c = 0; c < 4; ++c)
            larguraDaJanela.push_back(std::max(g.columnWidth(c), g.horizontalHeader()->sectionSizeHint(c)));
        ui::alargaAoConteudo(g, cede);
    }
    void escreve(int linha, int coluna, const QString& texto, const QFont* letra = nullptr)
    {
        if (letra) {
            // A cell in a font of its own, its text set with it.
            auto* item = new QTableWidgetItem(texto);
            item->setFont(*letra);
            g.setItem(linha - 1, coluna, item);
        } else {
            g.setTextMatrix(linha, coluna, texto);
        }
        const QFontMetrics medida(letra ? *letra : g.font());
        precisa[coluna] = std::max(precisa[coluna], texto.isEmpty() ? 0 : medida.horizontalAdvance(texto) + margem(g));
    }
    void acrescenta(const QStringList& textos)
    {
        g.addItem(textos.join(u'\t'));
        for (int c = 0; c < int(textos.size()); ++c)
            precisa[c] = std::max(precisa[c], QFontMetrics(g.font()).horizontalAdvance(textos[c]) + margem(g));
    }
    int esperada(int coluna) const
    {
        const auto p = precisa.find(coluna);
        return std::max(larguraDaJanela[size_t(coluna)], p == precisa.end() ? 0 : p->second);
    }
};

} // namespace

// Each column widens to the widest text it held since the grid was laid
// out, whatever the order the texts came in, and no column gets narrower
// than the window made it.
TEST(AlargaAoConteudo, EachColumnTakesTheWidthOfItsWidestTextAndNeverLess)
{
    QFont negrito;
    negrito.setBold(true);
    negrito.setPointSize(negrito.pointSize() + 6);
    // Texts written in turn (row, column, text), then what else is done.
    struct Escrita {
        int linha, coluna;
        QString texto;
    };
    struct Caso {
        const char* nome;
        std::vector<Escrita> escritas;
        std::function<void(Lista&)> depois = [](Lista&) {};
    };
    const std::vector<Caso> casos = {
        {"textos longos",
         {{1, 1, u"Parafuso sextavado de aço inoxidável 3/8 polegada com porca e arruela"_s},
          {2, 0, u"CODIGO-MUITO-LONGO-0001"_s}}},
        {"algarismos",
         {{1, 0, u"00012345"_s}, {1, 2, u"1.234.567,125"_s}, {1, 3, u"R$ 98.765.432.109,99"_s}, {2, 2, u"1"_s}}},
        {"acentos", {{1, 1, u"Promoção de Ação: Çãõéíóú ÁÉÍÓÚÂÊÔÀ"_s}, {2, 0, u"ÇÃÕ-ÁÉÍ"_s}}},
        {"as letras mais largas",
         {{1, 0, u"MMMMMMMMMMMM"_s}, {2, 0, u"WWWWWWWWWWWW"_s}, {3, 0, u"ÆÆÆÆÆÆÆÆÆÆÆÆ"_s}, {1, 2, u"@@@@@@"_s}}},
        {"letras de fora do latim", {{1, 1, u"Preço € 1.000,00 — promoção → até ½ ≥ 50%"_s}, {1, 2, u"中文"_s}}},
        {"linha mudada para um texto mais curto",
         {{1, 1, u"Chave de fenda isolada de 1000 volts, cabo emborrachado"_s},
          {1, 1, u"Chave"_s},
          {1, 2, u"12.345,678"_s},
          {1, 2, u"1"_s}}},
        {"linha mudada para um texto mais longo",
         {{1, 1, u"Chave"_s},
          {1, 1, u"Chave de fenda isolada de 1000 volts, cabo emborrachado"_s},
          {2, 3, u"R$ 1,00"_s},
          {2, 3, u"R$ 1.000.000.000,00"_s}}},
        {"o mesmo texto mais de uma vez",
         {{1, 3, u"R$ 2,50"_s}, {2, 3, u"R$ 2,50"_s}, {1, 3, u"R$ 22.222,50"_s}, {3, 3, u"R$ 22.222,50"_s}}},
        {"linhas removidas e acrescentadas de novo",
         {{1, 0, u"P0001"_s}, {2, 0, u"P0002"_s}},
         [](Lista& l) {
             l.g.removeItem(2);
             l.g.removeItem(1);
             l.acrescenta({u"P0003-LONGO-DEMAIS"_s, u"Martelo de unha cabo de madeira"_s, u"12,5"_s, u"R$ 45,90"_s});
             l.acrescenta({u"P4"_s, u"Prego"_s, u"1.000.000"_s, u"R$ 123.456,78"_s});
         }},
        {"modelo esvaziado e escrito de novo",
         {{1, 1, u"Serrote de costas 12 polegadas dentes temperados"_s}},
         [](Lista& l) {
             l.g.setShape(3, 4, 1, 0);
             l.escreve(1, 0, u"XYZ-000-999"_s);
             l.escreve(2, 2, u"7.777,777"_s);
         }},
        {"célula numa letra só sua",
         {{1, 0, u"ABC"_s}},
         [&negrito](Lista& l) {
             l.escreve(2, 0, u"ABC"_s, &negrito);
             l.escreve(1, 2, u"9.999,99"_s, &negrito);
         }},
        // The last, narrower than the window made its column.
        {"textos vazios e curtos", {{1, 0, u"1"_s}, {2, 0, QString()}, {1, 3, u"R$ 0,00"_s}}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Lista l(3);
        for (const Escrita& e : caso.escritas)
            l.escreve(e.linha, e.coluna, e.texto);
        caso.depois(l);
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(l.g.columnWidth(c), l.esperada(c));
        }
    }
}

// The description's column gives up what the others take past the grid's
// width, down to its heading, and is not widened to its own texts.
TEST(AlargaAoConteudo, TheDescriptionGivesUpTheRoomTheFiguresTake)
{
    Lista l(2, 1);
    const int descricao = l.g.columnWidth(1);
    l.escreve(1, 1, u"Descrição muito longa de um produto que não cabe na coluna de modo algum, nem perto"_s);
    EXPECT_EQ(l.g.columnWidth(1), descricao);
    l.escreve(1, 3, u"R$ 99.999.999.999.999.999.999,99 "_s.repeated(3));
    EXPECT_EQ(l.g.columnWidth(3), l.esperada(3));
    const int titulo = l.g.horizontalHeader()->sectionSizeHint(1);
    const auto outras = [&] { return l.g.horizontalHeader()->length() - l.g.columnWidth(1); };
    EXPECT_GT(outras() + descricao, l.g.viewport()->width());
    EXPECT_EQ(l.g.columnWidth(1), std::max(titulo, std::min(descricao, l.g.viewport()->width() - outras())));
    l.escreve(2, 0, u"CÓDIGO-DE-FORNECEDOR-MUITO-LONGO "_s.repeated(4));
    EXPECT_EQ(l.g.columnWidth(0), l.esperada(0));
    EXPECT_EQ(l.g.columnWidth(1), titulo);
}

namespace {

// A model that counts the reads of each cell's text.
class ModeloContado : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    mutable QMap<std::pair<int, int>, int> lidas;
    QVariant data(const QModelIndex& i, int papel) const override
    {
        if (papel == Qt::DisplayRole)
            ++lidas[{i.row(), i.column()}];
        return QStandardItemModel::data(i, papel);
    }
};

} // namespace

// A cell written anew, or rows taken in, cost the measure of those cells
// alone: the other cells of their rows are not read again, nor are the
// cells whose alignment alone changed.
TEST(AlargaAoConteudo, ReadsOnlyTheCellsThatChanged)
{
    ModeloContado modelo(50, 6);
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 6; ++c)
            modelo.setItem(r, c, new QStandardItem(u"R$ %1,00"_s.arg(r * c)));
    QTableView grade;
    grade.setModel(&modelo);
    ui::alargaAoConteudo(grade, 1);

    struct Caso {
        const char* nome;
        std::function<void()> muda;
        QMap<std::pair<int, int>, int> lidas;
    };
    const std::vector<Caso> casos = {
        {"uma célula", [&] { modelo.item(7, 3)->setText(u"R$ 123.456,78"_s); }, {{{7, 3}, 1}}},
        {"a célula da descrição", [&] { modelo.item(7, 1)->setText(u"Serrote"_s); }, {}},
        {"o alinhamento de uma célula", [&] { modelo.item(7, 4)->setTextAlignment(Qt::AlignRight); }, {}},
        {"uma linha nova",
         [&] {
             modelo.appendRow({new QStandardItem(u"1"_s), new QStandardItem(u"Prego"_s), new QStandardItem(u"3"_s)});
         },
         {{{50, 0}, 1}, {{50, 2}, 1}, {{50, 3}, 1}, {{50, 4}, 1}, {{50, 5}, 1}}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        modelo.lidas.clear();
        caso.muda();
        EXPECT_EQ(modelo.lidas, caso.lidas);
    }
}
