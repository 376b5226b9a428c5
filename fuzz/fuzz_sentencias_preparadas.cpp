// The embedded engine's two ways of running a statement text: with statements
// that differ only in literals sharing one prepared statement (the literals
// bound as its parameters), and as written. For random texts over a small schema
// both must give the same count of changed rows or the same error, and leave the
// same tables with the same rows. An input that starts with the byte 0x01 is a
// row handed over as values instead (BaseSqlite::InsertarFila, and
// InsertarFilaUtf8 with the values in UTF-8, on a third database): the insertion
// text and the values, separated by the byte 0x1F, against the statement text
// of that row run as written.
#include "Comprobar.h"

#include "services/BaseSqlite.h"
#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <sqlite3.h>

#include <QByteArrayList>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString kEsquema = QStringLiteral(
    "CREATE TABLE t (a TEXT, b INTEGER, c REAL, d);"
    "CREATE TABLE u (k INTEGER PRIMARY KEY, v TEXT UNIQUE NOT NULL, w NUMERIC DEFAULT 0);"
    "CREATE INDEX t_a ON t (a);"
    "INSERT INTO t VALUES ('uno', 1, 1.5, NULL), ('dos', 2, -2.0, x'00ff'), ('', 0, 0, 'x');"
    "INSERT INTO u (v, w) VALUES ('a', 10), ('b', '20'), ('c', 3.5);");

// Steps of the engine's machine a text may take; past them it is interrupted in
// both ways alike, and such a run proves nothing.
constexpr int kPasosPorRevision = 1000;
constexpr int kRevisionesMaximas = 2000;

struct Corrida {
    std::unique_ptr<BaseSqlite> base;
    int revisiones = 0;
};

int Progreso(void* dato) {
    auto* corrida = static_cast<Corrida*>(dato);
    return ++corrida->revisiones > kRevisionesMaximas ? 1 : 0;
}

std::unique_ptr<Corrida> Abrir(bool reusar) {
    auto corrida = std::make_unique<Corrida>();
    BaseSqlite::Opciones opciones;
    opciones.crear = true;
    opciones.diarioWal = false;
    opciones.reusarSentencias = reusar;
    corrida->base = BaseSqlite::Abrir(QStringLiteral(":memory:"), opciones);
    corrida->base->EjecutarTexto(kEsquema);
    sqlite3* h = corrida->base->Manejador();
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 100000);
    sqlite3_limit(h, SQLITE_LIMIT_SQL_LENGTH, 100000);
    sqlite3_progress_handler(h, kPasosPorRevision, Progreso, corrida.get());
    return corrida;
}

struct Resultado {
    std::optional<long> cambios;
    long numero = 0;
    QString descripcion;
    bool enTransaccion = false;
    bool operator==(const Resultado& o) const {
        return cambios == o.cambios && numero == o.numero && descripcion == o.descripcion &&
               enTransaccion == o.enTransaccion;
    }
};

// A text, or (fila given) a row of values after its insertion text, handed
// over as UTF-16 views or (utf8) as UTF-8 texts.
Resultado Ejecutar(Corrida& corrida, const QString& texto, const QStringList* fila = nullptr,
                   bool utf8 = false) {
    Resultado r;
    try {
        if (fila && utf8) {
            QByteArrayList bytes;
            for (const QString& v : *fila) {
                QByteArray b(v.size() * 3, Qt::Uninitialized);
                b.truncate(Texto::EscribirUtf8(b.data(), v) - b.data());
                bytes << b;
            }
            QVector<QByteArrayView> valores;
            for (const QByteArray& b : std::as_const(bytes))
                valores << QByteArrayView(b);
            // Told where no value holds a NUL, as a load tells it.
            const bool sinNulos = std::none_of(
                bytes.cbegin(), bytes.cend(), [](const QByteArray& b) { return b.contains('\0'); });
            r.cambios = corrida.base->InsertarFilaUtf8(texto, valores, sinNulos);
        } else if (fila) {
            QVector<QStringView> valores;
            for (const QString& v : *fila)
                valores << QStringView(v);
            r.cambios = corrida.base->InsertarFila(texto, valores);
        } else {
            r.cambios = corrida.base->EjecutarTexto(texto);
        }
    } catch (const ErrorSistema& e) {
        r.numero = e.Numero();
        r.descripcion = e.Descripcion();
    }
    r.enTransaccion = corrida.base->EnTransaccion();
    return r;
}

