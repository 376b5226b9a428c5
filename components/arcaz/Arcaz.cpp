#include "Arcaz.h"

#include "services/ArchivoBroker.h"
#include "services/Texto.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QWidget>

QString CLSISTEMA::getDirectorioProgramFiles() {
    return ArchivoBroker::CarpetaProgramFiles();
}

bool CLSISTEMA::ExisteArchivo(const QString& ruta) {
    return !Rutas::BuscarArchivo(ruta).isEmpty();
}

QString CLSISTEMA::ShowOpen(const QString& titulo, QObject* propietario, const QString& extension,
                            const QString& descripcion) {
    // Without a window system (the console) there is no one to ask.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QString();
    const QString filtro = QStringLiteral("%1 (*.%2);;%3 (*)")
                               .arg(descripcion, extension, QStringLiteral("Todos los archivos"));
    QFileDialog dialogo(qobject_cast<QWidget*>(propietario), titulo, QString(), filtro);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setDefaultSuffix(extension);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialogo.selectedFiles().constFirst());
}

QString ClManejoArcaz::ArchivoDestino() {
    const QString elegido = qEnvironmentVariable("ARCAZ_MANEJO_ARCHIVO");
    if (!elegido.isEmpty())
        return elegido;
    return QDir::temp().filePath(QStringLiteral("arcaz-clmanejo.txt"));
}

void ClManejoArcaz::Escribir(const QString& texto) {
    QFile archivo(ArchivoDestino());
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
