#include "app_fixture.h"

#include "app/base_antecipada.h"
#include "app/data_folder.h"
#include "app/sobras.h"
#include "app/startup.h"
#include "db/catalogue.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/file_lock.h"
#include "platform/data/recordset.h"
#include "platform/data/file/file_ops.h"
#include "platform/os/entries.h"
#include "platform/ui/testing.h"
#include "support/damaged_pages.h"
#include "support/lone_locks.h"
#include "support/outside_folder.h"
#include "support/peer.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <sys/stat.h>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The main window as the start-up sequence sees it, recording every call.
struct FakeWindow : app::JanelaInicial {
    QString text = QStringLiteral("antes");
    QStringList calls;
    QStringList messages;
    QStringList loginsAndMessages;   // in the order they came
    bool loginOk = true;
    bool allowed = true;
    std::function<void()> onIniciaDatas;
    QStringList texts;   // every text of the progress box, in order
    std::function<void()> onPausa;

    void mostraPainelInicial() override { calls << QStringLiteral("painel"); }
    QString textoCarregando() const override { return text; }
    void setTextoCarregando(const QString& t) override
    {
        text = t;
        texts << t;
    }
    void setOcupado(bool b) override { calls << (b ? QStringLiteral("ocupado") : QStringLiteral("livre")); }
    void bipe() override { calls << QStringLiteral("bipe"); }
    void pausa(int ms) override
    {
        if (ms > 0)
            calls << QStringLiteral("pausa %1").arg(ms);
        if (onPausa)
            onPausa();
    }
    bool TelaLogin() override
    {
        calls << QStringLiteral("login");
        loginsAndMessages << QStringLiteral("login");
        if (loginOk) {
            app::estado().CodUsuario = 1;
            app::estado().NomeUsuario = QStringLiteral("ANA");
        }
        return loginOk;
    }
    void IniciaDatas() override
    {
        calls << QStringLiteral("IniciaDatas");
        if (onIniciaDatas)
            onIniciaDatas();
    }
    void Carrega_Config() override { calls << QStringLiteral("Carrega_Config"); }
    void mostraDica() override { calls << QStringLiteral("dica"); }
    void AbreLinhaProdutos() override { calls << QStringLiteral("linha"); }
    void mostraOutrosTitulos() override { calls << QStringLiteral("outros"); }
    void desligaTimer() override { calls << QStringLiteral("timer"); }
    bool temPermissaoSistema() override
    {
        calls << QStringLiteral("direito1");
        return allowed;
    }
    void preparaVenda() override { calls << QStringLiteral("venda"); }
    void restauraBackup(const QString& origem) override { calls << QStringLiteral("restaura ") + origem; }
    void encerra() override { calls << QStringLiteral("encerra"); }
    void mensagem(const QString& t, bool) override
    {
        messages << t;
        loginsAndMessages << t;
    }

    // The lines of the progress box, oldest first.
    QStringList lines() const
    {
        QStringList out = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        std::reverse(out.begin(), out.end());
        return out;
    }
};

} // namespace

class Startup : public AppFolders {
protected:
    Startup()
    {
        dataFolder = folder_.file(QStringLiteral("dados")) + QDir::separator();
        QDir().mkpath(dataFolder);
        app::estado().CaminhoDados = dataFolder;
    }
    QString file(const char* name) const { return QDir(dataFolder).filePath(QString::fromUtf8(name)); }
    void run(const QDate& day) { app::SequenciaInicial(window, day); }
    // A data folder made anew by a first start, then 3,000 sales.
    void startedShopWithSales()
    {
        testing_support::emptyFolder(dataFolder);
        window = FakeWindow();
        run(today);
        data::Database db = data::Database::open(file("DRAVIK.MDB"));
        data::Transaction t(db);
        for (int i = 1; i <= 3000; ++i)
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (?)"), {i});
        t.commit();
    }
    QString dataFolder;
    FakeWindow window;
    const QDate today{2024, 3, 5};
};

TEST_F(Startup, FirstStartInAnEmptyDataFolder)
{
    run(today);
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
    const QStringList lines = window.lines();
    ASSERT_GE(lines.size(), 70);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"- Verificando Base de Dados ...", "- Criando Base de Dados DRAVIK.MDB ...",
                                            "DRAVIK.MDB criado com sucesso !"}));
    EXPECT_EQ(lines[3], QStringLiteral("- Checando Tabela CatConfig ..."));
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{"Tabela CatRel60Mestre OK !", "Base de Dados OK !", "Quelvo & Riradirozod pronto para uso !"}));
    EXPECT_TRUE(window.text.startsWith(QStringLiteral(
        "Quelvo & Riradirozod pronto para uso !\r\n\r\nBase de Dados OK !\r\n\r\nTabela CatRel60Mestre OK !")));
    EXPECT_TRUE(window.text.contains(QStringLiteral("- Checando Tabela CatConfig ...\r\n\r\nDRAVIK.MDB criado com sucesso !\r\n"
                                                    "- Criando Base de Dados DRAVIK.MDB ...\r\n\r\n- Verificando")));

    // The steps in their order.
    QStringList order = window.calls;
    order.removeAll(QStringLiteral("bipe"));
    EXPECT_EQ(order, (QStringList{"painel", "ocupado", "login", "pausa 1000", "IniciaDatas", "Carrega_Config", "dica",
                                  "linha", "livre", "timer", "direito1", "venda"}));
    EXPECT_EQ(window.calls.count(QStringLiteral("bipe")), 1 + 33 + 1);

    // The file is there, compacted, with its configuration row.
    EXPECT_FALSE(QFileInfo::exists(file("DRAVIKBACK.MDB")));
    data::Database db = data::Database::open(file("DRAVIK.MDB"));
    // The creators' tables and the ones the upgrades make.
    EXPECT_EQ(db.tables().size(), 29 + db::upgradeTables().size());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT VersaoVendas FROM CatConfig")), data::Value("1.03"));
    EXPECT_TRUE(db.fieldExists(QStringLiteral("CatItem"), QStringLiteral("NCM")));

    EXPECT_EQ(bytes(file("DICAVEN.TXT")), QByteArray("20/03/24\r\n"));
    EXPECT_EQ(bytes(file("PRAVVEN.TXT")), QByteArray("12/03/24S\r\n"));
    EXPECT_EQ(app::estado().CodFuncVenda, 1);
    EXPECT_EQ(app::estado().NomeFuncVenda, QStringLiteral("ANA"));
}

