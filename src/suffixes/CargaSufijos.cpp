/*
 * Replaces the contents of the SUFIDOS table with the lines of a file. GenerarSUFCompleto gives
 * CargaCompleta a description and this object, whose methods supply the steps particular to this
 * table. AntesDelCatalogo opens the local session from which Anchos reads the field widths, and
 * Preparar empties the table before rows arrive. Completar then either confirms the load or hands
 * over to Cancelar, and both save the refused lines and close the shared session.
 */
#include "suffixes/CargaSufijos.h"

#include "services/ArchivoEntrada.h"
#include "services/ArchivoRechazos.h"
#include "services/BaseLocal.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "services/TransaccionCarga.h"
#include "structures/Estructuras.h"
#include "structures/FilasDeArchivo.h"

namespace {

// Inserts travel to SQL Server in batches of this many statements.
constexpr int LineasPorLote = 100;

// SIM, SUFIJO, NORMA, DETALLE.
constexpr int CamposSufijos = 4;

// Ends at the open parenthesis because the values of each row follow it.
const QString TextoInsert =
    QStringLiteral("insert into SUFIDOS (SIM,SUFIJO,NORMA,DETALLE) values (");
const QString CrearIndiceSim = QStringLiteral("CREATE CLUSTERED INDEX sim ON SUFIDOS(SIM asc)");

CargaCompleta::Descripcion Descripcion() {
    CargaCompleta::Descripcion d;
    d.tabla = QStringLiteral("SUFIDOS");
    d.archivo = QStringLiteral("sufijos");
    d.carga = QStringLiteral("de los sufijos");
    d.apertura = QStringLiteral("[SUFIJOS] Abriendo Archivo de Origen...");
    // The same record number is written out in Anchos; the two must change together.
    d.registro = 2;
    // Must equal the number of columns named in TextoInsert, as each field of a line fills one of
    // them in order.
    d.campos = CamposSufijos;
    d.insercion = TextoInsert;
    d.lineasPorLote = LineasPorLote;
    d.rechazosContados = true;
    d.cerrarAlTerminar = true;
    d.iconoLineaLarga = Pantalla::Icono::Critico;
    return d;
}

} // namespace

CargaSufijos::CargaSufijos(const DependenciasCarga& dependencias) : m_deps(dependencias) {}

CargaSufijos::CargaSufijos(Global& global, Pantalla& pantalla)
    : CargaSufijos(DependenciasCarga::De(global, pantalla)) {}

CargaSufijos::~CargaSufijos() = default;

ResultadoCarga CargaSufijos::GenerarSUFCompleto(const QString& Origen, const QString& Salida) {
    Q_UNUSED(Salida); // the full load writes no file
    // Drops the rows of an earlier run on this object, so the null check in Anchos speaks of this
    // run's opening.
    m_filas.reset();
    CargaCompleta carga(Descripcion(), m_deps, *this);
    return carga.Ejecutar(Origen);
}

void CargaSufijos::CerrarSesion() {
    if (m_deps.sesion.IsAbierto())
        m_deps.sesion.CerrarBase();
}

void CargaSufijos::AntesDelCatalogo(CargaCompleta& carga) {
    Pantalla& p = carga.P();
    p.Paso(60, QStringLiteral("[SUFIJOS] Actualizando Sufijos en Base de datos..."), 70);
    ClassBase& sesion = m_deps.sesion;
    // A session that is already open is used as it stands; otherwise its path has to be set before
    // it is opened.
    if (!sesion.IsAbierto()) {
        sesion.PathBaseD(BaseLocal::Ruta(m_deps.carpetaPrograma));
        sesion.AbrirBase(0);
    }
    p.Paso(QStringLiteral("[SUFIJOS] Leyendo estructura..."), 80);
}

