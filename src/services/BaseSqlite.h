#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace TextoSql {
struct Parametrizada;
struct Valor;
} // namespace TextoSql

struct sqlite3;
struct sqlite3_stmt;

// A thin layer over the sqlite3 C API shared by the broker's embedded engine and
// the local structure database. Failures raise ErrorSistema with the engine's
// code as number and its message as description.
class ConsultaSqlite {
public:
    ConsultaSqlite(sqlite3* base, sqlite3_stmt* sentencia);
    ~ConsultaSqlite();
    ConsultaSqlite(const ConsultaSqlite&) = delete;
    ConsultaSqlite& operator=(const ConsultaSqlite&) = delete;

    // Steps to the next row: false at the end.
    bool Paso();
    int Columnas() const;
    QString NombreColumna(int i) const;
    // Column index by name, without regard to letter case; -1 when absent.
    int IndiceColumna(const QString& nombre) const;
    // The current row's value; null as an invalid QVariant.
    QVariant Valor(int i) const;
    // Steps through every remaining row: the column names and each row's values.
    void LeerFilas(QStringList& columnas, QVector<QVector<QVariant>>& filas);

private:
    sqlite3* m_base;
    sqlite3_stmt* m_sentencia;
};

class BaseSqlite {
public:
    struct Opciones {
        bool crear = false;    // create the file when missing (with pages of 64 KiB)
        bool diarioWal = true; // WAL journal, synchronous NORMAL
        int esperaMs = 5000;   // busy timeout
        // Statements that differ only in their literals share one prepared
        // statement, the literals bound as its parameters (see EjecutarTexto).
        bool reusarSentencias = true;
        // With the WAL journal: the checkpoint after a large commit (the
        // committed pages copied into the file) runs on a thread of its own,
        // with a connection of its own, instead of inside the commit.
        bool puntosAparte = false;
    };

    // Opens the file; raises ErrorSistema when it cannot be opened.
    static std::unique_ptr<BaseSqlite> Abrir(const QString& ruta, const Opciones& opciones);
    static std::unique_ptr<BaseSqlite> Abrir(const QString& ruta) {
        return Abrir(ruta, Opciones{});
    }
    ~BaseSqlite();
    BaseSqlite(const BaseSqlite&) = delete;
    BaseSqlite& operator=(const BaseSqlite&) = delete;

    // Runs every statement of the text, in order; the first failure raises and
    // stops the rest. Accepts the form DROP INDEX name ON table. A text of only
    // blanks or comments runs nothing. Returns the rows each statement inserted,
    // updated or deleted, in all (a change of the schema counts none).
    //
    // A statement of rows (TextoSql::Parametrizar) runs as its parametrised form,
    // prepared once and kept in a small cache, its literals bound as values: the
    // same rows and the same errors as the text itself, without parsing it again.
    // A form the engine refuses runs as written, and so does every other statement.
    long EjecutarTexto(const QString& texto);
    // The statement IConexion::TextoDeFila(insercion, valores): one row, each
    // value a text literal. Runs as insercion followed by a "?" per value,
    // prepared once and kept with the cached forms, the values bound as texts.
    // When statements are not reused, the engine refuses that form (a missing
    // table, too many or too few values) or a value holds a NUL, the statement
    // text itself runs, so the row or the error is always the text's.
    long InsertarFila(const QString& insercion, const QVector<QStringView>& valores);
    // The same with the values as UTF-8 texts, bound as they are; sinNulos:
    // the caller knows that none holds a NUL, which is then not looked for.
    long InsertarFilaUtf8(const QString& insercion, const QVector<QByteArrayView>& valores,
                          bool sinNulos);
    // Prepares the first statement of the text as a query.
    std::unique_ptr<ConsultaSqlite> Consultar(const QString& texto);
    // The same with its "?" parameters bound, in order, to the texts given.
    std::unique_ptr<ConsultaSqlite> Consultar(const QString& texto, const QStringList& parametros);
    // The parametrised form prepared on its own with its values bound: a query
    // whose rows and errors are those of the statement it came from (its column
    // names may differ). Null when the engine refuses the form: EjecutarTexto
    // then runs the statement as written.
    std::unique_ptr<ConsultaSqlite> ConsultarParametrizada(const TextoSql::Parametrizada& p);

    // True while a transaction is open (the engine may have ended one itself
    // after an error such as a RAISE(ROLLBACK) or a full disk).
    bool EnTransaccion() const;
    // Writes the open transaction's changed pages to the file (the file grows
    // now, not at the commit): a full disk fails here, and the commit that
    // follows has only to sync. Raises ErrorSistema as a statement does.
    void EscribirPaginas();

    // Called between the tries while another connection holds the database
    // (up to the busy timeout): false gives the wait up, and the statement
    // fails as busy. It must not raise. None: the wait runs to its end.
    void AlEsperarBloqueo(std::function<bool()> seguir) { m_seguir = std::move(seguir); }
    // Asked every thousand steps of the engine while a statement runs: true
    // interrupts it, and it fails with SQLITE_INTERRUPT (a statement that
    // writes rolls the whole transaction back). It must not raise. None: no
    // statement is interrupted.
    void AlPedirInterrupcion(std::function<bool()> pedida);

    sqlite3* Manejador() const { return m_base; }
    QString Ruta() const { return m_ruta; }

private:
    struct Cache;
    BaseSqlite(sqlite3* base, QString ruta, bool reusar);
    [[noreturn]] void Fallar(int codigo) const;
    // The text run as written, statement by statement.
    long EjecutarTal(const QByteArray& utf8);
    // The cached statement of a form, prepared on first use; null when the
    // engine refuses the form or it is not worth keeping.
    sqlite3_stmt* Preparada(const QString& forma);
    long EjecutarPreparada(sqlite3_stmt* sentencia, const QVector<TextoSql::Valor>& valores);
    // The prepared statement of the rows of an insertion ("?" for each of its
    // values); null when the row must run as text (see InsertarFila).
    sqlite3_stmt* SentenciaDeFila(const QString& insercion, int parametros);
    // The statement that reads a decimal number's digits as the engine reads
    // them, prepared on first use.
    sqlite3_stmt* Lector();
    // Steps to the end and releases the statement (reset or finalize) however
    // it ends: the rows it changed, or its error raised.
    long Correr(sqlite3_stmt* sentencia, void (*soltar)(sqlite3_stmt*));
    static int Ocupada(void* base, int intentos) noexcept;
    static int Progreso(void* base) noexcept;
    static int Autorizar(void* base, int accion, const char*, const char*, const char*,
                         const char*) noexcept;
    class CacheDeIndice;
    static int TrasConfirmar(void* base, sqlite3* manejador, const char* esquema,
                             int paginas) noexcept;
    class PuntosDeControl;
    std::unique_ptr<PuntosDeControl> m_puntos; // with puntosAparte
    sqlite3* m_base;
    QString m_ruta;
    std::unique_ptr<Cache> m_cache; // none when statements are not reused
    sqlite3_stmt* m_lector = nullptr;
    int m_esperaMs = 0;
    int m_cacheKiB = 0;        // the page cache set at the opening (0: the engine's own)
    bool m_creaIndice = false; // the statement just prepared builds an index
    int m_bytesPagina = 4096;  // with puntosAparte
    QElapsedTimer m_espera;
    std::function<bool()> m_seguir;
    std::function<bool()> m_interrumpir;
};
