#include "changes/ArchivoCambios.h"

#include "services/ArchivoEntrada.h"
#include "services/ArchivoSalida.h"
#include "services/BaseLocal.h"
#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/Global.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "services/TransaccionCarga.h"
#include "structures/Estructuras.h"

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

// A modified nomenclature record (k, of aux) differs in one of [004] to [031].
QString DiferenciasNcm() {
    QStringList condiciones;
    for (int c = 4; c <= 31; ++c)
        condiciones << QStringLiteral("k.[%1] <> ncm.[%1]").arg(c, 3, 10, QLatin1Char('0'));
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

// A section in one pass. For each row k of desde that condicion keeps, in the
// order given, the row f of tabla that a lookup by key finds: the first one (by
// rowid) whose key columns equal the texts buscada gives (a null as empty text,
// as a lookup with the key's values as text parameters would search). Its
// columns: 1 when f was found, the texts searched, then every column of f.
QString Seccion(const QString& desde, const QString& condicion, const QString& tabla,
                const QStringList& columnasClave, const QStringList& buscada,
                const QString& orden) {
    QStringList iguales;
    for (int i = 0; i < columnasClave.size(); ++i)
        iguales << QStringLiteral("m.%1 = %2").arg(columnasClave.at(i), buscada.at(i));
    return QStringLiteral("select f.rowid is not null, ") + buscada.join(QLatin1Char(',')) +
           QStringLiteral(", f.* from ") + desde + QStringLiteral(" k left join ") + tabla +
           QStringLiteral(" f on f.rowid = (select min(m.rowid) from ") + tabla +
           QStringLiteral(" m where ") + iguales.join(QStringLiteral(" and ")) +
           QStringLiteral(") where ") + condicion + QStringLiteral(" order by ") + orden;
}

// A key column of k as the lookup searches it: as text, a null as empty text.
QString ComoTexto(const QString& columna) {
    return QStringLiteral("ifnull(k.%1,'')").arg(columna);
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
    // The three sections, each one query (see Seccion).
    QString nuevos;
    QString eliminados;
    QString modificados;
    // Indexes on the keys of both tables for those queries, which without them
    // search one table once per row of the other; built for the reading and
    // undone with it, so the tables keep their own indexes.
    QStringList ayudas;
    // Whether a column of a deleted record keeps its value.
    std::function<bool(const QString&)> esClave;
    bool nomenclatura;
};

ArchivoCambios::ArchivoCambios(Global& global, Pantalla& pantalla, ClassFile& archivo, Reloj reloj)
    : m_global(global), m_pantalla(pantalla), m_archivo(archivo), m_reloj(std::move(reloj)) {}

QString ArchivoCambios::NombreArchivo(const QString& prefijo, const QDate& fecha) {
    return prefijo + fecha.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".snt");
}

