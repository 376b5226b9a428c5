#pragma once

#include "services/Componentes.h"
#include "services/ErrorSistema.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The connection object of an entity over ODBC (SQL Server through FreeTDS or
// Microsoft's driver; any driver the driver manager knows). Also the open
// connection that GetAssemblyConnection hands out.
//
// A driver that cannot run several statements in one text gets them one by
// one; SQL Server drivers always get whole batches. With SQLite behind the
// driver, texts are adapted as the embedded engine adapts them and the
// functions LEFT, RIGHT, LEN and GETDATE come from the program's extension.
class ConexionOdbc : public IConexion, public IConexionAbierta {
public:
    // cadena: the connection string without the password; clave: the password
    // (empty for none), added as PWD and never shown in a message.
    // Raises ErrorSistema when the connection cannot be made.
    ConexionOdbc(const QString& cadena, const QString& clave);
    ~ConexionOdbc() override;
    ConexionOdbc(const ConexionOdbc&) = delete;
    ConexionOdbc& operator=(const ConexionOdbc&) = delete;

    void setSql(const QString& sql) override { m_sql = sql; }
    QString Sql() const override { return m_sql; }
    void Ejecutar() override { EjecutarTexto(m_sql); }
    bool crearrs(std::unique_ptr<IConjuntoRegistros>& rs) override;
    IConexionAbierta& GetAssemblyConnection() override { return *this; }
    // A driver that takes one statement at a time gets the insertion prepared
    // once and each row's values bound to it as texts; a SQL Server driver gets
    // the statement's text, as every other statement. The insertion is
    // prepared behind a WITH clause that nothing uses (see PrepararFila); a row
    // it refuses goes again through the insertion as written, whose outcome
    // is the row's.
    void InsertarFila(const QString& insercion, const QVector<QStringView>& valores) override;
    // A driver that takes one statement at a time and its values as UTF-8
    // texts (the locale's character set, which the connection makes UTF-8)
    // gets them as the loads cut them.
    bool FilasEnUtf8() const override;
    void InsertarFilaUtf8(const QString& insercion, const QVector<QByteArrayView>& valores,
                          bool sinNulos) override;

    void IniciarTransaccion() override;
    void ConfirmarTransaccion() override;
    void RevertirTransaccion() override;
    bool EnTransaccion() const override;
    void EjecutarTexto(const QString& texto) override;
    // A thread of its own cancels the statement under way (SQLCancel) when
    // asked to. Under unixODBC the driver's Threading level must be below 3,
    // or the cancel waits for the statement it would stop.
    void AlPedirInterrupcion(std::function<bool()> pedida) override;

    class Vigia;

private:
    // Whether a text of several statements may go to the driver as it is.
    enum class Lotes { Si, No, PorSaber };

    void Conectar(const QString& cadena, const QString& clave);
    void Abrir(const QString& cadena);
    void ConocerMotor();
    QString Informacion(unsigned short tipo) const;
    QString Adaptar(const QString& texto) const;
    // Runs a text on a statement of its own and drains its results. preparar:
    // prepare it first, and answer false, with nothing run, when the driver
    // refuses it there.
    bool EjecutarUna(const QString& texto, bool preparar = false);
    void Liberar();
    // The prepared insertion of InsertarFila for its form; false when the
    // driver refuses to prepare it.
    bool PrepararFila(const QString& insercion, int parametros);
    // A statement of its own for texto, prepared; null when the driver refuses it.
    void* Preparar(const QString& texto);
    // Whether a value bound as SQL_C_CHAR reaches the driver as UTF-8: "ñ€"
    // bound so comes back the same, read as UTF-16. Asked once, outside a
    // transaction (false until then); a driver that cannot answer (a query
    // without FROM) gets UTF-16 values.
    bool TomaUtf8() const;
    // Binds parameter i of a statement of the row to its buffer.
    bool Ligar(void* sentencia, int i);
    // The buffer of value i with room for bytes, a larger one bound in its
    // place when needed; null when the driver cannot bind.
    char* Lugar(int i, size_t bytes);
    // Copies a row into the buffers; false when the driver cannot bind.
    bool CopiarFila(const QVector<QStringView>& valores);
    bool CopiarFila(const QVector<QByteArrayView>& valores);
    // Runs the row copied into the buffers; raises the row's error.
    void EjecutarFila();
    // The insertion's rows go as text from now on.
    void SinLigar(const QString& insercion, int parametros);
    // The insertion as written, prepared and bound, for a row the prefixed
    // one refused; false when the driver refuses it.
    bool PrepararSimple();
    void SoltarFila();
    void Terminar(bool confirmar);
    // SQL Server's @@TRANCOUNT, asked on a statement of its own; -1 when the
    // question itself fails.
    int TransaccionesDelServidor() const;
    // After a statement that succeeded inside a transaction: notes whether the
    // server has opened it yet.
    void VerApertura();
    bool Autocommit() const;
    // After a failed statement, with SQLite behind the driver and autocommit
    // off: whether the engine has ended the transaction by itself (a full
    // disk, an I/O error, a lock, a RAISE(ROLLBACK)), which the driver still
    // believes open. Asked by beginning one, refused while the engine holds
    // one; begun, it stays open and holds whatever is sent until the
    // transaction is ended or asked for, so that none of it stays.
    bool VerPerdida() const;
    [[noreturn]] void Fallar(short tipo, void* manejador, const QString& contexto) const;

    void* m_entorno = nullptr;
    void* m_conexion = nullptr;
    // The passwords (from the environment or written in the string), masked
    // in every error text.
    QStringList m_claves;
    QString m_sql;
    // The insertion last handed to InsertarFila, its values' count and its
    // prepared statement (none when the driver refused it), with the buffers
    // its parameters stay bound to: a row is copied into them, and a value
    // longer than its buffer binds a larger one. Behind the prefix, the
    // insertion as written is prepared too at the first row refused, bound to
    // the same buffers.
    struct Fila {
        QString insercion;
        int parametros = -1;
        QString simple; // the text of the insertion as written, adapted
        void* sentencia = nullptr;
        bool conPrefijo = false;
        void* sinPrefijo = nullptr;
        bool utf8 = false; // the values bound as UTF-8, else as UTF-16
        std::vector<std::vector<char>> valores;
        std::vector<qint64> largos; // the drivers' SQLLEN
    } m_fila;
    enum class Utf8 { Si, No, PorSaber };
    mutable Utf8 m_utf8 = Utf8::PorSaber;
    // False once the driver has refused to run a row behind the prefix that it
    // ran as written: its insertions go as written from then on.
    bool m_prefijo = true;
    Lotes m_lotes = Lotes::PorSaber;
    bool m_sqlite = false;
    bool m_sqlServer = false;
    // With autocommit off SQL Server opens the transaction only at the first
    // statement that touches data (not at SET, PRINT, SELECT 1): until it has
    // been seen open, a count of 0 says nothing about a rollback. A server that
    // cannot be asked is not asked again in the same transaction.
    enum class Apertura { PorVer, Vista, SinRespuesta };
    mutable Apertura m_apertura = Apertura::PorVer;
    // SQLite was found without the transaction (see VerPerdida), after the
    // failure kept here.
    mutable bool m_perdida = false;
    mutable std::optional<ErrorSistema> m_causaPerdida;
    std::unique_ptr<Vigia> m_vigia; // while an interruption may be asked for
};
