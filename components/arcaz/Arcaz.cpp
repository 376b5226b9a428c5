/*
 * Serves two components through a plugin factory that creates them by identifier. File lookups go
 * to the services helpers, and the open-file dialog is reached through an object the window leaves
 * under the application. The text writer works out its destination anew at each call, so a change
 * of the environment variable takes effect at the next write.
 */
#include "Arcaz.h"

#include "services/ArchivoBroker.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>

QString CLSISTEMA::getDirectorioProgramFiles() {
    return ArchivoBroker::CarpetaProgramFiles();
}

bool CLSISTEMA::ExisteArchivo(const QString& ruta) {
    return !Rutas::BuscarArchivo(ruta).isEmpty();
}

QString CLSISTEMA::ShowOpen(const QString& titulo, QObject* propietario, const QString& extension,
                            const QString& descripcion) {
    // The dialog is the window's; without a window (the console) there is no
    // one to ask.
    QCoreApplication* aplicacion = QCoreApplication::instance();
    // Only a direct child of the application with this name is found; one nested deeper counts as
    // no window.
    QObject* selector = aplicacion
                            ? aplicacion->findChild<QObject*>(QLatin1String(kSelectorArchivos),
                                                              Qt::FindDirectChildrenOnly)
                            : nullptr;
    if (!selector)
        return QString();
    QString elegido;
    // The method is looked up by name at run time, so a changed signature fails here and not in
    // the build. The direct connection fills elegido before the call returns.
    if (!QMetaObject::invokeMethod(selector, kElegirArchivo, Qt::DirectConnection,
                                   Q_RETURN_ARG(QString, elegido), Q_ARG(QString, titulo),
                                   Q_ARG(QObject*, propietario), Q_ARG(QString, extension),
                                   Q_ARG(QString, descripcion)))
        throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                           QStringLiteral("El selector de archivos de la ventana no ofrece %1")
                               .arg(QLatin1String(kElegirArchivo)),
                           QStringLiteral("Arcaz.CLSISTEMA"));
    return elegido;
}

QString ClManejoArcaz::ArchivoDestino() {
    const QString elegido = qEnvironmentVariable("ARCAZ_MANEJO_ARCHIVO");
    // A variable set to an empty text counts as not set.
    if (!elegido.isEmpty())
        return elegido;
    return QDir::temp().filePath(QStringLiteral("arcaz-clmanejo.txt"));
}

void ClManejoArcaz::Escribir(const QString& texto) {
    QFile archivo(ArchivoDestino());
    // Append creates a missing file and keeps earlier texts; when the file cannot be opened, the
    // call writes nothing and reports nothing.
    if (archivo.open(QIODevice::Append))
        archivo.write(Texto::HaciaAnsi(texto));
}

IComponente* FabricaArcaz::Crear(const QString& identificador) {
    if (identificador == QLatin1String("Arcaz.CLSISTEMA"))
        return new CLSISTEMA;
    if (identificador == QLatin1String("Arcaz.clManejo"))
        return new ClManejoArcaz;
    return nullptr;
}
