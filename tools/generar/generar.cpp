// generar ncm|sufijos LINEAS ARCHIVO [SEMILLA] [FECHA]
// Writes a deterministic sample nomenclature or suffix file (Windows-1252, CR LF).
#include "Generador.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "uso: generar ncm|sufijos LINEAS ARCHIVO [SEMILLA] [FECHA dd/mm/aaaa]\n");
        return 2;
    }
    const QString tipo = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    const int lineas = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    // Zero is accepted and gives an empty file; text that is not a number is caught through ok.
    if (!ok || lineas < 0) {
        std::fprintf(stderr, "generar: número de líneas no válido: %s\n", argv[2]);
        return 2;
    }
    // toUInt gives 0 for text it cannot read, so such a seed acts as 0, while a missing one is 1.
    const quint32 semilla = argc > 4 ? QString::fromLocal8Bit(argv[4]).toUInt() : 1;
    QByteArray bytes;
    if (tipo == QLatin1String("ncm")) {
        Generador::OpcionesNcm opciones;
        opciones.lineas = lineas;
        opciones.semilla = semilla;
        // Only the ncm branch uses the date. It is not checked here, and Alinear later cuts or
        // pads it to 10 characters.
        if (argc > 5)
            opciones.fecha = QString::fromLocal8Bit(argv[5]);
        bytes = Generador::Archivo(Generador::LineasNcm(opciones));
    } else if (tipo == QLatin1String("sufijos")) {
        bytes = Generador::Archivo(Generador::LineasSufijos(lineas, semilla));
    } else {
        std::fprintf(stderr, "generar: tipo desconocido: %s\n", argv[1]);
        return 2;
    }
    QFile archivo(QString::fromLocal8Bit(argv[3]));
    // The file is opened only once the bytes are ready, so an unknown type or a bad count leaves
    // an existing file untouched.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || archivo.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "generar: no se puede escribir %s\n", argv[3]);
        return 1;
    }
    return 0;
}
