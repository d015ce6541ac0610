// The receipt switch editor, driven from the keyboard as a clerk would.

#include "recibo_fixture.h"

#include "app/ajuda.h"
#include "app/config_defaults.h"
#include "app/estado.h"
#include "app/shop_database.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/os/help.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "receipts/FrmComprV.h"
#include "receipts/chaves.h"
#include "receipts/imprime.h"
#include "support/peer.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <functional>

using namespace recibo_test;
using receipts::FrmComprV;
using ui::testing::Script;

namespace {

// A run of n switches all on: sim(28) is the full 40-column string of the sale receipt and sim(21)
// its 80-column one.
QString sim(int n) { return QString(n, QLatin1Char('S')); }

// Each test gets its own temporary folder with a fresh shop database, and the global app state
// points at it. The editor's result can therefore be checked in two places: the CatConfig table
// through gravado, and the cached copy in app::estado().config.
class EditorDeChaves : public ::testing::Test {
protected:
    // The order matters: the state is cleared first, the database has to exist before its
    // CatConfig row is completed, and only then do the data path and user 1 go into the state. The
    // tests that expect the editor to open without a refusal rely on that user.
    EditorDeChaves()
    {
        app::resetEstado();
        pasta = QDir::toNativeSeparators(temp.path()) + QDir::separator();
        criaBancoDeLoja(pasta);
        app::Completa_CatConfig(pasta, true);
        app::estado().CaminhoDados = pasta;
        app::estado().CodUsuario = 1;
    }
    // The body runs before the members are destroyed, so the global state has let go of the folder
    // by the time temp goes.
    ~EditorDeChaves() override { app::resetEstado(); }

    data::Database banco() { return data::Database::open(db::databasePath(pasta)); }
    // Reads the table and not the cache, so a match proves the save reached the database. The
    // column name is spliced into the SQL because a name cannot be a bound parameter. There is no
    // WHERE, which relies on CatConfig holding a single row.
    QString gravado(const char* campo)
    {
        return banco().scalar(QStringLiteral("SELECT %1 FROM CatConfig").arg(QString::fromLatin1(campo))).toString();
    }

    // Shows the window as the modal loop would, with the focus where its
    // activation puts it.
    static void abre(FrmComprV& w)
    {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        // The keys go to the focus widget, and there is none until the window is active.
        // ASSERT_TRUE needs a function returning void and ends only this helper when it fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static void tecla(int key, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        // The target is looked up at each press, so a key lands wherever the previous one left the
        // focus. This is what makes the tests follow the real tab order.
        QWidget* foco = QApplication::focusWidget();
        ASSERT_TRUE(foco);
        QTest::keyClick(foco, Qt::Key(key), mod);
    }
    static void desce(int vezes)
    {
        for (int i = 0; i < vezes; ++i)
            tecla(Qt::Key_Down);
    }