TEST_F(Startup, LaterStartsNeitherCreateNorCompact)
{
    run(today);
    window = FakeWindow();
    run(today.addDays(1));
    EXPECT_FALSE(window.text.contains(QStringLiteral("Criando")));
    EXPECT_FALSE(window.calls.contains(QStringLiteral("dica")));
    EXPECT_FALSE(window.calls.contains(QStringLiteral("linha")));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
}

TEST_F(Startup, TheSchedulesOfTheTipsAndProductLineWindows)
{
    run(today);
    struct Case {
        QByteArray dicaven, pravven;
        bool dica, linha;
        QByteArray dicavenAfter, pravvenAfter;
    };
    const Case cases[] = {
        {"05/03/24\r\n", "05/03/24S\r\n", true, true, "20/03/24\r\n", "12/03/24S\r\n"},
        {"06/03/24\r\n", "06/03/24S\r\n", false, false, "06/03/24\r\n", "06/03/24S\r\n"},
        {"01/01/24\r\n", "01/01/24N\r\n", true, false, "20/03/24\r\n", "01/01/24N\r\n"},
        {"lixo\r\n", "  01/01/24S  \r\n", true, true, "20/03/24\r\n", "12/03/24S\r\n"},   // unreadable counts as due
        {"", "01/01/24s\r\n", true, false, "20/03/24\r\n", "01/01/24s\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dicaven.toStdString() + " / " + c.pravven.toStdString());
        write(file("DICAVEN.TXT"), c.dicaven);
        write(file("PRAVVEN.TXT"), c.pravven);
        window = FakeWindow();
        run(today);
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
        EXPECT_EQ(window.calls.contains(QStringLiteral("dica")), c.dica);
        EXPECT_EQ(window.calls.contains(QStringLiteral("linha")), c.linha);
        EXPECT_EQ(bytes(file("DICAVEN.TXT")), c.dicavenAfter);
        EXPECT_EQ(bytes(file("PRAVVEN.TXT")), c.pravvenAfter);
    }
}

// Links at the schedules' names, to nothing, to a file or to a folder
// elsewhere, under the schedule's own name or beside a due schedule in
// another case: the start writes its schedules as files of its own, and
// what the links point to keeps every byte.
TEST_F(Startup, TheSchedulesAreNeverWrittenThroughALink)
{
    run(today);
    testing_support::TempFolder alheia;
    testing_support::OutsideFolder fora{alheia.file(QStringLiteral("outro"))};
    const QString nada = alheia.file(QStringLiteral("nada"));
    struct Case {
        const char* link;
        QString target;
        bool dueBeside;
    };
    const Case cases[] = {
        {"DICAVEN.TXT", nada, false},
        {"PRAVVEN.TXT", fora.file(QStringLiteral("keep.txt")), false},
        {"pravven.txt", fora.file(QStringLiteral("VELPAR01.CFG")), true},
        {"dicaven.txt", fora.path(), true},
        {"DICAVEN.TXT", fora.path(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.target.toStdString());
        for (const char* name : {"DICAVEN.TXT", "PRAVVEN.TXT", "dicaven.txt", "pravven.txt"})
            QFile::remove(file(name));
        if (c.dueBeside) {
            write(file("DICAVEN.TXT"), "05/03/24\r\n");
            write(file("PRAVVEN.TXT"), "05/03/24S\r\n");
        }
        ASSERT_TRUE(testing_support::makeLink(c.target, file(c.link)));
        window = FakeWindow();
        run(today);
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
        EXPECT_TRUE(fora.untouched());
        EXPECT_FALSE(QFileInfo::exists(nada));
        EXPECT_TRUE(os::isRealFile(file("DICAVEN.TXT")));
        EXPECT_TRUE(os::isRealFile(file("PRAVVEN.TXT")));
        EXPECT_EQ(bytes(file("DICAVEN.TXT")), QByteArray("20/03/24\r\n"));
        EXPECT_EQ(bytes(file("PRAVVEN.TXT")), QByteArray("12/03/24S\r\n"));
    }
}

TEST_F(Startup, TheProgramEndsWithoutRightOneOrWithoutALogin)
{
    window.allowed = false;
    run(today);
    EXPECT_EQ(window.calls.mid(window.calls.indexOf(QStringLiteral("direito1"))),
              (QStringList{"direito1", "encerra", "livre"}));

    window = FakeWindow();
    window.loginOk = false;
    run(today);
    EXPECT_EQ(window.calls.mid(window.calls.indexOf(QStringLiteral("login"))), (QStringList{"login", "encerra", "livre"}));
    EXPECT_FALSE(window.calls.contains(QStringLiteral("venda")));
}

TEST_F(Startup, AnErrorOfAStepIsShownAndEndsTheProgram)
{
    window.onIniciaDatas = [] { data::raise(data::err::TableNotFound, QStringLiteral("CatLoja")); };
    run(today);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].startsWith(QStringLiteral("3078 - "))) << window.messages[0].toStdString();
    EXPECT_EQ(window.calls.mid(window.calls.indexOf(QStringLiteral("IniciaDatas"))),
              (QStringList{"IniciaDatas", "livre", "encerra"}));
}

TEST_F(Startup, AFileNotFoundShowsTheOtherTitlesAndGoesOn)
{
    window.onIniciaDatas = [] { data::raise(53, QStringLiteral("linha.exe")); };
    run(today);
    EXPECT_TRUE(window.messages.isEmpty());
    const qsizetype at = window.calls.indexOf(QStringLiteral("IniciaDatas"));
    EXPECT_EQ(window.calls.mid(at, 3), (QStringList{"IniciaDatas", "outros", "Carrega_Config"}));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
}

TEST_F(Startup, ALeftoverCompactionCopyIsNeverStartedOver)
{
    write(file("DRAVIKBACK.MDB"), "cópia");
    run(today);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains(QStringLiteral("DRAVIKBACK.MDB")));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("encerra")));
    EXPECT_FALSE(QFileInfo::exists(file("DRAVIK.MDB")));
    EXPECT_EQ(bytes(file("DRAVIKBACK.MDB")), QByteArray("cópia"));
}

