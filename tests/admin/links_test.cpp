// The data folder is often a share that other workstations and programs
// write to. Links made there, in place of the files and folders a backup or
// a restore makes or uses, are never written or emptied through: what they
// point to keeps every byte, and the work is done or refused saying why.

#include "admin_fixture.h"

#include "admin/FrmBackup.h"
#include "admin/copia_dados.h"
#include "app/sobras.h"
#include "platform/data/file/backup.h"
#include "platform/data/error.h"
#include "platform/os/entries.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"
#include "support/engine_reach.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <utility>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using testing_support::makeLink;
using testing_support::OutsideFolder;
using ui::testing::Script;

namespace {

class Links : public ::testing::Test {
protected:
    Links()
    {
        for (int n = 1; n <= 5; ++n)
            loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (?)"), {n});
        escreve(naPasta("VELPAR01.CFG"), "modelo");
        QDir().mkpath(destino);
    }
    static void escreve(const QString& caminho, const QByteArray& conteudo)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }
    static QByteArray le(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString naPasta(const char* nome) const { return QDir(loja.pasta).filePath(QString::fromLatin1(nome)); }
    QString noDestino(const char* nome) const { return QDir(destino).filePath(QString::fromLatin1(nome)); }
    qint64 vendas() { return loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatVenda")).toInt(); }
    // A backup or a restore as the window runs it: with the file held alone.
    void comOArquivoSo(const std::function<void()>& trabalho)
    {
        data::Database so = data::Database::open(db::databasePath(loja.pasta), data::OpenMode::Exclusive);
        trabalho();
    }

    // Presses the backup's button of the window `w` as the clerk does, each
    // message answered Ok: what the messages said.
    static QStringList fazBackup(QWidget& w)
    {
        Script script;
        script.answer(ui::Answer::Ok);
        w.findChild<QPushButton*>(QStringLiteral("Command1"))->setFocus();
        Teclado::tecla(Qt::Key_Space);
        return script.messageTexts();
    }

    LojaDeTeste loja;
    testing_support::TempFolder alheia;   // beside the data folder, not in it
    const QString destino = alheia.file(QStringLiteral("destino"));
    OutsideFolder fora{alheia.file(QStringLiteral("outro"))};
};

// The backup's marks made links to files elsewhere: each is made anew as a
// file of its own, the backup is whole, and the files the links pointed to
// keep their bytes.
TEST_F(Links, TheMarksOfABackupAreNeverWrittenThroughALink)
{
    ASSERT_TRUE(makeLink(fora.file(QStringLiteral("keep.txt")), app::marcaBackupEmCurso(loja.pasta)));
    ASSERT_TRUE(makeLink(fora.file(QStringLiteral("VELPAR01.CFG")), admin::marcaBackupIncompleto(destino)));
    ASSERT_TRUE(makeLink(fora.file(QStringLiteral("sub/dentro.txt")), app::marcaBackupNoDestino(destino)));
    bool marcasProprias = false;
    comOArquivoSo([&] {
        admin::copiaBackup(loja.pasta, destino, [&] {
            marcasProprias = marcasProprias
                             || (os::isRealFile(app::marcaBackupEmCurso(loja.pasta))
                                 && os::isRealFile(app::marcaBackupNoDestino(destino)));
        });
    });
    EXPECT_TRUE(marcasProprias);
    EXPECT_TRUE(fora.untouched());
    EXPECT_TRUE(data::isSoundDatabase(noDestino("DRAVIK.MDB"), admin::tabelasDaLoja()));
    EXPECT_EQ(le(noDestino("VELPAR01.CFG")), "modelo");
    for (const QString& marca : {app::marcaBackupEmCurso(loja.pasta), admin::marcaBackupIncompleto(destino),
                                 app::marcaBackupNoDestino(destino)})
        EXPECT_FALSE(os::entryExists(marca)) << marca.toStdString();
}

// The restore's staging folder made a link, to a folder elsewhere (even one
// that looks like a ready restore) or to nothing: the restore makes a
// folder of its own, restores, and what the link pointed to keeps every
// file.
TEST_F(Links, ARestoreNeverEmptiesOrFillsAFolderThroughALink)
{
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    const QString preparo = admin::pastaDeRestauracao(loja.pasta);
    struct Caso {
        const char* nome;
        QString alvo;
        bool pareceFeita;
    };
    const Caso casos[] = {
        {"a folder elsewhere", fora.path(), false},
        {"a folder elsewhere that looks ready", fora.path(), true},
        {"nothing", alheia.file(QStringLiteral("nada")), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.pareceFeita)
            fora.add(QStringLiteral("restauracao.pronta"), "");
        loja.db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 2"));
        escreve(naPasta("VELPAR01.CFG"), "mudado");
        ASSERT_TRUE(makeLink(c.alvo, preparo));
        comOArquivoSo([&] { admin::restauraBackup(loja.pasta, destino); });
        EXPECT_TRUE(fora.untouched());
        EXPECT_FALSE(QFileInfo::exists(alheia.file(QStringLiteral("nada"))));
        EXPECT_FALSE(os::entryExists(preparo));
        EXPECT_EQ(vendas(), 5);
        EXPECT_EQ(le(naPasta("VELPAR01.CFG")), "modelo");
    }
}

// The data folder's own "backup" folder, which the window offers first,
// made a link to a folder elsewhere: neither the backup nor the restore goes
// through it. Each says why, and the data folder and what the link pointed
// to stay as they were.
TEST_F(Links, TheBackupFolderOfTheDataFolderAsALinkIsRefusedWithItsReason)
{
    const QString pastaBackup = QDir(loja.pasta).filePath(QStringLiteral("backup"));
    ASSERT_TRUE(makeLink(fora.path(), pastaBackup));
    const QString motivo = QStringLiteral("3044 - O diretório %1 fica dentro da pasta de dados e é um link para outro "
                                          "lugar: por segurança, o sistema não copia arquivos através dele. Escolha o "
                                          "diretório para onde ele aponta, ou outro.")
                               .arg(QDir::toNativeSeparators(pastaBackup));
    admin::JanelaVendas janelaVendas;
    admin::FrmBackup w(janelaVendas);
    Teclado::ativa(&w);
    EXPECT_EQ(fazBackup(w), QStringList{QStringLiteral("A cópia de segurança ficou incompleta !\r\r") + motivo});
    EXPECT_TRUE(fora.untouched());
    EXPECT_FALSE(os::entryExists(app::marcaBackupEmCurso(loja.pasta)));
    {
        Script script;
        script.answer({ui::Answer::Yes, ui::Answer::Ok});
        w.findChild<QRadioButton*>(QStringLiteral("Option2"))->setFocus();
        Teclado::tecla(Qt::Key_Space);
        w.findChild<QPushButton*>(QStringLiteral("Command4"))->setFocus();
        Teclado::tecla(Qt::Key_Space);
        ASSERT_EQ(script.messageTexts().size(), 2);
        EXPECT_EQ(script.messageTexts()[1],
                  QStringLiteral("Os dados não foram restaurados: a pasta de dados ficou como estava.\r\r") + motivo);
    }
    EXPECT_TRUE(fora.untouched());
    EXPECT_EQ(vendas(), 5);
    EXPECT_EQ(le(naPasta("VELPAR01.CFG")), "modelo");
    // A folder elsewhere reached through a link of the user's own is the
    // user's choice: the backup goes there.
    const QString atalho = alheia.file(QStringLiteral("atalho"));
    ASSERT_TRUE(makeLink(destino, atalho));
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, atalho); });
    EXPECT_TRUE(data::isSoundDatabase(noDestino("DRAVIK.MDB"), admin::tabelasDaLoja()));
}

