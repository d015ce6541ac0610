#pragma once

#include <QIcon>
#include <QString>
#include <QToolBar>

class QAction;

namespace ui {

// A toolbar whose buttons are known by a string key ("KeyNovo") and by
// their position (1 for the first button; separators do not count). A
// click on any button emits buttonClicked with its key, as one handler for
// the whole bar expects. Keys match without regard to case.
class KeyedToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit KeyedToolBar(QWidget* parent = nullptr);

    // Adds a button at the end; `toolTip` defaults to the text. A button
    // given no icon shows the standard picture of the command its key names
    // (Voltar, Novo, Cadastrar, Alterar, Excluir, Limpar, Salvar, Anterior,
    // Próximo, Imprimir, Fatura, Corrige), else its text. Buttons show
    // 16-pixel pictures, so a bar of them fits the window's width; when the
    // texts of a bar still do not fit on one line, each text of several
    // words is shown on two (its tip keeps it whole), and when they do not
    // fit even so, in a smaller font (down to 7 points) until
    // every button shows.
    QAction* addButton(const QString& key, const QString& text, const QIcon& icon = {},
                       const QString& toolTip = {});
    using QToolBar::addSeparator;

    int buttonCount() const { return int(buttons_.size()); }
    QAction* button(int index) const;               // 1-based; null when out of range
    QAction* button(const QString& key) const;      // null when unknown
    QString key(const QAction* button) const;       // as given to addButton
    int indexOf(const QString& key) const;          // 1-based; 0 when unknown

    // Shortcuts for the common switches; unknown keys or indexes are ignored.
    void setButtonEnabled(int index, bool enabled);
    void setButtonEnabled(const QString& key, bool enabled);
    bool isButtonEnabled(int index) const;
    bool isButtonEnabled(const QString& key) const;
    void setButtonVisible(const QString& key, bool visible);

    // Clicks a button from code (does nothing when it is disabled).
    void click(const QString& key);

signals:
    void buttonClicked(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void actionEvent(QActionEvent* event) override;

private:
    void dobraLegendas();
    void aplicaLegendas(bool dobra, double pontos);

    static constexpr double MenorFonte = 7.0;
    QList<QAction*> buttons_;
    bool ajustando_ = false;
};

} // namespace ui
