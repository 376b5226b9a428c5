#include "BrokerCore.h"

#include "ConexionOdbc.h"
#include "ConexionSqlite.h"

#include "services/ArchivoEntrada.h"
#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kOrigen = QStringLiteral("LinkBroker.BrokerCore");

// Whether a later run may open the database: another process's lock, the
// file out of reach or an I/O error may pass; a file that is no database, is
// damaged or is read-only stays so until someone mends it.
bool Reintentable(const ErrorSistema& e, const QString& ruta) {
    // The primary code, should the engine give an extended one.
    switch (e.Numero() & 0xff) {
    case 5:  // SQLITE_BUSY
    case 10: // SQLITE_IOERR
        return true;
    case 14: { // SQLITE_CANTOPEN
        // A database in WAL mode that cannot be written fails so too, for
        // want of its -shm file beside it.
        const QFileInfo archivo(ruta);
        return archivo.isWritable() && QFileInfo(archivo.absolutePath()).isWritable();
    }
    default:
        return false;
    }
}

template <typename F> std::shared_ptr<IConexion> Conectar(const QString& ruta, F abrir) {
    try {
        return abrir();
    } catch (const ErrorSistema& e) {
        if (Reintentable(e, ruta))
            throw BaseNoDisponible(e);
        throw;
    }
}
} // namespace

void BrokerCore::LoadParameters() {
    m_config.Cargar(m_ruta);
    m_cargado = true;
    m_conexiones.clear();
}

void BrokerCore::ExigirSeccion(const QString& entidad) const {
    if (!m_cargado)
        throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                           QStringLiteral("El broker no tiene parámetros cargados"), kOrigen);
    if (!m_config.TieneSeccion(entidad))
        throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                           QStringLiteral("La entidad %1 no tiene sección en %2")
                               .arg(entidad, QDir::toNativeSeparators(m_config.Ruta())),
                           kOrigen);
}

QString BrokerCore::getDataConnectionTag(const QString& entidad) {
    ExigirSeccion(entidad);
    return m_config.Valor(entidad, QStringLiteral("Tipo"));
}

QString BrokerCore::Dialecto(const QString& entidad) const {
    const QString explicito =
        m_config.Valor(entidad, QStringLiteral("Dialecto")).trimmed().toLower();
    if (!explicito.isEmpty()) {
        // A mistyped name would quietly give another dialect's dates.
        if (explicito != QLatin1String("sqlserver") && explicito != QLatin1String("access") &&
            explicito != QLatin1String("sqlite"))
            throw ErrorSistema(
                NumeroError::ErrorDeAplicacion,
                QStringLiteral("Dialecto desconocido «%1» para la entidad %2 en %3 "
                               "(sqlserver, access o sqlite)")
                    .arg(explicito, entidad, QDir::toNativeSeparators(m_config.Ruta())),
                kOrigen);
        return explicito;
    }
    const QString motor = m_config.Valor(entidad, QStringLiteral("Motor")).trimmed().toLower();
    const QString tipo = m_config.Valor(entidad, QStringLiteral("Tipo")).trimmed().toUpper();
    // Tipo=SQLITE over ODBC: an SQLite database behind the SQLite ODBC driver.
    if (motor.isEmpty() || motor == QLatin1String("sqlite") || tipo == QLatin1String("SQLITE"))
        return QStringLiteral("sqlite");
    return tipo == QLatin1String("ACCESS") ? QStringLiteral("access") : QStringLiteral("sqlserver");
}

