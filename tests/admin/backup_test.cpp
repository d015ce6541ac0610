#include "admin_fixture.h"

#include "admin/FrmBackup.h"
#include "admin/copia_dados.h"
#include "admin/lista_pastas.h"
#include "app/estado.h"
#include "db/catalogue.h"
#include "platform/data/file/backup.h"
#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/error.h"
#include "support/peer.h"
#include "support/temp_folder.h"
#include "support/engine_reach.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <thread>

using ui::testing::Script;

namespace {

// While it lives, SQLite's default file system is one that counts the
// files opened read-only as databases under a folder, as a whole-file
// check opens them.
class AberturasParaLer {
public:
    explicit AberturasParaLer(const QString& pasta) : pasta_(QFile::encodeName(QDir(pasta).absolutePath() + u'/'))
    {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "contador-de-aberturas";
        vfs_.pAppData = this;
        vfs_.xOpen = [](sqlite3_vfs* v, sqlite3_filename nome, sqlite3_file* f, int flags, int* saida) {
            auto* eu = static_cast<AberturasParaLer*>(v->pAppData);
            if (nome && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READONLY) && eu->naPasta(nome))
                ++eu->aberturas;
            return eu->base_->xOpen(eu->base_, nome, f, flags, saida);
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~AberturasParaLer()
    {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    AberturasParaLer(const AberturasParaLer&) = delete;
    AberturasParaLer& operator=(const AberturasParaLer&) = delete;

    std::atomic<int> aberturas{0};

private:
    // A file of the folder by its path, or through a descriptor of the
    // folder held open (the system's path of the descriptor).
    bool naPasta(const QByteArray& nome) const
    {
        if (nome.startsWith(pasta_))
            return true;
        const qsizetype barra = nome.lastIndexOf('/');
        return nome.startsWith("/proc/self/fd/")
               && QFile::encodeName(QFile::symLinkTarget(QFile::decodeName(nome.left(barra)))) + '/' == pasta_;
    }

    QByteArray pasta_;
    sqlite3_vfs* base_;
    sqlite3_vfs vfs_;
};

class Backup : public ::testing::Test, public Teclado {
protected:
    Backup()
    {
        for (int n = 1; n <= 30; ++n)
            loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, DtPedido, Total) VALUES (?, 1, ?, ?)"),
                            {n, QDate(2024, 1, 1).addDays(n), n * 10.5});
        escreve(QStringLiteral("VELPAR01.CFG"), "modelo 1");
        escreve(QStringLiteral("notas.rtf"), "texto");
        escreve(QStringLiteral("outro.txt"), "fora do backup");
        loja.db.execute(QStringLiteral("INSERT INTO CatRel60Mestre (Serie, TotalizadorGeral) VALUES ('Z', 12.5)"));
        vendas.libera = [this] { passos << QStringLiteral("libera"); };
        vendas.devolve = [this] { passos << QStringLiteral("devolve"); };
        vendas.encerra = [this] { passos << QStringLiteral("encerra"); };
        // The other workstation gives up opening soon: while a step holds
        // the file alone it is refused however long it waits.
        EXPECT_EQ(outra.send(QStringLiteral("patience 200")), "ok");
    }
    void escreve(const QString& nome, const QByteArray& conteudo, const QString& pasta = {})
    {
        QFile f(QDir(pasta.isEmpty() ? loja.pasta : pasta).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    QByteArray le(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString pastaBackup() const { return QDir(loja.pasta).filePath(QStringLiteral("backup")); }
    QString banco() const { return db::databasePath(loja.pasta); }
    // The other workstation tries to open the file: answers what it got.
    QString outraTentaAbrir()
    {
        const QString r = outra.send(QStringLiteral("open %1 shared").arg(banco()));
        if (r == QLatin1String("ok"))
            outra.send(QStringLiteral("close"));
        return r;
    }

    // Every row of every table of the shop.
    std::map<QString, std::vector<QMap<QString, QString>>> linhasDaLoja()
    {
        std::map<QString, std::vector<QMap<QString, QString>>> linhas;
        for (const data::TableDef& t : db::tables())
            linhas[t.name] = tabelaInteira(loja.db, t.name);
        return linhas;
    }
    // Clicks a button of the window by the keyboard.
    void aperta(admin::FrmBackup& w, const char* botao)
    {
        w.findChild<QPushButton*>(QString::fromLatin1(botao))->setFocus();
        tecla(Qt::Key_Space);
    }
    // A backup taken by the window into its own folder, the shop's rows
    // changed, and the backup restored by the window: the shop's rows are
    // then what was saved.
    void idaEVolta()
    {
        admin::FrmBackup w(vendas);
        ativa(&w);
        const auto guardado = linhasDaLoja();
        {
            Script script;
            script.answer(ui::Answer::Ok);
            aperta(w, "Command1");
            ASSERT_EQ(script.messageTexts(), QStringList{QStringLiteral("Cópia de segurança realizada com sucesso !")});
        }
        loja.db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 10"));
        loja.db.execute(QStringLiteral("UPDATE CatRel60Mestre SET TotalizadorGeral = 0"));
        ASSERT_NE(linhasDaLoja(), guardado);
        {
            Script script;
            script.answer({ui::Answer::Yes, ui::Answer::Ok});
            script.modal([](QDialog& login) { login.reject(); });
            w.findChild<QRadioButton*>(QStringLiteral("Option2"))->setFocus();
            tecla(Qt::Key_Space);
            ASSERT_TRUE(admin::mesmaPasta(w.Dir3()->pasta(), pastaBackup()));
            aperta(w, "Command4");
            ASSERT_EQ(script.messageTexts().size(), 2);
            EXPECT_EQ(script.messageTexts()[1], kRestaurado);
        }
        // The backup left the window open; the restore, which ends the
        // session with a new login, closes it.
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Accepted);
        const auto restaurado = linhasDaLoja();
        for (const auto& [tabela, linhas] : guardado) {
            SCOPED_TRACE(tabela.toStdString());
            EXPECT_EQ(restaurado.at(tabela), linhas) << diferencas(linhas, restaurado.at(tabela));
        }
    }

    const QString kRestaurado = QStringLiteral("Restauração dos dados realizada com sucesso !\r\r"
                                               "É necessário entrar novamente no sistema.");
    LojaDeTeste loja;
    admin::JanelaVendas vendas;
    QStringList passos;
    testing_support::Peer outra{QStringLiteral(QUELVO_DATA_PEER)};
};

TEST_F(Backup, OpeningCreatesTheBackupFolderAndListsTheDataFiles)
{
    admin::FrmBackup w(vendas);
    EXPECT_TRUE(QDir(pastaBackup()).exists());
    EXPECT_TRUE(admin::mesmaPasta(w.Dir2()->pasta(), pastaBackup()));
    EXPECT_TRUE(admin::mesmaPasta(w.Dir1()->pasta(), loja.pasta));
    QStringList nomes;
    for (int i = 0; i < w.File1()->count(); ++i)
        nomes << w.File1()->item(i)->text();
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("DRAVIK.MDB"), QStringLiteral("notas.rtf"), QStringLiteral("VELPAR01.CFG")}));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Backup"));
}