// A start whose file was opened and looked over while the window was made
// shows and does what a start without it does.
TEST_F(Startup, AFileReadAheadStartsAsAnyOther)
{
    run(today);
    FakeWindow alone;
    app::SequenciaInicial(alone, today.addDays(1));
    ASSERT_TRUE(alone.messages.isEmpty()) << alone.messages.join('\n').toStdString();
    for (const QString& pasta : {dataFolder, folder_.file(QStringLiteral("outra"))}) {
        SCOPED_TRACE(pasta.toStdString());
        app::antecipaBase(pasta);
        window = FakeWindow();
        run(today.addDays(1));
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
        EXPECT_EQ(window.calls, alone.calls);
        EXPECT_EQ(window.text, alone.text);
        EXPECT_EQ(app::estado().CodFuncVenda, 1);
        // What was read ahead is taken once.
        EXPECT_FALSE(app::tomaBaseAntecipada(dataFolder).has_value());
    }
}

// A journal another user planted beside the shop's file, naming a file to
// replay with it (which the system never writes): the start tells once
// which journal and where it is kept, and goes on to the sale, read ahead
// or not; the journal is kept as it was in the backup folder.
TEST_F(Startup, APlantedJournalIsSetAsideAndTheStartGoesOn)
{
    run(today);
    ASSERT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
    QByteArray planted(512, '\0');
    planted[0] = 1;
    const QByteArray named = QFile::encodeName(file("DRAVIK.MDB"));
    quint32 sum = 0;
    for (const char c : named)
        sum += quint32(int(c));
    const auto bigEndian = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    planted += bigEndian(0x40000001u) + named + bigEndian(quint32(named.size())) + bigEndian(sum)
             + QByteArray::fromHex("d9d505f920a163d7");
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead ? "read ahead" : "opened by the start");
        write(file("DRAVIK.MDB-journal"), planted);
        window = FakeWindow();
        if (readAhead)
            app::antecipaBase(dataFolder);
        run(today);
        ASSERT_EQ(window.messages.size(), 1) << window.messages.join('\n').toStdString();
        EXPECT_TRUE(window.messages[0].contains(file("DRAVIK.MDB-journal"))) << window.messages[0].toStdString();
        EXPECT_TRUE(window.messages[0].contains(QStringLiteral("não foi reaplicado"))) << window.messages[0].toStdString();
        EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
        EXPECT_FALSE(QFileInfo::exists(file("DRAVIK.MDB-journal")));
        const QDir backup(file("backup"));
        const QStringList kept = backup.entryList({QStringLiteral("DRAVIK.MDB-journal-*")}, QDir::Files);
        ASSERT_FALSE(kept.isEmpty());
        for (const QString& k : kept)
            QFile::remove(backup.filePath(k));
    }
}

// Another user's hard link to the shop's own file: the start offers to make
// it whole again under its own name; "Sim" keeps every sale, restores no
// backup and goes on to the sale, and the other name keeps the file as it
// was. "Não" ends the start with the file as it is.
TEST_F(Startup, ASecondNameAtTheShopsFileIsMadeWholeAndEverySaleKept)
{
    const QString backup = QDir(dataFolder).filePath(QStringLiteral("backup"));
    const QString other = folder_.file(QStringLiteral("LOJA-DE-OUTRO.MDB"));
    for (const bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "Sim" : "Não");
        QFile::remove(other);
        startedShopWithSales();
        QDir().mkpath(backup);
        ASSERT_TRUE(QFile::copy(file("DRAVIK.MDB"), QDir(backup).filePath(QStringLiteral("DRAVIK.MDB"))));
        {
            data::Database db = data::Database::open(file("DRAVIK.MDB"));
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (3001)"));
        }
        ASSERT_EQ(::link(QFile::encodeName(file("DRAVIK.MDB")).constData(), QFile::encodeName(other).constData()), 0);
        QFile o(other);
        ASSERT_TRUE(o.open(QIODevice::ReadOnly));
        const QByteArray before = o.readAll();
        o.close();
        window = FakeWindow();
        ui::testing::Script script;
        script.answer(agreed ? ui::Answer::Yes : ui::Answer::No);
        run(today.addDays(1));
        ASSERT_EQ(script.messageTexts().size(), 1);
        EXPECT_TRUE(script.messageTexts()[0].contains(QStringLiteral("tem outro nome em outro lugar")))
            << script.messageTexts()[0].toStdString();
        EXPECT_FALSE(window.calls.filter(QStringLiteral("restaura")).size() > 0);
        ASSERT_TRUE(o.open(QIODevice::ReadOnly));
        EXPECT_EQ(o.readAll(), before);
        o.close();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file("DRAVIK.MDB")).constData(), &st), 0);
        if (!agreed) {
            EXPECT_EQ(st.st_nlink, 2u);
            EXPECT_TRUE(window.calls.contains(QStringLiteral("encerra")));
            EXPECT_FALSE(window.calls.contains(QStringLiteral("venda")));
            continue;
        }
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
        EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_FALSE(QFileInfo::exists(file("DRAVIK.MDB.unico")));
        data::Database db = data::Database::open(file("DRAVIK.MDB"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 3001);
        EXPECT_TRUE(db.checkIntegrity());
    }
}

