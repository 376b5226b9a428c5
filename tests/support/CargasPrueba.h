#pragma once

#include "support/CarpetaPrueba.h"
#include "support/ConexionGrabadora.h"
#include "support/PantallaGrabadora.h"

#include "services/Global.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class BaseSqlite;

// The two full loads.
enum class Carga { Ncm, Suf };
// "NCM" or "SUFIDOS".
const char* Nombre(Carga carga);

// Notes, at every message, whether the load's connection still held its
// transaction; lets a test act when a detail caption shows.
class PantallaVigia : public PantallaGrabadora {
public:
    std::function<bool()> enTransaccion;
    std::function<void(const QString&)> alMensaje2;
    QVector<bool> abiertaAlAvisar;

    void Mensaje(const QString& texto, Icono icono, const QString& titulo) override;
    void Mensaje2(const QString& texto) override;
};

// A program folder whose loads run in this process: SQL Server statements on
// the recording connection, or the embedded main database behind the broker's
// own connection; datos/ncm.txt and datos/sufijos.txt generated.
struct CargasPrueba {
    CarpetaPrueba carpeta;
    PantallaVigia pantalla;
    Global global;
    std::shared_ptr<ConexionGrabadora> grabadora; // SQL Server only

    explicit CargasPrueba(bool sqlServer);
    // The same main database reached through unixODBC and the SQLite ODBC
    // driver instead (Access variant); false when the driver is missing.
    // extra: more of the connection string ("Timeout=50").
    bool PorOdbc(const QString& extra = QString());
    // Generated input files of that many lines.
    void Archivos(int lineas, quint32 semilla);
    // The input file of a load, below the program folder.
    QString Origen(Carga carga) const;
    void Cargar(Carga carga);
    // Every row of the table, for "exactly as before" comparisons.
    QStringList Tabla(Carga carga);
    // Another connection to the main database that never waits for a lock.
    std::unique_ptr<BaseSqlite> SegundaConexion() const;
    // Runs SQL on the structure database of the folder.
    void EnEstructura(const QString& sql);
};