// Another workstation has the file open: the warning, nothing copied, the
// sale window handed back.
TEST_F(Backup, AnotherWorkstationOnTheFileStopsTheBackupBeforeAnyCopy)
{
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(banco())), "ok");
    Script script;
    script.answer(ui::Answer::Ok);
    admin::FrmBackup w(vendas);
    ativa(&w);
    w.findChild<QPushButton*>(QStringLiteral("Command1"))->setFocus();
    tecla(Qt::Key_Space);
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("Existem computadores utilizando o Quelvo & Riradirozod ! É necessário que todos os "
                                         "computadores encerrem o Quelvo & Riradirozod para que o Backup seja efetuado.\r\r"
                                         "Operação cancelada.")});
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
    EXPECT_TRUE(QDir(pastaBackup()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(passos, (QStringList{QStringLiteral("libera"), QStringLiteral("devolve")}));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(Backup, IntoTheDataFolderItselfIsRefused)
{
    Script script;
    script.answer(ui::Answer::Ok);
    admin::FrmBackup w(vendas);
    w.Dir2()->definePasta(loja.pasta);
    w.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("O diretório origem é o mesmo do destino !\r\rOperação cancelada.")});
    EXPECT_EQ(passos, (QStringList{QStringLiteral("libera"), QStringLiteral("devolve")}));
}

