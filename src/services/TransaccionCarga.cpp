#include "services/TransaccionCarga.h"

namespace {

// The embedded engine's errors and those of an SQLite behind the ODBC driver
// ("SQLite (ODBC)") carry SQLite's result codes.
bool DeSqlite(const ErrorSistema& error) {
    return error.Origen().startsWith(QLatin1String("SQLite"));
}

// The SQLSTATE an ODBC driver's error begins with ("[40001] ..."); empty for
// another connection's.
QStringView EstadoOdbc(const ErrorSistema& error) {
    const QString& d = error.Descripcion();
    if (!error.Origen().contains(QLatin1String("ODBC")) || d.size() < 7 ||
        d.at(0) != QLatin1Char('[') || d.at(6) != QLatin1Char(']'))
        return {};
    return QStringView(d).mid(1, 5);
}

// What the SQLSTATE of an ODBC error says of a transaction or connection that
// is gone, whatever the driver and its native numbers.
QString CausaOdbc(const ErrorSistema& error) {
    const QStringView estado = EstadoOdbc(error);
    if (estado.startsWith(QLatin1String("40")))
        return QStringLiteral("el motor de la base de datos anuló la transacción");
    if (estado.startsWith(QLatin1String("08")))
        return QStringLiteral("se perdió la conexión con la base de datos");
    if (estado == QLatin1String("HYT00") || estado == QLatin1String("HYT01"))
        return QStringLiteral("la base de datos no respondió a tiempo");
    return QString();
}

// What a failure of the database itself says about it; empty for a failure of
// the statement (a constraint, a missing object, a syntax error).
QString CausaDelMotor(const ErrorSistema& error) {
    if (DeSqlite(error)) {
        switch (error.Numero()) {
        case 5: // SQLITE_BUSY
            return QStringLiteral("la base de datos está bloqueada por otro proceso");
        case 6: // SQLITE_LOCKED: within this very connection
            return QStringLiteral("una tabla está en uso por otra sentencia de la misma conexión");
        case 7: // SQLITE_NOMEM
            return QStringLiteral("memoria agotada");
        case 8: // SQLITE_READONLY
            return QStringLiteral("la base de datos es de solo lectura");
        case 10: // SQLITE_IOERR
        case 14: // SQLITE_CANTOPEN
            return QStringLiteral("error de entrada y salida");
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return QStringLiteral("la base de datos está dañada");
        case 13: // SQLITE_FULL
            return QStringLiteral("el disco o la base de datos están llenos");
        default:
            return CausaOdbc(error);
        }
    }
    // SQL Server's own numbers.
    switch (error.Numero()) {
    case 1105:
    case 1101:
    case 9002:
        return QStringLiteral("el disco o la base de datos están llenos");
    case 1205:
    case 1222:
        return QStringLiteral("la base de datos está bloqueada por otro proceso");
    case 701:
        return QStringLiteral("memoria agotada");
    case 823:
    case 824:
    case 825:
        return QStringLiteral("error de entrada y salida");
    default:
        return CausaOdbc(error);
    }
}

} // namespace

bool TransaccionCarga::EsBloqueo(const ErrorSistema& error) {
    // Only SQLITE_BUSY is another connection: SQLITE_LOCKED comes from the
    // connection's own statements (there is no shared cache), and a later run
    // would meet it again.
    if (DeSqlite(error))
        return error.Numero() == 5;
    return error.Numero() == 1222;
}

QString TransaccionCarga::Bloqueada() {
    return QStringLiteral("La base de datos principal está bloqueada por otro proceso");
}

QString TransaccionCarga::Causa(const ErrorSistema& error) {
    return CausaDelMotor(error);
}

QString TransaccionCarga::Detalle(const ErrorSistema& error) {
    return QStringLiteral("(Error %1: %2)").arg(error.Numero()).arg(error.Descripcion());
}

TransaccionCarga::TransaccionCarga(IConexion& conexion, Modo modo, QString tabla)
    : m_conexion(conexion), m_modo(modo), m_tabla(std::move(tabla)) {}

TransaccionCarga::~TransaccionCarga() {
    Revertir();
}

QString TransaccionCarga::SinCambios(const QString& tabla) {
    return QStringLiteral("La tabla %1 no se modificó.").arg(tabla);
}

QString TransaccionCarga::Desenlace() const {
    if (m_modo == Modo::PorSentencia)
        return QStringLiteral("La tabla %1 queda como la dejaron las sentencias anteriores.")
            .arg(m_tabla);
    return SinCambios(m_tabla);
}

void TransaccionCarga::Iniciar() {
    if (m_modo == Modo::PorSentencia || m_abierta)
        return;
    try {
        m_conexion.GetAssemblyConnection().IniciarTransaccion();
    } catch (const ErrorSistema& e) {
        Revertir();
        const QString causa =
            EsBloqueo(e)
                ? Bloqueada() + QStringLiteral(": la carga de la tabla %1 no empezó.").arg(m_tabla)
                : QStringLiteral("No se pudo iniciar la transacción de la carga de la "
                                 "tabla %1.")
                      .arg(m_tabla);
        // Nothing was changed yet: a later run may find the database free.
        throw CargaInterrumpida(causa + QStringLiteral("\r\n\r\n") + Detalle(e) +
                                    QStringLiteral("\r\n\r\n") + SinCambios(m_tabla),
                                e, true);
    }
    m_abierta = true;
}

