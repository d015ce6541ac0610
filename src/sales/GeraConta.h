#pragma once

#include "sales/venda_gravacao.h"

#include <QFrame>
#include <functional>
#include <memory>

namespace Ui { class GeraConta; }
namespace ui { class FieldWalk; }

namespace sales {

// The instalment panel of the sale window: shows one instalment of the
// save at a time, stores what is typed into it as each control is left,
// pages through the instalments without wrapping around, and posts them with
// "&Confirma". Nothing is written before that: the whole sale is stored
// then, in one unit (GravacaoVenda::BotOk). The window embeds it, hidden
// until a save opens it, and follows the ending `aoTerminar` receives.
class GeraConta : public QFrame {
    Q_OBJECT
public:
    explicit GeraConta(QWidget* parent = nullptr);
    ~GeraConta() override;

    // Opens the panel on the instalments of `gravacao` (which must outlive
    // it while open): fills the cost-centre and store lists from the
    // database, shows instalment 0 and puts the focus on "&Confirma".
    void abre(GravacaoVenda& gravacao, data::Database& db);
    // Shows instalment ParcelaAtual.
    void Mostra_Parcela();

    // Called with the ending once the posting has stored the sale (or the
    // user gave up waiting for other workstations).
    std::function<void(FimSalvar)> aoTerminar;

    void BotAvanca_Click();
    void BotRetro_Click();
    void BotOk_Click();

private:
    void guarda(QWidget* controle);
    std::unique_ptr<Ui::GeraConta> ui_;
    ui::FieldWalk* walk_ = nullptr;
    QObject* aoSair_ = nullptr;   // keeps each field as its control is left
    GravacaoVenda* g_ = nullptr;
    bool mostrando_ = false;
};

} // namespace sales
