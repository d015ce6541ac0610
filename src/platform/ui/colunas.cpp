#include "platform/ui/colunas.h"

#include <QAbstractItemModel>
#include <QChar>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStyle>
#include <QTableView>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace ui {

void alargaAosTitulos(QTableView& grade)
{
    QHeaderView* cabecalho = grade.horizontalHeader();
    for (int c = 0; c < cabecalho->count(); ++c) {
        if (grade.isColumnHidden(c))
            continue;
        const int precisa = cabecalho->sectionSizeHint(c);
        if (grade.columnWidth(c) < precisa)
            grade.setColumnWidth(c, precisa);
    }
}

namespace {

// Takes from column `cede` what the shown columns need past the grid's
// width, down to the column's heading.
void cedeLargura(QTableView& grade, int cede)
{
    if (cede < 0 || cede >= grade.horizontalHeader()->count())
        return;
    const int sobra = grade.horizontalHeader()->length() - grade.viewport()->width();
    if (sobra <= 0)
        return;
    const int minimo = grade.horizontalHeader()->sectionSizeHint(cede);
    grade.setColumnWidth(cede, std::max(minimo, grade.columnWidth(cede) - sobra));
}

// A font's measure of texts. A text of n characters from the space to
// U+00FF is at most n of the widest of them wide, so it fits a column that
// width leaves room for without being shaped; the texts it shapes it
// remembers, as a grid shows the same figures and codes again and again.
class Medida {
public:
    explicit Medida(const QFont& letra) : metricas_(letra)
    {
        // Spacing added between letters or words is not in their advances.
        if (letra.letterSpacing() != 0 || letra.wordSpacing() != 0) {
            maisLarga_ = 1e9;
            return;
        }
        const QFontMetricsF f(letra);
        for (char16_t ch = 0x20; ch <= 0xFF; ++ch)
            if (ch < 0x7F || ch >= 0xA0)
                maisLarga_ = std::max(maisLarga_, f.horizontalAdvance(QChar(ch)));
    }

    // Whether `texto` surely takes no more than `largura` pixels.
    bool cabe(const QString& texto, int largura) const
    {
        // A pixel of room for the rounding of the advances.
        if (std::ceil(maisLarga_ * qreal(texto.size())) + 1 > largura)
            return false;
        for (QChar ch : texto) {
            const char16_t u = ch.unicode();
            if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF)
                return false;
        }
        return true;
    }

    // The width of `texto` as the view draws it.
    int largura(const QString& texto)
    {
        if (const auto it = larguras_.constFind(texto); it != larguras_.cend())
            return *it;
        // A bound on what is kept for a long walk of varied texts.
        if (larguras_.size() >= 4096)
            larguras_.clear();
        const int l = metricas_.horizontalAdvance(texto);
        larguras_.insert(texto, l);
        return l;
    }

private:
    QFontMetrics metricas_;
    qreal maisLarga_ = 0;
    QHash<QString, int> larguras_;
};

// Watches one grid's model and widens its columns to the texts of the cells
// the model says changed, until alargaAoConteudo is called again.
class Vigia : public QObject {
public:
    static constexpr const char* kNome = "reports_alargaAoConteudo";

    Vigia(QTableView& grade, int cede) : QObject(&grade), grade_(grade), cede_(cede)
    {
        setObjectName(QLatin1String(kNome));
    }

    // Widens the shown columns `primeira` to `ultima` (all when -1) to the
    // texts of rows `de` to `ate`. The description column that gives up
    // room is never widened to its texts, so they are not read.
    void alarga(int de, int ate, int primeira = 0, int ultima = -1)
    {
        const QAbstractItemModel* modelo = grade_.model();
        if (!modelo || de > ate)
            return;
        if (ultima < 0)
            ultima = modelo->columnCount() - 1;
        Medida& daGrade = medida(grade_.font());
        // The item view draws a cell's text inside a margin on either side,
        // and the grid line takes the column's last pixel.
        const int margem = 2 * (grade_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grade_) + 1)
                           + (grade_.showGrid() ? 1 : 0);
        for (int c = primeira; c <= ultima; ++c) {
            if (c == cede_ || grade_.isColumnHidden(c))
                continue;
            const int antes = grade_.columnWidth(c);
            int largura = antes;
            for (int r = de; r <= ate; ++r) {
                const QModelIndex i = modelo->index(r, c);
                const QString texto = i.data(Qt::DisplayRole).toString();
                if (texto.isEmpty())
                    continue;
                const QVariant letra = i.data(Qt::FontRole);
                Medida& m = letra.canConvert<QFont>() ? medida(letra.value<QFont>()) : daGrade;
                if (!m.cabe(texto, largura - margem))
                    largura = std::max(largura, m.largura(texto) + margem);
            }
            if (largura > antes)
                grade_.setColumnWidth(c, largura);
        }
        cedeLargura(grade_, cede_);
    }

private:
    // The measure of a font, made once: a grid shows its cells in a font or two.
    Medida& medida(const QFont& letra)
    {
        for (auto& [f, m] : medidas_)
            if (f == letra)
                return m;
        return medidas_.emplace_back(letra, Medida(letra)).second;
    }

    QTableView& grade_;
    const int cede_;
    std::deque<std::pair<QFont, Medida>> medidas_;
};

// Whether a change of these roles may change a cell's text or its font.
bool mudaOTexto(const QList<int>& papeis)
{
    return papeis.isEmpty() || papeis.contains(Qt::DisplayRole) || papeis.contains(Qt::EditRole)
           || papeis.contains(Qt::FontRole);
}

} // namespace

void alargaAoConteudo(QTableView& grade, int cede)
{
    alargaAosTitulos(grade);
    QAbstractItemModel* modelo = grade.model();
    if (!modelo)
        return;
    // One watch per grid, on the model it shows now.
    delete grade.findChild<QObject*>(QLatin1String(Vigia::kNome), Qt::FindDirectChildrenOnly);
    auto* vigia = new Vigia(grade, cede);
    vigia->alarga(0, modelo->rowCount() - 1);
    QPointer<QTableView> g(&grade);
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted, vigia, [g, vigia](const QModelIndex& pai, int primeira, int ultima) {
        if (g && !pai.isValid())
            vigia->alarga(primeira, ultima);
    });
    QObject::connect(modelo, &QAbstractItemModel::dataChanged, vigia,
                     [g, vigia](const QModelIndex& de, const QModelIndex& ate, const QList<int>& papeis) {
                         if (g && !de.parent().isValid() && mudaOTexto(papeis))
                             vigia->alarga(de.row(), ate.row(), de.column(), ate.column());
                     });
}

} // namespace ui
