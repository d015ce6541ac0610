#pragma once

#include "platform/data/value.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace Ui { class FrmConfSist; }

namespace admin {

struct Escolha;

// The configuration window: the settings of the CatConfig row on four tabs
// (sale entry, quotation entry, invoice, service-invoice taxes).
//
// Opening reads the row afresh and shows every setting; nothing reaches the
// row until the window is left: "&Volta" (MenVolta), Esc and a close by the
// window manager all save (Grava_Config) and close it, or keep it open on a
// box the save refused.
//
// The save writes only the fields whose value differs from what the window
// loaded, so a setting another workstation stored meanwhile (above all the
// next invoice number, which invoice printing advances) is kept unless the
// user changed it here. A next invoice number typed here that is below the
// one another workstation stored meanwhile is not stored either: the rest is,
// and a message tells the user which number stays and why. Every box is checked before the row is touched: a
// box that cannot be stored is named in a message, gets the focus, and the
// window stays open with nothing written. After the save the configuration
// cache of this process holds what a start-up would load from the row,
// apart from NovaRazão, the receipt switches and the paper codes, which the
// save leaves as they were.
class FrmConfSist : public QDialog {
    Q_OBJECT

public:
    explicit FrmConfSist(QWidget* parent = nullptr);
    ~FrmConfSist() override;

    QAction* MenVolta() const { return menVolta_; }
    QRadioButton* Option1(int modelo) const;

    // Stores the settings shown. Answers whether the row was written (or had
    // nothing to write); false when a box was refused or the database
    // refused the update, which has been shown.
    bool Grava_Config();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Regra { Livre, Recibo, Aliquota, Modelo };
    struct Teclas {
        bool enterAvanca = true;
        int teclaVolta = 0;     // Qt key that moves back, 0 for none
        bool selecionaTudo = false;
        Regra regra = Regra::Livre;
    };

    void montaTeclas();
    void Form_Load();
    void Carrega_CodVenda(QComboBox* QualCodVenda);
    void SSTab1_Click(int aba);
    void MenVolta_Click();
    // The rules of a box that the focus leaves; false when the box refused
    // its text (it has the focus back).
    bool saiDoCampo(QWidget* campo);
    void vaiPara(QWidget* campo);
    bool teclaDeRecibo(QLineEdit* campo, QKeyEvent* tecla);
    void acompanhaOpcoes();

    struct Gravacao;
    std::optional<Gravacao> valoresDaJanela();

    std::unique_ptr<Ui::FrmConfSist> ui_;
    QAction* menVolta_ = nullptr;
    QHash<QWidget*, Teclas> teclas_;
    QStringList ListaCodVenda;
    QMap<QString, data::Value> lido_;   // the row as the window loaded it
    bool seguindoFoco_ = false;
};

// Shows FrmConfSist modally (the sale window's "&Sistema", right 72).
void AbreConfSist(QWidget* pai);

} // namespace admin
