#pragma once

#include "services/Componentes.h"

#include <QObject>

// Tabula.clManejo: created and released by dbpatch's start-up; it offers nothing
// the programs use.
class ClManejoTabula : public IComponente {};

class FabricaTabula : public QObject, public IFabricaComponentes {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFabricaComponentes_iid FILE "tabula.json")
    Q_INTERFACES(IFabricaComponentes)
public:
    IComponente* Crear(const QString& identificador) override;
};
