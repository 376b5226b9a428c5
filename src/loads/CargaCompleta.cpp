/*
 * Replaces the content of a table with the records of a text file, leaving what differs between
 * loads to the Pasos object. Ejecutar drives the run: the input and the catalogue are checked, the
 * transaction is opened, the rows are fed, the file is compared with what was checked, and
 * Completar ends the load. The revision of the file and the field widths found by the checks are
 * used again by the rows and the final comparison. Refusals and interruptions leave the steps as
 * exceptions and are turned into an outcome in Ejecutar.
 */
#include "loads/CargaCompleta.h"

#include "services/BaseLocal.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Global.h"
#include "services/TransaccionCarga.h"
#include "structures/Estructuras.h"

#include <QFileInfo>

#include <numeric>

// The pointers, the session and the width vector are borrowed from global, so global and pantalla
// must outlive the result. The braces fill the fields by position: a change in the order of the
// struct must be made here too.
DependenciasCarga DependenciasCarga::De(Global& global, Pantalla& pantalla) {
    AjustesCarga ajustes;
    ajustes.NcmMode = global.NcmMode;
    ajustes.modo = global.PorSentencia ? TransaccionCarga::Modo::PorSentencia
                                       : TransaccionCarga::Modo::Transaccion;
    ajustes.maxRechazos = global.MaxRechazos;
    return {global.ConexionNCM.get(),
            global.oBroker.get(),
            global.oManejo.get(),
            global.SesionLocal(pantalla),
            pantalla,
            ajustes,
            global.CarpetaPrograma,
            global.EsSqlServer(),
            global.AnchosNcm};
}

// The dependencies are copied but still hold references, and pasos is kept by reference, so both
// the steps and what the dependencies point to must live as long as the load.
CargaCompleta::CargaCompleta(Descripcion descripcion, const DependenciasCarga& dependencias,
                             Pasos& pasos)
    : m_d(std::move(descripcion)), m_deps(dependencias), m_pasos(pasos) {}

// Defined here because the header only declares ClassFile and TransaccionCarga, and the unique_ptr
// members need the complete types to destroy them.
CargaCompleta::~CargaCompleta() = default;

void CargaCompleta::Enviar(IConexion& conexion, const QString& sql) {
    conexion.setSql(sql);
    conexion.Ejecutar();
}

bool CargaCompleta::EnviarIgnorando(IConexion& conexion, const QString& sql) {
    try {
        Enviar(conexion, sql);
        return true;
    } catch (const ErrorSistema&) {
        return false;
    }
}

void CargaCompleta::InformarError(Pantalla& pantalla, const ErrorSistema& error,
                                  const QString& procedimiento, const QString& agregado) {
    // The number goes in first; the description and the procedure then go in together, so a "%3"
    // inside an engine's description is not taken for a place marker.
    pantalla.Mensaje(QStringLiteral("Error %1 (%2) in procedure %3 of Formulario FrmPrincipal")
                             .arg(error.Numero())
                             .arg(error.Descripcion(), procedimiento) +
                         agregado,
                     Pantalla::Icono::Ninguno);
}

// Iniciar depends on the fallback: with no transaction yet, it receives the entity's connection
// and wraps it.
IConexion& CargaCompleta::Conexion() const {
    if (m_transaccion)
        return *m_transaccion;
    if (!m_deps.conexion)
        throw Errores::SinObjeto();
    return *m_deps.conexion;
}

// On success nothing here commits or calls Terminar; both are left to the steps in Completar.
ResultadoCarga CargaCompleta::Ejecutar(const QString& origen) {
    m_origen = origen;
    m_resultado = ResultadoCarga{};
    m_resultado.tabla = m_d.tabla;
    try {
        if (!Informando([this] {
                Comprobar();
                Iniciar();
            }))
            return m_resultado;
        // The rows run outside Informando, so their ErrorSistema reaches the caller even when the
        // description names a procedure.
        const qint64 lineas = Filas();
        m_pasos.TrasFilas(*this, lineas);
        if (SinCambios())
            Informando([&] { m_pasos.Completar(*this, lineas); });
    } catch (const Rechazada&) {
        // Rechazar has already shown the reason, so only the closing remains.
        Terminar(true);
    } catch (const CargaInterrumpida& c) {
        // A lost database is tested first, whatever the mode. Otherwise statement-by-statement
        // mode gives Parcial, because earlier statements stand, and a real transaction gives
        // Revertida.
        m_resultado.desenlace = c.BaseNoDisponible() ? ResultadoCarga::Desenlace::BaseNoDisponible
                                : m_transaccion && m_transaccion->PorSentencia()
                                    ? ResultadoCarga::Desenlace::Parcial
                                    : ResultadoCarga::Desenlace::Revertida;
        // Undone already; the message waits with no lock held.
        P().Mensaje(c.Texto(), Pantalla::Icono::Critico);
        Terminar(false);
    }
    return m_resultado;
}

