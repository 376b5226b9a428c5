/*
 * Gives each entity its database connection and date literals, from settings in a parameters file.
 * Set the path first, then call LoadParameters: until then, asking about an entity throws.
 */
#pragma once

#include "ConfiguracionBroker.h"

#include "services/Componentes.h"

#include <QHash>
#include <QObject>

#include <memory>

class BrokerCore : public IBrokerCore {
public:
    void setParametersPath(const QString& ruta) override { m_ruta = ruta; }
    void LoadParameters() override;
    std::shared_ptr<IConexion> getDataConnectionByEntity(const QString& entidad) override;
    QString getDataConnectionTag(const QString& entidad) override;
    QString getDateFormatbyEntity(const QString& entidad, QString& fecha) override;

    // The literal of a dd/mm/yyyy date in a dialect: "sqlserver", "access", "sqlite".
    static QString LiteralFecha(const QString& dialecto, const QString& fecha);

private:
    void ExigirSeccion(const QString& entidad) const;
    QString Dialecto(const QString& entidad) const;

    QString m_ruta;
    bool m_cargado = false;
    ConfiguracionBroker m_config;
    // Keyed by the entity trimmed and in upper case, so " ventas" and "VENTAS" share one
    // connection. LoadParameters empties it; a connection someone still holds lives on.
    QHash<QString, std::shared_ptr<IConexion>> m_conexiones;
};

class FabricaLinkBroker : public QObject, public IFabricaComponentes {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFabricaComponentes_iid FILE "linkbroker.json")
    Q_INTERFACES(IFabricaComponentes)
public:
    IComponente* Crear(const QString& identificador) override;
};
