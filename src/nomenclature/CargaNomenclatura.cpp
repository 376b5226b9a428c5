#include "nomenclature/CargaNomenclatura.h"

#include "services/BaseLocal.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/Global.h"
#include "services/Pantalla.h"
#include "services/Texto.h"
#include "services/TransaccionCarga.h"
#include "structures/Estructuras.h"
#include "structures/FilasDeArchivo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>

#include <functional>
#include <numeric>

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

QString TextoRechazo(const QString& origen, const QString& problema) {
    return QStringLiteral("No se puede cargar el archivo de nomenclatura %1: %2.")
        .arg(origen, problema);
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

} // namespace

CargaNomenclatura::CargaNomenclatura(Global& global, Pantalla& pantalla)
    : m_global(global), m_pantalla(pantalla) {}

IConexion& CargaNomenclatura::Conexion() const {
    if (m_transaccion)
        return *m_transaccion;
    if (!m_global.ConexionNCM)
        throw Errores::SinObjeto();
    return *m_global.ConexionNCM;
}

IBrokerCore& CargaNomenclatura::Broker() const {
    if (!m_global.oBroker)
        throw Errores::SinObjeto();
    return *m_global.oBroker;
}

void CargaNomenclatura::Enviar(const QString& sql) {
    IConexion& conexion = Conexion();
    conexion.setSql(sql);
    conexion.Ejecutar();
}

bool CargaNomenclatura::EnviarIgnorando(const QString& sql) {
    try {
        Enviar(sql);
        return true;
    } catch (const ErrorSistema&) {
        return false;
    }
}