// Rechazada is not an ErrorSistema, so a refusal raised inside the steps goes through to Ejecutar
// instead of being reported as a statement error.
bool CargaCompleta::Informando(const std::function<void()>& pasos) {
    if (m_d.procedimiento.isEmpty()) {
        pasos();
        return true;
    }
    try {
        pasos();
        return true;
    } catch (const ErrorSistema& e) {
        // Undone first, so no lock is held while the message waits for the
        // operator.
        if (m_transaccion)
            Revertir();
        // The number is the last one set: an error raised while the input file is being opened
        // ends with ". Linea: 70".
        InformarError(P(), e, m_d.procedimiento, QStringLiteral(". Linea: %1").arg(m_linea));
        return false;
    }
}

// Use it only from steps that run under Ejecutar, which is where Rechazada is caught.
void CargaCompleta::Rechazar(const QString& texto, Pantalla::Icono icono) {
    if (!texto.isEmpty())
        P().Mensaje(texto + QStringLiteral("\r\n\r\n") + TransaccionCarga::SinCambios(m_d.tabla),
                    icono);
    throw Rechazada{};
}

QString CargaCompleta::TextoRechazo(const QString& problema) const {
    return QStringLiteral("No se puede cargar el archivo de %1 %2: %3.")
        .arg(m_d.archivo, m_origen, problema);
}

// With cerrarAlTerminar and an opened file, everything is closed whatever rechazo says. A refusal
// before the file opened only restores the pointer.
void CargaCompleta::Terminar(bool rechazo) {
    if (m_d.cerrarAlTerminar && m_archivoAbierto) {
        m_archivo->Cerrar_Archivo();
        P().CambiarPuntero(Pantalla::Puntero::Normal);
        if (m_deps.sesion.IsAbierto())
            m_deps.sesion.CerrarBase();
    } else if (rechazo) {
        P().CambiarPuntero(Pantalla::Puntero::Normal);
    }
}

// The checks before the first change: a refusal ends the load (Rechazar).
void CargaCompleta::Comprobar() {
    Pantalla& p = P();
    m_linea = 40;
    p.Paso(m_d.apertura);
    // Opening would create a missing file empty, and the load would then
    // empty the table and insert nothing.
    if (!QFileInfo::exists(m_origen))
        Rechazar(QStringLiteral("No se encuentra el archivo de %1: %2").arg(m_d.archivo, m_origen),
                 Pantalla::Icono::Exclamacion);
    // Nothing is emptied before the load knows it can fill.
    m_entrada = ArchivoEntrada::Revisar(m_origen, m_deps.sqlServer);
    if (!m_entrada.problema.isEmpty())
        Rechazar(TextoRechazo(m_entrada.problema), Pantalla::Icono::Exclamacion);
    m_linea = 70;
    m_archivo = std::make_unique<ClassFile>(p);
    ArchivoEntrada::Abrir(*m_archivo, m_origen, m_entrada);
    if (!m_archivo->Archivo_Estado())
        Rechazar(QString(), Pantalla::Icono::Ninguno); // ClassFile has shown why
    // Set only once the opening is confirmed, because Terminar closes the file on the strength of
    // this flag.
    m_archivoAbierto = true;

    m_pasos.AntesDelCatalogo(*this);
    const QString catalogo =
        QStringLiteral("El catálogo de estructuras %1 no sirve para la carga %2: ")
            .arg(BaseLocal::Ruta(m_deps.carpetaPrograma), m_d.carga);
    try {
        // Entry 0 stands for no field, yet the sum below includes it, so it must be 0: widths {0,
        // 10, 5} mean two fields and a record of 15.
        m_anchos = m_pasos.Anchos(*this);
    } catch (const Estructuras::CatalogoInvalido& e) {
        Rechazar(catalogo + e.Descripcion() + QLatin1Char('.'), Pantalla::Icono::Critico);
    }
    if (m_anchos.size() - 1 != m_d.campos)
        Rechazar(catalogo + QStringLiteral("el registro %1 tiene %2 campos y la carga necesita "
                                           "exactamente %3.")
                                .arg(m_d.registro)
                                .arg(m_anchos.size() - 1)
                                .arg(m_d.campos),
                 Pantalla::Icono::Critico);
    // Only now is the width of a record known.
    const QString largo = ArchivoEntrada::LargoDeLineas(
        m_entrada, std::accumulate(m_anchos.cbegin(), m_anchos.cend(), 0LL), m_anchos.value(1));
    if (!largo.isEmpty())
        Rechazar(TextoRechazo(largo), m_d.iconoLineaLarga);
    m_pasos.AntesDeCambiar(*this);
}

