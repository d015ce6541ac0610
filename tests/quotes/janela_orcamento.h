/*
 * Drives a real quotation window with simulated keys and reads back what it shows and stores.
 * abre() shows a window and registers it in janela(); foco() uses that pointer to restore the
 * activation and find the focused widget, and digita, tecla and enter send their keys there. A
 * test therefore calls abre() first and puts the focus where it wants to type. grade and gravado
 * turn the grid and the stored lines into texts joined by "|", so whole rows compare at once.
 */
#pragma once

// The quotation window opened over the quotation shop, and the keys a clerk
// types into it.

#include "loja_orcamentos.h"

#include "platform/data/recordset.h"
#include "quotes/FrmOrca.h"

#include <QApplication>
#include <QPointer>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

struct JanelaOrcamento : LojaDeOrcamentos {
    JanelaOrcamento()
    {
        auto& c = app::estado().config;
        c.QualPreçoOrc = u"1"_s;
        c.ItemOrc = true;
        c.QtdeOrc = true;
        c.RepeteOrc = true;
        c.EstoqueNegativo = false;
        c.OrcaComp = u"N"_s;
        c.ConfirmaPreOrc = false;
    }

    std::unique_ptr<quotes::FrmOrca> abre()
    {
        auto w = std::make_unique<quotes::FrmOrca>();
        w->show();
        QApplication::setActiveWindow(w.get());
        janela() = w.get();
        return w;
    }
    // One pointer shared by every test, replaced at each abre(). A QPointer turns null when its
    // window is destroyed, so foco() then skips the activation instead of touching a dead widget.
    static QPointer<QWidget>& janela()
    {
        static QPointer<QWidget> j;
        return j;
    }
    static QWidget* foco()
    {
        QApplication::processEvents();
        // A modal window closed by a script does not give the activation back.
        if (janela() && QApplication::activeWindow() != janela().data())
            QApplication::setActiveWindow(janela().data());
        return QApplication::focusWidget();
    }
    static void digita(const QString& texto) { QTest::keyClicks(foco(), texto); }
    static void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(foco(), k, m);
        QApplication::processEvents();
    }
    static void enter() { tecla(Qt::Key_Return); }
    // Types a product line on the open item panel: the code, Enter, Enter in
    // the description it brought, the quantity and the unit price.
    static void item(const QString& codigo, const QString& quantidade, const QString& preco = {})
    {
        digita(codigo), enter();
        enter();
        digita(quantidade), enter();
        // Without a price the one the window proposes is confirmed as it stands. Otherwise the box
        // is emptied first, since typed keys would add to its text.
        if (!preco.isEmpty()) {
            foco()->setProperty("text", QString());
            digita(preco);
        }
        enter();
    }
    static QStringList grade(const quotes::FrmOrca& w)
    {
        QStringList out;
        for (int r = 0; r < w.ListaItens->rowCount(); ++r) {
            QStringList l;
            // All nine cells must hold an item, as item() gives null for an unset one. A row of
            // empty cells yields eight bars.
            for (int c = 0; c < 9; ++c)
                l << w.ListaItens->item(r, c)->text();
            out << l.join(u'|');
        }
        return out;
    }
    QStringList gravado(long numero)
    {
        QStringList out;
        auto r = db().query(u"SELECT Linha, CodProd, Quantidade, PreçoUnitário, Status, QuantBaixada FROM CatOrcaProd"
                            u" WHERE Documento = ? ORDER BY Linha"_s,
                            {numero});
        for (; r.hasCurrent(); r.moveNext())
            out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                               r.value(3).toString(), r.value(4).toString(), r.value(5).toString()}
                       .join(u'|');
        return out;
    }
};

