#include "platform/ui/figuras.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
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
            it = lidas_.insert(lado, QPixmap(QStringLiteral("%1-%2.png").arg(base_).arg(lado)));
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

} // namespace

QIcon figuraPadrao(QStyle::StandardPixmap figura, const QWidget* janela)
{
    const QStyle* estilo = janela ? janela->style() : QApplication::style();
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
