#include "admin_fixture.h"

#include "admin/copia_dados.h"
#include "app/sobras.h"
#include "platform/data/file/backup.h"
#include "platform/data/error.h"
#include "platform/os/entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the crash helper; answers whether it was killed (rather than ending).
bool rodaAteMorrer(const QStringList& argumentos)
{
    QProcess p;
    p.start(QStringLiteral(QUELVO_ADMIN_PEER), argumentos);
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitStatus() == QProcess::CrashExit;
}

QList<qint64> documentos(const QString& banco)
{
    data::Database db = data::Database::open(banco);
    QList<qint64> out;
    data::Recordset rs = db.query(QStringLiteral("SELECT Documento FROM CatVenda ORDER BY 1"));
    for (; !rs.eof(); rs.moveNext())
        out << rs.value(0).toInt();
    return out;
}

QByteArray le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escreve(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

// Every file of a folder and its subfolders, by relative path.
QStringList arquivos(const QString& pasta)
{
    QStringList out;
    const QDir raiz(pasta);
    for (const QFileInfo& i : raiz.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        out << i.fileName();
        if (i.isDir())
            for (const QString& dentro : arquivos(i.absoluteFilePath()))
                out << i.fileName() + QLatin1Char('/') + dentro;
    }
    return out;
}

class Queda : public ::testing::Test {
protected:
    Queda()
    {
        for (int n = 1; n <= 5; ++n)
            loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (?)"), {n});
        loja.db.close();
    }
    QString banco() const { return db::databasePath(loja.pasta); }
    QString naPasta(const char* nome) const { return QDir(loja.pasta).filePath(QString::fromLatin1(nome)); }
    LojaDeTeste loja;
};

// Killed at every step of a restore, then started again: the data folder
// holds the old database with the old files, or the restored database with
// the restored files, whole, never a mix, and nothing of the restore's
// staging is left.
TEST_F(Queda, ARestoreKilledAtAnyStepIsFinishedOrUndoneByTheNextStart)
{
    const QString origem = loja.temp.file(QStringLiteral("copia"));
    ASSERT_TRUE(QDir().mkpath(origem));
    {
        data::Database db = data::Database::open(banco());
        data::backupDatabase(banco(), QDir(origem).filePath(QStringLiteral("DRAVIK.MDB")));
        db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 2"));
    }
    escreve(QDir(origem).filePath(QStringLiteral("VELPAR01.CFG")), "novo 1");
    escreve(QDir(origem).filePath(QStringLiteral("VELPAR02.CFG")), "novo 2");
    const QList<qint64> velho{1, 2}, novo{1, 2, 3, 4, 5};
    bool chegouAoFim = false;
    int mortes = 0;
    for (int passo = 1; passo <= 12 && !chegouAoFim; ++passo) {
        SCOPED_TRACE(passo);
        escreve(naPasta("VELPAR01.CFG"), "velho 1");
        escreve(naPasta("VELPAR02.CFG"), "velho 2");
        const bool morreu = rodaAteMorrer({QStringLiteral("restore"), loja.pasta, origem, QString::number(passo)});
        chegouAoFim = !morreu;
        mortes += morreu;
        app::limpaSobras(loja.pasta);
        EXPECT_FALSE(QFileInfo::exists(app::pastaDeRestauracao(loja.pasta)));
        ASSERT_TRUE(QFileInfo::exists(banco()));
        EXPECT_TRUE(data::isSoundDatabase(banco(), admin::tabelasDaLoja()));
        const QList<qint64> achados = documentos(banco());
        const QByteArray cfgs = le(naPasta("VELPAR01.CFG")) + '+' + le(naPasta("VELPAR02.CFG"));
        if (achados == velho) {
            EXPECT_EQ(cfgs, "velho 1+velho 2");
        } else if (achados == novo) {
            EXPECT_EQ(cfgs, "novo 1+novo 2");
        } else {
            ADD_FAILURE() << "documentos inesperados";
        }
        if (chegouAoFim) {
            EXPECT_EQ(achados, novo);
        }
        // Back to the old state for the next kill point.
        data::Database db = data::Database::open(banco());
        db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 2"));
    }
    EXPECT_TRUE(chegouAoFim);
    EXPECT_GE(mortes, 5);
}

// A compaction killed midway leaves its copy; the next start removes it and
// the database is whole.
TEST_F(Queda, ACompactionKilledAtAnyStepLeavesAWholeDatabaseAndNoCopy)
{
    for (int passo = 1; passo <= 4; ++passo) {
        SCOPED_TRACE(passo);
        const bool morreu = rodaAteMorrer({QStringLiteral("compact"), loja.pasta, QString::number(passo)});
        EXPECT_EQ(morreu, passo <= 3);
        EXPECT_EQ(QFileInfo::exists(naPasta("DRAVIKBACK.MDB")), morreu);
        app::limpaSobras(loja.pasta);
        EXPECT_FALSE(QFileInfo::exists(naPasta("DRAVIKBACK.MDB")));
        ASSERT_TRUE(QFileInfo::exists(banco()));
        EXPECT_TRUE(data::isSoundDatabase(banco()));
        EXPECT_EQ(documentos(banco()), (QList<qint64>{1, 2, 3, 4, 5}));
    }
}

// A backup killed midway leaves a partial copy in its destination; the next
// start removes it, and the database there is whole (a kill among the
// renames leaves the folder marked unfinished). Files that are not the
// program's stay where they are.
TEST_F(Queda, ABackupKilledMidwayLeavesNothingAfterTheNextStart)
{
    const QString destino = loja.temp.file(QStringLiteral("destino"));
    ASSERT_TRUE(QDir().mkpath(destino));
    escreve(naPasta("VELPAR01.CFG"), "modelo");
    escreve(QDir(destino).filePath(QStringLiteral("nota.parcial")), "do usuário");
    escreve(QDir(destino).filePath(QStringLiteral("VELPAR01.CFG.txt")), "do usuário");
    ASSERT_FALSE(rodaAteMorrer({QStringLiteral("backup"), loja.pasta, destino, QStringLiteral("99")}));
    const QByteArray anterior = le(QDir(destino).filePath(QStringLiteral("DRAVIK.MDB")));
    ASSERT_FALSE(anterior.isEmpty());
    const QStringList limpo = arquivos(destino);
    bool chegouAoFim = false;
    for (int passo = 1; passo <= 20 && !chegouAoFim; ++passo) {
        SCOPED_TRACE(passo);
        const bool morreu = rodaAteMorrer({QStringLiteral("backup"), loja.pasta, destino, QString::number(passo)});
        chegouAoFim = !morreu;
        if (passo == 1) {
            EXPECT_TRUE(QFileInfo::exists(QDir(destino).filePath(QStringLiteral("DRAVIK.MDB.parcial"))));
        }
        app::limpaSobras(loja.pasta);
        QStringList achados = arquivos(destino);
        achados.removeOne(QFileInfo(admin::marcaBackupIncompleto(destino)).fileName());
        EXPECT_EQ(achados, limpo);
        EXPECT_FALSE(QFileInfo::exists(app::marcaBackupEmCurso(loja.pasta)));
        EXPECT_TRUE(data::isSoundDatabase(QDir(destino).filePath(QStringLiteral("DRAVIK.MDB")), admin::tabelasDaLoja()));
        EXPECT_EQ(le(QDir(destino).filePath(QStringLiteral("nota.parcial"))), "do usuário");
    }
    EXPECT_TRUE(chegouAoFim);
}

// What a backup folder holds after a backup stopped midway: the older
// backup whole, the newer one whole, or the mark of an unfinished backup,
// which a restore refuses, leaving the data folder as it was.
class BackupInterrompido : public Queda {
protected:
    BackupInterrompido()
    {
        destino = loja.temp.file(QStringLiteral("destino"));
        QDir().mkpath(destino);
        // The older backup: five sales and the old models.
        escreve(naPasta("VELPAR01.CFG"), "velho 1");
        escreve(naPasta("VELPAR02.CFG"), "velho 2");
        EXPECT_FALSE(rodaAteMorrer({QStringLiteral("backup"), loja.pasta, destino, QStringLiteral("999")}));
        for (const QString& nome : admin::arquivosDeDados(destino))
            anterior.insert(nome, le(noDestino(nome)));
        // The newer state of the data folder: two sales and new models.
        data::Database db = data::Database::open(banco());
        db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 2"));
        escreve(naPasta("VELPAR01.CFG"), "novo 1");
        escreve(naPasta("VELPAR02.CFG"), "novo 2");
    }
    QString noDestino(const QString& nome) const { return QDir(destino).filePath(nome); }
    // The lines a backup or restore (`modo` "backup-limit" or
    // "restore-limit") says when it may write no byte; empty when it did
    // not fail.
    QStringList semEspaco(const char* modo) const
    {
        QProcess p;
        p.start(QStringLiteral(QUELVO_ADMIN_PEER), {QLatin1String(modo), loja.pasta, destino, QStringLiteral("0")});
        if (!p.waitForFinished(60000) || p.exitCode() != 1)
            return {};
        return QString::fromUtf8(p.readAllStandardError()).trimmed().split(QLatin1Char('\n'));
    }
    void voltaAoAnterior()
    {
        for (const QString& nome : QDir(destino).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(noDestino(nome));
        for (auto it = anterior.cbegin(); it != anterior.cend(); ++it)
            escreve(noDestino(it.key()), it.value());
    }
    // Which backup the folder holds: "anterior", "nova", "recusada" (marked,
    // and a restore refuses it) or "mistura".
    QString oQueHa()
    {
        const QString cfgs = QString::fromUtf8(le(noDestino(QStringLiteral("VELPAR01.CFG"))) + '+'
                                               + le(noDestino(QStringLiteral("VELPAR02.CFG"))));
        const QString copia = noDestino(QStringLiteral("DRAVIK.MDB"));
        if (QFileInfo::exists(admin::marcaBackupIncompleto(destino))) {
            const QList<qint64> antes = documentos(banco());
            try {
                data::Database exclusivo = data::Database::open(banco(), data::OpenMode::Exclusive);
                admin::restauraBackup(loja.pasta, destino);
                return QStringLiteral("restaurada apesar da marca");
            } catch (const data::Error& e) {
                EXPECT_EQ(e.number(), data::err::InvalidPath);
                EXPECT_TRUE(e.description().contains(QStringLiteral("não foi concluído"))) << e.what();
            }
            EXPECT_EQ(documentos(banco()), antes);
            EXPECT_EQ(le(naPasta("VELPAR01.CFG")), "novo 1");
            return QStringLiteral("recusada");
        }
        if (!data::isSoundDatabase(copia, admin::tabelasDaLoja()))
            return QStringLiteral("banco danificado");
        const QList<qint64> achados = documentos(copia);
        if (achados == QList<qint64>{1, 2, 3, 4, 5} && cfgs == QLatin1String("velho 1+velho 2"))
            return QStringLiteral("anterior");
        if (achados == QList<qint64>{1, 2} && cfgs == QLatin1String("novo 1+novo 2"))
            return QStringLiteral("nova");
        return QStringLiteral("mistura: %1 vendas, %2").arg(achados.size()).arg(cfgs);
    }
    QString destino;
    QMap<QString, QByteArray> anterior;
};

// Killed at every step of a backup, then started again: never a mix.
TEST_F(BackupInterrompido, KilledAtAnyStepLeavesOneWholeBackupOrARefusedFolder)
{
    QMap<QString, int> vistos;
    bool chegouAoFim = false;
    for (int passo = 1; passo <= 20 && !chegouAoFim; ++passo) {
        SCOPED_TRACE(passo);
        voltaAoAnterior();
        chegouAoFim = !rodaAteMorrer({QStringLiteral("backup"), loja.pasta, destino, QString::number(passo)});
        app::limpaSobras(loja.pasta);
        const QString achado = oQueHa();
        EXPECT_TRUE(achado == QLatin1String("anterior") || achado == QLatin1String("nova")
                    || achado == QLatin1String("recusada"))
            << achado.toStdString();
        if (chegouAoFim) {
            EXPECT_EQ(achado, QStringLiteral("nova"));
        }
        ++vistos[achado];
    }
    EXPECT_TRUE(chegouAoFim);
    EXPECT_GE(vistos.value(QStringLiteral("anterior")), 2);
    EXPECT_GE(vistos.value(QStringLiteral("recusada")), 2);
    // A new backup into a marked folder takes it whole.
    voltaAoAnterior();
    escreve(admin::marcaBackupIncompleto(destino), {});
    ASSERT_FALSE(rodaAteMorrer({QStringLiteral("backup"), loja.pasta, destino, QStringLiteral("999")}));
    EXPECT_EQ(oQueHa(), QStringLiteral("nova"));
}

// A disk that fills up midway, with the database copied and a model file
// not: the backup fails and the older backup stays whole, with no partial
// file beside it.
TEST_F(BackupInterrompido, AFullDiskMidwayKeepsTheOlderBackupWhole)
{
    voltaAoAnterior();
    const qint64 limite = 4 * QFileInfo(banco()).size();
    escreve(naPasta("VELPAR02.CFG"), QByteArray(int(2 * limite), 'x'));
    QProcess p;
    p.start(QStringLiteral(QUELVO_ADMIN_PEER),
            {QStringLiteral("backup-limit"), loja.pasta, destino, QString::number(limite)});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).trimmed(), QStringLiteral("3043"));
    QStringList esperados = anterior.keys();
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(QDir(destino).entryList(QDir::Files | QDir::Hidden, QDir::Name), esperados);
    EXPECT_EQ(oQueHa(), QStringLiteral("anterior"));
}

