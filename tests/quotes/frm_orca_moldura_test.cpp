// The quotation window's frame: its controls, toolbar, menus and sizes.

#include "loja_orcamentos.h"

#include "platform/ui/testing.h"
#include "quotes/FrmOrca.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using ui::testing::Script;

namespace {

struct MolduraOrcamento : LojaDeOrcamentos {
    std::unique_ptr<quotes::FrmOrca> abre()
    {
        auto w = std::make_unique<quotes::FrmOrca>();
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        return w;
    }
    template <class T = QWidget>
    static T* filho(const QWidget& w, const QString& nome)
    {
        return w.findChild<T*>(nome);
    }
};

} // namespace

TEST_F(MolduraOrcamento, TheFormHoldsEveryControlWithItsCaptionAndStartingState)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    struct Controle {
        const char* nome;
        const char* texto;   // caption; null when it has none to check
        bool visivel;        // shown when the window opens (its own flag)
        bool habilitado;
    };
    const Controle controles[] = {
        {"Documento", nullptr, true, false},          {"Loja", nullptr, true, false},
        {"DtPedido", nullptr, true, false},           {"CodCli", nullptr, true, false},
        {"NomeCli", nullptr, true, false},            {"PanFuncionario", nullptr, true, true},
        {"lblUsuarioCompra", nullptr, true, true},    {"LblCli", "Cliente:", false, true},
        {"Cliente", nullptr, false, true},            {"ListaItens", nullptr, true, true},
        {"Acréscimo", nullptr, true, false},          {"PercAcres", nullptr, true, false},
        {"Desconto", nullptr, true, false},           {"PercDesc", nullptr, true, false},
        {"TotalCompra", nullptr, true, false},        {"BotIncProd", "Incluir Item  [F6]", true, false},
        {"BotAlProduto", "Alterar  [F7]", true, false}, {"BotExclui", "Excluir  [F4]", true, false},
        {"PainelProdutos", nullptr, false, true},     {"CodProd", nullptr, true, false},
        {"DescProd", nullptr, true, false},            {"Quantidade", nullptr, true, false},
        {"PreçoUnitário", nullptr, true, false},       {"PreçoFinal", nullptr, true, true},
        {"Disponivel", nullptr, true, true},          {"Disp", nullptr, true, true},
        {"LabInfPreço", nullptr, true, true},         {"BotCancelaInclusao", "&Voltar  [ESC]", true, true},
        {"PainelPreço", nullptr, false, true},        {"LabIndique", "Indique o preço de venda a ser utilizado :", true, true},
        {"OptVenda1", " Preço de venda &1", true, true}, {"OptVenda2", " Preço de venda &2", true, true},
        {"OptVenda3", " Preço de venda &3", true, true}, {"BotOkPreço", "&Confirma", true, true},
        {"PainelEscProc", nullptr, false, true},      {"OpDocumento", "&Documento", true, true},
        {"OpFornecedor", "&Cliente", true, true},     {"OpLoja", "&Loja", true, true},
        {"OpFunc", "F&uncionário", true, true},       {"OpPendente", "&Pendentes", true, true},
        {"OpBaixado", "&Baixados", true, true},       {"PainelProcura", nullptr, false, true},
        {"Titulo", nullptr, true, true},              {"Nomproc", nullptr, true, true},
        {"Titulo2", nullptr, true, true},             {"Nomproc2", nullptr, true, true},
        {"BotProcurar", "&Procurar", true, true},     {"BotCancelar", "&Cancelar", true, true},
        {"ListaProcura", nullptr, false, true},       {"Engana_Itens_Pedido", "&i", true, true},
    };
    for (const auto& c : controles) {
        const QString nome = QString::fromUtf8(c.nome);
        QWidget* x = filho(*w, nome);
        ASSERT_NE(x, nullptr) << c.nome;
        EXPECT_EQ(!x->isHidden(), c.visivel) << c.nome;
        EXPECT_EQ(x->isEnabled(), c.habilitado) << c.nome;
        if (c.texto) {
            QString texto;
            if (auto* l = qobject_cast<QLabel*>(x))
                texto = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(x))
                texto = b->text();
            EXPECT_EQ(texto, QString::fromUtf8(c.texto)) << c.nome;
        }
    }
    EXPECT_EQ(filho<QGroupBox>(*w, u"PainelEscProc"_s)->title(), u"Procurar por:"_s);
    EXPECT_EQ(filho<QGroupBox>(*w, u"PainelProdutos"_s)->title(), u"Incluir Itens no Orçamento   "_s);
    EXPECT_NE(filho<QTableView>(*w, u"ListaProcura"_s), nullptr);
    // The members the window's code uses are the form's own widgets.
    EXPECT_EQ(w->Documento, filho(*w, u"Documento"_s));
    EXPECT_EQ(w->ListaItens, filho(*w, u"ListaItens"_s));
    EXPECT_EQ(w->PrecoUnitario, filho(*w, u"PreçoUnitário"_s));
    const int maximos[][2] = {{8, 0}, {5, 0}, {40, 0}, {13, 0}, {50, 0}, {10, 0}, {13, 0}, {8, 0}, {8, 0}, {15, 0}};
    const char* caixas[] = {"Documento", "CodCli", "NomeCli", "CodProd", "DescProd", "Quantidade", "PreçoUnitário",
                            "PercAcres", "PercDesc", "TotalCompra"};
    for (size_t i = 0; i < std::size(caixas); ++i)
        EXPECT_EQ(filho<QLineEdit>(*w, QString::fromUtf8(caixas[i]))->maxLength(), maximos[i][0]) << caixas[i];
}
