#pragma once

#include "services/Componentes.h"
#include "services/ErrorSistema.h"

#include <QString>

#include <memory>

// Creates outside components by identifier ("LinkBroker.BrokerCore").
// Start-up receives one, so tests can hand it recording components.
class FabricaObjetos {
public:
    virtual ~FabricaObjetos() = default;
    // Raises ErrorSistema (429) when the component cannot be created.
    virtual std::shared_ptr<IComponente> CrearObjeto(const QString& identificador) = 0;

    template <typename T> std::shared_ptr<T> Crear(const QString& identificador) {
        auto objeto = CrearObjeto(identificador);
        auto tipado = std::dynamic_pointer_cast<T>(objeto);
        if (!tipado)
            throw ErrorSistema(NumeroError::NoSePuedeCrearObjeto,
                               QStringLiteral("El componente %1 no ofrece la interfaz esperada")
                                   .arg(identificador),
                               identificador);
        return tipado;
    }
};

// The real factory: the plugins of a components folder, found by the
// identifiers their metadata names.
class FabricaPlugins : public FabricaObjetos {
public:
    explicit FabricaPlugins(QString carpetaComponentes);
    std::shared_ptr<IComponente> CrearObjeto(const QString& identificador) override;

    // components/ below the given program folder.
    static QString CarpetaComponentes(const QString& carpetaPrograma);

private:
    QString m_carpeta;
};
