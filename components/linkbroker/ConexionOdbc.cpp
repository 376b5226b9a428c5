#include "ConexionOdbc.h"
#include "ConjuntoEnMemoria.h"

#include "services/ErrorSistema.h"
#include "services/Texto.h"
#include "services/TextoSql.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <langinfo.h>

namespace {

const QString kOrigen = QStringLiteral("LinkBroker.BrokerCore (ODBC)");
// With SQLite behind the driver the native numbers are SQLite's own result
// codes, and the loads read them as they read the embedded engine's.
const QString kOrigenSqlite = QStringLiteral("SQLite (ODBC)");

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

// Put before a row's insertion. A statement that begins with WITH is a query
// to some drivers, which keep its compiled form from one execution to the
// next, while they compile an INSERT again at every execution (the SQLite ODBC
// driver does: five times the embedded engine's time on the nomenclature's 83
// columns). Nothing uses the clause: the insertion is the same.
const QString kPrefijoFila = QStringLiteral("WITH sin_uso AS (SELECT 1) ");

// Whether the text holds half of a surrogate pair without the other half.
bool SustitutoSuelto(QStringView texto) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i).isHighSurrogate() && i + 1 < texto.size() &&
            texto.at(i + 1).isLowSurrogate())
            ++i;
        else if (texto.at(i).isSurrogate())
            return true;
    }
    return false;
}

} // namespace

// A statement runs inside a call that returns only when it ends: a thread of
// its own asks, every few milliseconds while one runs, whether to stop it, and
// cancels it from there (SQLCancel is the one call meant to come from another
// thread while the statement's own is under way).
class ConexionOdbc::Vigia {
public:
    explicit Vigia(std::function<bool()> pedida) : m_pedida(std::move(pedida)) {
        m_hilo = std::thread([this] { Correr(); });
    }
    ~Vigia() {
        {
            std::lock_guard<std::mutex> cerrojo(m_mutex);
            m_fin = true;
        }
        m_aviso.notify_one();
        m_hilo.join();
    }
    // The statement under way (null: none); the handle is not freed while the
    // watcher may be cancelling it.
    void EnCurso(SQLHSTMT sentencia) {
        {
            std::lock_guard<std::mutex> cerrojo(m_mutex);
            m_sentencia = sentencia;
            ++m_numero;
        }
        m_aviso.notify_one();
    }

private:
    void Correr() {
        std::unique_lock<std::mutex> cerrojo(m_mutex);
        // Each statement is cancelled once: a handle may come back for the next.
        quint64 cancelada = 0;
        while (!m_fin) {
            if (m_sentencia == SQL_NULL_HSTMT) {
                m_aviso.wait(cerrojo, [this] { return m_fin || m_sentencia != SQL_NULL_HSTMT; });
                continue;
            }
            bool pedida = false;
            try {
                pedida = m_pedida();
            } catch (...) {
            }
            if (pedida && m_numero != cancelada) {
                cancelada = m_numero;
                SQLCancel(m_sentencia);
            }
            m_aviso.wait_for(cerrojo, std::chrono::milliseconds(20));
        }
    }

    std::function<bool()> m_pedida;
    std::mutex m_mutex;
    std::condition_variable m_aviso;
    SQLHSTMT m_sentencia = SQL_NULL_HSTMT;
    quint64 m_numero = 0; // of the statements begun
    bool m_fin = false;
    std::thread m_hilo; // last: started once everything above exists
};