// The round trip: a backup, changes, a restore; the other workstation is
// refused at every step of both, and the restored file is whole and holds
// exactly what was backed up.
TEST_F(Backup, RoundTripWithAnotherWorkstationKeptOutThroughout)
{
    const auto guardado = tabelaInteira(loja.db, QStringLiteral("CatVenda"));
    Script script;
    admin::FrmBackup w(vendas);
    ativa(&w);
    QStringList respostas;
    w.definePasso([&] { respostas << outraTentaAbrir(); });

    script.answer(ui::Answer::Ok);
    w.findChild<QPushButton*>(QStringLiteral("Command1"))->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_EQ(script.messageTexts(), QStringList{QStringLiteral("Cópia de segurança realizada com sucesso !")});
    EXPECT_GE(respostas.size(), 3);
    EXPECT_EQ(respostas.filter(QStringLiteral("err 3356")).size(), respostas.size()) << respostas.join(u',').toStdString();
    EXPECT_EQ(le(QDir(pastaBackup()).filePath(QStringLiteral("VELPAR01.CFG"))), "modelo 1");
    EXPECT_FALSE(QFileInfo::exists(QDir(pastaBackup()).filePath(QStringLiteral("outro.txt"))));
    EXPECT_TRUE(data::isSoundDatabase(QDir(pastaBackup()).filePath(QStringLiteral("DRAVIK.MDB"))));
    EXPECT_EQ(outraTentaAbrir(), "ok");

    // Work goes on after the backup.
    loja.db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 20"));
    loja.db.execute(QStringLiteral("UPDATE CatVenda SET Total = 0"));
    escreve(QStringLiteral("VELPAR01.CFG"), "modelo mudado");
    escreve(QStringLiteral("VELPAR02.CFG"), "só na pasta de dados");

    // "Restauração", by the keyboard.
    w.findChild<QRadioButton*>(QStringLiteral("Option2"))->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_TRUE(w.Dir3()->isVisible());
    EXPECT_TRUE(admin::mesmaPasta(w.Dir3()->pasta(), pastaBackup()));
    EXPECT_EQ(w.File2()->count(), 3);
    respostas.clear();
    passos.clear();
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    script.modal([](QDialog& login) { login.reject(); });   // nobody logs in again
    w.findChild<QPushButton*>(QStringLiteral("Command4"))->setFocus();
    tecla(Qt::Key_Space);
    ASSERT_EQ(script.messageTexts().size(), 3);
    EXPECT_TRUE(script.messageTexts()[1].startsWith(QStringLiteral("Os arquivos da pasta de dados serão substituídos")));
    EXPECT_EQ(script.messageTexts()[2], kRestaurado);
    EXPECT_EQ(script.modals().size(), 1);
    EXPECT_EQ(passos, (QStringList{QStringLiteral("libera"), QStringLiteral("devolve"), QStringLiteral("encerra")}));
    EXPECT_GE(respostas.size(), 3);
    EXPECT_EQ(respostas.filter(QStringLiteral("err 3356")).size(), respostas.size()) << respostas.join(u',').toStdString();

    EXPECT_TRUE(data::isSoundDatabase(banco()));
    EXPECT_EQ(tabelaInteira(loja.db, QStringLiteral("CatVenda")), guardado);
    EXPECT_EQ(le(QDir(loja.pasta).filePath(QStringLiteral("VELPAR01.CFG"))), "modelo 1");
    EXPECT_EQ(le(QDir(loja.pasta).filePath(QStringLiteral("VELPAR02.CFG"))), QByteArray("só na pasta de dados"));
    EXPECT_FALSE(QDir(admin::pastaDeRestauracao(loja.pasta)).exists());
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(banco())), "ok");
    EXPECT_EQ(outra.send(QStringLiteral("scalar SELECT COUNT(*) FROM CatVenda")), "ok 30");
}

// A folder holding a foreign or damaged database is refused and the data
// folder stays exactly as it was.
// A large database changed by another connection while the copy runs: the
// change waits for the copy, which holds every row as the source held it
// when the copy began, passes the consistency check and replaces an older
// copy under the same name whole; the change lands once the copy is done.
// The progress callback is told between runs of the one copy the clerk's
// backup makes.
TEST_F(Backup, ALargeCopyIsItsSourceAsItStoodWhileAWriterWaits)
{
    loja.db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                                   "INSERT INTO CatVenda (Documento, CodCli, DtPedido, Total, Histórico) "
                                   "SELECT 100 + i, i % 50, '2024-02-01', i * 0.5, hex(randomblob(1000)) FROM n"));
    const QString copia = QDir(pastaBackup()).filePath(QStringLiteral("DRAVIK.MDB"));
    ASSERT_TRUE(QDir().mkpath(pastaBackup()));
    escreve(QStringLiteral("DRAVIK.MDB"), "uma cópia antiga", pastaBackup());
    const QString resumo = QStringLiteral("SELECT COUNT(*) || ' ' || SUM(Total) || ' ' || SUM(length(Histórico)) || ' ' || "
                                          "SUM(unicode(substr(Histórico, Documento % 900 + 1, 1))) FROM CatVenda");
    const QString antes = loja.db.scalar(resumo).toString();
    struct Escritor {
        std::atomic<bool> esperou{false};
        int rc = -1;
    } escritor;
    std::thread outra;
    int passos = 0;
    data::backupDatabase(banco(), copia, [&] {
        if (++passos != 1)
            return;
        outra = std::thread([&] {
            const testing_support::EngineReach reach(banco());
            const QByteArray f = QFile::encodeName(banco());
            sqlite3* raw = nullptr;
            if (sqlite3_open_v2(f.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_busy_handler(raw, [](void* e, int vezes) {
                    static_cast<Escritor*>(e)->esperou = true;
                    sqlite3_sleep(5);
                    return vezes < 4000 ? 1 : 0;
                }, &escritor);
                escritor.rc = sqlite3_exec(raw, "UPDATE CatVenda SET Total = -1 WHERE Documento % 1000 = 7", nullptr,
                                           nullptr, nullptr);
            }
            sqlite3_close(raw);
        });
        // The copy goes on once the change is waiting for it.
        for (int k = 0; k < 4000 && !escritor.esperou; ++k)
            sqlite3_sleep(5);
    });
    outra.join();
    ASSERT_GE(passos, 1);
    EXPECT_TRUE(escritor.esperou);
    EXPECT_EQ(escritor.rc, SQLITE_OK);
    EXPECT_FALSE(QFileInfo::exists(copia + QStringLiteral(".parcial")));
    ASSERT_TRUE(data::isSoundDatabase(copia));
    data::Database doBackup = data::Database::open(copia);
    EXPECT_EQ(doBackup.scalar(resumo).toString(), antes);
    EXPECT_EQ(doBackup.scalar(QStringLiteral("SELECT COUNT(*) FROM CatVenda WHERE Total = -1")).toInt(), 0);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatVenda WHERE Total = -1")).toInt(), 13);
}

