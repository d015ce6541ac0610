#include "platform/ui/figuras.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

// A picture kept in files "<base>-<side>.png", one a size: a size asks for
// the smallest file at least as large, else the largest, which is read when
// first needed and scaled down to the size; the other modes are the style's
// rendering of the normal picture.
class FiguraEmArquivos final : public QIconEngine {
public:
    FiguraEmArquivos(QString base, QList<int> lados) : base_(std::move(base)), lados_(std::move(lados)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSize real(ladoPara(size), ladoPara(size));
        if (real.width() > size.width() || real.height() > size.height())
            real.scale(size, Qt::KeepAspectRatio);
        return real;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize real = actualSize(size, mode, state);
        if (real.isEmpty())
            return {};
        const QString chave = QStringLiteral("ui_figura_%1_%2_%3_%4")
                                  .arg(base_).arg(real.width()).arg(real.height()).arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(chave, &pm))
            return pm;
        pm = arquivo(ladoPara(size));
        if (pm.size() != real)
            pm = pm.scaled(real, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            QStyleOption opcao(0);
            opcao.palette = QGuiApplication::palette();
            const QPixmap gerada = QApplication::style()->generatedIconPixmap(mode, pm, &opcao);
            if (!gerada.isNull())
                pm = gerada;
        }
        QPixmapCache::insert(chave, pm);
        return pm;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal dpr = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * dpr, mode, state, dpr));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> tamanhos;
        for (int lado : lados_)
            tamanhos << QSize(lado, lado);
        return tamanhos;
    }

    QIconEngine* clone() const override { return new FiguraEmArquivos(base_, lados_); }
    QString key() const override { return QStringLiteral("ui::FiguraEmArquivos"); }

private:
    // The smallest side whose area covers the size's, else the largest.
    int ladoPara(const QSize& size) const
    {
        const qint64 area = qint64(size.width()) * size.height();
        int escolhido = 0;
        for (int lado : lados_)
            if (qint64(lado) * lado >= area && (escolhido == 0 || lado < escolhido))
                escolhido = lado;
        if (escolhido == 0)
            for (int lado : lados_)
                escolhido = qMax(escolhido, lado);
        return escolhido;
    }

    QPixmap arquivo(int lado)
    {
        auto it = lidas_.find(lado);
        if (it == lidas_.end())
            it = lidas_.insert(lado, leFiguraPng(QStringLiteral("%1-%2.png").arg(base_).arg(lado)));
        return *it;
    }

    QString base_;
    QList<int> lados_;
    QMap<int, QPixmap> lidas_;
};

struct ArquivosDaFigura {
    QStyle::StandardPixmap figura;
    const char* nome;
};

// The files the common style draws these pictures from, when no icon theme
// stands in for them.
constexpr ArquivosDaFigura kArquivosDasFiguras[] = {
    {QStyle::SP_DialogCloseButton, "standardbutton-close"},
    {QStyle::SP_FileIcon, "file"},
    {QStyle::SP_FileDialogContentsView, "filecontents"},
    {QStyle::SP_TrashIcon, "trash"},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed"},
    {QStyle::SP_ArrowDown, "down"},
    {QStyle::SP_DialogResetButton, "standardbutton-clear"},
    {QStyle::SP_DialogSaveButton, "standardbutton-save"},
    {QStyle::SP_ArrowLeft, "left"},
    {QStyle::SP_ArrowRight, "right"},
};

// A style's standard picture asked of the style when it is first used
// (sized, painted), not when it is given to a widget.
class FiguraAdiada final : public QIconEngine {
public:
    FiguraAdiada(QStyle* estilo, QStyle::StandardPixmap figura, const QStyleOption* opcao, const QWidget* janela)
        : estilo_(estilo), figura_(figura), janela_(janela), temOpcao_(opcao != nullptr)
    {
        if (opcao)
            opcao_ = *opcao;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return real().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return real().availableSizes(mode, state);
    }
    // A style's picture is there to be read: asking does not read it.
    bool isNull() override { return lida_ && figuraReal_.isNull(); }
    QIconEngine* clone() const override { return new FiguraAdiada(*this); }
    QString key() const override { return QStringLiteral("ui::FiguraAdiada"); }

private:
    FiguraAdiada(const FiguraAdiada&) = default;