namespace {

// The statement under way for the watcher, while the object lives.
class Vigilada {
public:
    Vigilada(ConexionOdbc::Vigia* vigia, SQLHSTMT sentencia) : m_vigia(vigia) {
        if (m_vigia)
            m_vigia->EnCurso(sentencia);
    }
    ~Vigilada() {
        if (m_vigia)
            m_vigia->EnCurso(SQL_NULL_HSTMT);
    }
    Vigilada(const Vigilada&) = delete;
    Vigilada& operator=(const Vigilada&) = delete;

private:
    ConexionOdbc::Vigia* m_vigia;
};

// A password between braces, as connection strings quote values.
QString EntreLlaves(QString valor) {
    valor.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + valor + QLatin1Char('}');
}

// A statement handle freed on every way out.
struct Sentencia {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Sentencia() { Liberar(); }
    void Liberar() {
        if (h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
        h = SQL_NULL_HSTMT;
    }
};

// The values of the password keys a connection string may carry by mistake, as
// written and, for a value between braces, as the driver reads it.
QStringList ClavesEscritas(const QString& cadena) {
    QStringList claves;
    int i = 0;
    while (i < cadena.size()) {
        const int igual = cadena.indexOf(QLatin1Char('='), i);
        if (igual < 0)
            break;
        const QString nombre = cadena.mid(i, igual - i).trimmed();
        int fin = igual + 1;
        while (fin < cadena.size() && cadena.at(fin).isSpace())
            ++fin;
        QStringList valores;
        if (fin < cadena.size() && cadena.at(fin) == QLatin1Char('{')) {
            // Between braces a ; is part of the value and }} is one brace.
            const int inicio = fin + 1;
            for (fin = inicio; fin < cadena.size(); ++fin) {
                if (cadena.at(fin) != QLatin1Char('}'))
                    continue;
                if (fin + 1 < cadena.size() && cadena.at(fin + 1) == QLatin1Char('}')) {
                    ++fin;
                    continue;
                }
                break;
            }
            const QString escrito = cadena.mid(inicio, fin - inicio);
            valores << escrito
                    << QString(escrito).replace(QStringLiteral("}}"), QStringLiteral("}"));
        } else {
            const int puntoYComa = cadena.indexOf(QLatin1Char(';'), fin);
            fin = puntoYComa < 0 ? cadena.size() : puntoYComa;
            valores << cadena.mid(igual + 1, fin - igual - 1).trimmed();
        }
        if (nombre.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
            nombre.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            for (const QString& valor : valores)
                if (!valor.isEmpty() && !claves.contains(valor))
                    claves << valor;
        const int siguiente = cadena.indexOf(QLatin1Char(';'), fin);
        if (siguiente < 0)
            break;
        i = siguiente + 1;
    }
    return claves;
}

// The SQLite extension with LEFT, RIGHT, LEN and GETDATE, in the program folder
// above this plugin's components/ folder; empty when it is not there.
QString ExtensionFunciones() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ExtensionFunciones), &info) || !info.dli_fname)
        return QString();
    const QFileInfo extension(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
                              QStringLiteral("/../funcionessql.so"));
    return extension.isFile() ? extension.canonicalFilePath() : QString();
}

// Marks in texto every trace of the passwords: any run of 4 or more of their
// consecutive characters in any letter case (a shorter password: all of it),
// and the value after PWD= or Password= up to its end, whatever it is.
std::vector<bool> Rastros(const QString& texto, const QStringList& claves) {
    std::vector<bool> marca(size_t(texto.size()), false);
    auto marcar = [&](int desde, int hasta) {
        for (int i = desde; i < hasta; ++i)
            marca[size_t(i)] = true;
    };
    for (const QString& clave : claves) {
        const int largo = qMin<int>(clave.size(), 4);
        for (int k = 0; largo > 0 && k + largo <= clave.size(); ++k) {
            const QString trozo = clave.mid(k, largo);
            for (int i = texto.indexOf(trozo, 0, Qt::CaseInsensitive); i >= 0;
                 i = texto.indexOf(trozo, i + 1, Qt::CaseInsensitive))
                marcar(i, i + largo);
        }
    }
    static const QRegularExpression clave(QStringLiteral(R"((?:pwd|password)\s*=\s*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = clave.globalMatch(texto); it.hasNext();) {
        const int inicio = int(it.next().capturedEnd(0));
        int fin = inicio;
        if (fin < texto.size() && texto.at(fin) == QLatin1Char('{')) {
            // Up to the closing brace; a doubled one belongs to the value.
            for (++fin; fin < texto.size(); ++fin) {
                if (texto.at(fin) != QLatin1Char('}'))
                    continue;
                if (fin + 1 < texto.size() && texto.at(fin + 1) == QLatin1Char('}')) {
                    ++fin;
                    continue;
                }
                ++fin;
                break;
            }
        } else {
            while (fin < texto.size() && texto.at(fin) != QLatin1Char(';'))
                ++fin;
        }
        marcar(inicio, fin);
    }
    return marca;
}

} // namespace

