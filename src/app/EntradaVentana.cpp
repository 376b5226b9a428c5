// The entry point of the window module (ModuloVentana), the only symbol main
// looks for in it.
#include "ModuloVentana.h"
#include "Ventana.h"

#include <QtGlobal>

#include <type_traits>

extern "C" Q_DECL_EXPORT int tariffload_ventana(int argc, char** argv) {
    return Ventana::Ejecutar(argc, argv);
}

static_assert(std::is_same_v<decltype(&tariffload_ventana), ModuloVentana::Entrada>);