QVector<int> CargaSufijos::Anchos(CargaCompleta& carga) {
    // The query sorts by orden, and that order is the order of the fields in the line, so the
    // widths can be added up from left to right.
    m_deps.sesion.AbrirRS(m_filas, Estructuras::ConsultaRegistro(2), 1, 0);
    // Without the record's fields no line can be cut. A failed opening was
    // already reported by the session.
    if (!m_filas || !m_filas->Abierto() || m_filas->Filas() == 0)
        carga.Rechazar(m_filas && m_filas->Abierto()
                           ? QStringLiteral("El catálogo de estructuras no describe el registro 2 "
                                            "(sufijos) en %1")
                                 .arg(BaseLocal::Ruta(m_deps.carpetaPrograma))
                           : QString(),
                       Pantalla::Icono::Critico);
    // The widths are parsed once; every line is cut by them.
    return Estructuras::AnchosDeRegistro(*m_filas, 2);
}

void CargaSufijos::AntesDeCambiar(CargaCompleta& carga) {
    carga.P().Paso(QStringLiteral("[SUFIJOS] Generando archivo de salida..."), 85);
}

void CargaSufijos::Preparar(CargaCompleta& carga) {
    TransaccionCarga& transaccion = carga.Transaccion();
    // Errors ignored: index removal and emptying.
    carga.P().Mensaje2(QStringLiteral("[SUFIJOS] Borrando Indices y tablas..."));
    // The index may exist under either name. Dropping one that does not exist fails, which is why
    // both errors are ignored.
    CargaCompleta::EnviarIgnorando(transaccion, QStringLiteral("DROP INDEX SIM ON SUFIDOS"));
    CargaCompleta::EnviarIgnorando(transaccion,
                                   QStringLiteral("DROP INDEX ix_sufidos_sim ON SUFIDOS"));
    // The rows must be gone before new ones arrive: a failing emptying ends
    // the load.
    if (m_deps.sqlServer) {
        // TRUNCATE is quick but SQL Server refuses it in some cases, such as a table referenced by
        // a foreign key. Its failure does not matter, because the DELETE that follows removes
        // whatever is left and is the statement that must succeed.
        CargaCompleta::EnviarIgnorando(transaccion, QStringLiteral("TRUNCATE TABLE SUFIDOS"));
        transaccion.Vaciar(QStringLiteral("DELETE FROM SUFIDOS"));
        // Adds the column that Completar fills at the end. When the table already has it the
        // statement fails, and that is ignored.
        CargaCompleta::EnviarIgnorando(
            transaccion, QStringLiteral("ALTER TABLE dbo.sufidos add SUFI2 varchar(2) NULL"));
        CargaCompleta::EnviarIgnorando(transaccion, CrearIndiceSim);
    } else {
        transaccion.Vaciar(QStringLiteral("delete from SUFIDOS"));
    }
    // Completar and Cancelar each set the pointer back to normal.
    carga.P().CambiarPuntero(Pantalla::Puntero::Ocupado);
}

FilasDeArchivo::Corte CargaSufijos::Corte(const QVector<int>& anchos) {
    // SIM, the first field, keeps its spaces as cut, while the other three are trimmed: a
    // six-character SIM field holding "1234" and two spaces is stored with both.
    return FilasDeArchivo::PorAnchos(anchos, Estructuras::Recorte::PrimerCampoConservado);
}

// Settles the load once the lines have been handed over. The index and the derived column are sent
// before Confirmar, so that they belong to the same transaction as the rows, and the refused lines
// are saved only after it.
void CargaSufijos::Completar(CargaCompleta& carga, qint64 lineas) {
    Pantalla& p = carga.P();
    TransaccionCarga& transaccion = carga.Transaccion();
    const int rechazadas = transaccion.Rechazadas();
    carga.Resultado().rechazadas = rechazadas;
    // A load that kept none of the file's lines would leave SUFIDOS empty.
    if (carga.Excedido() || (rechazadas > 0 && rechazadas == lineas)) {
        Cancelar(carga, lineas);
        carga.AvisarSinLeer();
        // Cancelar has already shown its message, closed the file and closed the session, so
        // nothing below may run.
        return;
    }

    // On SQL Server Preparar has sent this statement before; if the index is there the repeat
    // fails and is ignored.
    CargaCompleta::EnviarIgnorando(transaccion, CrearIndiceSim);
    // SUFI2 is derived from the stored suffix, so this has to wait until all rows are in: a sufijo
    // of "A12" gives "A1".
    CargaCompleta::EnviarIgnorando(transaccion,
                                   QStringLiteral("Update SUFIDOS SET SUFI2 = left(sufijo,2)"));
    p.Ceder();

    p.Mensaje2(QStringLiteral("FIN DE PROCESO . . . "));
    carga.Archivo().Cerrar_Archivo();
    p.Progreso(90);
    p.Mensaje1(QStringLiteral("[SUFIJOS] FIN DE PROCESO"));
    p.Progreso(100);
    p.CambiarPuntero(Pantalla::Puntero::Normal);
    // Confirms with the number of stored lines only: 500 lines with 3 refused are reported as 497.
    carga.Confirmar(lineas - rechazadas);

    // The rest is in the table; the refused lines are not, and that is no
    // success.
    const QString rechazos = GuardarRechazos(carga);
    // When nothing was refused there is no message, but GuardarRechazos has still run to remove an
    // earlier rejects file.
    if (rechazadas > 0)
        p.Mensaje(transaccion.InformeRechazos(int(lineas)) + rechazos, Pantalla::Icono::Critico);

    // Closes the shared session also when it was open before this load.
    CerrarSesion();
    carga.AvisarSinLeer();
}

