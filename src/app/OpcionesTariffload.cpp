/*
 * Declares the command line options and turns a parsed line into settings for the loads. One table
 * feeds both the parser and the usage text, so an option added there is recognised and listed
 * together. A rejected count is checked in one function, which returns the complaint as text, and
 * converted in another, which reports nothing. The step that starts a run also passes the broker's
 * file on, outside the returned settings.
 */
#include "OpcionesTariffload.h"

#include "OperacionesConsola.h"
#include "Version.h"

#include "services/ArchivoBroker.h"
#include "services/BaseLocal.h"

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
        {QStringLiteral("--broker"),
         {QStringLiteral("FILE")},
         QStringLiteral("lee el archivo del broker FILE, no lo busca")},
        {QStringLiteral("--max-rechazos"),
         {QStringLiteral("N")},
         QStringLiteral("más de N líneas rechazadas por la base de datos deshacen la carga de "
                        "SUFIDOS (sin la opción se confirma el resto; si no se carga ninguna "
                        "línea, se deshace igual)")},
        // Found anywhere in the command line text, not as an option word.
        {QStringLiteral("-NcmMode=1"),
         {},
         QStringLiteral("datosP/ncm.txt, datosP/sufidos.txt y el catálogo filesP")},
    };
    // The order here is the order handed to the usage text: the loads' options, the single
    // operations, then the common ones.
    return tabla + OperacionesConsola::Tabla() + Opciones::Comunes();
}

// An absent option is no error. "0" and "12" pass; "-1", "abc", "2.5" and "3000000000", too large
// for an int, get the message.
QString Revisar(const Opciones::Lectura& lectura) {
    const QString nombre = QStringLiteral("--max-rechazos");
    if (!lectura.Tiene(nombre))
        return QString();
    const QString valor = lectura.Valores(nombre).value(0);
    bool numero = false;
    const int n = valor.toInt(&numero);
    if (numero && n >= 0)
        return QString();
    // Both arguments go in one call, so a typed value that itself holds "%1" is printed as it is.
    return QStringLiteral("%1 necesita un número entero desde 0, no «%2»").arg(nombre, valor);
}

// Bad values raise no complaint here, so a caller that wants them refused must call Revisar as
// well.
AjustesCarga Ajustes(const Opciones::Lectura& lectura) {
    AjustesCarga ajustes;
    ajustes.NcmMode = lectura.Texto().contains(QLatin1String("-NcmMode=1"), Qt::CaseSensitive);
    if (lectura.Tiene(QStringLiteral("--por-sentencia")))
        ajustes.modo = TransaccionCarga::Modo::PorSentencia;
    bool numero = false;
    const int n = lectura.Valores(QStringLiteral("--max-rechazos")).value(0).toInt(&numero);
    // 0 is a real limit, where one rejected line is already too many, so -1 marks "no limit
    // given". An absent option reads as an empty text, fails the conversion and also gives -1.
    ajustes.maxRechazos = numero && n >= 0 ? n : -1;
    return ajustes;
}

AjustesCarga Ajustes(const QString& lineaComandos) {
    // Words are cut at spaces only: repeated spaces add no empty word, and quotes do not hold a
    // path with spaces together.
    return Ajustes(
        Opciones::Leer(Tabla(), lineaComandos.split(QLatin1Char(' '), Qt::SkipEmptyParts)));
}

AjustesCarga Aplicar(const Opciones::Lectura& lectura) {
    // Called without --broker too, then with an empty text.
    ArchivoBroker::Indicar(lectura.Valores(QStringLiteral("--broker")).value(0));
    return Ajustes(lectura);
}

// The exit statuses are fixed text, to be kept in step by hand with the code that returns them.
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
            "  3    la base de datos principal estaba ocupada (un bloqueo de otro proceso\n"
            "       más allá de la espera) o fuera de alcance (falta su archivo o su\n"
            "       carpeta, error de E/S, el servidor no respondió): no se cambió nada;\n"
            "       conviene reintentar más tarde (un archivo que no es una base de\n"
            "       datos, dañado o de solo lectura da 1)\n"
            "  130  interrumpido (Ctrl-C)\n"
            "  143  terminado por SIGTERM, como Ctrl-C\n"
            "\n") +
            ArchivoBroker::TextoAyuda() + QStringLiteral("\n\n") + BaseLocal::TextoAyuda());
}

} // namespace OpcionesTariffload
