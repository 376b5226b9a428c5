#pragma once

#include "services/Fabrica.h"
#include "support/ConexionGrabadora.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

// Outside components that keep every call of start-up in one shared log, in
// order, and can be told to fail one call.
struct RegistroComponentes {
    QStringList llamadas;
    // A call whose log line starts with this text raises the error.
    QString fallarEn;
    long numeroFallo = 5;
    QString descripcionFallo = QStringLiteral("Fallo grabado");
    void Anotar(const QString& llamada);

    // What the components answer.
    QString programFiles = QStringLiteral("/pf");
    // Every path exists, or only those listed.
    bool existeArchivo = true;
    QStringList existentes;
    QString tipo = QStringLiteral("SQLITE");
    QString respuestaAbrir = QStringLiteral("/elegido/ncm.txt");
    QPointer<QObject> ultimoPropietario;
    std::shared_ptr<ConexionGrabadora> conexion = std::make_shared<ConexionGrabadora>();
};

class FabricaGrabadora : public FabricaObjetos {
public:
    std::shared_ptr<IComponente> CrearObjeto(const QString& identificador) override;
    RegistroComponentes registro;
};
