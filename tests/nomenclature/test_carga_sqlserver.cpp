// The full nomenclature load on SQL Server: the statement sequence on the
// recording connection, its batches, its error regimes and its captions.
#include "EntornoCarga.h"

#include "nomenclature/CargaNomenclatura.h"
#include "services/ErrorSistema.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Base = EntornoCarga::Base;
using Tipo = PantallaGrabadora::Tipo;

// Column list shared by the batch inserts on this connection: the 83 numbered fields and
// POSICION_ARANCELARIA, 84 in all. The order is not purely numeric, since [077] stands between
// [039] and [040]. The text stops right after "values (", so a test can append the first values of
// a record and match the beginning of an insert exactly.
const QString InsertNcm = QStringLiteral(
    "insert into ncm ([001],[002],[003],[004],[005],[006],[007],[008],[009],[010],[011],[012],"
    "[013],[014],[015],[016],[017],[018],[019],[020],[021],[022],[023],[024],[025],[026],[027],"
    "[028],[029],[030],[031],[032],[033],[034],[035],[036],[037],[038],[039],[077],[040],[041],"
    "[042],[043],[044],[045],[046],[047],[048],[049],[050],[051],[052],[053],[054],[055],[056],"
    "[057],[058],[059],[060],[061],[062],[063],[064],[065],[066],[067],[068],[069],[070],[071],"
    "[072],[073],[074],[075],[076],[078],[079],[080],[081],[082],[083],[POSICION_ARANCELARIA]) "
    "values (");

// Builds the statements expected before the first insert batch: seven index drops, the dynamic
// drop of whatever indexes remain, two ways of emptying the table, the clustered index, the type
// change of [068], and sixteen added columns. That makes 28 statements, so the first batch has
// index 28. Other tests use this size as an offset, and a change in the preparation must be made
// here as well.
QStringList Preparacion() {
    QStringList s = {
        QStringLiteral("drop index [001] on ncm"),
        QStringLiteral("drop index [001002] on ncm"),
        QStringLiteral("drop index [002] on ncm"),
        QStringLiteral("drop index [003] on ncm"),
        QStringLiteral("drop index [001002003] on ncm"),
        QStringLiteral("drop index ix_ncm001002003 on ncm"),
        QStringLiteral("drop index [PA] on ncm"),
        QStringLiteral("DECLARE @TableName NVARCHAR(128) = 'NCM' DECLARE @SchemaName NVARCHAR(128) "
                       "= 'dbo' DECLARE @sql NVARCHAR(MAX) = '' SELECT @sql += 'DROP INDEX ' + "
                       "QUOTENAME(i.name) + ' ON ' + QUOTENAME(s.name) + '.' + QUOTENAME(t.name) "
                       "+ ';'FROM sys.indexes i JOIN sys.tables t ON i.object_id = t.object_id "
                       "JOIN sys.schemas s ON t.schema_id = s.schema_id WHERE t.name = "
                       "@TableName AND s.name = @SchemaName AND i.type_desc <> 'HEAP' EXEC "
                       "sp_executesql @sql; "),
        QStringLiteral("TRUNCATE TABLE NCM"),
        QStringLiteral("DELETE FROM NCM"),
        QStringLiteral("CREATE UNIQUE CLUSTERED INDEX CLUSTERED001002003 ON ncm ([001] asc, "
                       "[002] asc , [003] asc)"),
        QStringLiteral("alter table ncm alter column [068] varchar(1)"),
    };
    // The literal zero in front of %1 gives three-digit names for this two-digit range: 69 becomes
    // [069] and 83 becomes [083]. A number of one or three digits would come out with the wrong
    // width.
    for (int c = 69; c <= 83; ++c)
        s << QStringLiteral("alter table ncm add [0%1] varchar(1)").arg(c);
    s << QStringLiteral("Alter table NCM Add POSICION_ARANCELARIA VARCHAR(15)");
    return s;
}

const QString CrearPA =
    QStringLiteral("CREATE UNIQUE INDEX [PA] ON ncm ([POSICION_ARANCELARIA] asc)");

// Cuts the operation name out of an error message. The marker " in procedure " is 14 characters
// long, so the name begins at i + 14 and runs to the next " of " found after the marker. From "...
// in procedure agregaPosicionesBK of Formulario FrmPrincipal" it returns "agregaPosicionesBK". The
// message must contain both markers, because a missing one is not handled.
QString ProcedimientoDe(const QString& mensaje) {
    const int i = mensaje.indexOf(QLatin1String(" in procedure "));
    return mensaje.mid(i + 14, mensaje.indexOf(QLatin1String(" of "), i) - i - 14);
}

// Counts the records in one batch. The match is case-sensitive and includes the space before the
// parenthesis, so the later "INSERT INTO NCM(" statements that copy from the CODIGOS tables do not
// count.
int Inserts(const QString& lote) {
    return lote.count(QStringLiteral("insert into ncm ("));
}

} // namespace

