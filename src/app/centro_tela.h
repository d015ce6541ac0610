#pragma once

class QWidget;

namespace app {

// Places a window in the middle of the screen whose size the data-folder
// step kept in estado().LarguraTela and AlturaTela (twips): left =
// (LarguraTela − width) / 2, top = (AlturaTela − height) / 2. Before that
// size is known it asks the screen itself.
void centraNaTela(QWidget* janela);

} // namespace app