void CargaNomenclatura::InformarError(const ErrorSistema& error, const QString& procedimiento,
                                      const QString& agregado) {
    m_pantalla.Mensaje(QStringLiteral("Error %1 (%2) in procedure %3 of Formulario FrmPrincipal")
                               .arg(error.Numero())
                               .arg(error.Descripcion(), procedimiento) +
                           agregado,
                       Pantalla::Icono::Ninguno);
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

bool CargaNomenclatura::Rechazar(const QString& texto, Pantalla::Icono icono) {
    m_pantalla.Mensaje(texto + QStringLiteral("\r\n\r\n") +
                           TransaccionCarga::SinCambios(QStringLiteral("NCM")),
                       icono);
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
    return false;
}

void CargaNomenclatura::Leyenda(const QString& texto) {
    m_pantalla.Mensaje2(texto);
    m_pantalla.Ceder();
}

QString CargaNomenclatura::obtieneFechaNcm() {
    const QString ruta = Rutas::Unir(m_global.CarpetaPrograma, QStringLiteral("datos/ncm.txt"));
    const QFileInfo info(ruta);
    if (!info.isFile())
        throw Errores::ArchivoNoEncontrado(QLatin1Char(' ') + ruta);
    return info.lastModified().toString(QStringLiteral("dd/MM/yyyy"));
}

ResultadoCarga CargaNomenclatura::GenerarNCMCompleto(const QString& Origen, const QString& Salida) {
    Q_UNUSED(Salida);
    ResultadoCarga resultado;
    resultado.tabla = QStringLiteral("NCM");
    // Declared first, so it is released last: whatever ends the load before
    // its commit rolls the transaction back.
    std::unique_ptr<TransaccionCarga> transaccion;
    // Both belong to this call and are released however it ends.
    std::unique_ptr<ClassFile> archivo;
    std::unique_ptr<ConjuntoLocal> registro;
    const bool sqlServer = m_global.EsSqlServer();
    // The number of the statement running, shown when it fails.
    int linea = 0;
    const auto soltar = qScopeGuard([this] { m_transaccion = nullptr; });

    // A reported error ends the load: undone first, so no lock is held while
    // the message waits for the operator.
    auto informar = [&](const ErrorSistema& e) {
        if (transaccion) {
            transaccion->Revertir();
            resultado.desenlace = transaccion->PorSentencia()
                                      ? ResultadoCarga::Desenlace::Parcial
                                      : ResultadoCarga::Desenlace::Revertida;
        }
        InformarError(e, kProcedimiento, QStringLiteral(". Linea: %1").arg(linea));
    };
    try {
        try {
            if (!Preparar(Origen, sqlServer, archivo, registro, linea, transaccion))
                return resultado;
        } catch (const ErrorSistema& e) {
            informar(e);
            return resultado;
        }

        // Not caught: an error of the row loop ends the load and goes to the
        // caller, the transaction undone on the way.
        qint64 lineas = 0;
        try {
            lineas = CargarLineas(*archivo, sqlServer);
        } catch (const CargaInterrumpida& c) {
            throw c.Causa();
        }
        // Statement by statement, what was sent stays whatever follows.
        if (transaccion->PorSentencia())
            resultado.filas = lineas;
        // The rows must be those of the file that was checked.
        const QString cambio = ArchivoEntrada::Cambiado(Origen, m_entrada);
        if (!cambio.isEmpty()) {
            transaccion->Revertir();
            resultado.desenlace = transaccion->PorSentencia()
                                      ? ResultadoCarga::Desenlace::Parcial
                                      : ResultadoCarga::Desenlace::Revertida;
            m_pantalla.Mensaje(TextoRechazo(Origen, cambio) + QStringLiteral("\r\n\r\n") +
                                   transaccion->Desenlace(),
                               Pantalla::Icono::Exclamacion);
            m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
            return resultado;
        }
        resultado.sinLeer = m_entrada.sinLeer;
        // A trailer after a blank line may be intended: the reading stops
        // there, but not without saying so.
        if (m_entrada.sinLeer > 0)
            m_pantalla.Nota(ArchivoEntrada::NotaSinLeer(Origen, m_entrada));

        try {
            Completar(sqlServer, *archivo, registro.get(), linea);
        } catch (const ErrorSistema& e) {
            informar(e);
            return resultado;
        }
        transaccion->Confirmar();
        resultado.desenlace = ResultadoCarga::Desenlace::Confirmada;
        resultado.filas = lineas;
    } catch (const CargaInterrumpida& c) {
        resultado.desenlace = c.BaseNoDisponible() ? ResultadoCarga::Desenlace::BaseNoDisponible
                              : transaccion && transaccion->PorSentencia()
                                  ? ResultadoCarga::Desenlace::Parcial
                                  : ResultadoCarga::Desenlace::Revertida;
        m_pantalla.Mensaje(c.Texto(), Pantalla::Icono::Critico);
    }
    return resultado;
}

// Steps up to the row loop. False when the load ends quietly (file not opened).
bool CargaNomenclatura::Preparar(const QString& Origen, bool sqlServer,
                                 std::unique_ptr<ClassFile>& archivo,
                                 std::unique_ptr<ConjuntoLocal>& registro, int& linea,
                                 std::unique_ptr<TransaccionCarga>& transaccion) {
    // Errors reported from here: message with the statement number, the load ends.
    linea = 40;
    m_pantalla.Mensaje1(QStringLiteral("[NCM] Abriendo Archivo de Origen..."));
    m_pantalla.Ceder();

    // Opening would create a missing file empty, and the load would then empty
    // NCM and insert nothing: refuse it before the main database is touched.
    if (!QFileInfo::exists(Origen)) {
        m_pantalla.Mensaje(QStringLiteral("No se encuentra el archivo de nomenclatura: %1\r\n\r\n"
                                          "La tabla NCM no se modificó.")
                               .arg(Origen),
                           Pantalla::Icono::Exclamacion);
        m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
        return false;
    }
    // Nothing is emptied before the load knows it can fill.
    m_entrada = ArchivoEntrada::Revisar(Origen, sqlServer);
    if (!m_entrada.problema.isEmpty())
        return Rechazar(TextoRechazo(Origen, m_entrada.problema), Pantalla::Icono::Exclamacion);
    linea = 60;
    archivo = std::make_unique<ClassFile>(m_pantalla);
    linea = 70;
    ArchivoEntrada::Abrir(*archivo, Origen, m_entrada);
    linea = 80;
    if (!archivo->Archivo_Estado()) {
        // ClassFile has shown why.
        linea = 90;
        m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal);
        return false;
    }

    // The caption names an output file, but this load writes none.
    linea = 120;
    m_pantalla.Progreso(10);
    linea = 130;
    m_pantalla.Mensaje1(QStringLiteral("[NCM] Creando el Archivo de Salida..."));
    m_pantalla.Ceder();
    linea = 170;
    m_pantalla.Progreso(20);
    m_pantalla.Ceder();

    // The shared session is opened on every run and left open.
    linea = 190;
    ClassBase& sesion = m_global.SesionLocal(m_pantalla);
    const QString estructuras = BaseLocal::Ruta(m_global.CarpetaPrograma);
    sesion.PathBaseD(estructuras);
    linea = 200;
    sesion.AbrirBase(0);

    linea = 210;
    m_pantalla.Mensaje1(QStringLiteral("[NCM] Leyendo estructura..."));
    linea = 220;
    m_pantalla.Progreso(30);
    m_pantalla.Ceder();
    linea = 230;
    const QString catalogo = QStringLiteral("El catálogo de estructuras %1 no sirve para la carga "
                                            "de la nomenclatura: ")
                                 .arg(estructuras);
    try {
        Estructuras::leeAnchosNcm(sesion, m_pantalla, m_global.AnchosNcm);
    } catch (const Estructuras::CatalogoInvalido& e) {
        return Rechazar(catalogo + e.Descripcion() + QLatin1Char('.'), Pantalla::Icono::Critico);
    }
    if (m_global.AnchosNcm.size() - 1 != kCamposNcm)
        return Rechazar(catalogo + QStringLiteral("el registro 1 tiene %1 campos y la carga "
                                                  "necesita exactamente %2.")
                                       .arg(m_global.AnchosNcm.size() - 1)
                                       .arg(kCamposNcm),
                        Pantalla::Icono::Critico);
    // Only now is the width of a record known.
    const QString largo = ArchivoEntrada::LineaDemasiadoLarga(
        m_entrada, std::accumulate(m_global.AnchosNcm.cbegin(), m_global.AnchosNcm.cend(), 0LL));
    if (!largo.isEmpty())
        return Rechazar(TextoRechazo(Origen, largo), Pantalla::Icono::Exclamacion);
    // The rows of record 1 of the catalogue the mode names are opened and kept
    // to the end, never read: the widths are always those of files.
    linea = 240;
    sesion.AbrirRS(registro,
                   m_global.NcmMode == 1
                       ? QStringLiteral("select * from filesP where id = 1 order by orden")
                       : Estructuras::ConsultaRegistro(1),
                   1, 0);

    linea = 290;
    m_pantalla.Mensaje1(QStringLiteral("[NCM] Borrando Indices y registros..."));
    m_pantalla.Ceder();

    // From the first change on, every statement goes through the load's
    // transaction (statement by statement with --por-sentencia).
    transaccion = std::make_unique<TransaccionCarga>(Conexion(),
                                                     m_global.PorSentencia
                                                         ? TransaccionCarga::Modo::PorSentencia
                                                         : TransaccionCarga::Modo::Transaccion,
                                                     QStringLiteral("NCM"));
    m_transaccion = transaccion.get();
    transaccion->Iniciar();

    // Errors ignored from here: an index or a table state that is not there.
    for (const char* sql : kBorrarIndices)
        EnviarIgnorando(QString::fromLatin1(sql));
    if (sqlServer) {
        EnviarIgnorando(ScriptBorrarIndices());
        // Truncation may be refused; the delete then empties the table.
        EnviarIgnorando(QStringLiteral("TRUNCATE TABLE NCM"));
        // The rows must be gone before new ones arrive: a failure ends the load.
        transaccion->Vaciar(QStringLiteral("DELETE FROM NCM"));
        EnviarIgnorando(QStringLiteral("CREATE UNIQUE CLUSTERED INDEX CLUSTERED001002003 ON ncm "
                                       "([001] asc, [002] asc , [003] asc)"));
        // Errors reported again from here.
    } else {
        transaccion->Vaciar(QStringLiteral("delete from ncm"));
        // Errors stay ignored on Access.
    }

    linea = 570;
    m_pantalla.Mensaje1(QStringLiteral("[NCM] Actualizando en Base de datos..."));
    linea = 580;
    m_pantalla.Progreso(40);
    m_pantalla.Ceder();
    linea = 600;
    m_pantalla.CambiarPuntero(Pantalla::Puntero::Ocupado);

    const QString cambio068 = QStringLiteral("alter table ncm alter column [068] varchar(1)");
    if (sqlServer) {
        // Reported: the load ends here, after NCM has been emptied.
        linea = 630;
        Conexion().setSql(cambio068);
        linea = 640;
        Conexion().Ejecutar();
    } else {
        EnviarIgnorando(cambio068);
    }

    // Errors ignored on both kinds: a column that exists refuses its addition.
    for (int columna = 69; columna <= 83; ++columna)
        EnviarIgnorando(QStringLiteral("alter table ncm add [%1] varchar(1)")
                            .arg(columna, 3, 10, QLatin1Char('0')));
    EnviarIgnorando(QStringLiteral("Alter table NCM Add POSICION_ARANCELARIA VARCHAR(15)"));
    return true;
}