void ArchivoCambios::GenerarActualizacion(const QString& Origen, const QString& Salida) {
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
    const QStringList clave = {QStringLiteral("[001]"), QStringLiteral("[002]"),
                               QStringLiteral("[003]")};
    QStringList buscada;
    for (const QString& c : clave)
        buscada << ComoTexto(c);
    const QString claveK = QStringLiteral("k.[001] = ncm.[001] and k.[002] = ncm.[002] and "
                                          "k.[003] = ncm.[003]");
    v.nuevos = Seccion(QStringLiteral("aux"),
                       QStringLiteral("not exists(select [001] from ncm where ") + claveK +
                           QLatin1Char(')'),
                       QStringLiteral("aux"), clave, buscada, QStringLiteral("k.rowid"));
    v.eliminados = Seccion(QStringLiteral("ncm"),
                           QStringLiteral("not exists(select [001] from aux where aux.[001] = "
                                          "k.[001] and aux.[002] = k.[002] and aux.[003] = "
                                          "k.[003])"),
                           QStringLiteral("ncm"), clave, buscada, QStringLiteral("k.rowid"));
    v.modificados = Seccion(QStringLiteral("aux"),
                            QStringLiteral("exists(select [001] from ncm where ") + claveK +
                                QStringLiteral(" and (") + DiferenciasNcm() + QStringLiteral("))"),
                            QStringLiteral("aux"), clave, buscada, QStringLiteral("k.rowid"));
    v.ayudas = {QStringLiteral("create index aux_clave on aux ([001],[002],[003])"),
                QStringLiteral("create index ncm_clave on ncm ([001],[002],[003])")};
    v.esClave = [](const QString& columna) {
        return columna == QLatin1String("001") || columna == QLatin1String("002") ||
               columna == QLatin1String("003");
    };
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
    const QStringList clave = {QStringLiteral("sim"), QStringLiteral("sufijo")};
    const QStringList buscada = {ComoTexto(clave.at(0)), ComoTexto(clave.at(1))};
    // The work table keeps the first field as cut: a SIM of 11 characters is
    // looked for there with the two spaces that pad it to 13.
    const QStringList buscadaModificada = {
        QStringLiteral("case when length(%1) = 11 then %1 || '  ' else %1 end").arg(buscada.at(0)),
        buscada.at(1)};
    // SIM and SUFIJO compare without their trailing spaces (the columns'
    // collation), in the queries and the lookups alike.
    const QString condicion =
        QStringLiteral("exists(select sim from sufidos where k.sim = sufidos.sim and k.sufijo = "
                       "sufidos.sufijo)");
    // The keys of the new suffixes come in the order of the work table's
    // index on them.
    v.nuevos = Seccion(QStringLiteral("sufidos_aux"), QStringLiteral("not ") + condicion,
                       QStringLiteral("sufidos_aux"), clave, buscada,
                       QStringLiteral("k.sim, k.sufijo, k.rowid"));
    v.eliminados = Seccion(QStringLiteral("sufidos"),
                           QStringLiteral("not exists(select sim from sufidos_aux where "
                                          "sufidos_aux.sim = k.sim and sufidos_aux.sufijo = "
                                          "k.sufijo)"),
                           QStringLiteral("sufidos"), clave, buscada, QStringLiteral("k.rowid"));
    v.modificados = Seccion(
        QStringLiteral("sufidos"),
        QStringLiteral("exists(select sim from sufidos_aux where (sufidos_aux.sim = k.sim and "
                       "sufidos_aux.sufijo = k.sufijo) and (sufidos_aux.norma <> k.norma or "
                       "sufidos_aux.detalle <> k.detalle))"),
        QStringLiteral("sufidos_aux"), clave, buscadaModificada, QStringLiteral("k.rowid"));
    v.ayudas = {QStringLiteral("create index sufidos_clave on sufidos (SIM,SUFIJO)")};
    v.esClave = [](const QString& columna) {
        const QString nombre = Texto::Recortar(columna).toUpper();
        return nombre == QLatin1String("SIM") || nombre == QLatin1String("SUFIJO");
    };
    v.nomenclatura = false;
    Generar(v, Origen, Salida);
}

// What the steps of one run share.
struct ArchivoCambios::Corrida {
    const Variante& v;
    QString origen;
    QString salida; // the output folder, its separator added
    QDate fecha;    // of the run
    QString nombre; // of the change file
    QString ruta;   // of the change file
    ArchivoEntrada::Revision revision;
    std::unique_ptr<ArchivoSalida> cambios;
    // The date of writing, written once for as long as it stays the same.
    QDate diaEscrito;
    QString fechaEscrita;

    // "La tabla X no se modificó" follows the text.
    void Rechazar(Pantalla& p, const QString& texto) const {
        p.Mensaje(texto +
                      QStringLiteral("\r\n\r\nLa tabla %1 no se modificó.").arg(v.tablaAuxiliar),
                  Pantalla::Icono::Exclamacion);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
    }
    QString NoSePuede(const QString& problema) const {
        return QStringLiteral("No se puede usar el archivo origen %1: %2.").arg(origen, problema);
    }
};

