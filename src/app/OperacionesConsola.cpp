#include "OperacionesConsola.h"

#include "Arranque.h"
#include "Consola.h"
#include "Version.h"

#include "changes/ArchivoCambios.h"
#include "services/BaseLocal.h"
#include "services/ClassFile.h"
#include "services/Global.h"
#include "services/PantallaConsola.h"
#include "services/Texto.h"
#include "structures/Clfile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace OperacionesConsola {

namespace {

const QString kOrdenar = QStringLiteral("--ordenar-sufijos");
const QString kCambiosNcm = QStringLiteral("--cambios-ncm");
const QString kCambiosSufijos = QStringLiteral("--cambios-sufijos");
const QString kCargarNcmLocal = QStringLiteral("--cargar-ncm-local");

// The folder the output goes to: the sorted file's name is glued to OUTDIR,
// so its folder is the one of OUTDIR followed by a name.
QString CarpetaDeSalida(const QString& operacion, const QString& salida) {
    if (operacion == kOrdenar)
        return QFileInfo(salida + QStringLiteral("x")).absolutePath();
    return salida;
}

} // namespace

QVector<Opciones::Opcion> Tabla() {
    const QStringList valores = {QStringLiteral("FILE"), QStringLiteral("OUTDIR")};
    return {
        {kOrdenar, valores,
         QStringLiteral("con --consola: FILE ordenado por SIM y SUFIJO en OUTDIR + ddmmaaaa.txt")},
        {kCambiosNcm, valores,
         QStringLiteral("con --consola: cambios de FILE frente a la tabla local ncm, en "
                        "OUTDIR/cddmmaaaa.snt")},
        {kCambiosSufijos, valores,
         QStringLiteral("con --consola: cambios de FILE frente a la tabla local sufidos, en "
                        "OUTDIR/sddmmaaaa.snt")},
        {kCargarNcmLocal,
         {QStringLiteral("FILE")},
         QStringLiteral("con --consola: carga el archivo de nomenclatura FILE en la tabla local "
                        "ncm, con la que compara --cambios-ncm")},
    };
}

QString Pedida(const Opciones::Lectura& lectura, QString& error) {
    QStringList pedidas;
    for (const QString& nombre : {kOrdenar, kCambiosNcm, kCambiosSufijos, kCargarNcmLocal})
        if (lectura.Tiene(nombre))
            pedidas << nombre;
    if (pedidas.isEmpty())
        return QString();
    if (pedidas.size() > 1) {
        error = QStringLiteral("una sola operación por vez: ") + pedidas.join(QStringLiteral(", "));
        return QString();
    }
    if (!lectura.Tiene(QStringLiteral("--consola"))) {
        error = pedidas.first() + QStringLiteral(" va con --consola");
        return QString();
    }
    return pedidas.first();
}

