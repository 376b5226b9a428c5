#include "nomenclature/CargaNomenclatura.h"

#include "services/BaseLocal.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/LecturaAnticipada.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "services/TransaccionCarga.h"
#include "structures/Estructuras.h"
#include "structures/FilasDeArchivo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kProcedimiento = QStringLiteral("GenerarNCMCompleto");

// Inserts of one SQL Server batch: joined with nothing between them.
constexpr int kLineasPorLote = 50;

// Field 64 of the first line carries the nomenclature date.
constexpr int kCampoFecha = 64;

// The insert names 83 field columns and the tariff position.
constexpr int kCamposNcm = 83;

const char* const kBorrarIndices[] = {
    "drop index [001] on ncm", "drop index [001002] on ncm",    "drop index [002] on ncm",
    "drop index [003] on ncm", "drop index [001002003] on ncm", "drop index ix_ncm001002003 on ncm",
    "drop index [PA] on ncm",
};

// Drops every index of dbo.NCM that is not the heap, as one dynamic batch.
QString ScriptBorrarIndices() {
    return QStringLiteral("DECLARE @TableName NVARCHAR(128) = 'NCM' "
                          "DECLARE @SchemaName NVARCHAR(128) = 'dbo' "
                          "DECLARE @sql NVARCHAR(MAX) = '' "
                          "SELECT @sql += 'DROP INDEX ' + QUOTENAME(i.name) + ' ON ' + "
                          "QUOTENAME(s.name) + '.' + QUOTENAME(t.name) + ';'"
                          "FROM sys.indexes i "
                          "JOIN sys.tables t ON i.object_id = t.object_id "
                          "JOIN sys.schemas s ON t.schema_id = s.schema_id "
                          "WHERE t.name = @TableName "
                          "AND s.name = @SchemaName "
                          "AND i.type_desc <> 'HEAP' "
                          "EXEC sp_executesql @sql; ");
}

// Field 40 goes to [077]; fields 41 to 77 to [040]..[076].
QString InsertNcm() {
    return QStringLiteral(
        "insert into ncm ([001],[002],[003],[004],[005],[006],[007],[008],[009],[010],[011],"
        "[012],[013],[014],[015],[016],[017],[018],[019],[020],[021],[022],[023],[024],[025],"
        "[026],[027],[028],[029],[030],[031],[032],[033],[034],[035],[036],[037],[038],[039],"
        "[077],[040],[041],[042],[043],[044],[045],[046],[047],[048],[049],[050],[051],[052],"
        "[053],[054],[055],[056],[057],[058],[059],[060],[061],[062],[063],[064],[065],[066],"
        "[067],[068],[069],[070],[071],[072],[073],[074],[075],[076],[078],[079],[080],[081],"
        "[082],[083],[POSICION_ARANCELARIA]) values (");
}

// The 83 fields, all trimmed, then the tariff position built from the first
// three: code "." suffix, and the check character joined without a dot only
// when code and suffix make exactly 14 characters. Runs on the reading thread.
void ValoresDeLinea(const QString& linea, const QVector<int>& anchos,
                    LecturaAnticipada::Fila& fila) {
    Estructuras::CortarLinea(linea, anchos, Estructuras::Recorte::TodosRecortados, fila.texto,
                             fila.valores);
    QString& posicion = fila.extra;
    posicion.clear();
    bool completa = false;
    for (int k = 1; k <= 3 && k <= fila.valores.size() && !completa; ++k) {
        const QStringView pieza = fila.valores.at(k - 1);
        if (posicion.size() == 14) {
            posicion += pieza;
            completa = true;
        } else {
            if (!posicion.isEmpty())
                posicion += QLatin1Char('.');
            posicion += pieza;
        }
    }
    if (anchos.size() > 1)
        fila.valores << QStringView(posicion);
}

