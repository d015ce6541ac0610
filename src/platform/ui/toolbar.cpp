#include "platform/ui/toolbar.h"

#include <QAction>
#include <QActionEvent>
#include <QResizeEvent>
#include <QApplication>
#include <QLayout>
#include <QStyle>

namespace ui {

namespace {
const char* const keyProperty = "ui_buttonKey";

// The picture of a button given none, by the command its key names: a bar
// of captions would not fit the window's width.
QIcon standardPicture(const QString& key)
{
    static const std::pair<const char*, QStyle::StandardPixmap> pictures[] = {
        {"keyvoltar", QStyle::SP_ArrowBack},        {"keysair", QStyle::SP_ArrowBack},
        {"keynovo", QStyle::SP_FileIcon},
        {"keycadastrar", QStyle::SP_FileIcon},      {"keyalterar", QStyle::SP_FileDialogDetailedView},
        {"keyexcluir", QStyle::SP_TrashIcon},       {"keylimpar", QStyle::SP_DialogResetButton},
        {"keysalvar", QStyle::SP_DialogSaveButton}, {"keyanterior", QStyle::SP_ArrowLeft},
        {"keyproximo", QStyle::SP_ArrowRight},      {"keyproxima", QStyle::SP_ArrowRight},
        {"keybaixar", QStyle::SP_DialogApplyButton}, {"keygera", QStyle::SP_DriveFDIcon},
        {"keyimprimir", QStyle::SP_FileDialogListView},
        {"keyfatura", QStyle::SP_FileDialogInfoView}, {"keycorrige", QStyle::SP_BrowserReload},
    };
    const QString k = key.toLower();
    for (const auto& [name, picture] : pictures)
        if (k == QLatin1String(name))
            return QApplication::style()->standardIcon(picture);
    return {};
}
} // namespace

KeyedToolBar::KeyedToolBar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
}

QAction* KeyedToolBar::addButton(const QString& key, const QString& text, const QIcon& icon,
                                 const QString& toolTip)
{
    QAction* action = new QAction(icon.isNull() ? standardPicture(key) : icon, text, this);
    action->setToolTip(toolTip.isEmpty() ? text : toolTip);
    action->setProperty(keyProperty, key);
    action->setObjectName(key);
    buttons_ << action;
    addAction(action);
    connect(action, &QAction::triggered, this, [this, key] { emit buttonClicked(key); });
    return action;
}

namespace {

QString semAtalho(QString texto)
{
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    texto.remove(u'&');
    texto.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return texto;
}

// The text broken at the blank nearest its middle.
QString emDuasLinhas(const QString& texto)
{
    int melhor = -1;
    for (int i = 0; i < texto.size(); ++i)
        if (texto[i] == u' ' && (melhor < 0 || qAbs(i - texto.size() / 2) < qAbs(melhor - texto.size() / 2)))
            melhor = i;
    if (melhor < 0)
        return texto;
    QString dobrado = texto;
    dobrado[melhor] = u'\n';
    return dobrado;
}

} // namespace

void KeyedToolBar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    dobraLegendas();
}

// One look for the whole bar: pictures when every button has one, else
// every button's text, none with a picture beside captions.
void KeyedToolBar::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    bool todasComFigura = true;
    for (QAction* a : std::as_const(buttons_))
        todasComFigura = todasComFigura && !a->icon().isNull();
    const Qt::ToolButtonStyle estilo = todasComFigura ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly;
    if (toolButtonStyle() != estilo)
        setToolButtonStyle(estilo);
    dobraLegendas();
}

// The texts go on two lines when the bar cannot hold them on one; when it
// cannot hold them even so, they take a smaller font, half a point at a
// time down to MenorFonte, until every button shows.
void KeyedToolBar::dobraLegendas()
{
    if (ajustando_)
        return;
    ajustando_ = true;
    const double natural = font().pointSizeF();
    auto cabe = [this] { return layout()->sizeHint().width() <= width(); };
    aplicaLegendas(false, 0);
    if (!cabe()) {
        aplicaLegendas(true, 0);
        for (double pontos = natural - 0.5; natural > 0 && pontos >= MenorFonte && !cabe(); pontos -= 0.5)
            aplicaLegendas(true, pontos);
    }
    ajustando_ = false;
}

// Shows the buttons' texts, when the bar shows texts, on one line or two,
// in the bar's font or in `pontos` points (0: the bar's font).
void KeyedToolBar::aplicaLegendas(bool dobra, double pontos)
{
    if (toolButtonStyle() != Qt::ToolButtonTextOnly)
        return;
    for (QAction* a : std::as_const(buttons_)) {
        const QString texto = dobra ? emDuasLinhas(semAtalho(a->text())) : QString();
        if (a->property("ui_legendaDobrada").toString() != texto) {
            a->setProperty("ui_legendaDobrada", texto);
            a->setIconText(texto);   // empty: the text itself
        }
        QWidget* botao = widgetForAction(a);
        if (!botao)
            continue;
        if (pontos <= 0) {
            if (botao->testAttribute(Qt::WA_SetFont))
                botao->setFont(QFont());   // the bar's own again
        } else if (botao->font().pointSizeF() != pontos) {
            QFont menor = font();
            menor.setPointSizeF(pontos);
            botao->setFont(menor);
        }
    }
}

QAction* KeyedToolBar::button(int index) const
{
    return index >= 1 && index <= buttons_.size() ? buttons_[index - 1] : nullptr;
}

QAction* KeyedToolBar::button(const QString& key) const
{
    const int i = indexOf(key);
    return i ? buttons_[i - 1] : nullptr;
}

QString KeyedToolBar::key(const QAction* button) const
{
    return button ? button->property(keyProperty).toString() : QString();
}

int KeyedToolBar::indexOf(const QString& key) const
{
    for (int i = 0; i < buttons_.size(); ++i)
        if (this->key(buttons_[i]).compare(key, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

void KeyedToolBar::setButtonEnabled(int index, bool enabled)
{
    if (QAction* b = button(index))
        b->setEnabled(enabled);
}

void KeyedToolBar::setButtonEnabled(const QString& key, bool enabled)
{
    if (QAction* b = button(key))
        b->setEnabled(enabled);
}

bool KeyedToolBar::isButtonEnabled(int index) const
{
    QAction* b = button(index);
    return b && b->isEnabled();
}

bool KeyedToolBar::isButtonEnabled(const QString& key) const
{
    QAction* b = button(key);
    return b && b->isEnabled();
}

void KeyedToolBar::setButtonVisible(const QString& key, bool visible)
{
    if (QAction* b = button(key))
        b->setVisible(visible);
}

void KeyedToolBar::click(const QString& key)
{
    if (QAction* b = button(key); b && b->isEnabled())
        b->trigger();
}

} // namespace ui
