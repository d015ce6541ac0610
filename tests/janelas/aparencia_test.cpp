// Every window of the program as a clerk sees it under a window manager:
// at its Part's outer size with a title bar, every control inside the
// window, no two overlapping unless one is a panel meant to cover the
// other, no caption clipped, every toolbar button shown, Enter pressing the
// focused button, disabled captions legible; and a screenshot of each.

#include "loja_janelas.h"
#include "platform/ui/twips.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <set>

namespace janelas_teste {

namespace {

using namespace Qt::StringLiterals;

QString semAtalho(QString texto)
{
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    texto.remove(u'&');
    texto.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return texto;
}

// The caption a control shows: a label's or a button's text, a group box's
// title.
QString legenda(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return {};
}

// How a control is known in the findings and in the lists: its name, or
// for a control without one its caption in quotes, else its class.
QString nome(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QString t = semAtalho(legenda(w)).simplified();
    return t.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : u'"' + t + u'"';
}

std::string texto(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Qt's own parts of a composite control (a grid's scroll bars, a combo's
// list, a toolbar's buttons, a tab bar's arrows) are not controls of the
// window.
bool dentroDeComposto(const QWidget* w, const QWidget* janela)
{
    for (const QWidget* p = w->parentWidget(); p && p != janela; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QComboBox*>(p) || qobject_cast<const QToolBar*>(p)
            || qobject_cast<const QMenuBar*>(p) || qobject_cast<const QStatusBar*>(p)
            || qobject_cast<const QTabBar*>(p))
            return true;
    return false;
}

// The visible controls of a window, named or not, but not Qt's own parts
// of others.
QList<QWidget*> controles(QWidget* janela)
{
    QList<QWidget*> lista;
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisible() || w->objectName().startsWith(u"qt_"))
            continue;
        if (!dentroDeComposto(w, janela))
            lista << w;
    }
    return lista;
}

// Runs `verifica` on the window as it opens, then once more with each
// other page of each of its tab widgets in front, as a clerk leafs
// through them.
void emCadaAba(QWidget* janela, const std::function<void()>& verifica)
{
    verifica();
    for (QTabWidget* abas : janela->findChildren<QTabWidget*>()) {
        if (!abas->isVisible())
            continue;
        const int inicial = abas->currentIndex();
        for (int i = 0; i < abas->count(); ++i) {
            if (i == inicial || !abas->isTabEnabled(i))
                continue;
            abas->setCurrentIndex(i);
            QApplication::processEvents();
            verifica();
        }
        abas->setCurrentIndex(inicial);
        QApplication::processEvents();
    }
}

// The faults found in one window, each told once however many of its tab
// pages show it.
class Achados {
public:
    void operator()(const std::string& falta)
    {
        if (ditos_.insert(falta).second)
            ADD_FAILURE() << falta;
    }

private:
    std::set<std::string> ditos_;
};

bool podeCobrir(const QString& janela, const QWidget* a, const QWidget* b)
{
    for (const Sobreposicao& s : sobreposicoesPermitidas()) {
        if (janela != QLatin1String(s.janela))
            continue;
        const QString c = QString::fromUtf8(s.controle), o = QString::fromUtf8(s.outro);
        for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}})
            if (nome(x) == c && (o == u"*" || nome(y) == o))
                return true;
    }
    return false;
}

bool foraDeVista(const Janela& j, const QWidget* c)
{
    for (const ForaDeVista& f : foraDeVistaDePropósito())
        if (qstrcmp(f.janela, j.nome) == 0 && nome(c) == QString::fromUtf8(f.controle))
            return true;
    return false;
}

bool aindaPorCorrigir(const Janela& j, const QWidget* c)
{
    for (const FaltaConhecida& f : faltasAindaPorCorrigir())
        if (qstrcmp(f.janela, j.nome) == 0 && nome(c) == QString::fromUtf8(f.controle))
            return true;
    return false;
}

int larguraDoTexto(const QFontMetrics& fm, const QString& texto)
{
    int maior = 0;
    for (const QString& linha : semAtalho(texto).split(u'\n'))
        maior = qMax(maior, fm.horizontalAdvance(linha));
    return maior;
}

