#pragma once

#include "finance/contas.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;
namespace core { class Error; }
namespace data { using core::Error; }
namespace app { struct Procura; }
class QMenu;
namespace Ui { class FrmCpr; }
namespace ui { class KeyedToolBar; }
namespace app { class CadastroBase; }

namespace finance {

// The receivables window: one receivable of the list (PagRec "R", by due
// date then customer) at a time, paged, entered by hand, altered, deleted,
// settled and reopened; a grid of a period's receivables with the open and
// settled totals (F2 from a date on, F3 between two dates) and the search
// by document number (F4).
//
// The window is opened under right 12 by its caller (see AbreCpr);
// the searches and the save check no right of their own: they run only
// inside this window, behind that gate and the rights of the command that
// began the entry (13 new, 14 alter).
class FrmCpr : public QDialog {
    Q_OBJECT

public:
    explicit FrmCpr(QWidget* parent = nullptr);
    ~FrmCpr() override;

    // --- The record panel ---
    void Carrega();
    void Limpa();
    void Abre();
    void Fecha();
    void Abre_botao();
    void Fecha_Botao();
    void Mostra_painel();
    void Limpar();
    void Anterior();
    void Proximo();

    // --- Entry ---
    void Cadastrar();
    void Alterar();
    void Excluir();
    void Salvar();

    // --- Searches and the grid ---
    void ProcuraRapida();
    void ProcuraSelecao();
    void BuscaDocumento();
    void Procurar();
    void CancelarProcura();
    void Filtrar();
    void EscolheLinha();

    // --- Settlement and reversal ---
    void Baixar();
    void ConfirmaBaixa();
    void Estornar();

    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* menu(const QString& nome) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaMenus();
    void ligaCampos();
    void Procura_Desabilita();
    void Procura_Ficha();
    bool irPara(double codigo);
    std::optional<Retrato> contaAtual(bool avisaApagada, const QString& apagada);
    // The receivable a command acts on, as stored now: none when the right
    // is refused, the list is empty or the receivable is gone (each said).
    std::optional<Retrato> contaDoComando(int direito, const QString& apagada);
    // Shows `lida` afresh and answers it as stored once shown: the display
    // itself stores CodPessoa 0 for a ficha deleted elsewhere, and the
    // command's write is checked against that, not against the older read.
    // None when the receivable is gone meanwhile (said).
    std::optional<Retrato> mostraDeNovo(const Retrato& lida, const QString& apagada);
    void aposApagada(const QString& aviso);
    bool confereCampos();
    DadosConta dadosDigitados() const;
    void escolheFicha(bool achada, bool bloqueada, const std::function<void()>& preenche,
                      const app::Procura& lista, QWidget* foco);
    void codigoEnter();
    void nomeEnter();
    void codigoSaiu();
    void nomeSaiu();
    bool vencimentoEnter();
    bool valorEnter();
    bool emissaoEnter();
    void dataSaiu(QWidget* campo);
    void abrePainelDatas(int modo);
    void fechaPainelDatas();
    void saiDaGrade();
    bool grava(const std::function<void()>& trabalho);
    // A settlement or reversal that found the receivable deleted or changed
    // by another workstation: tells the clerk and shows it as stored now.
    // False for any other error.
    bool contaMudou(const data::Error& e, double codigo);
    void mostraComandosDeConta(bool ligados);

    std::unique_ptr<Ui::FrmCpr> ui_;
    app::CadastroBase* base_ = nullptr;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    QMenu* MenContas_ = nullptr;
    QMenu* MenProc_ = nullptr;
    QAction *MenLimpar_ = nullptr, *MenSalvar_ = nullptr;

    data::Database banco_;
    data::Recordset BcoCpr;

    enum class Entrada { Nenhuma, Nova, Alteracao };
    Entrada entrada_ = Entrada::Nenhuma;
    Retrato lida_;                 // the receivable being altered or settled, as read
    int ModoProcura = 0;           // 1 quick search, 2 period search
    QDate inicioProcura_, fimProcura_;
    bool TeclaGradeLiberada = false;
    bool naGrade_ = false;
};

// Opens the receivables window modally over `pai`. The caller gates it:
// the sale window's "Contas a Receber" asks right 12 first.
void AbreCpr(QWidget* pai);

} // namespace finance
