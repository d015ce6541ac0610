#include "admin_fixture.h"

#include "admin/copia_dados.h"
#include "app/sobras.h"
#include "platform/data/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    for (int passo = 1; passo <= 3; ++passo) {
        SCOPED_TRACE(passo);
        const bool morreu = rodaAteMorrer({QStringLiteral("compact"), loja.pasta, QString::number(passo)});
        EXPECT_EQ(morreu, passo <= 2);
        EXPECT_EQ(QFileInfo::exists(naPasta("DRAVIKBACK.MDB")), morreu);
        app::limpaSobras(loja.pasta);
        EXPECT_FALSE(QFileInfo::exists(naPasta("DRAVIKBACK.MDB")));
        ASSERT_TRUE(QFileInfo::exists(banco()));
        EXPECT_TRUE(data::isSoundDatabase(banco()));
        EXPECT_EQ(documentos(banco()), (QList<qint64>{1, 2, 3, 4, 5}));
    }
}

// A backup killed midway leaves a partial copy in its destination; the next
// start removes it and the older backup there stays whole. Files that are
// not the program's stay where they are.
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
    for (int passo = 1; passo <= 6 && !chegouAoFim; ++passo) {
        SCOPED_TRACE(passo);
        const bool morreu = rodaAteMorrer({QStringLiteral("backup"), loja.pasta, destino, QString::number(passo)});
        chegouAoFim = !morreu;
        if (passo == 1) {
            EXPECT_TRUE(QFileInfo::exists(QDir(destino).filePath(QStringLiteral("DRAVIK.MDB.parcial"))));
        }
        app::limpaSobras(loja.pasta);
        EXPECT_EQ(arquivos(destino), limpo);
        EXPECT_FALSE(QFileInfo::exists(app::marcaBackupEmCurso(loja.pasta)));
        EXPECT_TRUE(data::isSoundDatabase(QDir(destino).filePath(QStringLiteral("DRAVIK.MDB")), admin::tabelasDaLoja()));
        EXPECT_EQ(le(QDir(destino).filePath(QStringLiteral("nota.parcial"))), "do usuário");
    }
    EXPECT_TRUE(chegouAoFim);
}

} // namespace
