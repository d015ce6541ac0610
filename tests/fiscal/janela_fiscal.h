#pragma once

// What the tests of the two tax-file windows share: the sample shop, the
// logged-in master user, a script for the message boxes, and the window
// opened through its opener and handed to the test by the modal handler.

#include "loja_fiscal.h"
#include "platform/ui/testing.h"
#include "registers/lojas_codvenda_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

namespace fiscal_teste {

class JanelaFiscal : public testing::Test {
protected:
    void SetUp() override
    {
        preencheLoja(loja.db);
        preencheNotas(loja.db);
        app::estado().CodUsuario = 1;
    }

    // Opens the window through `abre` and runs `passos` on it while it is
    // shown; the window is closed afterwards. Answers whether it was shown.
    template <class Janela>
    bool comJanela(void (*abre)(QWidget*), const std::function<void(Janela&)>& passos)
    {
        bool mostrada = false;
        script.reset();
        script.emplace();
        script->acknowledgeOkBoxes();
        script->modal([&](QDialog& d) {
            mostrada = true;
            registros_teste::ativa(d);
            janela = &d;
            passos(static_cast<Janela&>(d));
            janela = nullptr;
            if (d.isVisible())
                d.reject();
        });
        abre(nullptr);
        return mostrada;
    }

    // The texts and captions of the message boxes shown so far.
    QStringList mensagens() const { return script ? script->messageTexts() : QStringList(); }
    QString ultimaMensagem() const { return mensagens().value(mensagens().size() - 1); }
    QString ultimoTitulo() const { return script && !script->messages().empty() ? script->messages().back().caption : QString(); }

    template <class T = QLineEdit>
    T* w(const QString& nome) const
    {
        T* achado = janela ? janela->findChild<T*>(nome) : nullptr;
        EXPECT_TRUE(achado) << nome.toStdString();
        return achado;
    }
    static QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    void vaiPara(const QString& nome)
    {
        w<QWidget>(nome)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Empties the field that has the focus and types `texto` into it.
    static void digita(const QString& texto)
    {
        registros_teste::tecla(QApplication::focusWidget(), Qt::Key_A, {}, Qt::ControlModifier);
        registros_teste::tecla(QApplication::focusWidget(), Qt::Key_Delete);
        registros_teste::digita(texto);
    }
    static void aperta(int tecla = Qt::Key_Return) { registros_teste::aperta(tecla); }
    static QStringList arquivosGerados() { return QDir(fiscal::PastaArquivos()).entryList(QDir::Files); }
    static QString hoje() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

    LojaDeTeste loja;
    // Answers every message box with OK and records it; a fresh one for each
    // opening.
    std::optional<ui::testing::Script> script;
    QDialog* janela = nullptr;
};

// The file-name box, its ".TXT" and the folder label of a tax-file window
// show their texts whole, side by side, in the window's own font.
inline void confereInteiros(QDialog& janela)
{
    for (const char* nome : {"Arquivo", "TxtArquivo"}) {
        if (auto* caixa = janela.findChild<QLineEdit*>(QString::fromLatin1(nome))) {
            SCOPED_TRACE(nome);
            // The frame and the box's own margins take a few pixels each side.
            EXPECT_LE(caixa->fontMetrics().horizontalAdvance(caixa->text()) + 10, caixa->width());
        }
    }
    QList<QWidget*> linha;
    for (QLabel* rotulo : janela.findChildren<QLabel*>()) {
        if (rotulo->text() != QLatin1String(".TXT") && rotulo->objectName() != QLatin1String("LblCaminhoArquivo"))
            continue;
        SCOPED_TRACE(rotulo->objectName().toStdString());
        EXPECT_LE(rotulo->fontMetrics().horizontalAdvance(rotulo->text()), rotulo->width());
        linha << rotulo;
    }
    // Nothing of the row lies on anything else of it.
    for (const char* nome : {"Arquivo", "TxtArquivo"})
        if (auto* caixa = janela.findChild<QLineEdit*>(QString::fromLatin1(nome)))
            linha << caixa;
    for (QWidget* a : linha) {
        for (QWidget* b : linha) {
            if (a != b && a->parentWidget() == b->parentWidget()) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " / " << b->objectName().toStdString();
            }
        }
    }
}

} // namespace fiscal_teste
