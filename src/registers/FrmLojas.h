#pragma once

#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QDialog>
#include <memory>

namespace Ui { class FrmLojas; }

namespace registers {

// The store window: the store on record (the first row of CatLoja), its
// fields open as soon as the window opens. "&Ok" checks the name and the ISS
// rate, writes every field back in one write (asking "Tentar gravação
// novamente ?" when other workstations hold the file too long), sets the
// current store name and the sale window's store panel, and closes;
// "&Cancela" closes without writing. It never adds or deletes a store,
// except that a database without any store gets store 1 from "&Ok".
class FrmLojas : public QDialog {
    Q_OBJECT

public:
    explicit FrmLojas(QWidget* parent = nullptr);
    ~FrmLojas() override;

    // The ISS box's Enter and Tab check: an empty box becomes 0; a number
    // from 0 up to (not including) 100 is rewritten "0#.0" and the focus
    // moves on; anything else shows "Valor inválido", empties the box and
    // keeps the focus.
    bool TxtISS_Verifica();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Carrega();
    void Command1_Click();
    void grava();

    std::unique_ptr<Ui::FrmLojas> ui_;
    data::Database banco_;
    data::Recordset BcoLojas;
    bool JaAtivada = false;
};

// Opens the store window modally over `pai` (the sale window, whose status
// bar "StatusBar1" shows the store's name in panel 6).
void AbreLojas(QWidget* pai);

} // namespace registers