    testing_support::TempFolder temp;
    QString pasta;
};

TEST_F(EditorDeChaves, OpensOnTheSizeChoice)
{
    FrmComprV w(receipts::ComprovanteVenda);
    abre(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Configuração do Comprovante"));
    EXPECT_TRUE(w.Frame1()->isVisible());
    EXPECT_EQ(w.Frame1()->title(), QStringLiteral("Selecione o tamanho do relatório de Venda"));
    EXPECT_TRUE(w.Option1()->isChecked());
    // With the focus on the confirm button and 40 columns already checked, a single Return is
    // enough to open the 40-column editor. The tests below depend on it.
    EXPECT_EQ(QApplication::focusWidget(), w.BotOk());
    EXPECT_FALSE(w.Comprovante()->isEnabled());
    EXPECT_FALSE(w.MenVoltar()->isEnabled());
    EXPECT_FALSE(w.Toolbar1()->isButtonEnabled(QStringLiteral("KeyVoltar")));
    // At 15 twips to the pixel, 9285 / 15 = 619 and 6870 / 15 = 458.
    EXPECT_EQ(w.frameGeometry().size(), QSize(619, 458));   // 9285 x 6870 twips, frame included

    FrmComprV orc(receipts::ComprovanteOrcamento);
    orc.show();
    EXPECT_EQ(orc.Frame1()->title(), QStringLiteral("Selecione o tamanho do relatório de Orçamento"));
}

TEST_F(EditorDeChaves, Row16TurnsOffTheDescriptionsAndTheNextReceiptFollows)
{
    FrmComprV w(receipts::ComprovanteVenda);
    abre(w);
    tecla(Qt::Key_Return);   // "&Confirma Seleção"
    EXPECT_FALSE(w.Frame1()->isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Comprovante de Venda (NF) 40 Colunas"));
    ASSERT_EQ(QApplication::focusWidget(), w.Comprovante());
    EXPECT_EQ(w.Comprovante()->textMatrix(0, 0), QStringLiteral("Imprime"));
    EXPECT_EQ(w.Comprovante()->textMatrix(0, 1), QStringLiteral("Informação"));
    EXPECT_EQ(w.Comprovante()->columnWidth(1), ui::twipsToPixels(5500));
    EXPECT_EQ(w.Comprovante()->textMatrix(3, 1), QStringLiteral("Relatório de Venda            # 99999999"));
    // The sale receipt has 28 switchable rows in 40 columns. flags() counts them from 0 while the
    // grid counts from 1, its row 0 being the header.
    EXPECT_EQ(w.flags(), QStringList(28, QStringLiteral("Sim")));
    EXPECT_EQ(w.Comprovante()->cellRow(), 1);

    // From row 1, fifteen steps down end on row 16.
    desce(15);   // arrows move without switching
    EXPECT_EQ(w.Comprovante()->cellRow(), 16);
    EXPECT_EQ(w.flags(), QStringList(28, QStringLiteral("Sim")));
    tecla(Qt::Key_Space);
    EXPECT_EQ(w.Comprovante()->cellRow(), 16);
    // Positions 13 and 16 both turn to N: the two rows form a pair, and switching one inverts the
    // other as well.
    EXPECT_EQ(receipts::chavesDasFlags(w.flags()), QStringLiteral("SSSSSSSSSSSSNSSNSSSSSSSSSSSS"));

    // Any key inverts the row it stands on, twice gives it back.
    tecla(Qt::Key_Up);
    tecla(Qt::Key_A);
    EXPECT_EQ(w.Comprovante()->textMatrix(15, 0), QStringLiteral("Não"));
    tecla(Qt::Key_X);
    EXPECT_EQ(w.Comprovante()->textMatrix(15, 0), QStringLiteral("Sim"));
    EXPECT_EQ(w.Comprovante()->cellRow(), 15);

    // The script has to be in place before the window is left, since it collects the messages
    // shown from then on. An empty list proves that saving asks nothing.
    Script script;
    tecla(Qt::Key_V, Qt::AltModifier);   // "&Voltar"
    EXPECT_TRUE(script.messages().empty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(gravado("ComprVNF4"), QStringLiteral("SSSSSSSSSSSSNSSNSSSSSSSSSSSS"));
    EXPECT_EQ(app::estado().config.ComprVNF4, QStringLiteral("SSSSSSSSSSSSNSSNSSSSSSSSSSSS"));
    // Only the string of the size being edited is written; the 80-column one keeps its 21
    // switches.
    EXPECT_EQ(gravado("ComprVNF8"), sim(21));

    // The next receipt already follows it: no description caption, no
    // description lines.
    Gravador g;
    const QStringList linhas = linhasImpressas(g.imprime(vendaDeTres(), receipts::ajustesDeVenda()));
    EXPECT_FALSE(linhas.contains(QStringLiteral("Descrição do Produto")));
    EXPECT_FALSE(linhas.contains(QStringLiteral("CAFE TORRADO 500G")));
    // The caption of the code and quantity columns belongs to another row and must survive the
    // loss of the descriptions.
    EXPECT_TRUE(linhas.contains(QStringLiteral("Codigo          Quantidade    $ Unitário")));
}

TEST_F(EditorDeChaves, EightyColumnsRow8SwitchesRow10Too)
{
    FrmComprV w(receipts::ComprovanteVenda);
    abre(w);
    // Shift+Tab from the confirm button reaches the checked group's other option, Space selects
    // it, and the Tab after that returns to the button for Return to press.
    tecla(Qt::Key_Tab, Qt::ShiftModifier);   // back to "&80 Colunas"
    ASSERT_EQ(QApplication::focusWidget(), w.Option2());
    tecla(Qt::Key_Space);
    EXPECT_TRUE(w.Option2()->isChecked());
    tecla(Qt::Key_Tab);
    tecla(Qt::Key_Return);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Comprovante de Venda (NF) 80 Colunas"));
    EXPECT_EQ(w.flags().size(), 21);
    EXPECT_EQ(w.Comprovante()->columnWidth(1), ui::twipsToPixels(7500));
    EXPECT_EQ(w.Comprovante()->textMatrix(1, 1), QString(60, u'-'));

    desce(7);
    tecla(Qt::Key_Space);
    // Seven steps from row 1 reach row 8, and the press turns off 8 and its partner 10, leaving
    // row 9 between them on.
    EXPECT_EQ(receipts::chavesDasFlags(w.flags()), QStringLiteral("SSSSSSSNSNSSSSSSSSSSS"));
    // Row 10 inverts row 8 back, and the current row stays on 10.
    desce(2);
    tecla(Qt::Key_Space);
    EXPECT_EQ(w.Comprovante()->cellRow(), 10);
    EXPECT_EQ(receipts::chavesDasFlags(w.flags()), sim(21));
    // A third press switches the pair off again, so that the string saved below differs from the
    // all-on default and the save can be seen.
    tecla(Qt::Key_Space);

    w.Toolbar1()->click(QStringLiteral("KeyVoltar"));
    EXPECT_EQ(gravado("ComprVNF8"), QStringLiteral("SSSSSSSNSNSSSSSSSSSSS"));
    EXPECT_EQ(app::estado().config.ComprVNF8, QStringLiteral("SSSSSSSNSNSSSSSSSSSSS"));
    EXPECT_EQ(gravado("ComprVNF4"), sim(28));
}

// The caption the confirmed size gives the window shows whole in its title
// bar beside the bar's buttons (about 70 pixels), in the type the platform
// gives title bars, at the window's fixed size.
TEST_F(EditorDeChaves, TheCaptionOfEachSizeFitsTheTitleBar)
{
    // The window is 619 pixels wide, so with 70 kept for the buttons a caption may take at most
    // 549. The result depends on the title font of the machine running the test.
    const QFontMetrics fm(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    constexpr int botoes = 70;
    for (const int tipo : {receipts::ComprovanteVenda, receipts::ComprovanteOrcamento}) {
        for (const bool oitenta : {false, true}) {
            SCOPED_TRACE(testing::Message() << "tipo " << tipo << (oitenta ? ", 80 colunas" : ", 40 colunas"));
            FrmComprV w(tipo);
            abre(w);
            if (oitenta) {
                tecla(Qt::Key_Tab, Qt::ShiftModifier);   // back to "&80 Colunas"
                tecla(Qt::Key_Space);
                tecla(Qt::Key_Tab);
            }
            tecla(Qt::Key_Return);   // "&Confirma Seleção"
            // Stops here if the size choice is still open, because the caption measured below
            // would then be the opening one and not that of the chosen size.
            ASSERT_FALSE(w.Frame1()->isVisible());
            EXPECT_TRUE(w.windowTitle().endsWith(oitenta ? QStringLiteral("80 Colunas") : QStringLiteral("40 Colunas")));
            EXPECT_LE(fm.horizontalAdvance(w.windowTitle()) + botoes, w.frameGeometry().width())
                << w.windowTitle().toStdString();
        }
    }
}

TEST_F(EditorDeChaves, UnlikeRowsOfAPairSwapAndClicksOutsideTheFlagsDoNothing)
{
    // Only the cache is changed, not the table. The window must start from the cache: from an
    // all-on string the click on row 16 would turn both 13 and 16 off instead of swapping them.
    app::estado().config.ComprOrca4 = QStringLiteral("SSSSSSSSSSSSNSSSSSSSSSSSSS");
    FrmComprV w(receipts::ComprovanteOrcamento);
    abre(w);
    tecla(Qt::Key_Return);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Comprovante de Orçamento 40 Colunas"));
    ASSERT_EQ(w.flags().size(), 26);
    EXPECT_EQ(w.Comprovante()->textMatrix(3, 1), QStringLiteral("Orçamento                     # 99999999"));

    ui::Grid* g = w.Comprovante();
    // Takes the row as textMatrix numbers it, with the header as row 0. The items are numbered
    // from 0 below the header, hence linha - 1. The rectangle is in viewport coordinates, so the
    // click goes to the viewport and not to the grid.
    const auto clica = [g](int linha, int coluna) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(linha - 1, coluna)).center());
    };
    // Row 13 starts off and row 16 on. Each is inverted on its own rather than made equal to the
    // other, so they trade places.
    clica(16, 0);
    EXPECT_EQ(w.flags().at(12), QStringLiteral("Sim"));
    EXPECT_EQ(w.flags().at(15), QStringLiteral("Não"));
    clica(5, 1);   // the picture column
    EXPECT_EQ(w.flags().at(4), QStringLiteral("Sim"));
    clica(5, 0);
    EXPECT_EQ(w.flags().at(4), QStringLiteral("Não"));

    w.MenVoltar()->trigger();
    // N at position 5 from the last click and at 16 from the swap; 26 switches in all. Row 5 has
    // no partner, so nothing else moved.
    EXPECT_EQ(gravado("ComprOrca4"), QStringLiteral("SSSSNSSSSSSSSSSNSSSSSSSSSS"));
    EXPECT_EQ(app::estado().config.ComprOrca4, QStringLiteral("SSSSNSSSSSSSSSSNSSSSSSSSSS"));
}

TEST_F(EditorDeChaves, AShortStringShowsNoAndIsSavedWhole)
{
    // Table and cache get the same five switches, so the window opens on a string 23 short of its
    // 28 rows.
    banco().execute(QStringLiteral("UPDATE CatConfig SET ComprVNF4 = 'SSSSS'"));
    app::estado().config.ComprVNF4 = QStringLiteral("SSSSS");
    FrmComprV w(receipts::ComprovanteVenda);
    abre(w);
    tecla(Qt::Key_Return);
    const QStringList f = w.flags();
    EXPECT_EQ(f.mid(0, 5), QStringList(5, QStringLiteral("Sim")));
    EXPECT_EQ(f.mid(5), QStringList(23, QStringLiteral("Não")));
    w.MenVoltar()->trigger();
    // The missing rows were shown as off and are written out as N, which brings the string to its
    // full 28 even though no switch was touched.
    EXPECT_EQ(gravado("ComprVNF4"), QStringLiteral("SSSSS") + QString(23, u'N'));
}

// Esc and a close by the window manager leave as "Voltar" does: a switch
// flipped is saved, and nothing is asked. Before a size is chosen they
// close the window and save nothing.
TEST_F(EditorDeChaves, EscAndTheCloseSaveAsVoltarDoes)
{
    // Esc travels through the focused widget like any other key, while close() goes straight to
    // the window, so both routes out are covered.
    const std::pair<const char*, std::function<void(FrmComprV&)>> saidas[] = {
        {"Esc", [](FrmComprV&) { tecla(Qt::Key_Escape); }},
        {"fechamento", [](FrmComprV& w) { w.close(); }},
    };
    for (const auto& [nome, sai] : saidas) {
        SCOPED_TRACE(nome);
        {
            // First exit, with no size confirmed: the result is Rejected and the table stays as it
            // was. The block destroys this window before the next one opens.
            FrmComprV w(receipts::ComprovanteVenda);
            abre(w);
            sai(w);
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(w.result(), QDialog::Rejected);
            EXPECT_EQ(gravado("ComprVNF4"), sim(28));
        }
        FrmComprV w(receipts::ComprovanteVenda);
        abre(w);
        tecla(Qt::Key_Return);
        // Return moved the focus to the grid with row 1 current, so Space switches that row.
        tecla(Qt::Key_Space);   // row 1 off
        Script script;
        sai(w);
        EXPECT_TRUE(script.messages().empty());
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(gravado("ComprVNF4"), u'N' + sim(27));
        EXPECT_EQ(app::estado().config.ComprVNF4, u'N' + sim(27));
        // Puts both the table and the cache back to all on, because the next way out starts by
        // expecting sim(28) in the table.
        banco().execute(QStringLiteral("UPDATE CatConfig SET ComprVNF4 = '%1'").arg(sim(28)));
        app::estado().config.ComprVNF4 = sim(28);
    }
}

TEST_F(EditorDeChaves, ARowThatCannotBeSavedLeavesTheCacheAndTheWindowAsTheyWere)
{
    // With the row gone the save has nothing to update and must fail.
    banco().execute(QStringLiteral("DELETE FROM CatConfig"));
    FrmComprV w(receipts::ComprovanteVenda);
    abre(w);
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Space);
    Script script;
    // The answer is queued before the trigger, since the message box holds up the call until it is
    // answered.
    script.answer(ui::Answer::Ok);
    w.MenVoltar()->trigger();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages()[0].text.startsWith(QStringLiteral("3021 - "))) << script.messages()[0].text.toStdString();
    EXPECT_TRUE(w.isVisible());
    // The cache still holds the old string although row 1 is off on screen: it may change only
    // once the table has been written.
    EXPECT_EQ(app::estado().config.ComprVNF4, sim(28));
}

