#include "suffixes/CargaSufijos.h"

#include "services/ArchivoEntrada.h"
#include "services/ArchivoRechazos.h"
#include "services/BaseLocal.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Global.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "services/TransaccionCarga.h"
#include "structures/Estructuras.h"
#include "structures/FilasDeArchivo.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <memory>
#include <numeric>

namespace {

// Inserts travel to SQL Server in batches of this many statements.
constexpr int LineasPorLote = 100;

// SIM, SUFIJO, NORMA, DETALLE.
constexpr int CamposSufijos = 4;

const QString TextoInsert =
    QStringLiteral("insert into SUFIDOS (SIM,SUFIJO,NORMA,DETALLE) values (");
const QString CrearIndiceSim = QStringLiteral("CREATE CLUSTERED INDEX sim ON SUFIDOS(SIM asc)");

QString TextoRechazo(const QString& origen, const QString& problema) {
    return QStringLiteral("No se puede cargar el archivo de sufijos %1: %2.").arg(origen, problema);
}

} // namespace

CargaSufijos::CargaSufijos(Global& global, Pantalla& pantalla)
    : m_global(global), m_pantalla(pantalla) {}

void CargaSufijos::Enviar(const QString& sentencia) {
    m_transaccion->setSql(sentencia);
    m_transaccion->Ejecutar();
}

bool CargaSufijos::EnviarIgnorandoError(const QString& sentencia) {
    try {
        Enviar(sentencia);
        return true;
    } catch (const ErrorSistema&) {
        // This statement's failure does not stop the load.
        return false;
    }
}

QString CargaSufijos::RutaEstructuras() const {
    return BaseLocal::Ruta(m_global.CarpetaPrograma);
}

ResultadoCarga CargaSufijos::GenerarSUFCompleto(const QString& Origen, const QString& Salida) {
    Q_UNUSED(Salida); // the full load writes no file
    Pantalla& p = m_pantalla;
    ResultadoCarga resultado;
    resultado.tabla = QStringLiteral("SUFIDOS");
    m_origen = Origen;

    p.Mensaje1(QStringLiteral("[SUFIJOS] Abriendo Archivo de Origen..."));
    p.Ceder();

    // Opening a missing file would create it empty and this load would then
    // empty SUFIDOS: refuse it while the table is still untouched.
    if (!QFileInfo::exists(Origen)) {
        p.Mensaje(QStringLiteral("No se encuentra el archivo de sufijos: %1\r\n\r\n"
                                 "La tabla SUFIDOS no se modificó.")
                      .arg(Origen),
                  Pantalla::Icono::Exclamacion);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return resultado;
    }
    // Nothing is emptied before the load knows it can fill.
    const ArchivoEntrada::Revision entrada =
        ArchivoEntrada::Revisar(Origen, m_global.EsSqlServer());
    if (!entrada.problema.isEmpty()) {
        p.Mensaje(TextoRechazo(Origen, entrada.problema) + QStringLiteral("\r\n\r\n") +
                      TransaccionCarga::SinCambios(QStringLiteral("SUFIDOS")),
                  Pantalla::Icono::Exclamacion);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return resultado;
    }
    ClassFile archivo(p);
    ArchivoEntrada::Abrir(archivo, Origen, entrada);
    if (!archivo.Archivo_Estado()) {
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return resultado;
    }

    p.Progreso(60);
    p.Mensaje1(QStringLiteral("[SUFIJOS] Actualizando Sufijos en Base de datos..."));
    p.Ceder();
    p.Progreso(70);
    p.Ceder();

    ClassBase& sesion = m_global.SesionLocal(p);
    if (!sesion.IsAbierto()) {
        sesion.PathBaseD(RutaEstructuras());
        sesion.AbrirBase(0);
    }

    p.Mensaje1(QStringLiteral("[SUFIJOS] Leyendo estructura..."));
    p.Progreso(80);
    p.Ceder();
    std::unique_ptr<ConjuntoLocal> filas;
    sesion.AbrirRS(filas, Estructuras::ConsultaRegistro(2), 1, 0);

    // Without the record's fields no line can be cut: stop before SUFIDOS is
    // emptied. A failed opening was already reported by the session.
    auto rechazar = [&](const QString& texto) {
        if (!texto.isEmpty())
            p.Mensaje(texto + QStringLiteral("\r\n\r\n") +
                          TransaccionCarga::SinCambios(QStringLiteral("SUFIDOS")),
                      Pantalla::Icono::Critico);
        archivo.Cerrar_Archivo();
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        if (sesion.IsAbierto())
            sesion.CerrarBase();
    };
    if (!filas || !filas->Abierto() || filas->Filas() == 0) {
        rechazar(filas && filas->Abierto()
                     ? QStringLiteral("El catálogo de estructuras no describe el registro 2 "
                                      "(sufijos) en %1")
                           .arg(RutaEstructuras())
                     : QString());
        return resultado;
    }
    // The widths are parsed once; every line is cut by them.
    const QString catalogo =
        QStringLiteral("El catálogo de estructuras %1 no sirve para la carga de los sufijos: ")
            .arg(RutaEstructuras());
    QVector<int> anchos;
    try {
        anchos = Estructuras::AnchosDeRegistro(*filas, 2);
    } catch (const Estructuras::CatalogoInvalido& e) {
        rechazar(catalogo + e.Descripcion() + QLatin1Char('.'));
        return resultado;
    }
    if (anchos.size() - 1 != CamposSufijos) {
        rechazar(catalogo + QStringLiteral("el registro 2 tiene %1 campos y la carga necesita "
                                           "exactamente %2.")
                                .arg(anchos.size() - 1)
                                .arg(CamposSufijos));
        return resultado;
    }
    // Only now is the width of a record known.
    const QString largo = ArchivoEntrada::LineaDemasiadoLarga(
        entrada, std::accumulate(anchos.cbegin(), anchos.cend(), 0LL));
    if (!largo.isEmpty()) {
        rechazar(TextoRechazo(Origen, largo));
        return resultado;
    }

    p.Mensaje1(QStringLiteral("[SUFIJOS] Generando archivo de salida..."));
    p.Progreso(85);
    p.Ceder();

    // Declared here, released when the load ends: whatever ends it before its
    // commit (an error passed on, the end of the program) rolls it back.
    TransaccionCarga transaccion(*m_global.ConexionNCM,
                                 m_global.PorSentencia ? TransaccionCarga::Modo::PorSentencia
                                                       : TransaccionCarga::Modo::Transaccion,
                                 QStringLiteral("SUFIDOS"));
    const auto soltar = qScopeGuard([this] { m_transaccion = nullptr; });
    m_transaccion = &transaccion;
    try {
        if (!Reemplazar(archivo, anchos, sesion, Origen, entrada, resultado))
            return resultado;
        resultado.sinLeer = entrada.sinLeer;
        if (entrada.sinLeer > 0)
            p.Nota(ArchivoEntrada::NotaSinLeer(Origen, entrada));
    } catch (const CargaInterrumpida& c) {
        resultado.desenlace = c.BaseNoDisponible() ? ResultadoCarga::Desenlace::BaseNoDisponible
                              : transaccion.PorSentencia() ? ResultadoCarga::Desenlace::Parcial
                                                           : ResultadoCarga::Desenlace::Revertida;
        // Undone already; the message waits with no lock held.
        p.Mensaje(c.Texto(), Pantalla::Icono::Critico);
        archivo.Cerrar_Archivo();
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        if (sesion.IsAbierto())
            sesion.CerrarBase();
    }
    return resultado;
}

