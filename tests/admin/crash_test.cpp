#include "admin_fixture.h"

#include "admin/copia_dados.h"
#include "platform/data/backup.h"

#include <QDir>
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

class Queda : public ::testing::Test {
protected:
    Queda()
    {
        for (int n = 1; n <= 5; ++n)
            loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (?)"), {n});
        loja.db.close();
    }
    QString banco() const { return db::databasePath(loja.pasta); }
    LojaDeTeste loja;
};

// Killed at every step of a restore: the next start finds the old database
// or the restored one, whole, never an empty or partial one.
TEST_F(Queda, ARestoreKilledAtAnyStepLeavesAWholeDatabase)
{
    const QString origem = loja.temp.file(QStringLiteral("copia"));
    ASSERT_TRUE(QDir().mkpath(origem));
    {
        data::Database db = data::Database::open(banco());
        data::backupDatabase(banco(), QDir(origem).filePath(QStringLiteral("DRAVIK.MDB")));
        db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 2"));
    }
    const QList<qint64> velho{1, 2}, novo{1, 2, 3, 4, 5};
    bool chegouAoFim = false;
    for (int passo = 1; passo <= 8 && !chegouAoFim; ++passo) {
        SCOPED_TRACE(passo);
        const bool morreu = rodaAteMorrer({QStringLiteral("restore"), loja.pasta, origem, QString::number(passo)});
        chegouAoFim = !morreu;
        ASSERT_TRUE(QFileInfo::exists(banco()));
        EXPECT_TRUE(data::isSoundDatabase(banco()));
        const QList<qint64> achados = documentos(banco());
        EXPECT_TRUE(achados == velho || achados == novo);
        if (chegouAoFim) {
            EXPECT_EQ(achados, novo);
        }
        // Back to the old state for the next kill point.
        data::Database db = data::Database::open(banco());
        db.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento > 2"));
    }
    EXPECT_TRUE(chegouAoFim);
}

TEST_F(Queda, ACompactionKilledAtAnyStepLeavesAWholeDatabase)
{
    for (int passo = 1; passo <= 3; ++passo) {
        SCOPED_TRACE(passo);
        const bool morreu = rodaAteMorrer({QStringLiteral("compact"), loja.pasta, QString::number(passo)});
        EXPECT_EQ(morreu, passo <= 2);
        ASSERT_TRUE(QFileInfo::exists(banco()));
        EXPECT_TRUE(data::isSoundDatabase(banco()));
        EXPECT_EQ(documentos(banco()), (QList<qint64>{1, 2, 3, 4, 5}));
    }
}

} // namespace
