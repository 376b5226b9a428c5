// dbpatch: the pending scripts of its folder applied in one transaction, in its
// window or, with --consola, unattended.
#include "Actualizacion.h"
#include "Actualizador.h"
#include "OpcionesDbpatch.h"
#include "ScriptsPendientes.h"
#include "VistaConsola.h"

#include "services/ArchivoBroker.h"
#include "services/Fabrica.h"
#include "services/PantallaConsola.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

// The command line without the program, as the window shows it.
QString LineaDeComandos(const QStringList& argumentos) {
    QStringList partes;
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        const QString& a = argumentos.at(i);
        partes << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    }
    return partes.join(QLatin1Char(' '));
}

QString CarpetaScripts() {
    return CarpetaScripts(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

FabricaPlugins Fabrica() {
    return FabricaPlugins(
        FabricaPlugins::CarpetaComponentes(QCoreApplication::applicationDirPath()));
}

int EstadoFinal(int estado) {
    return Eventos::EstadoTerminado() >= 0 ? Eventos::EstadoTerminado() : estado;
}

// A console run takes the clipboard only when there is a desktop; a display
// that cannot be reached falls back to the offscreen platform instead of
// aborting the run.
std::unique_ptr<QCoreApplication> AplicacionDeConsola(int& argc, char** argv) {
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!wayland && qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : "xcb;offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

int EnConsola(int& argc, char** argv, Actualizacion::Modo modo) {
    const auto app = AplicacionDeConsola(argc, argv);
    PantallaConsola::InstalarInterrupcion();
    PantallaConsola pantalla(QStringLiteral("dbpatch"));
    VistaConsola vista(pantalla, isatty(STDOUT_FILENO) != 0);
    FabricaPlugins fabrica = Fabrica();
    Actualizacion actualizacion(fabrica, pantalla, vista, CarpetaScripts());
    int estado = 0;
    Eventos::Proteger(pantalla, [&] {
        if (!actualizacion.Arrancar(LineaDeComandos(QCoreApplication::arguments()), modo))
            return;
        if (modo == Actualizacion::Modo::Comprobar) {
            estado = actualizacion.Comprobar();
            return;
        }
        estado = actualizacion.Ejecutar();
        if (estado == EstadoSalida::Terminado)
            estado = pantalla.EstadoSalida();
    });
    const int final = EstadoFinal(estado);
    pantalla.AvisarInterrupcion(final, QStringLiteral("la ejecución se revirtió."));
    return final;
}

int EnVentana(int& argc, char** argv, Actualizacion::Modo modo) {
    QApplication app(argc, argv);
    // A window stopped by its service manager or by Ctrl-C in its terminal
    // rolls the run back and ends with the signal's status, as the console.
    PantallaEventos::InstalarInterrupcion();
    FabricaPlugins fabrica = Fabrica();
    Actualizador ventana(fabrica, CarpetaScripts());
    QObject::connect(&ventana, &Actualizador::Terminado,
                     [](int estado) { Eventos::Terminar(estado); });
    bool seguir = false;
    const bool normal = Eventos::Proteger(ventana, [&] {
        seguir = ventana.Arrancar(LineaDeComandos(QCoreApplication::arguments()), modo);
    });
    if (!normal || !seguir)
        return EstadoFinal(0);
    ventana.show();
    if (modo == Actualizacion::Modo::Comprobar)
        QTimer::singleShot(0, &ventana, &Actualizador::Comprobar);
    return EstadoFinal(app.exec());
}

} // namespace

int main(int argc, char** argv) {
    // Answered before any application, window or database exists.
    const Opciones::Lectura lectura =
        Opciones::Leer(OpcionesDbpatch::Tabla(), Opciones::Argumentos(argc, argv));
    const int respuesta = Opciones::Atender(lectura, QStringLiteral("dbpatch"),
                                            OpcionesDbpatch::Uso(), OpcionesDbpatch::Version());
    if (respuesta >= 0)
        return respuesta;
    ArchivoBroker::Indicar(lectura.Valores(QStringLiteral("--broker")).value(0));
    const Actualizacion::Modo modo = lectura.Tiene(QStringLiteral("--comprobar"))
                                         ? Actualizacion::Modo::Comprobar
                                         : Actualizacion::Modo::Ejecutar;
    if (lectura.Tiene(QStringLiteral("--consola")))
        return EnConsola(argc, argv, modo);
    const int sinPantalla = Opciones::AtenderSinPantalla(QStringLiteral("dbpatch"));
    if (sinPantalla >= 0)
        return sinPantalla;
    return EnVentana(argc, argv, modo);
}
