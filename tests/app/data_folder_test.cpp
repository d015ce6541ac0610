/*
 * Checks how a start of the program settles the folder its data lives in, and which small text
 * files it writes on the way. OSTRASYS.INI in the system folder names the folder shared by the
 * product line, and INTEGRA.TXT in the program folder keeps this program's answer about sharing
 * it. A test lays down the files an earlier start would have left, calls Carrega_PastaDados, then
 * compares file bytes and CaminhoDados in the shared state. Where a test starts the program again,
 * resetEstado comes in between, so that the result has to come from the files.
 */
#include "app_fixture.h"

#include "app/FrmAvisoIntegra.h"
#include "app/data_folder.h"
#include "platform/ui/testing.h"

#include <QPushButton>

using app::LoadOutcome;

namespace {

// A handler for the integration window that presses one of its buttons.
ui::testing::Script::ModalHandler press(const char* button)
{
    // The handler keeps only the pointer, so the name must outlive it; the callers pass string
    // literals. The dialog must hold a button of that object name, since the result of findChild
    // is used at once.
    return [button](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("FrmAvisoIntegra"));
        d.findChild<QPushButton*>(QString::fromUtf8(button))->click();
    };
}

} // namespace

class DataFolder : public AppFolders {
protected:
    // Both folder helpers end in a separator because CaminhoDados and the line in OSTRASYS.INI are
    // compared as text, not as paths.
    QString ownData() const { return QDir(home()).filePath(QStringLiteral("dados")) + QDir::separator(); }
    QString elsewhere() const { return folder_.file(QStringLiteral("linha")) + QDir::separator(); }
    // Stands for another program of the line: its folder exists and OSTRASYS.INI names it. The
    // folder must really be there, since a named folder that is missing gets replaced by the
    // program's own.
    void productLineInstalled()
    {
        QDir().mkpath(elsewhere());
        write(inSystem(QStringLiteral("OSTRASYS.INI")), elsewhere().toUtf8() + "\r\n");
    }
};

TEST_F(DataFolder, FirstStartWhereNoOtherProgramOfTheLineIsInstalled)
{
    ui::testing::Script script;   // no question may come
    ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
    EXPECT_EQ(bytes(inSystem(QStringLiteral("OSTRASYS.INI"))), ownData().toUtf8() + "\r\n");
    EXPECT_EQ(bytes(inHome(QStringLiteral("INTEGRA.TXT"))), QByteArray("NALONE\r\n"));
    EXPECT_EQ(bytes(inHome(QStringLiteral("QUELVO.INI"))), QByteArray("[NF]\r\nICMSSobreFreteSeguroDespesas=S\r\n"));
    EXPECT_TRUE(QDir(ownData()).exists());
    EXPECT_EQ(app::estado().CaminhoDados, ownData());
    EXPECT_TRUE(app::estado().CaminhoDados.endsWith(QDir::separator()));
    // The system reports the working directory with symbolic links resolved, so the expected path
    // is made canonical before the comparison.
    EXPECT_EQ(QDir::currentPath() + QDir::separator(), QDir(ownData()).canonicalPath() + QDir::separator());
    EXPECT_GT(app::estado().LarguraTela, 0);
    EXPECT_TRUE(script.finished());

    // The next start asks nothing and finds the same folder.
    app::resetEstado();
    ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
    EXPECT_EQ(app::estado().CaminhoDados, ownData());
    // A second NALONE line here would mean that the start had appended its mark again.
    EXPECT_EQ(bytes(inHome(QStringLiteral("INTEGRA.TXT"))), QByteArray("NALONE\r\n"));
}

TEST_F(DataFolder, TheOwnDataFolderMayExistAlready)
{
    QDir().mkpath(ownData());
    ui::testing::Script script;
    ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
    EXPECT_EQ(app::estado().CaminhoDados, ownData());
}