TEST_F(Backup, ForeignOrDamagedFilesAreRefusedAndChangeNothing)
{
    const QString origem = QDir(loja.pasta).filePath(QStringLiteral("origem"));
    ASSERT_TRUE(QDir().mkpath(origem));
    data::backupDatabase(banco(), QDir(origem).filePath(QStringLiteral("DRAVIK.MDB")));
    QByteArray bom = le(QDir(origem).filePath(QStringLiteral("DRAVIK.MDB")));
    QByteArray danificado = bom;
    for (qsizetype i = 4096; i < danificado.size(); i += 7)
        danificado[i] = char(0x5A);
    loja.db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento = 1"));
    const auto antes = tabelaInteira(loja.db, QStringLiteral("CatVenda"));
    // A database of ours without a single table.
    const QString vazio = QDir(origem).filePath(QStringLiteral("vazio.mdb"));
    data::Database::create(vazio).close();
    const QByteArray semTabelas = le(vazio);
    QFile::remove(vazio);
    struct Caso { const char* nome; QByteArray conteudo; const char* numero; };
    for (const Caso& c : {Caso{"estranho", QByteArray("isto não é um banco de dados").repeated(200), "3343"},
                          Caso{"danificado", danificado, "3224"},
                          Caso{"sem 1 byte", bom.left(bom.size() - 1), "3224"},
                          Caso{"sem 10 bytes", bom.left(bom.size() - 10), "3224"},
                          Caso{"sem uma página", bom.left(bom.size() - 4096), "3224"},
                          Caso{"nosso, sem tabelas", semTabelas, "3078"}}) {
        SCOPED_TRACE(c.nome);
        escreve(QStringLiteral("dravik.mdb"), c.conteudo, origem);
        QFile::remove(QDir(origem).filePath(QStringLiteral("DRAVIK.MDB")));
        escreve(QStringLiteral("VELPAR01.CFG"), "não deve chegar", origem);
        Script script;
        admin::FrmBackup w(vendas);
        w.findChild<QRadioButton*>(QStringLiteral("Option2"))->click();
        w.Dir3()->definePasta(origem);
        script.answer({ui::Answer::Yes, ui::Answer::Ok});
        w.findChild<QPushButton*>(QStringLiteral("Command4"))->click();
        ASSERT_EQ(script.messages().size(), 2u);
        EXPECT_TRUE(script.messages()[1].text.contains(QString::fromUtf8(c.numero))) << script.messages()[1].text.toStdString();
        EXPECT_TRUE(script.messages()[1].text.startsWith(QStringLiteral("Os dados não foram restaurados")));
        // The file named is the backup's, not the copy checked and removed.
        EXPECT_FALSE(script.messages()[1].text.contains(QStringLiteral("restauracao.tmp")))
            << script.messages()[1].text.toStdString();
        if (QByteArray(c.numero) != "3078")   // that one names the table missing
            EXPECT_TRUE(script.messages()[1].text.contains(QDir(origem).filePath(QStringLiteral("dravik.mdb"))))
                << script.messages()[1].text.toStdString();
        EXPECT_EQ(tabelaInteira(loja.db, QStringLiteral("CatVenda")), antes);
        EXPECT_EQ(le(QDir(loja.pasta).filePath(QStringLiteral("VELPAR01.CFG"))), "modelo 1");
        EXPECT_FALSE(QDir(admin::pastaDeRestauracao(loja.pasta)).exists());
        EXPECT_TRUE(data::isSoundDatabase(banco()));
        idaEVolta();
    }
}

// A backup cut short by less than a page, by the window: refused, nothing
// replaced; the value in the last page stays as stored.
TEST_F(Backup, ABackupCutShortIsNeverRestored)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatRel60Mestre (Serie, TotalizadorGeral) VALUES ('A', 168.75)"));
    ASSERT_TRUE(QDir().mkpath(pastaBackup()));
    data::backupDatabase(banco(), QDir(pastaBackup()).filePath(QStringLiteral("DRAVIK.MDB")));
    const QString copia = QDir(pastaBackup()).filePath(QStringLiteral("DRAVIK.MDB"));
    const QByteArray bom = le(copia);
    const auto antes = linhasDaLoja();
    for (int corte : {1, 2, 10}) {
        SCOPED_TRACE(corte);
        escreve(QStringLiteral("DRAVIK.MDB"), bom.left(bom.size() - corte), pastaBackup());
        Script script;
        admin::FrmBackup w(vendas);
        w.findChild<QRadioButton*>(QStringLiteral("Option2"))->click();
        script.answer({ui::Answer::Yes, ui::Answer::Ok});
        w.findChild<QPushButton*>(QStringLiteral("Command4"))->click();
        ASSERT_EQ(script.messages().size(), 2u);
        EXPECT_TRUE(script.messages()[1].text.startsWith(QStringLiteral("Os dados não foram restaurados")))
            << script.messages()[1].text.toStdString();
        EXPECT_TRUE(script.messages()[1].text.contains(QStringLiteral("3224")));
        EXPECT_EQ(linhasDaLoja(), antes);
    }
    idaEVolta();
}

