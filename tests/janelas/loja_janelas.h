#pragma once

// The test shop every window opens on: the sale window's shop (fichas,
// items, stock, stores, employees, sale codes) with ICMS rates, natures of
// operation and the invoice layouts in a program folder of its own.

#include "janelas.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"
#include "sales/loja_vendas.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <optional>

namespace janelas_teste {

class LojaJanelas : public vendas_teste::LojaVendas {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        antigoHome_ = qgetenv("QUELVO_HOME");
        qputenv("QUELVO_HOME", QDir::toNativeSeparators(programa_.path()).toUtf8());
        preparaLoja();
        if (!comGerenciador())
            moldura_.emplace(QMargins(4, 30, 4, 4));
    }
    void TearDown() override
    {
        qputenv("QUELVO_HOME", antigoHome_);
        LojaVendas::TearDown();
    }

    // Whether a window manager draws the windows' frames (on a display of
    // X); the offscreen platform draws none.
    static bool comGerenciador() { return QGuiApplication::platformName() == u"xcb"; }

    // Builds and shows a window of the list, as the program opens it; under
    // a window manager, once the manager has framed it.
    std::unique_ptr<QWidget> mostra(const Janela& j)
    {
        auto w = j.cria();
        w->show();
        QApplication::setActiveWindow(w.get());
        if (comGerenciador()) {
            // The manager gives the window the focus once it has framed it
            // (a window that closes itself on an empty shop, or does not
            // take the focus, is looked at all the same).
            // On a busy machine the manager may take seconds: the wait ends
            // at the event, the long limit only for a window that never
            // takes the focus.
            QTest::qWaitFor([&] { return !w->isVisible() || w->isActiveWindow(); }, 10000);
            QTest::qWaitFor([&] { return !w->isVisible() || !ui::frameMargins(w.get()).isNull(); }, 5000);
            QTest::qWait(200);   // the size and place asked once the frame is known
        }
        if (j.aoMostrar)
            j.aoMostrar(*w);
        QApplication::processEvents();
        return w;
    }

    // Where no window manager frames the windows, a frame like one draws
    // (a title bar of about 30 pixels, thin borders) stands in, so each
    // window's inside is as small as under one.
    std::optional<ui::testing::SimulatedFrame> moldura_;

private:
    testing_support::TempFolder programa_;
    QByteArray antigoHome_;
};

} // namespace janelas_teste
