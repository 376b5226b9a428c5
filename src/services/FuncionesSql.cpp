#include "services/FuncionesSql.h"
#include "services/Texto.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <algorithm>

// The same source is built into the core and, with FUNCIONES_SQL_EXTENSION, as
// the loadable extension that the SQLite ODBC driver loads (LoadExt): there
// every sqlite3_ call goes through the table the loading engine hands over.
#ifdef FUNCIONES_SQL_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
#else
#include <sqlite3.h>
#endif

namespace {

QString TextoArgumento(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void DevolverTexto(sqlite3_context* ctx, const QString& s) {
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// LEFT(text, n) and RIGHT(text, n) as SQL Server and Access have them. A
// whole table is updated through them: ASCII characters are their bytes, and
// those are returned without a conversion.
void FuncionLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = std::max<qint64>(0, sqlite3_value_int64(argv[1]));
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const qint64 corte = std::min<qint64>(n, sqlite3_value_bytes(argv[0]));
    if (p && Texto::EsAscii(QByteArrayView(p, corte))) {
        sqlite3_result_text(ctx, p, int(corte), SQLITE_TRANSIENT);
        return;
    }
    DevolverTexto(ctx, TextoArgumento(argv[0]).left(n));
}

void FuncionRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = std::max<qint64>(0, sqlite3_value_int64(argv[1]));
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const qint64 largo = sqlite3_value_bytes(argv[0]);
    if (p && Texto::EsAscii(QByteArrayView(p, largo))) {
        const qint64 corte = std::min(n, largo);
        sqlite3_result_text(ctx, p + (largo - corte), int(corte), SQLITE_TRANSIENT);
        return;
    }
    DevolverTexto(ctx, TextoArgumento(argv[0]).right(n));
}

// LEN counts characters without the trailing blanks, as SQL Server does.
void FuncionLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = TextoArgumento(argv[0]);
    int fin = s.size();
    while (fin > 0 && s.at(fin - 1) == QLatin1Char(' '))
        --fin;
    sqlite3_result_int64(ctx, fin);
}

void FuncionGetdate(sqlite3_context* ctx, int, sqlite3_value**) {
    DevolverTexto(ctx,
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

void RegistrarFuncionesSql(sqlite3* base) {
    const int flags = SQLITE_UTF8;
    // LEFT and RIGHT are keywords of SQLite's grammar (joins): calls to them are
    // renamed by TextoSql::AdaptarParaSqlite before the text reaches the parser.
    sqlite3_create_function(base, "sql_left", 2, flags | SQLITE_DETERMINISTIC, nullptr, FuncionLeft,
                            nullptr, nullptr);
    sqlite3_create_function(base, "sql_right", 2, flags | SQLITE_DETERMINISTIC, nullptr,
                            FuncionRight, nullptr, nullptr);
    sqlite3_create_function(base, "LEN", 1, flags | SQLITE_DETERMINISTIC, nullptr, FuncionLen,
                            nullptr, nullptr);
    sqlite3_create_function(base, "GETDATE", 0, flags, nullptr, FuncionGetdate, nullptr, nullptr);
}

#ifdef FUNCIONES_SQL_EXTENSION
extern "C" __attribute__((visibility("default"))) int
sqlite3_extension_init(sqlite3* base, char**, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    RegistrarFuncionesSql(base);
    return SQLITE_OK;
}
#endif
