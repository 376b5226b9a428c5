#include "Actualizacion.h"

#include "ScriptsPendientes.h"

#include "services/ArchivoBroker.h"
#include "services/ErrorSistema.h"
#include "services/PantallaEventos.h"
#include "services/Texto.h"

#include <QScopeGuard>

namespace {
const QString kEntidad = QStringLiteral("NCM");
} // namespace

Actualizacion::Actualizacion(FabricaObjetos& fabrica, Pantalla& pantalla, VistaActualizador& vista,
                             QString carpetaPrograma)
    : m_fabrica(fabrica), m_pantalla(pantalla), m_vista(vista),
      m_carpeta(std::move(carpetaPrograma)) {}

bool Actualizacion::Arrancar(const QString& lineaComandos, Modo modo) {
    // Created and released by start-up; none of its operations is used.
    const auto manejo = m_fabrica.Crear<IComponente>(QStringLiteral("Tabula.clManejo"));
    m_DAM = m_fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));
    // The same file tariffload reads, found the same way.
    m_DAM->setParametersPath(ArchivoBroker::Buscar(
        ArchivoBroker::Indicado(), ArchivoBroker::CarpetaProgramFiles(), ArchivoBroker::Ubicacion,
        [](const QString& ruta) { return !Rutas::BuscarArchivo(ruta).isEmpty(); }));
    m_DAM->LoadParameters();
    // Exactly "ACCESS": no trimming, same letter case.
    const QString tipoBase = m_DAM->getDataConnectionTag(kEntidad);
    if (tipoBase == QLatin1String("ACCESS")) {
        m_pantalla.Mensaje(QStringLiteral("No es necesario aplicar esta actualización."),
                           Pantalla::Icono::Informacion);
        return false;
    }
    m_dialecto = Texto::Recortar(tipoBase) == QLatin1String("SQL")
                     ? EjecucionScripts::Dialecto::SqlServer
                     : EjecucionScripts::Dialecto::Sqlite;
    if (modo == Modo::Comprobar) {
        // Nothing runs, so no timer, and no connection: the database is left
        // as it is, busy or not.
        m_vista.DesactivarBoton();
        Listar(lineaComandos);
        return true;
    }
    m_vista.ActivarTemporizador();
    m_conexionNCM = m_DAM->getDataConnectionByEntity(kEntidad);
    if (!m_conexionNCM)
        throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                           QStringLiteral("No hay conexión para la entidad %1").arg(kEntidad));
    oCON = &m_conexionNCM->GetAssemblyConnection();
    Listar(lineaComandos);
    return true;
}

void Actualizacion::Listar(const QString& lineaComandos) {
    m_pendientes = ListarScriptsPendientes(m_carpeta, &m_noScripts);
    for (const QString& nombre : qAsConst(m_pendientes))
        m_vista.AgregarScript(NombreVisible(nombre));
    m_vista.MostrarLineaDeComandos(lineaComandos);
}

int Actualizacion::Comprobar() {
    const QVector<RevisionScripts::Leido> scripts = RevisionScripts::Leer(m_carpeta, m_pendientes);
    const QString rechazo = RevisionScripts::Rechazo(
        scripts, m_dialecto, RevisionScripts::Alcance::Comprobacion, m_noScripts);
    if (!rechazo.isEmpty()) {
        m_vista.MostrarComprobacion(RevisionScripts::Listado(scripts), rechazo, false);
        return EstadoSalida::NoControlado;
    }
    int lotes = 0;
    for (const RevisionScripts::Leido& script : scripts)
        lotes += int(script.cortado.lotes.size());
    m_vista.MostrarComprobacion(
        RevisionScripts::Listado(scripts),
        QStringLiteral("La actualización puede empezar: %1 y %2.")
            .arg(RevisionScripts::Cuenta(int(scripts.size()), "script", "scripts"),
                 RevisionScripts::Cuenta(lotes, "lote", "lotes")),
        true);
    return EstadoSalida::Terminado;
}

int Actualizacion::Ejecutar() {
    if (!oCON)
        throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                           QStringLiteral("La actualización no tiene conexión abierta"));
    m_ejecucion =
        std::make_unique<EjecucionScripts>(*oCON, m_pantalla, m_vista, m_carpeta, m_dialecto);
    // While another process holds the database the screen goes on (the window
    // repaints, Ctrl-C gives the wait up); the hook goes with the run.
    const auto espera = qScopeGuard([this] {
        m_conexionNCM->AlEsperarBloqueo({});
        m_conexionNCM->AlPedirInterrupcion({});
    });
    m_conexionNCM->AlEsperarBloqueo([this] { return m_pantalla.SeguirEsperando(); });
    // Ctrl-C or SIGTERM stops the batch under way, not only the next one.
    m_conexionNCM->AlPedirInterrupcion(&PantallaEventos::InterrupcionPedida);
    return m_ejecucion->Ejecutar(m_pendientes, m_noScripts);
}

QString Actualizacion::TextoLote() const {
    return m_ejecucion ? m_ejecucion->TextoLote() : QString();
}