// Links among the files a backup copies: one in the data folder, to a
// workstation user's file, never goes into the backup; one in the backup's
// folder never comes back into the data folder as a file.
TEST_F(Links, TheBackupAndTheRestoreNeverCopyWhatALinkPointsTo)
{
    fora.add(QStringLiteral("SEGREDO.TXT"), "segredo");
    ASSERT_TRUE(makeLink(fora.file(QStringLiteral("SEGREDO.TXT")), naPasta("SEGREDO.CFG")));
    ASSERT_TRUE(makeLink(fora.path(), naPasta("PASTA.RTF")));
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    EXPECT_FALSE(os::entryExists(noDestino("SEGREDO.CFG")));
    EXPECT_FALSE(os::entryExists(noDestino("PASTA.RTF")));
    EXPECT_EQ(le(noDestino("VELPAR01.CFG")), "modelo");
    EXPECT_TRUE(fora.untouched());

    QFile::remove(naPasta("SEGREDO.CFG"));
    QFile::remove(naPasta("PASTA.RTF"));
    ASSERT_TRUE(makeLink(fora.file(QStringLiteral("SEGREDO.TXT")), noDestino("X.RTF")));
    ASSERT_TRUE(makeLink(alheia.file(QStringLiteral("nada")), noDestino("Y.CFG")));
    comOArquivoSo([&] { admin::restauraBackup(loja.pasta, destino); });
    EXPECT_FALSE(os::entryExists(naPasta("X.RTF")));
    EXPECT_FALSE(os::entryExists(naPasta("Y.CFG")));
    EXPECT_EQ(vendas(), 5);
    EXPECT_EQ(le(naPasta("VELPAR01.CFG")), "modelo");
    EXPECT_TRUE(fora.untouched());
}

