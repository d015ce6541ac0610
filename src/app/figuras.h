#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The pictures of the about and product-line windows, drawn by the program
// itself (no picture files to ship or keep in step).
namespace app {

// How many titles of the product line the product-line window shows.
inline constexpr int NumeroDeTitulos = 6;

// Name and one-line description of title `n` (1 to NumeroDeTitulos).
QString nomeTitulo(int n);
QString descricaoTitulo(int n);

// The box of one title of the product line.
QPixmap figuraTitulo(int n, QSize tamanho);

// The box of this program, for the about window.
QPixmap figuraProduto(QSize tamanho);

// A strip with the boxes of every title, for the about window's link to
// the product line.
QPixmap figuraLinha(QSize tamanho);

} // namespace app