// A backup folder that an unfinished backup left marked: the window's
// restore refuses it with the reason, in Portuguese, and the data folder
// stays as it was; a new backup into it takes the folder whole again.
TEST_F(Backup, AnUnfinishedBackupIsNeverRestored)
{
    ASSERT_TRUE(QDir().mkpath(pastaBackup()));
    admin::copiaBackup(loja.pasta, pastaBackup());
    escreve(QStringLiteral("VELPAR01.CFG"), "de outro backup", pastaBackup());
    escreve(QFileInfo(admin::marcaBackupIncompleto(pastaBackup())).fileName(), {}, pastaBackup());
    loja.db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 10"));
    const auto antes = linhasDaLoja();
    admin::FrmBackup w(vendas);
    ativa(&w);
    {
        Script script;
        script.answer({ui::Answer::Yes, ui::Answer::Ok});
        w.findChild<QRadioButton*>(QStringLiteral("Option2"))->setFocus();
        tecla(Qt::Key_Space);
        aperta(w, "Command4");
        ASSERT_EQ(script.messages().size(), 2u);
        const QString texto = script.messages()[1].text;
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Os dados não foram restaurados"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("não foi concluído"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Faça um novo Backup"))) << texto.toStdString();
    }
    EXPECT_EQ(linhasDaLoja(), antes);
    EXPECT_EQ(le(QDir(loja.pasta).filePath(QStringLiteral("VELPAR01.CFG"))), "modelo 1");
    idaEVolta();
    EXPECT_FALSE(QFileInfo::exists(admin::marcaBackupIncompleto(pastaBackup())));
}

// Files that are not the shop's database never stop a restore: an old
// foreign ".mdb" in the data folder goes to the backup and back as it is,
// and the compaction copy that a killed maintenance leaves is no part of a
// backup.
TEST_F(Backup, StrayFilesInTheDataFolderNeverStopARestore)
{
    escreve(QStringLiteral("ANTIGO.MDB"), "um arquivo antigo de outro programa");
    escreve(QStringLiteral("DRAVIKBACK.MDB"), "");
    admin::FrmBackup w(vendas);
    QStringList nomes;
    for (int i = 0; i < w.File1()->count(); ++i)
        nomes << w.File1()->item(i)->text();
    EXPECT_FALSE(nomes.contains(QStringLiteral("DRAVIKBACK.MDB"))) << nomes.join(u',').toStdString();
    idaEVolta();
    EXPECT_FALSE(QFileInfo::exists(QDir(pastaBackup()).filePath(QStringLiteral("DRAVIKBACK.MDB"))));
    EXPECT_EQ(le(QDir(loja.pasta).filePath(QStringLiteral("ANTIGO.MDB"))), "um arquivo antigo de outro programa");

    // A backup taken before holds the leftover too: it is not restored.
    escreve(QStringLiteral("DRAVIKBACK.MDB"), "", pastaBackup());
    QFile::remove(QDir(loja.pasta).filePath(QStringLiteral("DRAVIKBACK.MDB")));
    idaEVolta();
    EXPECT_FALSE(QFileInfo::exists(QDir(loja.pasta).filePath(QStringLiteral("DRAVIKBACK.MDB"))));
}

// The restore's own staging folder chosen as the source: refused with a
// message, its files and the data folder as they were.
TEST_F(Backup, TheStagingFolderIsNoSourceOfARestore)
{
    const QString preparo = admin::pastaDeRestauracao(loja.pasta);
    ASSERT_TRUE(QDir().mkpath(preparo));
    data::backupDatabase(banco(), QDir(preparo).filePath(QStringLiteral("DRAVIK.MDB")));
    loja.db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 5"));
    const auto antes = linhasDaLoja();
    Script script;
    script.answer(ui::Answer::Ok);
    admin::FrmBackup w(vendas);
    w.findChild<QRadioButton*>(QStringLiteral("Option2"))->click();
    w.Dir3()->definePasta(preparo);
    w.findChild<QPushButton*>(QStringLiteral("Command4"))->click();
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("O diretório selecionado é a pasta de trabalho da restauração !\r\r"
                                         "Operação cancelada.")});
    EXPECT_TRUE(QFileInfo::exists(QDir(preparo).filePath(QStringLiteral("DRAVIK.MDB"))));
    EXPECT_EQ(linhasDaLoja(), antes);
    EXPECT_THROW(admin::restauraBackup(loja.pasta, preparo), data::Error);
    EXPECT_TRUE(QFileInfo::exists(QDir(preparo).filePath(QStringLiteral("DRAVIK.MDB"))));
    QDir(preparo).removeRecursively();
    idaEVolta();
}

