// What a clerk reads and does in the windows beyond their first look: every
// item of every drop-down list read whole, in the box or in the list open;
// the invoice printed, its numbers stored and its bill asked for by the
// keyboard alone, with no window shown on the way but the invoice's and
// the bill's; the sale window's searches, one Enter a step. Run offscreen
// and once more under a real window manager (sob_gerenciador.sh).

#include "loja_janelas.h"

#include "app/estado.h"
#include "db/schema_check.h"
#include "finance/FrmFatura.h"
#include "invoice/FrmPegaNF.h"
#include "platform/data/database.h"
#include "platform/print/printer.h"
#include "platform/print/recording.h"
#include "sales/FrmVendas.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace janelas_teste {

namespace {

using namespace Qt::StringLiterals;

// A paint device that keeps the texts drawn on it, in order: what a widget
// rendered on it shows in words.
class TextosPintados : public QPaintDevice {
public:
    explicit TextosPintados(QSize tamanho) : tamanho_(tamanho) {}
    QPaintEngine* paintEngine() const override { return &motor_; }
    QStringList textos() const { return motor_.textos; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return tamanho_.width();
        case PdmHeight: return tamanho_.height();
        case PdmWidthMM: return tamanho_.width() * 254 / 960;
        case PdmHeightMM: return tamanho_.height() * 254 / 960;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Motor : public QPaintEngine {
    public:
        Motor() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { textos << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList textos;
    };
    QSize tamanho_;
    mutable Motor motor_;
};

// The text a combo box shows closed, as it paints it.
QString textoNaCaixa(QComboBox* lista)
{
    TextosPintados pintado(lista->size());
    lista->render(&pintado);
    return pintado.textos().join(QString());
}

// The width of the field where a combo box shows its chosen item.
int larguraDoCampo(QComboBox* lista)
{
    QStyleOptionComboBox opcao;
    opcao.initFrom(lista);
    opcao.editable = lista->isEditable();
    opcao.frame = lista->hasFrame();
    return lista->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, lista).width();
}

// Whether the list of a combo box, open, shows `texto` whole.
bool inteiroNaListaAberta(QComboBox* lista, const QString& texto)
{
    lista->showPopup();
    QApplication::processEvents();
    QAbstractItemView* vista = lista->view();
    const int margens = 2 * (vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 1);
    const bool inteiro =
        vista->isVisible() && vista->fontMetrics().horizontalAdvance(texto) + margens <= vista->viewport()->width();
    lista->hidePopup();
    QApplication::processEvents();
    return inteiro;
}

// The top-level windows the program shows while it lives: a window with
// its own title bar, not a menu, a list open or a tool tip.
class JanelasMostradas : public QObject {
public:
    JanelasMostradas() { qApp->installEventFilter(this); }
    ~JanelasMostradas() override { qApp->removeEventFilter(this); }

    // Each as "object name: title".
    QStringList lista;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            const Qt::WindowType tipo = w->windowType();
            if (w->isWindow() && tipo != Qt::Popup && tipo != Qt::ToolTip)
                lista << w->objectName() + u": "_s + w->windowTitle();
        }
        return false;
    }
};

class Paineis : public LojaJanelas {
protected:
    void SetUp() override
    {
        LojaJanelas::SetUp();
        script_.acknowledgeOkBoxes();
    }

    const Janela& janela(const char* nome)
    {
        for (const Janela& j : todasAsJanelas())
            if (qstrcmp(j.nome, nome) == 0)
                return j;
        throw std::logic_error(nome);
    }

    static QWidget* foco() { return QApplication::focusWidget(); }
    static QString nomeDoFoco() { return foco() ? foco()->objectName() : QString(); }
    // A key pressed where the focus is, in the active window.
    static void aperta(int tecla, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* alvo = foco() ? foco() : QApplication::activeWindow();
        if (!alvo) {
            ADD_FAILURE() << "nenhuma janela ativa para a tecla " << tecla;
            return;
        }
        QTest::keyClick(alvo, Qt::Key(tecla), m);
        QApplication::processEvents();
    }

    ui::testing::Script script_;
};

