// Start-up only, until the window and the processing are built.
#include "Version.h"

#include "services/Fabrica.h"
#include "services/PantallaConsola.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PantallaConsola pantalla(QStringLiteral("tariffload"));
    int estado = 0;
    Eventos::Proteger(pantalla, [&] {
        FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(app.applicationDirPath()));
        auto sistema = fabrica.Crear<ISistema>(QStringLiteral("Arcaz.CLSISTEMA"));
        auto manejo = fabrica.Crear<IManejo>(QStringLiteral("Arcaz.clManejo"));
        auto broker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
        broker->setParametersPath(sistema->getDirectorioProgramFiles() +
                                  QStringLiteral("/Kelvane/LinkBrokerSetup.ini"));
        broker->LoadParameters();
        broker->getDataConnectionByEntity(QStringLiteral("NCM"));
        pantalla.Mensaje1(QStringLiteral("%1 v.%2.%3.%4 - %5 · Base de datos: %6")
                              .arg(Version::Producto())
                              .arg(Version::Mayor())
                              .arg(Version::Menor())
                              .arg(Version::Revision())
                              .arg(Version::Comentario(),
                                   broker->getDataConnectionTag(QStringLiteral("NCM"))));
    });
    if (Eventos::EstadoTerminado() >= 0)
        estado = Eventos::EstadoTerminado();
    return estado;
}
