#include "EjecucionScripts.h"

#include "ScriptsPendientes.h"

#include "services/TransaccionCarga.h"

#include <QElapsedTimer>

#include <limits>

namespace {

// The transaction ended inside a batch that did not fail.
struct TransaccionTerminada {};

// The positions of the run are 16-bit: going past 32767 is an overflow.
void Incrementar(qint16& valor) {
    if (valor == std::numeric_limits<qint16>::max())
        throw Errores::Desbordamiento();
    ++valor;
}

} // namespace

EjecucionScripts::EjecucionScripts(IConexionAbierta& oCON, Pantalla& pantalla,
                                   VistaActualizador& vista, QString carpetaPrograma,
                                   Dialecto dialecto)
    : m_conexion(oCON), m_pantalla(pantalla), m_vista(vista), m_carpeta(std::move(carpetaPrograma)),
      m_dialecto(dialecto) {}

QString EjecucionScripts::DondeFallo(const QString& script, int indice) {
    return QStringLiteral(" Actualización Cancelada. Script: ") + script +
           QStringLiteral(" - Linea: ") + QString::number(indice);
}

int EjecucionScripts::Iniciar() {
    try {
        m_conexion.IniciarTransaccion();
        return -1;
    } catch (const ErrorSistema& e) {
        // The wait for another process's lock given up by Ctrl-C: the run ends
        // as asked, not as a failure.
        m_pantalla.Ceder();
        if (!TransaccionCarga::EsBloqueo(e))
            throw;
        m_pantalla.Mensaje(TransaccionCarga::Bloqueada() +
                               QStringLiteral(": la actualización no empezó; vuelva a "
                                              "ejecutarla más tarde.\r\n\r\n") +
                               TransaccionCarga::Detalle(e) +
                               QStringLiteral("\r\n\r\nNo se ejecutó ningún script; la base de "
                                              "datos no se modificó."),
                           Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
        return EstadoSalida::BaseNoDisponible;
    }
}

int EjecucionScripts::Ejecutar(const QStringList& nombres, const QStringList& noScripts) {
    QElapsedTimer reloj;
    reloj.start();
    m_vista.DesactivarBoton();
    const QVector<Script> scripts = RevisionScripts::Leer(m_carpeta, nombres);
    const QString rechazo = RevisionScripts::Rechazo(
        scripts, m_dialecto, RevisionScripts::Alcance::Ejecucion, noScripts);
    if (!rechazo.isEmpty()) {
        m_pantalla.Mensaje(rechazo, Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
        return EstadoSalida::NoControlado;
    }
    const int inicio = Iniciar();
    if (inicio >= 0)
        return inicio;
    // From here on every error leaves through the failure path.
    qint16 posicion = 0;
    try {
        int lotes = 0;
        const qsizetype cuantos = scripts.size();
        for (; posicion < cuantos; Incrementar(posicion)) {
            const Script& script = scripts.at(posicion);
            m_nombreScript = NombreVisible(script.nombre);
            m_vista.ScriptEnCurso(posicion, m_nombreScript);
            lotes += EjecutarScript(script);
        }
        // What ran is what the scripts held when they were read: a script
        // still being written (copied in during the run) would be taken for
        // applied, and removed as such, without its end.
        const QString cambiados = RevisionScripts::Cambiados(m_carpeta, scripts);
        if (!cambiados.isEmpty()) {
            m_conexion.RevertirTransaccion();
            m_pantalla.Mensaje(
                QStringLiteral("La actualización no se confirmó: estos scripts cambiaron después "
                               "de leerse, así que lo que se ejecutó quizá no era su texto "
                               "completo. Se revirtió y ningún script quedó aplicado; vuelva a "
                               "ejecutarla cuando estén completos.\n") +
                    cambiados,
                Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
            return EstadoSalida::NoControlado;
        }
        try {
            m_conexion.ConfirmarTransaccion();
        } catch (const ErrorSistema& e) {
            m_pantalla.Ceder();
            // Every batch ran: what failed is the commit, not the batch the
            // message goes on to name.
            if (!TransaccionCarga::EsBloqueo(e))
                return Fallar(NoConfirmada(e));
            throw;
        }
        m_vista.Confirmado(int(cuantos), lotes, reloj.elapsed());
        AvisarSinLotes(scripts);
        return EstadoSalida::Terminado;
    } catch (const FinPrograma&) {
        // The operator ended the program between two batches.
        m_conexion.RevertirTransaccion();
        throw;
    } catch (const TransaccionTerminada&) {
        TransaccionCerrada(scripts, posicion);
        return EstadoSalida::NoControlado;
    } catch (const ErrorSistema& e) {
        if (TransaccionCarga::EsBloqueo(e))
            return Fallar(TransaccionCarga::Bloqueada() + QLatin1Char(' ') +
                              TransaccionCarga::Detalle(e),
                          true);
        return Fallar(e.Descripcion());
    } catch (const std::exception& e) {
        return Fallar(QString::fromLocal8Bit(e.what()));
    }
}

int EjecucionScripts::EjecutarScript(const Script& script) {
    if (script.error)
        throw *script.error;
    for (const QString& lote : script.cortado.lotes) {
        m_textoLote = lote;
        m_vista.LoteEnCurso(m_indiceLote, m_textoLote);
        m_pantalla.Ceder();
        try {
            m_conexion.EjecutarTexto(m_textoLote);
        } catch (const ErrorSistema&) {
            // A batch stopped by Ctrl-C or SIGTERM ends the run as the end
            // asked for between two batches does, not as a failure.
            m_pantalla.Ceder();
            throw;
        }
        if (!m_conexion.EnTransaccion())
            throw TransaccionTerminada();
        Incrementar(m_indiceLote);
    }
    m_indiceLote = 0;
    return int(script.cortado.lotes.size());
}

void EjecucionScripts::AvisarSinLotes(const QVector<Script>& scripts) {
    QStringList vacios;
    for (const Script& script : scripts)
        if (script.cortado.lotes.isEmpty())
            vacios << NombreVisible(script.nombre);
    if (vacios.isEmpty())
        return;
    // Counted as applied, though they ran nothing: an empty file may be a copy
    // that did not finish.
    m_pantalla.Nota(
        QStringLiteral("%1 no %2 ningún lote y no %3 nada: %4.")
            .arg(vacios.size() == 1 ? QStringLiteral("Este script")
                                    : QStringLiteral("Estos scripts"),
                 vacios.size() == 1 ? QStringLiteral("tenía") : QStringLiteral("tenían"),
                 vacios.size() == 1 ? QStringLiteral("ejecutó") : QStringLiteral("ejecutaron"),
                 vacios.join(QStringLiteral(", "))));
}

QString EjecucionScripts::NoConfirmada(const ErrorSistema& error) {
    const QString causa = TransaccionCarga::Causa(error);
    return QStringLiteral("No se pudo confirmar la actualización%1 (%2): todos sus lotes se "
                          "ejecutaron, pero se revirtieron y ningún script quedó aplicado.")
        .arg(causa.isEmpty() ? QString() : QStringLiteral(": ") + causa, error.Descripcion());
}

int EjecucionScripts::Fallar(const QString& descripcion, bool bloqueo) {
    // Before the message: no lock may be held while it waits for the operator.
    m_conexion.RevertirTransaccion();
    // Before the message too: on X11 the clipboard is served by its owner, so
    // the batch can be pasted while the message is open.
    m_vista.CopiarAlPortapapeles(m_textoLote);
    m_vista.MensajeDeFallo(descripcion, DondeFallo(m_nombreScript, m_indiceLote), m_textoLote);
    return bloqueo ? EstadoSalida::BaseNoDisponible : EstadoSalida::NoControlado;
}

void EjecucionScripts::TransaccionCerrada(const QVector<Script>& scripts, int posicion) {
    QStringList aplicados;
    for (int i = 0; i < posicion; ++i)
        aplicados << NombreVisible(scripts.at(i).nombre);
    aplicados << QStringLiteral("%1 (lotes 0 a %2)").arg(m_nombreScript).arg(m_indiceLote);
    // Nothing is left to undo; this only puts the connection back as it was.
    m_conexion.RevertirTransaccion();
    m_vista.CopiarAlPortapapeles(m_textoLote);
    m_pantalla.Mensaje(
        QStringLiteral("La transacción de la actualización terminó dentro del lote %1 del "
                       "script %2 sin que dbpatch la confirmara ni la revirtiera. Lo que "
                       "ejecutaron %3 puede haber quedado confirmado en la base de datos y ya "
                       "no se puede revertir: revise la base de datos. No se ejecutó nada más.")
            .arg(m_indiceLote)
            .arg(m_nombreScript, aplicados.join(QStringLiteral(", "))),
        Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
}
