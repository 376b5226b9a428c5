#pragma once

// Interfaces of the outside components. The programs include only these; the
// implementations live in the plugins of components/ and are created by
// identifier through CrearComponente (Fabrica.h).

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <QtPlugin>

#include <functional>
#include <memory>

class IComponente {
public:
    virtual ~IComponente() = default;
};

// A forward-only result set from crearrs.
class IConjuntoRegistros {
public:
    virtual ~IConjuntoRegistros() = default;
    virtual bool Fin() const = 0;                             // EOF
    virtual QVariant Valor(const QString& columna) const = 0; // null as an invalid QVariant
    virtual void Siguiente() = 0;                             // MoveNext
};

// The open connection behind a connection object (GetAssemblyConnection).
class IConexionAbierta {
public:
    virtual ~IConexionAbierta() = default;
    virtual void IniciarTransaccion() = 0;
    virtual void ConfirmarTransaccion() = 0;
    virtual void RevertirTransaccion() = 0;
    // True while a transaction begun by IniciarTransaccion is still open: the
    // engine may have ended it by itself after a failure (full disk, I/O
    // error, lock, out of memory).
    virtual bool EnTransaccion() const = 0;
    // Runs a statement text (every statement in it); raises ErrorSistema.
    virtual void EjecutarTexto(const QString& texto) = 0;
};

// The UTF-16 texts of a row's UTF-8 values, and views of them in order.
struct TextosDeFila {
    explicit TextosDeFila(const QVector<QByteArrayView>& valores) {
        textos.reserve(valores.size());
        for (QByteArrayView v : valores)
            textos << QString::fromUtf8(v);
        vistas.reserve(textos.size());
        for (const QString& t : std::as_const(textos))
            vistas << QStringView(t);
    }
    TextosDeFila(const TextosDeFila&) = delete;
    TextosDeFila& operator=(const TextosDeFila&) = delete;
    QVector<QString> textos;
    QVector<QStringView> vistas; // of textos
};

// The connection object of an entity (ConexionNCM).
class IConexion {
public:
    virtual ~IConexion() = default;
    virtual void setSql(const QString& sql) = 0;
    virtual QString Sql() const = 0;
    // Runs the current Sql; raises ErrorSistema when it fails.
    virtual void Ejecutar() = 0;
    // Runs the current Sql as a query: true and rs positioned on the first row
    // when there is one; false (rs untouched) otherwise.
    virtual bool crearrs(std::unique_ptr<IConjuntoRegistros>& rs) = 0;
    virtual IConexionAbierta& GetAssemblyConnection() = 0;

    // Inserts one row: the statement TextoDeFila(insercion, valores), that is
    // insercion ("insert into T (a,b) values (") followed by every value as a
    // text literal. An engine may run it without writing and reading that text
    // (its values bound to a prepared statement), with the same row and the
    // same errors. Raises ErrorSistema when it fails.
    virtual void InsertarFila(const QString& insercion, const QVector<QStringView>& valores) {
        setSql(TextoDeFila(insercion, valores));
        Ejecutar();
    }

    // True when InsertarFilaUtf8 takes the values as they are (an engine that
    // binds UTF-8 texts): a load then cuts its lines into UTF-8 and never
    // makes UTF-16 texts of them.
    virtual bool FilasEnUtf8() const { return false; }
    // InsertarFila with the values as UTF-8 texts: the same row and the same
    // errors. sinNulos: the caller knows that no value holds a NUL byte, so an
    // engine that binds them need not look for one.
    virtual void InsertarFilaUtf8(const QString& insercion, const QVector<QByteArrayView>& valores,
                                  bool sinNulos) {
        Q_UNUSED(sinNulos);
        const TextosDeFila textos(valores);
        InsertarFila(insercion, textos.vistas);
    }

    // The statement of InsertarFila: each value in apostrophes (every
    // apostrophe in it doubled), separated by commas, and the closing ")".
    static QString TextoDeFila(const QString& insercion, const QVector<QStringView>& valores) {
        qsizetype largo = insercion.size() + 1;
        for (QStringView v : valores)
            largo += v.size() + 3;
        QString texto;
        texto.reserve(largo);
        texto += insercion;
        for (int i = 0; i < valores.size(); ++i) {
            if (i > 0)
                texto += QLatin1Char(',');
            texto += QLatin1Char('\'');
            const QStringView v = valores.at(i);
            if (!v.contains(QLatin1Char('\''))) {
                texto += v;
            } else {
                for (QChar c : v) {
                    if (c == QLatin1Char('\''))
                        texto += c;
                    texto += c;
                }
            }
            texto += QLatin1Char('\'');
        }
        texto += QLatin1Char(')');
        return texto;
    }

    // While another process holds the database and the engine waits for it,
    // called between its tries: false gives the wait up (the statement then
    // fails as busy). Must not raise. An engine whose waits are not its own
    // (a server's lock timeout) ignores it. An empty function removes it.
    virtual void AlEsperarBloqueo(std::function<bool()> seguir) { Q_UNUSED(seguir); }

    // While a statement runs, asked every few milliseconds, possibly from
    // another thread: true stops the statement at once, and it fails as
    // interrupted (the engine may end the transaction with it). Must be cheap
    // and thread-safe and must not raise. An empty function removes it.
    virtual void AlPedirInterrupcion(std::function<bool()> pedida) { Q_UNUSED(pedida); }
};

class IBrokerCore : public IComponente {
public:
    virtual void setParametersPath(const QString& ruta) = 0;
    virtual void LoadParameters() = 0;
    virtual std::shared_ptr<IConexion> getDataConnectionByEntity(const QString& entidad) = 0;
    virtual QString getDataConnectionTag(const QString& entidad) = 0;
    // The date (dd/mm/yyyy) as a literal of the entity's dialect.
    virtual QString getDateFormatbyEntity(const QString& entidad, QString& fecha) = 0;
};

class ISistema : public IComponente {
public:
    virtual QString getDirectorioProgramFiles() = 0;
    virtual bool ExisteArchivo(const QString& ruta) = 0;
    // propietario: the owner window (a QWidget) or null. The dialog is the
    // window's (kSelectorArchivos): without a window, no one is asked and the
    // answer is empty.
    virtual QString ShowOpen(const QString& titulo, QObject* propietario, const QString& extension,
                             const QString& descripcion) = 0;
};

// The open-file dialog of ShowOpen belongs to the window, so that no component
// links widgets: the window puts on the application object a child of this
// name whose invokable method kElegirArchivo(QString titulo, QObject*
// propietario, QString extension, QString descripcion) shows the dialog and
// answers the chosen file, empty when cancelled.
inline constexpr char kSelectorArchivos[] = "SelectorArchivos";
inline constexpr char kElegirArchivo[] = "ElegirArchivo";

class IManejo : public IComponente {
public:
    virtual void Escribir(const QString& texto) = 0;
};

// Root object of every component plugin.
class IFabricaComponentes {
public:
    virtual ~IFabricaComponentes() = default;
    virtual IComponente* Crear(const QString& identificador) = 0;
};

#define IFabricaComponentes_iid "com.kelvane.componentes.IFabricaComponentes/1.0"
Q_DECLARE_INTERFACE(IFabricaComponentes, IFabricaComponentes_iid)