ConexionOdbc::ConexionOdbc(const QString& cadena, const QString& clave)
    : m_claves(ClavesEscritas(cadena)) {
    if (!clave.isEmpty())
        m_claves << clave << QString(clave).replace(QLatin1Char('}'), QStringLiteral("}}"));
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
    Abrir(completa);
    ConocerMotor();
    // SQLite lacks LEFT, RIGHT, LEN and GETDATE: its driver loads them from the
    // program's extension, named in the connection string, so connect again.
    static const QRegularExpression cargaPropia(QStringLiteral(R"((^|;)\s*LoadExt\s*=)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString extension = m_sqlite ? ExtensionFunciones() : QString();
    if (!extension.isEmpty() && !extension.contains(QLatin1Char(';')) &&
        !cadena.contains(cargaPropia)) {
        SQLDisconnect(m_conexion);
        Abrir(QStringLiteral("LoadExt=") + extension + QLatin1Char(';') + completa);
    }
    // Asked now, outside any transaction: a question that fails inside one
    // may spoil it on some servers.
    if (m_lotes == Lotes::No)
        TomaUtf8();
    std::fill(completa.begin(), completa.end(), QChar(0));
}

void ConexionOdbc::Abrir(const QString& completa) {
    auto ancha = Ancho(completa);
    SQLSMALLINT largo = 0;
    const SQLRETURN rc = SQLDriverConnectW(m_conexion, nullptr, ancha.data(), SQL_NTS, nullptr, 0,
                                           &largo, SQL_DRIVER_NOPROMPT);
    std::fill(ancha.begin(), ancha.end(), SQLWCHAR(0));
    if (Bien(rc))
        return;
    try {
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("conexión"));
    } catch (const ErrorSistema& e) {
        // Class 08 (the server refused or did not answer, the link failed) and
        // the timeouts may pass; a wrong password or driver will not.
        const QString& d = e.Descripcion();
        if (d.startsWith(QLatin1String("[08")) || d.startsWith(QLatin1String("[HYT0")))
            throw BaseNoDisponible(e);
        throw;
    }
}

QString ConexionOdbc::Informacion(unsigned short tipo) const {
    SQLWCHAR texto[256] = {};
    SQLSMALLINT largo = 0;
    if (!Bien(SQLGetInfoW(m_conexion, tipo, texto, sizeof(texto), &largo)))
        return QString();
    return DesdeAncho(texto, qBound<int>(0, largo / int(sizeof(SQLWCHAR)), 255));
}

void ConexionOdbc::ConocerMotor() {
    const QString motor = Informacion(SQL_DBMS_NAME);
    const QString controlador = Informacion(SQL_DRIVER_NAME);
    m_sqlite = motor.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    // SQL Server's batches are units of their own (variables, GO-less scripts):
    // its drivers (FreeTDS, Microsoft's) get them whole.
    static const QRegularExpression sqlServer(QStringLiteral("tdsodbc|msodbcsql|sqlncli|sqlsrv"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (motor.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive) ||
        controlador.contains(sqlServer)) {
        m_sqlServer = true;
        m_lotes = Lotes::Si;
        return;
    }
    // SQLite takes one statement at a time, as the embedded engine runs it.
    if (m_sqlite) {
        m_lotes = Lotes::No;
        return;
    }
    SQLUINTEGER lotes = 0;
    const bool conLotes =
        Bien(SQLGetInfoW(m_conexion, SQL_BATCH_SUPPORT, &lotes, sizeof(lotes), nullptr));
    const QString varios = Informacion(SQL_MULT_RESULT_SETS);
    if ((conLotes && !(lotes & (SQL_BS_ROW_COUNT_EXPLICIT | SQL_BS_SELECT_EXPLICIT))) ||
        varios == QLatin1String("N"))
        m_lotes = Lotes::No;
    else
        m_lotes = Lotes::PorSaber; // the first text of several statements tells
}

ConexionOdbc::~ConexionOdbc() {
    m_vigia.reset();
    Liberar();
}

void ConexionOdbc::AlPedirInterrupcion(std::function<bool()> pedida) {
    m_vigia.reset();
    if (pedida)
        m_vigia = std::make_unique<Vigia>(std::move(pedida));
}

void ConexionOdbc::Liberar() {
    SoltarFila();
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
    struct Registro {
        QString estado;
        int inicio; // where its text starts in the texts joined
    };
    QVector<Registro> registros;
    QString textos;
    long numero = NumeroError::BaseDeDatos;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR estado[6] = {};
        SQLINTEGER nativo = 0;
        std::vector<SQLWCHAR> texto(1024, 0);
        SQLSMALLINT largo = 0;
        SQLRETURN rc = SQLGetDiagRecW(tipo, manejador, i, estado, &nativo, texto.data(),
                                      SQLSMALLINT(texto.size()), &largo);
        if (rc == SQL_SUCCESS_WITH_INFO && largo >= SQLSMALLINT(texto.size())) {
            texto.assign(size_t(largo) + 1, 0);
            rc = SQLGetDiagRecW(tipo, manejador, i, estado, &nativo, texto.data(),
                                SQLSMALLINT(texto.size()), &largo);
        }
        if (!Bien(rc))
            break;
        if (i == 1 && nativo != 0)
            numero = nativo;
        registros.push_back({DesdeAncho(estado, 5), int(textos.size())});
        textos += DesdeAncho(texto.data(), qBound<int>(0, largo, int(texto.size()) - 1));
    }
    // A driver may echo the connection string, in another letter case, cut short
    // or spread over two records: the traces are looked for in all the texts
    // joined, and each run of them becomes ****.
    const std::vector<bool> rastro = Rastros(textos, m_claves);
    QString descripcion;
    for (int r = 0; r < registros.size(); ++r) {
        const int fin = r + 1 < registros.size() ? registros.at(r + 1).inicio : textos.size();
        if (!descripcion.isEmpty())
            descripcion += QLatin1Char(' ');
        descripcion += QStringLiteral("[%1] ").arg(registros.at(r).estado);
        for (int i = registros.at(r).inicio; i < fin; ++i) {
            if (!rastro[size_t(i)])
                descripcion += textos.at(i);
            else if (i == registros.at(r).inicio || !rastro[size_t(i - 1)])
                descripcion += QStringLiteral("****");
        }
    }
    std::fill(textos.begin(), textos.end(), QChar(0));
    if (descripcion.isEmpty())
        descripcion = QStringLiteral("Error ODBC en %1").arg(contexto);
    const ErrorSistema error(numero, descripcion, m_sqlite ? kOrigenSqlite : kOrigen);
    if (VerPerdida() && !m_causaPerdida)
        m_causaPerdida = error;
    throw error;
}

QString ConexionOdbc::Adaptar(const QString& texto) const {
    return m_sqlite ? TextoSql::AdaptarParaSqlite(texto) : texto;
}

void ConexionOdbc::EjecutarTexto(const QString& texto) {
    const QString adaptado = Adaptar(texto);
    if (m_lotes == Lotes::Si) {
        EjecutarUna(adaptado);
        return;
    }
    // The SQLite driver looks for a second statement without regard to
    // comments: it gets none.
    const QStringList sentencias = TextoSql::PartirSentencias(adaptado, m_sqlite);
    if (m_lotes == Lotes::PorSaber && sentencias.size() > 1) {
        // Preparing runs nothing: a driver that refuses the whole text there
        // gets it statement by statement, now and from then on.
        if (EjecutarUna(adaptado, true)) {
            m_lotes = Lotes::Si;
            return;
        }
        // The refusal was of the batch when its first statement alone runs.
        EjecutarUna(sentencias.first());
        m_lotes = Lotes::No;
        for (int i = 1; i < sentencias.size(); ++i)
            EjecutarUna(sentencias.at(i));
        return;
    }
    for (const QString& sentencia : sentencias) {
        const TextoSql::DropIndexOn forma =
            m_sqlite ? TextoSql::LeerDropIndexOn(sentencia) : TextoSql::DropIndexOn();
        EjecutarUna(forma.largo ? QStringLiteral("DROP INDEX ") + forma.indice : sentencia);
    }
}

bool ConexionOdbc::EjecutarUna(const QString& texto, bool preparar) {
    Sentencia s;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_STMT, m_conexion, &s.h)))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("sentencia"));
    auto ancho = Ancho(texto);
    {
        const Vigilada vigilada(m_vigia.get(), s.h);
        SQLRETURN rc;
        if (preparar) {
            if (!Bien(SQLPrepareW(s.h, ancho.data(), SQL_NTS)))
                return false;
            rc = SQLExecute(s.h);
        } else {
            rc = SQLExecDirectW(s.h, ancho.data(), SQL_NTS);
        }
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
    s.Liberar();
    VerApertura();
    return true;
}