// The file is read ahead only when the sequence would open it as it is:
// in place, nothing left over, not held elsewhere, not damaged.
TEST_F(Startup, TheFileIsReadAheadOnlyAsTheSequenceWouldOpenIt)
{
    run(today);
    ASSERT_TRUE(window.messages.isEmpty());
    const QString banco = file("DRAVIK.MDB");
    const QString copia = file("DRAVIK.MDB.copia");
    ASSERT_TRUE(QFile::copy(banco, copia));
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    struct Case {
        const char* what;
        std::function<void()> arrange, undo;
        bool readAhead;
    };
    const Case cases[] = {
        {"in place", [] {}, [] {}, true},
        {"missing", [&] { QFile::rename(banco, copia + "2"); }, [&] { QFile::rename(copia + "2", banco); }, false},
        {"compaction copy left over", [&] { write(file("DRAVIKBACK.MDB"), ""); },
         [&] { QFile::remove(file("DRAVIKBACK.MDB")); }, false},
        {"held alone elsewhere", [&] { ASSERT_EQ(peer.send(QStringLiteral("open %1 exclusive").arg(banco)), "ok"); },
         [&] { peer.send(QStringLiteral("close")); }, false},
        {"damaged",
         [&] {
             QFile f(banco);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const qint64 damaged = f.size() - 4096 * 2;
             f.seek(4096 * 2);
             f.write(QByteArray(damaged, char(0x33)));
         },
         [&] {
             QFile::remove(banco);
             QFile::copy(copia, banco);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        app::antecipaBase(dataFolder);
        std::optional<data::Database> lida = app::tomaBaseAntecipada(dataFolder);
        EXPECT_EQ(lida.has_value(), c.readAhead);
        lida.reset();
        c.undo();
    }
    // Another folder than the one read ahead gets nothing.
    app::antecipaBase(dataFolder);
    EXPECT_FALSE(app::tomaBaseAntecipada(folder_.file(QStringLiteral("outra"))).has_value());
    // A reading begun for another folder gives way to the one the start
    // settles.
    app::antecipaBase(folder_.file(QStringLiteral("outra")));
    app::antecipaBase(dataFolder);
    EXPECT_TRUE(app::tomaBaseAntecipada(dataFolder).has_value());
}

TEST_F(Startup, ADamagedFileIsRepairedWhileTheStartHoldsItAndTheStartGoesOn)
{
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead);
        startedShopWithSales();
        {
            QFile f(file("DRAVIK.MDB"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(f.size() - 4096 * 2);
            f.write(QByteArray(4096 * 2, char(0x33)));
        }
        window = FakeWindow();
        if (readAhead)
            app::antecipaBase(dataFolder);
        run(today.addDays(1));
        // The reports come before the login: the damage, then the rows the
        // repair could not read.
        ASSERT_EQ(window.loginsAndMessages.size(), 3);
        EXPECT_EQ(window.loginsAndMessages[0], QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar."));
        EXPECT_TRUE(window.loginsAndMessages[1].startsWith(QStringLiteral("O Banco de Dados foi reparado, mas estas linhas")));
        EXPECT_EQ(window.loginsAndMessages[2], QStringLiteral("login"));
        EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
        EXPECT_FALSE(QFileInfo::exists(file("DRAVIKBACK.MDB")));
        data::Database db = data::Database::open(file("DRAVIK.MDB"));
        EXPECT_TRUE(db.checkIntegrity());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT VersaoVendas FROM CatConfig")), data::Value("1.03"));
    }
}

// A start after one whose file was then cut short (its last pages gone,
// as an interrupted copy or a full disk leaves it) or given a header that
// counts more pages than it holds: the engine refuses to open either, yet
// the start repairs the file from what it reads of it and goes on.
TEST_F(Startup, AFileCutShortIsRepairedAtTheStartAndTheStartGoesOn)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"the last pages gone", [](QByteArray& b) { b.chop(4096 * 3); }},
        {"the header counting more pages",
         [](QByteArray& b) { b[29] = char(b[29] + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startedShopWithSales();
        {
            QFile f(file("DRAVIK.MDB"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            c.damage(bytes);
            f.resize(0);
            f.seek(0);
            f.write(bytes);
        }
        window = FakeWindow();
        run(today.addDays(1));
        ASSERT_FALSE(window.loginsAndMessages.isEmpty());
        EXPECT_EQ(window.loginsAndMessages.front(), QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar."));
        EXPECT_EQ(window.loginsAndMessages.back(), QStringLiteral("login"));
        EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
        EXPECT_FALSE(QFileInfo::exists(file("DRAVIKBACK.MDB")));
        data::Database db = data::Database::open(file("DRAVIK.MDB"));
        EXPECT_TRUE(db.checkIntegrity());
        EXPECT_GT(db.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 2000);
    }
}

// A file whose first page is damaged and whose other pages hold no row:
// nothing of it can be read. The start says so and ends; where the data folder's backup folder holds a copy,
// it offers that copy first, naming its date, and restores it when asked.
TEST_F(Startup, AFileThatCannotBeReadAtAllOffersTheLastBackupBeforeTheEnd)
{
    const QString backup = QDir(dataFolder).filePath(QStringLiteral("backup"));
    const QString dano = QStringLiteral("O Banco de Dados está danificado e não pôde ser reparado: nenhuma tabela dele pôde "
                                        "ser lida.");
    const QString pergunta = dano + QStringLiteral("\r\n\r\nDeseja restaurar a última cópia de segurança, de 01/03/2024 às "
                                                   "18:30, da pasta %1 ?").arg(QDir::toNativeSeparators(backup));
    struct Case {
        const char* name;
        bool copy;
        ui::Answer answer;
    };
    for (const Case& c : {Case{"no backup", false, ui::Answer::Ok}, Case{"the copy declined", true, ui::Answer::No},
                          Case{"the copy restored", true, ui::Answer::Yes}}) {
        SCOPED_TRACE(c.name);
        testing_support::emptyFolder(dataFolder);
        window = FakeWindow();
        run(today);
        if (c.copy) {
            QDir().mkpath(backup);
            const QString copia = QDir(backup).filePath(QStringLiteral("DRAVIK.MDB"));
            ASSERT_TRUE(QFile::copy(file("DRAVIK.MDB"), copia));
            QFile f(copia);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 3, 1), QTime(18, 30)), QFileDevice::FileModificationTime));
        }
        {
            QFile f(file("DRAVIK.MDB"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(100);
            f.write("\x0a", 1);
            f.seek(4096);
            f.write(QByteArray(int(f.size()) - 4096, '\0'));
        }
        window = FakeWindow();
        ui::testing::Script script;
        script.answer(c.answer);
        run(today.addDays(1));
        EXPECT_FALSE(window.calls.contains(QStringLiteral("login")));
        EXPECT_TRUE(window.calls.contains(QStringLiteral("encerra")));
        if (!c.copy) {
            EXPECT_TRUE(script.messageTexts().isEmpty());
            EXPECT_EQ(window.messages, (QStringList{QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar."),
                                                    dano + QStringLiteral(" Restaure a última cópia de segurança antes de usar "
                                                                          "o sistema.")}));
            continue;
        }
        EXPECT_EQ(script.messageTexts(), QStringList{pergunta});
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].defaultButton, ui::MsgDefault::Second);   // "Não" unless chosen
        const bool restored = c.answer == ui::Answer::Yes;
        EXPECT_EQ(window.calls.contains(QStringLiteral("restaura ") + backup), restored);
        QStringList messages{QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar.")};
        if (restored) {
            // The damaged file is kept before the copy is put over it.
            const QString kept = testing_support::keptDamagedFile(dataFolder);
            ASSERT_FALSE(kept.isEmpty());
            QFile keptFile(kept);
            ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
            EXPECT_EQ(keptFile.readAll().mid(100, 1), QByteArray("\x0a", 1));
            messages << QStringLiteral("Os dados foram restaurados da cópia de segurança de 01/03/2024 às 18:30. O arquivo "
                                       "danificado foi guardado como está em %1. Inicie o sistema novamente.").arg(kept);
        }
        EXPECT_EQ(window.messages, messages);
    }
}

// A start after one whose file lost its first page (zeroed, as a failing
// disk leaves it): the file is taken for the shop's by its rows, repaired
// from every page, and the start goes on to the sale, each message once.
TEST_F(Startup, AFileWhoseFirstPageIsZeroedIsRepairedAndTheStartGoesOn)
{
    startedShopWithSales();
    ASSERT_TRUE(testing_support::zeroPages(file("DRAVIK.MDB"), {1}));
    window = FakeWindow();
    ui::testing::Script script;
    run(today.addDays(1));
    ASSERT_FALSE(window.loginsAndMessages.isEmpty());
    EXPECT_EQ(window.loginsAndMessages.front(), QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar."));
    EXPECT_EQ(window.loginsAndMessages.back(), QStringLiteral("login"));
    EXPECT_EQ(QStringList(window.messages).removeDuplicates(), 0);
    EXPECT_TRUE(script.messageTexts().isEmpty());
    EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
    EXPECT_FALSE(testing_support::keptDamagedFile(dataFolder).isEmpty());
    data::Database db = data::Database::open(file("DRAVIK.MDB"));
    EXPECT_TRUE(db.checkIntegrity());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 3000);
}

// A start that finds at the database's name a file that is not the shop's
// (not a database, or a second name of a file elsewhere) says so once and
// offers the shop's file kept beside it, else the last backup; the file
// found is set aside in the backup folder, neither opened nor written.
TEST_F(Startup, AFileThatIsNotTheShopsIsSetAsideAndTheKeptOriginalOrTheBackupOffered)
{
    const QString backup = QDir(dataFolder).filePath(QStringLiteral("backup"));
    const QString fora = folder_.file(QStringLiteral("fora.MDB"));
    struct Case {
        const char* name;
        bool secondName;
        bool original;   // the shop's file kept as DRAVIK.MDB.anterior; else a backup
    };
    // (A second name at the shop's own file is made whole instead:
    // ASecondNameAtTheShopsFileIsMadeWholeAndEverySaleKept.)
    for (const Case& c : {Case{"not a database, the original kept", false, true}, Case{"not a database, a backup", false, false}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(fora);
        startedShopWithSales();
        if (c.original) {
            ASSERT_TRUE(QFile::copy(file("DRAVIK.MDB"), file("DRAVIK.MDB.anterior")));
        } else {
            QDir().mkpath(backup);
            ASSERT_TRUE(QFile::copy(file("DRAVIK.MDB"), QDir(backup).filePath(QStringLiteral("DRAVIK.MDB"))));
        }
        QByteArray estranho(4096 * 3, 'x');
        if (c.secondName) {
            ASSERT_TRUE(QFile::copy(file("DRAVIK.MDB"), fora));
            QFile f(fora);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            estranho = f.readAll();
        }
        ASSERT_TRUE(QFile::remove(file("DRAVIK.MDB")));
        if (c.secondName) {
            ASSERT_EQ(::link(QFile::encodeName(fora).constData(), QFile::encodeName(file("DRAVIK.MDB")).constData()), 0);
        } else {
            QFile f(file("DRAVIK.MDB"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(estranho);
        }
        const QString motivo = QStringLiteral("O arquivo %1 não é o Banco de Dados do sistema: %2.")
                                   .arg(QDir::toNativeSeparators(file("DRAVIK.MDB")),
                                        c.secondName ? QStringLiteral("tem outro nome além deste (um link fixo, que pode "
                                                                      "levar ao arquivo de outro usuário)")
                                                     : QStringLiteral("não é um banco de dados deste sistema"));
        window = FakeWindow();
        ui::testing::Script script;
        script.answer(ui::Answer::Yes);
        run(today.addDays(1));
        ASSERT_EQ(script.messageTexts().size(), 1);
        EXPECT_TRUE(script.messageTexts()[0].startsWith(motivo + QStringLiteral("\r\n\r\nDeseja ")));
        EXPECT_EQ(script.messages()[0].defaultButton, ui::MsgDefault::Second);
        // Set aside, every byte as it was.
        const QStringList deLado =
            QDir(backup).entryList({QStringLiteral("DRAVIK-estranho-*.MDB")}, QDir::Files);
        ASSERT_EQ(deLado.size(), 1);
        const QString posto = QDir::toNativeSeparators(QDir(backup).filePath(deLado[0]));
        {
            QFile f(posto);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), estranho);
        }
        if (c.secondName) {
            QFile f(fora);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), estranho);
        }
        ASSERT_EQ(window.messages.size(), 1);
        if (c.original) {
            EXPECT_EQ(window.messages[0], QStringLiteral("O Banco de Dados guardado em %1 foi posto de volta. O arquivo que "
                                                         "estava no lugar dele foi posto de lado em %2.")
                                              .arg(QDir::toNativeSeparators(file("DRAVIK.MDB.anterior")), posto));
            EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
            data::Database db = data::Database::open(file("DRAVIK.MDB"));
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 3000);
        } else {
            EXPECT_TRUE(window.calls.contains(QStringLiteral("restaura ") + backup));
            EXPECT_TRUE(window.messages[0].endsWith(QStringLiteral("O arquivo que estava no lugar do Banco de Dados foi posto "
                                                                   "de lado em %1. Inicie o sistema novamente.").arg(posto)));
            EXPECT_FALSE(window.calls.contains(QStringLiteral("login")));
            EXPECT_TRUE(window.calls.contains(QStringLiteral("encerra")));
        }
    }
}

TEST_F(Startup, AnotherWorkstationHoldingTheFileEndsTheStart)
{
    data::Database::create(file("DRAVIK.MDB")).close();
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 exclusive").arg(file("DRAVIK.MDB"))), "ok");
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead);
        window = FakeWindow();
        if (readAhead)
            app::antecipaBase(dataFolder);
        run(today);
        EXPECT_EQ(window.messages, QStringList{QStringLiteral(
            "Alguem está com o Banco de Dados aberto de forma exclusiva ! Acesso ao sistema cancelado.")});
        EXPECT_TRUE(window.calls.contains(QStringLiteral("encerra")));
        EXPECT_FALSE(window.calls.contains(QStringLiteral("login")));
    }
}

