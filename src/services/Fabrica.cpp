#include "services/Fabrica.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include <map>
#include <memory>
#include <mutex>

namespace {

// The loaders of every plugin that was loaded, one per file. A plugin stays
// loaded for the life of the process: the objects it created may be released as
// late as the program's own static state, after anything destroyed at exit could
// unload it. So the owner is never destroyed; it stays reachable to the end.
class Cargadores {
public:
    static Cargadores& Todos() {
        static Cargadores* const todos = new Cargadores;
        return *todos;
    }

    QPluginLoader& De(const QString& ruta) {
        std::lock_guard<std::mutex> cierre(m_cierre);
        std::unique_ptr<QPluginLoader>& cargador = m_cargadores[ruta];
        if (!cargador)
            cargador = std::make_unique<QPluginLoader>(ruta);
        return *cargador;
    }

private:
    Cargadores() = default;
    std::mutex m_cierre;
    std::map<QString, std::unique_ptr<QPluginLoader>> m_cargadores;
};

QJsonArray IdentificadoresDe(const QString& ruta) {
    // Reading the metadata does not load the library.
    const QPluginLoader lector(ruta);
    return lector.metaData()
        .value(QStringLiteral("MetaData"))
        .toObject()
        .value(QStringLiteral("identificadores"))
        .toArray();
}

} // namespace

FabricaPlugins::FabricaPlugins(QString carpetaComponentes)
    : m_carpeta(std::move(carpetaComponentes)) {}

QString FabricaPlugins::CarpetaComponentes(const QString& carpetaPrograma) {
    return QDir(carpetaPrograma).filePath(QStringLiteral("components"));
}

std::shared_ptr<IComponente> FabricaPlugins::CrearObjeto(const QString& identificador) {
    QDir carpeta(m_carpeta);
    const auto archivos = carpeta.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QString motivo = QStringLiteral("no hay componente que lo registre en %1")
                         .arg(QDir::toNativeSeparators(m_carpeta));
    for (const QFileInfo& archivo : archivos) {
        if (!QLibrary::isLibrary(archivo.fileName()))
            continue;
        const QString ruta = archivo.absoluteFilePath();
        if (!IdentificadoresDe(ruta).contains(identificador))
            continue;
        QPluginLoader& cargador = Cargadores::Todos().De(ruta);
        auto* fabrica = qobject_cast<IFabricaComponentes*>(cargador.instance());
        if (!fabrica) {
            motivo = cargador.errorString();
            break;
        }
        IComponente* objeto = fabrica->Crear(identificador);
        if (!objeto) {
            motivo = QStringLiteral("el componente rehusó crear el objeto");
            break;
        }
        return std::shared_ptr<IComponente>(objeto);
    }
    throw ErrorSistema(
        NumeroError::NoSePuedeCrearObjeto,
        QStringLiteral("No se puede crear el componente %1: %2").arg(identificador, motivo),
        identificador);
}
