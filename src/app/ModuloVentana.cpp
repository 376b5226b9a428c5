#include "ModuloVentana.h"

#include "Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <dlfcn.h>

namespace ModuloVentana {

namespace {

int NoHayVentana(const QString& motivo) {
    const QByteArray texto =
        QStringLiteral("%1: no se puede abrir la ventana: %2; sin ventana: %1 --consola\n")
            .arg(Version::NombrePrograma(), motivo)
            .toLocal8Bit();
    std::fwrite(texto.constData(), 1, size_t(texto.size()), stderr);
    return 1;
}

} // namespace

QString CarpetaPrograma(const char* argv0) {
    // Where applicationDirPath would point: the executable's own file.
    QString ruta = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (ruta.isEmpty())
        ruta = QFileInfo(QString::fromLocal8Bit(argv0)).canonicalFilePath();
    return QDir::toNativeSeparators(QFileInfo(ruta).absolutePath());
}

int Ejecutar(int argc, char** argv, const QString& carpetaPrograma) {
    const QString ruta = QDir::toNativeSeparators(QDir(carpetaPrograma).filePath(kArchivo));
    if (!QFileInfo(ruta).isFile())
        return NoHayVentana(QStringLiteral("falta %1").arg(ruta));
    // Every symbol bound now: a module that does not fit this build fails
    // here, with the loader's reason, not in the middle of the run.
    void* modulo = dlopen(QFile::encodeName(ruta).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!modulo)
        return NoHayVentana(QStringLiteral("%1 no se puede cargar (%2)")
                                .arg(ruta, QString::fromLocal8Bit(dlerror())));
    // Never unloaded: what it created may be released as late as the exit.
    const auto entrada = reinterpret_cast<Entrada>(dlsym(modulo, kEntrada));
    if (!entrada)
        return NoHayVentana(
            QStringLiteral("%1 no tiene la entrada %2").arg(ruta, QLatin1String(kEntrada)));
    return entrada(argc, argv);
}

} // namespace ModuloVentana