// The data folder on a share that does not carry locks between
// workstations: the second workstation's start says so and ends.
TEST_F(Startup, AShareThatDoesNotLockBetweenWorkstationsEndsTheSecondStart)
{
    data::Database::create(file("DRAVIK.MDB")).close();
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("machine CAIXA-1")), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(file("DRAVIK.MDB"))), "ok");
    {
        const testing_support::LoneLocks lone;
        run(today);
    }
    ASSERT_EQ(window.messages.size(), 1) << window.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(window.messages[0].contains(QStringLiteral("não trava o banco de dados entre as estações")))
        << window.messages[0].toStdString();
    EXPECT_TRUE(window.messages[0].contains(QStringLiteral("\"CAIXA-1\""))) << window.messages[0].toStdString();
    EXPECT_TRUE(window.calls.contains(QStringLiteral("encerra")));
    EXPECT_FALSE(window.calls.contains(QStringLiteral("login")));
    // Nothing was made in the file: the start never wrote to it.
    EXPECT_EQ(peer.send(QStringLiteral("scalar SELECT count(*) FROM sqlite_master")), "ok 0");
}

// Another workstation ended without closing the file: its record stands in
// the lock file until it has been still for the stale time. Meanwhile the
// start panel says whom it waits for and how long at most, is painted, and
// Esc ends the start; otherwise the start goes on once the wait is over.
// So whether the file is read ahead or opened by the start itself.
TEST_F(Startup, TheStartShowsItsWaitForAWorkstationThatEndedAndEscGivesUp)
{
    data::Database::create(file("DRAVIK.MDB")).close();
    constexpr auto kStale = std::chrono::milliseconds(1500);
    const auto staleBefore = data::detail::staleAfter();
    data::detail::setStaleAfter(kStale);
    QObject anywhere;
    for (const auto& [readAhead, giveUp] : {std::pair{true, false}, std::pair{true, true}, std::pair{false, false},
                                            std::pair{false, true}}) {
        SCOPED_TRACE(giveUp ? "Esc" : "waited out");
        SCOPED_TRACE(readAhead ? "while the file is read ahead" : "on the start's own thread");
        {
            testing_support::Peer ended(QStringLiteral(QUELVO_DATA_PEER));
            ASSERT_EQ(ended.send(QStringLiteral("machine CAIXA-9")), "ok");
            ASSERT_EQ(ended.send(QStringLiteral("stale %1").arg(kStale.count())), "ok");
            ASSERT_EQ(ended.send(QStringLiteral("open %1 shared").arg(file("DRAVIK.MDB"))), "ok");
            ended.post(QStringLiteral("die"));
            ASSERT_EQ(ended.waitForExit(), 3);
        }
        window = FakeWindow();
        int painted = 0;
        window.onPausa = [&] {
            if (!window.text.contains(QStringLiteral("Aguardando")))
                return;
            if (++painted == 2 && giveUp)
                QCoreApplication::postEvent(&anywhere, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        };
        // Work of the program's own that a timer would start: none runs
        // while the wait is inside the opening.
        int workDuringTheWait = 0;
        QTimer work;
        QObject::connect(&work, &QTimer::timeout, [&] {
            if (window.text.contains(QStringLiteral("Aguardando")))
                ++workDuringTheWait;
        });
        work.start(1);
        if (readAhead)
            app::antecipaBase(dataFolder);
        run(today);
        work.stop();
        EXPECT_EQ(workDuringTheWait, 0);
        const QStringList waits = window.texts.filter(QStringLiteral("Aguardando"));
        ASSERT_FALSE(waits.isEmpty()) << window.texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(waits.front().startsWith(QStringLiteral(
            "- Aguardando a estação \"CAIXA-9\", que terminou sem fechar o sistema, liberar o Banco de Dados: no máximo ")))
            << waits.front().toStdString();
        EXPECT_TRUE(waits.front().contains(QStringLiteral("(Esc desiste)"))) << waits.front().toStdString();
        const int most = waits.front().section(QStringLiteral("no máximo "), 1).section(QLatin1Char(' '), 0, 0).toInt();
        EXPECT_GE(most, 1);
        EXPECT_LE(most, 2);
        EXPECT_GE(painted, 2);
        EXPECT_EQ(window.calls.contains(QStringLiteral("encerra")), giveUp);
        EXPECT_EQ(window.calls.contains(QStringLiteral("login")), !giveUp);
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join(QLatin1Char('\n')).toStdString();
    }
    data::detail::setStaleAfter(staleBefore);
}

// A relative data folder in OSTRASYS.INI names a folder from the current
// folder at start, as the system takes such a path, and that one folder is
// used by the whole start: its database is the one checked and opened, even
// where a folder of the same name lies inside it.
TEST_F(Startup, ARelativeDataFolderIsTheFolderItNamesFromTheStart)
{
    const QString base = folder_.file(QStringLiteral("base"));
    const QString rel = QDir(base).filePath(QStringLiteral("rel"));
    ASSERT_TRUE(QDir().mkpath(QDir(rel).filePath(QStringLiteral("rel"))));
    ASSERT_TRUE(QDir().mkpath(QDir(base).filePath(QStringLiteral("sub"))));
    write(inHome(QStringLiteral("INTEGRA.TXT")), "S\r\n");
    for (const char* line : {"rel", "rel/", "./rel/", "sub/../rel"}) {
        SCOPED_TRACE(line);
        app::resetEstado();
        ASSERT_TRUE(QDir::setCurrent(base));
        write(inSystem(QStringLiteral("OSTRASYS.INI")), QByteArray(line) + "\r\n");
        ui::testing::Script script;
        ASSERT_EQ(app::Carrega_PastaDados(), app::LoadOutcome::Continue);
        const QString expected = QString::fromUtf8(line).endsWith(QLatin1Char('/')) ? rel + QDir::separator() : rel;
        EXPECT_EQ(app::estado().CaminhoDados, expected);
        EXPECT_EQ(QDir::current().canonicalPath(), QDir(rel).canonicalPath());
        window = FakeWindow();
        run(today);
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
        EXPECT_TRUE(window.calls.contains(QStringLiteral("venda")));
        EXPECT_EQ(db::databasePath(app::estado().CaminhoDados), QDir(rel).filePath(QStringLiteral("DRAVIK.MDB")));
        EXPECT_TRUE(data::isOurDatabase(QDir(rel).filePath(QStringLiteral("DRAVIK.MDB"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(rel).filePath(QStringLiteral("rel/DRAVIK.MDB"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(base).filePath(QStringLiteral("DRAVIK.MDB"))));
    }
}

// What killed runs of the program left in the data folder and in a backup's
// destination is settled at the next start; files the program did not make
// stay as they are.
class Leftovers : public Startup {
protected:
    void SetUp() override
    {
        run(today);
        ASSERT_TRUE(window.messages.isEmpty());
        destination = folder_.file(QStringLiteral("destino"));
        QDir().mkpath(destination);
        staging = app::pastaDeRestauracao(dataFolder);
        QDir().mkpath(staging);
        write(file("VELPAR01.CFG"), "antigo");
        // Files of the user's, named like the program's.
        for (const char* name : {"ANTIGO.MDB", "DRAVIKBACK.MDB.old", "restauracao.tmp.txt", "notas.parcial"})
            write(file(name), "do usuário");
        write(QDir(destination).filePath(QStringLiteral("OUTRO.MDB")), "do usuário");
        write(QDir(destination).filePath(QStringLiteral("notas.parcial")), "do usuário");
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void startAgain()
    {
        FakeWindow again;
        app::SequenciaInicial(again, today);
        EXPECT_TRUE(again.messages.isEmpty()) << again.messages.join('\n').toStdString();
        EXPECT_TRUE(again.calls.contains(QStringLiteral("venda")));
    }
    void expectUsersFilesKept()
    {
        for (const char* name : {"ANTIGO.MDB", "DRAVIKBACK.MDB.old", "restauracao.tmp.txt", "notas.parcial"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(read(file(name)), "do usuário");
        }
        EXPECT_EQ(read(QDir(destination).filePath(QStringLiteral("OUTRO.MDB"))), "do usuário");
        EXPECT_EQ(read(QDir(destination).filePath(QStringLiteral("notas.parcial"))), "do usuário");
    }
    QString destination;
    QString staging;
};

TEST_F(Leftovers, AReadyRestoreWhoseDatabaseIsInPlaceIsFinished)
{
    write(QDir(staging).filePath(QStringLiteral("VELPAR01.CFG")), "restaurado");
    write(app::marcaRestauracaoPronta(dataFolder), "");
    write(file("DRAVIKBACK.MDB"), "");
    write(file("DRAVIKBACK.MDB-journal"), "");
    write(app::marcaBackupEmCurso(dataFolder), QDir(destination).absolutePath().toUtf8());
    write(app::marcaBackupNoDestino(destination), "");
    for (const char* name : {"DRAVIK.MDB.parcial", "VELPAR01.CFG.parcial", "DRAVIK.MDB.parcial-journal"})
        write(QDir(destination).filePath(QString::fromLatin1(name)), "parcial");
    startAgain();
    EXPECT_EQ(read(file("VELPAR01.CFG")), "restaurado");
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_FALSE(QFileInfo::exists(file("DRAVIKBACK.MDB")));
    EXPECT_FALSE(QFileInfo::exists(file("DRAVIKBACK.MDB-journal")));
    EXPECT_FALSE(QFileInfo::exists(app::marcaBackupEmCurso(dataFolder)));
    EXPECT_EQ(QDir(destination).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), (QStringList{"notas.parcial", "OUTRO.MDB"}));
    expectUsersFilesKept();
}

// The data folder is often a share that other programs write to. A link in
// place of the restore's staging folder, to a folder elsewhere (even one
// that looks like a ready restore) or to nothing, goes as a link at the next
// start; what it points to keeps every file, and nothing of it comes in.
TEST_F(Leftovers, ALinkInPlaceOfTheStagingFolderGoesAsALink)
{
    testing_support::OutsideFolder outside(folder_.file(QStringLiteral("outro")));
    struct Case {
        const char* what;
        QString target;
        bool looksReady;
    };
    const Case cases[] = {
        {"a folder elsewhere", outside.path(), false},
        {"a folder elsewhere that looks ready", outside.path(), true},
        {"nothing", folder_.file(QStringLiteral("nada")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.looksReady)
            outside.add(QStringLiteral("restauracao.pronta"), "");
        ASSERT_TRUE(os::removeEntry(staging));
        ASSERT_TRUE(testing_support::makeLink(c.target, staging));
        startAgain();
        EXPECT_FALSE(os::entryExists(staging));
        EXPECT_TRUE(outside.untouched());
        EXPECT_EQ(read(file("VELPAR01.CFG")), "antigo");
        EXPECT_FALSE(QFileInfo::exists(file("keep.txt")));
        expectUsersFilesKept();
    }
    // A later start finds nothing left to do, and what was linked stays.
    startAgain();
    EXPECT_TRUE(outside.untouched());
}

// The mark of a killed backup names a folder, but any program writing to
// the data folder could have made it: a folder that holds no mark of a
// backup of its own keeps every file, and the mark goes.
TEST_F(Leftovers, TheMarkOfABackupNeverLeadsTheStartOutside)
{
    testing_support::OutsideFolder outside(folder_.file(QStringLiteral("outro")));
    outside.add(QStringLiteral("VELPAR01.CFG.parcial"), "de outro programa");
    outside.add(QStringLiteral("DRAVIK.MDB.parcial-journal"), "de outro programa");
    ASSERT_TRUE(os::removeEntry(staging));
    for (const QString& named : {outside.path(), outside.path() + QStringLiteral("/sub/..")}) {
        SCOPED_TRACE(named.toStdString());
        write(app::marcaBackupEmCurso(dataFolder), named.toUtf8());
        startAgain();
        EXPECT_FALSE(os::entryExists(app::marcaBackupEmCurso(dataFolder)));
        EXPECT_TRUE(outside.untouched());
    }
    // A link in place of the mark goes as a link.
    ASSERT_TRUE(testing_support::makeLink(outside.file(QStringLiteral("keep.txt")), app::marcaBackupEmCurso(dataFolder)));
    startAgain();
    EXPECT_FALSE(os::entryExists(app::marcaBackupEmCurso(dataFolder)));
    EXPECT_TRUE(outside.untouched());
}

// A staging folder that was not ready, or whose database never got into
// place, is removed: nothing of it is put in place.
TEST_F(Leftovers, ARestoreThatHadPutNothingInPlaceIsUndone)
{
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready);
        QDir().mkpath(staging);
        write(QDir(staging).filePath(QStringLiteral("VELPAR01.CFG")), "restaurado");
        write(QDir(staging).filePath(QStringLiteral("DRAVIK.MDB")), "ainda não posto");
        if (ready)
            write(app::marcaRestauracaoPronta(dataFolder), "");
        startAgain();
        EXPECT_FALSE(QFileInfo::exists(staging));
        EXPECT_EQ(read(file("VELPAR01.CFG")), "antigo");
        EXPECT_TRUE(data::isOurDatabase(file("DRAVIK.MDB")));
        expectUsersFilesKept();
    }
}

// Leftovers are settled with the file alone whether they were there when the
// file was read ahead or appeared while it was read.
TEST_F(Leftovers, LeftoversAreSettledWhenTheFileWasReadAhead)
{
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before);
        QDir().mkpath(staging);
        if (before)
            write(QDir(staging).filePath(QStringLiteral("VELPAR01.CFG")), "restaurado");
        app::antecipaBase(dataFolder);
        if (!before)
            write(QDir(staging).filePath(QStringLiteral("VELPAR01.CFG")), "restaurado");
        write(file("DRAVIKBACK.MDB"), "");
        startAgain();
        EXPECT_FALSE(QFileInfo::exists(staging));
        EXPECT_FALSE(QFileInfo::exists(file("DRAVIKBACK.MDB")));
        EXPECT_EQ(read(file("VELPAR01.CFG")), "antigo");
        expectUsersFilesKept();
    }
}

// Another workstation has the database open: its own runs may be under
// way, so nothing is touched.
TEST_F(Leftovers, NothingIsTouchedWhileAnotherWorkstationHasTheDatabaseOpen)
{
    write(QDir(staging).filePath(QStringLiteral("VELPAR01.CFG")), "restaurado");
    write(file("DRAVIKBACK.MDB"), "");
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(file("DRAVIK.MDB"))), "ok");
    startAgain();
    EXPECT_TRUE(QFileInfo::exists(QDir(staging).filePath(QStringLiteral("VELPAR01.CFG"))));
    EXPECT_TRUE(QFileInfo::exists(file("DRAVIKBACK.MDB")));
    peer.send(QStringLiteral("close"));
}

namespace {

// The reading of files their permissions forbid, taken from this thread
// while it stands (a test run by the system's administrator reads any file
// otherwise).
class SemLerTudo {
public:
    SemLerTudo()
    {
        if (syscall(SYS_capget, &cabecalho_, antes_) != 0)
            return;
        __user_cap_data_struct sem[2];
        std::memcpy(sem, antes_, sizeof sem);
        sem[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        tirado_ = syscall(SYS_capset, &cabecalho_, sem) == 0;
    }
    ~SemLerTudo()
    {
        if (tirado_)
            syscall(SYS_capset, &cabecalho_, antes_);
    }
    SemLerTudo(const SemLerTudo&) = delete;
    SemLerTudo& operator=(const SemLerTudo&) = delete;

private:
    __user_cap_header_struct cabecalho_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct antes_[2]{};
    bool tirado_ = false;
};

} // namespace

// A shop's file its permissions keep this user from reading is told as
// unreadable, naming the permissions to check: never taken for a file not
// the shop's, set aside or restored over, and the start ends.
TEST_F(Startup, AFileThatCannotBeOpenedForItsPermissionsIsToldSoAndLeftInPlace)
{
    run(today);
    const QString banco = file("DRAVIK.MDB");
    QFile f(banco);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray antes = f.readAll();
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::Permissions()));
    window = FakeWindow();
    {
        const SemLerTudo semLer;
        QFile tenta(banco);
        ASSERT_FALSE(tenta.open(QIODevice::ReadOnly)) << "the test cannot take away the reading of any file";
        ui::testing::Script script;
        script.answer(ui::Answer::Yes);
        run(today.addDays(1));
        EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join(QStringLiteral(" / ")).toStdString();
    }
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(window.calls.contains(QStringLiteral("login")));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("encerra")));
    EXPECT_FALSE(std::any_of(window.calls.begin(), window.calls.end(),
                             [](const QString& c) { return c.startsWith(QStringLiteral("restaura")); }));
    ASSERT_FALSE(window.messages.isEmpty());
    EXPECT_EQ(window.messages.back(),
              QStringLiteral("O Banco de Dados %1 não pode ser lido: Permissão negada. Verifique as permissões do "
                             "arquivo e da pasta de dados para este usuário.").arg(QDir::toNativeSeparators(banco)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder).filePath(QStringLiteral("backup"))));
}

