#include "changes/ArchivoCambios.h"

#include "services/ArchivoEntrada.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/Global.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "structures/Estructuras.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

const QString kSalto = QStringLiteral("\r\n");

// Columns [001] to [075], as the inserts into aux name them.
QString ColumnasNcm() {
    QStringList columnas;
    for (int c = 1; c <= Estructuras::CamposLocalesNcm; ++c)
        columnas << QStringLiteral("[%1]").arg(c, 3, 10, QLatin1Char('0'));
    return columnas.join(QLatin1Char(','));
}

// A modified nomenclature record differs in one of [004] to [031].
QString DiferenciasNcm() {
    QStringList condiciones;
    for (int c = 4; c <= 31; ++c)
        condiciones << QStringLiteral("aux.[%1] <> ncm.[%1]").arg(c, 3, 10, QLatin1Char('0'));
    return condiciones.join(QStringLiteral(" or "));
}

// When the trimmed section is not empty: the trimmed text without its final
// CR LF.
QString SinSaltoFinal(const QString& seccion) {
    const QString recortada = Texto::Recortar(seccion);
    return recortada.isEmpty() ? seccion : recortada.chopped(2);
}

// Ends a run whose query failed or found nothing where a row must be: the
// session has reported the failure, or the text says what is missing.
struct Detenido {
    QString mensaje;
};

QString EnComillas(const QString& valor) {
    return QLatin1Char('\'') + valor + QLatin1Char('\'');
}

} // namespace

// What tells the nomenclature run from the suffix run.
struct ArchivoCambios::Variante {
    QString prefijo;
    QString tablaAuxiliar;
    int registro;
    Estructuras::Recorte recorte;
    int limiteCampos;
    int progresoBase; // PB1 of the first step; the later ones follow the table
    QString leyendaOrigen;
    QString leyendaEstructura;
    QString leyendaAgregando;
    QString leyendaNuevos;
    QString leyendaGuardandoNuevos;
    QStringList preparar; // index removal, then the emptying
    QString insert;
    QStringList indices;
    QString consultaNuevos;
    QString consultaEliminados;
    QString consultaModificados;
    QString filaAuxiliar; // the row of a key, three or two "?"
    QString filaReferencia;
    // Whether a column of a deleted record keeps its value.
    std::function<bool(const QString&)> esClave;
    // The key of a modified record as the work table is searched for it.
    std::function<QStringList(const QStringList&)> claveModificada;
    bool nomenclatura;
};

ArchivoCambios::ArchivoCambios(Global& global, Pantalla& pantalla, ClassFile& archivo, Reloj reloj)
    : m_global(global), m_pantalla(pantalla), m_archivo(archivo), m_reloj(std::move(reloj)) {}

QString ArchivoCambios::NombreArchivo(const QString& prefijo, const QDate& fecha) {
    return prefijo + fecha.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".snt");
}

