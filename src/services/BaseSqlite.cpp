#include "services/BaseSqlite.h"

#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/FuncionesSql.h"
#include "services/Texto.h"
#include "services/TextoSql.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace {

const QString kOrigen = QStringLiteral("SQLite");

// The page cache of a connection in WAL mode, and the page cache while an
// index is built, which is also the least run of a sort that goes to
// temporary files.
constexpr int kCacheKiB = 16384;
constexpr int kTramoDeOrdenKiB = 4096;

QByteArray TamanoDeCache(int kiB) {
    return "PRAGMA cache_size=-" + QByteArray::number(kiB);
}

// The hexadecimal digits of a blob literal as its bytes, written at destino;
// the end.
char* EscribirBlob(char* destino, QStringView hex) {
    const auto valor = [](char16_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        *destino++ = char(valor(hex.at(i).unicode()) << 4 | valor(hex.at(i + 1).unicode()));
    return destino;
}

// A decimal number's digits as the engine reads them in a statement: by the
// engine itself (a text read as a real goes through the same conversion as a
// literal), so the value bound is the very one the text would give.
double RealDelMotor(sqlite3_stmt* lector, QStringView digitos) {
    QVarLengthArray<char, 64> ascii(digitos.size());
    for (qsizetype i = 0; i < digitos.size(); ++i)
        ascii[i] = char(digitos.at(i).unicode());
    sqlite3_bind_text(lector, 1, ascii.constData(), int(ascii.size()), SQLITE_STATIC);
    const double valor =
        sqlite3_step(lector) == SQLITE_ROW ? sqlite3_column_double(lector, 0) : 0.0;
    sqlite3_reset(lector);
    sqlite3_clear_bindings(lector);
    return valor;
}

// Binds the values of a parametrised form: a literal as text, a whole number as
// an integer, a decimal one as a real and a blob as its bytes, exactly as the
// engine would read them in the statement itself. The texts go to the engine
// from one buffer that outlives the step (or, copiar, copied by the engine), so
// it copies each value once, straight into its row; the caller clears the
// bindings before the buffer is reused. lector reads the decimal numbers.
void Ligar(sqlite3_stmt* sentencia, const QVector<TextoSql::Valor>& valores, QByteArray& utf8,
           sqlite3_stmt* lector, bool copiar = false) {
    qsizetype largo = 1;
    for (const TextoSql::Valor& v : valores)
        largo += v.entero || v.real ? 0 : v.texto.size() * 3;
    if (utf8.size() < largo)
        utf8.resize(largo); // nothing moves while the values are written
    char* escrito = utf8.data();
    const auto destructor = copiar ? SQLITE_TRANSIENT : SQLITE_STATIC;
    for (int i = 0; i < valores.size(); ++i) {
        const TextoSql::Valor& v = valores.at(i);
        if (v.entero) {
            sqlite3_bind_int64(sentencia, i + 1, v.numero);
            continue;
        }
        if (v.real) {
            sqlite3_bind_double(sentencia, i + 1, RealDelMotor(lector, v.texto));
            continue;
        }
        char* desde = escrito;
        if (v.blob) {
            escrito = EscribirBlob(escrito, v.texto);
            // An empty x'' is a blob of no bytes, not a null.
            if (escrito == desde)
                sqlite3_bind_zeroblob(sentencia, i + 1, 0);
            else
                sqlite3_bind_blob(sentencia, i + 1, desde, int(escrito - desde), destructor);
            continue;
        }
        // Never a null pointer, which would bind NULL: an empty literal is an
        // empty text.
        escrito = Texto::EscribirUtf8(escrito, v.texto);
        sqlite3_bind_text(sentencia, i + 1, desde, int(escrito - desde), destructor);
    }
}

// A statement that changes the schema: the cached forms may no longer prepare as
// they did (nor fail as they did).
bool CambiaEsquema(QStringView sentencia) {
    int i = 0;
    while (i < sentencia.size() && !sentencia.at(i).isLetter())
        ++i;
    for (const char* p : {"create", "drop", "alter", "attach", "detach"}) {
        const int n = int(qstrlen(p));
        if (sentencia.mid(i, n).compare(QLatin1String(p), Qt::CaseInsensitive) == 0 &&
            (i + n >= sentencia.size() || !sentencia.at(i + n).isLetterOrNumber()))
            return true;
    }
    return false;
}

// Forms kept; a load or a script cycles through a handful of them.
constexpr int kFormasGuardadas = 32;
// A longer form is a one-off batch: not kept.
constexpr int kFormaMasLarga = 32 * 1024;

} // namespace