void ArchivoCambios::Generar(const Variante& v, const QString& Origen, const QString& SalidaDada) {
    Pantalla& p = m_pantalla;
    m_resumen = Resumen{};
    if (Texto::Recortar(Origen).isEmpty()) {
        p.Mensaje(QStringLiteral("Falta seleccionar el archivo origen"), Pantalla::Icono::Critico);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return;
    }
    Corrida c{v, Origen, ClassBase::PonerBarra(SalidaDada), m_reloj()};
    c.nombre = NombreArchivo(v.prefijo, c.fecha);
    if (!Comprobar(c))
        return;
    ClassBase& base = m_global.SesionLocal(p);
    try {
        if (!Llenar(c, base))
            return;
    } catch (const CargaInterrumpida& interrumpida) {
        // Rolled back already; the earlier change file and its entry stay.
        m_archivo.Cerrar_Archivo();
        base.CerrarBase();
        p.Mensaje(interrumpida.Texto(), Pantalla::Icono::Critico);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return;
    }
    // The sections are read in a transaction of their own, with the indexes
    // that make each query one pass; it is never confirmed, so they go with it.
    TransaccionLocal lectura(base);
    for (const QString& sql : v.ayudas)
        base.Ejecutar(sql, 1);
    if (Escribir(c, base))
        Registrar(c, base);
}

// Opening a missing file would create it empty and list every kept record as
// deleted; an empty one would do the same: both are refused while the work
// table is untouched, and so is a file the loads would refuse.
bool ArchivoCambios::Comprobar(Corrida& c) {
    Pantalla& p = m_pantalla;
    p.Paso(c.v.leyendaOrigen, c.v.progresoBase);
    m_archivo.Ubicacion_Archivo(c.origen);
    if (!QFileInfo::exists(c.origen)) {
        p.Mensaje(QStringLiteral("No se encuentra el archivo origen: %1\r\n\r\nLa tabla %2 no se "
                                 "modificó.")
                      .arg(c.origen, c.v.tablaAuxiliar),
                  Pantalla::Icono::Exclamacion);
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return false;
    }
    c.revision = ArchivoEntrada::Revisar(c.origen);
    if (c.revision.sinRegistros) {
        c.Rechazar(p, QStringLiteral("El archivo origen no tiene registros: %1").arg(c.origen));
        return false;
    }
    if (!c.revision.problema.isEmpty()) {
        c.Rechazar(p, c.NoSePuede(c.revision.problema));
        return false;
    }
    ArchivoEntrada::Abrir(m_archivo, c.origen, c.revision);
    if (!m_archivo.Archivo_Estado())
        return false;
    // The change file is written all or nothing, beside the earlier one; a
    // folder that cannot take it is found before the work table is touched.
    c.ruta = c.salida + c.nombre;
    c.cambios = std::make_unique<ArchivoSalida>(c.ruta);
    if (!c.cambios->Abrir()) {
        m_archivo.Cerrar_Archivo();
        c.Rechazar(p, QStringLiteral("No se puede escribir el archivo de cambios %1: %2")
                          .arg(c.ruta, c.cambios->Error()));
        return false;
    }
    return true;
}

// The work table filled from the file.
bool ArchivoCambios::Llenar(Corrida& c, ClassBase& base) {
    Pantalla& p = m_pantalla;
    const Variante& v = c.v;
    base.PathBaseD(BaseLocal::Ruta(m_global.CarpetaPrograma));
    p.Paso(QStringLiteral("Abriendo Base de Datos..."), v.progresoBase + 10);
    if (!base.AbrirBase(0)) {
        p.Mensaje1(QStringLiteral("Error en abrir base de datos."));
        m_archivo.Cerrar_Archivo();
        return false;
    }
    // The emptying, the filling and the new indices are one transaction: an
    // interrupted run leaves the work table as it was, and the rows are not
    // written to the file one by one.
    TransaccionLocal llenado(base, v.tablaAuxiliar);
    for (const QString& sql : v.preparar)
        base.Ejecutar(sql, 0);
    p.Progreso(v.progresoBase + 20);

    std::unique_ptr<ConjuntoLocal> estructura;
    if (!Estructura(c, base, estructura))
        return false;

    p.Paso(v.leyendaAgregando, v.progresoBase + 30);
    p.CambiarPuntero(Pantalla::Puntero::Ocupado);
    p.Ceder();
    Estructuras::CargarArchivo(m_archivo, base, *estructura, v.recorte, v.limiteCampos, v.insert, p,
                               [&p](long lineas) { p.Registros(QString::number(lineas)); });
    estructura->Cerrar();
    p.Paso(QStringLiteral("Cerrando archivo..."));
    m_archivo.Cerrar_Archivo();
    // The rows must be those of the file that was checked.
    const QString cambio = ArchivoEntrada::Cambiado(c.origen, c.revision);
    if (!cambio.isEmpty()) {
        base.CerrarBase();
        c.Rechazar(p, c.NoSePuede(cambio));
        return false;
    }
    // The lines after the empty line that ends the reading are not compared:
    // as the loads, not without saying so.
    if (c.revision.sinLeer > 0)
        p.Nota(ArchivoEntrada::NotaSinLeer(c.origen, c.revision));

    p.Paso(QStringLiteral("Generando Indices..."), v.nomenclatura ? 50 : 100);
    for (const QString& sql : v.indices)
        base.Ejecutar(sql, 0);
    llenado.Confirmar();
    return true;
}

