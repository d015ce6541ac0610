#pragma once

// A shop for the history windows: sales and quotations with their numbers
// and histories, the window driven by the keyboard, and a recording printer.

#include "FrmConsOrc_teclado.h"
#include "app/FrmTexto.h"
#include "app/estado.h"
#include "app/shop_database.h"
#include "platform/print/printer.h"
#include "platform/ui/testing.h"
#include "reports/FrmHisor.h"
#include "reports/FrmHistVenda.h"
#include "reports/FrmHistorico.h"
#include "support/printers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

struct LojaDeHistoricos : ::testing::Test {
    LojaDeHistoricos()
    {
        app::estado().CodUsuario = 1;
        app::estado().NomeLoja = QStringLiteral("LOJA CENTRAL");
    }

    data::Database& db() { return loja.db; }

    // A document of `tabela` (CatVenda or CatOrca) with this history (Null when absent).
    void documento(const QString& tabela, long numero, const data::Value& historico = {})
    {
        db().execute(QStringLiteral("INSERT INTO %1 (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres,"
                                    " PercDesc, Total, Histórico) VALUES (?, 15, 1, 7, '2024-03-05', 0, 10, 1234.5, ?)")
                         .arg(tabela),
                     {numero, historico});
    }
    data::Value historico(const QString& tabela, long numero)
    {
        return db().scalar(QStringLiteral("SELECT Histórico FROM %1 WHERE Documento = ?").arg(tabela), {numero});
    }

    // The window, as the modal seam shows it, with its first display done.
    std::unique_ptr<reports::FrmHistorico> abre(const reports::DocumentoHistorico& tipo, long numero)
    {
        auto w = std::make_unique<reports::FrmHistorico>(tipo, numero, [this] { ++recargas; });
        w->setImpressora(&impressora);
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        return w;
    }

    static void tecla(QWidget& janela, QKeyCombination k) { teclaNoFoco(janela, k); }
    static QString painel(reports::FrmHistorico& w) { return w.PainelCod()->text(); }
    static QString memo(reports::FrmHistorico& w) { return w.Historico()->toPlainText(); }

    // Types `texto` into the one-text window and presses its button with Enter.
    static ui::testing::Script::ModalHandler digitaNaProcura(const QString& texto)
    {
        return [texto](QDialog& d) {
            auto& t = dynamic_cast<app::FrmTexto&>(d);
            t.Text1()->setFocus();
            QTest::keyClicks(t.Text1(), texto);
            QTest::keyClick(t.Text1(), Qt::Key_Return);
            if (t.isVisible())
                QTest::keyClick(t.Command1(), Qt::Key_Return);
        };
    }

    LojaDeTeste loja;
    int recargas = 0;
    std::shared_ptr<print::Recording> gravacao = std::make_shared<print::Recording>();
    print::Printer impressora{{print::Device::recorder(gravacao)}};
};