bool CargaSufijos::Reemplazar(ClassFile& archivo, const QVector<int>& anchos, ClassBase& sesion,
                              const QString& Origen, const ArchivoEntrada::Revision& entrada,
                              ResultadoCarga& resultado) {
    const bool utf8 = entrada.codificacion == ArchivoEntrada::Codificacion::Utf8;
    Pantalla& p = m_pantalla;
    TransaccionCarga& transaccion = *m_transaccion;
    transaccion.Iniciar();

    // Errors ignored: index removal and emptying.
    p.Mensaje2(QStringLiteral("[SUFIJOS] Borrando Indices y tablas..."));
    EnviarIgnorandoError(QStringLiteral("DROP INDEX SIM ON SUFIDOS"));
    EnviarIgnorandoError(QStringLiteral("DROP INDEX ix_sufidos_sim ON SUFIDOS"));
    const bool sqlServer = m_global.EsSqlServer();
    // The rows must be gone before new ones arrive: a failing emptying ends
    // the load.
    if (sqlServer) {
        EnviarIgnorandoError(QStringLiteral("TRUNCATE TABLE SUFIDOS"));
        transaccion.Vaciar(QStringLiteral("DELETE FROM SUFIDOS"));
        EnviarIgnorandoError(QStringLiteral("ALTER TABLE dbo.sufidos add SUFI2 varchar(2) NULL"));
        EnviarIgnorandoError(CrearIndiceSim);
    } else {
        transaccion.Vaciar(QStringLiteral("delete from SUFIDOS"));
    }

    // Rows. SQL Server: a failing batch passes on to the caller. Access: a
    // failing insert loses only its line, and is counted.
    // More refused lines than this end the load (none: any number is committed).
    const int maxRechazos = m_global.MaxRechazos;
    bool excedido = false;
    p.CambiarPuntero(Pantalla::Puntero::Ocupado);
    qint64 lineas = 0;
    try {
        std::unique_ptr<FilasDeArchivo::Destino> destino;
        if (sqlServer)
            destino =
                std::make_unique<FilasDeArchivo::Lotes>(transaccion, TextoInsert, LineasPorLote, p);
        else
            destino = std::make_unique<FilasDeArchivo::PorFila>(
                transaccion, TextoInsert, p, [&](const FilasDeArchivo::Rechazo& r) {
                    transaccion.RegistrarRechazo(int(r.linea), r.error);
                    excedido = maxRechazos >= 0 && transaccion.Rechazadas() > maxRechazos;
                    return excedido;
                });
        lineas = FilasDeArchivo::Alimentar(
            archivo, FilasDeArchivo::PorAnchos(anchos, Estructuras::Recorte::PrimerCampoConservado),
            *destino, p, int(anchos.size()) - 1);
    } catch (const CargaInterrumpida& c) {
        if (sqlServer)
            throw c.Causa(); // the batches' regime: passed on
        throw;
    }
    // The rows must be those of the file that was checked.
    const QString cambio = ArchivoEntrada::Cambiado(Origen, entrada);
    if (!cambio.isEmpty()) {
        transaccion.Revertir();
        resultado.desenlace = transaccion.PorSentencia() ? ResultadoCarga::Desenlace::Parcial
                                                         : ResultadoCarga::Desenlace::Revertida;
        p.Mensaje(TextoRechazo(Origen, cambio) + QStringLiteral("\r\n\r\n") +
                      transaccion.Desenlace(),
                  Pantalla::Icono::Exclamacion);
        archivo.Cerrar_Archivo();
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        if (sesion.IsAbierto())
            sesion.CerrarBase();
        return false;
    }

    // The line that went past the limit was read too.
    const int rechazadas = transaccion.Rechazadas();
    resultado.rechazadas = rechazadas;
    // A load that kept none of the file's lines would leave SUFIDOS empty.
    const bool ninguna = rechazadas > 0 && rechazadas == lineas;
    if (excedido || ninguna) {
        const QString desenlace = transaccion.Desenlace();
        transaccion.Revertir();
        archivo.Cerrar_Archivo();
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        if (transaccion.PorSentencia()) {
            resultado.desenlace = ResultadoCarga::Desenlace::Parcial;
            resultado.filas = lineas - rechazadas;
        } else {
            resultado.desenlace = ResultadoCarga::Desenlace::Revertida;
        }
        const QString motivo =
            excedido ? QStringLiteral("Superan el límite de --max-rechazos %1: la carga se canceló "
                                      "en la línea %2.")
                           .arg(maxRechazos)
                           .arg(lineas)
                     : QStringLiteral("No se cargó ninguna línea: la carga se canceló.");
        p.Mensaje(transaccion.InformeRechazos(int(lineas)) + QStringLiteral("\r\n\r\n") + motivo +
                      GuardarRechazos(utf8, resultado) + QStringLiteral("\r\n\r\n") + desenlace,
                  Pantalla::Icono::Critico);
        if (sesion.IsAbierto())
            sesion.CerrarBase();
        return true;
    }

    EnviarIgnorandoError(CrearIndiceSim);
    EnviarIgnorandoError(QStringLiteral("Update SUFIDOS SET SUFI2 = left(sufijo,2)"));
    p.Ceder();

    p.Mensaje2(QStringLiteral("FIN DE PROCESO . . . "));
    archivo.Cerrar_Archivo();
    p.Progreso(90);
    p.Mensaje1(QStringLiteral("[SUFIJOS] FIN DE PROCESO"));
    p.Progreso(100);
    p.CambiarPuntero(Pantalla::Puntero::Normal);
    transaccion.Confirmar();
    resultado.desenlace = ResultadoCarga::Desenlace::Confirmada;
    resultado.filas = lineas - rechazadas;

    // The rest is in the table; the refused lines are not, and that is no
    // success.
    const QString rechazos = GuardarRechazos(utf8, resultado);
    if (rechazadas > 0)
        p.Mensaje(transaccion.InformeRechazos(int(lineas)) + rechazos, Pantalla::Icono::Critico);

    // Closes the shared session also when it was open before this load.
    if (sesion.IsAbierto())
        sesion.CerrarBase();
    return true;
}

QString CargaSufijos::GuardarRechazos(bool utf8, ResultadoCarga& resultado) {
    const QString ruta = ArchivoRechazos::Ruta(m_origen);
    const QVector<TransaccionCarga::Rechazo>& rechazos = m_transaccion->Rechazos();
    if (rechazos.isEmpty()) {
        // An earlier run's file would tell of lines this run loaded.
        const QString problema = ArchivoRechazos::Quitar(m_origen);
        if (!problema.isEmpty())
            m_pantalla.Nota(
                QStringLiteral("No se pudo quitar el archivo de rechazos anterior %1: %2")
                    .arg(ruta, problema));
        return QString();
    }
    const QString problema = ArchivoRechazos::Escribir(m_origen, utf8, rechazos);
    if (!problema.isEmpty())
        return QStringLiteral("\r\n\r\nNo se pudo escribir el archivo de las líneas rechazadas "
                              "%1: %2.")
            .arg(ruta, problema);
    resultado.archivoRechazos = ruta;
    return QStringLiteral("\r\n\r\nLas líneas rechazadas están en %1.").arg(ruta);
}
