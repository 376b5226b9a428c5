#include "Ventana.h"

#include "Arranque.h"
#include "FrmPrincipal.h"
#include "OpcionesTariffload.h"

#include "services/Fabrica.h"
#include "services/Global.h"
#include "services/PantallaEventos.h"

#include <QApplication>

namespace Ventana {

int Ejecutar(int argc, char** argv) {
    // main has answered and checked the command line already.
    const AjustesCarga ajustes = OpcionesTariffload::Aplicar(
        Opciones::Leer(OpcionesTariffload::Tabla(), Opciones::Argumentos(argc, argv)));
    QApplication app(argc, argv);
    const QString carpeta = Arranque::CarpetaEjecutable();
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta));
    // SIGTERM (a scheduler stopping an unattended window) and Ctrl-C end the
    // run as in the console: rolled back, status 143 or 130, a notice.
    PantallaEventos::InstalarInterrupcion();
    Global global;
    FrmPrincipal ventana(global);
    if (!ventana.Form_Load(fabrica, ajustes, carpeta))
        return Eventos::EstadoTerminado();
    ventana.Mostrar();
    const int estado = app.exec();
    const int final = Eventos::EstadoTerminado() >= 0 ? Eventos::EstadoTerminado() : estado;
    ventana.AvisarInterrupcion(final);
    return final;
}

} // namespace Ventana
