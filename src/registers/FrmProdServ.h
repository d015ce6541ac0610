#pragma once

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "registers/produtos_cadastro.h"

#include <QDialog>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QMenuBar;

namespace Ui { class FrmProdServ; }
namespace ui { class DataGrid; class FieldWalk; class KeyedToolBar; }

namespace app { class CadastroBase; }

namespace registers {


// The register of products and services: one item of CatItem at a time,
// walked in code or description order, created, altered, deleted, renamed
// and searched; the per-state ICMS rates of a product, its supplier and its
// store-1 stock row; the price correction opens from here.
class FrmProdServ : public QDialog {
    Q_OBJECT

public:
    explicit FrmProdServ(QWidget* parent = nullptr);
    ~FrmProdServ() override;

    Ui::FrmProdServ* campos() const { return ui_.get(); }
    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }
    ui::DataGrid* ListaProd() const { return ListaProd_; }
    QAction* acao(const QString& nome) const;   // a menu item by its name ("MenNovo")

    // The window's commands, as its menus and toolbar run them.
    void CadastrarProd();
    void Alterar();
    void Salvar();
    void Limpar();
    void Apagar();
    void Anterior();
    void Proximo();
    void OrdenaPorCodigo();
    void OrdenaPorDescricao();
    void ProcuraRapida();
    void ProcuraSelecionada();
    void Verifica_Cod_Livre();
    void TrocaCodigo();
    void CorrecaoDePrecos();

    int Operacao = 0;
    bool Editando = false;
    QString IndiceProd;
    QString CodProdAtual;
    QString DescProdAtual;
    QStringList Estados;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaMenus();
    void montaCampos();
    void Form_Activate();
    void Carrega_Produtos();
    void Procura_Fornec();
    void Abre_Botoes();
    void Fecha_Botao();
    void Abre_Campos();
    void Fecha_Campos();
    void HabilitarCamposProduto(bool ligado);
    void Limpa();
    void poeIndice(const QString& indice);
    void Ordena(const QString& indice);
    void anda(bool paraTras);
    void mostraEGuarda();
    void mostraDeNovo(const QString& indice);
    bool moveAoVizinho();
    // Keeps as the product on screen the one before `codigo` in code order,
    // else the one after it; none when the register is empty.
    void vizinhoPorCodigo(const QString& codigo);
    void semProdutoNaTela(bool exclamacao);
    bool haProduto();   // false, with the message, when no product is shown

    // Field handlers.
    bool Codigo_Enter();
    bool CodigoOriginal_Enter();
    void abrePeloClique(QWidget* campo);
    bool Descricao_Enter();
    bool verificaNumero(QLineEdit* caixa);
    void buscaFornecedor(bool porCodigo, bool enter);
    void Produto_Click(bool marcado);
    void Servico_Click(bool marcado);
    void Volta();
    void ICMS_Click(bool marcado);
    void BotDiferenciado_Click();
    void List1_Click();
    bool Aliquota_Enter();
    void BotAltDif_Click();
    void BotPadrao_Click();
    void escolheDaLista();

    CamposProduto leCampos() const;
    void mostraCampos(const CamposProduto& c);
    void recusa(const CampoRecusado& r);
    QLineEdit* caixa(Campo c) const;
    data::Database& banco() { return banco_; }

    std::unique_ptr<Ui::FrmProdServ> ui_;
    app::CadastroBase* base_ = nullptr;
    ui::FieldWalk* walk_ = nullptr;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    ui::DataGrid* ListaProd_ = nullptr;
    QMenuBar* menus_ = nullptr;
    QMenu* MenCadItem_ = nullptr;
    QMenu* MenProcura_ = nullptr;
    QMenu* MenUtil_ = nullptr;
    data::Database banco_;
    data::Recordset BcoItem;

    Campo CampoFoco = Campo::Nenhum;
    QList<QLineEdit*> numeros_;   // the number boxes, checked when left
    bool Carregando = false;
    bool CadastroVazio = false;
    bool GradeAtiva = false;
    bool verificando_ = false;
    QString DescricaoCarregada;
    // The boxes as the stored product showed them; empty for a new one.
    CamposProduto guardados_;
};

// Opens the register of products and services modally over `pai`, after
// the right to it (6).
void AbreProdutos(QWidget* pai);

} // namespace registers
