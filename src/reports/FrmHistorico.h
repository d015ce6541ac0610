#pragma once

#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QLabel;
class QPlainTextEdit;
namespace Ui { class FrmHistorico; }
namespace print { class Printer; }
namespace ui { class KeyedToolBar; }
namespace app { class CadastroBase; }

namespace reports {

class HistoricoImpresso;

// What sets the sale history apart from the quotation history: the table,
// the words of its captions and messages, and the rights its commands ask.
struct DocumentoHistorico {
    QString tabela;              // "CatVenda", "CatOrca"
    QString tituloJanela;
    QString menuHistorico;       // "&Histórico de Vendas"
    QString chaveProximo;        // toolbar key of the next command
    QString anterior, proximo, procurar;   // toolbar tips and menu captions
    QString menuAnterior;        // the menu's caption of the previous command
    QString apagado;             // "Esta Venda foi Apagada por outro Usuário ! "
    QString vazio;               // "Cadastro de Vendas está vazio"
    QString perguntaProcura, botaoProcura;
    QString naoEncontrado;       // "Não existem Vendas que atendam a esta procura"
    QString bloqueado;           // "Venda sendo atualizada por outro Usuário !"
    QString confirmaImpressao;   // the question, before the number and " ?"
    int direitoEditar = 0;       // 0: no right asked
    int direitoImprimir = 0;
    bool buscaRapida = false;    // the "Busca Rápida" entry (F12)
    bool venda = true;           // what the printout calls the document
};

// The free-text history of a sale or a quotation (the memo "Histórico" of
// its header row): one document at a time, browsed in number order, found
// by number, edited and saved, and printed on the program's printer.
//
// A browse mode (memo locked) and an edit mode (memo open; only cancel and
// save offered). The document shown is read again from the database each
// time it is shown, so a document deleted by another workstation is
// reported and the window moves to its neighbour, or closes (after calling
// the opener's `recarrega`) when none is left. A save is one write that
// asks the retry question while other workstations hold the file; an
// emptied memo is stored as one blank, and any other failure is shown with
// the window left in edit mode.
class FrmHistorico : public QDialog {
    Q_OBJECT

public:
    // Opens over `documento`; `recarrega` refreshes the opener's view of
    // the table before this window closes itself after a deletion.
    FrmHistorico(const DocumentoHistorico& tipo, long documento, std::function<void()> recarrega,
                 QWidget* parent = nullptr);
    ~FrmHistorico() override;

    // Commands (toolbar and menu).
    void Editar();
    void Limpar();
    void Salvar();
    void Anterior();
    void Proximo();
    void Procurar();
    void Imprimir();

    // The printer of the printout; by default the machine's printers with
    // the PDF printer writing into the data folder's "PDF" folder.
    void setImpressora(print::Printer* impressora) { impressora_ = impressora; }

    bool editando() const { return editando_; }
    QPlainTextEdit* Historico() const;
    QLabel* PainelCod() const;
    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* acao(const QString& nome) const;   // a menu entry by object name

private:
    void montaMenus();
    void Abre_botao();
    void Fecha_Botoes();
    void botoes(bool consulta);
    void Carrega_Historico();
    void apagado();
    void fecha();
    long numeroMostrado() const;
    void reposiciona();
    void navega(bool paraTras);

    std::unique_ptr<Ui::FrmHistorico> ui_;
    DocumentoHistorico tipo_;
    std::function<void()> recarrega_;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    QMenu* MenProc_ = nullptr;
    QAction *MenVoltar_ = nullptr, *MenEditHist_ = nullptr, *Mencancelar_ = nullptr, *MenSalvar_ = nullptr,
            *MenImprimir_ = nullptr;
    print::Printer* impressora_ = nullptr;
    data::Database banco_;
    data::Recordset Bco_;
    long inicial_ = 0;
    app::CadastroBase* base_ = nullptr;
    bool editando_ = false;
    bool fechando_ = false;
};

// Opens a history window named `nome` modally over `pai`, on `documento`.
void abreHistorico(const DocumentoHistorico& tipo, const QString& nome, QWidget* pai, long documento,
                   std::function<void()> recarrega);

} // namespace reports
