#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class FrmDica; }

namespace app {

// The tips window ("Lembre-se"): one fixed text inviting the user to fetch
// the free updates, a link that opens the updates page of the web site and
// the version line (LblVersao). "&Fechar" closes it; Esc and a close by the
// window manager (Alt+F4, the close box it draws) do as "&Fechar" does.
class FrmDica : public QDialog {
    Q_OBJECT

public:
    explicit FrmDica(QWidget* parent = nullptr);
    ~FrmDica() override;

    // The version line ("* Você está utilizando a versão 1.03.1 do ...").
    QString linhaVersao() const;
    // What a click on the link does: opens the updates page.
    void LblLink_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();

    std::unique_ptr<Ui::FrmDica> ui_;
};

// Shows the tips window modally: the start-up sequence when it is due, and
// the help menu's "&Lembre-se".
void MostraDica(QWidget* pai = nullptr);

} // namespace app