// The whole statement sequence of a small file, in order.
TEST(CargaNcmSqlServer, SecuenciaCompletaDeUnArchivoChico) {
    EntornoCarga e(Base::SqlServer);
    const QString origen = e.Archivo({LineaNcm(CamposGenerados(0)), LineaNcm(CamposGenerados(1))});
    // The date written to CONTROL_FECHA comes from this file's timestamp. Ten minutes before
    // midnight shows that the time of day is dropped without moving the day: the insert below
    // still expects '20260304'. The stamp is set after the file is written and before the load
    // reads it.
    e.FechaDeArchivo(QStringLiteral("datos/ncm.txt"), QDateTime(QDate(2026, 3, 4), QTime(23, 50)));
    e.Cargar(origen);

    const QStringList& s = e.grabadora->Sentencias();
    const QStringList prep = Preparacion();
    // Stops the test here if no batch was sent, because s.at(prep.size()) below needs that element
    // to exist.
    ASSERT_GE(s.size(), prep.size() + 1);
    EXPECT_EQ(s.mid(0, prep.size()), prep);

    // One batch: the two inserts joined with nothing between them.
    const QString lote = s.at(prep.size());
    EXPECT_EQ(Inserts(lote), 2);
    // The records keep the order of the file: generated record 0 has code 200 with letter U,
    // record 1 has code 100 with letter N. The last column is composed from the first three
    // fields, so '9027.90.99', '200' and 'U' give '9027.90.99.200U'.
    EXPECT_TRUE(lote.startsWith(InsertNcm + QStringLiteral("'9027.90.99','200','U','")));
    EXPECT_TRUE(lote.contains(QStringLiteral("','9027.90.99.200U')") + InsertNcm +
                              QStringLiteral("'9027.90.99','100','N',")));
    EXPECT_TRUE(lote.endsWith(QStringLiteral(",'9027.90.99.100N')")));

    // What follows the batch: index 0 creates PA, 1 to 3 renew CONTROL_FECHA, 4 to 36 are the 33
    // VAT corrections, and the closing statements start at 37. The expected list below covers
    // indexes 0 to 4, so its last entry is already the first correction.
    QStringList resto = s.mid(prep.size() + 1);
    const QStringList esperado = {
        CrearPA,
        QStringLiteral("TRUNCATE TABLE CONTROL_FECHA"),
        QStringLiteral("DELETE FROM CONTROL_FECHA"),
        QStringLiteral(
            "insert into CONTROL_FECHA (FECHAPROC,FECHA) values ('20260304','20260304')"),
        QStringLiteral("update ncm set [048] = '3' where [001] = '8473.30.99' and [002] = '910'"),
    };
    ASSERT_GE(resto.size(), esperado.size());
    EXPECT_EQ(resto.mid(0, esperado.size()), esperado);
    // The 33 VAT corrections, ending with its last statement.
    EXPECT_EQ(
        resto.at(36),
        QStringLiteral("update ncm set [048] = '1' where [001] = '8421.21.00' and [002] = '900'"));
    // The closing statements are compared character by character, including the uneven spacing
    // around commas and before FROM in the three copies. Those copies split CODIGO by position:
    // '9027.90.99.200U' gives '9027.90.99' from LEFT 10, '200' from the first three of the last
    // four characters, and 'U' from the last one. The two final updates zero the rates of the
    // positions loaded by this very file, in the order 200, 100.
    const QStringList final = {
        QStringLiteral("update ncm set [012] = '07' where [001] = '8507.80.00' and [002] = '000'"),
        QStringLiteral("update ncm set [012] = '01' where [001] = '9504.50.00'"),
        QStringLiteral("update ncm set [020] = '' where [001] = '5903.20.00'"),
        QStringLiteral("update ncm set [020] = '' where [001] = '6214.40.00'"),
        QStringLiteral("INSERT INTO NCM([001],[002],[003],[004],[012],[POSICION_ARANCELARIA]) "
                       "SELECT LEFT(CODIGO,10) AS [001],LEFT(RIGHT(CODIGO,4),3) AS [002],"
                       "RIGHT(CODIGO,1) AS [003],LEFT(TEXTO,250) AS [004],UNIDAD AS [012] ,CODIGO "
                       "as [POSICION_ARANCELARIA] FROM CODIGOS_RANCHO"),
        QStringLiteral("INSERT INTO NCM([001],[002],[003],[004],[012],[POSICION_ARANCELARIA]) "
                       "SELECT LEFT(CODIGO,10) AS [001],LEFT(RIGHT(CODIGO,4),3) AS [002],"
                       "RIGHT(CODIGO,1) AS [003],LEFT(TEXTO,250) AS [004],UNIDAD AS [012], CODIGO "
                       "as [POSICION_ARANCELARIA] FROM CODIGOS_SOLICITUDPARTICULAR"),
        QStringLiteral("INSERT INTO NCM([001],[002],[003],[004],[012],[POSICION_ARANCELARIA]) "
                       "SELECT LEFT(CODIGO,10) AS [001],LEFT(RIGHT(CODIGO,4),3) AS [002],"
                       "RIGHT(CODIGO,1) AS [003],LEFT(TEXTO,250) AS [004],UNIDAD AS [012], CODIGO "
                       "as [POSICION_ARANCELARIA]FROM CODIGOS_TRAM"),
        // CODIGOS_CHAS_CAPE and CODIGOS_BK have no rows: only their queries.
        QStringLiteral("INSERT INTO impuestos_internos(NCM,DECRETO) SELECT DISTINCT "
                       "POSICION_ARANCELARIA NCM,'SINDEC' DECRETO FROM ncm WHERE [040] = '*' AND "
                       "POSICION_ARANCELARIA NOT IN (SELECT NCM FROM impuestos_internos where "
                       "DECRETO ='SINDEC' AND NCM IS NOT NULL)"),
        QStringLiteral("update ncm set [015] = '00.00', [016] = '00.00', [021] = '00.00', [048] = "
                       "'0' where [001] = '9027.90.99' and [002] = '200'"),
        QStringLiteral("update ncm set [015] = '00.00', [016] = '00.00', [021] = '00.00', [048] = "
                       "'0' where [001] = '9027.90.99' and [002] = '100'"),
    };
    // The exact total, 4 + 33 + 10 = 47, makes sure nothing extra is sent between the groups or
    // after the last update.
    EXPECT_EQ(resto.size(), 4 + 33 + final.size());
    EXPECT_EQ(resto.mid(4 + 33), final);
    // Queries are recorded apart from statements. With no rows returned, neither the clearing of
    // [076] nor the rebuild of NCM_BienDeCapital is sent, which is why neither appears in the
    // statement list above.
    EXPECT_EQ(e.grabadora->Consultas(),
              QStringList({QStringLiteral("Select * From CODIGOS_CHAS_CAPE"),
                           QStringLiteral("Select NCM From CODIGOS_BK")}));
    EXPECT_TRUE(e.pantalla.Mensajes().isEmpty()) << e.pantalla.Mensajes().join('\n').toStdString();
    EXPECT_EQ(e.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
}

// Captions, progress and the date display, in their order.
TEST(CargaNcmSqlServer, CaptionsYProgresoEnOrden) {
    EntornoCarga e(Base::SqlServer);
    e.Cargar(e.ArchivoGenerado(3));
    // Textos picks out the calls of one kind, so each list checks the order within its kind. The
    // order between different kinds is checked further down through Secuencia.
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1),
              QStringList({QStringLiteral("[NCM] Abriendo Archivo de Origen..."),
                           QStringLiteral("[NCM] Creando el Archivo de Salida..."),
                           QStringLiteral("[NCM] Leyendo estructura..."),
                           QStringLiteral("[NCM] Borrando Indices y registros..."),
                           QStringLiteral("[NCM] Actualizando en Base de datos..."),
                           QStringLiteral("[NCM] FIN DE PROCESO")}));
    EXPECT_EQ(e.pantalla.Textos(Tipo::Progreso),
              QStringList({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                           QStringLiteral("40")}));
    // Three records never fill a batch of fifty, so the first caption is the one for the
    // remainder. The CHAS/CAPE and capital goods captions appear even though their queries return
    // no rows here.
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje2),
              QStringList({QStringLiteral("Agregando 3 registros..."),
                           QStringLiteral("Actualizando INDICES..."),
                           QStringLiteral("Posiciones de Rancho ..."),
                           QStringLiteral("Posiciones de Solicitud Particular ..."),
                           QStringLiteral("Posiciones de TRAM ..."),
                           QStringLiteral("Posiciones de CHAS/CAPE ..."),
                           QStringLiteral("Posiciones de Bien de Capital ..."),
                           QStringLiteral("Posiciones Impuestos Internos ...")}));
    // Field 64 of the first line only.
    EXPECT_EQ(e.pantalla.Textos(Tipo::FechaNcm), QStringList({QStringLiteral("01/12/2026")}));

    // The hourglass from the step that starts the updates to the end.
    const QStringList seq = e.pantalla.Secuencia();
    // The search runs from the end, so it finds the last switch to the busy pointer. That call
    // must come directly after progress 40, and the pointer goes back to normal after the closing
    // caption, as the very last screen call.
    const int ocupado = seq.lastIndexOf(QStringLiteral("Puntero:ocupado"));
    ASSERT_GE(ocupado, 0);
    EXPECT_EQ(seq.at(ocupado - 1), QStringLiteral("Progreso:40"));
    EXPECT_EQ(seq.mid(seq.size() - 2), QStringList({QStringLiteral("Mensaje1:[NCM] FIN DE PROCESO"),
                                                    QStringLiteral("Puntero:normal")}));
    // The load yields after every field of every line, and more.
    EXPECT_GT(e.pantalla.Cesiones(), 3 * 83);
}

