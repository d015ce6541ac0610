/*
 * Holds the program's style up against plain Fusion, pixel by pixel. It goes from the parts to the
 * whole: PNG files in the toolkit's own resources, then the icons the style gives out, then a
 * whole window drawn under each style. The expected side is made by the toolkit in the same run,
 * so no reference image is stored.
 */
#include "platform/ui/figuras.h"

#include <QDirIterator>
#include <QGroupBox>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Images of different pixel formats compare unequal even when they look the same, so both sides
// are brought to one format before any comparison.
QImage comoImagem(const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// The program's style over Fusion, beside a Fusion of its own.
struct DoisEstilos {
    // A widget does not take ownership of a style set on it, so these pointers must outlive the
    // widgets that use them.
    std::unique_ptr<QStyle> programa{ui::estiloDoPrograma(QStyleFactory::create(QStringLiteral("Fusion")))};
    std::unique_ptr<QStyle> fusion{QStyleFactory::create(QStringLiteral("Fusion"))};
};

TEST(ProgramStyle, ReadsEveryPngPictureOfTheStylesAsTheToolkitDoes)
{
    int lidas = 0;
    // The loop has no step of its own: the call to next() in the body moves the iterator on.
    for (QDirIterator it(QStringLiteral(":/qt-project.org/styles"), {QStringLiteral("*.png")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString arquivo = it.next();
        SCOPED_TRACE(arquivo.toStdString());
        const QPixmap lida = ui::leFiguraPng(arquivo);
        // Two null pictures would compare equal below, so a failed read has to be caught here
        // first.
        ASSERT_FALSE(lida.isNull());
        EXPECT_TRUE(comoImagem(lida) == comoImagem(QPixmap(arquivo)));
        ++lidas;
    }
    // If the folder gave no files the loop would check nothing and pass; at least eleven must have
    // been read.
    EXPECT_GT(lidas, 10);
}

TEST(ProgramStyle, GivesTheExtensionPicturesOfTheStyleItStandsFor)
{
    DoisEstilos e;
    QStyleOption daDireita;
    daDireita.direction = Qt::RightToLeft;
    for (QStyle::StandardPixmap figura : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                          QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_ArrowBack}) {
        // The null entry asks for the picture with no option at all, which the style must cope
        // with.
        const QStyleOption* opcoes[] = {nullptr, &daDireita};
        for (const QStyleOption* opcao : opcoes) {
            const QIcon icone = e.programa->standardIcon(figura, opcao);
            const QIcon esperado = e.fusion->standardIcon(figura, opcao);
            EXPECT_FALSE(icone.isNull());
            EXPECT_EQ(icone.availableSizes(), esperado.availableSizes());
            for (int lado : {8, 12, 16, 24, 32}) {
                SCOPED_TRACE(testing::Message() << "picture " << int(figura) << ", right to left " << (opcao != nullptr)
                                                << ", side " << lado);
                EXPECT_EQ(icone.actualSize(QSize(lado, lado)), esperado.actualSize(QSize(lado, lado)));
                for (QIcon::Mode modo : {QIcon::Normal, QIcon::Disabled})
                    EXPECT_TRUE(comoImagem(icone.pixmap(QSize(lado, lado), modo))
                                == comoImagem(esperado.pixmap(QSize(lado, lado), modo)));
            }
        }
    }
}

// Windows with a group box (titled and not), a menu bar and a toolbar too
// narrow for their entries, so the extension buttons show, look the same
// under either style.
TEST(ProgramStyle, WindowsLookAsUnderTheStyleItStandsFor)
{
    DoisEstilos e;
    const auto pinta = [](QStyle* estilo) {
        QWidget janela;
        janela.resize(260, 220);
        auto* menus = new QMenuBar(&janela);
        for (const char* titulo : {"&Cadastros", "V&enda de Itens", "&Procuras", "&Utilitários", "&Ajuda"})
            menus->addMenu(QString::fromUtf8(titulo));
        menus->setGeometry(0, 0, 160, 24);
        auto* barra = new QToolBar(&janela);
        for (int i = 0; i < 8; ++i)
            barra->addAction(QStringLiteral("Botão %1").arg(i));
        barra->setGeometry(0, 26, 200, 30);
        auto* comTitulo = new QGroupBox(QStringLiteral("Mensagem"), &janela);
        comTitulo->setGeometry(8, 60, 120, 100);
        auto* semTitulo = new QGroupBox(&janela);
        semTitulo->setGeometry(136, 60, 110, 100);
        // A style set on a widget does not reach its children, so each one gets it by itself. This
        // has to follow the building of the bars and boxes, or some would keep the application's
        // style.
        for (QWidget* w : janela.findChildren<QWidget*>())
            w->setStyle(estilo);
        janela.setStyle(estilo);
        janela.show();
        const QImage imagem = janela.grab().toImage();
        // Guards the comparison: with the extension button hidden, two equal images would say
        // nothing about how it is drawn.
        EXPECT_TRUE(barra->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))->isVisible());
        return imagem;
    };
    const QImage esperada = pinta(e.fusion.get());
    EXPECT_TRUE(pinta(e.programa.get()) == esperada);
}

} // namespace
