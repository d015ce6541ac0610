#pragma once

#include "admin/acesso_exclusivo.h"
#include "admin/copia_dados.h"

#include <QDialog>
#include <memory>

class QListWidget;

namespace Ui { class FrmBackup; }

namespace admin {

class ListaPastas;

// Backup and restore of the data folder's files ("*.mdb;*.cfg;*.rtf").
//
// "Backup" copies them into the folder chosen in Dir2 (by default the folder
// "backup" of the data folder, created when the window opens); the database
// file is copied in one read of its committed pages. "Restauração" asks for
// confirmation, then copies the files of the folder chosen in Dir3 into a
// staging folder inside the data folder, checks that the database file is a
// whole, sound database of the shop, and only then replaces the live files,
// the database first; a foreign, damaged, shortened or empty database, or
// any failure before the replacement, leaves the data folder as it was. A
// restore from the data folder itself, or from the staging folder, is
// refused as a backup into the data folder is. Both run under exclusive use
// of the database; after a restore the user is told to log in again, then
// logs in.
class FrmBackup : public QDialog {
    Q_OBJECT

public:
    FrmBackup(JanelaVendas vendas, QWidget* parent = nullptr);
    ~FrmBackup() override;

    ListaPastas* Dir1() const;
    ListaPastas* Dir2() const;
    ListaPastas* Dir3() const;
    QListWidget* File1() const;
    QListWidget* File2() const;
    // Called between the steps of a copy (tests look at the file from
    // another workstation meanwhile).
    void definePasso(PassoCopia passo) { passo_ = std::move(passo); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString pastaBackup() const;
    void preparaBackup();
    void Option1_Click();
    void Option2_Click();
    void Command1_Click();
    void Command4_Click();

    std::unique_ptr<Ui::FrmBackup> ui_;
    JanelaVendas vendas_;
    PassoCopia passo_;
};

// Shows FrmBackup modally (the sale window's "&Backup", right 70).
void AbreBackup(QWidget* pai, const JanelaVendas& vendas);

} // namespace admin
