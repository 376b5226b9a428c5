#pragma once

#include <QString>
#include <QStringView>

// Text as a message shows it: a few dozen lines of a width that fits a screen,
// "…" where something was left out. A box holding a megabyte batch or engine
// text would take long to lay out and spread far off the screen; the whole text
// stays in the box's details, on the clipboard and in the console.
namespace TextoMostrado {

constexpr int kLineas = 24;
constexpr int kAncho = 100;

struct Corte {
    QString texto;
    int lineas = 0;         // lines of the cut text
    bool recortado = false; // something was left out
};

// The text cut to at most `lineas` lines (CR LF, CR or LF end one) of at most
// kAncho characters each; the line ends are kept as they were.
Corte Recortar(QStringView texto, int lineas = kLineas);

} // namespace TextoMostrado
