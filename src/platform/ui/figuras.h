#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStyle>

class QWidget;

namespace ui {

// The style's standard picture `figura` as `janela`'s style draws it (the
// application's style when `janela` is null). Where the style draws it from
// files of several sizes, the icon reads only the file a size asks for, when
// that size is first painted, rather than every size at once; the pictures
// on screen are the style's own at every size and in every mode.
QIcon figuraPadrao(QStyle::StandardPixmap figura, const QWidget* janela = nullptr);

// The PNG picture in `arquivo` (a file or a resource), read as PNG. A picture
// read without naming its format first asks every image-format plugin
// whether it reads it, which loads them all; this reads none of them.
QPixmap leFiguraPng(const QString& arquivo);

// A style that draws exactly as `base` (which it takes over) but reads none
// of its picture files before they are shown: the extension buttons of menu
// bars and toolbars (hidden while everything fits) read theirs when first
// painted, and the group box frame, which the common style draws from a PNG
// file, is read as PNG. So a window is made and painted without loading the
// image-format plugins.
QStyle* estiloDoPrograma(QStyle* base);

// Puts the application's style behind estiloDoPrograma. Call once, before
// the first window is made.
void instalaEstiloDoPrograma();

} // namespace ui
