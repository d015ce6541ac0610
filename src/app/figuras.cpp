/*
 * Paints product boxes as pixmaps from a fixed table of names, descriptions and colours. Title
 * numbers count from 1 and are checked by valido before the table is read at n - 1; a number out
 * of range gives empty texts and a plain white picture. The pictures start as a filled pixmap from
 * vazia and are drawn by desenhaCaixa, which takes its measures from the rectangle it is given, so
 * one routine serves a whole picture and a narrow box of the strip.
 */
#include "app/figuras.h"
#include "app/titulo.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>

namespace app {

namespace {

struct Titulo {
    const char16_t* nome;
    const char16_t* descricao;
    QRgb cor;
};

// The position in the table is the title number less one, so a new order here renumbers the
// titles. One entry too many does not compile, but one too few does, and leaves a title with null
// texts and black as its colour.
const std::array<Titulo, NumeroDeTitulos> kTitulos = {{
    {u"Pravenco Estoque", u"Controle de estoque e inventário", 0x1f6f3f},
    {u"Pravenco Contas", u"Contas a pagar e a receber", 0x1f3f7a},
    {u"Pravenco Caixa", u"Frente de caixa e cupom fiscal", 0x8a1f1f},
    {u"Pravenco Etiquetas", u"Etiquetas de produtos e preços", 0x7a5a1f},
    {u"Pravenco Boletos", u"Boletos bancários e cobrança", 0x4f1f7a},
    {u"Pravenco Compras", u"Pedidos de compra a fornecedores", 0x1f6a7a},
}};

bool valido(int n) { return n >= 1 && n <= NumeroDeTitulos; }

// A product box: a rounded panel in `cor`, the name in bold white letters,
// the description below it.
void desenhaCaixa(QPainter& p, const QRectF& r, const QColor& cor, const QString& nome, const QString& descricao)
{
    // figuraLinha draws several boxes with one painter, so the font, pen and hint set here must
    // not reach the next box.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fundo(r.topLeft(), r.bottomLeft());
    fundo.setColorAt(0, cor.lighter(150));
    fundo.setColorAt(1, cor.darker(130));
    QPainterPath caixa;
    // A tenth of the shorter side: a box of 200 by 300 gets corners of radius 20. The panel is
    // drawn one pixel inside `r`, which leaves room for the outline.
    const qreal raio = qMin(r.width(), r.height()) / 10;
    caixa.addRoundedRect(r.adjusted(1, 1, -1, -1), raio, raio);
    p.fillPath(caixa, fundo);
    p.setPen(QPen(cor.darker(180), 1.5));
    p.drawPath(caixa);

    // A band across the top, as on the boxes of the line.
    const QRectF faixa(r.left() + 1, r.top() + r.height() * 0.12, r.width() - 2, r.height() * 0.06);
    p.fillRect(faixa, QColor(255, 255, 255, 120));

    const qreal margem = r.width() * 0.06;
    const QRectF areaNome(r.left() + margem, r.top() + r.height() * 0.22, r.width() - 2 * margem, r.height() * 0.42);
    QFont fonte(QStringLiteral("Arial"));
    fonte.setBold(true);
    // The smaller of the two measures wins, so a narrow box does not get letters sized for its
    // height: 100 by 200 gives min(28, 11), so 11 pixels. The floor of 8 also keeps the size above
    // zero, which Qt would refuse.
    fonte.setPixelSize(qMax(8, int(qMin(r.height() * 0.14, r.width() * 0.11))));
    p.setFont(fonte);
    p.setPen(Qt::white);
    p.drawText(areaNome, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, nome);

    if (!descricao.isEmpty()) {
        const QRectF areaDescricao(r.left() + margem, r.top() + r.height() * 0.66, r.width() - 2 * margem,
                                   r.height() * 0.28);
        fonte.setBold(false);
        // The font still has the size of the name here: 24 gives 14, while 11 gives 6 and is
        // raised to 7.
        fonte.setPixelSize(qMax(7, int(fonte.pixelSize() * 0.6)));
        p.setFont(fonte);
        p.setPen(QColor(255, 255, 255, 220));
        p.drawText(areaDescricao, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, descricao);
    }
    p.restore();
}

QPixmap vazia(QSize tamanho, const QColor& fundo)
{
    // A size of zero or less would give a null pixmap, which a painter cannot draw on. The fill is
    // needed because a new pixmap's contents are undefined.
    QPixmap pm(tamanho.expandedTo(QSize(1, 1)));
    pm.fill(fundo);
    return pm;
}

} // namespace

QString nomeTitulo(int n) { return valido(n) ? QString::fromUtf16(kTitulos[n - 1].nome) : QString(); }

QString descricaoTitulo(int n) { return valido(n) ? QString::fromUtf16(kTitulos[n - 1].descricao) : QString(); }

QPixmap figuraTitulo(int n, QSize tamanho)
{
    QPixmap pm = vazia(tamanho, Qt::white);
    if (!valido(n))
        return pm;
    QPainter p(&pm);
    desenhaCaixa(p, QRectF(pm.rect()), QColor(kTitulos[n - 1].cor), nomeTitulo(n), descricaoTitulo(n));
    return pm;
}

QPixmap figuraProduto(QSize tamanho)
{
    QPixmap pm = vazia(tamanho, Qt::transparent);
    QPainter p(&pm);
    desenhaCaixa(p, QRectF(pm.rect()), QColor(0x1f, 0x3f, 0x7a), app::titulo(),
                 QStringLiteral("Vendas e Notas Fiscais"));
    return pm;
}

QPixmap figuraLinha(QSize tamanho)
{
    QPixmap pm = vazia(tamanho, Qt::transparent);
    QPainter p(&pm);
    const qreal espaco = 4;
    // The gaps lie only between boxes, one fewer than the boxes: a strip 620 wide gives (620 - 20)
    // / 6 = 100 for each, starting at 0, 104, 208 and so on, and the last ends at 620.
    const qreal largura = (pm.width() - espaco * (NumeroDeTitulos - 1)) / NumeroDeTitulos;
    for (int n = 1; n <= NumeroDeTitulos; ++n) {
        const QRectF r((n - 1) * (largura + espaco), 0, largura, pm.height());
        desenhaCaixa(p, r, QColor(kTitulos[n - 1].cor), nomeTitulo(n), QString());
    }
    return pm;
}

} // namespace app