// Records are sent in groups of fifty, with any remainder as a last, shorter batch. The sizes lie
// on both sides of the limit: 49 gives one partial batch, 50 and 100 fill theirs exactly, and 120
// gives 50, 50 and 20. A full batch shows the running count as its caption, while a remainder
// shows the total of the file, so 120 ends with "Agregando 120 registros..." and not with 20.
TEST(CargaNcmSqlServer, LotesDeCincuenta) {
    const struct {
        int lineas;
        QVector<int> lotes;
        QStringList mensajes2; // up to "Actualizando INDICES..."
    } casos[] = {
        {49, {49}, {QStringLiteral("Agregando 49 registros...")}},
        {50, {50}, {QStringLiteral("50")}},
        {100, {50, 50}, {QStringLiteral("50"), QStringLiteral("100")}},
        {120,
         {50, 50, 20},
         {QStringLiteral("50"), QStringLiteral("100"),
          QStringLiteral("Agregando 120 registros...")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.lineas);
        EntornoCarga e(Base::SqlServer);
        e.Cargar(e.ArchivoGenerado(caso.lineas));
        const QStringList& s = e.grabadora->Sentencias();
        // Index of the first batch, right after the preparation statements.
        const int inicio = Preparacion().size();
        for (int i = 0; i < caso.lotes.size(); ++i) {
            const QString& lote = s.at(inicio + i);
            EXPECT_EQ(Inserts(lote), caso.lotes.at(i));
            // Within a batch each insert follows the closing of the one before with no separator,
            // so a batch of n records has n - 1 such joints: 49 for fifty records, 19 for the
            // remainder of 120.
            EXPECT_EQ(lote.count(QStringLiteral("')") + InsertNcm), caso.lotes.at(i) - 1);
        }
        // PA must come directly after the last expected batch. For 50 and 100 records this proves
        // that no empty batch is sent when nothing is left over.
        EXPECT_EQ(s.at(inicio + caso.lotes.size()), CrearPA);
        QStringList m2 = e.pantalla.Textos(Tipo::Mensaje2);
        // Taking one caption more than the case lists brings in "Actualizando INDICES...", so an
        // unexpected caption before it would make the comparison fail.
        EXPECT_EQ(m2.mid(0, caso.mensajes2.size() + 1),
                  caso.mensajes2 + QStringList{QStringLiteral("Actualizando INDICES...")});
    }
}

// A file whose reading ends before its first record would only empty NCM:
// refused before anything is sent, whatever follows the empty first line.
TEST(CargaNcmSqlServer, UnaPrimeraLineaVaciaSeRechazaSinEnviarNada) {
    // The first file is just an empty line. The second has a valid record after the empty line,
    // and it is refused all the same, with the count of non-empty lines that were left unread.
    const QList<QStringList> archivos = {{QString()}, {QString(), LineaNcm(CamposGenerados(0))}};
    const QStringList sinLeer = {QString(), QStringLiteral(", y 1 líneas no vacías la siguen")};
    for (int i = 0; i < archivos.size(); ++i) {
        SCOPED_TRACE(i);
        EntornoCarga e(Base::SqlServer);
        // Puts a known text on the date display beforehand. The last check then shows that the
        // refused load did not write to it, since this call remains the single one of its kind.
        e.pantalla.FechaNcm(QStringLiteral("anterior"));
        const QString origen = e.Archivo(archivos.at(i));
        e.Cargar(origen);
        EXPECT_EQ(e.grabadora->Sentencias(), QStringList());
        // Both values go into one arg call, which replaces %1 and %2 in a single pass. A percent
        // sign in the path could not be taken for a placeholder, as it could with two chained
        // calls.
        EXPECT_EQ(e.pantalla.Mensajes(),
                  QStringList(QStringLiteral("No se puede cargar el archivo de nomenclatura %1: no "
                                             "tiene registros: la lectura termina en la línea 1, "
                                             "que está vacía%2.\r\n\r\nLa tabla NCM no se "
                                             "modificó.")
                                  .arg(origen, sinLeer.at(i))));
        EXPECT_EQ(e.pantalla.Textos(Tipo::FechaNcm), QStringList({QStringLiteral("anterior")}));
    }
}

// Reported errors end the load with the number of the failing statement.
TEST(CargaNcmSqlServer, ErroresInformadosConSuLinea) {
    // Each case makes one step fail and expects the number reported for that step. The last field
    // is a prefix, enough to show that the failing statement was also the last one sent. The text
    // "[002] = '200'" does not match the batch insert, where the column name and the value stand
    // apart, so that failure comes at the update that zeroes the rates.
    const struct {
        const char* falla;
        int linea;
        const char* ultima; // the last statement sent
    } casos[] = {
        {"alter column [068]", 640, "alter table ncm alter column [068] varchar(1)"},
        {"insert into CONTROL_FECHA", 2010,
         "insert into CONTROL_FECHA (FECHAPROC,FECHA) values ('20260304','20260304')"},
        {"INSERT INTO impuestos_internos", 2090, "INSERT INTO impuestos_internos"},
        {"[002] = '200'", 2100, "update ncm set [015]"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.falla);
        EntornoCarga e(Base::SqlServer);
        const QString origen = e.ArchivoGenerado(2);
        // The CONTROL_FECHA case compares the whole statement with its date, so the timestamp has
        // to be fixed. Otherwise the expected text would depend on the day the test runs.
        e.FechaDeArchivo(QStringLiteral("datos/ncm.txt"),
                         QDateTime(QDate(2026, 3, 4), QTime(8, 0)));
        e.grabadora->FallarSiContiene(QString::fromUtf8(caso.falla), 207,
                                      QStringLiteral("Invalid column name"));
        e.Cargar(origen);
        // The list must hold exactly one message: the common error text followed by ". Linea: "
        // and the number. The operations that catch their own errors report without that suffix.
        EXPECT_EQ(e.pantalla.Mensajes(),
                  QStringList({TextoError(207, QStringLiteral("Invalid column name"),
                                          QStringLiteral("GenerarNCMCompleto")) +
                               QStringLiteral(". Linea: %1").arg(caso.linea)}));
        // The message has to be the last screen call, so nothing else is shown after the error.
        EXPECT_EQ(e.pantalla.Llamadas().last().tipo, Tipo::Mensaje);
        EXPECT_EQ(e.pantalla.Llamadas().last().icono, Pantalla::Icono::Ninguno);
        EXPECT_EQ(e.pantalla.Llamadas().last().titulo, QStringLiteral("tariffload"));
        EXPECT_TRUE(e.grabadora->Sentencias().last().startsWith(QString::fromUtf8(caso.ultima)));
        // The load ended there: no closing caption, the hourglass stays.
        EXPECT_FALSE(e.pantalla.Textos(Tipo::Mensaje1).contains("[NCM] FIN DE PROCESO"));
        EXPECT_EQ(e.pantalla.PunteroActual(), Pantalla::Puntero::Ocupado);
    }
}

// Spells out the whole message as a literal instead of building it with TextoError, so the wording
// is checked independently of that helper. The quotes inside the server's text must pass through
// unchanged.
TEST(CargaNcmSqlServer, MensajeDeErrorExacto) {
    EntornoCarga e(Base::SqlServer);
    e.grabadora->FallarSiContiene(QStringLiteral("alter column [068]"), 4902,
                                  QStringLiteral("Cannot find the object \"ncm\""));
    e.Cargar(e.ArchivoGenerado(1));
    EXPECT_EQ(e.pantalla.Mensajes(),
              QStringList({QStringLiteral(
                  "Error 4902 (Cannot find the object \"ncm\") in procedure GenerarNCMCompleto of "
                  "Formulario FrmPrincipal. Linea: 640")}));
    // The caption of the interrupted step stays on the screen, since the load does not replace it
    // after an error.
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1).last(),
              QStringLiteral("[NCM] Actualizando en Base de datos..."));
}

