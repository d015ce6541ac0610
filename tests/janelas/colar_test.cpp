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

// The table's boxes refuse a pasted value their keys would refuse, with the
// message their window gives a bad value there, and keep what they held.
TEST_F(Colar, CadaCaixaDeValorRecusaOQueSuasTeclasRecusariam)
{
    struct Caixa {
        const char* nome;
        const char* mensagem;
    };
    struct Caixas {
        const char* janela;
        std::vector<Caixa> caixas;
    };
    const char* invalido = "Valor Inválido";
    const char* invalidoExcl = "Valor Inválido !";
    const Caixas todas[] = {
        {"FrmVendas",
         {{"Quantidade", "Quantidade inválida"}, {"PreçoUnitário", "Preço Inválido !"}, {"Acréscimo", invalido},
          {"PercAcres", invalido}, {"Desconto", invalido}, {"PercDesc", invalido}, {"TotalCompra", invalidoExcl},
          {"TxtTotalGeral", invalidoExcl}, {"TxtValorPago", invalidoExcl}}},
        {"FrmOrca",
         {{"Quantidade", "Quantidade inválida"}, {"PreçoUnitário", "Preço Inválido"}, {"Acréscimo", invalidoExcl},
          {"PercAcres", invalido}, {"Desconto", invalido}, {"PercDesc", invalidoExcl}, {"TotalCompra", invalidoExcl}}},
        {"FrmProdServ",
         {{"PreçoCompra", "Valor inválido"}, {"PreçoLista", "Valor inválido"}, {"PreçoVenda", "Valor inválido"},
          {"PreçoVenda2", "Valor inválido"}, {"PreçoVenda3", "Valor inválido"}, {"Peso", "Valor inválido"},
          {"IPI", "Valor inválido"}}},
        {"FrmPegaNF", {{"Frete", "Valor inválido"}, {"Seguro", "Valor inválido"}, {"Despesas", "Valor inválido"}}},
    };
    const char* recusados[] = {"-5", "-5000", "-10,00", "1e5", "5E2", "abc", "R$ 5", "5 ", "1\n2"};
    script_.acknowledgeOkBoxes();
    for (const Caixas& t : todas) {
        SCOPED_TRACE(t.janela);
        auto w = mostra(janela(t.janela));
        for (const Caixa& c : t.caixas) {
            SCOPED_TRACE(c.nome);
            auto* caixa = w->findChild<QLineEdit*>(QString::fromUtf8(c.nome));
            ASSERT_NE(caixa, nullptr);
            // The box is reached as the window's own commands would open it.
            for (QWidget* p = caixa; p && p != w.get(); p = p->parentWidget()) {
                p->setEnabled(true);
                p->show();
            }
            for (const char* colado : recusados) {
                SCOPED_TRACE(colado);
                const qsizetype antes = script_.messageTexts().size();
                cola(caixa, QString::fromUtf8(colado));
                EXPECT_EQ(caixa->text(), u"7"_s);
                EXPECT_EQ(script_.messageTexts().mid(antes), QStringList{QString::fromUtf8(c.mensagem)});
            }
            const qsizetype antes = script_.messageTexts().size();
            cola(caixa, u"1.234,5"_s);
            EXPECT_EQ(caixa->text(), u"1.234,5"_s);
            EXPECT_EQ(script_.messageTexts().size(), antes);
        }
    }
}

} // namespace janelas_teste