    QIcon& real()
    {
        if (!lida_) {
            lida_ = true;
            if (estilo_)
                figuraReal_ = estilo_->standardIcon(figura_, temOpcao_ ? &opcao_ : nullptr, janela_);
        }
        return figuraReal_;
    }

    QPointer<QStyle> estilo_;
    QStyle::StandardPixmap figura_;
    QPointer<const QWidget> janela_;
    bool temOpcao_;
    QStyleOption opcao_;
    bool lida_ = false;
    QIcon figuraReal_;
};

// `valor` as QPixmap::load writes numbers into the keys under which it
// keeps the files it has read: each byte in memory order, low digit first.
template <typename T>
QString hexaDaChave(T valor)
{
    static constexpr char digitos[] = "0123456789abcdef";
    QString texto;
    const auto* byte = reinterpret_cast<const unsigned char*>(&valor);
    for (size_t i = 0; i < sizeof(T); ++i) {
        texto += QLatin1Char(digitos[byte[i] & 0xf]);
        texto += QLatin1Char(digitos[byte[i] >> 4]);
    }
    return texto;
}

// Puts the PNG file `arquivo`, read as PNG, where QPixmap::load looks before
// it reads a file, so a style that draws from the file finds it there. Under
// a toolkit that keys its files otherwise the style only reads it itself.
void guardaComoLida(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    const QString chave = QStringLiteral("qt_pixmap") + info.absoluteFilePath()
                          + hexaDaChave(uint(info.lastModified().toSecsSinceEpoch()))
                          + hexaDaChave(quint64(info.size())) + hexaDaChave(uint(0));   // a plain pixmap
    QPixmap pm;
    if (QPixmapCache::find(chave, &pm))
        return;
    pm = leFiguraPng(arquivo);
    if (!pm.isNull())
        QPixmapCache::insert(chave, pm);
}

class EstiloDoPrograma final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap figura, const QStyleOption* opcao, const QWidget* janela) const override
    {
        if (figura == SP_ToolBarHorizontalExtensionButton || figura == SP_ToolBarVerticalExtensionButton)
            return QIcon(new FiguraAdiada(baseStyle(), figura, opcao, janela));
        return QProxyStyle::standardIcon(figura, opcao, janela);
    }

    void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcao, QPainter* painter,
                       const QWidget* janela) const override
    {
        if (elemento == PE_FrameGroupBox && !molduraLida_) {
            molduraLida_ = true;
            guardaComoLida(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
        }
        QProxyStyle::drawPrimitive(elemento, opcao, painter, janela);
    }

private:
    mutable bool molduraLida_ = false;
};

} // namespace

QPixmap leFiguraPng(const QString& arquivo)
{
    QImageReader leitor(arquivo, "png");
    leitor.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(leitor.read());
}

QStyle* estiloDoPrograma(QStyle* base)
{
    return new EstiloDoPrograma(base);
}

void instalaEstiloDoPrograma()
{
    QApplication::setStyle(estiloDoPrograma(QApplication::style()));
}

QIcon figuraPadrao(QStyle::StandardPixmap figura, const QWidget* janela)
{
    const QStyle* estilo = janela ? janela->style() : QApplication::style();
    if (const auto* procurador = qobject_cast<const QProxyStyle*>(estilo))
        estilo = procurador->baseStyle();
    // Only the plain Fusion style, with no icon theme, draws these pictures
    // from its files; any other style or theme gives its own icon.
    const bool doArquivo = QIcon::themeName().isEmpty() && estilo
                           && qstrcmp(estilo->metaObject()->className(), "QFusionStyle") == 0;
    if (doArquivo)
        for (const ArquivosDaFigura& a : kArquivosDasFiguras)
            if (a.figura == figura) {
                const QString base = QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + QLatin1String(a.nome);
                const QList<int> lados{16, 32, 128};
                if (!std::all_of(lados.begin(), lados.end(), [&](int lado) {
                        return QFile::exists(QStringLiteral("%1-%2.png").arg(base).arg(lado));
                    }))
                    break;
                return QIcon(new FiguraEmArquivos(base, lados));
            }
    return estilo ? estilo->standardIcon(figura, nullptr, janela) : QIcon();
}

} // namespace ui