// The same from the line's bytes, straight into UTF-8.
void ValoresDeLineaUtf8(QByteArrayView linea, bool utf8, const QVector<int>& anchos,
                        LecturaAnticipada::Fila& fila) {
    Estructuras::CortarLineaUtf8(linea, utf8, anchos, Estructuras::Recorte::TodosRecortados,
                                 fila.textoUtf8, fila.piezas);
    QByteArray& posicion = fila.extraUtf8;
    posicion.resize(0); // its room stays
    qsizetype unidades = 0;
    for (int k = 1; k <= 3 && k <= fila.piezas.size(); ++k) {
        const QByteArrayView pieza = fila.piezas.at(k - 1);
        if (unidades == 14) {
            posicion += pieza;
            break;
        }
        if (!posicion.isEmpty()) {
            posicion += '.';
            ++unidades;
        }
        posicion += pieza;
        unidades += Estructuras::UnidadesUtf16(pieza);
    }
    if (anchos.size() > 1)
        fila.piezas << QByteArrayView(posicion);
}

CargaCompleta::Descripcion Descripcion() {
    CargaCompleta::Descripcion d;
    d.tabla = QStringLiteral("NCM");
    d.archivo = QStringLiteral("nomenclatura");
    d.carga = QStringLiteral("de la nomenclatura");
    d.apertura = QStringLiteral("[NCM] Abriendo Archivo de Origen...");
    d.registro = 1;
    d.campos = kCamposNcm;
    d.insercion = InsertNcm();
    d.lineasPorLote = kLineasPorLote;
    d.procedimiento = kProcedimiento;
    return d;
}

} // namespace

CargaNomenclatura::CargaNomenclatura(const DependenciasCarga& dependencias)
    : m_deps(dependencias), m_pantalla(dependencias.pantalla) {}

CargaNomenclatura::CargaNomenclatura(Global& global, Pantalla& pantalla)
    : CargaNomenclatura(DependenciasCarga::De(global, pantalla)) {}

CargaNomenclatura::~CargaNomenclatura() = default;

IConexion& CargaNomenclatura::Conexion() const {
    if (m_carga)
        return m_carga->Conexion();
    if (!m_deps.conexion)
        throw Errores::SinObjeto();
    return *m_deps.conexion;
}

IBrokerCore& CargaNomenclatura::Broker() const {
    if (!m_deps.broker)
        throw Errores::SinObjeto();
    return *m_deps.broker;
}

void CargaNomenclatura::Enviar(const QString& sql) {
    CargaCompleta::Enviar(Conexion(), sql);
}

bool CargaNomenclatura::EnviarIgnorando(const QString& sql) {
    try {
        Enviar(sql);
        return true;
    } catch (const ErrorSistema&) {
        return false;
    }
}

void CargaNomenclatura::InformarError(const ErrorSistema& error, const QString& procedimiento) {
    CargaCompleta::InformarError(m_pantalla, error, procedimiento);
}

QString CargaNomenclatura::EnComillas(const QString& valor) {
    QString doblado = valor;
    doblado.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doblado + QLatin1Char('\'');
}

void CargaNomenclatura::EnviarInformando(const QString& procedimiento,
                                         const QStringList& sentencias) {
    try {
        for (const QString& sql : sentencias)
            Enviar(sql);
    } catch (const ErrorSistema& e) {
        InformarError(e, procedimiento);
    }
}

void CargaNomenclatura::Leyenda(const QString& texto) {
    m_pantalla.Mensaje2(texto);
    m_pantalla.Ceder();
}

QString CargaNomenclatura::obtieneFechaNcm() {
    const QString ruta = Rutas::Unir(m_deps.carpetaPrograma, QStringLiteral("datos/ncm.txt"));
    const QFileInfo info(ruta);
    if (!info.isFile())
        throw Errores::ArchivoNoEncontrado(QLatin1Char(' ') + ruta);
    return info.lastModified().toString(QStringLiteral("dd/MM/yyyy"));
}

ResultadoCarga CargaNomenclatura::GenerarNCMCompleto(const QString& Origen, const QString& Salida) {
    Q_UNUSED(Salida);
    m_registro.reset();
    CargaCompleta carga(Descripcion(), m_deps, *this);
    m_carga = &carga;
    const auto soltar = qScopeGuard([this] { m_carga = nullptr; });
    return carga.Ejecutar(Origen);
}

void CargaNomenclatura::AntesDelCatalogo(CargaCompleta& carga) {
    // The caption names an output file, but this load writes none.
    carga.Linea(170);
    m_pantalla.Paso(10, QStringLiteral("[NCM] Creando el Archivo de Salida..."), 20);
    // The shared session is opened on every run and left open.
    carga.Linea(190);
    m_deps.sesion.PathBaseD(BaseLocal::Ruta(m_deps.carpetaPrograma));
    carga.Linea(200);
    m_deps.sesion.AbrirBase(0);
    carga.Linea(220);
    m_pantalla.Paso(QStringLiteral("[NCM] Leyendo estructura..."), 30);
}