// What of a caption does not fit its control: empty when it all shows.
QString cortado(QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text()))
            return {};
        const QRect area = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
        if (l->wordWrap()) {
            // Lines break between words only: a word wider than the label
            // is cut whatever its height.
            for (const QString& palavra : semAtalho(l->text()).split(u' ', Qt::SkipEmptyParts))
                if (larguraDoTexto(fm, palavra) > area.width())
                    return QStringLiteral("palavra \"%1\" em largura %2").arg(palavra).arg(area.width());
            return l->heightForWidth(l->width()) > l->height() ? QStringLiteral("altura") : QString();
        }
        const int linhas = int(l->text().count(u'\n')) + 1;
        if (larguraDoTexto(fm, l->text()) > area.width())
            return QStringLiteral("largura %1 de %2").arg(area.width()).arg(larguraDoTexto(fm, l->text()));
        if (fm.height() * linhas > area.height() + 2)
            return QStringLiteral("altura");
        return {};
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty())
            return {};
        int precisa = larguraDoTexto(fm, b->text());
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
            precisa = b->sizeHint().width() - 2;
        else
            precisa += b->style()->pixelMetric(QStyle::PM_ButtonMargin)
                       + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth)
                       + (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
        if (precisa > b->width())
            return QStringLiteral("largura %1 de %2").arg(b->width()).arg(precisa);
        if (fm.height() > b->height())
            return QStringLiteral("altura");
        return {};
    }
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return larguraDoTexto(fm, g->title()) + 8 > g->width() ? QStringLiteral("título") : QString();
    return {};
}

// The headings of a grid that do not fit their columns; and the corner's
// (the fixed column's heading) against the row headings' width.
QStringList cabecalhosCortados(QTableView* grade)
{
    QStringList lista;
    QHeaderView* h = grade->horizontalHeader();
    if (!h->isVisible() || !grade->model())
        return lista;
    const QFontMetrics fm = h->fontMetrics();
    const int margem = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin);
    for (int c = 0; c < grade->model()->columnCount(); ++c) {
        if (h->isSectionHidden(c) || h->sectionSize(c) == 0)
            continue;
        const QString t = grade->model()->headerData(c, Qt::Horizontal).toString();
        if (!t.trimmed().isEmpty() && fm.horizontalAdvance(t) + margem > h->sectionSize(c))
            lista << t;
    }
    return lista;
}

double luminancia(QColor c)
{
    auto canal = [](double v) { v /= 255.0; return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
}

double contraste(QColor a, QColor b)
{
    const double la = luminancia(a), lb = luminancia(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The contrast of a control's darkest-against-background pixel, as drawn
// in its window: the background is the commonest colour of the control's
// rectangle.
double contrasteDoTexto(QWidget* janela, QWidget* w)
{
    const QImage img = janela->grab(QRect(w->mapTo(janela, QPoint(0, 0)), w->size())).toImage();
    QHash<QRgb, int> contagem;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++contagem[img.pixel(x, y)];
    QRgb fundo = 0;
    int max = -1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > max)
            max = it.value(), fundo = it.key();
    double melhor = 1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        melhor = qMax(melhor, contraste(QColor(it.key()), QColor(fundo)));
    return melhor;
}

class Janelas : public LojaJanelas {
protected:
    void SetUp() override
    {
        LojaJanelas::SetUp();
        script_.acknowledgeOkBoxes();
    }

    ui::testing::Script script_;
};

TEST_F(Janelas, CadaUmaTemOTamanhoExternoDaSuaParteEAbreCentrada)
{
    const QSize tela = QGuiApplication::primaryScreen()->size();
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        if (j.larguraTwips > 0)
            EXPECT_EQ(ui::outerSize(w.get()), ui::sizeFromTwips(j.larguraTwips, j.alturaTwips));
        else
            EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "o tamanho do formulário não fica fixo";
        if (j.centrada) {
            const QSize fora = ui::outerSize(w.get());
            const QPoint esperado((tela.width() - fora.width()) / 2, (tela.height() - fora.height()) / 2);
            EXPECT_LE((w->pos() - esperado).manhattanLength(), 8) << w->pos().x() << "," << w->pos().y();
        }
    }
}

TEST_F(Janelas, TodoControleCabeNaJanelaENenhumCobreOutro)
{
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        Achados falta;
        emCadaAba(w.get(), [&] {
            const QList<QWidget*> lista = controles(w.get());
            for (QWidget* c : lista) {
                if (aindaPorCorrigir(j, c) || foraDeVista(j, c))
                    continue;
                const QRect dentro = c->parentWidget()->rect();
                if (!dentro.contains(c->geometry()))
                    falta(nome(c).toStdString() + " sai de " + nome(c->parentWidget()).toStdString() + " "
                          + texto(c->geometry()) + " fora de " + texto(dentro));
            }
            for (int a = 0; a < lista.size(); ++a)
                for (int b = a + 1; b < lista.size(); ++b) {
                    QWidget *x = lista[a], *y = lista[b];
                    if (x->parentWidget() != y->parentWidget() || podeCobrir(QString::fromUtf8(j.nome), x, y)
                        || aindaPorCorrigir(j, x) || aindaPorCorrigir(j, y))
                        continue;
                    const QRect comum = x->geometry() & y->geometry();
                    if (!comum.isEmpty())
                        falta(nome(x).toStdString() + " cobre " + nome(y).toStdString() + " " + texto(comum));
                }
        });
    }
}

