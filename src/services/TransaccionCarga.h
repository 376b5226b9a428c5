#pragma once

#include "services/Componentes.h"
#include "services/ErrorSistema.h"

#include <QString>
#include <QVector>

#include <exception>
#include <string>

// A load that cannot go on: another process holds the main database, the
// engine rolled the transaction back by itself, or the database cannot take
// more writes. What the load had changed is already undone when this is
// thrown. Not an ErrorSistema, so no step that handles its own statement
// failures takes it for one.
class CargaInterrumpida : public std::exception {
public:
    CargaInterrumpida(QString texto, ErrorSistema causa, bool baseNoDisponible = false)
        : m_texto(std::move(texto)), m_causa(std::move(causa)),
          m_baseNoDisponible(baseNoDisponible), m_utf8(m_texto.toStdString()) {}
    // The message for the operator, ending with what became of the table.
    const QString& Texto() const { return m_texto; }
    // The engine's failure behind it.
    const ErrorSistema& Causa() const { return m_causa; }
    // The main database was busy (a lock held past the wait) or could not be
    // reached: nothing changed, and a later run may succeed.
    bool BaseNoDisponible() const { return m_baseNoDisponible; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_texto;
    ErrorSistema m_causa;
    bool m_baseNoDisponible;
    std::string m_utf8;
};

// How a full load replaces its table. Every statement of the load goes through
// this connection, which forwards it to the entity's own. In the transactional
// mode it holds the one transaction of the load: Iniciar before the first
// change, Confirmar at the last step; any other end (an error passed on,
// FinPrograma, a reported error, destruction) rolls it back. After every failed
// statement it checks that the transaction is still open: an engine that rolled
// it back, or a failure of the database itself (full disk, I/O error, damaged
// page, lock, out of memory), ends the load with CargaInterrumpida, so the load
// never goes on in autocommit. Statement by statement, it only forwards and
// counts the refused rows, as the loads always did.
class TransaccionCarga : public IConexion {
public:
    enum class Modo { Transaccion, PorSentencia };

    // tabla: the table the messages name ("NCM", "SUFIDOS").
    TransaccionCarga(IConexion& conexion, Modo modo, QString tabla);
    ~TransaccionCarga() override;
    TransaccionCarga(const TransaccionCarga&) = delete;
    TransaccionCarga& operator=(const TransaccionCarga&) = delete;

    // Takes the write lock. A lock held by another process past the engine's
    // wait, or any other failure, raises CargaInterrumpida before any change.
    void Iniciar();
    // Commits; a failed commit is rolled back and raises CargaInterrumpida.
    void Confirmar();
    // Rolls back what is still open; never raises.
    void Revertir() noexcept;
    bool Abierta() const { return m_abierta; }
    bool PorSentencia() const { return m_modo == Modo::PorSentencia; }

    // Runs a statement that empties the table: when it fails the load cannot
    // go on (new rows would land on top of the old ones), so the failure raises
    // CargaInterrumpida, after the rollback.
    void Vaciar(const QString& sql);

    // A failure because another process held the database past the engine's
    // wait (dbpatch says so the same way).
    static bool EsBloqueo(const ErrorSistema& error);
    // "La base de datos principal está bloqueada por otro proceso", how every
    // message about such a failure begins.
    static QString Bloqueada();
    // "(Error N: the engine's text)".
    static QString Detalle(const ErrorSistema& error);
    // What a failure of the database itself says of it, in Spanish ("el disco
    // o la base de datos están llenos"); empty for a failure of the statement
    // (a constraint, a missing object, a syntax error).
    static QString Causa(const ErrorSistema& error);

    // What the last sentence of a message says became of the table.
    QString Desenlace() const;
    // "La tabla X no se modificó."
    static QString SinCambios(const QString& tabla);

    void setSql(const QString& sql) override { m_conexion.setSql(sql); }
    QString Sql() const override { return m_conexion.Sql(); }
    void Ejecutar() override;
    bool crearrs(std::unique_ptr<IConjuntoRegistros>& rs) override;
    void InsertarFila(const QString& insercion, const QVector<QStringView>& valores) override;
    bool FilasEnUtf8() const override { return m_conexion.FilasEnUtf8(); }
    void InsertarFilaUtf8(const QString& insercion, const QVector<QByteArrayView>& valores,
                          bool sinNulos) override;
    IConexionAbierta& GetAssemblyConnection() override {
        return m_conexion.GetAssemblyConnection();
    }
    void AlEsperarBloqueo(std::function<bool()> seguir) override {
        m_conexion.AlEsperarBloqueo(std::move(seguir));
    }

    // A row the engine refused while the load went on (a failure the step
    // ignores); the load reports the count after it commits the rest.
    void RegistrarRechazo(int linea, const ErrorSistema& error);
    int Rechazadas() const { return int(m_rechazos.size()); }
    // Every refused line: its number and the engine's text, in order.
    struct Rechazo {
        int linea;
        QString texto;
    };
    const QVector<Rechazo>& Rechazos() const { return m_rechazos; }
    // "N de M líneas no se cargaron ..." with the first refused line and the
    // engine's text.
    QString InformeRechazos(int lineas) const;

private:
    // After a failed statement: returns when the load may go on under the
    // step's own regime, raises CargaInterrumpida otherwise.
    void TrasFallo(const ErrorSistema& error);

    IConexion& m_conexion;
    Modo m_modo;
    QString m_tabla;
    bool m_abierta = false;
    QVector<Rechazo> m_rechazos;
};