QVector<int> CargaNomenclatura::Anchos(CargaCompleta& carga) {
    carga.Linea(230);
    Estructuras::leeAnchosNcm(m_deps.sesion, m_pantalla, m_deps.anchosNcm);
    return m_deps.anchosNcm;
}

void CargaNomenclatura::AntesDeCambiar(CargaCompleta& carga) {
    // The rows of record 1 of the catalogue the mode names are opened and kept
    // to the end, never read: the widths are always those of files.
    carga.Linea(240);
    m_deps.sesion.AbrirRS(m_registro,
                          m_deps.ajustes.NcmMode == 1
                              ? QStringLiteral("select * from filesP where id = 1 order by orden")
                              : Estructuras::ConsultaRegistro(1),
                          1, 0);
    carga.Linea(290);
    m_pantalla.Paso(QStringLiteral("[NCM] Borrando Indices y registros..."));
}

// From the first change to the rows.
void CargaNomenclatura::Preparar(CargaCompleta& carga) {
    TransaccionCarga& transaccion = carga.Transaccion();
    // Errors ignored from here: an index or a table state that is not there.
    for (const char* sql : kBorrarIndices)
        EnviarIgnorando(QString::fromLatin1(sql));
    if (m_deps.sqlServer) {
        EnviarIgnorando(ScriptBorrarIndices());
        // Truncation may be refused; the delete then empties the table.
        EnviarIgnorando(QStringLiteral("TRUNCATE TABLE NCM"));
        // The rows must be gone before new ones arrive: a failure ends the load.
        transaccion.Vaciar(QStringLiteral("DELETE FROM NCM"));
        EnviarIgnorando(QStringLiteral("CREATE UNIQUE CLUSTERED INDEX CLUSTERED001002003 ON ncm "
                                       "([001] asc, [002] asc , [003] asc)"));
        // Errors reported again from here.
    } else {
        transaccion.Vaciar(QStringLiteral("delete from ncm"));
        // Errors stay ignored on Access.
    }

    carga.Linea(580);
    m_pantalla.Paso(QStringLiteral("[NCM] Actualizando en Base de datos..."), 40);
    carga.Linea(600);
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Ocupado);

    const QString cambio068 = QStringLiteral("alter table ncm alter column [068] varchar(1)");
    if (m_deps.sqlServer) {
        // Reported: the load ends here, after NCM has been emptied.
        carga.Linea(630);
        transaccion.setSql(cambio068);
        carga.Linea(640);
        transaccion.Ejecutar();
    } else {
        EnviarIgnorando(cambio068);
    }

    // Errors ignored on both kinds: a column that exists refuses its addition.
    for (int columna = 69; columna <= 83; ++columna)
        EnviarIgnorando(QStringLiteral("alter table ncm add [%1] varchar(1)")
                            .arg(columna, 3, 10, QLatin1Char('0')));
    EnviarIgnorando(QStringLiteral("Alter table NCM Add POSICION_ARANCELARIA VARCHAR(15)"));
}

FilasDeArchivo::Corte CargaNomenclatura::Corte(const QVector<int>& anchos) {
    FilasDeArchivo::Corte corte;
    corte.texto = [anchos](const QString& linea, LecturaAnticipada::Fila& fila) {
        ValoresDeLinea(linea, anchos, fila);
    };
    corte.bytes = [anchos](QByteArrayView linea, bool utf8, LecturaAnticipada::Fila& fila) {
        ValoresDeLineaUtf8(linea, utf8, anchos, fila);
    };
    return corte;
}

// The nomenclature date is field 64 of the first line.
void CargaNomenclatura::PrimeraFila(const FilasDeArchivo::Fila& fila, bool enUtf8) {
    if (kCampoFecha > m_deps.anchosNcm.size() - 1)
        return;
    m_pantalla.FechaNcm(enUtf8 ? QString::fromUtf8(fila.piezas.at(kCampoFecha - 1))
                               : fila.valores.at(kCampoFecha - 1).toString());
    m_pantalla.Ceder();
}

