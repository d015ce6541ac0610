// Every window of the program as a clerk sees it, and each panel that opens
// in it later: at its outer size (frame and title bar included) and centred,
// every control inside the window, no two overlapping unless one is a panel
// meant to cover the other, no caption, combo box text or grid heading
// clipped, every toolbar button shown, Enter pressing the focused button,
// disabled captions legible; and a screenshot of each.
//
// Offscreen no window manager draws frames: a stand-in frame makes each
// inside as small as under one, and the outer size is the inside. Run under
// a real window manager (Xvfb and openbox), the frames are its own.

#include "loja_janelas.h"
#include "app/titulo.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/twips.h"
#include "support/contraste.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QDir>
#include <QGroupBox>
#include <QAbstractAxis>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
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
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <algorithm>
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

// Whether `a` and `b` may overlap: one is the panel open in the view, or a
// pair listed as meant to.
bool podeCobrir(const QString& janela, const char* painel, const QWidget* a, const QWidget* b)
{
    if (painel && (nome(a) == QString::fromUtf8(painel) || nome(b) == QString::fromUtf8(painel)))
        return true;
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

// Whether a control of a window is named in one of the lists beside the
// windows' (each a window's name and a control's).
template <class Item>
bool listado(const std::vector<Item>& lista, const Janela& j, const QWidget* c)
{
    return std::any_of(lista.begin(), lista.end(), [&](const Item& i) {
        return qstrcmp(i.janela, j.nome) == 0 && nome(c) == QString::fromUtf8(i.controle);
    });
}

// A panel with a frame of its own (a group box, a framed panel).
bool emoldurado(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w))
        return true;
    auto* f = qobject_cast<const QFrame*>(w);
    return f && f->metaObject() == &QFrame::staticMetaObject && f->frameShape() != QFrame::NoFrame;
}

bool foraDeVista(const Janela& j, const QWidget* c) { return listado(foraDeVistaDePropósito(), j, c); }

bool aindaPorCorrigir(const Janela& j, const QWidget* c) { return listado(faltasAindaPorCorrigir(), j, c); }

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

// Whether a combo box shows `texto` whole in its field.
bool cabeNaCaixa(QComboBox* combo, const QString& texto)
{
    QStyleOptionComboBox opcao;
    opcao.initFrom(combo);
    opcao.editable = combo->isEditable();
    opcao.frame = combo->hasFrame();
    opcao.currentText = texto;
    const QRect campo = combo->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, combo);
    // The field keeps a few pixels of margin around its text.
    return combo->fontMetrics().horizontalAdvance(texto) + 4 <= campo.width();
}

// Whether a combo box's drop-down list, open, shows `texto` whole.
bool cabeNaLista(QComboBox* combo, const QString& texto)
{
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* vista = combo->view();
    const int margem = 2 * (vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 1);
    const bool cabe = vista->isVisible()
                      && vista->fontMetrics().horizontalAdvance(texto) + margem <= vista->viewport()->width();
    combo->hidePopup();
    QApplication::processEvents();
    return cabe;
}

bool listaLarga(const Janela& j, const QWidget* c) { return listado(listasMaisLargasQueACaixa(), j, c); }

// The longest item of a combo box when a clerk cannot read it whole: in the
// box, or for a list wider than its box can be, in the list as it opens;
// or the text typed in an editable box when the box cuts it. Empty when
// everything shows.
QString comboCortado(const Janela& j, QComboBox* combo)
{
    const QFontMetrics fm = combo->fontMetrics();
    QString maior;
    int largura = 0;
    for (int i = 0; i < combo->count(); ++i)
        if (const int l = fm.horizontalAdvance(combo->itemText(i)); l > largura)
            largura = l, maior = combo->itemText(i);
    if (!maior.isEmpty() && !(listaLarga(j, combo) ? cabeNaLista(combo, maior) : cabeNaCaixa(combo, maior)))
        return maior;
    if (combo->isEditable() && combo->findText(combo->currentText()) < 0 && !cabeNaCaixa(combo, combo->currentText()))
        return combo->currentText();
    return {};
}

bool rola(const Janela& j, const QWidget* c) { return listado(gradesMaisLargasQueAJanela(), j, c); }

// The headings of a grid that do not fit their columns, or that stand
// past the grid's right edge, to be read only by scrolling sideways.
QStringList cabecalhosCortados(QTableView* grade, bool rolaDeProposito)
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
        // A blank grid's headings are its columns' numbers, not captions.
        if (t.trimmed().isEmpty() || t == QString::number(c + 1))
            continue;
        if (fm.horizontalAdvance(t) + margem > h->sectionSize(c))
            lista << t;
        else if (!rolaDeProposito && h->sectionViewportPosition(c) + h->sectionSize(c) > h->viewport()->width())
            lista << t + u" (só rolando)"_s;
    }
    return lista;
}