// Prepared forms by their text; a null statement marks a form the engine refused.
struct BaseSqlite::Cache {
    struct Entrada {
        sqlite3_stmt* sentencia = nullptr;
        quint64 uso = 0;
    };
    QHash<QString, Entrada> formas;
    quint64 reloj = 0;
    TextoSql::Parametrizada actual; // the statement being run, its storage reused
    QByteArray valores;             // the UTF-8 texts bound to it
    // The insertion of the last row handed over, its form, and the form's
    // statement while it stays in the cache: a row finds it without a look-up.
    struct Fila {
        QString insercion;
        int parametros = -1;
        QString forma;
        bool ligable = false;
        sqlite3_stmt* sentencia = nullptr;
    } fila;

    ~Cache() { Vaciar(); }
    void Vaciar() {
        for (const Entrada& e : std::as_const(formas))
            sqlite3_finalize(e.sentencia);
        formas.clear();
        fila.sentencia = nullptr;
    }
    void Guardar(const QString& forma, sqlite3_stmt* sentencia) {
        if (formas.size() >= kFormasGuardadas) {
            auto menos = formas.begin();
            for (auto it = formas.begin(); it != formas.end(); ++it)
                if (it->uso < menos->uso)
                    menos = it;
            if (menos->sentencia == fila.sentencia)
                fila.sentencia = nullptr;
            sqlite3_finalize(menos->sentencia);
            formas.erase(menos);
        }
        formas.insert(forma, Entrada{sentencia, ++reloj});
    }
};

ConsultaSqlite::ConsultaSqlite(sqlite3* base, sqlite3_stmt* sentencia)
    : m_base(base), m_sentencia(sentencia) {}

ConsultaSqlite::~ConsultaSqlite() {
    sqlite3_finalize(m_sentencia);
}

bool ConsultaSqlite::Paso() {
    if (!m_sentencia)
        return false;
    const int rc = sqlite3_step(m_sentencia);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw ErrorSistema(rc, QString::fromUtf8(sqlite3_errmsg(m_base)), kOrigen);
}

int ConsultaSqlite::Columnas() const {
    return m_sentencia ? sqlite3_column_count(m_sentencia) : 0;
}

QString ConsultaSqlite::NombreColumna(int i) const {
    return QString::fromUtf8(sqlite3_column_name(m_sentencia, i));
}

int ConsultaSqlite::IndiceColumna(const QString& nombre) const {
    for (int i = 0; i < Columnas(); ++i)
        if (NombreColumna(i).compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ConsultaSqlite::Valor(int i) const {
    switch (sqlite3_column_type(m_sentencia, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_sentencia, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_sentencia, i));
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_sentencia, i));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(m_sentencia, i)));
    }
    }
}

void ConsultaSqlite::LeerFilas(QStringList& columnas, QVector<QVector<QVariant>>& filas) {
    columnas.clear();
    filas.clear();
    for (int i = 0; i < Columnas(); ++i)
        columnas << NombreColumna(i);
    while (Paso()) {
        QVector<QVariant> fila;
        fila.reserve(columnas.size());
        for (int i = 0; i < columnas.size(); ++i)
            fila << Valor(i);
        filas << fila;
    }
}

