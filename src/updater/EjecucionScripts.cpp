#include "EjecucionScripts.h"

#include "Lotes.h"

#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

constexpr long kErrorDeAcceso = 75;
constexpr long kErrorDeLectura = 57;

// The positions of the run are 16-bit: going past 32767 is an overflow.
void Incrementar(qint16& valor) {
    if (valor == std::numeric_limits<qint16>::max())
        throw ErrorSistema(NumeroError::Desbordamiento, QStringLiteral("Desbordamiento"));
    ++valor;
}

QByteArray LeerScript(const QString& ruta) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(ruta))
            throw ErrorSistema(NumeroError::ArchivoNoEncontrado,
                               QStringLiteral("No se encontró el archivo"));
        throw ErrorSistema(kErrorDeAcceso,
                           QStringLiteral("Error de acceso a la ruta o el archivo"));
    }
    QByteArray bytes = archivo.readAll();
    if (archivo.error() != QFileDevice::NoError)
        throw ErrorSistema(kErrorDeLectura, QStringLiteral("Error de E/S en el dispositivo"));
    return bytes;
}

} // namespace

EjecucionScripts::EjecucionScripts(IConexionAbierta& oCON, Pantalla& pantalla,
                                   VistaActualizador& vista, QString carpetaPrograma)
    : m_conexion(oCON), m_pantalla(pantalla), m_vista(vista),
      m_carpeta(std::move(carpetaPrograma)) {}

QString EjecucionScripts::TextoFallo(const QString& descripcion, const QString& script, int indice,
                                     const QString& lote) {
    return descripcion + QStringLiteral(" Actualización Cancelada. Script: ") + script +
           QStringLiteral(" - Linea: ") + QString::number(indice) + lote;
}

bool EjecucionScripts::Ejecutar(const QStringList& scripts) {
    m_vista.DesactivarBoton();
    m_conexion.IniciarTransaccion();
    // From here on every error leaves through the failure path.
    try {
        const qsizetype cuantos = scripts.size();
        for (qint16 posicion = 0; posicion < cuantos; Incrementar(posicion)) {
            m_nombreScript = scripts.at(posicion);
            m_vista.ScriptEnCurso(posicion, m_nombreScript);
            EjecutarScript(m_nombreScript);
        }
        m_conexion.ConfirmarTransaccion();
        return true;
    } catch (const FinPrograma&) {
        // The operator ended the program between two batches.
        m_conexion.RevertirTransaccion();
        throw;
    } catch (const ErrorSistema& e) {
        Fallar(e.Descripcion());
    } catch (const std::exception& e) {
        Fallar(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void EjecucionScripts::EjecutarScript(const QString& nombre) {
    const QStringList lotes = Lotes::Cortar(LeerScript(Rutas::Unir(m_carpeta, nombre)));
    for (qsizetype i = 0; i < lotes.size(); ++i) {
        m_textoLote = lotes.at(i);
        m_vista.LoteEnCurso(m_indiceLote, m_textoLote);
        m_pantalla.Ceder();
        m_conexion.EjecutarTexto(m_textoLote);
        Incrementar(m_indiceLote);
    }
    m_indiceLote = 0;
}

void EjecucionScripts::Fallar(const QString& descripcion) {
    m_conexion.RevertirTransaccion();
    // Before the message: on X11 the clipboard is served by its owner, so the
    // batch can be pasted while the message is open.
    m_vista.CopiarAlPortapapeles(m_textoLote);
    m_pantalla.Mensaje(TextoFallo(descripcion, m_nombreScript, m_indiceLote, m_textoLote),
                       Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
}