// Every table's definition and rows, in rowid order where there is one.
QStringList Contenido(BaseSqlite& base) {
    sqlite3_progress_handler(base.Manejador(), 0, nullptr, nullptr);
    QStringList volcado;
    QStringList columnas;
    QVector<QVector<QVariant>> filas;
    base.Consultar(QStringLiteral("SELECT name, sql, type FROM sqlite_schema ORDER BY name"))
        ->LeerFilas(columnas, filas);
    for (const auto& fila : filas) {
        volcado << fila.at(0).toString() + QLatin1Char('|') + fila.at(1).toString();
        if (fila.at(2).toString() != QLatin1String("table"))
            continue;
        const QString tabla =
            fila.at(0).toString().replace(QLatin1Char('"'), QStringLiteral("\"\""));
        QStringList c;
        QVector<QVector<QVariant>> datos;
        try {
            base.Consultar(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(tabla))
                ->LeerFilas(c, datos);
        } catch (const ErrorSistema&) {
            base.Consultar(QStringLiteral("SELECT * FROM \"%1\"").arg(tabla))->LeerFilas(c, datos);
        }
        for (const auto& d : datos) {
            QString linea;
            for (const QVariant& v : d)
                linea += QString::fromLatin1(v.typeName() ? v.typeName() : "null") +
                         QLatin1Char(':') + v.toString() + QLatin1Char('|');
            volcado << linea;
        }
    }
    return volcado;
}

bool Excluido(const QString& texto) {
    // Files beside the run, and values that differ between two runs.
    for (const char* palabra : {"attach", "vacuum", "random", "getdate", "now", "current_",
                                "load_extension", "total_changes"})
        if (texto.contains(QLatin1String(palabra), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    QString texto = QString::fromUtf8(reinterpret_cast<const char*>(datos), qsizetype(largo));
    std::optional<QStringList> fila;
    if (texto.startsWith(QChar(1))) {
        fila = texto.mid(1).split(QChar(0x1F));
        texto = fila->takeFirst();
    }
    if (Excluido(texto) || (fila && Excluido(fila->join(QLatin1Char(' ')))))
        return 0;
    std::unique_ptr<Corrida> preparada = Abrir(true);
    std::unique_ptr<Corrida> tal = Abrir(false);
    // A row also as UTF-8 texts, on a third database.
    std::unique_ptr<Corrida> enUtf8 = fila ? Abrir(true) : nullptr;

    // Twice: the second time the prepared statements come from the cache.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        const Resultado a = Ejecutar(*preparada, texto, fila ? &*fila : nullptr);
        const Resultado b =
            fila ? Ejecutar(*tal, IConexion::TextoDeFila(texto,
                                                         [&] {
                                                             QVector<QStringView> valores;
                                                             for (const QString& v : *fila)
                                                                 valores << QStringView(v);
                                                             return valores;
                                                         }()))
                 : Ejecutar(*tal, texto);
        if (preparada->revisiones > kRevisionesMaximas || tal->revisiones > kRevisionesMaximas)
            return 0;
        if (!(a == b)) {
            std::fprintf(stderr, "preparada: %ld %s\ntal cual: %ld %s\n",
                         a.cambios.value_or(-1) + a.numero, qPrintable(a.descripcion),
                         b.cambios.value_or(-1) + b.numero, qPrintable(b.descripcion));
        }
        COMPROBAR(a == b);
        COMPROBAR(Contenido(*preparada->base) == Contenido(*tal->base));
        if (enUtf8) {
            const Resultado c = Ejecutar(*enUtf8, texto, &*fila, true);
            if (enUtf8->revisiones > kRevisionesMaximas)
                return 0;
            COMPROBAR(c == b);
            COMPROBAR(Contenido(*enUtf8->base) == Contenido(*tal->base));
            sqlite3_progress_handler(enUtf8->base->Manejador(), kPasosPorRevision, Progreso,
                                     enUtf8.get());
        }
        sqlite3_progress_handler(preparada->base->Manejador(), kPasosPorRevision, Progreso,
                                 preparada.get());
        sqlite3_progress_handler(tal->base->Manejador(), kPasosPorRevision, Progreso, tal.get());
    }
    return 0;
}