TEST_F(Paineis, CadaItemDeCadaListaSeLeInteiroNaCaixaOuNaListaAberta)
{
    int maisLargos = 0;
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        for (QComboBox* lista : w->findChildren<QComboBox*>()) {
            if (!lista->isVisible() || lista->isEditable())
                continue;
            const int campo = larguraDoCampo(lista);
            for (int i = 0; i < lista->count(); ++i) {
                const QString item = lista->itemText(i);
                if (lista->fontMetrics().horizontalAdvance(item) + 4 <= campo)
                    continue;
                SCOPED_TRACE(lista->objectName().toStdString() + ": " + item.toStdString());
                ++maisLargos;
                lista->setCurrentIndex(i);
                QApplication::processEvents();
                EXPECT_TRUE(inteiroNaListaAberta(lista, item));
                // Closed, the box shows the item's start and an ellipsis,
                // never a word cut at its edge; its tool tip the whole item.
                const QString mostrado = textoNaCaixa(lista);
                EXPECT_TRUE(mostrado.endsWith(u'…') && item.startsWith(mostrado.chopped(1))) << mostrado.toStdString();
                EXPECT_LE(lista->fontMetrics().horizontalAdvance(mostrado), campo);
                EXPECT_EQ(lista->toolTip(), item);
            }
        }
    }
    // The natures of operation and the tax file's purposes at least.
    EXPECT_GE(maisLargos, 3);
}

// The invoice of a sale of two screws to the shop's customer 1, printed on
// a printer that records what it prints, with the bill of its one
// instalment.
class ImpressaoPeloTeclado : public Paineis {
protected:
    void SetUp() override
    {
        Paineis::SetUp();
        auto db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
        db.execute(u"INSERT INTO CatContasPR (Código, CodPessoa, PagRec, Pago, Status, Valor, Vencimento, Documento,"
                   " CodOriginal) VALUES (2, 1, 'R', 'N', 'V', 20, '2026-01-10', '00000123/1', 123)"_s);
        venda_.Documento = u"00000123"_s;
        venda_.CodCli = u"00001"_s;
        venda_.PercAcres = venda_.PercDesc = u"00,00000"_s;
        venda_.Codivenda = data::Value(u"01"_s);
        venda_.itens.push_back({u"P001"_s, u"2"_s, u"R$ 10,00"_s});
        invoice::DefineAberturaFatura(finance::AbreFaturaDaVenda);
    }
    void TearDown() override
    {
        invoice::DefineAberturaFatura({});
        Paineis::TearDown();
    }

    // A window shown by the modal seam, once it is the active window (a
    // window manager activates it when it has framed it).
    static void ativa(QWidget& janela)
    {
        QApplication::setActiveWindow(&janela);
        if (comGerenciador())
            QTest::qWaitFor([&] { return janela.isActiveWindow(); }, 10000);
        QApplication::processEvents();
    }

    // Enter, field after field, until the focus reaches `ate`.
    static void enterAte(const QString& ate)
    {
        for (int i = 0; i < 40 && nomeDoFoco() != ate && foco(); ++i)
            aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), ate);
    }

    // The windows with a title bar visible now, as "object name: title".
    static QStringList visiveis()
    {
        QStringList lista;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
                lista << w->objectName() + u": "_s + w->windowTitle();
        lista.sort();
        return lista;
    }

    invoice::VendaNF venda_;
    print::Printer impressora_{{print::Device::recorder(std::make_shared<print::Recording>())}};
};

