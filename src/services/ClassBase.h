#pragma once

#include "services/Pantalla.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class BaseSqlite;
class ConsultaSqlite;
class ErrorSistema;

// A result set of the local session (AbrirRS). Its rows are read when it is
// opened, so it can go back to its first row and tell each row's position, as
// the row-by-row line cutting needs. Movements past the rows raise ErrorSistema.
class ConjuntoLocal {
public:
    bool Abierto() const { return m_abierto; }
    bool Fin() const;       // EOF
    bool Principio() const; // BOF
    void MoverPrimero();
    void MoverSiguiente();
    int Posicion() const; // AbsolutePosition: the first row is 1
    int Filas() const { return m_filas.size(); }
    // The column names in the order of the query.
    QStringList Columnas() const { return m_columnas; }
    // The current row's value of a column, by name without regard to letter
    // case; null as an invalid QVariant. Raises ErrorSistema without a current
    // row or for an unknown column.
    QVariant Valor(const QString& columna) const;
    void Cerrar();

private:
    friend class ClassBase;
    bool m_abierto = false;
    QStringList m_columnas;
    QVector<QVector<QVariant>> m_filas;
    int m_actual = 0; // 0-based; == size at EOF
    bool m_antesDelPrincipio = false;
};

// A session on the local structure database (an SQLite-format file with the
// .mdb name). Reports its own failures through the screen and returns normally.
class ClassBase {
public:
    explicit ClassBase(Pantalla& pantalla);
    ~ClassBase();

    void PathBaseD(const QString& sPath);
    bool IsAbierto() const;
    bool AbrirBase(short Access = 0);
    bool AbrirBaseExt(const QString& Str);
    void CerrarBase();
    void AbrirRS(std::unique_ptr<ConjuntoLocal>& rs, const QString& Sql, short Modo = 1,
                 short Desconect = 0);
    // A query whose "?" parameters take the texts given, in order, so no value
    // can change the statement. Failures are reported as AbrirRS reports them.
    void AbrirRS(std::unique_ptr<ConjuntoLocal>& rs, const QString& Sql,
                 const QStringList& Parametros);
    long Ejecutar(const QString& Sql, short INVISIBLE = 0);
    // Ejecutar of the statement IConexion::TextoDeFila(insercion, valores), one
    // row of text literals: the same row and the same report of a failure,
    // with that text, but the values are handed to the engine without it.
    long InsertarFila(const QString& insercion, const QVector<QStringView>& valores,
                      short INVISIBLE = 0);
    // Runs a query and hands each row to fila as it is read, none of them
    // kept: for results too large to hold. A failure of the query is reported
    // as AbrirRS reports it, and the answer is false; what fila raises passes
    // on.
    bool Recorrer(const QString& Sql, const std::function<void(const ConsultaSqlite&)>& fila);
    bool IsRecord(ConjuntoLocal* rs);

    // One transaction around many statements, so a long filling writes the
    // file once instead of once per row. Iniciar and Confirmar report their
    // failures as Ejecutar does and return false; a failed commit is rolled
    // back, and with nothing open Confirmar has nothing to do. Revertir undoes
    // what is still open and never raises or reports.
    bool IniciarTransaccion();
    bool ConfirmarTransaccion();
    void RevertirTransaccion() noexcept;
    // Writes what the open transaction changed to the file ahead of its
    // commit, so a full disk is met before what must follow the commit is
    // done. Fails as Ejecutar does.
    void EscribirTransaccion();

    static bool IsEmpty(const QVariant& Valor);
    static QString PonerBarra(const QString& StrInput);
    QString EsNumero(const QVariant& Valor);
    static QString IsTrNull(const QVariant& Valor);
    static QString IsTrNullEx(const QVariant& Valor);
    static QString AgregarSpc(const QString& Var1, const QVariant& Cantidad);
    static QString AgregarSpc2(const QString& Var1, const QVariant& Cantidad);
    static QString CambiarXPunto(const QString& Valor);

    // The connection string AbrirBase built last (shown in its failure message).
    QString CadenaConexion() const { return m_cadena; }

    // While a local table is filled (tabla not empty): a failure of the
    // database itself (full, I/O, memory, damaged, read-only, locked) in a
    // statement or query rolls the transaction back and raises
    // CargaInterrumpida with the one message of the run, instead of being
    // reported while the filling goes on. Other failures are reported as ever.
    void LlenandoTabla(const QString& tabla) { m_tablaLlenada = tabla; }

private:
    // Raises CargaInterrumpida when LlenandoTabla holds and error is a failure
    // of the database itself.
    void CancelarLlenado(const ErrorSistema& error);

    // Runs one statement on the open database: the rows it changed, or 0 and
    // its failure reported (unless INVISIBLE is 1) with the text sentencia
    // gives, composed only then.
    long Correr(const std::function<long(BaseSqlite&)>& paso,
                const std::function<QString()>& sentencia, short INVISIBLE);

    Pantalla& m_pantalla;
    std::unique_ptr<BaseSqlite> m_base;
    QString m_ruta;
    QString m_cadena;
    bool m_abierto = false;
    QString m_tablaLlenada;
};

// The transaction of a filling: begun when built, rolled back on any end that
// is not Confirmar (an error passed on, FinPrograma, an early return). With the
// local table it fills, a failure of the database itself up to Confirmar ends
// the filling (ClassBase::LlenandoTabla).
class TransaccionLocal {
public:
    explicit TransaccionLocal(ClassBase& sesion, QString tabla = QString()) : m_sesion(sesion) {
        m_sesion.IniciarTransaccion();
        m_sesion.LlenandoTabla(tabla);
    }
    ~TransaccionLocal() {
        m_sesion.LlenandoTabla(QString());
        m_sesion.RevertirTransaccion();
    }
    TransaccionLocal(const TransaccionLocal&) = delete;
    TransaccionLocal& operator=(const TransaccionLocal&) = delete;
    bool Confirmar() {
        const bool confirmada = m_sesion.ConfirmarTransaccion();
        m_sesion.LlenandoTabla(QString());
        return confirmada;
    }

private:
    ClassBase& m_sesion;
};