std::shared_ptr<IConexion> BrokerCore::getDataConnectionByEntity(const QString& entidad) {
    ExigirSeccion(entidad);
    const QString clave = entidad.trimmed().toUpper();
    if (auto existente = m_conexiones.value(clave))
        return existente;
    Dialecto(entidad); // a setting that cannot be used stops the start, not a later step
    const QString motor = m_config.Valor(entidad, QStringLiteral("Motor")).trimmed().toLower();
    std::shared_ptr<IConexion> conexion;
    if (motor.isEmpty() || motor == QLatin1String("sqlite")) {
        const QString base = m_config.Valor(entidad, QStringLiteral("Base")).trimmed();
        if (base.isEmpty())
            throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                               QStringLiteral("La entidad %1 no indica Base en %2")
                                   .arg(entidad, QDir::toNativeSeparators(m_config.Ruta())),
                               kOrigen);
        const QString ruta = QDir::toNativeSeparators(
            QFileInfo(base).isAbsolute() ? base : QDir(m_config.Carpeta()).filePath(base));
        // A folder, a FIFO or a device in its place is no database, and a
        // later run would meet it again: not the missing file worth retrying.
        const QString queEs = ArchivoEntrada::NoEsArchivo(QFile::encodeName(ruta));
        if (!queEs.isEmpty())
            throw ErrorSistema(NumeroError::ErrorDeAcceso,
                               QStringLiteral("La base de datos de la entidad %1 no se puede "
                                              "abrir: %2 %3")
                                   .arg(entidad, ruta, queEs),
                               kOrigen);
        if (!QFileInfo(ruta).isFile())
            throw BaseNoDisponible(NumeroError::ArchivoNoEncontrado,
                                   QStringLiteral("No existe la base de datos de la entidad %1: %2")
                                       .arg(entidad, ruta),
                                   kOrigen);
        BaseSqlite::Opciones opciones;
        // A load's commit returns before its pages are copied into the file.
        opciones.puntosAparte = true;
        conexion = Conectar(ruta, [&] {
            return std::make_shared<ConexionSqlite>(BaseSqlite::Abrir(ruta, opciones));
        });
    } else if (motor == QLatin1String("odbc")) {
        const QString cadena = m_config.Valor(entidad, QStringLiteral("Conexion")).trimmed();
        if (cadena.isEmpty())
            throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                               QStringLiteral("La entidad %1 no indica Conexion en %2")
                                   .arg(entidad, QDir::toNativeSeparators(m_config.Ruta())),
                               kOrigen);
        // The password never lives in the file: it comes from the environment.
        const QString variable = m_config.Valor(entidad, QStringLiteral("ClaveEntorno")).trimmed();
        QString clave;
        if (!variable.isEmpty()) {
            if (!qEnvironmentVariableIsSet(variable.toLocal8Bit().constData()))
                throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                                   QStringLiteral("Falta la variable de entorno %1 con la clave "
                                                  "de la entidad %2")
                                       .arg(variable, entidad),
                                   kOrigen);
            clave = qEnvironmentVariable(variable.toLocal8Bit().constData());
        }
        // The connection tells a server that cannot be reached from settings
        // that cannot work.
        conexion = std::make_shared<ConexionOdbc>(cadena, clave);
    } else {
        throw ErrorSistema(NumeroError::ErrorDeAplicacion,
                           QStringLiteral("Motor desconocido «%1» para la entidad %2 en %3")
                               .arg(motor, entidad, QDir::toNativeSeparators(m_config.Ruta())),
                           kOrigen);
    }
    m_conexiones.insert(clave, conexion);
    return conexion;
}

QString BrokerCore::LiteralFecha(const QString& dialecto, const QString& fecha) {
    const QDate d = QDate::fromString(fecha.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return QStringLiteral("NULL");
    if (dialecto == QLatin1String("sqlserver"))
        return d.toString(QStringLiteral("''yyyyMMdd''"));
    if (dialecto == QLatin1String("access"))
        return d.toString(QStringLiteral("#MM/dd/yyyy#"));
    return d.toString(QStringLiteral("''yyyy-MM-dd''"));
}

QString BrokerCore::getDateFormatbyEntity(const QString& entidad, QString& fecha) {
    ExigirSeccion(entidad);
    return LiteralFecha(Dialecto(entidad), fecha);
}

IComponente* FabricaLinkBroker::Crear(const QString& identificador) {
    if (identificador == QLatin1String("LinkBroker.BrokerCore"))
        return new BrokerCore;
    return nullptr;
}