void ArchivoCambios::GenerarActualizacion(const QString& Origen, const QString& Salida) {
    const QString claves = QStringLiteral("aux.[001] = ncm.[001] and aux.[002] = ncm.[002] and "
                                          "aux.[003] = ncm.[003]");
    Variante v;
    v.prefijo = QStringLiteral("c");
    v.tablaAuxiliar = QStringLiteral("aux");
    v.registro = 1;
    v.recorte = Estructuras::Recorte::TodosRecortados;
    v.limiteCampos = Estructuras::CamposLocalesNcm;
    v.progresoBase = 10;
    v.leyendaOrigen = QStringLiteral("Levantando Archivo de Origen...");
    v.leyendaEstructura = QStringLiteral("Armando Estrucura...");
    v.leyendaAgregando = QStringLiteral("Agregando Datos...");
    v.leyendaNuevos = QStringLiteral("Buscando Nuevos Registros...");
    v.leyendaGuardandoNuevos = QStringLiteral("Guardando Nuevos Registros en Base de datos...");
    v.preparar = {QStringLiteral("drop index [001] on aux"),
                  QStringLiteral("drop index [002] on aux"),
                  QStringLiteral("drop index [003] on aux"), QStringLiteral("delete from aux")};
    v.insert = QStringLiteral("insert into aux (") + ColumnasNcm() + QStringLiteral(") values(");
    v.indices = {QStringLiteral("create index [001] on aux([001])"),
                 QStringLiteral("create index [002] on aux([002])"),
                 QStringLiteral("create index [003] on aux([003])")};
    v.consultaNuevos = QStringLiteral("select [001],[002],[003] from aux where not exists(select "
                                      "[001] from ncm where ") +
                       claves + QLatin1Char(')');
    v.consultaEliminados = QStringLiteral("select [001],[002],[003] from ncm where not "
                                          "exists(select [001] from aux where ") +
                           claves + QLatin1Char(')');
    v.consultaModificados = QStringLiteral("select [001],[002],[003] from aux where "
                                           "exists(select [001] from ncm where ") +
                            claves + QStringLiteral(" and (") + DiferenciasNcm() +
                            QStringLiteral("))");
    const QString porClave = QStringLiteral(" where [001] = ? and [002] = ? and [003] = ?");
    // By the index of [001], the code: left to itself the engine takes the last
    // index made, [003], whose few values send every lookup through half the
    // table. The unary plus keeps [002] and [003] out of the choice.
    v.filaAuxiliar =
        QStringLiteral("select * from aux where [001] = ? and +[002] = ? and +[003] = ?");
    v.filaReferencia = QStringLiteral("select * from ncm") + porClave;
    v.esClave = [](const QString& columna) {
        return columna == QLatin1String("001") || columna == QLatin1String("002") ||
               columna == QLatin1String("003");
    };
    v.claveModificada = [](const QStringList& clave) { return clave; };
    v.nomenclatura = true;
    Generar(v, Origen, Salida);
}

void ArchivoCambios::GenerarSufijos(const QString& Origen, const QString& Salida) {
    Variante v;
    v.prefijo = QStringLiteral("s");
    v.tablaAuxiliar = QStringLiteral("sufidos_aux");
    v.registro = 2;
    v.recorte = Estructuras::Recorte::PrimerCampoConservado;
    v.limiteCampos = 0;
    v.progresoBase = 60;
    v.leyendaOrigen = QStringLiteral("Levantando Archivo de SUFIJOS Origen...");
    v.leyendaEstructura = QStringLiteral("Armando Estrucura de Sufijos...");
    v.leyendaAgregando = QStringLiteral("Agregando Datos en base de SUFIJOS...");
    v.leyendaNuevos = QStringLiteral("Buscando Nuevos SUFIJOS...");
    v.leyendaGuardandoNuevos = QStringLiteral("Guardando Nuevos Registros en archivo...");
    v.preparar = {QStringLiteral("drop index sufijos on sufidos_aux"),
                  QStringLiteral("delete from sufidos_aux")};
    v.insert = QStringLiteral("insert into sufidos_aux (SIM,SUFIJO,NORMA,DETALLE) values (");
    v.indices = {QStringLiteral("create index [sufijos] on SUFIDOS_AUX(sim,sufijo)")};
    v.consultaNuevos = QStringLiteral(
        "select sim,sufijo from sufidos_aux where not exists(select sim from sufidos where "
        "sufidos_aux.sim = sufidos.sim and sufidos_aux.sufijo = sufidos.sufijo)");
    v.consultaEliminados = QStringLiteral(
        "select sim,sufijo from sufidos where not exists(select sim from sufidos_aux where "
        "sufidos_aux.sim = sufidos.sim and sufidos_aux.sufijo = sufidos.sufijo)");
    v.consultaModificados = QStringLiteral(
        "select SIM,SUFIJO from sufidos where exists(select sim from sufidos_aux where "
        "(sufidos_aux.sim = sufidos.sim and sufidos_aux.sufijo = sufidos.sufijo) and "
        "(sufidos_aux.norma <> sufidos.norma or sufidos_aux.detalle <> sufidos.detalle))");
    const QString porClave = QStringLiteral(" where sim = ? and sufijo = ?");
    v.filaAuxiliar = QStringLiteral("select * from sufidos_aux") + porClave;
    v.filaReferencia = QStringLiteral("select * from sufidos") + porClave;
    v.esClave = [](const QString& columna) {
        const QString nombre = Texto::Recortar(columna).toUpper();
        return nombre == QLatin1String("SIM") || nombre == QLatin1String("SUFIJO");
    };
    // The work table keeps the first field as cut: a SIM of 11 characters is
    // looked for with the two spaces that pad it to 13.
    v.claveModificada = [](const QStringList& clave) {
        QStringList buscada = clave;
        if (buscada.at(0).size() == 11)
            buscada[0] += QStringLiteral("  ");
        return buscada;
    };
    v.nomenclatura = false;
    Generar(v, Origen, Salida);
}

