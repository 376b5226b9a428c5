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

namespace {
// How often Ctrl-C is looked for while no load yields.
constexpr int VigiliaMs = 100;

QString Tablas(const QStringList& tablas) {
    return tablas.size() == 1 ? QStringLiteral("la tabla ") + tablas.first()
                              : QStringLiteral("las tablas ") + tablas.join(QStringLiteral(" y "));
}

QStringList Confirmadas(const ResultadoProceso& resultado) {
    QStringList tablas;
    for (const ResultadoCarga& carga : resultado.cargas)
        if (carga.desenlace == ResultadoCarga::Desenlace::Confirmada)
            tablas << carga.tabla;
    return tablas;
}

// What a signal left of the run: the load under way undone (or, statement by
// statement, left as far as it went), and the loads that had committed before
// it, which stay. A signal that came after the last yield found the run at
// its end.
QString DetalleInterrupcion(const QStringList& confirmadas, bool alFinal, bool porSentencia) {
    if (alFinal)
        return QStringLiteral("llegó tarde; las cargas terminaron") +
               (confirmadas.isEmpty()
                    ? QString()
                    : QStringLiteral(" y se confirmaron en ") + Tablas(confirmadas)) +
               QLatin1Char('.');
    QString detalle = porSentencia ? QStringLiteral("la carga en curso quedó a medias: con "
                                                    "--por-sentencia lo que ya envió se queda")
                                   : QStringLiteral("la carga en curso se revirtió");
    if (!confirmadas.isEmpty())
        detalle += QStringLiteral("; antes se había confirmado ") + Tablas(confirmadas);
    return detalle + QLatin1Char('.');
}

} // namespace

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
    QTimer vigilia;
    vigilia.setInterval(VigiliaMs);
    QObject::connect(&vigilia, &QTimer::timeout, [] {
        if (PantallaConsola::InterrupcionPedida())
            Eventos::Terminar(PantallaConsola::EstadoInterrupcion());
    });
    vigilia.start();
    const int estado = QCoreApplication::exec();
    const int final = Eventos::EstadoTerminado() >= 0 ? Eventos::EstadoTerminado() : estado;
    // Ctrl-C stays silent unless a table had already changed.
    const QStringList confirmadas = Confirmadas(resultado);
    pantalla.AvisarInterrupcion(final,
                                DetalleInterrupcion(confirmadas, terminado, global.PorSentencia),
                                terminado || !confirmadas.isEmpty());
    return final;
}

} // namespace Consola
