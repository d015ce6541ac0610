/*
 * Checks the system settings window and the text rules behind it, by driving the real form with
 * key presses and focus moves over a test store's database. The first test calls the rule
 * functions alone; the others open the window through the fixture, act as a user would, leave, and
 * then compare the CatConfig row, the process-wide config cache and the messages shown with what
 * is expected. Rows are seeded before the window opens, because the window decides what to write
 * from what it loaded. Together the tests fix one contract: leaving saves only what changed, and a
 * refused value saves nothing.
 */
#include "admin_fixture.h"

#include "admin/FrmConfSist.h"
#include "admin/conf_sist_regras.h"
#include "app/config_defaults.h"
#include "app/estado.h"
#include "support/peer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using ui::testing::Script;

namespace {

// The declaration order matters: members are destroyed in reverse, so the window goes before the
// store and its database.
class ConfSist : public ::testing::Test, public Teclado {
protected:
    ConfSist() { app::Completa_CatConfig(loja.pasta, true); }
    LojaDeTeste loja;
    std::optional<admin::FrmConfSist> w;

    // emplace destroys a window left from an earlier pass before it builds the next one, so tests
    // that loop over cases can call this once per case and each window loads the row as it stands
    // then.
    void abre()
    {
        w.emplace();
        ativa(&*w);
    }
    // findChild gives null when the name or the widget type does not match, and callers
    // dereference the result at once, so a control renamed in the form crashes the test instead of
    // failing an expectation. The names hold accented letters, hence the UTF-8 conversion.
    template <class T> T* filho(const char* nome) { return w->findChild<T*>(QString::fromUtf8(nome)); }
    QString texto(const char* nome) { return filho<QLineEdit>(nome)->text(); }
    // The focus reason matters: on a tab reason a QLineEdit selects its whole text, so what is
    // typed next replaces it. Typing 200 in a box showing 100 gives 200, not 100200. Moving on
    // also makes the box left behind lose focus, which is when its formatting rule runs.
    void vaiPara(const char* nome)
    {
        filho<QWidget>(nome)->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Reads the stored row, not the window or the cache. The argument is a column name put
    // straight into the SQL, and it often differs from the control's name: the box inicial is
    // stored in NFNumeroInicial. Expected values go through debugText too, so both sides have the
    // same form.
    QString campo(const char* nome) { return loja.db.scalar(QStringLiteral("SELECT %1 FROM CatConfig").arg(QString::fromUtf8(nome))).debugText(); }
};

TEST(ConfSistRegras, ReceiptBoxesRatesAndTheLinesBeforePacking)
{
    EXPECT_EQ(admin::formata00(QStringLiteral("7")), QStringLiteral("07"));
    // The comma is the decimal sign and the result is a whole number of two digits, so 1,5 rounds
    // to 02. Empty text stays empty and does not become 00.
    EXPECT_EQ(admin::formata00(QStringLiteral("1,5")), QStringLiteral("02"));
    EXPECT_EQ(admin::formata00(QString()), QString());
    EXPECT_EQ(admin::formataAliquota(QStringLiteral("1,5")), QStringLiteral("1,50"));
    EXPECT_FALSE(admin::formataAliquota(QStringLiteral("1,,5")));
    struct Caso { const char* venda; const char* orca; const char* anterior; const char* leai; };
    // The packed text is a row of two-digit pairs: sale first, quotation second, and whatever
    // followed in the earlier text is kept. So 3 and 5 over 001122 give 03, 05 and the old 22. An
    // earlier text of four digits gains no third pair, and an empty box counts as 00, even when
    // there is no earlier text.
    for (const Caso c : {Caso{"03", "05", "000000", "030500"}, Caso{"03", "05", "0000", "0305"},
                         Caso{"3", "5", "001122", "030522"}, Caso{"", "12", "", "0012"}}) {
        SCOPED_TRACE(c.leai);
        EXPECT_EQ(admin::empacotaLeai(QString::fromUtf8(c.venda), QString::fromUtf8(c.orca), QString::fromUtf8(c.anterior)),
                  QString::fromUtf8(c.leai));
    }
    // A box that is not a number yields no packed text at all, so the caller has to test the
    // result before storing it.
    EXPECT_FALSE(admin::empacotaLeai(QStringLiteral("1a"), QStringLiteral("00"), QString()));
    // Positions count characters from 1, so position 3 of 051203 is the second pair, 12. A
    // position past the end gives empty text, not an error.
    EXPECT_EQ(admin::parLeai(QStringLiteral("051203"), 3), QStringLiteral("12"));
    EXPECT_EQ(admin::parLeai(QStringLiteral("05"), 3), QString());
}

TEST_F(ConfSist, ANewDatabaseShowsItsDefaultsOnTabZero)
{
    abre();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quelvo & Riradirozod - Configurações do Sistema"));
    EXPECT_EQ(filho<QTabWidget>("SSTab1")->currentIndex(), 0);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Ação"));
    struct Caso { const char* lista; const char* mostra; };
    for (const Caso c : {Caso{"Ação", "Código da Ficha"}, Caso{"Item", "Código do Produto"}, Caso{"Qtde", "Digitar"},
                         Caso{"Repete", "Não"}, Caso{"CodVenda", "Cadastro Vazio"}, Caso{"EstoqueV", "Não aceita Negativo"},
                         Caso{"ItemEstV", "Somente item Disponível"}, Caso{"VNFComprovante", "Opcional"},
                         Caso{"VNFColunas", "40 Colunas"}, Caso{"Letra", "Todas Maiúsculas"},
                         Caso{"Casas", "2 casas decimais"}}) {
        SCOPED_TRACE(c.lista);
        EXPECT_EQ(filho<QComboBox>(c.lista)->currentText(), QString::fromUtf8(c.mostra));
    }
    // With no sale codes registered the list has nothing to choose, so it is disabled; the
    // keyboard test relies on this when the focus skips it.
    EXPECT_FALSE(filho<QComboBox>("CodVenda")->isEnabled());
    EXPECT_TRUE(filho<QRadioButton>("Preço1")->isChecked());
    EXPECT_TRUE(filho<QCheckBox>("ConfirmaPreço")->isChecked());
    EXPECT_EQ(texto("VNFInicial"), QStringLiteral("00"));
    EXPECT_EQ(texto("VNFEjetarAntes"), QStringLiteral("00"));
    EXPECT_EQ(texto("inicial"), QStringLiteral("0"));
    EXPECT_TRUE(w->Option1(0)->isChecked());
    EXPECT_EQ(texto("Text1"), QStringLiteral("Modelo Pravenco"));
    EXPECT_EQ(texto("Text12"), QStringLiteral("Modelo 11"));
    // The expected rate is read from the row and formatted by the same rule, so this checks how
    // the box shows the default without fixing its value here.
    EXPECT_EQ(texto("TxtCOFINS"), admin::formataAliquota(loja.db.scalar(QStringLiteral("SELECT NFCOFINS FROM CatConfig")).toDouble()));
}

TEST_F(ConfSist, EnterAndTheBackKeysFollowTheChainOfEachTab)
{
    abre();
    const char* caminho[] = {"Item", "Qtde", "Repete", "CodVenda", "EstoqueV", "ItemEstV", "VNFComprovante", "VNFColunas"};
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Ação"));
    for (const char* proximo : caminho) {
        tecla(Qt::Key_Return);
        if (QString::fromUtf8(proximo) == QLatin1String("CodVenda"))
            break;   // the empty sale-code list is disabled: the focus passes over it
        EXPECT_EQ(nomeDoFoco(), QString::fromUtf8(proximo));
    }
    vaiPara("VNFColunas");
    tecla(Qt::Key_Return);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("ConfirmaPreço"));
    tecla(Qt::Key_Return);   // a check box takes no Enter
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("ConfirmaPreço"));
    tecla(Qt::Key_Tab);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("VNFInicial"));
    // Two Enters lead from VNFInicial through the box between to VNFEjetar; Up below then steps
    // back by one, to VNFEjetarAntes.
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Return);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("VNFEjetar"));
    tecla(Qt::Key_Return);   // VNFEjetar ignores Enter
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("VNFEjetar"));
    tecla(Qt::Key_Up);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("VNFEjetarAntes"));
    // The chain goes on with the chosen price option of the tab shown.
    vaiPara("VNFEjetar");
    tecla(Qt::Key_Tab);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Preço1"));

    // In a list Left goes back and leaves the choice; Down changes it.
    vaiPara("Item");
    tecla(Qt::Key_Left);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Ação"));
    EXPECT_EQ(filho<QComboBox>("Item")->currentIndex(), 0);
    vaiPara("Item");
    tecla(Qt::Key_Down);
    EXPECT_EQ(filho<QComboBox>("Item")->currentText(), QStringLiteral("Descrição do Produto"));

    // Alt+N chooses the invoice tab and puts the focus on Imprime.
    tecla(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(filho<QTabWidget>("SSTab1")->currentIndex(), 2);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Imprime"));
    // Enter walks the invoice tab in this order, starting from Imprime, where Alt+N left the
    // focus.
    for (const char* proximo : {"inicial", "Letra", "NovaRazão", "MicroAjuste"}) {
        tecla(Qt::Key_Return);
        EXPECT_EQ(nomeDoFoco(), QString::fromUtf8(proximo));
    }
    tecla(Qt::Key_Return);   // MicroAjuste ignores Enter
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("MicroAjuste"));

    // The quotation tab begins at Ação3; focus on another tab's control brings
    // that tab to the front.
    tecla(Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Ação3"));
    vaiPara("TxtPIS");
    EXPECT_EQ(filho<QTabWidget>("SSTab1")->currentIndex(), 3);
}

