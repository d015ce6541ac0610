// Esc in edit mode keeps the register window open with what was typed, in
// every register window that has no rule of its own for it; in browse mode
// it goes back as "Voltar" does, in every register window alike.

#include "registers/FrmCodVenda.h"
#include "registers/FrmFicha.h"
#include "registers/FrmOpera.h"
#include "registers/FrmProdServ.h"
#include "registers/FrmTabelaICMS.h"
#include "registers/FrmTec.h"
#include "registers/lojas_codvenda_fixture.h"

#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QLineEdit>
#include <optional>

using namespace registros_teste;

namespace {

class EscNaEdicao : public LojaComBanco {
protected:
    // The window shown and active, its messages answered with OK.
    std::unique_ptr<QWidget> abre(const std::function<std::unique_ptr<QWidget>()>& cria)
    {
        script_.emplace();
        script_->acknowledgeOkBoxes();
        auto janela = cria();
        janela->show();
        ativa(*janela);
        return janela;
    }
    std::optional<ui::testing::Script> script_;
};

template <class T>
std::unique_ptr<QWidget> cria()
{
    return std::make_unique<T>();
}

TEST_F(EscNaEdicao, EscNaoFechaAJanelaNemPerdeOQueFoiDigitado)
{
    banco.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18)"));
    struct Caso {
        const char* janela;
        std::function<std::unique_ptr<QWidget>()> cria;
        const char* editar;   // the toolbar button that starts editing
        const char* campo;    // a box open in edit mode
    };
    const Caso casos[] = {
        {"FrmCodVenda", cria<registers::FrmCodVenda>, "KeyNovo", "Código"},
        {"FrmOpera", cria<registers::FrmOpera>, "KeyCadastrar", "Natureza"},
        {"FrmTabelaICMS", cria<registers::FrmTabelaICMS>, "KeyAlterar", "Aliquota"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.janela);
        auto janela = abre(c.cria);
        janela->findChild<ui::KeyedToolBar*>(QStringLiteral("Toolbar1"))->click(QString::fromLatin1(c.editar));
        auto* campo = janela->findChild<QLineEdit*>(QString::fromUtf8(c.campo));
        ASSERT_TRUE(campo);
        ASSERT_TRUE(campo->isEnabled());
        campo->setFocus();
        campo->setText(QStringLiteral("12"));
        aperta(Qt::Key_Escape);
        EXPECT_TRUE(janela->isVisible());
        EXPECT_EQ(campo->text(), QStringLiteral("12"));
    }
}

TEST_F(EscNaEdicao, EscNaConsultaVoltaEmCadaCadastro)
{
    struct Caso {
        const char* janela;
        std::function<std::unique_ptr<QWidget>()> cria;
    };
    const Caso casos[] = {
        {"FrmCodVenda", cria<registers::FrmCodVenda>},
        {"FrmProdServ", cria<registers::FrmProdServ>},
        {"FrmFicha", cria<registers::FrmFicha>},
        {"FrmTec", cria<registers::FrmTec>},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.janela);
        auto janela = abre(c.cria);
        ASSERT_TRUE(janela->isVisible());
        QWidget* foco = QApplication::focusWidget();
        tecla(foco ? foco : janela.get(), Qt::Key_Escape);
        EXPECT_FALSE(janela->isVisible());
    }
}

} // namespace
