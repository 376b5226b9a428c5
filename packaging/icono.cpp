// Saves the window's icon as a PNG for the desktop entries: icono FILE.png
#include "FrmPrincipal.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: icono ARCHIVO.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    if (!FrmPrincipal::Icono().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "icono: no se pudo escribir %s\n", argv[1]);
        return 1;
    }
    return 0;
}
