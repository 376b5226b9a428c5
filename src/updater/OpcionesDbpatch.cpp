/*
 * Builds the texts with which dbpatch describes its own command line. The option table is the
 * base: the usage text takes it in whole, between a description of what a run does and the list of
 * exit statuses, and ends with the broker help and the scripts folder. The version line stands
 * apart and comes from two build macros. Nothing here keeps state, so the functions can be called
 * in whatever order.
 */
#include "OpcionesDbpatch.h"

#include "ScriptsPendientes.h"

#include "services/ArchivoBroker.h"
#include "services/Estado.h"

namespace OpcionesDbpatch {

// An option is its spelling, the names of its arguments and its help text. An empty list means it
// takes none; --broker takes one, FILE.
QVector<Opciones::Opcion> Tabla() {
    QVector<Opciones::Opcion> tabla{
        {QStringLiteral("--consola"),
         {},
         QStringLiteral("sin ventana ni espera; scripts en la salida estándar, mensajes en la de "
                        "errores")},
        {QStringLiteral("--comprobar"),
         {},
         QStringLiteral("no ejecuta nada: lista cada script pendiente con sus lotes y todo lo que "
                        "rehusaría o haría fallar la ejecución, sin conectarse a la base de "
                        "datos (0: la ejecución empezaría; 1: no)")},
        {QStringLiteral("--broker"),
         {QStringLiteral("FILE")},
         QStringLiteral("lee el archivo del broker FILE, no lo busca")},
    };
    // The common options go after dbpatch's own, and the usage text receives them in that order.
    return tabla + Opciones::Comunes();
}

// The statuses are written out by hand, so a change of exit status elsewhere has to be repeated
// here. 130 and 143 are 128 plus the signal number, 2 for SIGINT and 15 for SIGTERM. The final arg
// applies to the last literal alone, so a percent sign in the broker help stays as it is.
QString Uso() {
    return Opciones::Uso(
        QStringLiteral("dbpatch"),
        QStringLiteral(
            "Aplica a la base principal los scripts *.sql de la carpeta del programa, en\n"
            "orden de nombre, cortados en lotes en las líneas GO y todos en una transacción:\n"
            "al primer lote que falla lo revierte todo y dice qué script y qué lote\n"
            "fallaron. Un script con sus propias sentencias de transacción (COMMIT,\n"
            "ROLLBACK, BEGIN, ...) hace rehusar la ejecución entera, igual que un texto\n"
            "después de la última línea GO, que no se ejecutaría. En una base Access no\n"
            "hace nada."),
        Tabla(),
        QStringLiteral(
            "Estados de salida:\n"
            "  0    se confirmaron todos los scripts (o la base es Access)\n"
            "  1    la ejecución se revirtió o se rehusó, o terminó por un error no\n"
            "       controlado\n"
            "  2    la línea de órdenes no es válida\n"
            "  3    la base de datos principal estaba bloqueada por otro proceso o fuera\n"
            "       de alcance (falta su archivo o su carpeta, error de E/S): no se cambió\n"
            "       nada; vuelva a intentarlo más tarde (un archivo que no es una base de\n"
            "       datos, dañado o de solo lectura da 1)\n"
            "  130  interrumpido (Ctrl-C); la ejecución se revirtió\n"
            "  143  terminado por SIGTERM, como Ctrl-C\n"
            "\n") +
            ArchivoBroker::TextoAyuda() +
            QStringLiteral("\n\nCarpeta de los scripts: %1.")
                .arg(Estado::Carpeta().isEmpty() ? QStringLiteral("la del programa")
                                                 : CarpetaScripts(QString())));
}

QString Version() {
    // Both macros must expand to string literals, as QStringLiteral needs one. Passing the two
    // values in one arg call keeps a %1 inside the first from being replaced by the second.
    return QStringLiteral("dbpatch v.%1 - %2")
        .arg(QStringLiteral(VERSION_DBPATCH), QStringLiteral(COMENTARIO_VERSION));
}

} // namespace OpcionesDbpatch