// The catalogue rows of the record, and the check of the file's lines
// against their width.
bool ArchivoCambios::Estructura(Corrida& c, ClassBase& base,
                                std::unique_ptr<ConjuntoLocal>& estructura) {
    Pantalla& p = m_pantalla;
    p.Paso(c.v.leyendaEstructura, c.v.progresoBase + 25);
    base.AbrirRS(estructura, Estructuras::ConsultaRegistro(c.v.registro), 1, 0);
    // Without its layout no line can be cut: the run ends here.
    if (!estructura || !estructura->Abierto() || estructura->Filas() == 0) {
        if (estructura && estructura->Abierto())
            p.Mensaje(
                QStringLiteral("El catálogo no tiene filas del registro %1.").arg(c.v.registro),
                Pantalla::Icono::Critico);
        m_archivo.Cerrar_Archivo();
        base.CerrarBase();
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return false;
    }
    // The work table's emptying goes back with the transaction.
    const Estructuras::Medidas medidas = Estructuras::MedidasRegistro(*estructura);
    const QString largo =
        ArchivoEntrada::LargoDeLineas(c.revision, medidas.total, medidas.primerCampo);
    if (!largo.isEmpty()) {
        m_archivo.Cerrar_Archivo();
        base.CerrarBase();
        c.Rechazar(p, c.NoSePuede(largo));
        return false;
    }
    return true;
}

// The section of one query (see the free Seccion): each key's row as a change
// record, every column of the row in table order, then the marker and the date
// of writing.
QString ArchivoCambios::TextoSeccion(Corrida& c, ClassBase& base, const QString& consulta,
                                     const QString& marca, bool soloClave, const QString& guardando,
                                     long& cuenta) {
    Pantalla& p = m_pantalla;
    const int columnasClave = c.v.nomenclatura ? 3 : 2;
    QString texto;
    bool guardandoMostrado = false;
    const auto mostrar = [&] {
        if (guardandoMostrado)
            return;
        guardandoMostrado = true;
        p.Paso(guardando);
    };
    QVector<bool> conValor;
    const QString cierre = EnComillas(marca) + QLatin1Char(',');
    const bool ok = base.Recorrer(consulta, [&](const ConsultaSqlite& fila) {
        mostrar();
        if (fila.Valor(0).toInt() == 0) {
            QStringList clave;
            for (int i = 1; i <= columnasClave; ++i)
                clave << fila.Valor(i).toString();
            throw Detenido{QStringLiteral("No se encontró la fila de la clave ") +
                           clave.join(QStringLiteral(" / ")) +
                           QStringLiteral(" para el archivo de cambios.")};
        }
        const int primera = 1 + columnasClave;
        if (conValor.isEmpty()) {
            for (int i = primera; i < fila.Columnas(); ++i)
                conValor << (!soloClave || c.v.esClave(fila.NombreColumna(i)));
        }
        for (int i = primera; i < fila.Columnas(); ++i) {
            texto += QLatin1Char('\'');
            if (conValor.at(i - primera)) {
                const QVariant valor = fila.Valor(i);
                if (valor.isValid())
                    texto += valor.toString();
            }
            texto += QStringLiteral("',");
        }
        texto += cierre;
        const QDate hoy = m_reloj();
        if (hoy != c.diaEscrito || c.fechaEscrita.isEmpty()) {
            c.diaEscrito = hoy;
            c.fechaEscrita = EnComillas(hoy.toString(QStringLiteral("dd-MM-yyyy")));
        }
        texto += c.fechaEscrita;
        texto += kSalto;
        ++cuenta;
        p.Ceder();
    });
    if (!ok)
        throw Detenido{};
    mostrar();
    return SinSaltoFinal(texto);
}

