/*
 * Keys and text go to whichever control has the focus, as they would from a real keyboard, and
 * results are read back through object names on the window or straight from the table. A test
 * calls abre() first, because the helpers that read or click use the window without checking that
 * it exists. Pending events are processed after each keystroke or typed text, so the next check
 * sees their effect.
 */
#pragma once

// The receivables window opened over a shop's database and driven by the
// keyboard as a clerk drives it.

#include "finance/FrmCpr.h"
#include "finance/contas_fixture.h"

#include "platform/ui/masked_edit.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace financas_teste {

class JanelaCpr : public LojaComBanco {
protected:
    void abre()
    {
        janela = std::make_unique<finance::FrmCpr>();
        janela->show();
        registros_teste::ativa(*janela);
    }
    // With no control focused the keys go to the window itself, so abre() must have run by then.
    QWidget* alvo() const { return QApplication::focusWidget() ? QApplication::focusWidget() : janela.get(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(alvo(), k, m);
        QApplication::processEvents();
    }
    void enter() { tecla(Qt::Key_Return); }
    void digita(const QString& texto)
    {
        QTest::keyClicks(alvo(), texto);
        QApplication::processEvents();
    }
    // Empties the box with the focus as a clerk does: select all, erase.
    void apaga()
    {
        tecla(Qt::Key_A, Qt::ControlModifier);
        tecla(Qt::Key_Backspace);
    }
    // An edit box is looked for before a label. A wrong name fails the test but does not stop it.
    QString texto(const char* nome) const
    {
        if (auto* e = janela->findChild<QLineEdit*>(QString::fromUtf8(nome)))
            return e->text();
        if (auto* l = janela->findChild<QLabel*>(QString::fromUtf8(nome)))
            return l->text();
        ADD_FAILURE() << "no control " << nome;
        return {};
    }
    QString foco() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    bool baixada() const { return janela->findChild<QCheckBox*>(QStringLiteral("ChkStatus"))->isChecked(); }
    bool visivel(const char* nome) const
    {
        auto* w = janela->findChild<QWidget*>(QString::fromUtf8(nome));
        return w && w->isVisible();
    }
    void botao(const char* chave) { janela->Toolbar1()->click(QString::fromLatin1(chave)); }
    data::Value campo(double codigo, const char* nome)
    {
        // A column name cannot be a bound parameter, so it is spliced into the text; the code is
        // bound.
        return banco.scalar(QStringLiteral("SELECT %1 FROM CatContasPR WHERE Código = ?").arg(QString::fromUtf8(nome)),
                            {codigo});
    }
    static QString hoje() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

    ui::testing::Script script;
    // Declared after script, so the window is destroyed first.
    std::unique_ptr<finance::FrmCpr> janela;
};

} // namespace financas_teste
