#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class FrmTexto;
class FrmTexto2;
} // namespace Ui

namespace app {

// The one-text window: asks the user for one text on behalf of another
// window, which words the question (Label1), the button (Command1) and,
// when it needs another one, the longest answer (Text1, 40 characters
// unless changed for this use).
//
// Each use starts with an empty box and an empty estado().TextoDigitado.
// Enter in the box moves to the button; the button hands over the text
// exactly as typed in estado().TextoDigitado and closes the window
// (accepted). "&Cancelar" (Command2), Esc and the close box close it
// leaving TextoDigitado empty (rejected).
class FrmTexto : public QDialog {
    Q_OBJECT

public:
    explicit FrmTexto(QWidget* parent = nullptr);
    ~FrmTexto() override;

    QLabel* Label1() const;
    QLineEdit* Text1() const;
    QPushButton* Command1() const;
    QPushButton* Command2() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Command1_Click();

    std::unique_ptr<Ui::FrmTexto> ui_;
};

// The two-text window: asks for the start (Text1, question Label1) and the
// end (Text2, question Label2) of a range. Enter in the first box selects
// the whole second box and moves there; Enter in the second moves to the
// button; the button hands over both texts as typed in
// estado().TextoInicial and TextoFinal. Otherwise as FrmTexto.
class FrmTexto2 : public QDialog {
    Q_OBJECT

public:
    explicit FrmTexto2(QWidget* parent = nullptr);
    ~FrmTexto2() override;

    QLabel* Label1() const;
    QLabel* Label2() const;
    QLineEdit* Text1() const;
    QLineEdit* Text2() const;
    QPushButton* Command1() const;
    QPushButton* Command2() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Command1_Click();

    std::unique_ptr<Ui::FrmTexto2> ui_;
};

// Shows FrmTexto modally with this question, button caption ("&Procura",
// "&OK", ...) and longest answer, and answers estado().TextoDigitado.
QString PedeTexto(const QString& pergunta, const QString& botao, int limite = 40, QWidget* pai = nullptr);
// The same, answering nothing when the window was left without its button
// (cancelled), so the caller can tell a cancel from an empty text.
std::optional<QString> PedeTextoOuCancela(const QString& pergunta, const QString& botao, int limite = 40,
                                          QWidget* pai = nullptr);

// Shows FrmTexto2 modally and answers estado().TextoInicial and TextoFinal.
std::pair<QString, QString> PedeFaixa(const QString& pergunta1, const QString& pergunta2, const QString& botao,
                                      QWidget* pai = nullptr);

} // namespace app
