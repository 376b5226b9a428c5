// tariffload: the main window, or with --consola the same run unattended.
#include "Arranque.h"
#include "Consola.h"
#include "FrmPrincipal.h"
#include "OpcionesTariffload.h"
#include "OperacionesConsola.h"
#include "Version.h"

#include "services/ArchivoBroker.h"
#include "services/Fabrica.h"
#include "services/Global.h"
#include "services/PantallaEventos.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

namespace {

int EjecutarVentana(int argc, char** argv, const AjustesCarga& ajustes) {
    QApplication app(argc, argv);
    const QString carpeta = Arranque::CarpetaEjecutable();
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta));
    Global global;
    FrmPrincipal ventana(global);
    if (!ventana.Form_Load(fabrica, ajustes, carpeta))
        return Eventos::EstadoTerminado();
    ventana.Mostrar();
    const int estado = app.exec();
    return Eventos::EstadoTerminado() >= 0 ? Eventos::EstadoTerminado() : estado;
}

int EjecutarConsola(int argc, char** argv, const AjustesCarga& ajustes) {
    QCoreApplication app(argc, argv);
    const QString carpeta = Arranque::CarpetaEjecutable();
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta));
    return Consola::Ejecutar(fabrica, ajustes, carpeta);
}

int EjecutarOperacion(int argc, char** argv, const AjustesCarga& ajustes, const QString& operacion,
                      const QStringList& valores) {
    QCoreApplication app(argc, argv);
    const QString carpeta = Arranque::CarpetaEjecutable();
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta));
    return OperacionesConsola::Ejecutar(fabrica, ajustes, carpeta, operacion, valores);
}

} // namespace

int main(int argc, char** argv) {
    // Answered before any application, window or database exists.
    const Opciones::Lectura lectura =
        Opciones::Leer(OpcionesTariffload::Tabla(), Opciones::Argumentos(argc, argv));
    const int respuesta = Opciones::Atender(lectura, Version::NombrePrograma(),
                                            OpcionesTariffload::Uso(), Arranque::Titulo());
    if (respuesta >= 0)
        return respuesta;
    ArchivoBroker::Indicar(lectura.Valores(QStringLiteral("--broker")).value(0));
    QString error;
    const QString operacion = OperacionesConsola::Pedida(lectura, error);
    if (error.isEmpty())
        error = OpcionesTariffload::Revisar(lectura);
    if (!error.isEmpty()) {
        const QByteArray texto =
            QStringLiteral("%1: %2\n\n%3")
                .arg(Version::NombrePrograma(), error, OpcionesTariffload::Uso())
                .toLocal8Bit();
        std::fwrite(texto.constData(), 1, size_t(texto.size()), stderr);
        return 2;
    }
    // The command line is read once: what it sets goes down from here.
    const AjustesCarga ajustes = OpcionesTariffload::Ajustes(lectura);
    if (!operacion.isEmpty())
        return EjecutarOperacion(argc, argv, ajustes, operacion, lectura.Valores(operacion));
    if (lectura.Tiene(QStringLiteral("--consola")))
        return EjecutarConsola(argc, argv, ajustes);
    const int sinPantalla = Opciones::AtenderSinPantalla(Version::NombrePrograma());
    if (sinPantalla >= 0)
        return sinPantalla;
    return EjecutarVentana(argc, argv, ajustes);
}