TEST_F(Backup, RestoreFromTheDataFolderItselfIsRefused)
{
    Script script;
    script.answer(ui::Answer::Ok);
    admin::FrmBackup w(vendas);
    w.findChild<QRadioButton*>(QStringLiteral("Option2"))->click();
    w.Dir3()->definePasta(loja.pasta);
    w.findChild<QPushButton*>(QStringLiteral("Command4"))->click();
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("O diretório selecionado é o próprio diretório de dados !\r\rOperação cancelada.")});
}

// A restore reads the database it brings whole once, as one check of that
// file does, before it puts it in place.
TEST_F(Backup, ARestoreReadsTheDatabaseItBringsWholeOnce)
{
    const QString preparo = admin::pastaDeRestauracao(loja.pasta);
    int restauracao = 0;
    {
        AberturasParaLer contador(preparo);
        idaEVolta();
        restauracao = contador.aberturas;
    }
    ASSERT_TRUE(QDir().mkpath(preparo));
    const QString copia = QDir(preparo).filePath(QStringLiteral("DRAVIK.MDB"));
    ASSERT_TRUE(QFile::copy(QDir(pastaBackup()).filePath(QStringLiteral("DRAVIK.MDB")), copia));
    int umaVerificacao = 0;
    {
        AberturasParaLer contador(preparo);
        EXPECT_TRUE(data::isSoundDatabase(copia, admin::tabelasDaLoja()));
        umaVerificacao = contador.aberturas;
    }
    QDir(preparo).removeRecursively();
    EXPECT_GT(umaVerificacao, 0);
    // The check's threads open a connection each only when they first take
    // a part the engine runs, so which of them open one varies from run to
    // run (by one per thread at most); a second reading would double the
    // count.
    EXPECT_LT(std::abs(restauracao - umaVerificacao), umaVerificacao / 2)
        << "restauração " << restauracao << ", uma verificação " << umaVerificacao;
}

// A database file of the shop damaged in each way that the engine refuses
// as a connection that may write reads it, though one that only reads
// passes it, and a sound one in WAL mode.
struct Dano {
    const char* nome;
    const char* sql;                          // run on a connection of its own
    std::function<void(QByteArray&)> bytes;   // then made on the file's bytes
    bool sao = false;
};

void put4(QByteArray& b, qint64 at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = char(v >> (24 - 8 * k));
}

const Dano kDanos[] = {
    {"o texto de um CHECK", "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                            "'CHECK(length(\"Histórico\") > 0)', 'CHECK(lengtx(\"Histórico\") > 0)') WHERE name = 'CatVenda'",
     {}},
    {"uma linha que quebra um CHECK",
     "PRAGMA ignore_check_constraints = ON; UPDATE CatVenda SET Total = 'abc' WHERE Documento = 3", {}},
    {"um número numa coluna de texto", "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                                       "'\"Total\" DOUBLE', '\"Total\" TEXT') WHERE name = 'CatVenda'",
     {}},
    {"vácuo incremental sem auto-vácuo", nullptr, [](QByteArray& b) { put4(b, 64, 1); }},
    {"modo WAL, são", "PRAGMA journal_mode = WAL", {}, true},
};

// Damages the database file at `arquivo` as `d` says; the file must change.
void danifica(const QString& arquivo, const Dano& d)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray antes = f.readAll();
    f.close();
    if (d.sql) {
        const testing_support::EngineReach reach(arquivo);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        data::detail::registerTextFunctions(raw);
        char* erro = nullptr;
        EXPECT_EQ(sqlite3_exec(raw, d.sql, nullptr, nullptr, &erro), SQLITE_OK) << (erro ? erro : "");
        sqlite3_free(erro);
        sqlite3_close(raw);
    }
    if (d.bytes) {
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        d.bytes(b);
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(b), b.size());
        f.close();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_NE(f.readAll(), antes);
}

