#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QRadioButton;
class QPushButton;

namespace Ui { class FrmConfOutros; }

namespace app {

// The settings window of the product-line presentation: whether the start
// shows it every 7 days. It works on the flag of the schedule file
// PRAVVEN.TXT of the data folder (one line "dd/mm/yyF": the date the
// presentation is next due, then the flag "S" or "N"), which every
// workstation of the data folder shares.
//
// Loading reads the file's first line, trimmed: its first 8 characters are
// the date, the rest the flag; the first option (Option1, show) is selected
// when the flag is "S", the second (Option2) otherwise. "&Ok" (BotOk)
// rewrites the file only when the choice changes an "S" into "N" or an "N"
// into "S", keeping the date; any other flag is never rewritten. A missing
// or empty file reads as an unknown flag. The close box and Esc write
// nothing; after a choice was changed they ask first (ui::GuardaAlteracoes).
class FrmConfOutros : public QDialog {
    Q_OBJECT

public:
    explicit FrmConfOutros(QWidget* parent = nullptr);
    ~FrmConfOutros() override;

    QRadioButton* Option1() const;
    QRadioButton* Option2() const;
    QPushButton* BotOk() const;

private:
    void Form_Load();
    void BotOk_Click();

    std::unique_ptr<Ui::FrmConfOutros> ui_;
    QString data_;    // the date as read, 8 characters
    QString marca_;   // the flag as read
};

// The configuration menu's "Outros Títulos": shows FrmConfOutros modally.
// The caller checks right 77 first.
void MostraConfOutros(QWidget* pai = nullptr);

} // namespace app