void TransaccionCarga::Confirmar() {
    if (!m_abierta)
        return;
    try {
        m_conexion.GetAssemblyConnection().ConfirmarTransaccion();
        m_abierta = false;
    } catch (const ErrorSistema& e) {
        Revertir();
        // A full disk is mostly met here, when the pages reach the file.
        const QString causa = CausaDelMotor(e);
        throw CargaInterrumpida(
            QStringLiteral("No se pudo confirmar la carga de la tabla %1%2.\r\n\r\n")
                    .arg(m_tabla, causa.isEmpty() ? QString() : QStringLiteral(": ") + causa) +
                Detalle(e) + QStringLiteral("\r\n\r\n") + SinCambios(m_tabla),
            e);
    }
}

void TransaccionCarga::Revertir() noexcept {
    if (!m_abierta)
        return;
    m_abierta = false;
    try {
        IConexionAbierta& abierta = m_conexion.GetAssemblyConnection();
        if (abierta.EnTransaccion())
            abierta.RevertirTransaccion();
    } catch (...) {
        // The engine keeps nothing of a transaction it cannot finish: a
        // connection that fails here has lost it already.
    }
}

void TransaccionCarga::TrasFallo(const ErrorSistema& error) {
    if (!m_abierta)
        return;
    bool sigueAbierta = true;
    try {
        sigueAbierta = m_conexion.GetAssemblyConnection().EnTransaccion();
    } catch (const ErrorSistema&) {
        sigueAbierta = false;
    }
    const QString causa = CausaDelMotor(error);
    if (sigueAbierta && causa.isEmpty())
        return; // the statement alone failed; the step's regime decides
    Revertir();
    QString texto =
        sigueAbierta
            ? QStringLiteral("La carga de la tabla %1 se canceló: %2.").arg(m_tabla, causa)
            : QStringLiteral("La carga de la tabla %1 se canceló: el motor de la base de datos "
                             "deshizo la transacción por sí mismo%2.")
                  .arg(m_tabla, causa.isEmpty() ? QString()
                                                : QStringLiteral(" (") + causa + QLatin1Char(')'));
    throw CargaInterrumpida(texto + QStringLiteral("\r\n\r\n") + Detalle(error) +
                                QStringLiteral("\r\n\r\n") + SinCambios(m_tabla),
                            error, sigueAbierta && EsBloqueo(error));
}

void TransaccionCarga::Ejecutar() {
    try {
        m_conexion.Ejecutar();
    } catch (const ErrorSistema& e) {
        TrasFallo(e);
        throw;
    }
}

void TransaccionCarga::InsertarFila(const QString& insercion, const QVector<QStringView>& valores) {
    try {
        m_conexion.InsertarFila(insercion, valores);
    } catch (const ErrorSistema& e) {
        TrasFallo(e);
        throw;
    }
}

void TransaccionCarga::InsertarFilaUtf8(const QString& insercion,
                                        const QVector<QByteArrayView>& valores, bool sinNulos) {
    try {
        m_conexion.InsertarFilaUtf8(insercion, valores, sinNulos);
    } catch (const ErrorSistema& e) {
        TrasFallo(e);
        throw;
    }
}

bool TransaccionCarga::crearrs(std::unique_ptr<IConjuntoRegistros>& rs) {
    try {
        return m_conexion.crearrs(rs);
    } catch (const ErrorSistema& e) {
        TrasFallo(e);
        throw;
    }
}

void TransaccionCarga::Vaciar(const QString& sql) {
    setSql(sql);
    try {
        Ejecutar();
    } catch (const ErrorSistema& e) {
        const QString desenlace = Desenlace();
        Revertir();
        throw CargaInterrumpida(
            QStringLiteral("No se pudo vaciar la tabla %1: la carga se canceló para no agregar "
                           "las líneas nuevas a las anteriores.\r\n\r\n")
                    .arg(m_tabla) +
                Detalle(e) + QStringLiteral("\r\n\r\n") + desenlace,
            e);
    }
}

void TransaccionCarga::RegistrarRechazo(int linea, const ErrorSistema& error) {
    m_rechazos.push_back({linea, error.Descripcion()});
}

QString TransaccionCarga::InformeRechazos(int lineas) const {
    return QStringLiteral("%1 de %2 líneas no se cargaron en la tabla %3. La primera es la "
                          "línea %4: %5")
        .arg(Rechazadas())
        .arg(lineas)
        .arg(m_tabla)
        .arg(m_rechazos.isEmpty() ? 0 : m_rechazos.constFirst().linea)
        .arg(m_rechazos.isEmpty() ? QString() : m_rechazos.constFirst().texto);
}