// From the first change on, every statement goes through the load's
// transaction (statement by statement with --por-sentencia).
void CargaCompleta::Iniciar() {
    // The transaction must be open before Preparar, whose statements are the first to change the
    // table.
    m_transaccion = std::make_unique<TransaccionCarga>(Conexion(), m_deps.ajustes.modo, m_d.tabla);
    m_transaccion->Iniciar();
    m_pasos.Preparar(*this);
}

// The row loop. SQL Server: a failing batch passes on to the caller. Access: a
// refused row passes on too, or is counted when the description says so.
qint64 CargaCompleta::Filas() {
    TransaccionCarga& transaccion = *m_transaccion;
    std::unique_ptr<FilasDeArchivo::Destino> destino;
    // rechazosContados matters only without SQL Server; batches ignore it.
    if (m_deps.sqlServer)
        destino = std::make_unique<FilasDeArchivo::Lotes>(transaccion, m_d.insercion,
                                                          m_d.lineasPorLote, P());
    else if (!m_d.rechazosContados)
        destino = std::make_unique<FilasDeArchivo::PorFila>(transaccion, m_d.insercion, P());
    else
        destino = std::make_unique<FilasDeArchivo::PorFila>(
            transaccion, m_d.insercion, P(), [this](const FilasDeArchivo::Rechazo& r) {
                m_transaccion->RegistrarRechazo(int(r.linea), r.error);
                const int maximo = m_deps.ajustes.maxRechazos;
                // With a limit of 10 this turns true at a count of 11, with 0 at the first
                // refusal; a negative limit switches the check off.
                m_excedido = maximo >= 0 && m_transaccion->Rechazadas() > maximo;
                return m_excedido;
            });
    try {
        return FilasDeArchivo::Alimentar(*m_archivo, m_pasos.Corte(m_anchos), *destino, P(),
                                         int(m_anchos.size()) - 1,
                                         [this](const FilasDeArchivo::Fila& fila, bool enUtf8) {
                                             m_pasos.PrimeraFila(fila, enUtf8);
                                         });
    } catch (const CargaInterrumpida& c) {
        // Rows whose errors pass on pass the engine's failure on.
        if (m_deps.sqlServer || !m_d.rechazosContados)
            throw c.Causa();
        // With counted refusals the interruption itself goes on to Ejecutar, which shows its text
        // and sets the outcome.
        throw;
    }
}

bool CargaCompleta::SinCambios() {
    // The rows must be those of the file that was checked.
    const QString cambio = ArchivoEntrada::Cambiado(m_origen, m_entrada);
    if (cambio.isEmpty())
        return true;
    // Undone before the message, so no lock waits for the operator, and so that Desenlace
    // describes the state after the undo.
    Revertir();
    P().Mensaje(TextoRechazo(cambio) + QStringLiteral("\r\n\r\n") + m_transaccion->Desenlace(),
                Pantalla::Icono::Exclamacion);
    Terminar(true);
    // False makes Ejecutar skip Completar, and with it the commit.
    return false;
}

// Needs the transaction made by Iniciar; Informando tests for it because an error can come
// earlier.
void CargaCompleta::Revertir() {
    m_transaccion->Revertir();
    m_resultado.desenlace = m_transaccion->PorSentencia() ? ResultadoCarga::Desenlace::Parcial
                                                          : ResultadoCarga::Desenlace::Revertida;
}

void CargaCompleta::Confirmar(qint64 filas) {
    m_transaccion->Confirmar();
    // Set after the commit, so a commit that throws does not leave the load marked as confirmed.
    m_resultado.desenlace = ResultadoCarga::Desenlace::Confirmada;
    m_resultado.filas = filas;
}

void CargaCompleta::AvisarSinLeer() {
    // The count goes into the result even when it is 0; the note is shown only above 0.
    m_resultado.sinLeer = m_entrada.sinLeer;
    // A trailer after a blank line may be intended: the reading stops there,
    // but not without saying so.
    if (m_entrada.sinLeer > 0)
        P().Nota(ArchivoEntrada::NotaSinLeer(m_origen, m_entrada));
}