std::unique_ptr<BaseSqlite> BaseSqlite::Abrir(const QString& ruta, const Opciones& opciones) {
    sqlite3* base = nullptr;
    // Each connection is used by one thread only: no mutex around every call.
    // The engine's count of its own memory takes a global lock on every
    // allocation; nothing reads it. (Refused, harmlessly, once the engine has
    // started.)
    static const bool sinEstadisticas = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(sinEstadisticas);
    // A sort that outgrows memory goes to temporary files by runs of the page
    // cache's size, but never of less than this many pages: the engine's own
    // 250 would be 16 MiB of the 64 KiB pages of a database made here, whatever
    // the cache (see CacheDeIndice).
    static const bool tramosCortos =
        sqlite3_config(SQLITE_CONFIG_PMASZ, unsigned(kTramoDeOrdenKiB / 64)) == SQLITE_OK;
    Q_UNUSED(tramosCortos);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (opciones.crear)
        flags |= SQLITE_OPEN_CREATE;
    const bool nueva = opciones.crear && !QFileInfo::exists(ruta);
    const int rc = sqlite3_open_v2(ruta.toUtf8().constData(), &base, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString texto =
            base ? QString::fromUtf8(sqlite3_errmsg(base)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(base);
        throw ErrorSistema(
            rc, QStringLiteral("No se puede abrir la base de datos %1: %2").arg(ruta, texto),
            kOrigen);
    }
    std::unique_ptr<BaseSqlite> resultado(new BaseSqlite(base, ruta, opciones.reusarSentencias));
    resultado->m_esperaMs = opciones.esperaMs;
    sqlite3_busy_handler(base, &BaseSqlite::Ocupada, resultado.get());
    sqlite3_extended_result_codes(base, 0);
    RegistrarFuncionesSql(base);
    // A file that is not a database fails here, not at the first statement, and
    // the error names the file as a failed open does.
    try {
        // A database made here gets the engine's largest pages: a load's rows
        // and its scans then cost the fewest page reads and writes. One that
        // exists keeps its own (the size is fixed by its first table).
        if (nueva)
            resultado->EjecutarTexto(QStringLiteral("PRAGMA page_size=65536"));
        resultado->EjecutarTexto(QStringLiteral("PRAGMA schema_version"));
        // A load rewrites tables of tens of megabytes in one transaction and
        // then scans them again (indexes, corrections): a page cache of 16 MiB
        // keeps that off the file. It grows only as pages are used.
        if (opciones.diarioWal) {
            resultado->EjecutarTexto(
                QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; ") +
                QString::fromLatin1(TamanoDeCache(kCacheKiB)));
            resultado->m_cacheKiB = kCacheKiB;
            sqlite3_set_authorizer(base, &BaseSqlite::Autorizar, resultado.get());
        }
        if (opciones.diarioWal && opciones.puntosAparte) {
            auto pagina = resultado->Consultar(QStringLiteral("PRAGMA page_size"));
            if (pagina->Paso())
                resultado->m_bytesPagina = pagina->Valor(0).toInt();
            resultado->m_puntos = std::make_unique<PuntosDeControl>(ruta);
            sqlite3_wal_hook(base, &BaseSqlite::TrasConfirmar, resultado.get());
        }
    } catch (const ErrorSistema& e) {
        throw ErrorSistema(
            e.Numero(),
            QStringLiteral("No se puede abrir la base de datos %1: %2").arg(ruta, e.Descripcion()),
            kOrigen);
    }
    return resultado;
}

// The checkpoints of a connection, on a thread with a connection of its own,
// opened at the first one. A checkpoint that cannot run (the file busy, the
// disk full) leaves the pages in the WAL, where they are as safe: the next one
// or the closing of the last connection copies them.
class BaseSqlite::PuntosDeControl {
public:
    explicit PuntosDeControl(const QString& ruta) : m_ruta(ruta.toUtf8()) {}
    ~PuntosDeControl() {
        {
            std::lock_guard<std::mutex> cerrojo(m_mutex);
            m_fin = true;
        }
        m_aviso.notify_one();
        if (m_hilo.joinable())
            m_hilo.join();
    }
    void Pedir() {
        {
            std::lock_guard<std::mutex> cerrojo(m_mutex);
            m_pedido = true;
        }
        if (!m_hilo.joinable())
            m_hilo = std::thread([this] { Correr(); });
        m_aviso.notify_one();
    }

private:
    void Correr() {
        sqlite3* base = nullptr;
        std::unique_lock<std::mutex> cerrojo(m_mutex);
        for (;;) {
            m_aviso.wait(cerrojo, [this] { return m_pedido || m_fin; });
            if (m_fin)
                break;
            m_pedido = false;
            cerrojo.unlock();
            // A connection learns that the file is in WAL mode at its first
            // read: until then it has no WAL to copy.
            if (!base && (sqlite3_open_v2(m_ruta.constData(), &base,
                                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                          nullptr) != SQLITE_OK ||
                          sqlite3_exec(base, "PRAGMA schema_version", nullptr, nullptr, nullptr) !=
                              SQLITE_OK)) {
                sqlite3_close(base);
                base = nullptr;
            }
            if (base)
                sqlite3_wal_checkpoint_v2(base, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                          nullptr);
            cerrojo.lock();
        }
        cerrojo.unlock();
        sqlite3_close(base);
    }

    const QByteArray m_ruta;
    std::mutex m_mutex;
    std::condition_variable m_aviso;
    bool m_pedido = false;
    bool m_fin = false;
    std::thread m_hilo;
};

int BaseSqlite::TrasConfirmar(void* datos, sqlite3*, const char*, int paginas) noexcept {
    // The engine's own threshold for a checkpoint after a commit, 1000 pages
    // of its default 4 KiB, kept in bytes whatever the size of the pages.
    constexpr qint64 BytesParaCopiar = 1000 * 4096;
    auto* b = static_cast<BaseSqlite*>(datos);
    if (qint64(paginas) * b->m_bytesPagina >= BytesParaCopiar) {
        try {
            b->m_puntos->Pedir();
        } catch (...) {
            // No thread: the pages wait in the WAL for the closing.
        }
    }
    return SQLITE_OK;
}

BaseSqlite::BaseSqlite(sqlite3* base, QString ruta, bool reusar)
    : m_base(base), m_ruta(std::move(ruta)), m_cache(reusar ? new Cache : nullptr) {}

BaseSqlite::~BaseSqlite() {
    // A checkpoint under way ends first; what it left is copied as the
    // connection closes.
    m_puntos.reset();
    m_cache.reset(); // its statements first: the connection closes at once
    sqlite3_finalize(m_lector);
    sqlite3_close_v2(m_base);
}

int BaseSqlite::Ocupada(void* datos, int intentos) noexcept {
    // The engine's own timeout, in short steps: between them the screen is
    // repainted and an end asked for by the operator is honoured.
    constexpr int PasoMs = 10;
    auto* b = static_cast<BaseSqlite*>(datos);
    if (intentos == 0)
        b->m_espera.start();
    const qint64 quedan = b->m_esperaMs - b->m_espera.elapsed();
    if (quedan <= 0)
        return 0;
    if (b->m_seguir) {
        try {
            if (!b->m_seguir())
                return 0;
        } catch (...) {
            return 0;
        }
    }
    sqlite3_sleep(int(std::min<qint64>(PasoMs, quedan)));
    return 1;
}

void BaseSqlite::AlPedirInterrupcion(std::function<bool()> pedida) {
    m_interrumpir = std::move(pedida);
    // Only while someone may ask: the loads pay nothing for it.
    if (m_interrumpir)
        sqlite3_progress_handler(m_base, 1000, &BaseSqlite::Progreso, this);
    else
        sqlite3_progress_handler(m_base, 0, nullptr, nullptr);
}

int BaseSqlite::Progreso(void* datos) noexcept {
    auto* b = static_cast<BaseSqlite*>(datos);
    try {
        return b->m_interrumpir() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int BaseSqlite::Autorizar(void* datos, int accion, const char*, const char*, const char*,
                          const char*) noexcept {
    if (accion == SQLITE_CREATE_INDEX || accion == SQLITE_CREATE_TEMP_INDEX)
        static_cast<BaseSqlite*>(datos)->m_creaIndice = true;
    return SQLITE_OK;
}

// While an index is built the engine sorts its keys in memory up to the size
// of the page cache, beside the page cache itself: on a large table that
// doubles what the connection holds. The cache of read pages is made small for
// the build (the sort then goes to temporary files by small runs, and the
// table is read once in order, which needs no cache), and given back after it.
// Changed pages beyond the small cache go to the log during the build; holding
// them with a fixed spill size instead made every later scan through an index
// (the special positions' DISTINCT) six times slower.
class BaseSqlite::CacheDeIndice {
public:
    explicit CacheDeIndice(BaseSqlite& b)
        : m_base(b.m_cacheKiB ? b.m_base : nullptr), m_kiB(b.m_cacheKiB) {
        if (m_base)
            Poner(kTramoDeOrdenKiB);
    }
    ~CacheDeIndice() {
        if (m_base)
            Poner(m_kiB);
    }
    CacheDeIndice(const CacheDeIndice&) = delete;
    CacheDeIndice& operator=(const CacheDeIndice&) = delete;

private:
    void Poner(int kiB) {
        // Setting the size cannot fail on an open connection; if it did, the
        // build would only use more memory.
        sqlite3_exec(m_base, TamanoDeCache(kiB).constData(), nullptr, nullptr, nullptr);
    }
    sqlite3* m_base;
    int m_kiB;
};

bool BaseSqlite::EnTransaccion() const {
    return sqlite3_get_autocommit(m_base) == 0;
}

void BaseSqlite::EscribirPaginas() {
    const int rc = sqlite3_db_cacheflush(m_base);
    if (rc != SQLITE_OK)
        Fallar(rc);
}

void BaseSqlite::Fallar(int codigo) const {
    throw ErrorSistema(codigo, QString::fromUtf8(sqlite3_errmsg(m_base)), kOrigen);
}

long BaseSqlite::EjecutarTexto(const QString& texto) {
    // A NUL ends the text for the engine: as written it fails, and so it must.
    if (!m_cache || texto.contains(QChar(0)))
        return EjecutarTal(TextoSql::AdaptarParaSqlite(texto).toUtf8());
    const QStringView v(texto);
    // Without a semicolon anywhere the text is one statement (or none).
    const QVector<std::pair<int, int>> sentencias =
        texto.contains(QLatin1Char(';')) ? TextoSql::Sentencias(v)
                                         : QVector<std::pair<int, int>>{{0, int(v.size())}};
    long cambios = 0;
    for (const auto& [inicio, fin] : sentencias) {
        const QStringView sentencia = v.mid(inicio, fin - inicio);
        // The forms are kept as sent; the calls LEFT( and RIGHT( are renamed
        // only when a form is prepared (literals hold no call to rename).
        if (TextoSql::Parametrizar(sentencia, m_cache->actual)) {
            if (sqlite3_stmt* preparada = Preparada(m_cache->actual.forma)) {
                cambios += EjecutarPreparada(preparada, m_cache->actual.valores);
                continue;
            }
        }
        cambios += EjecutarTal(TextoSql::AdaptarParaSqlite(sentencia.toString()).toUtf8());
        if (CambiaEsquema(sentencia))
            m_cache->Vaciar();
    }
    return cambios;
}

sqlite3_stmt* BaseSqlite::Preparada(const QString& forma) {
    const auto it = m_cache->formas.find(forma);
    if (it != m_cache->formas.end()) {
        it->uso = ++m_cache->reloj;
        return it->sentencia;
    }
    if (forma.size() > kFormaMasLarga)
        return nullptr;
    sqlite3_stmt* sentencia = nullptr;
    const QByteArray utf8 = TextoSql::AdaptarParaSqlite(forma).toUtf8();
    if (sqlite3_prepare_v3(m_base, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &sentencia, nullptr) != SQLITE_OK) {
        sqlite3_finalize(sentencia);
        sentencia = nullptr;
    }
    m_cache->Guardar(forma, sentencia);
    return sentencia;
}

long BaseSqlite::Correr(sqlite3_stmt* sentencia, void (*soltar)(sqlite3_stmt*)) {
    const sqlite3_int64 antes = sqlite3_total_changes64(m_base);
    int paso;
    while ((paso = sqlite3_step(sentencia)) == SQLITE_ROW) {
    }
    if (paso != SQLITE_DONE) {
        const QString mensaje = QString::fromUtf8(sqlite3_errmsg(m_base));
        soltar(sentencia);
        throw ErrorSistema(paso, mensaje, kOrigen);
    }
    soltar(sentencia);
    // The statement's own rows: the total also counts those of its triggers.
    // A statement that changed nothing (DDL, a query) leaves the count of the
    // last one that did, so it is only read when something changed.
    if (sqlite3_total_changes64(m_base) == antes)
        return 0;
    return long(sqlite3_changes64(m_base));
}

namespace {
// Releases a cached statement for its next use.
void Reponer(sqlite3_stmt* s) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s); // they point into a buffer that will change
}
} // namespace

sqlite3_stmt* BaseSqlite::Lector() {
    if (!m_lector && sqlite3_prepare_v3(m_base, "SELECT ?1", -1, SQLITE_PREPARE_PERSISTENT,
                                        &m_lector, nullptr) != SQLITE_OK)
        Fallar(sqlite3_errcode(m_base));
    return m_lector;
}

long BaseSqlite::EjecutarPreparada(sqlite3_stmt* sentencia,
                                   const QVector<TextoSql::Valor>& valores) {
    Ligar(sentencia, valores, m_cache->valores, Lector());
    return Correr(sentencia, Reponer);
}

sqlite3_stmt* BaseSqlite::SentenciaDeFila(const QString& insercion, int parametros) {
    if (!m_cache)
        return nullptr;
    Cache::Fila& fila = m_cache->fila;
    // A load hands over the same text for every row: the same data, not compared.
    const bool misma =
        parametros == fila.parametros && ((insercion.constData() == fila.insercion.constData() &&
                                           insercion.size() == fila.insercion.size()) ||
                                          insercion == fila.insercion);
    if (!misma) {
        fila.insercion = insercion;
        fila.parametros = parametros;
        fila.forma = insercion;
        for (int i = 0; i < parametros; ++i)
            fila.forma += i ? QStringLiteral(",?") : QStringLiteral("?");
        fila.forma += QLatin1Char(')');
        // Only the first statement of a form is prepared, a "?" of the
        // insertion's own would take a value, and the engine would prepare
        // only what comes before a NUL: such a text runs as written.
        fila.ligable = !insercion.contains(QLatin1Char(';')) &&
                       !insercion.contains(QLatin1Char('?')) && !insercion.contains(QChar(0));
        fila.sentencia = nullptr;
    }
    if (!fila.ligable)
        return nullptr;
    if (!fila.sentencia) {
        sqlite3_stmt* sentencia = Preparada(fila.forma);
        if (!sentencia || sqlite3_bind_parameter_count(sentencia) != parametros)
            return nullptr;
        fila.sentencia = sentencia;
    }
    return fila.sentencia;
}

namespace {
// Releases the statement of a row for the next: every value is bound again
// before it runs, so the old bindings are not cleared.
void ReponerFila(sqlite3_stmt* s) {
    sqlite3_reset(s);
}
} // namespace

long BaseSqlite::InsertarFila(const QString& insercion, const QVector<QStringView>& valores) {
    if (sqlite3_stmt* sentencia = SentenciaDeFila(insercion, int(valores.size()))) {
        qsizetype largo = 1;
        for (QStringView t : valores)
            largo += t.size() * 3;
        QByteArray& utf8 = m_cache->valores;
        if (utf8.size() < largo)
            utf8.resize(largo); // nothing moves while the values are written
        char* escrito = utf8.data();
        bool nulo = false;
        for (int i = 0; i < valores.size(); ++i) {
            char* desde = escrito;
            escrito = Texto::EscribirUtf8(escrito, valores.at(i), &nulo);
            // Never a null pointer, which would bind NULL.
            sqlite3_bind_text(sentencia, i + 1, desde, int(escrito - desde), SQLITE_STATIC);
        }
        // As a literal a NUL would end the text for the engine: that path fails.
        if (!nulo)
            return Correr(sentencia, ReponerFila);
        sqlite3_clear_bindings(sentencia);
    }
    return EjecutarTexto(IConexion::TextoDeFila(insercion, valores));
}

long BaseSqlite::InsertarFilaUtf8(const QString& insercion, const QVector<QByteArrayView>& valores,
                                  bool sinNulos) {
    if (sqlite3_stmt* sentencia = SentenciaDeFila(insercion, int(valores.size()))) {
        bool nulo = false;
        for (int i = 0; i < valores.size(); ++i) {
            const QByteArrayView v = valores.at(i);
            nulo =
                nulo || (!sinNulos && !v.isEmpty() && std::memchr(v.data(), 0, size_t(v.size())));
            // Never a null pointer, which would bind NULL.
            sqlite3_bind_text(sentencia, i + 1, v.isEmpty() ? "" : v.data(), int(v.size()),
                              SQLITE_STATIC);
        }
        if (!nulo)
            return Correr(sentencia, ReponerFila);
        sqlite3_clear_bindings(sentencia);
    }
    // The row as text, by the same road as the texts of the other rows.
    const TextosDeFila textos(valores);
    return EjecutarTexto(IConexion::TextoDeFila(insercion, textos.vistas));
}

long BaseSqlite::EjecutarTal(const QByteArray& utf8) {
    const char* resto = utf8.constData();
    const char* fin = resto + utf8.size();
    long cambios = 0;
    while (resto < fin) {
        sqlite3_stmt* sentencia = nullptr;
        const char* siguiente = nullptr;
        m_creaIndice = false;
        const int rc = sqlite3_prepare_v2(m_base, resto, int(fin - resto), &sentencia, &siguiente);
        if (rc != SQLITE_OK) {
            const QString pendiente = QString::fromUtf8(resto, int(fin - resto));
            const TextoSql::DropIndexOn forma = TextoSql::LeerDropIndexOn(pendiente);
            if (forma.largo == 0)
                Fallar(rc);
            cambios += EjecutarTal((QStringLiteral("DROP INDEX ") + forma.indice).toUtf8());
            resto += pendiente.left(forma.largo).toUtf8().size();
            continue;
        }
        if (siguiente == resto) {
            // The engine reads a text only up to a NUL character and stops there
            // without moving on: the rest would never run, nor the loop end.
            sqlite3_finalize(sentencia);
            throw ErrorSistema(SQLITE_ERROR,
                               QStringLiteral("El texto de la sentencia contiene un carácter "
                                              "nulo"),
                               kOrigen);
        }
        resto = siguiente;
        if (!sentencia) // blanks or comments only
            continue;
        std::optional<CacheDeIndice> cacheDeIndice;
        if (m_creaIndice)
            cacheDeIndice.emplace(*this);
        cambios += Correr(sentencia, [](sqlite3_stmt* s) { sqlite3_finalize(s); });
    }
    return cambios;
}

std::unique_ptr<ConsultaSqlite>
BaseSqlite::ConsultarParametrizada(const TextoSql::Parametrizada& p) {
    sqlite3_stmt* sentencia = nullptr;
    const QByteArray utf8 = TextoSql::AdaptarParaSqlite(p.forma).toUtf8();
    if (sqlite3_prepare_v2(m_base, utf8.constData(), int(utf8.size()), &sentencia, nullptr) !=
            SQLITE_OK ||
        !sentencia) {
        sqlite3_finalize(sentencia);
        return nullptr;
    }
    // This statement keeps its values as long as it lives: the engine's own
    // copies.
    QByteArray valores;
    Ligar(sentencia, p.valores, valores, Lector(), true);
    return std::make_unique<ConsultaSqlite>(m_base, sentencia);
}

std::unique_ptr<ConsultaSqlite> BaseSqlite::Consultar(const QString& texto) {
    return Consultar(texto, QStringList());
}

std::unique_ptr<ConsultaSqlite> BaseSqlite::Consultar(const QString& texto,
                                                      const QStringList& parametros) {
    sqlite3_stmt* sentencia = nullptr;
    const QByteArray utf8 = TextoSql::AdaptarParaSqlite(texto).toUtf8();
    const int rc = sqlite3_prepare_v2(m_base, utf8.constData(), utf8.size(), &sentencia, nullptr);
    if (rc != SQLITE_OK)
        Fallar(rc);
    if (!sentencia)
        throw ErrorSistema(SQLITE_MISUSE, QStringLiteral("La consulta está vacía"), kOrigen);
    auto consulta = std::make_unique<ConsultaSqlite>(m_base, sentencia);
    for (int i = 0; i < parametros.size(); ++i) {
        const QByteArray valor = parametros.at(i).toUtf8();
        const int enlace = sqlite3_bind_text(sentencia, i + 1, valor.constData(), int(valor.size()),
                                             SQLITE_TRANSIENT);
        if (enlace != SQLITE_OK)
            Fallar(enlace);
    }
    return consulta;
}