void CargaNomenclatura::TrasFilas(CargaCompleta& carga, qint64 lineas) {
    // Statement by statement, what was sent stays whatever follows.
    if (carga.Transaccion().PorSentencia())
        carga.Resultado().filas = lineas;
}

void CargaNomenclatura::PasoFinal(CargaCompleta& carga, int numero,
                                  const std::function<void()>& accion) {
    carga.Linea(numero);
    if (m_deps.sqlServer) {
        accion();
        return;
    }
    try {
        accion();
    } catch (const ErrorSistema&) {
    }
}

// From the index PA to the end.
void CargaNomenclatura::Completar(CargaCompleta& carga, qint64 lineas) {
    carga.AvisarSinLeer();
    RegistrarFecha(carga);
    Corregir(carga);
    PasoFinal(carga, 2110, [&] {
        if (m_registro)
            m_registro->Cerrar();
    });
    PasoFinal(carga, 2120, [&] { carga.Archivo().Cerrar_Archivo(); });
    PasoFinal(carga, 2130, [&] { m_pantalla.Mensaje1(QStringLiteral("[NCM] FIN DE PROCESO")); });
    PasoFinal(carga, 2140, [&] { m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal); });
    carga.Confirmar(lineas);
}

void CargaNomenclatura::RegistrarFecha(CargaCompleta& carga) {
    m_pantalla.Mensaje2(QStringLiteral("Actualizando INDICES..."));
    // Errors ignored: duplicate positions (possible on Access) leave NCM without PA.
    EnviarIgnorando(QStringLiteral("CREATE UNIQUE INDEX [PA] ON ncm ([POSICION_ARANCELARIA] asc)"));
    if (m_deps.sqlServer) {
        EnviarIgnorando(QStringLiteral("TRUNCATE TABLE CONTROL_FECHA"));
        EnviarIgnorando(QStringLiteral("DELETE FROM CONTROL_FECHA"));
    } else {
        EnviarIgnorando(QStringLiteral("delete from CONTROL_FECHA"));
    }
    // From here to the end each statement is a PasoFinal.
    QString fecha;
    QString fechaProc;
    QString fechaCol;
    PasoFinal(carga, 1960, [&] { fecha = obtieneFechaNcm(); });
    PasoFinal(carga, 1980,
              [&] { fechaProc = Broker().getDateFormatbyEntity(QStringLiteral("NCM"), fecha); });
    PasoFinal(carga, 1990,
              [&] { fechaCol = Broker().getDateFormatbyEntity(QStringLiteral("NCM"), fecha); });
    PasoFinal(carga, 2000, [&] {
        Conexion().setSql(QStringLiteral("insert into CONTROL_FECHA (FECHAPROC,FECHA) values (") +
                          fechaProc + QLatin1Char(',') + fechaCol + QLatin1Char(')'));
    });
    PasoFinal(carga, 2010, [&] { Conexion().Ejecutar(); });
}

void CargaNomenclatura::Corregir(CargaCompleta& carga) {
    // The corrections pick their rows by [001] and [002]. SQL Server has its
    // clustered index on them; elsewhere an index of the same columns serves
    // them and goes away after the last one, so NCM keeps only PA. Its name is
    // one the load drops first thing, should a run end before it is dropped.
    const QString indiceCorrecciones = QStringLiteral("[001002]");
    if (!m_deps.sqlServer)
        EnviarIgnorando(
            QStringLiteral("CREATE INDEX %1 ON ncm ([001], [002])").arg(indiceCorrecciones));
    cambiaIvaAlNcm();
    cambiaUnidadEstadisticaAlNcm();
    cambiaUnidadDelDerechoEspecífico();
    agregaPosicionesRANCHOS();
    agregaPosicionesCODIGOSPI();
    agregaPosicionesTRAM();
    agregaPosicionesCHAS_CAPE();
    agregaPosicionesBK();
    // These pass their errors on to the load.
    PasoFinal(carga, 2090, [&] { agregaPosicionesImpuestosInternos(); });
    PasoFinal(carga, 2100, [&] { anulaTasasAlNcm(); });
    if (!m_deps.sqlServer)
        EnviarIgnorando(QStringLiteral("DROP INDEX %1 ON ncm").arg(indiceCorrecciones));
}
