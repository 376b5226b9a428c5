#include "ScriptsPendientes.h"

#include "services/ErrorSistema.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr long kRutaNoEncontrada = 76;
}

QStringList ListarScriptsPendientes(const QString& carpeta) {
    const QFileInfo info(carpeta);
    if (!info.isDir() || !info.isReadable()) {
        const QString ruta = QDir::toNativeSeparators(carpeta);
        throw ErrorSistema(kRutaNoEncontrada,
                           QStringLiteral("No se encontró la ruta de acceso: ") + ruta);
    }
    // Without QDir::System and QDir::Hidden: no FIFOs, sockets or devices, no
    // dot files. Symbolic links count for what they point at.
    const QStringList nombres = QDir(carpeta).entryList(QDir::Files, QDir::Unsorted);
    QStringList scripts;
    for (const QString& nombre : nombres)
        if (nombre.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
            scripts << nombre;
    std::sort(scripts.begin(), scripts.end(), [](const QString& a, const QString& b) {
        const int sinCaso = a.compare(b, Qt::CaseInsensitive);
        return sinCaso != 0 ? sinCaso < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    });
    return scripts;
}