// What the engine's full check says of the file at `arquivo`, as a
// connection that may write makes it.
QString verificacaoDoMotor(const QString& arquivo)
{
    const testing_support::EngineReach reach(arquivo);
    sqlite3* raw = nullptr;
    QString resposta;
    if (sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        data::detail::registerTextFunctions(raw);
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(raw, "PRAGMA integrity_check(1)", -1, &st, nullptr);
        resposta = rc != SQLITE_OK                 ? QString::fromUtf8(sqlite3_errmsg(raw))
                   : sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                                    : QString::fromUtf8(sqlite3_errmsg(raw));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return resposta;
}

// The shop's file damaged in each way: the backup is refused, saying that
// the shop's file is damaged and that table maintenance repairs it, and
// the last good backup stays byte for byte. The sound file in WAL mode is
// backed up.
TEST_F(Backup, ADamagedShopIsNeverBackedUp)
{
    ASSERT_TRUE(QDir().mkpath(pastaBackup()));
    const QString copia = QDir(pastaBackup()).filePath(QStringLiteral("DRAVIK.MDB"));
    loja.db.close();
    const QByteArray sao = le(banco());
    for (const Dano& d : kDanos) {
        SCOPED_TRACE(d.nome);
        escreve(QStringLiteral("DRAVIK.MDB"), sao);
        loja.db = data::Database::open(banco());
        admin::copiaBackup(loja.pasta, pastaBackup());
        const QByteArray ultimo = le(copia);
        danifica(banco(), d);
        EXPECT_EQ(verificacaoDoMotor(banco()) == QStringLiteral("ok"), d.sao) << verificacaoDoMotor(banco()).toStdString();
        admin::FrmBackup w(vendas);
        ativa(&w);
        Script script;
        script.answer(ui::Answer::Ok);
        aperta(w, "Command1");
        ASSERT_EQ(script.messages().size(), 1u);
        const QString texto = script.messages()[0].text;
        if (d.sao) {
            EXPECT_EQ(texto, QStringLiteral("Cópia de segurança realizada com sucesso !"));
            EXPECT_TRUE(data::isSoundDatabase(copia, admin::tabelasDaLoja()));
        } else {
            EXPECT_TRUE(texto.startsWith(QStringLiteral("A cópia de segurança ficou incompleta !\r\r3224 - O banco de dados")))
                << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("danificado"))) << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("Manutenção de Tabelas"))) << texto.toStdString();
            EXPECT_FALSE(texto.contains(QStringLiteral("Erro de disco"))) << texto.toStdString();
            EXPECT_EQ(le(copia), ultimo);
        }
        EXPECT_FALSE(QFileInfo::exists(data::partialCopyPath(copia)));
        loja.db.close();
    }
    escreve(QStringLiteral("DRAVIK.MDB"), sao);
    loja.db = data::Database::open(banco());
}

// A backup damaged in each way: the restore is refused, the shop's file
// stays byte for byte and no staging folder is left. The sound file in
// WAL mode is restored, and the shop then holds its rows.
TEST_F(Backup, ADamagedBackupIsNeverRestored)
{
    const QString origem = QDir(loja.pasta).filePath(QStringLiteral("origem"));
    ASSERT_TRUE(QDir().mkpath(origem));
    const QString copia = QDir(origem).filePath(QStringLiteral("DRAVIK.MDB"));
    admin::copiaBackup(loja.pasta, origem);
    const QByteArray bom = le(copia);
    const auto guardado = linhasDaLoja();
    for (const Dano& d : kDanos) {
        SCOPED_TRACE(d.nome);
        escreve(QStringLiteral("DRAVIK.MDB"), bom, origem);
        danifica(copia, d);
        EXPECT_EQ(verificacaoDoMotor(copia) == QStringLiteral("ok"), d.sao) << verificacaoDoMotor(copia).toStdString();
        loja.db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 25"));
        const auto antes = linhasDaLoja();
        const QByteArray daLoja = le(banco());
        Script script;
        admin::FrmBackup w(vendas);
        w.findChild<QRadioButton*>(QStringLiteral("Option2"))->click();
        w.Dir3()->definePasta(origem);
        script.answer({ui::Answer::Yes, ui::Answer::Ok});
        script.modal([](QDialog& login) { login.reject(); });
        w.findChild<QPushButton*>(QStringLiteral("Command4"))->click();
        ASSERT_EQ(script.messages().size(), 2u);
        const QString texto = script.messages()[1].text;
        EXPECT_FALSE(QDir(admin::pastaDeRestauracao(loja.pasta)).exists());
        if (d.sao) {
            EXPECT_EQ(texto, kRestaurado);
            EXPECT_EQ(linhasDaLoja(), guardado);
            EXPECT_EQ(loja.db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
            EXPECT_TRUE(data::isSoundDatabase(banco(), admin::tabelasDaLoja()));
        } else {
            EXPECT_TRUE(texto.startsWith(QStringLiteral("Os dados não foram restaurados: a pasta de dados ficou como estava.")))
                << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("3224"))) << texto.toStdString();
            EXPECT_EQ(le(banco()), daLoja);
            EXPECT_EQ(linhasDaLoja(), antes);
        }
    }
}

// Fails the file step it names of a restore's swap.
const char* passoQueFalha = nullptr;
void falhaNoPasso(const char* passo)
{
    if (passoQueFalha && std::strcmp(passo, passoQueFalha) == 0)
        data::raise(data::err::DiskError, QStringLiteral("falha simulada em %1").arg(QLatin1String(passo)));
}