// Ends a load that is not to be kept: reverts it, closes the file and the session, and tells the
// user why in one message.
void CargaSufijos::Cancelar(CargaCompleta& carga, qint64 lineas) {
    Pantalla& p = carga.P();
    TransaccionCarga& transaccion = carga.Transaccion();
    const int rechazadas = transaccion.Rechazadas();
    // Taken before Revertir, while the transaction is still as the load left it; it closes the
    // message below.
    const QString desenlace = transaccion.Desenlace();
    carga.Revertir();
    carga.Archivo().Cerrar_Archivo();
    p.CambiarPuntero(Pantalla::Puntero::Normal);
    // In this mode the accepted lines are still counted as rows after Revertir: 40 lines with 5
    // refused give 35.
    if (transaccion.PorSentencia())
        carga.Resultado().filas = lineas - rechazadas;
    // When the limit was passed and every line was refused as well, the limit is the reason given.
    const QString motivo =
        carga.Excedido()
            ? QStringLiteral("Superan el límite de --max-rechazos %1: la carga se canceló "
                             "en la línea %2.")
                  .arg(m_deps.ajustes.maxRechazos)
                  .arg(lineas)
            : QStringLiteral("No se cargó ninguna línea: la carga se canceló.");
    p.Mensaje(transaccion.InformeRechazos(int(lineas)) + QStringLiteral("\r\n\r\n") + motivo +
                  GuardarRechazos(carga) + QStringLiteral("\r\n\r\n") + desenlace,
              Pantalla::Icono::Critico);
    CerrarSesion();
}

// Brings the rejects file into line with this run and returns the text to append to the caller's
// message, empty when there were no refusals. Failures become text or a note here, so they do not
// change the outcome of the load.
QString CargaSufijos::GuardarRechazos(CargaCompleta& carga) {
    const QString& origen = carga.Origen();
    // The rejects are written with the encoding flag of the source file.
    const bool utf8 = carga.Entrada().codificacion == ArchivoEntrada::Codificacion::Utf8;
    const QString ruta = ArchivoRechazos::Ruta(origen);
    const QVector<TransaccionCarga::Rechazo>& rechazos = carga.Transaccion().Rechazos();
    if (rechazos.isEmpty()) {
        // An earlier run's file would tell of lines this run loaded.
        const QString problema = ArchivoRechazos::Quitar(origen);
        if (!problema.isEmpty())
            carga.P().Nota(
                QStringLiteral("No se pudo quitar el archivo de rechazos anterior %1: %2")
                    .arg(ruta, problema));
        return QString();
    }
    const QString problema = ArchivoRechazos::Escribir(origen, utf8, rechazos);
    if (!problema.isEmpty())
        return QStringLiteral("\r\n\r\nNo se pudo escribir el archivo de las líneas rechazadas "
                              "%1: %2.")
            .arg(ruta, problema);
    // Set only after the file was written, so the result does not name a file that could not be
    // created.
    carga.Resultado().archivoRechazos = ruta;
    return QStringLiteral("\r\n\r\nLas líneas rechazadas están en %1.").arg(ruta);
}
