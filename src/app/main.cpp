// tariffload: the main window, or with --consola the same run unattended.
// Only the window needs Qt Widgets: it is a module of its own (ModuloVentana),
// so that no console run loads them.
#include "Arranque.h"
#include "Consola.h"
#include "ModuloVentana.h"
#include "OpcionesTariffload.h"
#include "OperacionesConsola.h"
#include "Version.h"

#include "services/Fabrica.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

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
    // The usage text is long to build: only when it is shown.
    const int respuesta = Opciones::Atender(lectura, Version::NombrePrograma(),
                                            &OpcionesTariffload::Uso, Arranque::Titulo());
    if (respuesta >= 0)
        return respuesta;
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
    const bool consola = lectura.Tiene(QStringLiteral("--consola"));
    if (!consola) {
        const int sinPantalla = Opciones::AtenderSinPantalla(Version::NombrePrograma());
        if (sinPantalla >= 0)
            return sinPantalla;
        // The module reads the command line again for its own copy of the state.
        return ModuloVentana::Ejecutar(argc, argv, ModuloVentana::CarpetaPrograma(argv[0]));
    }
    // The command line is read once: what it sets goes down from here.
    const AjustesCarga ajustes = OpcionesTariffload::Aplicar(lectura);
    if (!operacion.isEmpty())
        return EjecutarOperacion(argc, argv, ajustes, operacion, lectura.Valores(operacion));
    return EjecutarConsola(argc, argv, ajustes);
}