void ConexionOdbc::SoltarFila() {
    for (void* h : {m_fila.sentencia, m_fila.sinPrefijo})
        if (h)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    m_fila = Fila{};
}

void* ConexionOdbc::Preparar(const QString& texto) {
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_STMT, m_conexion, &h)))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("sentencia"));
    auto ancho = Ancho(texto);
    if (!Bien(SQLPrepareW(h, ancho.data(), SQL_NTS))) {
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        return nullptr;
    }
    return h;
}

bool ConexionOdbc::TomaUtf8() const {
    if (m_utf8 != Utf8::PorSaber)
        return m_utf8 == Utf8::Si;
    if (EnTransaccion())
        return false; // asked later, outside
    m_utf8 = Utf8::No;
    Sentencia s;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_STMT, m_conexion, &s.h)))
        return false;
    char valor[] = "\xc3\xb1\xe2\x82\xac"; // ñ€
    SQLLEN largo = SQL_NTS;
    auto texto = Ancho(QStringLiteral("SELECT ?"));
    SQLWCHAR leido[8] = {};
    SQLLEN indicador = 0;
    if (Bien(SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, sizeof(valor) - 1,
                              0, valor, sizeof(valor), &largo)) &&
        Bien(SQLExecDirectW(s.h, texto.data(), SQL_NTS)) && Bien(SQLFetch(s.h)) &&
        Bien(SQLGetData(s.h, 1, SQL_C_WCHAR, leido, sizeof(leido), &indicador)) &&
        indicador == SQLLEN(2 * sizeof(SQLWCHAR)) && leido[0] == 0xF1 && leido[1] == 0x20AC)
        m_utf8 = Utf8::Si;
    return m_utf8 == Utf8::Si;
}

