#include "services/BaseSqlite.h"

#include "services/ErrorSistema.h"
#include "services/FuncionesSql.h"
#include "services/TextoSql.h"

#include <QByteArray>

#include <sqlite3.h>

namespace {

const QString kOrigen = QStringLiteral("SQLite");

} // namespace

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
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (opciones.crear)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(ruta.toUtf8().constData(), &base, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString texto =
            base ? QString::fromUtf8(sqlite3_errmsg(base)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(base);
        throw ErrorSistema(
            rc, QStringLiteral("No se puede abrir la base de datos %1: %2").arg(ruta, texto),
            kOrigen);
    }
    std::unique_ptr<BaseSqlite> resultado(new BaseSqlite(base, ruta));
    sqlite3_busy_timeout(base, opciones.esperaMs);
    sqlite3_extended_result_codes(base, 0);
    RegistrarFuncionesSql(base);
    // A file that is not a database fails here, not at the first statement, and
    // the error names the file as a failed open does.
    try {
        resultado->EjecutarTexto(QStringLiteral("PRAGMA schema_version"));
        if (opciones.diarioWal)
            resultado->EjecutarTexto(
                QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
    } catch (const ErrorSistema& e) {
        throw ErrorSistema(
            e.Numero(),
            QStringLiteral("No se puede abrir la base de datos %1: %2").arg(ruta, e.Descripcion()),
            kOrigen);
    }
    return resultado;
}

BaseSqlite::~BaseSqlite() {
    sqlite3_close_v2(m_base);
}

bool BaseSqlite::EnTransaccion() const {
    return sqlite3_get_autocommit(m_base) == 0;
}

void BaseSqlite::Fallar(int codigo) const {
    throw ErrorSistema(codigo, QString::fromUtf8(sqlite3_errmsg(m_base)), kOrigen);
}

long BaseSqlite::EjecutarTexto(const QString& texto) {
    const QByteArray utf8 = TextoSql::AdaptarParaSqlite(texto).toUtf8();
    const char* resto = utf8.constData();
    const char* fin = resto + utf8.size();
    long cambios = 0;
    while (resto < fin) {
        sqlite3_stmt* sentencia = nullptr;
        const char* siguiente = nullptr;
        const int rc = sqlite3_prepare_v2(m_base, resto, int(fin - resto), &sentencia, &siguiente);
        if (rc != SQLITE_OK) {
            const QString pendiente = QString::fromUtf8(resto, int(fin - resto));
            const TextoSql::DropIndexOn forma = TextoSql::LeerDropIndexOn(pendiente);
            if (forma.largo == 0)
                Fallar(rc);
            cambios += EjecutarTexto(QStringLiteral("DROP INDEX ") + forma.indice);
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
        int paso;
        while ((paso = sqlite3_step(sentencia)) == SQLITE_ROW) {
        }
        if (paso != SQLITE_DONE) {
            const QString mensaje = QString::fromUtf8(sqlite3_errmsg(m_base));
            sqlite3_finalize(sentencia);
            throw ErrorSistema(paso, mensaje, kOrigen);
        }
        if (!sqlite3_stmt_readonly(sentencia))
            cambios += sqlite3_changes(m_base);
        sqlite3_finalize(sentencia);
    }
    return cambios;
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
