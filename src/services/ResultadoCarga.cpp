/*
 * Turns the recorded loads of a run into the texts shown at its end and into its exit status.
 * Nothing here changes a load: each method walks the list in order and computes its answer afresh,
 * so a call made before the run ends tells only what is recorded so far. The two helpers word the
 * counts and the outcome for the summary, and the notice of an interruption builds on the list of
 * committed tables.
 */
#include "services/ResultadoCarga.h"

#include "services/EstadoSalida.h"

namespace {

// Only exactly 1 takes the singular: 0 gives "0 filas confirmadas".
QString Contar(qint64 n, const char* singular, const char* plural) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? singular : plural));
}

QString Estado(const ResultadoCarga& c) {
    using D = ResultadoCarga::Desenlace;
    const QString filas = Contar(c.filas, "fila confirmada", "filas confirmadas");
    switch (c.desenlace) {
    case D::Confirmada:
        return filas;
    case D::Revertida:
        return filas + QStringLiteral(" (la carga se deshizo)");
    case D::SinEmpezar:
        return filas + QStringLiteral(" (la carga no empezó)");
    case D::Parcial:
        return filas + QStringLiteral(" (la carga terminó antes de tiempo)");
    case D::BaseNoDisponible:
        return filas +
               QStringLiteral(" (la base de datos principal estaba ocupada o no respondió)");
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new outcome is not handled.
    return filas;
}

} // namespace

QStringList ResultadoProceso::Resumen() const {
    QStringList lineas;
    for (const ResultadoCarga& c : cargas) {
        // The four texts are replaced in one pass, which leaves %5 for the seconds, shown with one
        // decimal: 12.34 gives "12.3 s".
        QString linea = QStringLiteral("%1: %2, %3, %4, %5 s")
                            .arg(c.tabla, Estado(c),
                                 Contar(c.rechazadas, "línea rechazada", "líneas rechazadas"),
                                 Contar(c.sinLeer, "línea sin leer", "líneas sin leer"))
                            .arg(c.segundos, 0, 'f', 1);
        if (!c.archivoRechazos.isEmpty())
            linea += QStringLiteral("; rechazos en ") + c.archivoRechazos;
        lineas << linea;
    }
    return lineas;
}

QString ResultadoProceso::Aviso() const {
    qint64 rechazadas = 0;
    qint64 sinLeer = 0;
    for (const ResultadoCarga& c : cargas) {
        rechazadas += c.rechazadas;
        sinLeer += c.sinLeer;
    }
    // With 2 and 1 lines refused in two loads and 4 unread, the parts join as "3 líneas rechazadas
    // y 4 líneas sin leer".
    QStringList partes;
    if (rechazadas > 0)
        partes << Contar(rechazadas, "línea rechazada", "líneas rechazadas");
    if (sinLeer > 0)
        partes << Contar(sinLeer, "línea sin leer", "líneas sin leer");
    if (partes.isEmpty())
        return QString();
    return QStringLiteral("No se cargó todo: %1 (ver los detalles).")
        .arg(partes.join(QStringLiteral(" y ")));
}

// An unavailable database outranks everything, even an error message already shown or an earlier
// load that failed.
int ResultadoProceso::EstadoSalida(bool huboMensajeDeError) const {
    bool noConfirmada = false;
    for (const ResultadoCarga& c : cargas) {
        // A later run may find the database free; it then tells any other fault.
        if (c.desenlace == ResultadoCarga::Desenlace::BaseNoDisponible)
            return ::EstadoSalida::BaseNoDisponible;
        // Refused lines count against a committed load too; unread lines alone leave the status as
        // it is.
        if (c.desenlace != ResultadoCarga::Desenlace::Confirmada || c.rechazadas > 0)
            noConfirmada = true;
    }
    return huboMensajeDeError || noConfirmada ? ::EstadoSalida::ErrorInformado
                                              : ::EstadoSalida::Terminado;
}

QStringList ResultadoProceso::Confirmadas() const {
    QStringList tablas;
    for (const ResultadoCarga& carga : cargas)
        if (carga.desenlace == ResultadoCarga::Desenlace::Confirmada)
            tablas << carga.tabla;
    return tablas;
}

QString ResultadoProceso::DetalleInterrupcion(bool alFinal, bool porSentencia) const {
    const QStringList confirmadas = Confirmadas();
    // With no committed table this holds just "las tablas ", so both uses below check for an empty
    // list first.
    const QString tablas =
        confirmadas.size() == 1
            ? QStringLiteral("la tabla ") + confirmadas.value(0)
            : QStringLiteral("las tablas ") + confirmadas.join(QStringLiteral(" y "));
    if (alFinal)
        return QStringLiteral("llegó tarde; las cargas terminaron") +
               (confirmadas.isEmpty() ? QString()
                                      : QStringLiteral(" y se confirmaron en ") + tablas) +
               QLatin1Char('.');
    QString detalle = porSentencia ? QStringLiteral("la carga en curso quedó a medias: con "
                                                    "--por-sentencia lo que ya envió se queda")
                                   : QStringLiteral("la carga en curso se revirtió");
    if (!confirmadas.isEmpty())
        detalle += QStringLiteral("; antes se había confirmado ") + tablas;
    return detalle + QLatin1Char('.');
}