// The nomenclature is loaded from another folder and datos/ncm.txt does not exist. The load gets
// past the inserts and fails when it needs that file's date, after CONTROL_FECHA has been emptied
// and before its new row is inserted. That is why the DELETE is the last statement.
TEST(CargaNcmSqlServer, SinDatosNcmTxtSeInformaConLinea1960) {
    EntornoCarga e(Base::SqlServer);
    const QString origen =
        e.Archivo({LineaNcm(CamposGenerados(0))}, QStringLiteral("datosP/ncm.txt"));
    e.Cargar(origen);
    ASSERT_EQ(e.pantalla.Mensajes().size(), 1);
    // The text between the parentheses is left open, and the checks cover the number before it and
    // the ending after it.
    EXPECT_TRUE(e.pantalla.Mensajes().first().startsWith(QStringLiteral("Error 53 (")));
    EXPECT_TRUE(e.pantalla.Mensajes().first().endsWith(QStringLiteral(
        ") in procedure GenerarNCMCompleto of Formulario FrmPrincipal. Linea: 1960")));
    EXPECT_EQ(e.grabadora->Sentencias().last(), QStringLiteral("DELETE FROM CONTROL_FECHA"));
}

// Errors of the preparation, of PA and of emptying CONTROL_FECHA are ignored.
TEST(CargaNcmSqlServer, ErroresIgnoradosNoDetienenLaCarga) {
    EntornoCarga e(Base::SqlServer);
    // Some fragments cover several statements: "TRUNCATE TABLE" matches both emptied tables, and
    // "CREATE UNIQUE" matches the clustered index and PA. The added columns need two fragments
    // because the statements use two spellings. The type change of [068] is left out on purpose,
    // as its failure ends the load on this base.
    for (const char* texto :
         {"drop index", "DECLARE @TableName", "TRUNCATE TABLE", "DELETE FROM CONTROL_FECHA",
          "CREATE UNIQUE", "alter table ncm add", "Alter table NCM Add"})
        e.grabadora->FallarSiContiene(QString::fromLatin1(texto));
    e.Cargar(e.ArchivoGenerado(2));
    EXPECT_TRUE(e.pantalla.Mensajes().isEmpty()) << e.pantalla.Mensajes().join('\n').toStdString();
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1).last(), QStringLiteral("[NCM] FIN DE PROCESO"));
}

