// The pause between two tries of a write refused by another workstation.

#include "app/gravacao.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "support/lock_patience.h"
#include "support/peer.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::Peer;

// A timer of a window comes due while a write waits for another
// workstation: its work waits until the write is over. The other
// workstation holds the file until the pause between two tries has begun
// and the timer has come due inside it; only then is it told to commit.
TEST(EsperaDeBloqueio, NenhumTemporizadorComecaTrabalhoDentroDaPausa)
{
    const testing_support::LockPatience paciencia;   // the tries go on until the other commits
    testing_support::TempFolder pasta;
    const QString caminho = pasta.file(QStringLiteral("DRAVIK.MDB"));
    data::Database db = data::Database::create(caminho);
    db.execute(QStringLiteral("CREATE TABLE Conta (N INTEGER)"));
    db.setBusyTimeout(50);

    Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(caminho)), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("exec INSERT INTO Conta (N) VALUES (1)")), "ok");

    app::instalaEsperaDeBloqueio();
    bool gravando = false;
    int dentro = 0, depois = 0;
    QTimer relogio;
    relogio.setInterval(15);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        db.scalar(QStringLiteral("SELECT count(*) FROM Conta"));
        ++(gravando ? dentro : depois);
    });
    // A posted call runs at the first events handled, inside the pause
    // after the first refusal (no event is handled before it).
    bool pausou = false;
    QObject contexto;
    QMetaObject::invokeMethod(&contexto, [&] {
        pausou = gravando;
        while (relogio.remainingTime() > 0)
            QThread::msleep(1);
        outra.post(QStringLiteral("commit"));
    }, Qt::QueuedConnection);
    relogio.start();
    gravando = true;
    const bool gravou = app::gravaTudoOuNada(db, [&] { db.execute(QStringLiteral("INSERT INTO Conta (N) VALUES (2)")); });
    gravando = false;
    EXPECT_TRUE(gravou);
    EXPECT_TRUE(pausou);
    EXPECT_EQ(dentro, 0);
    while (depois == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GT(depois, 0);   // the timer goes on after the pause
    data::setLockWait({});
    EXPECT_EQ(outra.receive(), "ok");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM Conta")).toInt(), 2);
}