// The row loop. Errors passed on to the caller, on both kinds: the rows sent
// before stay, nothing after runs.
qint64 CargaNomenclatura::CargarLineas(ClassFile& archivo, bool sqlServer) {
    const QVector<int> anchos = m_global.AnchosNcm;
    FilasDeArchivo::Corte corte;
    corte.texto = [anchos](const QString& linea, LecturaAnticipada::Fila& fila) {
        ValoresDeLinea(linea, anchos, fila);
    };
    corte.bytes = [anchos](QByteArrayView linea, bool utf8, LecturaAnticipada::Fila& fila) {
        ValoresDeLineaUtf8(linea, utf8, anchos, fila);
    };
    // The nomenclature date is field 64 of the first line.
    const auto fecha = [this, &anchos](const LecturaAnticipada::Fila& fila, bool enUtf8) {
        if (kCampoFecha > anchos.size() - 1)
            return;
        m_pantalla.FechaNcm(enUtf8 ? QString::fromUtf8(fila.piezas.at(kCampoFecha - 1))
                                   : fila.valores.at(kCampoFecha - 1).toString());
        m_pantalla.Ceder();
    };
    std::unique_ptr<FilasDeArchivo::Destino> destino;
    if (sqlServer)
        destino = std::make_unique<FilasDeArchivo::Lotes>(Conexion(), InsertNcm(), kLineasPorLote,
                                                          m_pantalla);
    else
        destino = std::make_unique<FilasDeArchivo::PorFila>(Conexion(), InsertNcm(), m_pantalla);
    return FilasDeArchivo::Alimentar(archivo, corte, *destino, m_pantalla, int(anchos.size()) - 1,
                                     fecha);
}