bool ConexionOdbc::FilasEnUtf8() const {
    return m_lotes == Lotes::No && TomaUtf8();
}

bool ConexionOdbc::PrepararFila(const QString& insercion, int parametros) {
    if (m_fila.parametros == parametros && m_fila.insercion == insercion)
        return m_fila.sentencia != nullptr;
    SoltarFila();
    m_fila.insercion = insercion;
    m_fila.parametros = parametros;
    // A text of its own statements or parameters runs as written.
    if (insercion.contains(QLatin1Char(';')) || insercion.contains(QLatin1Char('?')))
        return false;
    QString forma = insercion;
    for (int i = 0; i < parametros; ++i)
        forma += i ? QStringLiteral(",?") : QStringLiteral("?");
    forma += QLatin1Char(')');
    m_fila.simple = Adaptar(forma);
    m_fila.utf8 = TomaUtf8();
    // A refusal to prepare it behind the prefix may be the insertion's own (a
    // table that does not exist): it says nothing of the driver.
    if (m_prefijo)
        m_fila.sentencia = Preparar(kPrefijoFila + m_fila.simple);
    m_fila.conPrefijo = m_fila.sentencia != nullptr;
    if (!m_fila.sentencia)
        m_fila.sentencia = Preparar(m_fila.simple);
    if (!m_fila.sentencia)
        return false;
    m_fila.valores.assign(size_t(parametros), {});
    m_fila.largos.assign(size_t(parametros), 0);
    return true;
}

