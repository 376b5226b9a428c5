#pragma once

#include "services/Componentes.h"

#include <QObject>

// A plugin that registers an identifier and then refuses to create its object:
// the factory must report it and keep nothing it allocated unowned.
class FabricaRehusa : public QObject, public IFabricaComponentes {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFabricaComponentes_iid FILE "rehusa.json")
    Q_INTERFACES(IFabricaComponentes)
public:
    IComponente* Crear(const QString&) override { return nullptr; }
};
