#pragma once

// Shared by the tests of the store, sale-code, ICMS and nature windows: a
// data folder with the shop's database, and keys typed as a clerk types
// them into the widget that has the focus.

#include <atomic>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include "app/app_fixture.h"
#include "app/estado.h"
#include "app/shop_database.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "support/lock_patience.h"
#include "support/peer.h"
#include "support/printers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

namespace registros_teste {

inline void tecla(QWidget* w, int key, const QString& texto = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, texto);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, texto);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

inline int codigoDaTecla(QChar c)
{
    if (c.isLetter() && c.unicode() < 128)
        return Qt::Key_A + (c.toUpper().unicode() - u'A');
    if (c.isDigit())
        return Qt::Key_0 + (c.unicode() - u'0');
    switch (c.unicode()) {
    case u',': return Qt::Key_Comma;
    case u'.': return Qt::Key_Period;
    case u'-': return Qt::Key_Minus;
    case u'/': return Qt::Key_Slash;
    case u' ': return Qt::Key_Space;
    default: return Qt::Key_unknown;
    }
}

// Types `texto` key by key into the widget that has the focus.
inline void digita(const QString& texto)
{
    for (const QChar c : texto)
        tecla(QApplication::focusWidget(), codigoDaTecla(c), QString(c));
}

// Makes the window shown by a modal handler the active one, so that focus
// moves send their events as they do for a user.
inline void ativa(QWidget& janela)
{
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    QApplication::processEvents();
}

// A key (Enter by default) pressed in the widget that has the focus.
inline void aperta(int key = Qt::Key_Return, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    tecla(QApplication::focusWidget(), key, {}, mods);
}

} // namespace registros_teste

// A data folder holding the database as a start leaves it, named by
// estado().CaminhoDados, and a handle on it for the test's own reads.
class LojaComBanco : public AppFolders {
protected:
    LojaComBanco()
    {
        const QString pasta = QDir(home()).filePath(QStringLiteral("dados")) + QDir::separator();
        QDir().mkpath(pasta);
        criaBancoDeLoja(pasta);
        app::estado().CaminhoDados = pasta;
        app::estado().CodUsuario = 1;
        banco = data::Database::open(db::databasePath(pasta));
    }
    data::Database banco;
};

// Another workstation in the middle of a write: it has begun a transaction
// and run `sql`, so it holds the file, and it commits only once this process
// has joined the writers' line behind it (its ticket drawn in the lock
// file), or once the test asks whether this process waited. Two saves of
// the same key "at once". Meanwhile this process waits with the program's
// patience, so the save waits until the other's write has ended.
class EscritaDeOutraEstacao {
public:
    explicit EscritaDeOutraEstacao(const QString& sql) : outra_(QStringLiteral(QUELVO_DATA_PEER))
    {
        const QString caminho = db::databasePath(app::estado().CaminhoDados);
        esta_ = data::Database::open(caminho);
        timeoutAntes_ = esta_.busyTimeout();
        esta_.setBusyTimeout(int(data::kLockPatience.count()));
        EXPECT_EQ(outra_.send(QStringLiteral("open %1 shared").arg(caminho)), "ok");
        EXPECT_EQ(outra_.send(QStringLiteral("begin")), "ok");
        EXPECT_EQ(outra_.send(QStringLiteral("exec ") + sql), "ok");
        travas_ = ::open(QFile::encodeName(QFileInfo(caminho).canonicalFilePath() + QStringLiteral(".lock")).constData(),
                         O_RDONLY | O_CLOEXEC);
        EXPECT_GE(travas_, 0);
        const quint64 senhaDaOutra = senhas();
        termina_ = std::thread([this, senhaDaOutra] {
            while (travas_ >= 0 && !desiste_ && !esperou_) {
                esperou_ = senhas() > senhaDaOutra;
                if (!esperou_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            confirmou_ = outra_.send(QStringLiteral("commit")) == "ok";
        });
    }
    ~EscritaDeOutraEstacao()
    {
        desiste_ = true;
        if (termina_.joinable())
            termina_.join();
        outra_.send(QStringLiteral("quit"));
        if (travas_ >= 0)
            ::close(travas_);
        esta_.setBusyTimeout(timeoutAntes_);
    }
    // True when this process lined up to write behind the other workstation
    // while it held the file, and the other's write ended after that.
    bool esperou()
    {
        desiste_ = true;
        if (termina_.joinable())
            termina_.join();
        return esperou_ && confirmou_;
    }

private:
    // The writers' tickets drawn so far on the file (the lock file's counter).
    quint64 senhas() const
    {
        unsigned char b[8] = {};
        if (::pread(travas_, b, sizeof b, 0) != ssize_t(sizeof b))
            return 0;
        quint64 n = 0;
        for (unsigned char c : b)
            n = (n << 8) | c;
        return n;
    }

    testing_support::LockPatience paciencia_;
    data::Database esta_;
    int timeoutAntes_ = 0;
    testing_support::Peer outra_;
    int travas_ = -1;
    std::thread termina_;
    std::atomic<bool> desiste_{false};
    std::atomic<bool> esperou_{false};
    std::atomic<bool> confirmou_{false};
};