// The text items of a chart that are visible, each once.
QList<QGraphicsTextItem*> textosDoGrafico(QChartView* vista)
{
    QList<QGraphicsTextItem*> textos;
    for (QGraphicsItem* i : vista->scene()->items())
        if (auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(i); t && t->isVisible() && !t->toPlainText().isEmpty())
            textos << t;
    return textos;
}

// A legend label's text as the clerk reads it, its lines joined by spaces.
QString nomeDaLegenda(QString texto)
{
    texto.replace(u"<br>"_s, u"\n"_s);
    texto.replace(QChar::LineSeparator, u'\n');
    return texto.split(u'\n').join(u' ');
}

// The series names of a chart's legend that it shows shortened: a name
// shows whole when a label of the legend holds it all, each of its lines
// laid out at least as wide as that line in the label's font.
QStringList legendasDoGraficoCortadas(QChartView* vista)
{
    QStringList cortadas;
    QLegend* legenda = vista->chart()->legend();
    if (!legenda->isVisible())
        return cortadas;
    QStringList mostradas;
    QList<QGraphicsItem*> itens = legenda->childItems();
    while (!itens.isEmpty()) {
        QGraphicsItem* i = itens.takeFirst();
        if (auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(i); t && t->isVisible()) {
            const QString nome = t->toPlainText();
            const QStringList linhas = QString(nome).replace(QChar::LineSeparator, u'\n').split(u'\n');
            const bool inteiro = std::all_of(linhas.begin(), linhas.end(), [&](const QString& linha) {
                return QFontMetricsF(t->font()).horizontalAdvance(linha) <= t->boundingRect().width() + 0.5;
            });
            if (inteiro && t->document()->lineCount() <= 1)
                mostradas << nomeDaLegenda(nome);
        }
        itens << i->childItems();
    }
    for (QLegendMarker* m : legenda->markers())
        if (m->isVisible() && !m->label().isEmpty() && !mostradas.contains(nomeDaLegenda(m->label())))
            cortadas << nomeDaLegenda(m->label());
    return cortadas;
}

// The legend's names drawn over the plot or over another text of the chart
// (an axis' label or title, a bar's value, the chart's title).
QStringList legendasDoGraficoSobrepostas(QChartView* vista)
{
    QStringList sobre;
    QLegend* legenda = vista->chart()->legend();
    if (!legenda->isVisible())
        return sobre;
    const QRectF plot = vista->chart()->mapRectToScene(vista->chart()->plotArea()).adjusted(1, 1, -1, -1);
    const QList<QGraphicsTextItem*> textos = textosDoGrafico(vista);
    for (QGraphicsTextItem* t : textos) {
        if (!legenda->isAncestorOf(t))
            continue;
        const QRectF area = t->sceneBoundingRect().adjusted(1, 1, -1, -1);
        if (area.intersects(plot))
            sobre << u"\"%1\" sobre o gráfico"_s.arg(nomeDaLegenda(t->toPlainText()));
        for (QGraphicsTextItem* outro : textos)
            if (!legenda->isAncestorOf(outro) && outro->sceneBoundingRect().intersects(area))
                sobre << u"\"%1\" sobre \"%2\""_s.arg(nomeDaLegenda(t->toPlainText()), outro->toPlainText());
    }
    return sobre;
}

