#include "services/Fabrica.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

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
        // The loader must outlive every object it created: keep it loaded.
        auto* cargador = new QPluginLoader(archivo.absoluteFilePath());
        const QJsonArray ids =
            cargador->metaData().value(QStringLiteral("MetaData")).toObject().value(
                QStringLiteral("identificadores")).toArray();
        if (!ids.contains(identificador)) {
            delete cargador;
            continue;
        }
        QObject* raiz = cargador->instance();
        auto* fabrica = qobject_cast<IFabricaComponentes*>(raiz);
        if (!fabrica) {
            motivo = cargador->errorString();
            delete cargador;
            break;
        }
        IComponente* objeto = fabrica->Crear(identificador);
        if (!objeto) {
            motivo = QStringLiteral("el componente rehusó crear el objeto");
            break;
        }
        return std::shared_ptr<IComponente>(objeto);
    }
    throw ErrorSistema(NumeroError::NoSePuedeCrearObjeto,
                       QStringLiteral("No se puede crear el componente %1: %2")
                           .arg(identificador, motivo),
                       identificador);
}