int Ejecutar(FabricaObjetos& fabrica, const AjustesCarga& ajustes, const QString& carpetaPrograma,
             const QString& operacion, const QStringList& valores) {
    PantallaConsola pantalla(Version::NombrePrograma());
    Global global;
    Arranque::Campos campos;
    if (!Consola::Arrancar(pantalla, fabrica, global, ajustes, carpetaPrograma, campos))
        return Eventos::EstadoTerminado();

    // A refusal before the operation began: after Ctrl-C or SIGTERM its
    // message is not shown, and the status is the signal's, never 0.
    const auto rehusada = [&pantalla] {
        if (!PantallaConsola::InterrupcionPedida())
            return pantalla.EstadoSalida();
        const int estado = PantallaConsola::EstadoInterrupcion();
        pantalla.AvisarInterrupcion(
            estado, QStringLiteral("la operación no empezó; no se modificó nada."), true);
        return estado;
    };
    const QString entrada = valores.value(0);
    const QString salida = valores.value(1);
    // A missing output folder would only be found after the work table was
    // rebuilt: refuse it first. The input file is checked by each operation.
    const QString carpetaSalida = CarpetaDeSalida(operacion, salida);
    if (operacion != kCargarNcmLocal && (salida.isEmpty() || !QFileInfo(carpetaSalida).isDir())) {
        pantalla.Mensaje(QStringLiteral("No existe la carpeta de salida: %1").arg(salida),
                         Pantalla::Icono::Exclamacion, QString());
        return rehusada();
    }

    // Each operation writes the local database: one that cannot is refused
    // before it starts.
    if (!BaseLocal::Escribible(pantalla, global.CarpetaPrograma))
        return rehusada();

    const QDate fecha = QDate::currentDate();
    const bool ordenar = operacion == kOrdenar;
    const bool ncm = operacion == kCambiosNcm;
    const QString hecha = ordenar ? OrdenarSufijos::RutaSalida(salida, fecha)
                                  : Rutas::ConSeparador(salida) +
                                        ArchivoCambios::NombreArchivo(
                                            ncm ? QStringLiteral("c") : QStringLiteral("s"), fecha);
    ClassFile archivo(pantalla);
    QString sinRegistrar; // the change files' record left as it was
    const bool terminado = Eventos::Proteger(pantalla, [&] {
        if (ordenar) {
            Clfile herramienta(pantalla, global.CarpetaPrograma);
            if (OrdenarSufijos::Ejecutar(herramienta, pantalla, entrada, salida, fecha))
                pantalla.Informar(QStringLiteral("Archivo ordenado: ") + hecha);
            return;
        }
        if (operacion == kCargarNcmLocal) {
            Clfile herramienta(pantalla, global.CarpetaPrograma);
            if (NcmLocal::Cargar(herramienta, pantalla, entrada))
                pantalla.Informar(QStringLiteral("Tabla local ncm cargada desde ") + entrada);
            return;
        }
        ArchivoCambios cambios(global, pantalla, archivo);
        if (ncm)
            cambios.GenerarActualizacion(entrada, salida);
        else
            cambios.GenerarSufijos(entrada, salida);
        sinRegistrar = cambios.UltimoResumen().sinRegistrar;
        if (pantalla.EstadoSalida() == 0 && QFileInfo::exists(hecha)) {
            const ArchivoCambios::Resumen r = cambios.UltimoResumen();
            pantalla.Informar(QStringLiteral("Archivo de cambios: ") + hecha);
            pantalla.Informar(
                QStringLiteral("Registros nuevos: %1, eliminados: %2, modificados: %3")
                    .arg(r.nuevos)
                    .arg(r.eliminados)
                    .arg(r.modificados));
        }
    });
    if (!terminado) {
        // Ended at a yield: the earlier output file stays, and the sorting's
        // sufidos with it.
        const int estado = Eventos::EstadoTerminado();
        const QString detalle =
            operacion == kCargarNcmLocal
                ? QStringLiteral("la tabla local ncm no se modificó.")
                : QStringLiteral("no se escribió %1").arg(hecha) +
                      (ordenar ? QStringLiteral("; la tabla local sufidos no se modificó.")
                               : QStringLiteral("."));
        pantalla.AvisarInterrupcion(estado, detalle, true);
        return estado;
    }
    if (!PantallaConsola::InterrupcionPedida())
        return pantalla.EstadoSalida();
    // The signal came after the last yield: the operation went to its end, or
    // gave up waiting for another writer of the record (its message is not
    // shown after Ctrl-C).
    const int estado = PantallaConsola::EstadoInterrupcion();
    pantalla.AvisarInterrupcion(
        estado,
        sinRegistrar.isEmpty()
            ? QStringLiteral("llegó tarde; la operación terminó.")
            : QStringLiteral("se escribió %1, pero no su registro en %2, que sigue como estaba.")
                  .arg(hecha, sinRegistrar),
        true);
    return estado;
}

} // namespace OperacionesConsola
