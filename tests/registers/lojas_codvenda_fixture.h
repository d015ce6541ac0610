#pragma once

// Shared by the tests of the store, sale-code, ICMS and nature windows: a
// data folder with the shop's database, and keys typed as a clerk types
// them into the widget that has the focus.

#include <atomic>
#include <chrono>
#include <thread>

#include "app/app_fixture.h"
#include "app/estado.h"
#include "app/shop_database.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "support/peer.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWidget>

namespace data {
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debugText().toStdString(); }
} // namespace data

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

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
// and run `sql`, so it holds the file, and it commits a moment later, while
// this process waits its turn to write. Two saves of the same key "at once".
class EscritaDeOutraEstacao {
public:
    explicit EscritaDeOutraEstacao(const QString& sql) : outra_(QStringLiteral(QUELVO_DATA_PEER))
    {
        EXPECT_EQ(outra_.send(QStringLiteral("open %1 shared").arg(db::databasePath(app::estado().CaminhoDados))), "ok");
        EXPECT_EQ(outra_.send(QStringLiteral("begin")), "ok");
        EXPECT_EQ(outra_.send(QStringLiteral("exec ") + sql), "ok");
        termina_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            confirmou_ = outra_.send(QStringLiteral("commit")) == "ok";
        });
    }
    ~EscritaDeOutraEstacao()
    {
        if (termina_.joinable())
            termina_.join();
        outra_.send(QStringLiteral("quit"));
    }
    // 1 once the other workstation's write has ended (it ends while this
    // process waits for it).
    int esperas()
    {
        if (termina_.joinable())
            termina_.join();
        return confirmou_ ? 1 : 0;
    }

private:
    testing_support::Peer outra_;
    std::thread termina_;
    std::atomic<bool> confirmou_{false};
};
