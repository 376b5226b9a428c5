/*
 * Answers start-up's component calls from settable fields and logs those calls, so a test can
 * check their order or make one fail. The factory logs each request and then picks a component by
 * its identifier. Each component keeps a reference to the factory's log, which puts creations and
 * later calls in one list. Logging comes before answering, so a call told to fail throws before it
 * returns anything.
 */
#include "ComponentesGrabadores.h"

namespace {

class SistemaGrabador : public ISistema {
public:
    explicit SistemaGrabador(RegistroComponentes& r) : m_r(r) {}
    QString getDirectorioProgramFiles() override {
        m_r.Anotar(QStringLiteral("getDirectorioProgramFiles"));
        return m_r.programFiles;
    }
    bool ExisteArchivo(const QString& ruta) override {
        m_r.Anotar(QStringLiteral("ExisteArchivo:") + ruta);
        // The list counts only while existeArchivo is false; its default of true answers yes for
        // any path.
        return m_r.existeArchivo || m_r.existentes.contains(ruta);
    }
    QString ShowOpen(const QString& titulo, QObject* propietario, const QString& extension,
                     const QString& descripcion) override {
        m_r.Anotar(QStringLiteral("ShowOpen:%1|%2|%3").arg(titulo, extension, descripcion));
        m_r.ultimoPropietario = propietario;
        return m_r.respuestaAbrir;
    }

private:
    // Owned by the factory, so no component may be called after its factory is gone.
    RegistroComponentes& m_r;
};

class ManejoGrabador : public IManejo {
public:
    explicit ManejoGrabador(RegistroComponentes& r) : m_r(r) {}
    void Escribir(const QString& texto) override {
        m_r.Anotar(QStringLiteral("Escribir:") + texto);
    }

private:
    RegistroComponentes& m_r;
};

class BrokerGrabador : public IBrokerCore {
public:
    explicit BrokerGrabador(RegistroComponentes& r) : m_r(r) {}
    void setParametersPath(const QString& ruta) override {
        m_r.Anotar(QStringLiteral("setParametersPath:") + ruta);
    }
    void LoadParameters() override { m_r.Anotar(QStringLiteral("LoadParameters")); }
    std::shared_ptr<IConexion> getDataConnectionByEntity(const QString& entidad) override {
        m_r.Anotar(QStringLiteral("getDataConnectionByEntity:") + entidad);
        return m_r.conexion;
    }
    QString getDataConnectionTag(const QString& entidad) override {
        m_r.Anotar(QStringLiteral("getDataConnectionTag:") + entidad);
        return m_r.tipo;
    }
    // Unlike the other calls, this one leaves no log entry, so fallarEn cannot make it fail.
    QString getDateFormatbyEntity(const QString&, QString& fecha) override {
        return QStringLiteral("'%1'").arg(fecha);
    }

private:
    RegistroComponentes& m_r;
};

} // namespace

void RegistroComponentes::Anotar(const QString& llamada) {
    // Logged before the check, so a failing call is still the last entry of the list.
    llamadas << llamada;
    // startsWith is true for an empty text, so without the first test every logged call would
    // fail.
    if (!fallarEn.isEmpty() && llamada.startsWith(fallarEn))
        throw ErrorSistema(numeroFallo, descripcionFallo, QStringLiteral("grabador"));
}

std::shared_ptr<IComponente> FabricaGrabadora::CrearObjeto(const QString& identificador) {
    registro.Anotar(QStringLiteral("crear:") + identificador);
    if (identificador == QLatin1String("Arcaz.CLSISTEMA"))
        return std::make_shared<SistemaGrabador>(registro);
    if (identificador == QLatin1String("Arcaz.clManejo"))
        return std::make_shared<ManejoGrabador>(registro);
    if (identificador == QLatin1String("LinkBroker.BrokerCore"))
        return std::make_shared<BrokerGrabador>(registro);
    throw ErrorSistema(NumeroError::NoSePuedeCrearObjeto,
                       QStringLiteral("No se puede crear el componente ") + identificador);
}