// A disk too full for even the backup's first mark: the backup fails and
// leaves no mark in the data folder, nor anything in the destination.
TEST_F(BackupInterrompido, ADiskFullFromTheStartLeavesNoMark)
{
    voltaAoAnterior();
    EXPECT_EQ(semEspaco("backup-limit"), QStringList{QStringLiteral("3043")});
    EXPECT_FALSE(os::entryExists(app::marcaBackupEmCurso(loja.pasta)));
    EXPECT_FALSE(os::entryExists(app::marcaBackupNoDestino(destino)));
    EXPECT_EQ(oQueHa(), QStringLiteral("anterior"));
}

// A restore that cannot write its copies into the data folder names the
// data folder, not the backup's file it was reading.
TEST_F(BackupInterrompido, ARestoreThatCannotWriteTheDataFolderSaysSo)
{
    voltaAoAnterior();
    const QStringList saida = semEspaco("restore-limit");
    ASSERT_EQ(saida.size(), 2);
    EXPECT_EQ(saida[0], QStringLiteral("3043"));
    EXPECT_TRUE(saida[1].contains(QDir::toNativeSeparators(QDir::cleanPath(loja.pasta)))) << saida[1].toStdString();
    EXPECT_FALSE(saida[1].contains(destino)) << saida[1].toStdString();
    EXPECT_TRUE(saida[1].contains(QStringLiteral("não há espaço"))) << saida[1].toStdString();
    EXPECT_FALSE(os::entryExists(admin::pastaDeRestauracao(loja.pasta)));
    EXPECT_EQ(le(naPasta("VELPAR01.CFG")), "novo 1");
}

} // namespace