// What a chart's axes show badly: a label or title shortened, a label over
// its axis' title, a category left without its label, labels below a
// readable size.
QStringList eixosDoGraficoCortados(QChartView* vista)
{
    constexpr double kMenorLetraLegivel = 6.5;
    QStringList faltas;
    const QList<QGraphicsTextItem*> textos = textosDoGrafico(vista);
    QStringList mostrados;
    for (QGraphicsTextItem* t : textos)
        mostrados << t->toPlainText();
    for (QAbstractAxis* eixo : vista->chart()->axes()) {
        if (!eixo->isVisible())
            continue;
        if (auto* categorias = qobject_cast<QBarCategoryAxis*>(eixo); categorias && eixo->labelsVisible())
            for (const QString& c : categorias->categories())
                if (!mostrados.contains(c))
                    faltas << u"a categoria \"%1\" sem rótulo"_s.arg(c);
        if (eixo->labelsVisible() && eixo->labelsFont().pointSizeF() > 0
            && eixo->labelsFont().pointSizeF() < kMenorLetraLegivel)
            faltas << u"rótulos do eixo em letra de %1 pontos"_s.arg(eixo->labelsFont().pointSizeF());
        if (eixo->titleText().isEmpty())
            continue;
        QGraphicsTextItem* titulo = nullptr;
        for (QGraphicsTextItem* t : textos)
            if (t->toPlainText() == eixo->titleText() || t->toHtml().contains(eixo->titleText()))
                titulo = titulo ? titulo : t;
        if (!titulo) {
            faltas << u"o título \"%1\" não aparece inteiro"_s.arg(eixo->titleText());
            continue;
        }
        const QRectF areaDoTitulo = titulo->sceneBoundingRect().adjusted(1, 1, -1, -1);
        for (QGraphicsTextItem* t : textos)
            if (t != titulo && t->parentItem() == titulo->parentItem() && t->sceneBoundingRect().intersects(areaDoTitulo))
                faltas << u"\"%1\" sobre o título \"%2\""_s.arg(t->toPlainText(), eixo->titleText());
    }
    for (QGraphicsTextItem* t : textos)
        if (t->toPlainText().endsWith(u'…') || t->toPlainText().endsWith(u"..."_s))
            faltas << u"\"%1\" encurtado"_s.arg(t->toPlainText());
    return faltas;
}

// A masked box too narrow for its mask: the mask as the box shows it,
// empty when it fits.
QString mascaraCortada(QLineEdit* caixa)
{
    auto* comFigura = qobject_cast<ui::MaskedEdit*>(caixa);
    if (caixa->inputMask().isEmpty() && !(comFigura && !comFigura->picture().isEmpty()))
        return {};
    const QMargins margens = caixa->textMargins();
    // Inside the frame Qt keeps two pixels each side, and one for the caret.
    const int cabe = caixa->width() - 2 * caixa->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, caixa)
                     - margens.left() - margens.right() - 2 * 2 - 1;
    // Empty, or with every slot typed in (a digit is wider than a prompt).
    const QString mostrado = caixa->displayText();
    QString cheio = mostrado;
    if (comFigura)
        cheio.replace(comFigura->promptChar(), u'0');
    const QFontMetrics fm = caixa->fontMetrics();
    return qMax(fm.horizontalAdvance(mostrado), fm.horizontalAdvance(cheio)) > cabe ? mostrado : QString();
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

    // Runs `verifica` on each view of a window, each with every tab page in
    // front: the window as it opens, then, on a window of its own, each
    // panel that opens in it later (`painel` names the panel open, null for
    // none; `vista` counts the views from 0).
    void emCadaVista(const Janela& j,
                     const std::function<void(QWidget* w, const char* painel, int vista)>& verifica)
    {
        {
            auto w = mostra(j);
            emCadaAba(w.get(), [&] { verifica(w.get(), nullptr, 0); });
        }
        int vista = 0;
        for (const Painel& p : j.paineis) {
            SCOPED_TRACE(p.nome);
            ++vista;
            auto w = mostra(j);
            p.abre(*w);
            QApplication::processEvents();
            auto* aberto = w->findChild<QWidget*>(QString::fromUtf8(p.nome));
            if (!(aberto && aberto->isVisible())) {
                ADD_FAILURE() << "o painel " << p.nome << " não abriu; mensagens: "
                              << script_.messageTexts().join(u" | ").toStdString();
                continue;
            }
            emCadaAba(w.get(), [&] { verifica(w.get(), p.nome, vista); });
        }
    }

    ui::testing::Script script_;
};