TEST_F(DataFolder, TheIntegrationQuestion)
{
    // One answer to the question: the button pressed, how the start ends, the bytes then read from
    // INTEGRA.TXT, and whether the data goes to the line's folder or stays in the program's.
    struct Case {
        const char* button;
        LoadOutcome outcome;
        QByteArray integra;
        bool sharesTheLine;
    };
    const Case cases[] = {
        {"Command1", LoadOutcome::Continue, "S\r\n", true},
        {"Command2", LoadOutcome::Continue, "N\r\n", false},
        {"Command3", LoadOutcome::Cancelled, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // An answer left by the row before would keep the question from being asked, and this
        // row's handler would stay unused.
        QFile::remove(inHome(QStringLiteral("INTEGRA.TXT")));
        QFile::remove(inHome(QStringLiteral("QUELVO.INI")));
        app::resetEstado();
        productLineInstalled();
        ui::testing::Script script;
        script.modal(press(c.button));
        ASSERT_EQ(app::Carrega_PastaDados(), c.outcome);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(bytes(inHome(QStringLiteral("INTEGRA.TXT"))), c.integra);
        // Cancelling ends the start before QUELVO.INI is made, and there is no settled folder left
        // to check.
        if (c.outcome == LoadOutcome::Cancelled) {
            EXPECT_FALSE(QFile::exists(inHome(QStringLiteral("QUELVO.INI"))));
            continue;
        }
        EXPECT_EQ(app::estado().CaminhoDados,
                  c.sharesTheLine ? elsewhere() : home() + QDir::separator());
        // Asked once: the next start keeps the answer.
        app::resetEstado();
        ui::testing::Script again;
        ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
        EXPECT_EQ(app::estado().CaminhoDados, c.sharesTheLine ? elsewhere() : home() + QDir::separator());
    }
}

TEST_F(DataFolder, OnlyAnExactNKeepsTheDataInTheProgramFolder)
{
    productLineInstalled();
    // Blanks round the N are dropped, so " N " picks the program folder. A small n does not count,
    // nor does an N on the second line after NALONE; both leave the data in the line's folder.
    for (const auto& [line, inProgram] : {std::pair<QByteArray, bool>{" N \r\n", true}, {"n\r\n", false},
                                          {"NALONE\r\nN\r\n", false}}) {
        write(inHome(QStringLiteral("INTEGRA.TXT")), line);
        app::resetEstado();
        ui::testing::Script script;
        ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
        EXPECT_EQ(app::estado().CaminhoDados, inProgram ? home() + QDir::separator() : elsewhere()) << line.constData();
    }
}

TEST_F(DataFolder, AnNAnswerRulesEvenWhenOstrasysIsMade)
{
    // There is no OSTRASYS.INI yet, so the start makes one and appends NALONE below the answer.
    // The N line stays first and still decides.
    write(inHome(QStringLiteral("INTEGRA.TXT")), "N\r\n");
    ui::testing::Script script;
    ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
    EXPECT_EQ(bytes(inHome(QStringLiteral("INTEGRA.TXT"))), QByteArray("N\r\nNALONE\r\n"));
    EXPECT_EQ(app::estado().CaminhoDados, home() + QDir::separator());
}

TEST_F(DataFolder, AMissingDataFolderIsReplacedByTheOwnOne)
{
    // OSTRASYS.INI is replaced as a whole, second line included, while INTEGRA.TXT is appended to
    // and keeps its S ahead of NALONE.
    write(inSystem(QStringLiteral("OSTRASYS.INI")), "/nao/existe/dados/\r\nsegunda linha\r\n");
    write(inHome(QStringLiteral("INTEGRA.TXT")), "S\r\n");
    QDir().mkpath(ownData());   // its existence is no failure
    ui::testing::Script script;
    ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
    EXPECT_EQ(bytes(inSystem(QStringLiteral("OSTRASYS.INI"))), ownData().toUtf8() + "\r\n");
    EXPECT_EQ(bytes(inHome(QStringLiteral("INTEGRA.TXT"))), QByteArray("S\r\nNALONE\r\n"));
    EXPECT_EQ(app::estado().CaminhoDados, ownData());
}

TEST_F(DataFolder, AnExistingQuelvoIniIsLeftAlone)
{
    // N is the opposite of the S that a first start writes, so an overwrite would show in the
    // bytes.
    write(inHome(QStringLiteral("QUELVO.INI")), "[NF]\r\nICMSSobreFreteSeguroDespesas=N\r\n");
    ui::testing::Script script;
    ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
    EXPECT_EQ(bytes(inHome(QStringLiteral("QUELVO.INI"))), QByteArray("[NF]\r\nICMSSobreFreteSeguroDespesas=N\r\n"));
}

TEST_F(DataFolder, AMissingSystemFolderIsMade)
{
    // The start has to create this folder again before it can write OSTRASYS.INI into it.
    QDir(system()).removeRecursively();
    ui::testing::Script script;
    ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
    EXPECT_EQ(bytes(inSystem(QStringLiteral("OSTRASYS.INI"))), ownData().toUtf8() + "\r\n");
}

// The folder read from the files as they stand is the one the start
// settles when it has nothing to make or ask, and reading it writes
// nothing; where the start would make or ask something, there is none.
TEST_F(DataFolder, TheFolderTheFilesNameIsReadWithoutWritingAnything)
{
    struct Case {
        const char* what;
        QByteArray ostrasys;   // empty: no OSTRASYS.INI
        QByteArray integra;    // empty: no INTEGRA.TXT
        // False where the start would have to make OSTRASYS.INI or ask the question; the path read
        // must then be empty.
        bool named;
    };
    const QByteArray linha = elsewhere().toUtf8() + "\r\n";
    const Case cases[] = {
        {"first start", "", "", false},
        {"integration not answered", linha, "", false},
        {"the line's folder", linha, "S\r\n", true},
        {"alone", linha, "NALONE\r\n", true},
        {"the program's folder", linha, " N \r\n", true},
        {"a relative folder", "linha/\r\n", "S\r\n", true},
    };
    QDir().mkpath(elsewhere());
    QDir().mkpath(folder_.file(QStringLiteral("linha")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(inSystem(QStringLiteral("OSTRASYS.INI")));
        QFile::remove(inHome(QStringLiteral("INTEGRA.TXT")));
        // Removed as well, so that finding it after the reading can only mean that the reading
        // wrote it.
        QFile::remove(inHome(QStringLiteral("QUELVO.INI")));
        if (!c.ostrasys.isEmpty())
            write(inSystem(QStringLiteral("OSTRASYS.INI")), c.ostrasys);
        if (!c.integra.isEmpty())
            write(inHome(QStringLiteral("INTEGRA.TXT")), c.integra);
        const QString inicio = QDir::currentPath();
        // The relative row "linha/" resolves only from here, where the folder linha was made. The
        // start changes the working directory itself, so each round puts the earlier one back.
        QDir::setCurrent(folder_.path());
        // Read before the start runs, because the start may write files of its own and would hide
        // a write made by the reading.
        const QString gravada = app::pastaDadosGravada();
        EXPECT_FALSE(QFile::exists(inHome(QStringLiteral("QUELVO.INI"))));
        EXPECT_EQ(QFile::exists(inSystem(QStringLiteral("OSTRASYS.INI"))), !c.ostrasys.isEmpty());
        EXPECT_EQ(QFile::exists(inHome(QStringLiteral("INTEGRA.TXT"))), !c.integra.isEmpty());
        if (!c.named) {
            EXPECT_TRUE(gravada.isEmpty()) << gravada.toStdString();
            QDir::setCurrent(inicio);
            continue;
        }
        app::resetEstado();
        ui::testing::Script script;
        ASSERT_EQ(app::Carrega_PastaDados(), LoadOutcome::Continue);
        EXPECT_EQ(gravada, app::estado().CaminhoDados);
        QDir::setCurrent(inicio);
    }
}