// A file of the data folder that is a second name (a hard link) of a
// workstation user's file is never copied into the backup, nor does it stop
// the backup for everyone: it is left out and named to the clerk, and the
// rest of the shop is copied.
TEST_F(Links, TheBackupLeavesOutAFileHardLinkedToAnotherFileAndNamesIt)
{
    fora.add(QStringLiteral("SEGREDO.TXT"), "segredo");
    ASSERT_EQ(::link(QFile::encodeName(fora.file(QStringLiteral("SEGREDO.TXT"))).constData(),
                     QFile::encodeName(naPasta("SEGREDO.CFG")).constData()),
              0);
    admin::JanelaVendas janelaVendas;
    admin::FrmBackup w(janelaVendas);
    Teclado::ativa(&w);
    const QStringList mensagens = fazBackup(w);
    ASSERT_EQ(mensagens.size(), 1);
    const QString& texto = mensagens.front();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Cópia de segurança realizada com sucesso !\r\r"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QDir::toNativeSeparators(naPasta("SEGREDO.CFG")))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("link fixo"))) << texto.toStdString();
    const QDir pastaBackup(QDir(loja.pasta).filePath(QStringLiteral("backup")));
    EXPECT_EQ(le(pastaBackup.filePath(QStringLiteral("VELPAR01.CFG"))), "modelo");
    EXPECT_TRUE(data::isSoundDatabase(pastaBackup.filePath(QStringLiteral("DRAVIK.MDB")), admin::tabelasDaLoja()));
    for (const QString& nome : pastaBackup.entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(nome.startsWith(QStringLiteral("SEGREDO"))) << nome.toStdString();
        EXPECT_NE(le(pastaBackup.filePath(nome)), "segredo") << nome.toStdString();
    }
    EXPECT_TRUE(fora.untouched());
}

