#include "ConexionOdbc.h"
#include "ConjuntoEnMemoria.h"

#include "services/ErrorSistema.h"

#include <QStringList>
#include <QVector>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <utility>
#include <vector>

#include <langinfo.h>

namespace {

const QString kOrigen = QStringLiteral("LinkBroker.BrokerCore (ODBC)");

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16");

std::vector<SQLWCHAR> Ancho(const QString& texto) {
    std::vector<SQLWCHAR> r(size_t(texto.size()) + 1, 0);
    for (int i = 0; i < texto.size(); ++i)
        r[size_t(i)] = SQLWCHAR(texto.at(i).unicode());
    return r;
}

QString DesdeAncho(const SQLWCHAR* p, int n) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), n);
}

bool Bien(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// A password between braces, as connection strings quote values.
QString EntreLlaves(QString valor) {
    valor.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + valor + QLatin1Char('}');
}

// A statement handle freed on every way out.
struct Sentencia {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Sentencia() {
        if (h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

// The values of the password keys a connection string may carry by mistake.
QStringList ClavesEscritas(const QString& cadena) {
    QStringList claves;
    for (const QString& parte : cadena.split(QLatin1Char(';'))) {
        const int igual = parte.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString nombre = parte.left(igual).trimmed();
        QString valor = parte.mid(igual + 1).trimmed();
        if (valor.startsWith(QLatin1Char('{')) && valor.endsWith(QLatin1Char('}')))
            valor = valor.mid(1, valor.size() - 2);
        if (!valor.isEmpty() &&
            (nombre.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
             nombre.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0))
            claves << valor;
    }
    return claves;
}

} // namespace

ConexionOdbc::ConexionOdbc(const QString& cadena, const QString& clave)
    : m_claves(ClavesEscritas(cadena)) {
    if (!clave.isEmpty())
        m_claves << clave << QString(clave).replace(QLatin1Char('}'), QStringLiteral("}}"));
    // The longest first, so that no part of one is left beside another.
    std::sort(m_claves.begin(), m_claves.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // The destructor does not run for a half-built object: free what was taken.
    try {
        Conectar(cadena, clave);
    } catch (...) {
        Liberar();
        throw;
    }
}

void ConexionOdbc::Conectar(const QString& cadena, const QString& clave) {
    // For a driver without wide calls the driver manager converts our UTF-16 to
    // the locale's character set; under the C locale that would drop accents.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    SQLHENV entorno = SQL_NULL_HENV;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &entorno)))
        throw ErrorSistema(NumeroError::BaseDeDatos,
                           QStringLiteral("No se puede iniciar el administrador ODBC"), kOrigen);
    m_entorno = entorno;
    SQLSetEnvAttr(entorno, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC conexion = SQL_NULL_HDBC;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_DBC, entorno, &conexion)))
        Fallar(SQL_HANDLE_ENV, entorno, QStringLiteral("ODBC"));
    m_conexion = conexion;
    QString completa = cadena;
    if (!clave.isEmpty()) {
        if (!completa.isEmpty() && !completa.endsWith(QLatin1Char(';')))
            completa += QLatin1Char(';');
        completa += QStringLiteral("PWD=") + EntreLlaves(clave);
    }
    auto ancha = Ancho(completa);
    SQLSMALLINT largo = 0;
    const SQLRETURN rc = SQLDriverConnectW(conexion, nullptr, ancha.data(), SQL_NTS, nullptr, 0,
                                           &largo, SQL_DRIVER_NOPROMPT);
    std::fill(ancha.begin(), ancha.end(), SQLWCHAR(0));
    if (!Bien(rc))
        Fallar(SQL_HANDLE_DBC, conexion, QStringLiteral("conexión"));
    SQLWCHAR servidor[128] = {};
    SQLSMALLINT largoServidor = 0;
    if (Bien(SQLGetInfoW(conexion, SQL_DBMS_NAME, servidor, sizeof(servidor), &largoServidor)))
        m_sqlServer = DesdeAncho(servidor, qMin<int>(largoServidor / int(sizeof(SQLWCHAR)), 127))
                          .contains(QLatin1String("SQL Server"), Qt::CaseInsensitive);
}

ConexionOdbc::~ConexionOdbc() {
    Liberar();
}

void ConexionOdbc::Liberar() {
    if (m_conexion) {
        SQLDisconnect(m_conexion);
        SQLFreeHandle(SQL_HANDLE_DBC, m_conexion);
        m_conexion = nullptr;
    }
    if (m_entorno) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_entorno);
        m_entorno = nullptr;
    }
}

void ConexionOdbc::Fallar(short tipo, void* manejador, const QString& contexto) const {
    SQLWCHAR estado[6] = {};
    SQLINTEGER nativo = 0;
    SQLWCHAR texto[1024] = {};
    SQLSMALLINT largo = 0;
    QString descripcion;
    long numero = NumeroError::BaseDeDatos;
    for (SQLSMALLINT i = 1;
         Bien(SQLGetDiagRecW(tipo, manejador, i, estado, &nativo, texto, 1024, &largo)); ++i) {
        if (i == 1 && nativo != 0)
            numero = nativo;
        if (!descripcion.isEmpty())
            descripcion += QLatin1Char(' ');
        descripcion += QStringLiteral("[%1] %2").arg(DesdeAncho(estado, 5),
                                                     DesdeAncho(texto, qMin<int>(largo, 1023)));
    }
    if (descripcion.isEmpty())
        descripcion = QStringLiteral("Error ODBC en %1").arg(contexto);
    // A driver may echo the connection string: never let a password out.
    for (const QString& secreto : m_claves)
        descripcion.replace(secreto, QStringLiteral("****"));
    throw ErrorSistema(numero, descripcion, kOrigen);
}