// A change file cut short would read as a complete one: the earlier file stays
// until the three sections are written and on disk.
bool ArchivoCambios::Escribir(Corrida& c, ClassBase& base) {
    Pantalla& p = m_pantalla;
    ArchivoSalida& salida = *c.cambios;
    const auto noEscrito = [&] {
        return Detenido{
            QStringLiteral("No se pudo escribir el archivo %1: %2").arg(c.ruta, salida.Error())};
    };
    const auto escribir = [&](const QString& texto) {
        if (!salida.Escribir(Texto::HaciaAnsi(texto)))
            throw noEscrito();
    };
    const auto buscar = [&](const QString& leyenda) {
        p.Mensaje1(leyenda);
        p.CambiarPuntero(Pantalla::Puntero::Ocupado);
        p.Ceder();
    };
    try {
        p.Paso(c.v.leyendaNuevos);
        escribir(TextoSeccion(c, base, c.v.nuevos, QStringLiteral("1"), false,
                              c.v.leyendaGuardandoNuevos, m_resumen.nuevos) +
                 kSalto);
        buscar(QStringLiteral("Buscando Registros eliminados..."));
        escribir(TextoSeccion(c, base, c.v.eliminados, QStringLiteral("2"), true,
                              QStringLiteral("Guardando Registros eliminados en archivo..."),
                              m_resumen.eliminados) +
                 kSalto);
        buscar(QStringLiteral("Buscando Registros Modificados..."));
        escribir(TextoSeccion(c, base, c.v.modificados, QStringLiteral("3"), false,
                              QStringLiteral("Guardando Registros Modificados en Archivo..."),
                              m_resumen.modificados));
        // Ctrl-C or SIGTERM until here ends the run with the earlier file.
        p.Ceder();
        if (!salida.Confirmar())
            throw noEscrito();
    } catch (const Detenido& detenido) {
        salida.Descartar();
        p.Mensaje((detenido.mensaje.isEmpty() ? QString()
                                              : detenido.mensaje + QStringLiteral("\r\n\r\n")) +
                      QStringLiteral("No se escribió el archivo de cambios ") + c.nombre +
                      QLatin1Char('.'),
                  Pantalla::Icono::Critico);
        base.CerrarBase();
        p.CambiarPuntero(Pantalla::Puntero::Normal);
        return false;
    }
    return true;
}

// The entry of the change file in vorsik_actual.ini.
void ArchivoCambios::Registrar(Corrida& c, ClassBase& base) {
    Pantalla& p = m_pantalla;
    const QString ini = c.salida + QStringLiteral("vorsik_actual.ini");
    QString fallo;
    // Another run writing the same folder's record is waited for as the
    // screen allows (Ctrl-C gives the wait up).
    const auto seguir = [&p] { return p.SeguirEsperando(); };
    if (c.v.nomenclatura) {
        p.Mensaje1(QStringLiteral("Fin de Proceso"));
        base.CerrarBase();
        fallo = ArchivosINI::EscribirClaves(
            ini,
            {{QStringLiteral("GENERAL"), QStringLiteral("NCM"), c.nombre},
             {QStringLiteral("INFO"), QStringLiteral("FECHA"),
              c.fecha.toString(QStringLiteral("dd-MM-yyyy"))},
             {QStringLiteral("INFO"), QStringLiteral("PROCESO"), QStringLiteral("2")}},
            seguir);
    } else {
        fallo = ArchivosINI::EscribirClaves(
            ini, {{QStringLiteral("GENERAL"), QStringLiteral("SUF"), c.nombre}}, seguir);
        p.Mensaje1(QStringLiteral("Fin de Proceso"));
        base.CerrarBase();
    }
    p.CambiarPuntero(Pantalla::Puntero::Normal);
    // Whoever takes the change files finds the new one through this record:
    // without it the run has not done its work.
    if (!fallo.isEmpty()) {
        m_resumen.sinRegistrar = ini;
        p.Mensaje(QStringLiteral("No se pudo registrar el archivo de cambios %1 en %2: %3. El "
                                 "archivo de cambios se escribió, pero %2 sigue como estaba.")
                      .arg(c.nombre, ini, fallo),
                  Pantalla::Icono::Critico);
    }
}
