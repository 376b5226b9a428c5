/*
 * Builds the program folder that the nomenclature load tests run in, and drives the load on it.
 * The constructor creates the main database, writes the broker setup and connects; the tests then
 * write an input file with Archivo, pass its path to Cargar and read the result from the database
 * or the recording screen. Loads on one object share its folder, global and screen, so a second
 * load meets what the first one left.
 */
#include "EntornoCarga.h"

#include "nomenclature/CargaNomenclatura.h"
#include "services/BaseSqlite.h"

#include <QFile>

#include <gtest/gtest.h>

EntornoCarga::EntornoCarga(Base base, const QString& tipo) {
    carpeta.CrearBasePrincipal();
    if (base == Base::SqlServer)
        carpeta.EscribirBroker(tipo.isEmpty() ? QStringLiteral("SQL") : tipo,
                               QStringLiteral("ncm.db"), QStringLiteral("LinkBrokerSetup.ini"),
                               QStringLiteral("Dialecto=sqlserver\r\n"));
    else
        carpeta.EscribirBroker(tipo.isEmpty() ? QStringLiteral("SQLITE") : tipo);
    carpeta.Conectar(global, base == Base::Access);
    if (base == Base::SqlServer) {
        // Set after Conectar, so that the recorder is the connection left in ConexionNCM.
        grabadora = std::make_shared<ConexionGrabadora>();
        global.ConexionNCM = grabadora;
    }
}

QString EntornoCarga::Archivo(const QStringList& lineas, const QString& relativa) {
    carpeta.EscribirArchivo(relativa, Generador::Archivo(lineas));
    return carpeta.Ruta(relativa);
}

QString EntornoCarga::ArchivoGenerado(int lineas) {
    Generador::OpcionesNcm opciones;
    opciones.lineas = lineas;
    return Archivo(Generador::LineasNcm(opciones));
}

void EntornoCarga::FechaDeArchivo(const QString& relativa, const QDateTime& fecha) {
    // setFileTime needs an open file. ReadWrite keeps the content, but it would create a missing
    // file.
    QFile f(carpeta.Ruta(relativa));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(fecha, QFileDevice::FileModificationTime));
}

void EntornoCarga::Cargar(const QString& origen) {
    CargaNomenclatura(global, pantalla).GenerarNCMCompleto(origen, QStringLiteral("C:\\"));
}

QString EntornoCarga::Valor(const QString& sql) {
    // The marker tells a query without rows from a row whose value is empty.
    const QStringList filas = Filas(sql);
    return filas.isEmpty() ? QStringLiteral("(sin filas)") : filas.first();
}

void EntornoCarga::EjecutarEnEstructura(const QString& sql) {
    BaseSqlite::Abrir(carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")))->EjecutarTexto(sql);
}

QString LineaNcm(const QStringList& campos) {
    return Generador::Alinear(campos, Generador::AnchosNomenclatura());
}

QStringList CamposGenerados(int indice) {
    return Generador::CamposNcm(indice, Generador::OpcionesNcm());
}

QString TextoError(long numero, const QString& descripcion, const QString& procedimiento) {
    // Both texts go in with one arg call, so a "%3" inside the description stays as it is.
    return QStringLiteral("Error %1 (%2) in procedure %3 of Formulario FrmPrincipal")
        .arg(numero)
        .arg(descripcion, procedimiento);
}