// From the index PA to the end.
void CargaNomenclatura::Completar(bool sqlServer, ClassFile& archivo, ConjuntoLocal* registro,
                                  int& linea) {
    m_pantalla.Mensaje2(QStringLiteral("Actualizando INDICES..."));
    // Errors ignored: duplicate positions (possible on Access) leave NCM without PA.
    EnviarIgnorando(QStringLiteral("CREATE UNIQUE INDEX [PA] ON ncm ([POSICION_ARANCELARIA] asc)"));
    if (sqlServer) {
        EnviarIgnorando(QStringLiteral("TRUNCATE TABLE CONTROL_FECHA"));
        EnviarIgnorando(QStringLiteral("DELETE FROM CONTROL_FECHA"));
    } else {
        EnviarIgnorando(QStringLiteral("delete from CONTROL_FECHA"));
    }

    // From here to the end: SQL Server reports an error with the number of its
    // statement and ends the load; Access ignores it and goes on with the next
    // statement (an operation without handling of its own skips its rest).
    auto paso = [&](int numero, const std::function<void()>& accion) {
        linea = numero;
        if (sqlServer) {
            accion();
            return;
        }
        try {
            accion();
        } catch (const ErrorSistema&) {
        }
    };

    QString fecha;
    QString fechaProc;
    QString fechaCol;
    paso(1960, [&] { fecha = obtieneFechaNcm(); });
    paso(1980, [&] { fechaProc = Broker().getDateFormatbyEntity(QStringLiteral("NCM"), fecha); });
    paso(1990, [&] { fechaCol = Broker().getDateFormatbyEntity(QStringLiteral("NCM"), fecha); });
    paso(2000, [&] {
        Conexion().setSql(QStringLiteral("insert into CONTROL_FECHA (FECHAPROC,FECHA) values (") +
                          fechaProc + QLatin1Char(',') + fechaCol + QLatin1Char(')'));
    });
    paso(2010, [&] { Conexion().Ejecutar(); });

    // The corrections pick their rows by [001] and [002]. SQL Server has its
    // clustered index on them; elsewhere an index of the same columns serves
    // them and goes away after the last one, so NCM keeps only PA. Its name is
    // one the load drops first thing, should a run end before it is dropped.
    const QString indiceCorrecciones = QStringLiteral("[001002]");
    if (!sqlServer)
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
    paso(2090, [&] { agregaPosicionesImpuestosInternos(); });
    paso(2100, [&] { anulaTasasAlNcm(); });
    if (!sqlServer)
        EnviarIgnorando(QStringLiteral("DROP INDEX %1 ON ncm").arg(indiceCorrecciones));

    paso(2110, [&] {
        if (registro)
            registro->Cerrar();
    });
    paso(2120, [&] { archivo.Cerrar_Archivo(); });
    paso(2130, [&] { m_pantalla.Mensaje1(QStringLiteral("[NCM] FIN DE PROCESO")); });
    paso(2140, [&] { m_pantalla.CambiarPuntero(Pantalla::Puntero::Normal); });
}
