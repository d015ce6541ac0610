// What a clerk pastes into the amount and quantity boxes of the windows:
// the value must be one the box's keys would type. Run offscreen and once
// more under a real window manager (sob_gerenciador.sh).

#include "loja_janelas.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace janelas_teste {

namespace {

using namespace Qt::StringLiterals;

class Colar : public LojaJanelas {
protected:
    static const Janela& janela(const char* nome)
    {
        for (const Janela& j : todasAsJanelas())
            if (qstrcmp(j.nome, nome) == 0)
                return j;
        throw std::runtime_error(nome);
    }
    // Ctrl+V over the whole text of `caixa`.
    static void cola(QLineEdit* caixa, const QString& texto)
    {
        caixa->setFocus();
        QApplication::processEvents();
        caixa->setText(u"7"_s);
        caixa->selectAll();
        QGuiApplication::clipboard()->setText(texto);
        QTest::keyClick(caixa, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
    }

    ui::testing::Script script_;
};

} // namespace

TEST_F(Colar, CadaCaixaDeValorRecusaOQueSuasTeclasRecusariam)
{
    struct Caixas {
        const char* janela;
        std::vector<const char*> caixas;
    };
    const Caixas todas[] = {
        {"FrmVendas",
         {"Quantidade", "PreçoUnitário", "Acréscimo", "PercAcres", "Desconto", "PercDesc", "TotalCompra",
          "TxtTotalGeral", "TxtValorPago"}},
        {"FrmOrca", {"Quantidade", "PreçoUnitário", "Acréscimo", "PercAcres", "Desconto", "PercDesc", "TotalCompra"}},
        {"FrmProdServ", {"PreçoCompra", "PreçoLista", "PreçoVenda", "PreçoVenda2", "PreçoVenda3", "Peso", "IPI"}},
        {"FrmPegaNF", {"Frete", "Seguro", "Despesas"}},
    };
    const char* recusados[] = {"-5", "-5000", "-10,00", "1e5", "5E2", "abc", "R$ 5", "5 ", "1\n2"};
    script_.acknowledgeOkBoxes();
    for (const Caixas& t : todas) {
        SCOPED_TRACE(t.janela);
        auto w = mostra(janela(t.janela));
        for (const char* nome : t.caixas) {
            SCOPED_TRACE(nome);
            auto* caixa = w->findChild<QLineEdit*>(QString::fromUtf8(nome));
            ASSERT_NE(caixa, nullptr);
            // The box is reached as the window's own commands would open it.
            for (QWidget* p = caixa; p && p != w.get(); p = p->parentWidget()) {
                p->setEnabled(true);
                p->show();
            }
            for (const char* colado : recusados) {
                SCOPED_TRACE(colado);
                cola(caixa, QString::fromUtf8(colado));
                EXPECT_EQ(caixa->text(), u"7"_s);
            }
            cola(caixa, u"1.234,5"_s);
            EXPECT_EQ(caixa->text(), u"1.234,5"_s);
        }
    }
}

} // namespace janelas_teste