TEST_F(ImpressaoPeloTeclado, SoAJanelaDaNotaEADaFaturaSeMostram)
{
    const QString nota = u"FrmPegaNF: Quelvo & Riradirozod -  Impressão da Nota Fiscal"_s;
    const QString fatura = u"FrmFatura: Quelvo & Riradirozod - Impressão da Fatura"_s;
    JanelasMostradas mostradas;
    QStringList naConfirmacaoDaNota, naConfirmacao;
    script_.modal([&](QDialog& nf) {
        ativa(nf);
        ASSERT_EQ(nomeDoFoco(), u"Natureza"_s);
        enterAte(u"Obs3"_s);
        // Enter in the last field prints, once confirmed.
        naConfirmacaoDaNota = visiveis();
        script_.answer(ui::Answer::Yes);
        aperta(Qt::Key_Return);
        ASSERT_TRUE(nf.findChild<QWidget*>(u"Receita"_s)->isVisible()) << script_.messageTexts().join(u" | "_s).toStdString();
        ASSERT_EQ(nomeDoFoco(), u"NúmeroNF"_s);
        // One sheet printed, its total shown for its number.
        EXPECT_EQ(nf.findChild<QLabel*>(u"Título"_s)->text(), u"1ª Nota Fiscal Impressa"_s);
        EXPECT_EQ(nf.findChild<QLineEdit*>(u"Valor"_s)->text(), u"R$ 20,00"_s);
        QTest::keyClicks(foco(), u"1234"_s);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_G, Qt::AltModifier);   // "&Grava Números das Notas Fiscais"
        ASSERT_FALSE(nf.findChild<QWidget*>(u"Receita"_s)->isVisible()) << script_.messageTexts().join(u" | "_s).toStdString();
        // The bill, from the menu: Alt+P, then "Imprimir &Fatura".
        aperta(Qt::Key_P, Qt::AltModifier);
        ASSERT_TRUE(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_F);
        ativa(nf);
        aperta(Qt::Key_V, Qt::AltModifier);   // "&Volta"
    });
    script_.modal([&](QDialog& fat) {
        ativa(fat);
        enterAte(u"Command1"_s);
        naConfirmacao = visiveis();
        script_.answer(ui::Answer::No);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Escape);
    });
    invoice::AbreFrmPegaNF(nullptr, venda_, u"JOSÉ DA SILVA"_s, u"R$ 20,00"_s, &impressora_);

    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join(u"\n"_s).toStdString();
    const QStringList mensagens = script_.messageTexts();
    EXPECT_TRUE(mensagens.contains(u"Confirma impressão da N.F. ?"_s)) << mensagens.join(u" | "_s).toStdString();
    EXPECT_TRUE(mensagens.contains(u"Confirma impressão da Fatura ?"_s)) << mensagens.join(u" | "_s).toStdString();
    EXPECT_EQ(naConfirmacaoDaNota, QStringList({nota}));
    EXPECT_EQ(naConfirmacao, QStringList({fatura, nota}));
    EXPECT_EQ(mostradas.lista, QStringList({nota, fatura}));
}

// The sale window's searches: each step (the key, the text, the search, the
// sale picked from the list) takes one Enter.
TEST_F(Paineis, CadaPassoDasProcurasDaVendaTomaUmEnter)
{
    venda(3, 1, 1);
    venda(7, 2, 3);
    struct Caso {
        const char* nome;
        int tecla;
        const char* de;
        const char* ate;   // null: one field only
        bool lista;        // the sales found listed, one picked
        const char* documento;
    };
    const Caso casos[] = {
        {"F2, procura rápida pelo número", Qt::Key_F2, "5", nullptr, false, "00000007"},
        {"F3, procura selecionada pelo número", Qt::Key_F3, "1", "9", true, "00000003"},
    };
    auto w = mostra(janela("FrmVendas"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        aperta(c.tecla);
        ASSERT_TRUE(w->findChild<QWidget*>(u"PainelEscProc"_s)->isVisible());
        ASSERT_EQ(nomeDoFoco(), u"OpDocumento"_s);
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), u"Nomproc"_s);
        QTest::keyClicks(foco(), QString::fromLatin1(c.de));
        aperta(Qt::Key_Return);
        if (c.ate) {
            ASSERT_EQ(nomeDoFoco(), u"Nomproc2"_s);
            QTest::keyClicks(foco(), QString::fromLatin1(c.ate));
            aperta(Qt::Key_Return);
        }
        ASSERT_EQ(nomeDoFoco(), u"BotProcurar"_s);
        aperta(Qt::Key_Return);
        EXPECT_FALSE(w->findChild<QWidget*>(u"PainelProcura"_s)->isVisible());
        if (c.lista) {
            ASSERT_EQ(nomeDoFoco(), u"ListaProcura"_s);
            aperta(Qt::Key_Return);
            EXPECT_FALSE(w->findChild<QWidget*>(u"ListaProcura"_s)->isVisible());
        }
        EXPECT_EQ(w->findChild<QLineEdit*>(u"Documento"_s)->text(), QString::fromLatin1(c.documento));
    }
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join(u"\n"_s).toStdString();
}

} // namespace

} // namespace janelas_teste
