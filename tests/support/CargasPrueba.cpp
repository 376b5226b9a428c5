/*
 * Runs the two full loads inside the test process against a temporary folder. The constructor
 * creates the main database, writes the broker's file, connects the shared Global and generates
 * 120-line inputs; Cargar then hands that Global and the watching screen to the chosen load. With
 * SQL Server the statements stop at the recording connection and never reach the database file,
 * which Tabla and SegundaConexion open on their own. Whoever replaces the connection must also
 * renew the screen's transaction probe, as PorOdbc does.
 */
#include "support/CargasPrueba.h"

#include "support/EntornoOdbc.h"

#include "Generador.h"
#include "nomenclature/CargaNomenclatura.h"
#include "services/BaseSqlite.h"
#include "suffixes/CargaSufijos.h"

#include <QDir>
#include <QFile>

const char* Nombre(Carga carga) {
    return carga == Carga::Ncm ? "NCM" : "SUFIDOS";
}

// The transaction is sampled before the base class handles the message, so entry i of
// abiertaAlAvisar belongs to message i as long as the probe was set from the start.
void PantallaVigia::Mensaje(const QString& texto, Icono icono, const QString& titulo) {
    if (enTransaccion)
        abiertaAlAvisar << enTransaccion();
    PantallaGrabadora::Mensaje(texto, icono, titulo);
}

// The callback runs before control goes back to the caller, so what a test does in it happens in
// the middle of the load.
void PantallaVigia::Mensaje2(const QString& texto) {
    PantallaGrabadora::Mensaje2(texto);
    if (alMensaje2)
        alMensaje2(texto);
}

CargasPrueba::CargasPrueba(bool sqlServer) {
    carpeta.CrearBasePrincipal();
    if (sqlServer)
        carpeta.EscribirBroker(QStringLiteral("SQL"), QStringLiteral("ncm.db"),
                               QStringLiteral("LinkBrokerSetup.ini"),
                               QStringLiteral("Dialecto=sqlserver\r\n"));
    else
        carpeta.EscribirBroker(QStringLiteral("SQLITE"));
    // For SQL Server the broker is still loaded, since TipoBase comes from it, but no connection
    // is asked of it; the recorder takes that place.
    carpeta.Conectar(global, !sqlServer);
    if (sqlServer) {
        grabadora = std::make_shared<ConexionGrabadora>();
        global.ConexionNCM = grabadora;
    }
    // A plain pointer that owns nothing: it is good while global.ConexionNCM keeps this
    // connection.
    IConexionAbierta* abierta = &global.ConexionNCM->GetAssemblyConnection();
    pantalla.enTransaccion = [abierta] { return abierta->EnTransaccion(); };
    Archivos(120, 1);
}

// Rewrites the same broker file with the odbc engine and connects again. With extra "Timeout=50"
// the connection string ends in "ncm.db;Timeout=50"; with none, no semicolon is added.
bool CargasPrueba::PorOdbc(const QString& extra) {
    if (!EntornoOdbc::Preparar())
        return false;
    QFile f(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(
        QStringLiteral("[NCM]\r\nTipo=SQLITE\r\nMotor=odbc\r\nConexion=Driver=%1;Database=%2%3\r\n")
            .arg(EntornoOdbc::ControladorSqlite(),
                 QDir(carpeta.Kelvane()).filePath(QStringLiteral("ncm.db")),
                 extra.isEmpty() ? QString() : QLatin1Char(';') + extra)
            .toUtf8());
    // Closed before connecting, so that the buffered text is on disk when the broker reads its
    // parameters.
    f.close();
    carpeta.Conectar(global, true);
    IConexionAbierta* abierta = &global.ConexionNCM->GetAssemblyConnection();
    pantalla.enTransaccion = [abierta] { return abierta->EnTransaccion(); };
    return true;
}

void CargasPrueba::Archivos(int lineas, quint32 semilla) {
    Generador::OpcionesNcm ncm;
    ncm.lineas = lineas;
    ncm.semilla = semilla;
    carpeta.EscribirArchivo(QStringLiteral("datos/ncm.txt"),
                            Generador::Archivo(Generador::LineasNcm(ncm)));
    carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"),
                            Generador::Archivo(Generador::LineasSufijos(lineas, semilla)));
}

QString CargasPrueba::Origen(Carga carga) const {
    return carpeta.Ruta(carga == Carga::Ncm ? QStringLiteral("datos/ncm.txt")
                                            : QStringLiteral("datos/sufijos.txt"));
}

// The load object is a new one for each call, so what one load leaves to the next is in global,
// the screen, the files and the database.
void CargasPrueba::Cargar(Carga carga) {
    if (carga == Carga::Ncm)
        CargaNomenclatura(global, pantalla)
            .GenerarNCMCompleto(Origen(carga), QStringLiteral("C:\\"));
    else
        CargaSufijos(global, pantalla).GenerarSUFCompleto(Origen(carga), QStringLiteral("C:\\"));
}

// SQL promises no order without "order by"; rowid gives two snapshots the same one, so they can be
// compared as lists.
QStringList CargasPrueba::Tabla(Carga carga) {
    return carpeta.Consultar(carga == Carga::Ncm
                                 ? QStringLiteral("select * from NCM order by rowid")
                                 : QStringLiteral("select * from SUFIDOS order by rowid"));
}

std::unique_ptr<BaseSqlite> CargasPrueba::SegundaConexion() const {
    BaseSqlite::Opciones opciones;
    opciones.esperaMs = 0;
    return BaseSqlite::Abrir(QDir(carpeta.Kelvane()).filePath(QStringLiteral("ncm.db")), opciones);
}

void CargasPrueba::EnEstructura(const QString& sql) {
    // The connection is a temporary that goes away at the end of the statement, so it holds no
    // lock when a load opens the same file.
    BaseSqlite::Abrir(carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")))->EjecutarTexto(sql);
}