bool ConexionOdbc::Ligar(void* sentencia, int i) {
    std::vector<char>& b = m_fila.valores[size_t(i)];
    static_assert(sizeof(SQLLEN) == sizeof(qint64), "SQLLEN is 64-bit");
    SQLLEN* largo = reinterpret_cast<SQLLEN*>(&m_fila.largos[size_t(i)]);
    if (m_fila.utf8)
        return Bien(SQLBindParameter(sentencia, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                     SQL_VARCHAR, SQLULEN(b.size() - 1), 0, b.data(),
                                     SQLLEN(b.size()), largo));
    return Bien(SQLBindParameter(sentencia, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                 SQL_WVARCHAR, SQLULEN(b.size() / sizeof(SQLWCHAR)), 0, b.data(),
                                 SQLLEN(b.size()), largo));
}

char* ConexionOdbc::Lugar(int i, size_t bytes) {
    std::vector<char>& b = m_fila.valores[size_t(i)];
    // Bound once, to a buffer that holds the value.
    if (b.size() < bytes) {
        b.assign(std::max<size_t>({bytes, 2 * b.size(), 64}), '\0');
        for (void* h : {m_fila.sentencia, m_fila.sinPrefijo})
            if (h && !Ligar(h, i))
                return nullptr;
    }
    return b.data();
}

// An empty value is an empty text, never a null. A UTF-8 value ends with a
// NUL, which spares the driver a copy of it.
bool ConexionOdbc::CopiarFila(const QVector<QStringView>& valores) {
    for (int i = 0; i < valores.size(); ++i) {
        const QStringView v = valores.at(i);
        char* destino =
            Lugar(i, m_fila.utf8 ? size_t(v.size()) * 3 + 1 : size_t(v.size()) * sizeof(SQLWCHAR));
        if (!destino)
            return false;
        if (m_fila.utf8) {
            *Texto::EscribirUtf8(destino, v) = '\0';
            m_fila.largos[size_t(i)] = SQL_NTS;
        } else {
            std::memcpy(destino, v.utf16(), size_t(v.size()) * sizeof(SQLWCHAR));
            m_fila.largos[size_t(i)] = qint64(v.size()) * qint64(sizeof(SQLWCHAR));
        }
    }
    return true;
}

bool ConexionOdbc::CopiarFila(const QVector<QByteArrayView>& valores) {
    for (int i = 0; i < valores.size(); ++i) {
        const QByteArrayView v = valores.at(i);
        char* destino = Lugar(i, size_t(v.size()) + 1);
        if (!destino)
            return false;
        std::memcpy(destino, v.data(), size_t(v.size()));
        destino[v.size()] = '\0';
        m_fila.largos[size_t(i)] = SQL_NTS;
    }
    return true;
}

bool ConexionOdbc::PrepararSimple() {
    if (m_fila.sinPrefijo)
        return true;
    void* h = Preparar(m_fila.simple);
    if (!h)
        return false;
    for (int i = 0; i < m_fila.parametros; ++i) {
        if (!Ligar(h, i)) {
            SQLFreeHandle(SQL_HANDLE_STMT, h);
            return false;
        }
    }
    m_fila.sinPrefijo = h;
    return true;
}

void ConexionOdbc::SinLigar(const QString& insercion, int parametros) {
    SoltarFila();
    m_fila.insercion = insercion;
    m_fila.parametros = parametros;
}

