// The sale window: quick and selected searches and their results.

#include "sales/FrmVendas.h"
#include "sales/FrmVendas_interno.h"

#include "app/FrmConfOutros.h"
#include "app/FrmDica.h"
#include "app/FrmInicio.h"
#include "app/FrmOutrosTitulos.h"
#include "app/FrmSobre.h"
#include "app/ajuda.h"
#include "app/config_cache.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/linha_produtos.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/convert.h"
#include "platform/data/error.h"
#include "platform/os/desktop.h"
#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/grid.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "sales/GeraConta.h"
#include "sales/venda_dados.h"
#include "sales/venda_gravacao.h"
#include "sales/FrmVendas_ui.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

namespace sales {

using namespace interno;

// ---------------------------------------------------------------- search

void FrmVendas::abreEscolhaProcura(int modo)
{
    // First step of a search: the mode, 1 for quick and otherwise selected, is kept while the user
    // picks a key. escolheChave then prepares the panel and BotProcurar_Click runs the search.
    if (modo == 2)
        TeclaLiberada = false;
    ModoProcura = modo;
    Desabilita_Botoes();
    ui_->PanFuncionario->hide();
    ui_->PainelEscProc->move(ui_->PainelEscProc->x(), 0);
    ui_->PainelEscProc->show();
    ui_->PainelEscProc->raise();
    poeFoco(ui_->OpDocumento);
}

void FrmVendas::escolheChave(int chave)
{
    // The key has to be stored before Procura_Vendas, which picks the panel's texts and lengths by
    // it.
    ChaveProcura = chave;
    ui_->PainelEscProc->hide();
    Procura_Vendas();
}

void FrmVendas::Procura_Vendas()
{
    // One panel serves both modes. The quick search asks for a single value, so the second box is
    // hidden, the panel made shorter and the buttons moved up.
    const bool rapida = ModoProcura == 1;
    const int topo = ui::twipsToPixels(rapida ? 1600 : 2200);
    ui_->BotProcurar->move(ui_->BotProcurar->x(), topo);
    ui_->BotCancelar->move(ui_->BotCancelar->x(), topo);
    ui_->PainelProcura->resize(ui_->PainelProcura->width(), ui::twipsToPixels(rapida ? 2100 : 2800));
    ui_->Nomproc->clear();
    ui_->Titulo2->setVisible(!rapida);
    ui_->Nomproc2->setVisible(!rapida);
    ui_->Nomproc2->clear();
    ui_->PainelProcura->setTitle(rapida ? QStringLiteral("Procura Rápida") : QStringLiteral("Procura Selecionada"));
    struct Textos {
        const char* rapida;
        const char* inicial;
        const char* final;
        int tamanho;
    };
    const Textos textos[] = {
        {"Digite o Número do Documento para procura :", "Digite o Número do Documento Inicial  para procura :",
         "Digite o Número do Documento Final para procura :", 8},
        {"Digite o Nome do Cliente para procura :", "Digite o Nome do Cliente Inicial para procura :",
         "Digite o Nome do Cliente Final para procura :", 45},
        {"Digite o Nome da Loja para procura :", "Digite o Nome da Loja Inicial para procura :",
         "Digite o Nome da Loja Final para procura :", 45},
        {"Digite o Nome do Funcionário para procura :", "Digite o Nome do Funcionário Inicial para procura :",
         "Digite o Nome do Funcionário Final para procura :", 45},
    };
    // Keys 1 to 4 map to entries 0 to 3. The clamp keeps the index inside the table: a key of 0
    // would show the document texts, a 9 the employee ones.
    const Textos& t = textos[std::clamp(ChaveProcura, 1, 4) - 1];
    ui_->Titulo->setText(QString::fromUtf8(rapida ? t.rapida : t.inicial));
    ui_->Titulo2->setText(QString::fromUtf8(t.final));
    // Eight characters for a document number also fit the default upper bound 99999999 set in
    // BotProcurar_Click.
    ui_->Nomproc->setMaxLength(t.tamanho);
    ui_->Nomproc2->setMaxLength(t.tamanho);
    ui_->PainelProcura->move(ui_->PainelProcura->x(), 0);
    ui_->DtPedido->hide();
    ui_->PainelProcura->show();
    ui_->PainelProcura->raise();
    poeFoco(ui_->Nomproc);
}

void FrmVendas::BotProcurar_Click()
{
    // The quick search goes straight to one sale and closes the panel; the selected search fills a
    // grid through mostraSelecao. A lock error leaves the panel open and is remembered in
    // procuraRecusada_.
    procuraRecusada_ = false;
    setCursor(Qt::WaitCursor);
    const QString naoAchou = QStringLiteral("Não existem vendas que atendam a essa procura !");
    try {
        if (ModoProcura == 1) {
            BcoVendas.refresh();
            // Set before the key is looked at, because a search by name also ends in a seek by
            // document number.
            BcoVendas.setIndex(QStringLiteral("Documento"));
            std::optional<qint64> achado;
            if (ChaveProcura == PorDocumento) {
                // An empty or unreadable number finds nothing.
                if (const auto n = numeroDeVenda(ui_->Nomproc->text())) {
                    // Takes the next higher number when the typed one does not exist: with sales
                    // 10 and 15, typing 12 finds 15. That is why the number is read back from the
                    // record.
                    BcoVendas.seek(u">=", {*n});
                    if (!BcoVendas.noMatch())
                        achado = BcoVendas[QStringLiteral("Documento")].toInt();
                }
            } else {
                if (ui_->Nomproc->text().trimmed().isEmpty())
                    ui_->Nomproc->setText(QStringLiteral("a"));
                const app::Procura p = procuraRapidaPorNome(ChaveProcura, ui_->Nomproc->text());
                BcoSelecao = banco_.query(p.sql, p.valores);
                // Only the first row of the result is used, and its first column is the document
                // number. If that sale cannot be found in BcoVendas any more, the search counts as
                // unsuccessful.
                if (!BcoSelecao.eof()) {
                    BcoVendas.seek(u"=", {BcoSelecao.value(0)});
                    if (!BcoVendas.noMatch())
                        achado = BcoSelecao.value(0).toInt();
                }
            }
            if (achado) {
                // Loads the sale BcoVendas was left on by the seek, so nothing may move the
                // recordset in between.
                Carrega_Vendas();
                DocumentoAtual_ = double(*achado);
            } else {
                aviso(naoAchou, 64);
                // The failed seek has moved BcoVendas away from the sale still on screen.
                voltaAoMostrado();
            }
            fimProcura();
            return;
        }
        // "Procura Selecionada": empty bounds take the whole range.
        const bool numero = ChaveProcura == PorDocumento;
        // The defaults are written into the boxes themselves, because mostraSelecao reads its
        // bounds from there, including on later calls for a column.
        if (ui_->Nomproc->text().trimmed().isEmpty())
            ui_->Nomproc->setText(numero ? QStringLiteral("0") : QStringLiteral("a"));
        if (ui_->Nomproc2->text().trimmed().isEmpty())
            ui_->Nomproc2->setText(numero ? QStringLiteral("99999999") : QString(10, QLatin1Char('z')));
        // A negative column marks a new search, as opposed to refilling a grid already on screen.
        mostraSelecao(-1);
    } catch (const data::Error& e) {
        // Another workstation holds the file: the panel stays for another try.
        if (!app::ErroDeBloqueio(e.number())) {
            unsetCursor();
            throw;
        }
        procuraRecusada_ = true;
    }
}

void FrmVendas::mostraSelecao(int coluna)
{
    // Runs the search between the two bounds and fills the grid. No query at all, as well as a
    // query without rows, counts as an empty result.
    const std::optional<app::Procura> p =
        procuraSelecionada(ChaveProcura, ui_->Nomproc->text(), ui_->Nomproc2->text(), coluna);
    bool vazia = true;
    if (p) {
        ui_->ListaProcura->setRecordset(banco_.query(p->sql, p->valores));
        vazia = ui_->ListaProcura->recordCount() == 0;
    }
    // A new search without results closes the search and returns to a cleared form. A refill with
    // a column number leaves the grid where it is, even if empty.
    if (vazia && coluna < 0) {
        aviso(QStringLiteral("Não existem vendas que atendam a essa procura"), 64);
        for (QAction* a : {ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction(), ui_->MenUtil->menuAction()})
            a->setEnabled(true);
        ui_->ListaProcura->hide();
        ui_->LegendaProcura->hide();
        ui_->PainelProcura->hide();
        ui_->DtPedido->show();
        ui_->PanFuncionario->show();
        unsetCursor();
        Limpar();
        return;
    }
    // The first column has to be the document number, since pegaDaLista seeks the sale by value 0
    // of the chosen row. It is padded to eight digits, so 123 shows as 00000123.
    ui_->ListaProcura->setColumn(0, QStringLiteral("Documento"), 1200,
                                 [](const data::Value& v) { return os::format(v.toDouble(), "0000000#"); });
    ui_->ListaProcura->setColumn(1, QStringLiteral("Loja"), 4000);
    ui_->ListaProcura->setColumn(2, QStringLiteral("Cliente"), 4000);
    ui_->ListaProcura->setColumn(3, QStringLiteral("Data da Venda"), 1600, [](const data::Value& v) {
        return v.isNull() ? QString() : os::format(v.toDate(), "dd/mm/yyyy");
    });
    ui_->ListaProcura->setColumn(4, QStringLiteral("Total da Venda"), 1650,
                                 [](const data::Value& v) { return v.isNull() ? QString() : moeda(v.toDouble()); });
    ui_->ListaProcura->setColumn(5, QStringLiteral("Nome do Funcionário"), 4000);
    // On a refill the grid is already in place of the sale form, so just the data and the columns
    // are renewed.
    if (coluna >= 0)
        return;
    ui_->PainelProcura->hide();
    ui_->PanFuncionario->hide();
    // The item list and the basic fields make room for the grid. saiDaLista shows them again and
    // Sair_Da_Procura enables the item list.
    ui_->ListaItens->setEnabled(false);
    ui_->ListaItens->hide();
    Mostra_Campos(false);
    ui_->PainelBasico->hide();
    // The grid's caption sits on its top edge, the rows below it.
    ui_->LegendaProcura->move(ui_->LegendaProcura->x(), 0);
    ui_->ListaProcura->move(ui_->ListaProcura->x(), ui_->LegendaProcura->height());
    ui_->LegendaProcura->show();
    ui_->LegendaProcura->raise();
    ui_->ListaProcura->show();
    ui_->ListaProcura->raise();
    ui_->ListaProcura->setCurrentRecord(0);
    poeFoco(ui_->ListaProcura);
    unsetCursor();
}

void FrmVendas::fimProcura()
{
    // Common end of a quick search, found or not, and of cancelling. It restores the form but does
    // not touch BcoVendas; the callers place the recordset themselves.
    unsetCursor();
    ui_->PainelProcura->hide();
    Habilita_Botoes();
    for (QAction* a : {ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction(), ui_->MenUtil->menuAction(),
                       ui_->MenCadastros->menuAction(), ui_->MenAjuda->menuAction(), ui_->MenConfig->menuAction()})
        a->setEnabled(true);
    ui_->DtPedido->show();
    ui_->PanFuncionario->show();
}

// Puts BcoVendas back on the sale shown.
void FrmVendas::voltaAoMostrado()
{
    BcoVendas.setIndex(QStringLiteral("Documento"));
    // An empty or unreadable number on screen means there is no sale to return to, and the
    // recordset stays where it is.
    if (const auto n = numeroDeVenda(ui_->Documento->text()))
        BcoVendas.seek(u"=", {*n});
}

void FrmVendas::BotCancelar_Click()
{
    fimProcura();
    // A search refused by a lock may have left BcoVendas elsewhere.
    if (procuraRecusada_) {
        // Cleared together with the repositioning, so that a later cancel does not repeat it.
        procuraRecusada_ = false;
        voltaAoMostrado();
    }
}

void FrmVendas::pegaDaLista()
{
    // Opens the sale chosen in the grid. It is sought afresh because the grid shows the state at
    // the time of the search, and another user may have deleted the sale since.
    setCursor(Qt::WaitCursor);
    BcoVendas.refresh();
    BcoVendas.setIndex(QStringLiteral("documento"));
    BcoVendas.seek(u"=", {ui_->ListaProcura->value(0)});
    const bool achou = !BcoVendas.noMatch();
    if (!achou)
        aviso(QStringLiteral("Venda excluída por outro usuário !"));
    saiDaLista(achou);
}

void FrmVendas::deixaALista()
{
    // Leaves the grid without choosing. The sale shown before is sought again, and semVenda
    // decides whether it is reloaded or the first sale takes its place.
    voltaAoMostrado();
    saiDaLista(!semVenda());
}

void FrmVendas::saiDaLista(bool achou)
{
    // The sale is loaded before the form reappears. The CF mark comes last, because it reads the
    // record that Sair_Da_Procura settled on, and the test for no sale must precede reading the
    // field.
    Sair_Da_Procura(achou);
    ui_->ListaItens->show();
    Mostra_Campos(true);
    ui_->PainelBasico->show();
    mostraMarcaCF(!semVenda() && BcoVendas[QStringLiteral("TipoDoc")].toString() == u"CF");
}

void FrmVendas::Sair_Da_Procura(bool achou)
{
    // With a sale found, BcoVendas already stands on it and the old fields are just cleared.
    // Otherwise the recordset is reread and put on its first sale, so that Carrega_Vendas has a
    // definite position to load from.
    if (achou) {
        Limpa_Campos();
    } else {
        BcoVendas.refresh();
        BcoVendas.moveFirst();
    }
    Carrega_Vendas();
    // Read from the box Carrega_Vendas has just filled, so it has to follow the load. With no sale
    // the previous number is kept.
    if (!semVenda())
        DocumentoAtual_ = ui_->Documento->text().toDouble();
    Habilita_Botoes();
    for (QAction* a : {ui_->MenVolta, ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction(),
                       ui_->MenUtil->menuAction(), ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(),
                       ui_->MenAjuda->menuAction()})
        a->setEnabled(true);
    ui_->ListaProcura->hide();
    ui_->LegendaProcura->hide();
    ui_->PanFuncionario->show();
    ui_->ListaItens->setEnabled(true);
    unsetCursor();
}

} // namespace sales
