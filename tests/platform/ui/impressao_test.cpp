// The print run every window goes through: the hourglass, the message when
// there is no printer or the printer fails, and no document left half sent.

#include "platform/data/error.h"
#include "platform/print/printer.h"
#include "platform/ui/impressao.h"
#include "platform/ui/testing.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using print::Device;
using print::Printer;
using print::RecordedDocument;
using ui::testing::Script;

const QString Titulo = QStringLiteral("Quelvo & Riradirozod");
const QString SemImpressora = QStringLiteral("Não existe impressora instalada !");

// The override cursor belongs to the whole application and is null when none is set, so the
// pointer is tested before its shape is read.
bool ampulhetaNoPrograma()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Reads the window's own cursor, which an override cursor leaves unchanged. That lets the tests
// tell the two places for the hourglass apart.
bool ampulhetaNaJanela(const QWidget& janela) { return janela.cursor().shape() == Qt::WaitCursor; }

// Leaves the document open on purpose: the caller goes on to end it, or fails while it is still
// unfinished.
void escreveUmaPagina(Printer& p)
{
    p.setScaleMode(print::ScaleMode::Characters);
    p.printLine(QStringLiteral("Relatório de Códigos de Venda"));
}

// The hourglass exists only while the callback runs, so its state is copied out from inside and
// checked afterwards against the table. Each case then checks that both cursors are back as they
// were and that the page was printed without a message.
TEST(ImpressaoDaJanela, PrintsUnderTheHourglassAndGivesThePointerBack)
{
    QWidget janela;
    struct Caso {
        const char* nome;
        ui::ComoImprimir como;
        bool ampulhetaDoPrograma;  // during the run
        bool ampulhetaDaJanela;
    };
    // Fields left out take their defaults. With no window the hourglass goes over the program,
    // with one it goes over that window alone, and a false third field shows none.
    const Caso casos[] = {
        {"over the program", {Titulo}, true, false},
        {"over the window", {Titulo, &janela}, false, true},
        {"pointer left alone", {Titulo, &janela, false}, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Shared with the recording device, so the test can still read what was printed once the
        // run is over.
        auto gravacao = std::make_shared<print::Recording>();
        Printer impressora({Device::recorder(gravacao)});
        // No answer is queued here, since a good run must not ask the user anything.
        Script script;
        bool programa = false, daJanela = false;
        const bool impressa = ui::imprime(
            impressora,
            [&] {
                programa = ampulhetaNoPrograma();
                daJanela = ampulhetaNaJanela(janela);
                escreveUmaPagina(impressora);
                impressora.endDoc();
            },
            c.como);
        EXPECT_TRUE(impressa);
        EXPECT_EQ(programa, c.ampulhetaDoPrograma);
        EXPECT_EQ(daJanela, c.ampulhetaDaJanela);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(ampulhetaNaJanela(janela));
        EXPECT_TRUE(script.messages().empty());
        // Stops the test when the count is wrong, because the next line reads the first element.
        ASSERT_EQ(gravacao->ended().size(), 1u);
        EXPECT_EQ(gravacao->ended()[0]->pages.at(0).grid().value(0), QStringLiteral("Relatório de Códigos de Venda"));
    }
}

// With an empty device list the run is refused before the callback is called, so its flag stays
// false. One message is shown, and no hourglass may be left on the program or the window.
TEST(ImpressaoDaJanela, WithNoPrinterSaysSoAndRunsNothing)
{
    QWidget janela;
    Printer impressora(std::vector<Device>{});
    Script script;
    script.answer(ui::Answer::Ok);
    bool correu = false;
    EXPECT_FALSE(ui::imprime(impressora, [&] { correu = true; }, {Titulo, &janela}));
    EXPECT_FALSE(correu);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, SemImpressora);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
    EXPECT_EQ(script.messages()[0].buttons, ui::MsgButtons::Ok);
    EXPECT_EQ(script.messages()[0].caption, Titulo);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(ampulhetaNaJanela(janela));
}