void ConexionOdbc::InsertarFila(const QString& insercion, const QVector<QStringView>& valores) {
    // A NUL would end the value as a literal: that path fails, and so must
    // this. A lone surrogate reaches the engine as the driver writes it in
    // UTF-8, which bound in UTF-8 it would not.
    auto comoTexto = [&](bool utf8) {
        for (QStringView v : valores)
            if (v.contains(QChar(0)) || (utf8 && SustitutoSuelto(v)))
                return true;
        return false;
    };
    if (m_lotes != Lotes::No || comoTexto(false) || !PrepararFila(insercion, int(valores.size())) ||
        comoTexto(m_fila.utf8)) {
        IConexion::InsertarFila(insercion, valores);
        return;
    }
    if (!CopiarFila(valores)) {
        // A driver that cannot bind gets the text, now and from then on.
        SinLigar(insercion, int(valores.size()));
        IConexion::InsertarFila(insercion, valores);
        return;
    }
    EjecutarFila();
}

void ConexionOdbc::InsertarFilaUtf8(const QString& insercion,
                                    const QVector<QByteArrayView>& valores, bool sinNulos) {
    bool conNulo = false;
    for (QByteArrayView v : valores)
        conNulo = conNulo || (!sinNulos && std::memchr(v.data(), 0, size_t(v.size())));
    // The others go as UTF-16 texts, to their text when they cannot be bound;
    // so do those of an insertion whose values were bound as UTF-16 before
    // the driver was asked.
    if (!FilasEnUtf8() || conNulo || !PrepararFila(insercion, int(valores.size())) ||
        !m_fila.utf8) {
        IConexion::InsertarFilaUtf8(insercion, valores, sinNulos);
        return;
    }
    if (!CopiarFila(valores)) {
        SinLigar(insercion, int(valores.size()));
        IConexion::InsertarFilaUtf8(insercion, valores, sinNulos);
        return;
    }
    EjecutarFila();
}

void ConexionOdbc::EjecutarFila() {
    // A statement of no result set is ready for its next row once it has run:
    // nothing to close or drain.
    auto correr = [](void* h) {
        const SQLRETURN rc = SQLExecute(h);
        return rc == SQL_NO_DATA || Bien(rc);
    };
    void* fallida = m_fila.sentencia;
    if (correr(fallida)) {
        VerApertura();
        return;
    }
    // A row refused behind the prefix goes again as written: its outcome is
    // the row's, with the error its text would have. Not once the engine has
    // ended the transaction: it would go in autocommit.
    if (m_fila.conPrefijo && !VerPerdida() && PrepararSimple()) {
        SQLFreeStmt(fallida, SQL_CLOSE);
        fallida = m_fila.sinPrefijo;
        if (correr(fallida)) {
            // The driver cannot run the prefixed form: as written from now on.
            m_prefijo = false;
            SQLFreeHandle(SQL_HANDLE_STMT, m_fila.sentencia);
            m_fila.sentencia = m_fila.sinPrefijo;
            m_fila.sinPrefijo = nullptr;
            m_fila.conPrefijo = false;
            VerApertura();
            return;
        }
    }
    try {
        Fallar(SQL_HANDLE_STMT, fallida, QStringLiteral("sentencia"));
    } catch (...) {
        SQLFreeStmt(fallida, SQL_CLOSE);
        throw;
    }
}

bool ConexionOdbc::crearrs(std::unique_ptr<IConjuntoRegistros>& rs) {
    Sentencia s;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_STMT, m_conexion, &s.h)))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("consulta"));
    auto ancho = Ancho(Adaptar(m_sql));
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
    s.Liberar();
    VerApertura();
    if (filas.isEmpty())
        return false;
    rs = std::make_unique<ConjuntoEnMemoria>(columnas, filas);
    return true;
}

