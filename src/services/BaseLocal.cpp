#include "services/BaseLocal.h"

#include "services/ArchivoSalida.h"
#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"
#include "services/Estado.h"
#include "services/Pantalla.h"
#include "services/Texto.h"

#include <QFile>
#include <QFileInfo>

namespace BaseLocal {

QString Instalada(const QString& carpetaPrograma) {
    return Rutas::Unir(carpetaPrograma, QStringLiteral("db/") + kNombre);
}

QString Ruta(const QString& carpetaPrograma, const QString& carpetaEstado) {
    const QString instalada = Instalada(carpetaPrograma);
    if (carpetaEstado.isEmpty())
        return instalada;
    const QString propia = Rutas::Unir(carpetaEstado, kNombre);
    if (QFileInfo(propia).isFile())
        return propia;
    QFile origen(instalada);
    if (!QFileInfo(carpetaEstado).isDir() || !origen.open(QIODevice::ReadOnly))
        return instalada;
    // Whole or not at all: a copy cut short would be taken for the database.
    // Without a name until it is complete, so that not even a kill leaves a
    // part behind; and never over a copy another run made meanwhile, which
    // may already be open and written.
    ArchivoSalida copia(propia);
    if (!copia.Abrir() || !copia.Escribir(origen.readAll()) || !copia.ConfirmarSinReemplazar())
        return QFileInfo(propia).isFile() ? propia : instalada;
    // The folder's group (the package's operators) writes it too.
    QFile::setPermissions(propia, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                      QFileDevice::ReadOther);
    return propia;
}

QString NoSePuedeEscribir(const QString& ruta, const std::function<bool()>& seguirEsperando) {
    try {
        BaseSqlite::Opciones opciones;
        opciones.crear = false;
        opciones.diarioWal = false; // as the local session opens it
        const auto base = BaseSqlite::Abrir(ruta, opciones);
        base->AlEsperarBloqueo(seguirEsperando);
        qint64 valor = 0;
        {
            // Let go before the write: a read still held while asking to
            // write is refused at once when another run writes (the engine
            // will not wait for a lock it could deadlock on).
            const auto version = base->Consultar(QStringLiteral("PRAGMA user_version"));
            valor = version->Paso() ? version->Valor(0).toLongLong() : 0;
        }
        // Its first page written back with the value it holds, through the
        // journal: what the operation's first change needs, and nothing changes.
        base->EjecutarTexto(QStringLiteral("PRAGMA user_version = %1").arg(valor));
    } catch (const ErrorSistema& e) {
        return e.Descripcion();
    }
    return QString();
}

bool Escribible(Pantalla& pantalla, const QString& carpetaPrograma) {
    const QString local = Ruta(carpetaPrograma);
    // Another run writing it is waited for as the screen allows (Ctrl-C or
    // SIGTERM gives the wait up).
    const QString problema =
        NoSePuedeEscribir(local, [&pantalla] { return pantalla.SeguirEsperando(); });
    if (problema.isEmpty())
        return true;
    const bool instalada = !Estado::Carpeta().isEmpty() && local == Instalada(carpetaPrograma);
    pantalla.Mensaje(
        QStringLiteral("No se puede escribir la base local de estructuras %1: %2.")
                .arg(local, problema) +
            (instalada ? QStringLiteral(" Es la copia instalada: la de la carpeta de estado %1 no "
                                        "existe y no se pudo crear (hace falta poder escribir "
                                        "allí, como el grupo tariffload, y espacio).")
                             .arg(Estado::Carpeta())
                       : QString()) +
            QStringLiteral("\r\n\r\nNo se modificó ninguna tabla local ni se escribió ningún "
                           "archivo."),
        Pantalla::Icono::Exclamacion, QString());
    return false;
}

QString TextoAyuda() {
    const QString estado = Estado::Carpeta();
    if (estado.isEmpty())
        return QStringLiteral("Base local de estructuras: db/%1 de la carpeta del programa.")
            .arg(kNombre);
    return QStringLiteral("Base local de estructuras: %1 (la primera vez, copia de\n"
                          "db/%2 de la carpeta del programa).")
        .arg(Rutas::Unir(estado, kNombre), kNombre);
}

} // namespace BaseLocal