// The outer size and place a clerk sees: the frame is the one the window
// system draws (none offscreen, where the outer size is the inside).
TEST_F(Janelas, CadaUmaTemSeuTamanhoExternoEAbreCentrada)
{
    moldura_.reset();
    const QSize tela = QGuiApplication::primaryScreen()->size();
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        if (j.larguraTwips > 0) {
            // The window asks its outer size once the manager has told its
            // frame; on a loaded machine that can come after the window shows.
            const QSize pedido = ui::sizeFromTwips(j.larguraTwips, j.alturaTwips);
            if (comGerenciador())
                QTest::qWaitFor([&] { return w->frameGeometry().size() == pedido; }, 10000);
            EXPECT_EQ(w->frameGeometry().size(), pedido);
        } else {
            EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "o tamanho do formulário não fica fixo";
        }
        const QRect fora = w->frameGeometry();
        const bool centroPorCorrigir = std::any_of(
            faltasAindaPorCorrigir().begin(), faltasAindaPorCorrigir().end(),
            [&](const FaltaConhecida& f) { return qstrcmp(f.janela, j.nome) == 0 && qstrcmp(f.controle, "(centro)") == 0; });
        if (j.centrada && !(comGerenciador() && centroPorCorrigir)) {
            const QPoint esperado((tela.width() - fora.width()) / 2, (tela.height() - fora.height()) / 2);
            // A window manager moves the window when it gets to it: the
            // check waits for the move, not for a time.
            const auto centrada = [&] { return (w->frameGeometry().topLeft() - esperado).manhattanLength() <= 2; };
            if (comGerenciador())
                QTest::qWaitFor(centrada, 10000);
            const QRect agora = w->frameGeometry();
            EXPECT_LE((agora.topLeft() - esperado).manhattanLength(), 2) << agora.x() << "," << agora.y();
        }
    }
}

// The title bar a window manager draws holds the window's title whole
// beside its buttons (the window's icon, minimise and close: about 70
// pixels with their margins), in the bold type of title bars.
TEST_F(Janelas, CadaTituloCabeNaBarraDeTitulo)
{
    QFont letra = QApplication::font();
    letra.setBold(true);
    const QFontMetrics fm(letra);
    constexpr int botoes = 70;
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        const int precisa = fm.horizontalAdvance(w->windowTitle()) + botoes;
        // A frame is never narrower than the window it holds; on a loaded
        // machine the manager may not have told the frame's size yet.
        const int barra = std::max(w->frameGeometry().width(), w->width());
        EXPECT_LE(precisa, barra) << w->windowTitle().toStdString();
    }
}

// A window's caption that names the product begins with its title, spelt
// one way ("Quelvo - Lembre-se" names no more than the short name).
TEST_F(Janelas, CadaTituloComecaPeloNomeDoProduto)
{
    const QString sobrenome = app::titulo().section(u' ', -1);
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        if (w->windowTitle().contains(sobrenome))
            EXPECT_TRUE(w->windowTitle().startsWith(app::titulo())) << w->windowTitle().toStdString();
    }
}

TEST_F(Janelas, TodoControleCabeNaJanelaENenhumCobreOutro)
{
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        Achados falta;
        emCadaVista(j, [&](QWidget* w, const char* painel, int) {
            const QList<QWidget*> lista = controles(w);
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
                    if (x->parentWidget() != y->parentWidget() || podeCobrir(QString::fromUtf8(j.nome), painel, x, y)
                        || aindaPorCorrigir(j, x) || aindaPorCorrigir(j, y))
                        continue;
                    const QRect comum = x->geometry() & y->geometry();
                    if (!comum.isEmpty())
                        falta(nome(x).toStdString() + " cobre " + nome(y).toStdString() + " " + texto(comum));
                    // No drop-down list runs up to a panel's frame from outside it.
                    for (auto [c, moldura] : {std::pair{x, y}, std::pair{y, x}})
                        if (comum.isEmpty() && emoldurado(moldura) && qobject_cast<QComboBox*>(c)
                            && c->geometry().adjusted(-3, -3, 3, 3).intersects(moldura->geometry()))
                            falta(nome(c).toStdString() + " encosta na moldura de " + nome(moldura).toStdString());
                }
            // The panel open stands over whatever it covers.
            if (QWidget* aberto = painel ? w->findChild<QWidget*>(QString::fromUtf8(painel)) : nullptr) {
                const QObjectList irmaos = aberto->parentWidget()->children();
                for (qsizetype i = irmaos.indexOf(aberto) + 1; i < irmaos.size(); ++i)
                    if (auto* acima = qobject_cast<QWidget*>(irmaos[i]);
                        acima && acima->isVisible() && !acima->isWindow() && acima->geometry().intersects(aberto->geometry()))
                        falta(nome(acima).toStdString() + " cobre o painel aberto " + painel + " "
                              + texto(acima->geometry() & aberto->geometry()));
            }
        });
    }
}