// The restore's staged copy of a sound backup changed by another user of
// the share once copied (given a second name, damaged): the restore is
// refused naming the staged copy, never the backup, which stays good, and
// the data folder stays as it was.
TEST_F(Links, ARestoreBlamesItsStagedCopyWhenTheCopyIsWhatChanged)
{
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    const QString preparo = admin::pastaDeRestauracao(loja.pasta);
    const QString copia = QDir(preparo).filePath(QStringLiteral("DRAVIK.MDB"));
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a second name",
         [&] {
             ASSERT_EQ(::link(QFile::encodeName(copia).constData(),
                              QFile::encodeName(alheia.file(QStringLiteral("segundo"))).constData()),
                       0);
         }},
        {"damaged",
         [&] {
             QFile f(copia);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(4096));
             f.write(QByteArray(4096, '\xff'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool mudou = false;
        try {
            comOArquivoSo([&] {
                admin::restauraBackup(loja.pasta, destino, [&] {
                    if (!mudou && QFileInfo::exists(copia)) {
                        mudou = true;
                        c.change();
                    }
                });
            });
            ADD_FAILURE() << "the changed copy was restored";
        } catch (const data::Error& e) {
            EXPECT_TRUE(e.description().contains(QDir::toNativeSeparators(copia))) << e.what();
            EXPECT_TRUE(e.description().contains(QStringLiteral("o Backup continua bom"))) << e.what();
        }
        EXPECT_TRUE(mudou);
        EXPECT_TRUE(data::isSoundDatabase(noDestino("DRAVIK.MDB"), admin::tabelasDaLoja()));
        EXPECT_EQ(vendas(), 5);
        QFile::remove(alheia.file(QStringLiteral("segundo")));
    }
}

// The staging folder of a restore swapped for a link to a folder elsewhere
// between the restore's steps: the restore goes on in the folder it made,
// or stops saying why, and what the link points to keeps every byte.
TEST_F(Links, AStagingFolderSwappedForALinkMidwayIsNeverWrittenThrough)
{
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    escreve(noDestino("VELPAR01.CFG"), "da cópia");
    const QString preparo = admin::pastaDeRestauracao(loja.pasta);
    const QString guardada = alheia.file(QStringLiteral("guardada"));
    for (int quando = 1; quando <= 3; ++quando) {
        SCOPED_TRACE(quando);
        int passos = 0;
        try {
            comOArquivoSo([&] {
                admin::restauraBackup(loja.pasta, destino, [&] {
                    if (++passos != quando || !os::isRealFolder(preparo))
                        return;
                    QDir().rename(preparo, guardada);
                    ASSERT_TRUE(makeLink(fora.path(), preparo));
                });
            });
        } catch (const data::Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_TRUE(fora.untouched());
        EXPECT_TRUE(os::isRealFile(naPasta("DRAVIK.MDB")));
        EXPECT_EQ(vendas(), 5);
        os::removeEntry(guardada);
        os::removeEntry(preparo);
        escreve(naPasta("VELPAR01.CFG"), "modelo");
    }
}

// A shop's database with the journal of a writer that died beside it, as
// bytes: the writer had already written some of its pages to the file, so a
// program that opened it to write would roll the journal back into it and
// remove the journal.
std::pair<QByteArray, QByteArray> bancoComDiario(const QString& banco, const QString& pasta)
{
    const QString copia = QDir(pasta).filePath(QStringLiteral("DRAVIK.MDB"));
    QDir().mkpath(pasta);
    QFile::copy(banco, copia);
    const testing_support::EngineReach reach(copia);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(copia).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A cache of a few pages: the change spills into the file before its
    // commit.
    sqlite3_exec(db,
                 "PRAGMA synchronous = OFF; PRAGMA cache_size = 4; BEGIN; "
                 "UPDATE Enchimento SET Dados = randomblob(1000000) WHERE rowid = 1",
                 nullptr, nullptr, nullptr);
    QFile arquivo(copia), diario(copia + QStringLiteral("-journal"));
    arquivo.open(QIODevice::ReadOnly);
    diario.open(QIODevice::ReadOnly);
    std::pair<QByteArray, QByteArray> bytes{arquivo.readAll(), diario.readAll()};
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return bytes;
}

// The folder a backup or a restore writes the database's copy into, inside
// the data folder, swapped for a link to a folder elsewhere while the work
// runs (that folder holding a database and the journal of a writer that
// died, which opening it to write would roll back): the copy is written,
// checked and put in place in the folder the work made or opened, or the
// work stops saying why. What the link points to keeps every byte, and the
// shop's database stays a plain file with its sales.
TEST_F(Links, AFolderSwappedForALinkWhileTheDatabaseIsCopiedIsNeverWrittenThrough)
{
    escreve(naPasta("ABERTURA.CFG"), "copiado antes do banco");
    // Large enough for the copy to call back between its steps.
    loja.db.execute(QStringLiteral("CREATE TABLE Enchimento (Dados BLOB)"));
    loja.db.beginTrans();
    for (int n = 0; n < 24; ++n)
        loja.db.execute(QStringLiteral("INSERT INTO Enchimento (Dados) VALUES (zeroblob(1000000))"));
    loja.db.commitTrans();
    const auto [banco, diario] = bancoComDiario(naPasta("DRAVIK.MDB"), alheia.file(QStringLiteral("diario")));
    ASSERT_FALSE(diario.isEmpty());
    ASSERT_NE(diario.front(), '\0');   // a journal the engine takes as a writer's left behind
    for (const QString& nome : {QStringLiteral("DRAVIK.MDB"), QStringLiteral("DRAVIK.MDB.parcial")}) {
        fora.add(nome, banco);
        fora.add(nome + QStringLiteral("-journal"), diario);
    }
    const QString guardada = alheia.file(QStringLiteral("guardada"));
    const QString pastaBackup = naPasta("backup");
    const QString preparo = admin::pastaDeRestauracao(loja.pasta);
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    struct Caso {
        const char* nome;
        QString pasta;   // swapped for the link
        int passo;       // at this call of the work's callback (the backup's comes after each file and
                         // between the steps of the database's copy, the restore's after each file)
        std::function<void(const admin::PassoCopia&)> trabalho;
    };
    const Caso casos[] = {
        {"a backup into the data folder's backup folder, before the database's copy", pastaBackup, 1,
         [&](const admin::PassoCopia& passo) { admin::copiaBackup(loja.pasta, pastaBackup, passo); }},
        {"a backup into the data folder's backup folder, while the database is copied", pastaBackup, 2,
         [&](const admin::PassoCopia& passo) { admin::copiaBackup(loja.pasta, pastaBackup, passo); }},
        {"a restore, before the check and the swap of the database", preparo, 3,
         [&](const admin::PassoCopia& passo) { admin::restauraBackup(loja.pasta, destino, passo); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QDir().mkpath(pastaBackup);
        int passos = 0;
        bool feito = false;
        try {
            comOArquivoSo([&] {
                c.trabalho([&] {
                    if (++passos != c.passo || !os::isRealFolder(c.pasta))
                        return;
                    ASSERT_TRUE(QDir().rename(c.pasta, guardada));
                    ASSERT_TRUE(makeLink(fora.path(), c.pasta));
                });
            });
            feito = true;
        } catch (const data::Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
            // Named as the user knows it, never by the descriptor it was reached through.
            EXPECT_FALSE(e.message().contains(QStringLiteral("/proc/"))) << e.message().toStdString();
        }
        EXPECT_GE(passos, c.passo);
        EXPECT_TRUE(fora.untouched());
        EXPECT_TRUE(os::isRealFile(naPasta("DRAVIK.MDB")));
        EXPECT_EQ(vendas(), 5);
        if (feito && c.pasta == pastaBackup) {   // done in the folder it held
            EXPECT_TRUE(data::isSoundDatabase(QDir(guardada).filePath(QStringLiteral("DRAVIK.MDB")), admin::tabelasDaLoja()));
        }
        os::removeEntry(guardada);
        os::removeEntry(c.pasta);
    }
}

} // namespace
