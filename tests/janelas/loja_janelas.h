#pragma once

// The test shop every window opens on: the sale window's shop (fichas,
// items, stock, stores, employees, sale codes) with ICMS rates, natures of
// operation and the invoice layouts in a program folder of its own.

#include "janelas.h"
#include "platform/ui/testing.h"
#include "sales/loja_vendas.h"
#include "support/temp_folder.h"

#include <QApplication>

namespace janelas_teste {

class LojaJanelas : public vendas_teste::LojaVendas {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        antigoHome_ = qgetenv("QUELVO_HOME");
        qputenv("QUELVO_HOME", QDir::toNativeSeparators(programa_.path()).toUtf8());
        preparaLoja();
    }
    void TearDown() override
    {
        qputenv("QUELVO_HOME", antigoHome_);
        LojaVendas::TearDown();
    }

    // Builds and shows a window of the list, as the program opens it.
    std::unique_ptr<QWidget> mostra(const Janela& j)
    {
        auto w = j.cria();
        w->show();
        QApplication::setActiveWindow(w.get());
        if (j.aoMostrar)
            j.aoMostrar(*w);
        QApplication::processEvents();
        return w;
    }

    // Frames a window system draws: a title bar of about 30 pixels and
    // thin borders.
    ui::testing::SimulatedFrame moldura_{QMargins(4, 30, 4, 4)};

private:
    testing_support::TempFolder programa_;
    QByteArray antigoHome_;
};

} // namespace janelas_teste