TEST_F(Janelas, NenhumaLegendaNemCabecalhoFicaCortado)
{
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        Achados falta;
        emCadaVista(j, [&](QWidget* w, const char*, int) {
            for (QWidget* c : controles(w))
                if (const QString corte = cortado(c); !corte.isEmpty() && !aindaPorCorrigir(j, c))
                    falta(nome(c).toStdString() + ": " + corte.toStdString());
            for (QComboBox* combo : w->findChildren<QComboBox*>())
                if (combo->isVisible() && !aindaPorCorrigir(j, combo))
                    if (const QString item = comboCortado(j, combo); !item.isEmpty())
                        falta(nome(combo).toStdString() + " não mostra \"" + item.toStdString() + "\"");
            for (QStatusBar* barra : w->findChildren<QStatusBar*>())
                for (QLabel* painel : barra->findChildren<QLabel*>())
                    if (painel->isVisible()
                        && larguraDoTexto(painel->fontMetrics(), painel->text()) > painel->contentsRect().width())
                        falta("barra de status: " + painel->text().toStdString());
            for (QTableView* grade : w->findChildren<QTableView*>())
                if (grade->isVisible() && !aindaPorCorrigir(j, grade) && !cabecalhosCortados(grade, rola(j, grade)).isEmpty())
                    falta(nome(grade).toStdString() + ": "
                          + cabecalhosCortados(grade, rola(j, grade)).join(u", ").toStdString());
            for (QChartView* grafico : w->findChildren<QChartView*>()) {
                if (grafico->isVisible() && !legendasDoGraficoCortadas(grafico).isEmpty())
                    falta(nome(grafico).toStdString() + " encurta a legenda "
                          + legendasDoGraficoCortadas(grafico).join(u", ").toStdString());
                if (grafico->isVisible() && !legendasDoGraficoSobrepostas(grafico).isEmpty())
                    falta(nome(grafico).toStdString() + ": "
                          + legendasDoGraficoSobrepostas(grafico).join(u"; ").toStdString());
                if (grafico->isVisible() && !eixosDoGraficoCortados(grafico).isEmpty())
                    falta(nome(grafico).toStdString() + ": " + eixosDoGraficoCortados(grafico).join(u"; ").toStdString());
            }
            for (QLineEdit* caixa : w->findChildren<QLineEdit*>())
                if (caixa->isVisible() && !aindaPorCorrigir(j, caixa))
                    if (const QString m = mascaraCortada(caixa); !m.isEmpty())
                        falta(nome(caixa).toStdString() + " não mostra a máscara inteira \"" + m.toStdString() + "\"");
        });
    }
}

TEST_F(Janelas, CadaBarraDeFerramentasMostraTodosOsBotoes)
{
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        Achados falta;
        emCadaVista(j, [&](QWidget* w, const char*, int) {
            for (QToolBar* barra : w->findChildren<QToolBar*>()) {
                if (!barra->isVisible() || aindaPorCorrigir(j, barra))
                    continue;
                auto* mais = barra->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
                if (mais && mais->isVisible())
                    falta(nome(barra).toStdString() + " esconde botões atrás de »");
                const QRect naJanela(barra->mapTo(w, QPoint(0, 0)), barra->size());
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
        Achados falta;
        QSet<QAbstractButton*> vistos;
        int vistaAtual = 0;
        emCadaVista(j, [&](QWidget* w, const char*, int vista) {
            if (vista != vistaAtual)
                vistos.clear(), vistaAtual = vista;
            QList<QAbstractButton*> botoes;
            for (QWidget* c : controles(w))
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
        Achados falta;
        emCadaVista(j, [&](QWidget* w, const char*, int) {
            for (QWidget* c : controles(w)) {
                QString texto;
                if (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c) || qobject_cast<QLabel*>(c))
                    texto = legenda(c);
                if (texto.trimmed().isEmpty() || c->isEnabled() || aindaPorCorrigir(j, c) || foraDeVista(j, c))
                    continue;
                if (const double visto = contrasteDoTexto(w, c); visto < 3.0)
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
        // One picture of the window as it opens, one of each other tab page
        // ("FrmConfSist-2.png" for the second), and one of each panel that
        // opens later, numbered in the window's list ("FrmPegaNF-p1-Receita.png").
        int pagina = 0, vistaAtual = 0;
        emCadaVista(j, [&](QWidget* w, const char* painel, int vista) {
            if (vista != vistaAtual)
                pagina = 0, vistaAtual = vista;
            const QString base = QString::fromUtf8(j.nome)
                                 + (painel ? u"-p%1-%2"_s.arg(vista).arg(QString::fromUtf8(painel)) : QString());
            const QString arquivo = pasta.filePath(base + (++pagina > 1 ? u"-%1"_s.arg(pagina) : QString()) + u".png"_s);
            EXPECT_TRUE(w->grab().save(arquivo));
            EXPECT_TRUE(QFile::exists(arquivo));
        });
    }
}

} // namespace

} // namespace janelas_teste
