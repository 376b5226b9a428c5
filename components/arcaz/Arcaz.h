#pragma once

#include "services/Componentes.h"

#include <QObject>

// Arcaz.CLSISTEMA: program-files folder, file existence, the open-file dialog.
class CLSISTEMA : public ISistema {
public:
    QString getDirectorioProgramFiles() override;
    bool ExisteArchivo(const QString& ruta) override;
    QString ShowOpen(const QString& titulo, QObject* propietario, const QString& extension,
                     const QString& descripcion) override;
};

// Arcaz.clManejo: Escribir appends its text, in Windows-1252, to the file named by
// the environment variable ARCAZ_MANEJO_ARCHIVO, or to arcaz-clmanejo.txt in the
// system's temporary folder.
class ClManejoArcaz : public IManejo {
public:
    void Escribir(const QString& texto) override;
    static QString ArchivoDestino();
};

class FabricaArcaz : public QObject, public IFabricaComponentes {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IFabricaComponentes_iid FILE "arcaz.json")
    Q_INTERFACES(IFabricaComponentes)
public:
    IComponente* Crear(const QString& identificador) override;
};
