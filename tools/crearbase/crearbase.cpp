// crearbase SCRIPT BASE: creates the SQLite file BASE (which must not exist yet)
// and runs every statement of SCRIPT in it, in one transaction.
#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: crearbase SCRIPT.sql BASE\n");
        return 2;
    }
    const QString script = QString::fromLocal8Bit(argv[1]);
    const QString ruta = QString::fromLocal8Bit(argv[2]);
    QFile archivo(script);
    if (!archivo.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "crearbase: no se puede leer %s\n", argv[1]);
        return 1;
    }
    // This check has to come before the try block, because the handler there deletes ruta after an
    // error. Passing it means that no file of that name was there to lose.
    if (QFileInfo::exists(ruta)) {
        std::fprintf(stderr, "crearbase: %s ya existe\n", argv[2]);
        return 1;
    }
    try {
        BaseSqlite::Opciones opciones;
        opciones.crear = true;
        opciones.diarioWal = false;
        auto base = BaseSqlite::Abrir(ruta, opciones);
        base->EjecutarTexto(QStringLiteral("BEGIN"));
        base->EjecutarTexto(QString::fromUtf8(archivo.readAll()));
        base->EjecutarTexto(QStringLiteral("COMMIT"));
    } catch (const ErrorSistema& e) {
        std::fprintf(stderr, "crearbase: %s: error %ld: %s\n", argv[1], e.Numero(), e.what());
        // base belongs to the try block, so it is already destroyed when the handler runs and
        // removes the unfinished file. If that file stayed, the next run would stop at the exists
        // check.
        QFile::remove(ruta);
        return 1;
    }
    return 0;
}
