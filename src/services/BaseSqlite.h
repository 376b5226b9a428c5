#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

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
        bool crear = false;       // create the file when missing
        bool diarioWal = true;    // WAL journal, synchronous NORMAL
        int esperaMs = 5000;      // busy timeout
    };

    // Opens the file; raises ErrorSistema when it cannot be opened.
    static std::unique_ptr<BaseSqlite> Abrir(const QString& ruta, const Opciones& opciones);
    static std::unique_ptr<BaseSqlite> Abrir(const QString& ruta) { return Abrir(ruta, Opciones{}); }
    ~BaseSqlite();
    BaseSqlite(const BaseSqlite&) = delete;
    BaseSqlite& operator=(const BaseSqlite&) = delete;

    // Runs every statement of the text, in order; the first failure raises and
    // stops the rest. Accepts the form DROP INDEX name ON table. A text of only
    // blanks or comments runs nothing. Returns the rows changed in all.
    long EjecutarTexto(const QString& texto);
    // Prepares the first statement of the text as a query.
    std::unique_ptr<ConsultaSqlite> Consultar(const QString& texto);
    // The same with its "?" parameters bound, in order, to the texts given.
    std::unique_ptr<ConsultaSqlite> Consultar(const QString& texto, const QStringList& parametros);

    // True while a transaction is open (the engine may have ended one itself
    // after an error such as a RAISE(ROLLBACK) or a full disk).
    bool EnTransaccion() const;

    sqlite3* Manejador() const { return m_base; }
    QString Ruta() const { return m_ruta; }

private:
    BaseSqlite(sqlite3* base, QString ruta) : m_base(base), m_ruta(std::move(ruta)) {}
    [[noreturn]] void Fallar(int codigo) const;
    sqlite3* m_base;
    QString m_ruta;
};