// An insert batch that fails goes to the caller; nothing after it runs.
TEST(CargaNcmSqlServer, InsercionFallidaPasaAlLlamador) {
    EntornoCarga e(Base::SqlServer);
    const QString origen = e.ArchivoGenerado(120);
    // Statements are counted from 1. After the 28 of the preparation, number 29 is the first batch
    // and number 30, the one that fails, is the second.
    e.grabadora->FallarEnSentencia(Preparacion().size() + 2, 2627,
                                   QStringLiteral("Violation of UNIQUE KEY constraint"));
    // A try block is used rather than EXPECT_THROW so that the error number can be read from the
    // caught exception.
    try {
        e.Cargar(origen);
        ADD_FAILURE() << "the error was not passed on";
    } catch (const ErrorSistema& error) {
        EXPECT_EQ(error.Numero(), 2627);
    }
    // The first batch was sent, the second failed, no third and no PA.
    EXPECT_EQ(e.grabadora->Sentencias().size(), Preparacion().size() + 2);
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje2), QStringList({QStringLiteral("50")}));
    EXPECT_TRUE(e.pantalla.Mensajes().isEmpty());
    EXPECT_EQ(e.pantalla.PunteroActual(), Pantalla::Puntero::Ocupado);
}

// The label in TipoBase selects the SQL Server path, not the kind of connection, which stays the
// same in every case. Spaces around the label do not matter but its case does: " SQL " takes the
// dynamic index drop, while "sql" and "Sql" take the same plain delete as "ACCESS".
TEST(CargaNcmSqlServer, EtiquetaDeLaBase) {
    const struct {
        const char* tipo;
        const char* vaciado; // the statement after the seven drops
    } casos[] = {
        {" SQL ", "DECLARE @TableName NVARCHAR(128) = 'NCM' "},
        {"sql", "delete from ncm"},
        {"Sql", "delete from ncm"},
        {"ACCESS", "delete from ncm"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        EntornoCarga e(Base::SqlServer);
        e.global.TipoBase = QString::fromLatin1(caso.tipo);
        e.Cargar(e.ArchivoGenerado(1));
        // Indexes 0 to 6 are the seven drops, so index 7 is the first statement in which the two
        // paths differ.
        EXPECT_TRUE(e.grabadora->Sentencias().at(7).startsWith(QString::fromLatin1(caso.vaciado)));
    }
}

// The Access variant over the recording connection: the type change of [068]
// and, from the emptying of CONTROL_FECHA on, every error is ignored. A failing
// statement is skipped; an operation without handling of its own loses its
// rest; the load runs to its end without a message.
TEST(CargaNcmSqlServer, EnAccessLosErroresSeIgnoranHastaElFin) {
    // The first three cases expect the load to go on with the statement after the failing one. In
    // the last case the failure happens inside the operation that zeroes the rates. It has no
    // handling of its own, so the error leaves it, and the update for position 100 is lost
    // although the load itself continues to its end.
    const struct {
        const char* falla;
        const char* siguiente; // the statement sent right after the failing one
        const char* ausente;   // or null: a statement that must not be sent
    } casos[] = {
        {"alter column [068]", "alter table ncm add [069] varchar(1)", nullptr},
        {"insert into CONTROL_FECHA", "CREATE INDEX [001002] ON ncm ([001], [002])", nullptr},
        {"INSERT INTO impuestos_internos", "update ncm set [015]", nullptr},
        {"[001] = '9027.90.99' and [002] = '200'", nullptr,
         "[001] = '9027.90.99' and [002] = '100'"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.falla);
        EntornoCarga e(Base::SqlServer, QStringLiteral("ACCESS"));
        const QString origen = e.ArchivoGenerado(2);
        e.grabadora->FallarSiContiene(QString::fromUtf8(caso.falla));
        e.Cargar(origen);
        EXPECT_TRUE(e.pantalla.Mensajes().isEmpty())
            << e.pantalla.Mensajes().join('\n').toStdString();
        EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1).last(), QStringLiteral("[NCM] FIN DE PROCESO"));
        EXPECT_EQ(e.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
        const QStringList& s = e.grabadora->Sentencias();
        int fallida = -1;
        // The loop stops at the first statement containing the fragment, so the next index is the
        // one sent right after the failure.
        for (int i = 0; i < s.size() && fallida < 0; ++i)
            if (s.at(i).contains(QString::fromUtf8(caso.falla)))
                fallida = i;
        ASSERT_GE(fallida, 0);
        if (caso.siguiente) {
            ASSERT_LT(fallida + 1, s.size());
            EXPECT_TRUE(s.at(fallida + 1).startsWith(QString::fromUtf8(caso.siguiente)))
                << s.at(fallida + 1).toStdString();
        }
        if (caso.ausente) {
            for (const QString& sentencia : s) {
                EXPECT_FALSE(sentencia.contains(QString::fromUtf8(caso.ausente)));
            }
        }
    }
}