void ArchivoCambios::Generar(const Variante& v, const QString& Origen, const QString& SalidaDada) {
    Pantalla& p = m_pantalla;
    if (Texto::Recortar(Origen).isEmpty()) {
        p.Mensaje(QStringLiteral("Falta seleccionar el archivo origen"), Pantalla::Icono::Critico);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return;
    }
    const QString Salida = ClassBase::PonerBarra(SalidaDada);
    const QDate fechaCorrida = m_reloj();
    const QString nombre = NombreArchivo(v.prefijo, fechaCorrida);

    p.Mensaje1(v.leyendaOrigen);
    p.Progreso(v.progresoBase);
    p.Ceder();
    // Opening a missing file would create it empty and list every kept record
    // as deleted; an empty one would do the same: both are refused while the
    // work table is untouched, and so is a file the loads would refuse.
    m_archivo.Ubicacion_Archivo(Origen);
    if (!QFileInfo::exists(Origen)) {
        p.Mensaje(QStringLiteral("No se encuentra el archivo origen: %1\r\n\r\nLa tabla %2 no se "
                                 "modificó.")
                      .arg(Origen, v.tablaAuxiliar),
                  Pantalla::Icono::Exclamacion);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return;
    }
    const ArchivoEntrada::Revision revision = ArchivoEntrada::Revisar(Origen);
    const auto rechazar = [&](const QString& texto) {
        p.Mensaje(texto +
                      QStringLiteral("\r\n\r\nLa tabla %1 no se modificó.").arg(v.tablaAuxiliar),
                  Pantalla::Icono::Exclamacion);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
    };
    const auto noSePuede = [&](const QString& problema) {
        return QStringLiteral("No se puede usar el archivo origen %1: %2.").arg(Origen, problema);
    };
    if (revision.sinRegistros) {
        rechazar(QStringLiteral("El archivo origen no tiene registros: %1").arg(Origen));
        return;
    }
    if (!revision.problema.isEmpty()) {
        rechazar(noSePuede(revision.problema));
        return;
    }
    ArchivoEntrada::Abrir(m_archivo, Origen, revision);
    if (!m_archivo.Archivo_Estado())
        return;

    ClassBase& base = m_global.SesionLocal(p);
    base.PathBaseD(Rutas::Unir(m_global.CarpetaPrograma, QStringLiteral("db/estruc_files.mdb")));
    p.Mensaje1(QStringLiteral("Abriendo Base de Datos..."));
    p.Progreso(v.progresoBase + 10);
    p.Ceder();
    if (!base.AbrirBase(0)) {
        p.Mensaje1(QStringLiteral("Error en abrir base de datos."));
        m_archivo.Cerrar_Archivo();
        return;
    }

    // The emptying, the filling and the new indices are one transaction: an
    // interrupted run leaves the work table as it was, and the rows are not
    // written to the file one by one.
    TransaccionLocal llenado(base);
    for (const QString& sql : v.preparar)
        base.Ejecutar(sql, 0);
    p.Progreso(v.progresoBase + 20);

    p.Mensaje1(v.leyendaEstructura);
    p.Progreso(v.progresoBase + 25);
    p.Ceder();
    std::unique_ptr<ConjuntoLocal> estructura;
    base.AbrirRS(estructura, Estructuras::ConsultaRegistro(v.registro), 1, 0);
    // Without its layout no line can be cut: the run ends here.
    if (!estructura || !estructura->Abierto() || estructura->Filas() == 0) {
        if (estructura && estructura->Abierto())
            p.Mensaje(QStringLiteral("El catálogo no tiene filas del registro %1.").arg(v.registro),
                      Pantalla::Icono::Critico);
        m_archivo.Cerrar_Archivo();
        base.CerrarBase();
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return;
    }
    // The work table's emptying goes back with the transaction.
    const QString largo =
        ArchivoEntrada::LineaDemasiadoLarga(revision, Estructuras::AnchoDeFilas(*estructura));
    if (!largo.isEmpty()) {
        m_archivo.Cerrar_Archivo();
        base.CerrarBase();
        rechazar(noSePuede(largo));
        return;
    }

    p.Mensaje1(v.leyendaAgregando);
    p.Progreso(v.progresoBase + 30);
    p.Ceder();
    long lineas = 0;
    p.CambiarPuntero(Pantalla::Puntero::Ocupado);
    p.Ceder();
    while (!m_archivo.FindeArchivo()) {
        const QString linea = m_archivo.LeerLinea();
        base.Ejecutar(
            v.insert +
                Estructuras::CortarPorFilas(linea, *estructura, v.recorte, &p, v.limiteCampos) +
                QLatin1Char(')'),
            0);
        ++lineas;
        p.Registros(QString::number(lineas));
    }
    estructura->Cerrar();
    p.Mensaje1(QStringLiteral("Cerrando archivo..."));
    p.Ceder();
    m_archivo.Cerrar_Archivo();
    // The rows must be those of the file that was checked.
    const QString cambio = ArchivoEntrada::Cambiado(Origen, revision);
    if (!cambio.isEmpty()) {
        base.CerrarBase();
        rechazar(noSePuede(cambio));
        return;
    }

    p.Mensaje1(QStringLiteral("Generando Indices..."));
    p.Progreso(v.nomenclatura ? 50 : 100);
    p.Ceder();
    for (const QString& sql : v.indices)
        base.Ejecutar(sql, 0);
    llenado.Confirmar();

    // One change record: every column of the row in table order, then the
    // marker and the date of writing.
    const auto registro = [&](ConjuntoLocal& fila, const QString& marca, bool soloClave) {
        QString texto;
        for (const QString& columna : fila.Columnas()) {
            const QVariant valor = fila.Valor(columna);
            const bool conValor = !soloClave || v.esClave(columna);
            texto += EnComillas(conValor && valor.isValid() ? valor.toString() : QString()) +
                     QLatin1Char(',');
        }
        return texto + EnComillas(marca) + QLatin1Char(',') +
               EnComillas(m_reloj().toString(QStringLiteral("dd-MM-yyyy"))) + kSalto;
    };
    // The section of one query: each key's row, read from a table.
    const auto seccion = [&](const QString& consulta, const QString& filaPorClave,
                             const QString& marca, bool soloClave,
                             const std::function<QStringList(const QStringList&)>& ajustar,
                             const QString& guardando) {
        std::unique_ptr<ConjuntoLocal> claves;
        base.AbrirRS(claves, consulta, 1, 0);
        if (!claves || !claves->Abierto())
            throw Detenido{};
        p.Mensaje1(guardando);
        p.Ceder();
        QString texto;
        const QStringList columnasClave = claves->Columnas();
        while (!claves->Fin()) {
            QStringList clave;
            for (const QString& columna : columnasClave)
                clave << claves->Valor(columna).toString();
            const QStringList buscada = ajustar ? ajustar(clave) : clave;
            std::unique_ptr<ConjuntoLocal> fila;
            base.AbrirRS(fila, filaPorClave, buscada);
            if (!fila || !fila->Abierto())
                throw Detenido{};
            if (fila->Fin())
                throw Detenido{QStringLiteral("No se encontró la fila de la clave ") +
                               buscada.join(QStringLiteral(" / ")) +
                               QStringLiteral(" para el archivo de cambios.")};
            texto += registro(*fila, marca, soloClave);
            claves->MoverSiguiente();
        }
        return SinSaltoFinal(texto);
    };
    const QString cambios = Salida + nombre;

    // A change file cut short would read as a complete one: it is removed.
    bool creado = false;
    try {
        p.Mensaje1(v.leyendaNuevos);
        p.Ceder();
        const QString nuevos = seccion(v.consultaNuevos, v.filaAuxiliar, QStringLiteral("1"), false,
                                       nullptr, v.leyendaGuardandoNuevos);
        m_archivo.Ubicacion_Archivo(cambios);
        m_archivo.Crear_Archivo();
        creado = m_archivo.Archivo_Estado();
        m_archivo.EscribirCR(nuevos);
        m_archivo.Cerrar_Archivo();

        p.Mensaje1(QStringLiteral("Buscando Registros eliminados..."));
        p.CambiarPuntero(Pantalla::Puntero::Ocupado);
        p.Ceder();
        const QString eliminados =
            seccion(v.consultaEliminados, v.filaReferencia, QStringLiteral("2"), true, nullptr,
                    QStringLiteral("Guardando Registros eliminados en archivo..."));
        m_archivo.Abrir_Archivo(8);
        m_archivo.EscribirCR(eliminados);
        m_archivo.Cerrar_Archivo();

        p.Mensaje1(QStringLiteral("Buscando Registros Modificados..."));
        p.CambiarPuntero(Pantalla::Puntero::Ocupado);
        p.Ceder();
        const QString modificados = seccion(
            v.consultaModificados, v.filaAuxiliar, QStringLiteral("3"), false, v.claveModificada,
            QStringLiteral("Guardando Registros Modificados en Archivo..."));
        m_archivo.Abrir_Archivo(8);
        m_archivo.EscribirLinea(modificados);
        m_archivo.Cerrar_Archivo();
    } catch (const Detenido& detenido) {
        if (m_archivo.Archivo_Estado())
            m_archivo.Cerrar_Archivo();
        if (creado)
            QFile::remove(cambios);
        p.Mensaje((detenido.mensaje.isEmpty() ? QString()
                                              : detenido.mensaje + QStringLiteral("\r\n\r\n")) +
                      QStringLiteral("No se escribió el archivo de cambios ") + nombre +
                      QLatin1Char('.'),
                  Pantalla::Icono::Critico);
        base.CerrarBase();
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return;
    }

    const QString ini = Salida + QStringLiteral("vorsik_actual.ini");
    if (v.nomenclatura) {
        p.Mensaje1(QStringLiteral("Fin de Proceso"));
        base.CerrarBase();
        ArchivosINI::EscribirINI(QStringLiteral("GENERAL"), QStringLiteral("NCM"), nombre, ini);
        ArchivosINI::EscribirINI(QStringLiteral("INFO"), QStringLiteral("FECHA"),
                                 fechaCorrida.toString(QStringLiteral("dd-MM-yyyy")), ini);
        ArchivosINI::EscribirINI(QStringLiteral("INFO"), QStringLiteral("PROCESO"),
                                 QStringLiteral("2"), ini);
    } else {
        ArchivosINI::EscribirINI(QStringLiteral("GENERAL"), QStringLiteral("SUF"), nombre, ini);
        p.Mensaje1(QStringLiteral("Fin de Proceso"));
        base.CerrarBase();
    }
    p.CambiarPuntero(Pantalla::Puntero::Normal);
}
