#pragma once

#include <QWidget>
#include <functional>

namespace app {

// Runs `depois` when the event loop turns after `janela` was first painted;
// never when the window is gone by then.
void aposPrimeiraPintura(QWidget& janela, std::function<void()> depois);

} // namespace app