// A restore that fails at any step after the database file is swapped in:
// once it is in place, once it has opened and answered, and while each
// other file goes in or right after the last. The shop's previous files go
// back: the data folder is byte for byte as it was, with no staging folder
// and no file that only the backup held, and the shop works on; a restore
// afterwards passes.
TEST_F(Backup, ARestoreFailingAfterTheSwapLeavesTheDataFolderAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(pastaBackup()));
    admin::copiaBackup(loja.pasta, pastaBackup());
    escreve(QStringLiteral("VELPAR02.CFG"), "só no backup", pastaBackup());
    escreve(QStringLiteral("VELPAR01.CFG"), "modelo do backup", pastaBackup());
    loja.db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 12"));
    const auto antes = linhasDaLoja();
    const auto pastaDeDados = [&] {
        QMap<QString, QByteArray> arquivos;
        // All but the lock file, which tells who has the database open
        // and which workstation wrote last: the shop's files.
        for (const QString& nome : QDir(loja.pasta).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!nome.endsWith(QStringLiteral(".lock")))
                arquivos.insert(nome, le(QDir(loja.pasta).filePath(nome)));
        return arquivos;
    };
    const auto dados = pastaDeDados();
    ASSERT_FALSE(dados.contains(QStringLiteral("VELPAR02.CFG")));
    // Four files copied into the staging folder (one call each), then the
    // three other than the database moved in (one call each).
    struct Caso { const char* nome; const char* passo; int chamada; };
    for (const Caso& c : {Caso{"o banco no lugar", "swapped", 0}, Caso{"o banco aberto", "opened", 0},
                          Caso{"o primeiro outro arquivo", nullptr, 5}, Caso{"o segundo", nullptr, 6},
                          Caso{"depois do último", nullptr, 7}}) {
        SCOPED_TRACE(c.nome);
        passoQueFalha = c.passo;
        data::detail::fileStepHook = falhaNoPasso;
        int chamadas = 0;
        try {
            // As the window's restore holds the file: this workstation alone.
            data::Database sozinho = data::Database::open(banco(), data::OpenMode::Exclusive);
            admin::restauraBackup(loja.pasta, pastaBackup(), [&] {
                if (++chamadas == c.chamada)
                    data::raise(data::err::DiskError, QStringLiteral("falha simulada"));
            });
            ADD_FAILURE() << "a restauração terminou";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), data::err::DiskError) << e.what();
        }
        data::detail::fileStepHook = nullptr;
        passoQueFalha = nullptr;
        EXPECT_EQ(pastaDeDados(), dados);
        EXPECT_FALSE(QDir(admin::pastaDeRestauracao(loja.pasta)).exists());
        EXPECT_EQ(linhasDaLoja(), antes);
    }
    idaEVolta();
}

TEST_F(Backup, FolderListsOpenAFolderWithEnter)
{
    QDir().mkpath(QDir(pastaBackup()).filePath(QStringLiteral("semana1")));
    admin::FrmBackup w(vendas);
    ativa(&w);
    w.Dir2()->setFocus();
    QCoreApplication::processEvents();
    tecla(Qt::Key_Down);   // from the current folder to its first subfolder
    EXPECT_TRUE(admin::mesmaPasta(w.Dir2()->pasta(), pastaBackup()));   // highlighting opens nothing
    tecla(Qt::Key_Return);
    EXPECT_TRUE(admin::mesmaPasta(w.Dir2()->pasta(), QDir(pastaBackup()).filePath(QStringLiteral("semana1"))));
}

// A folder reached by two paths (a second mount of it, a link to it) is one
// folder, as the backup's refusal of the data folder as its destination
// needs: found by its device and inode, not by its path.
TEST(MesmaPasta, OneFolderByTwoPathsIsFoundByItsDeviceAndInode)
{
    const testing_support::TempFolder dir;
    const QString dados = dir.file(QStringLiteral("dados"));
    const QString montada = dir.file(QStringLiteral("montada"));
    const QString atalho = dir.file(QStringLiteral("atalho"));
    ASSERT_TRUE(QDir().mkpath(dados) && QDir().mkpath(montada) && QDir().mkpath(dir.file(QStringLiteral("outra"))));
    ASSERT_TRUE(QFile::link(dados, atalho));
    EXPECT_TRUE(admin::mesmaPasta(dados, atalho + QLatin1Char('/')));
    EXPECT_FALSE(admin::mesmaPasta(dados, dir.file(QStringLiteral("outra"))));
    EXPECT_FALSE(admin::mesmaPasta(dados, montada));
    if (::mount(QFile::encodeName(dados).constData(), QFile::encodeName(montada).constData(), nullptr, MS_BIND, nullptr)
        != 0)
        GTEST_SKIP() << "no second mount of a folder may be made here";
    EXPECT_TRUE(admin::mesmaPasta(dados, montada));
    EXPECT_TRUE(admin::mesmaPasta(montada + QLatin1Char('/'), atalho));
    ::umount2(QFile::encodeName(montada).constData(), MNT_DETACH);
}

} // namespace