// A missing nomenclature file is refused before the main database is touched,
// and it is not created.
TEST(CargaNcmSqlServer, ArchivoInexistenteSeRechazaSinTocarLaBase) {
    // Only the path is built and no file is written there. The last check relies on this: opening
    // a missing file for reading must not leave an empty one behind.
    EntornoCarga e(Base::SqlServer);
    const QString origen = e.carpeta.Ruta(QStringLiteral("datos/no-existe.txt"));
    e.Cargar(origen);
    EXPECT_TRUE(e.grabadora->Registro().isEmpty());
    EXPECT_EQ(e.pantalla.Mensajes(),
              QStringList({QStringLiteral("No se encuentra el archivo de nomenclatura: ") + origen +
                           QStringLiteral("\r\n\r\nLa tabla NCM no se modificó.")}));
    // The opening caption is shown before the file is looked for, so it is the single one. The
    // refusal comes before any progress and before the pointer changes, and nothing has to be
    // restored.
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1),
              QStringList({QStringLiteral("[NCM] Abriendo Archivo de Origen...")}));
    EXPECT_TRUE(e.pantalla.Textos(Tipo::Progreso).isEmpty());
    EXPECT_EQ(e.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
    EXPECT_FALSE(QFileInfo::exists(origen));
}

// The operations that catch their own errors: the message names the
// operation, its later statements are skipped, the load goes on.
TEST(CorreccionesYPosicionesSqlServer, CadaOperacionInformaSuPropioError) {
    // Each fragment hits a statement of one operation, and the third field is the start of what
    // the next operation sends. Failing on '07', for example, skips the update of 9504.50.00 and
    // goes on with the [020] updates. After TRAM the next statement is the one for
    // impuestos_internos, because the CHAS/CAPE and capital goods steps send nothing when their
    // queries return no rows.
    const struct {
        const char* falla;
        const char* procedimiento;
        const char* siguiente; // first statement of the next operation, still sent
    } casos[] = {
        {"[001] = '4902.90.00' and [002] = '990'", "cambiaIvaAlNcm", "update ncm set [012]"},
        {"[012] = '07'", "cambiaUnidadEstadisticaAlNcm", "update ncm set [020]"},
        {"[020] = '' where [001] = '5903.20.00'", "cambiaUnidadDelDerechoEspecífico",
         "INSERT INTO NCM("},
        {"FROM CODIGOS_RANCHO", "agregaPosicionesRANCHOS", "INSERT INTO NCM("},
        {"FROM CODIGOS_SOLICITUDPARTICULAR", "agregaPosicionesCODIGOSPI", "INSERT INTO NCM("},
        {"FROM CODIGOS_TRAM", "agregaPosicionesTRAM", "INSERT INTO impuestos_internos"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.procedimiento);
        EntornoCarga e(Base::SqlServer);
        e.grabadora->FallarSiContiene(QString::fromUtf8(caso.falla), 547,
                                      QStringLiteral("The statement conflicted"));
        e.Cargar(e.ArchivoGenerado(1));
        ASSERT_EQ(e.pantalla.Mensajes().size(), 1);
        // The text ends with the name of the form and has no ". Linea: " part, unlike an error
        // reported by the load itself.
        EXPECT_EQ(e.pantalla.Mensajes().first(),
                  TextoError(547, QStringLiteral("The statement conflicted"),
                             QString::fromUtf8(caso.procedimiento)));
        const QStringList& s = e.grabadora->Sentencias();
        int fallida = -1;
        for (int i = 0; i < s.size(); ++i)
            if (s.at(i).contains(QString::fromUtf8(caso.falla)))
                fallida = i;
        ASSERT_GE(fallida, 0);
        EXPECT_TRUE(s.at(fallida + 1).startsWith(QString::fromUtf8(caso.siguiente)))
            << s.at(fallida + 1).toStdString();
        EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1).last(), QStringLiteral("[NCM] FIN DE PROCESO"));
    }
}

