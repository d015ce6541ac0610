#pragma once

// The sale window on the test shop, opened as the start-up leaves it, with
// the lookups the window tests share.

#include "loja_vendas.h"
#include "sales/FrmVendas.h"

#include <QApplication>
#include <QLineEdit>
#include <functional>
#include <memory>

namespace vendas_teste {

class JanelaVendas : public LojaVendas {
protected:
    // The window as the start-up leaves it, its working panel shown;
    // `antes` runs on it before the start-up (to wire its openers).
    void abre(const std::function<void(sales::FrmVendas&)>& antes = {})
    {
        w = std::make_unique<sales::FrmVendas>();
        if (antes)
            antes(*w);
        w->IniciaDatas();
        w->preparaVenda();
        w->show();
        QApplication::setActiveWindow(w.get());
        app::estado().TelaEntradaPendente = true;
        w->TelaEntrada();
    }
    void TearDown() override
    {
        w.reset();
        LojaVendas::TearDown();
    }

    template <class T = QLineEdit>
    T* campo(const char* nome) const
    {
        T* c = w->findChild<T*>(QString::fromUtf8(nome));
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }
    QString texto(const char* nome) const { return campo(nome)->text(); }
    QWidget* foco() const { return QApplication::focusWidget(); }
    QString nomeDoFoco() const { return foco() ? foco()->objectName() : QString(); }

    std::unique_ptr<sales::FrmVendas> w;
};

} // namespace vendas_teste
