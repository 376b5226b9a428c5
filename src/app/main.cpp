// tariffload: the main window, or with --consola the same run unattended.
#include "Arranque.h"
#include "Consola.h"
#include "FrmPrincipal.h"

#include "services/Fabrica.h"
#include "services/Global.h"
#include "services/PantallaEventos.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstring>

namespace {

bool PideConsola(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--consola") == 0)
            return true;
    return false;
}

int EjecutarVentana(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString carpeta = Arranque::CarpetaEjecutable();
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta));
    Global global;
    FrmPrincipal ventana(global);
    if (!ventana.Form_Load(fabrica, Arranque::LineaComandos(app.arguments()), carpeta))
        return Eventos::EstadoTerminado();
    ventana.Mostrar();
    const int estado = app.exec();
    return Eventos::EstadoTerminado() >= 0 ? Eventos::EstadoTerminado() : estado;
}

int EjecutarConsola(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString carpeta = Arranque::CarpetaEjecutable();
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta));
    return Consola::Ejecutar(fabrica, Arranque::LineaComandos(app.arguments()), carpeta);
}

} // namespace

int main(int argc, char** argv) {
    return PideConsola(argc, argv) ? EjecutarConsola(argc, argv) : EjecutarVentana(argc, argv);
}