TEST_F(ConfSist, ReceiptBoxesTakeDigitsAndCommaAndResetOnAnythingElse)
{
    abre();
    vaiPara("OrcaInicial");
    // The single digit is padded only on leaving: 7 becomes 07 when Tab moves the focus away.
    digita(QStringLiteral("7"));
    tecla(Qt::Key_Tab);
    EXPECT_EQ(texto("OrcaInicial"), QStringLiteral("07"));
    vaiPara("VNFInicial");
    digita(QStringLiteral("4"));
    // Backspace does not delete one character: it puts the whole box back to 00 and leaves the
    // focus there. A letter has the same effect.
    tecla(Qt::Key_Backspace);
    EXPECT_EQ(texto("VNFInicial"), QStringLiteral("00"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("VNFInicial"));
    digita(QStringLiteral("x"));
    EXPECT_EQ(texto("VNFInicial"), QStringLiteral("00"));
}

// Esc in a receipt box leaves the window as "&Volta" does, the number
// typed there stored, not reset as another key would reset it.
TEST_F(ConfSist, EscInAReceiptBoxSavesTheNumberTyped)
{
    Script script;
    abre();
    vaiPara("VNFInicial");
    digita(QStringLiteral("7"));
    tecla(Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    // The column holds the number 7, although the box would show it as 07.
    EXPECT_EQ(campo("VNFInicial"), data::Value(7).debugText());
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u'\n').toStdString();
}

TEST_F(ConfSist, RateAndModelNameBoxesApplyTheirRulesOnLeaving)
{
    Script script;
    abre();
    vaiPara("TxtPIS");
    // The point turns into a comma while typing; the second decimal is added only when the focus
    // leaves, giving 1,50.
    digita(QStringLiteral("1.5"));
    EXPECT_EQ(texto("TxtPIS"), QStringLiteral("1,5"));
    tecla(Qt::Key_Tab);
    EXPECT_EQ(texto("TxtPIS"), QStringLiteral("1,50"));
    vaiPara("TxtCSLL");
    tecla(Qt::Key_Backspace);
    // The reply is queued before the key that brings up the message. After it the box falls back
    // to 0,00 and keeps the focus, so Enter does not move on from a refused rate.
    script.answer(ui::Answer::Ok);
    tecla(Qt::Key_Return);
    ASSERT_EQ(script.messageTexts(), QStringList{QStringLiteral("Alíquota incorreta !")});
    EXPECT_EQ(script.messages()[0].caption, QStringLiteral("Quelvo & Riradirozod"));
    EXPECT_EQ(texto("TxtCSLL"), QStringLiteral("0,00"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("TxtCSLL"));

    vaiPara("Text4");
    filho<QLineEdit>("Text4")->selectAll();
    tecla(Qt::Key_Delete);
    tecla(Qt::Key_Return);
    // An emptied model name is no error: the default name comes back and Enter moves on as usual.
    EXPECT_EQ(texto("Text4"), QStringLiteral("TORVI Modelo 3"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Text5"));
}

// The worked save: lines-before 03 and 05 over "000000", PIS typed as 1.5,
// Text4 emptied, service taxes printed without IRRF, no sale codes. Every
// other field of the row stays as it was.
TEST_F(ConfSist, SavingWritesWhatChangedAndRefreshesTheCache)
{
    // Seeds values that the edits below must visibly change: NS has to turn into SN when both
    // check boxes are toggled, and XX is a sale code that the empty list cannot offer.
    loja.db.execute(QStringLiteral("UPDATE CatConfig SET leai = '000000', ImprNFServ = 'NS', CodVendaPadrão = 'XX', NFCOFINS = 3, NFPIS = 0.65, NFCSLL = 1, NFIRRF = 1.5, NFNumeroInicial = 12"));
    const auto antes = tabelaInteira(loja.db, QStringLiteral("CatConfig"));
    abre();
    vaiPara("VNFEjetarAntes");
    digita(QStringLiteral("03"));
    vaiPara("OrcaEjetarAntes");
    digita(QStringLiteral("05"));
    vaiPara("TxtPIS");
    digita(QStringLiteral("1.5"));
    vaiPara("ChkImpServ");
    tecla(Qt::Key_Space);
    vaiPara("ChkIRRF");
    tecla(Qt::Key_Space);
    vaiPara("Text4");
    filho<QLineEdit>("Text4")->selectAll();
    tecla(Qt::Key_Delete);
    // Text4 is still empty and still has the focus here, so the save itself must end with the
    // default name in the row, without the user moving to another box first.
    w->MenVolta()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->result(), QDialog::Accepted);

    auto depois = tabelaInteira(loja.db, QStringLiteral("CatConfig"));
    ASSERT_EQ(depois.size(), 1u);
    // Starts from the full earlier row and replaces just the five expected columns, so a save that
    // touches another column fails the comparison.
    auto esperado = antes;
    // Pair by pair: 03 from the sale box, 05 from the quotation box, and the last 00 kept from the
    // old text.
    esperado[0][QStringLiteral("leai")] = data::Value(QStringLiteral("030500")).debugText();
    esperado[0][QStringLiteral("NFPIS")] = data::Value(1.5).debugText();
    esperado[0][QStringLiteral("ImprNFServ")] = data::Value(QStringLiteral("SN")).debugText();
    esperado[0][QStringLiteral("mNF4")] = data::Value(QStringLiteral("TORVI Modelo 3")).debugText();
    // No control was touched for this one: XX matches no entry of the empty list, so a single
    // blank is stored in its place.
    esperado[0][QStringLiteral("CodVendaPadrão")] = data::Value(QStringLiteral(" ")).debugText();
    EXPECT_EQ(depois, esperado) << diferencas(esperado, depois);
    const app::ConfigCache& c = app::estado().config;
    // The cache holds the pairs unpacked as numbers, so 03 and 05 are read back as 3 and 5.
    EXPECT_EQ(c.LinhasAntesVNF, 3);
    EXPECT_EQ(c.LinhasAntesOrca, 5);
    EXPECT_DOUBLE_EQ(c.NFPIS, 1.5);
    EXPECT_EQ(c.ImprNFServ, QStringLiteral("SN"));
    EXPECT_EQ(c.CodVendaPadrão, QStringLiteral(" "));
}

TEST_F(ConfSist, ABoxTheRowCannotTakeKeepsTheWindowOpenAndWritesNothing)
{
    const auto antes = tabelaInteira(loja.db, QStringLiteral("CatConfig"));
    // This is a copy, not a reference, so the comparison at the end can detect a change made to
    // the live cache.
    const app::ConfigCache cache = app::estado().config;
    Script script;
    abre();
    vaiPara("inicial");
    digita(QStringLiteral("12a"));
    // A second, valid change is made on purpose. It must not reach the row either: the save is all
    // or nothing. Leaving the bad number raises no message here; it is refused at the save, which
    // then brings the focus back to it.
    vaiPara("Qtde");
    tecla(Qt::Key_Down);
    script.answer(ui::Answer::Ok);
    w->MenVolta()->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages()[0].text.contains(QStringLiteral("Número Inicial da N.F.")));
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("inicial"));
    EXPECT_EQ(tabelaInteira(loja.db, QStringLiteral("CatConfig")), antes);
    EXPECT_EQ(app::estado().config, cache);
}

// The window opens on 100; meanwhile another workstation may store another
// number and the user may type one. The counter never goes back over an
// advance made elsewhere, and a number typed that is not stored is told to
// the user with the number that stays; the other settings are stored and the
// window closes either way.
TEST_F(ConfSist, AnInvoiceCounterAdvancedElsewhereIsKeptAndTheUserIsTold)
{
    struct Caso {
        const char* nome;
        const char* outra;      // stored by the other workstation, or nullptr
        const char* digitado;   // typed in the window, or nullptr
        double fica;
        bool avisa;
    };
    const Caso casos[] = {
        {"avanço da outra estação, número intocado", "500", nullptr, 500, false},
        {"número digitado abaixo do avanço", "500", "200", 500, true},
        {"número digitado acima do avanço", "500", "600", 600, false},
        {"ninguém mais mexeu: o digitado vale", nullptr, "90", 90, false},
    };
    // The peer plays the other workstation on the same database, opened shared so that both can
    // write. It stays open through all the cases and has to answer ok to each command.
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts back what the previous case changed. With cProdutoRepetido at 0, the Down key in
        // Repete is a real change, which shows that the other settings are stored whatever happens
        // to the counter.
        loja.db.execute(QStringLiteral("UPDATE CatConfig SET NFNumeroInicial = 100, cProdutoRepetido = 0, mNF2 = 'M2'"));
        Script script;
        script.acknowledgeOkBoxes();
        abre();
        // The window must have loaded 100 before the peer writes; if the order were turned round,
        // it would open on 500 and there would be no conflict to test.
        ASSERT_EQ(texto("inicial"), QStringLiteral("100"));
        if (c.outra) {
            ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatConfig SET NFNumeroInicial = %1, mNF2 = 'Outro'")
                                     .arg(QString::fromUtf8(c.outra))),
                      "ok");
        }
        vaiPara("Repete");
        tecla(Qt::Key_Down);
        if (c.digitado) {
            vaiPara("inicial");
            digita(QString::fromUtf8(c.digitado));
        }
        w->MenVolta()->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->result(), QDialog::Accepted);
        // What counts is whether the row moved since the window opened, not just which number is
        // larger. With 500 stored elsewhere, 200 is dropped and 600 is taken; with the row still
        // at 100, 90 is taken although it goes back.
        EXPECT_EQ(campo("NFNumeroInicial"), data::Value(c.fica).debugText());
        EXPECT_EQ(campo("cProdutoRepetido"), data::Value(true).debugText());
        // The window never edited this model name, so the peer's text has to survive the save.
        EXPECT_EQ(campo("mNF2"), data::Value(QString::fromUtf8(c.outra ? "Outro" : "M2")).debugText());
        if (!c.avisa) {
            EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messageTexts()[0],
                  QStringLiteral("O Número Inicial da N.F. digitado (200) não foi gravado: enquanto esta janela estava "
                                 "aberta, outro computador passou a numeração das notas fiscais para 500, e a numeração "
                                 "não pode voltar atrás. As demais configurações foram gravadas."));
        EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(script.messages()[0].caption, QStringLiteral("Quelvo & Riradirozod"));
    }
}

} // namespace