void ConexionOdbc::IniciarTransaccion() {
    m_apertura = Apertura::PorVer;
    m_perdida = false;
    m_causaPerdida.reset();
    if (!Bien(SQLSetConnectAttrW(m_conexion, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("transacción"));
}

void ConexionOdbc::Terminar(bool confirmar) {
    const SQLRETURN rc =
        SQLEndTran(SQL_HANDLE_DBC, m_conexion, confirmar ? SQL_COMMIT : SQL_ROLLBACK);
    SQLSetConnectAttrW(m_conexion, SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    m_apertura = Apertura::PorVer;
    m_perdida = false;
    m_causaPerdida.reset();
    if (!Bien(rc))
        Fallar(SQL_HANDLE_DBC, m_conexion, QStringLiteral("transacción"));
}

int ConexionOdbc::TransaccionesDelServidor() const {
    // Every statement of this connection is drained and freed before its call
    // returns, so this one finds no pending result in the way.
    Sentencia s;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_STMT, m_conexion, &s.h)))
        return -1;
    auto texto = Ancho(QStringLiteral("SELECT @@TRANCOUNT"));
    SQLINTEGER cuenta = 0;
    SQLLEN indicador = 0;
    if (!Bien(SQLExecDirectW(s.h, texto.data(), SQL_NTS)) || !Bien(SQLFetch(s.h)) ||
        !Bien(SQLGetData(s.h, 1, SQL_C_SLONG, &cuenta, sizeof(cuenta), &indicador)) ||
        indicador == SQL_NULL_DATA)
        return -1;
    return int(cuenta);
}

void ConexionOdbc::VerApertura() {
    if (!m_sqlServer || m_apertura != Apertura::PorVer || !EnTransaccion())
        return;
    const int cuenta = TransaccionesDelServidor();
    if (cuenta != 0)
        m_apertura = cuenta > 0 ? Apertura::Vista : Apertura::SinRespuesta;
}

bool ConexionOdbc::Autocommit() const {
    SQLULEN modo = SQL_AUTOCOMMIT_ON;
    return !m_conexion ||
           !Bien(SQLGetConnectAttrW(m_conexion, SQL_ATTR_AUTOCOMMIT, &modo, 0, nullptr)) ||
           modo != SQL_AUTOCOMMIT_OFF;
}

bool ConexionOdbc::VerPerdida() const {
    if (m_perdida)
        return true;
    if (!m_sqlite || Autocommit())
        return false;
    Sentencia s;
    if (!Bien(SQLAllocHandle(SQL_HANDLE_STMT, m_conexion, &s.h)))
        return false;
    // Refused ("cannot start a transaction within a transaction") while the
    // engine still holds the load's; nothing changes then.
    auto texto = Ancho(QStringLiteral("BEGIN"));
    m_perdida = Bien(SQLExecDirectW(s.h, texto.data(), SQL_NTS));
    return m_perdida;
}

// Autocommit off means the transaction begun by IniciarTransaccion has not been
// ended through this connection. SQL Server may have ended it by itself (a
// deadlock victim, XACT_ABORT, a severe error) while the driver still says
// autocommit off: there the server's own count decides, once it has opened the
// transaction, and autocommit decides when the question cannot be asked. An
// SQLite whose transaction was lost has none left to undo either.
bool ConexionOdbc::EnTransaccion() const {
    if (Autocommit())
        return false;
    if (m_perdida) {
        // What went after the loss is undone with the transaction that held it.
        SQLEndTran(SQL_HANDLE_DBC, m_conexion, SQL_ROLLBACK);
        m_perdida = false;
        m_causaPerdida.reset();
    } else if (!m_sqlServer || m_apertura != Apertura::Vista || TransaccionesDelServidor() != 0) {
        return true;
    }
    // Nothing is left to undo: the connection goes back to autocommit, or the
    // next statement would open a transaction nobody ends.
    m_apertura = Apertura::PorVer;
    SQLSetConnectAttrW(m_conexion, SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return false;
}

void ConexionOdbc::ConfirmarTransaccion() {
    if (m_perdida) {
        // Only what went after the loss would be committed: none of it stays.
        const ErrorSistema causa = m_causaPerdida.value_or(ErrorSistema(
            NumeroError::BaseDeDatos,
            QStringLiteral("El motor de la base de datos deshizo la transacción"), kOrigenSqlite));
        Terminar(false);
        throw causa;
    }
    Terminar(true);
}
void ConexionOdbc::RevertirTransaccion() {
    Terminar(false);
}
