#include "Consola.h"

#include "Arranque.h"
#include "Proceso.h"
#include "Version.h"

#include "services/EstadoSalida.h"
#include "services/Global.h"
#include "services/PantallaConsola.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

namespace Consola {

bool Arrancar(PantallaConsola& pantalla, FabricaObjetos& fabrica, Global& global,
              const AjustesCarga& ajustes, const QString& carpetaPrograma,
              Arranque::Campos& campos) {
    PantallaConsola::InstalarInterrupcion();
    if (!Eventos::Proteger(pantalla, [&] {
            campos = Arranque::Iniciar(fabrica, global, ajustes, carpetaPrograma);
        }))
        return false;
    // What the window would show, for the log of the run.
    pantalla.Informar(campos.Titulo);
    pantalla.Informar(campos.DbType);
    return true;
}

int Ejecutar(FabricaObjetos& fabrica, const AjustesCarga& ajustes, const QString& carpetaPrograma) {
    PantallaConsola pantalla(Version::NombrePrograma());
    Global global;
    Arranque::Campos campos;
    const QString salida = QStringLiteral("C:\\"); // LbExAct as the window holds it
    if (!Arrancar(pantalla, fabrica, global, ajustes, carpetaPrograma, campos))
        return Eventos::EstadoTerminado();
    pantalla.Informar(QStringLiteral("NCM: ") + campos.TxtNCM);
    pantalla.Informar(QStringLiteral("Sufijos: ") + campos.TxtSuf);
    Arranque::EsperarConPantalla(global, pantalla);
    const auto soltar = qScopeGuard([&global] { Arranque::EsperarSinPantalla(global); });
    // No one watches a console start: the processing runs as soon as the event
    // loop does (the window keeps its one-second timer).
    ResultadoProceso resultado;
    bool terminado = false;
    QTimer::singleShot(0, [&] {
        terminado = Eventos::Proteger(pantalla, [&] {
            Proceso::CmdProcNCM(global, pantalla,
                                {[&] { return campos.TxtNCM; }, [&] { return campos.TxtSuf; },
                                 [&] { return salida; }},
                                resultado);
        });
        // The status is told from what the loads did.
        if (terminado)
            Eventos::Terminar(PantallaConsola::InterrupcionPedida()
                                  ? PantallaConsola::EstadoInterrupcion()
                                  : resultado.EstadoSalida(pantalla.EstadoSalida() != 0));
    });
    // Ctrl-C before the processing starts, when nothing yields.
    QObject vigilia;
    pantalla.VigilarInterrupcion(vigilia);
    const int estado = QCoreApplication::exec();
    const int final = Eventos::EstadoTerminado() >= 0 ? Eventos::EstadoTerminado() : estado;
    // Ctrl-C stays silent unless a table had already changed.
    pantalla.AvisarInterrupcion(final,
                                resultado.DetalleInterrupcion(terminado, global.PorSentencia),
                                terminado || !resultado.Confirmadas().isEmpty());
    return final;
}

} // namespace Consola