// No shop's file, but one set aside by an earlier start in the backup
// folder: a new, empty shop is made only when the clerk says so.
TEST_F(Startup, NoNewShopIsMadeBesideAFileSetAsideWithoutAsking)
{
    const QString backup = QDir(dataFolder).filePath(QStringLiteral("backup"));
    QDir().mkpath(backup);
    write(QDir(backup).filePath(QStringLiteral("DRAVIK-estranho-20240301-183000.MDB")), "posto de lado");
    for (const ui::Answer resposta : {ui::Answer::No, ui::Answer::Yes}) {
        SCOPED_TRACE(resposta == ui::Answer::Yes ? "yes" : "no");
        window = FakeWindow();
        ui::testing::Script script;
        script.answer(resposta);
        run(today);
        ASSERT_EQ(script.messageTexts().size(), 1);
        EXPECT_TRUE(script.messageTexts()[0].contains(QStringLiteral("DRAVIK-estranho-20240301-183000.MDB")));
        EXPECT_EQ(script.messages()[0].defaultButton, ui::MsgDefault::Second);
        EXPECT_EQ(QFileInfo::exists(file("DRAVIK.MDB")), resposta == ui::Answer::Yes);
        EXPECT_EQ(window.calls.contains(QStringLiteral("venda")), resposta == ui::Answer::Yes);
    }
}