TEST(CorreccionesYPosicionesSqlServer, MensajesExactosDeLasOperaciones) {
    EntornoCarga e(Base::SqlServer);
    // The operations are called directly, without a load, so the recorded statements and messages
    // belong to them alone.
    CargaNomenclatura carga(e.global, e.pantalla);
    e.grabadora->FallarSiContiene(QStringLiteral("update"), 8152,
                                  QStringLiteral("String or binary data would be truncated"));
    carga.cambiaUnidadDelDerechoEspecífico();
    EXPECT_EQ(e.pantalla.Mensajes(),
              QStringList({QStringLiteral(
                  "Error 8152 (String or binary data would be truncated) in procedure "
                  "cambiaUnidadDelDerechoEspecífico of Formulario FrmPrincipal")}));
    // The operation has two updates. The first one fails, is recorded, and the second is skipped.
    EXPECT_EQ(e.grabadora->Sentencias().size(), 1);
    // anulaTasasAlNcm catches nothing: the second position is not reached.
    e.grabadora->Limpiar();
    // Clearing the recorder drops the recorded statements but leaves the failure in force, so the
    // single statement counted next is the first update of this call.
    EXPECT_THROW(carga.anulaTasasAlNcm(), ErrorSistema);
    EXPECT_EQ(e.grabadora->Sentencias().size(), 1);
}

