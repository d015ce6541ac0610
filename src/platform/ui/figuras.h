#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

namespace ui {

// The style's standard picture `figura` as `janela`'s style draws it (the
// application's style when `janela` is null). Where the style draws it from
// files of several sizes, the icon reads only the file a size asks for, when
// that size is first painted, rather than every size at once; the pictures
// on screen are the style's own at every size and in every mode.
QIcon figuraPadrao(QStyle::StandardPixmap figura, const QWidget* janela = nullptr);

} // namespace ui
