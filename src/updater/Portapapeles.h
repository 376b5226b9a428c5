#pragma once

#include <QString>

// Clears the system clipboard and puts the text on it as plain text. Does
// nothing without a GUI application (a console run with no display).
void PonerEnPortapapeles(const QString& texto);