TEST_F(EditorDeChaves, ARowHeldByAnotherWorkstationAsksAndNoKeepsEverything)
{
    // The peer opens the same database and leaves an update uncommitted, which keeps the CatConfig
    // row locked against the editor until the rollback.
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta))), QStringLiteral("ok"));
    ASSERT_EQ(outra.send(QStringLiteral("begin")), QStringLiteral("ok"));
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatConfig SET VNFComp = 'I'")), QStringLiteral("ok"));

    FrmComprV w(receipts::ComprovanteVenda);
    abre(w);
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Space);
    Script script;
    // No gives up this attempt only: the window stays open with its switches, and the cache is
    // untouched.
    script.answer(ui::Answer::No);
    w.MenVoltar()->trigger();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Tentar gravação novamente ?")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(app::estado().config.ComprVNF4, sim(28));

    // Once the lock is released, the same window saves the switch flipped before the refusal;
    // nothing had to be entered again.
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), QStringLiteral("ok"));
    w.MenVoltar()->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(gravado("ComprVNF4"), QStringLiteral("N") + sim(27));
    EXPECT_EQ(app::estado().config.ComprVNF4, QStringLiteral("N") + sim(27));
}

TEST_F(EditorDeChaves, TheMenusCheckTheirRightsAndOpenTheirReceipt)
{
    struct {
        void (*menu)(QWidget*);
        const char* titulo;
    } casos[] = {{receipts::MenRelVen_Click, "Selecione o tamanho do relatório de Venda"},
                 {receipts::MenRelOrca_Click, "Selecione o tamanho do relatório de Orçamento"}};
    for (const auto& c : casos) {
        Script script;
        // The menu call blocks while the window is open, so the checks are handed over beforehand
        // and run inside the modal loop. reject() ends that loop and lets the call return.
        script.modal([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("FrmComprV"));
            EXPECT_EQ(d.findChild<QGroupBox*>(QStringLiteral("Frame1"))->title(), QString::fromUtf8(c.titulo));
            d.reject();
        });
        c.menu(nullptr);
        // Proves that the window really came up; otherwise the checks in the handler would never
        // have run and the case would pass unnoticed.
        EXPECT_TRUE(script.finished()) << script.errors().join(u'\n').toStdString();
    }

    // User 8 has 79 rights, all granted except the 73rd and 74th, which is enough for both menus
    // to be refused.
    banco().execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido, uPermissaoVendas) VALUES (8, 'B', 'b', ?)"),
                    {QString(72, u'S') + QStringLiteral("NN") + QString(5, u'S')});
    app::estado().CodUsuario = 8;
    Script script;
    script.answer({ui::Answer::Ok, ui::Answer::Ok});
    receipts::MenRelVen_Click(nullptr);
    receipts::MenRelOrca_Click(nullptr);
    EXPECT_EQ(script.messageTexts(), QStringList(2, QStringLiteral("Você não tem permissão para acessar esta Rotina !")));
    EXPECT_TRUE(script.modals().isEmpty());
}

} // namespace

namespace {

// The name frmcomprv has to agree in three places: the help page in the resources, the link in the
// contents, and the topic the window asks for on F1.
TEST_F(EditorDeChaves, F1ShowsTheWindowsHelpPageWhichTheContentsList)
{
    EXPECT_EQ(os::findHelpPage(QStringLiteral("frmcomprv")), QStringLiteral(":/help/frmcomprv.html"));
    os::HelpWindow indice;
    ASSERT_TRUE(indice.showTopic(QStringLiteral("index")));
    EXPECT_TRUE(indice.browser()->toHtml().contains(QStringLiteral("frmcomprv.html")));

    FrmComprV w(receipts::ComprovanteVenda);
    abre(w);
    tecla(Qt::Key_F1);
    os::HelpWindow* ajuda = os::currentHelpWindow();
    ASSERT_TRUE(ajuda);
    EXPECT_EQ(ajuda->currentTopic(), QStringLiteral("frmcomprv"));
    EXPECT_EQ(ajuda->windowTitle(), QStringLiteral("Configuração do Comprovante"));
    app::Fecha_Ajuda();
}

} // namespace
