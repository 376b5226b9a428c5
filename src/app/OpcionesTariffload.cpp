#include "OpcionesTariffload.h"

#include "OperacionesConsola.h"
#include "Version.h"

namespace OpcionesTariffload {

QVector<Opciones::Opcion> Tabla() {
    QVector<Opciones::Opcion> tabla{
        {QStringLiteral("--consola"),
         {},
         QStringLiteral("sin ventana: pasos y avance en la salida estándar, mensajes en la de "
                        "errores")},
        {QStringLiteral("--por-sentencia"),
         {},
         QStringLiteral("cada sentencia de las cargas se confirma sola, sin una transacción por "
                        "carga (quien lea NCM o SUFIDOS durante la carga las ve a medio llenar)")},
        // Found anywhere in the command line text, not as an option word.
        {QStringLiteral("-NcmMode=1"),
         {},
         QStringLiteral("datosP/ncm.txt, datosP/sufidos.txt y el catálogo filesP")},
    };
    return tabla + OperacionesConsola::Tabla() + Opciones::Comunes();
}

QString Uso() {
    return Opciones::Uso(
        Version::NombrePrograma(),
        QStringLiteral(
            "Reconstruye las tablas NCM y SUFIDOS de la base principal a partir del archivo\n"
            "de nomenclatura (datos/ncm.txt) y del de sufijos (datos/sufijos.txt) de la\n"
            "carpeta del programa; registra la fecha en CONTROL_FECHA y completa NCM con las\n"
            "posiciones especiales de las tablas de códigos."),
        Tabla(),
        QStringLiteral(
            "Estados de salida:\n"
            "  0    terminó sin mostrar un mensaje de error\n"
            "  2    terminó, pero mostró un mensaje de error; o la línea de órdenes no es\n"
            "       válida\n"
            "  1    terminó por un error no controlado (el informe va a la salida de\n"
            "       errores)\n"
            "  130  interrumpido (Ctrl-C)\n"
            "  143  terminado por SIGTERM, como Ctrl-C\n"
            "\n"
            "Archivo del broker: $ProgramFiles/Kelvane/LinkBrokerSetup.ini (sin la variable\n"
            "ProgramFiles, /opt/Kelvane/LinkBrokerSetup.ini); si no existe, la carpeta del\n"
            "ajuste UBICACION del usuario (VORSIK, DEFAULT), terminada en separador, seguida\n"
            "de LinkBrokerSetup.ini."));
}

} // namespace OpcionesTariffload