TEST(CorreccionesYPosicionesSqlServer, MarcasChasCapeYBienesDeCapital) {
    EntornoCarga e(Base::SqlServer);
    // Three rows with different needs: an ordinary code, a null that must produce no update, and a
    // code with an apostrophe that must be doubled inside the literal, so O'1 is sent as 'O''1'.
    e.grabadora->ResponderConsulta(
        QStringLiteral("CODIGOS_CHAS_CAPE"),
        {{QStringLiteral("NCM")},
         {{QStringLiteral("8473.30.99.910A")}, {QVariant()}, {QStringLiteral("O'1")}}});
    // These codes are prefixes, not whole positions. Each gets a percent sign for LIKE, so 8473
    // becomes '8473%' and takes in every position that begins with it. The apostrophe is doubled
    // here too.
    e.grabadora->ResponderConsulta(
        QStringLiteral("CODIGOS_BK"),
        {{QStringLiteral("NCM")}, {{QStringLiteral("8473")}, {QStringLiteral("9'0")}}});
    CargaNomenclatura carga(e.global, e.pantalla);
    carga.agregaPosicionesCHAS_CAPE();
    carga.agregaPosicionesBK();
    EXPECT_TRUE(e.pantalla.Mensajes().isEmpty());
    // The NOT IN condition leaves out positions already inserted for an earlier prefix.
    // Overlapping prefixes would otherwise insert the same position twice and break the unique
    // index of the table.
    const QString insertBk =
        QStringLiteral("INSERT INTO NCM_BienDeCapital (NCM) SELECT DISTINCT POSICION_ARANCELARIA "
                       "FROM NCM WHERE POSICION_ARANCELARIA LIKE '%1' AND POSICION_ARANCELARIA "
                       "NOT IN (SELECT NCM FROM NCM_BienDeCapital)");
    // Order matters in both operations. [076] is cleared once before the marks are set, or old
    // marks would survive. The capital goods table is dropped, created, indexed and emptied before
    // the first insert, so the inserts start without rows from an earlier run.
    EXPECT_EQ(
        e.grabadora->Sentencias(),
        QStringList({
            QStringLiteral("Update NCM set [076] = ''"),
            QStringLiteral(
                "Update NCM set [076] = '*' where POSICION_ARANCELARIA = '8473.30.99.910A'"),
            QStringLiteral("Update NCM set [076] = '*' where POSICION_ARANCELARIA = 'O''1'"),
            QStringLiteral("DROP TABLE NCM_BienDeCapital"),
            QStringLiteral("CREATE TABLE [dbo].[NCM_BienDeCapital](NCM varchar(15) NOT NULL)"),
            QStringLiteral("CREATE UNIQUE CLUSTERED INDEX [IX_NCMBIENDECAPITAL] on "
                           "[dbo].[NCM_BienDeCapital] (NCM ASC)"),
            QStringLiteral("TRUNCATE TABLE NCM_BienDeCapital"),
            insertBk.arg(QStringLiteral("8473%")),
            insertBk.arg(QStringLiteral("9''0%")),
        }));
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje2),
              QStringList({QStringLiteral("Posiciones de CHAS/CAPE ..."),
                           QStringLiteral("Posiciones de Bien de Capital ...")}));
}

TEST(CorreccionesYPosicionesSqlServer, FallasDeChasCapeYBienesDeCapital) {
    // One of the first two fields is set in each case: either the query fails or a statement does.
    // The last field counts the statements sent, including the failing one. A failed query leaves
    // 0, so nothing is cleared before the codes have been read. A failure on code '2' gives 3: the
    // clearing of [076], the mark for '1' and the failing one, with '3' not reached.
    const struct {
        const char* consultaFallida;  // or null
        const char* sentenciaFallida; // or null
        const char* procedimiento;
        int enviadas;
    } casos[] = {
        {"CODIGOS_CHAS_CAPE", nullptr, "agregaPosicionesCHAS_CAPE", 0},
        {nullptr, "[076] = '*' where POSICION_ARANCELARIA = '2'", "agregaPosicionesCHAS_CAPE", 3},
        {"CODIGOS_BK", nullptr, "agregaPosicionesBK", 0},
        // Every form of the rebuild is refused and ignored (the plain forms
        // are tried too); the first insert fails and ends it.
        {nullptr, "NCM_BienDeCapital", "agregaPosicionesBK", 7},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.procedimiento);
        EntornoCarga e(Base::SqlServer);
        const ConexionGrabadora::Filas filas = {
            {QStringLiteral("NCM")},
            {{QStringLiteral("1")}, {QStringLiteral("2")}, {QStringLiteral("3")}}};
        // The fragment is common to both queries, so the same three rows serve whichever operation
        // the case runs. A query failure set afterwards takes precedence over this answer.
        e.grabadora->ResponderConsulta(QStringLiteral("From CODIGOS"), filas);
        if (caso.consultaFallida)
            e.grabadora->FallarConsulta(QString::fromLatin1(caso.consultaFallida));
        if (caso.sentenciaFallida)
            e.grabadora->FallarSiContiene(QString::fromLatin1(caso.sentenciaFallida), 3604,
                                          QStringLiteral("Duplicate key was ignored"));
        CargaNomenclatura carga(e.global, e.pantalla);
        // The operation to run is chosen by the ending of its name, so a new case for another
        // operation would need its own branch here.
        if (QString::fromLatin1(caso.procedimiento).endsWith(QLatin1String("BK")))
            carga.agregaPosicionesBK();
        else
            carga.agregaPosicionesCHAS_CAPE();
        ASSERT_EQ(e.pantalla.Mensajes().size(), 1);
        // The error number and text are not compared, because a failing query uses the recorder's
        // default error while a failing statement uses the one given above.
        EXPECT_TRUE(e.pantalla.Mensajes().first().endsWith(
            QStringLiteral(") in procedure %1 of Formulario FrmPrincipal")
                .arg(QString::fromLatin1(caso.procedimiento))));
        EXPECT_EQ(ProcedimientoDe(e.pantalla.Mensajes().first()),
                  QString::fromLatin1(caso.procedimiento));
        EXPECT_EQ(e.grabadora->Sentencias().size(), caso.enviadas);
    }
}