namespace {

// Esc and a close by the window manager leave as "&Volta" does: the
// settings chosen are stored, in the table and in this process's cache,
// and the window closes; a box the save refuses keeps it open.
TEST_F(ConfSist, EscAndTheCloseBoxSaveAsVoltaDoes)
{
    struct Caso {
        const char* saida;
        std::function<void(admin::FrmConfSist&)> sai;
    };
    const Caso casos[] = {
        {"Esc", [](admin::FrmConfSist&) { tecla(Qt::Key_Escape); }},
        {"fechamento", [](admin::FrmConfSist& j) { j.close(); }},
    };
    Script script;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.saida);
        loja.db.execute(QStringLiteral("UPDATE CatConfig SET EstoqueNegativoV = 0, ItemNDisponivelV = 0, NFNumeroInicial = 12"));
        // The UPDATE above goes round the cache, and the first pass leaves both flags true.
        // Without this reset the second pass could succeed on old values.
        app::estado().config.EstoqueNegativoV = app::estado().config.ItemNDisponivelV = false;
        abre();
        filho<QComboBox>("EstoqueV")->setCurrentText(QStringLiteral("Aceita Negativo"));
        filho<QComboBox>("ItemEstV")->setCurrentText(QStringLiteral("Aceita item Não Disponível"));
        vaiPara("inicial");
        // The number is still being edited when the window is left, so this also checks that a box
        // not yet left is saved.
        digita(QStringLiteral("999"));
        c.sai(*w);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(campo("EstoqueNegativoV"), data::Value(true).debugText());
        EXPECT_EQ(campo("ItemNDisponivelV"), data::Value(true).debugText());
        EXPECT_EQ(campo("NFNumeroInicial"), data::Value(999).debugText());
        EXPECT_TRUE(app::estado().config.EstoqueNegativoV);
        EXPECT_TRUE(app::estado().config.ItemNDisponivelV);
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u'\n').toStdString();
    }

    // A rate the save refuses: the reason shown, the window left open on
    // it, nothing stored.
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.saida) + ", alíquota recusada");
        Script recusa;
        recusa.acknowledgeOkBoxes();
        // Taken after the passes above stored their values, so choosing the list's other entry
        // below is a real change, one that the refused rate must hold back too.
        const auto antes = tabelaInteira(loja.db, QStringLiteral("CatConfig"));
        abre();
        filho<QComboBox>("EstoqueV")->setCurrentText(QStringLiteral("Não aceita Negativo"));
        // setText goes past the key handling that rules typed input, so the malformed rate stands
        // in the box when the save reads it.
        filho<QLineEdit>("TxtPIS")->setText(QStringLiteral("1,,5"));
        c.sai(*w);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(recusa.messages().empty());
        EXPECT_EQ(tabelaInteira(loja.db, QStringLiteral("CatConfig")), antes);
    }
}

TEST_F(ConfSist, VoltaWithoutChangesWritesNoField)
{
    loja.db.execute(QStringLiteral("UPDATE CatConfig SET NFCOFINS = 3, NFPIS = 0.65, NFCSLL = 1, NFIRRF = 1.5, NFNumeroInicial = 12"));

    // "&Volta" with nothing changed: what another workstation stored
    // meanwhile survives, since no field it changed is written.
    abre();
    // Written after the window loaded the row, so its boxes still hold the old values, such as
    // 0.65 for PIS; a save that wrote every box would put them back.
    loja.db.execute(QStringLiteral("UPDATE CatConfig SET mNF3 = 'Outro', VNFColunas = '80', NFPIS = 2"));
    w->MenVolta()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(campo("mNF3"), data::Value(QStringLiteral("Outro")).debugText());
    EXPECT_EQ(campo("VNFColunas"), data::Value(QStringLiteral("80")).debugText());
    EXPECT_EQ(campo("NFPIS"), data::Value(2.0).debugText());
    // The cache must hold 2, which the window never showed: it follows the stored row, even when
    // the save has no field to write.
    EXPECT_DOUBLE_EQ(app::estado().config.NFPIS, 2.0);
}

} // namespace
