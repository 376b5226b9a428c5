#include "EjecucionScripts.h"

#include "Lotes.h"
#include "ScriptsPendientes.h"

#include "services/Texto.h"

#include <QFile>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Refusal lines shown at most; the rest are counted.
constexpr int kRechazosMostrados = 20;

// The transaction ended inside a batch that did not fail.
struct TransaccionTerminada {};

// The positions of the run are 16-bit: going past 32767 is an overflow.
void Incrementar(qint16& valor) {
    if (valor == std::numeric_limits<qint16>::max())
        throw Errores::Desbordamiento();
    ++valor;
}

QByteArray LeerScript(const QByteArray& ruta) {
    // By the path's bytes: the name may not be valid in the file system's
    // encoding.
    const int descriptor = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            throw Errores::ArchivoNoEncontrado();
        throw Errores::ErrorDeAcceso();
    }
    QFile archivo;
    if (!archivo.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw Errores::ErrorDeAcceso();
    }
    QByteArray bytes = archivo.readAll();
    if (archivo.error() != QFileDevice::NoError)
        throw Errores::ErrorES();
    return bytes;
}

// Only text followed by a separator line runs: an operator must not believe
// the rest was applied.
QString NotaSinEjecutar(const QString& nombre, int lineas, bool sinSeparador) {
    const QString cuantas = lineas == 1 ? QStringLiteral("1 línea no vacía")
                                        : QStringLiteral("%1 líneas no vacías").arg(lineas);
    const QString donde = sinSeparador
                              ? QStringLiteral("no tiene ninguna línea GO")
                              : QStringLiteral("tiene texto después de su última línea GO");
    return QStringLiteral("El script %1 %2; %3 no se %4.")
        .arg(nombre, donde, cuantas,
             lineas == 1 ? QStringLiteral("ejecutó") : QStringLiteral("ejecutaron"));
}

} // namespace

EjecucionScripts::EjecucionScripts(IConexionAbierta& oCON, Pantalla& pantalla,
                                   VistaActualizador& vista, QString carpetaPrograma,
                                   Dialecto dialecto)
    : m_conexion(oCON), m_pantalla(pantalla), m_vista(vista), m_carpeta(std::move(carpetaPrograma)),
      m_dialecto(dialecto) {}

QString EjecucionScripts::EncabezadoFallo(const QString& descripcion, const QString& script,
                                          int indice) {
    return descripcion + QStringLiteral(" Actualización Cancelada. Script: ") + script +
           QStringLiteral(" - Linea: ") + QString::number(indice);
}

QString EjecucionScripts::TextoFallo(const QString& descripcion, const QString& script, int indice,
                                     const QString& lote) {
    return EncabezadoFallo(descripcion, script, indice) + lote;
}

QVector<EjecucionScripts::Script> EjecucionScripts::Leer(const QStringList& nombres) const {
    QVector<Script> scripts;
    scripts.reserve(nombres.size());
    for (const QString& nombre : nombres) {
        Script script;
        script.nombre = nombre;
        try {
            Lotes::Script cortado =
                Lotes::CortarScript(LeerScript(RutaDeScript(m_carpeta, nombre)));
            script.lotes = std::move(cortado.lotes);
            script.lineasSinEjecutar = cortado.lineasSinEjecutar;
            script.sinSeparador = cortado.sinSeparador;
        } catch (const ErrorSistema& e) {
            script.error = e;
        }
        scripts.push_back(std::move(script));
    }
    return scripts;
}

QString EjecucionScripts::Rehusar(const QVector<Script>& scripts) const {
    QStringList lineas;
    int cuantos = 0;
    for (const Script& script : scripts)
        for (qsizetype i = 0; i < script.lotes.size(); ++i) {
            const auto hallazgo = SentenciasDeTransaccion::Buscar(script.lotes.at(i), m_dialecto);
            if (!hallazgo)
                continue;
            if (++cuantos <= kRechazosMostrados)
                lineas << QStringLiteral("Script: %1 - Lote: %2 - Línea del lote: %3 - %4")
                              .arg(NombreVisible(script.nombre))
                              .arg(i)
                              .arg(hallazgo->linea)
                              .arg(hallazgo->sentencia);
        }
    if (cuantos == 0)
        return QString();
    if (cuantos > kRechazosMostrados)
        lineas << QStringLiteral("… y %1 lotes más.").arg(cuantos - kRechazosMostrados);
    return QStringLiteral("Actualización rehusada: estos lotes terminan o inician una "
                          "transacción, lo que confirmaría o revertiría por su cuenta parte de "
                          "la actualización. No se ejecutó ningún script; la base de datos no "
                          "se modificó.\n") +
           lineas.join(QLatin1Char('\n'));
}

bool EjecucionScripts::Ejecutar(const QStringList& nombres) {
    m_vista.DesactivarBoton();
    const QVector<Script> scripts = Leer(nombres);
    const QString rechazo = Rehusar(scripts);
    if (!rechazo.isEmpty()) {
        m_pantalla.Mensaje(rechazo, Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
        return false;
    }
    try {
        m_conexion.IniciarTransaccion();
    } catch (const ErrorSistema&) {
        // The wait for another process's lock given up by Ctrl-C: the run ends
        // as asked, not as a failure.
        m_pantalla.Ceder();
        throw;
    }
    // From here on every error leaves through the failure path.
    qint16 posicion = 0;
    try {
        const qsizetype cuantos = scripts.size();
        for (; posicion < cuantos; Incrementar(posicion)) {
            const Script& script = scripts.at(posicion);
            m_nombreScript = NombreVisible(script.nombre);
            m_vista.ScriptEnCurso(posicion, m_nombreScript);
            EjecutarScript(script);
        }
        m_conexion.ConfirmarTransaccion();
        return true;
    } catch (const FinPrograma&) {
        // The operator ended the program between two batches.
        m_conexion.RevertirTransaccion();
        throw;
    } catch (const TransaccionTerminada&) {
        TransaccionCerrada(scripts, posicion);
    } catch (const ErrorSistema& e) {
        Fallar(e.Descripcion());
    } catch (const std::exception& e) {
        Fallar(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void EjecucionScripts::EjecutarScript(const Script& script) {
    if (script.error)
        throw *script.error;
    for (const QString& lote : script.lotes) {
        m_textoLote = lote;
        m_vista.LoteEnCurso(m_indiceLote, m_textoLote);
        m_pantalla.Ceder();
        m_conexion.EjecutarTexto(m_textoLote);
        if (!m_conexion.EnTransaccion())
            throw TransaccionTerminada();
        Incrementar(m_indiceLote);
    }
    if (script.lineasSinEjecutar > 0)
        m_pantalla.Nota(
            NotaSinEjecutar(m_nombreScript, script.lineasSinEjecutar, script.sinSeparador));
    m_indiceLote = 0;
}

void EjecucionScripts::Fallar(const QString& descripcion) {
    // Before the message: no lock may be held while it waits for the operator.
    m_conexion.RevertirTransaccion();
    // Before the message too: on X11 the clipboard is served by its owner, so
    // the batch can be pasted while the message is open.
    m_vista.CopiarAlPortapapeles(m_textoLote);
    m_vista.MensajeDeFallo(EncabezadoFallo(descripcion, m_nombreScript, m_indiceLote), m_textoLote);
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