// A printer that fails midway: the document it was given is dropped and the
// user is told there is no printer to use.
TEST(ImpressaoDaJanela, APrinterFailureDropsTheDocumentAndSaysSo)
{
    // The recording printer refused after the first page.
    {
        auto gravacao = std::make_shared<print::Recording>();
        Printer impressora({Device::recorder(gravacao)});
        Script script;
        script.answer(ui::Answer::Ok);
        const bool impressa = ui::imprime(impressora, [&] {
            escreveUmaPagina(impressora);
            // Moves past the first page, so the failure comes when part of the document has
            // already been produced.
            impressora.newPage();
            // Raised from within the callback, the printer error is turned into the message and a
            // false result; it does not reach the test.
            print::raise(print::err::PrinterError, QStringLiteral("a impressora não responde"));
        }, {Titulo});
        EXPECT_FALSE(impressa);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(script.messageTexts(), QStringList{SemImpressora});
        EXPECT_EQ(script.messages().at(0).icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(script.messages().at(0).caption, Titulo);
        EXPECT_FALSE(impressora.printing());
        // A dropped document stays in the recording, marked as killed, but is not among the ended
        // ones. Both are checked, so a half-printed document cannot pass for a finished one.
        ASSERT_EQ(gravacao->documents.size(), 1u);
        EXPECT_EQ(gravacao->documents[0].state, RecordedDocument::State::Killed);
        EXPECT_TRUE(gravacao->ended().empty());
    }
    // The PDF printer whose folder cannot be made: no file is left behind.
    {
        testing_support::TempFolder pasta;
        // A plain file takes the place of the parent folder, so making "arquivo/PDF" beneath it
        // must fail.
        const QString bloqueio = pasta.file(QStringLiteral("arquivo"));
        QFile f(bloqueio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        Printer impressora({Device::pdf(bloqueio + QStringLiteral("/PDF"))});
        Script script;
        script.answer(ui::Answer::Ok);
        EXPECT_FALSE(ui::imprime(impressora, [&] {
            escreveUmaPagina(impressora);
            impressora.endDoc();
        }, {Titulo}));
        EXPECT_EQ(script.messageTexts(), QStringList{SemImpressora});
        EXPECT_FALSE(impressora.printing());
        // Only the blocking file may remain; a folder or partial PDF left behind would show up in
        // this list.
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("arquivo")});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Only printer errors become a message. Anything else passes through to the caller, but the
// clean-up is the same: the document is killed and the hourglass taken off.
TEST(ImpressaoDaJanela, AnyOtherFailureDropsTheDocumentAndGoesToTheCaller)
{
    QWidget janela;
    struct Caso {
        const char* nome;
        std::function<void()> falha;
    };
    const Caso casos[] = {
        {"a database error", [] { data::raise(data::err::NoCurrentRecord); }},
        {"any other exception", [] { throw std::runtime_error("falhou"); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto gravacao = std::make_shared<print::Recording>();
        Printer impressora({Device::recorder(gravacao)});
        Script script;
        // Starts as true so that the check below fails unless the catch block has really run and
        // read the cursor.
        bool ampulhetaAoSair = true;
        try {
            ui::imprime(impressora, [&] {
                escreveUmaPagina(impressora);
                c.falha();
            }, {Titulo, &janela});
            ADD_FAILURE() << "the failure did not reach the caller";
        } catch (...) {
            // Read as soon as the exception arrives, which shows that the cursor was given back on
            // the way out and not by some later step.
            ampulhetaAoSair = ampulhetaNaJanela(janela);
        }
        EXPECT_FALSE(ampulhetaAoSair);
        EXPECT_TRUE(script.messages().empty());
        EXPECT_FALSE(impressora.printing());
        ASSERT_EQ(gravacao->documents.size(), 1u);
        EXPECT_EQ(gravacao->documents[0].state, RecordedDocument::State::Killed);
    }
}

// The PDF printer's folder is in the data folder, which other programs may
// write to: a link there, to a folder or to nothing, is not printed through.
// The user is told why, in plain words, and the next print goes once the
// link is gone.
TEST(ImpressaoDaJanela, APdfFolderThatIsALinkIsRefusedWithItsReason)
{
    testing_support::TempFolder pasta;
    testing_support::OutsideFolder fora(pasta.file(QStringLiteral("outro")));
    const QString pdf = pasta.file(QStringLiteral("PDF"));
    // The first target is a folder that exists, the second a name with nothing behind it. A check
    // that followed the link would find the second one missing and might take the path as free.
    for (const QString& alvo : {fora.path(), pasta.file(QStringLiteral("nada"))}) {
        SCOPED_TRACE(alvo.toStdString());
        ASSERT_TRUE(testing_support::makeLink(alvo, pdf));
        QWidget janela;
        Printer impressora({Device::pdf(pdf)});
        Script script;
        script.answer(ui::Answer::Ok);
        EXPECT_FALSE(ui::imprime(impressora, [&] {
            escreveUmaPagina(impressora);
            impressora.endDoc();
        }, {Titulo, &janela}));
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text,
                  QStringLiteral("A pasta %1 é um link para outro lugar: por segurança, o PDF não é gravado através "
                                 "dele. Apague o link e a pasta será criada na próxima impressão.")
                      .arg(QDir::toNativeSeparators(pdf)));
        EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
        EXPECT_FALSE(impressora.printing());
        EXPECT_TRUE(fora.untouched());
        // Making the folder through the dangling link would have created this target.
        EXPECT_FALSE(QFile::exists(pasta.file(QStringLiteral("nada"))));
        // Clears the name for the next round's link and, after the last round, for the real folder
        // made below.
        QFile::remove(pdf);
    }
    // A link of a document's own name, pointing where no file is yet, is
    // not written through either: the document takes another name.
    QDir().mkpath(pdf);
    // Taken once, so the three names follow one another. A document's name holds the time to the
    // second, and the print may start a little after the links are made, so this second and the
    // next two are all occupied. Starting at 10:00:59, the names end in 100059, 100100 and 100101.
    const QDateTime agora = QDateTime::currentDateTime();
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(testing_support::makeLink(
            fora.file(QStringLiteral("novo%1.pdf").arg(n)),
            QDir(pdf).filePath(QStringLiteral("impressao-%1.pdf")
                                   .arg(agora.addSecs(n).toString(QStringLiteral("yyyyMMdd-HHmmss"))))));
    Printer impressora({Device::pdf(pdf)});
    Script script;
    // No title or window is given here: the third argument can be left out.
    EXPECT_TRUE(ui::imprime(impressora, [&] {
        escreveUmaPagina(impressora);
        impressora.endDoc();
    }));
    EXPECT_TRUE(script.messages().empty());
    // Qt's isFile() is also true for a link to a file, so the link test is needed to show that a
    // real file was written.
    EXPECT_TRUE(QFileInfo(impressora.lastFile()).isFile() && !QFileInfo(impressora.lastFile()).isSymLink());
    // Writing through one of the links would have created a "novo" file in the outside folder.
    EXPECT_TRUE(fora.untouched());
}

} // namespace