void ConexionOdbc::EjecutarTexto(const QString& texto) {
    Sentencia s;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_STMT, m_conexion, &s.h)))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("sentencia"));
    auto ancho = Ancho(texto);
    SQLRETURN rc = SQLExecDirectW(s.h, ancho.data(), SQL_NTS);
    if (rc != SQL_NO_DATA && !Bien(rc))
        Fallar(SQL_HANDLE_STMT, s.h, QStringLiteral("sentencia"));
    // Each statement of a batch has its own result; a later one may fail.
    while (true) {
        rc = SQLMoreResults(s.h);
        if (rc == SQL_NO_DATA)
            break;
        if (!Bien(rc))
            Fallar(SQL_HANDLE_STMT, s.h, QStringLiteral("sentencia"));
    }
}

bool ConexionOdbc::crearrs(std::unique_ptr<IConjuntoRegistros>& rs) {
    Sentencia s;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_STMT, m_conexion, &s.h)))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("consulta"));
    auto ancho = Ancho(m_sql);
    const SQLRETURN rc = SQLExecDirectW(s.h, ancho.data(), SQL_NTS);
    if (rc == SQL_NO_DATA)
        return false;
    if (!Bien(rc))
        Fallar(SQL_HANDLE_STMT, s.h, QStringLiteral("consulta"));
    SQLSMALLINT n = 0;
    SQLNumResultCols(s.h, &n);
    QStringList columnas;
    for (SQLSMALLINT i = 1; i <= n; ++i) {
        SQLWCHAR nombre[256] = {};
        SQLSMALLINT largo = 0, tipo = 0, decimales = 0, nulos = 0;
        SQLULEN tamano = 0;
        SQLDescribeColW(s.h, i, nombre, 256, &largo, &tipo, &tamano, &decimales, &nulos);
        columnas << DesdeAncho(nombre, qMin<int>(largo, 255));
    }
    QVector<QVector<QVariant>> filas;
    while (true) {
        const SQLRETURN f = SQLFetch(s.h);
        if (f == SQL_NO_DATA)
            break;
        if (!Bien(f))
            Fallar(SQL_HANDLE_STMT, s.h, QStringLiteral("consulta"));
        QVector<QVariant> fila;
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            QString valor;
            bool nulo = false;
            SQLWCHAR trozo[512];
            while (true) {
                SQLLEN indicador = 0;
                const SQLRETURN g =
                    SQLGetData(s.h, i, SQL_C_WCHAR, trozo, sizeof(trozo), &indicador);
                if (g == SQL_NO_DATA)
                    break;
                if (!Bien(g))
                    Fallar(SQL_HANDLE_STMT, s.h, QStringLiteral("consulta"));
                if (indicador == SQL_NULL_DATA) {
                    nulo = true;
                    break;
                }
                const int capacidad = int(sizeof(trozo) / sizeof(SQLWCHAR)) - 1;
                const int caracteres =
                    indicador == SQL_NO_TOTAL || indicador / SQLLEN(sizeof(SQLWCHAR)) > capacidad
                        ? capacidad
                        : int(indicador / SQLLEN(sizeof(SQLWCHAR)));
                valor += DesdeAncho(trozo, caracteres);
                if (g == SQL_SUCCESS)
                    break;
            }
            fila << (nulo ? QVariant() : QVariant(valor));
        }
        filas << fila;
    }
    if (filas.isEmpty())
        return false;
    rs = std::make_unique<ConjuntoEnMemoria>(columnas, filas);
    return true;
}

void ConexionOdbc::IniciarTransaccion() {
    if (!Bien(SQLSetConnectAttrW(m_conexion, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("transacción"));
    m_enTransaccion = true;
}

bool ConexionOdbc::EnTransaccion() {
    if (!m_enTransaccion || !m_sqlServer)
        return m_enTransaccion;
    // A COMMIT or ROLLBACK sent in a statement (dynamic SQL, a trigger, XACT_ABORT)
    // ends the server's transaction without the driver knowing.
    // The query goes through crearrs, which reads Sql: the caller's stays.
    const QString sql = std::exchange(m_sql, QStringLiteral("SELECT @@TRANCOUNT AS n"));
    std::unique_ptr<IConjuntoRegistros> rs;
    bool abierta = false;
    try {
        abierta = crearrs(rs) && rs->Valor(QStringLiteral("n")).toInt() > 0;
    } catch (...) {
        m_sql = sql;
        throw;
    }
    m_sql = sql;
    return abierta;
}

void ConexionOdbc::Terminar(bool confirmar) {
    m_enTransaccion = false;
    const SQLRETURN rc =
        SQLEndTran(SQL_HANDLE_DBC, m_conexion, confirmar ? SQL_COMMIT : SQL_ROLLBACK);
    SQLSetConnectAttrW(m_conexion, SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!Bien(rc))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("transacción"));
}

void ConexionOdbc::ConfirmarTransaccion() {
    Terminar(true);
}
void ConexionOdbc::RevertirTransaccion() {
    Terminar(false);
}