TEST_F(Janelas, NenhumaLegendaNemCabecalhoFicaCortado)
{
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        Achados falta;
        emCadaAba(w.get(), [&] {
            for (QWidget* c : controles(w.get()))
                if (const QString corte = cortado(c); !corte.isEmpty() && !aindaPorCorrigir(j, c))
                    falta(nome(c).toStdString() + ": " + corte.toStdString());
            for (QStatusBar* barra : w->findChildren<QStatusBar*>())
                for (QLabel* painel : barra->findChildren<QLabel*>())
                    if (painel->isVisible()
                        && larguraDoTexto(painel->fontMetrics(), painel->text()) > painel->contentsRect().width())
                        falta("barra de status: " + painel->text().toStdString());
            for (QTableView* grade : w->findChildren<QTableView*>())
                if (grade->isVisible() && !aindaPorCorrigir(j, grade) && !cabecalhosCortados(grade).isEmpty())
                    falta(nome(grade).toStdString() + ": " + cabecalhosCortados(grade).join(u", ").toStdString());
        });
    }
}

TEST_F(Janelas, CadaBarraDeFerramentasMostraTodosOsBotoes)
{
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        Achados falta;
        emCadaAba(w.get(), [&] {
            for (QToolBar* barra : w->findChildren<QToolBar*>()) {
                if (!barra->isVisible() || aindaPorCorrigir(j, barra))
                    continue;
                auto* mais = barra->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
                if (mais && mais->isVisible())
                    falta(nome(barra).toStdString() + " esconde botões atrás de »");
                const QRect naJanela(barra->mapTo(w.get(), QPoint(0, 0)), barra->size());
                if (!w->rect().contains(naJanela))
                    falta(nome(barra).toStdString() + " sai da janela " + texto(naJanela));
                for (QAction* a : barra->actions()) {
                    if (!a->isVisible() || a->isSeparator())
                        continue;
                    QWidget* botao = barra->widgetForAction(a);
                    if (!(botao && botao->isVisible() && barra->rect().contains(botao->geometry())))
                        falta(nome(barra).toStdString() + ": " + a->text().toStdString());
                }
            }
        });
    }
}

TEST_F(Janelas, EnterNoBotaoComFocoOPressiona)
{
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        Achados falta;
        QSet<QAbstractButton*> vistos;
        emCadaAba(w.get(), [&] {
            QList<QAbstractButton*> botoes;
            for (QWidget* c : controles(w.get()))
                if (auto* b = qobject_cast<QAbstractButton*>(c);
                    b && !vistos.contains(b) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus)
                    && (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)))
                    botoes << b;
            // Only whether the button is pressed is looked at: what it does
            // is each window's own tests' business.
            for (QAbstractButton* b : botoes)
                QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            for (QAbstractButton* b : botoes) {
                vistos << b;
                QSignalSpy pressionado(b, &QAbstractButton::clicked);
                b->setFocus();
                QTest::keyClick(b, Qt::Key_Return);
                if (pressionado.count() != 1)
                    falta(nome(b).toStdString() + " pressionado " + std::to_string(pressionado.count()) + " vezes");
            }
        });
    }
}

TEST_F(Janelas, LegendasDesabilitadasSeLeem)
{
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        Achados falta;
        emCadaAba(w.get(), [&] {
            for (QWidget* c : controles(w.get())) {
                QString texto;
                if (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c) || qobject_cast<QLabel*>(c))
                    texto = legenda(c);
                if (texto.trimmed().isEmpty() || c->isEnabled() || aindaPorCorrigir(j, c))
                    continue;
                if (const double visto = contrasteDoTexto(w.get(), c); visto < 3.0)
                    falta(nome(c).toStdString() + " com contraste " + std::to_string(visto));
            }
        });
    }
}

TEST_F(Janelas, CapturasDeTelaFicamNaPastaDeCompilacao)
{
    const QDir pasta(QStringLiteral(QUELVO_CAPTURAS));
    ASSERT_TRUE(pasta.mkpath(QStringLiteral(".")));
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        // One picture of the window as it opens, and one of each other tab
        // page ("FrmConfSist-2.png" for the second).
        int pagina = 0;
        emCadaAba(w.get(), [&] {
            const QString arquivo = pasta.filePath(QString::fromUtf8(j.nome)
                                                   + (++pagina > 1 ? u"-%1"_s.arg(pagina) : QString()) + u".png"_s);
            EXPECT_TRUE(w->grab().save(arquivo));
            EXPECT_TRUE(QFile::exists(arquivo));
        });
    }
}

} // namespace

} // namespace janelas_teste
