// Start-up and the run of dbpatch on the embedded main database, without a window.
#include "Actualizacion.h"
#include "EjecucionScripts.h"
#include "ProgramaInstalado.h"
#include "RevisionScripts.h"
#include "VistaGrabadora.h"

#include "services/ArchivoBroker.h"
#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"
#include "services/Fabrica.h"

#include "support/ConexionGrabadora.h"
#include "support/ImpresionQt.h"
#include "support/Montaje.h"
#include "support/PantallaGrabadora.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

// A recording screen that lets a test look at the database while a message is
// shown, as an operator would find it.
class PantallaSondeada : public PantallaGrabadora {
public:
    using PantallaGrabadora::PantallaGrabadora;
    // The probe runs before the base class records the call, so a test that looks at the screen
    // from inside it does not yet find the message being shown. What it sees of the database is
    // the state the run had reached when it decided to speak.
    void Mensaje(const QString& texto, Icono icono, const QString& titulo) override {
        if (alMostrar)
            alMostrar();
        PantallaGrabadora::Mensaje(texto, icono, titulo);
    }
    // Empty by default, which makes the screen a plain recorder. Once set it runs at each message,
    // so a probe that stores a result keeps the one from the last message.
    std::function<void()> alMostrar;
};

// Start-up and the run on a program folder of their own.
struct Updater {
    // The members are built before this body runs, so the variable is set after Actualizacion
    // exists but before Arrancar reads anything through it. It belongs to the process: the Updater
    // built last decides which folder is searched, so a test with two of them has to start the
    // first before it builds the second.
    explicit Updater(const QString& tipo = QStringLiteral("SQLITE")) : programa(tipo) {
        qputenv("ProgramFiles", carpeta.ProgramFiles().toLocal8Bit());
    }
    // The fixed text holds a quoted argument with a blank in it; start-up hands it to the view
    // unchanged, where it is recorded as comandos:-x "y z". Tests of the dry run call
    // actualizacion.Arrancar themselves, because they need another text and mode.
    bool Arrancar() { return actualizacion.Arrancar(QStringLiteral("-x \"y z\"")); }
    QStringList Filas() { return programa.Filas(); }

    // The order of these members matters: carpeta is a reference into programa, fabrica takes its
    // path from carpeta, vista holds on to pantalla, and actualizacion is given all of them.
    // Destruction goes the other way round, so actualizacion goes first, while what it was built
    // from is still alive.
    ProgramaInstalado programa;
    CarpetaPrueba& carpeta = programa.carpeta;
    FabricaPlugins fabrica{FabricaPlugins::CarpetaComponentes(carpeta.Programa())};
    PantallaSondeada pantalla{QStringLiteral("dbpatch")};
    VistaGrabadora vista{pantalla};
    Actualizacion actualizacion{fabrica, pantalla, vista, carpeta.Programa()};
};

} // namespace

TEST(Actualizacion, ElArchivoDelBrokerSeBuscaComoEnTariffload) {
    // Not below the program-files folder: named with --broker it is read; the
    // lookup without it names what it tried.
    Updater u;
    // The file stays in the same folder under another name, so a start-up that succeeds can only
    // have used the path it was told.
    const QString movido = u.carpeta.Kelvane() + QStringLiteral("/otro.ini");
    ASSERT_TRUE(
        QFile::rename(u.carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"), movido));
    {
        // The path is set through a static call and therefore outlives this Updater. The guard
        // withdraws it at the end of the block, also when an exception leaves it; otherwise the
        // second half of the test would find the named file instead of failing.
        ArchivoBroker::Indicar(movido);
        const auto olvidar = qScopeGuard([] { ArchivoBroker::Indicar(QString()); });
        EXPECT_TRUE(u.Arrancar());
    }
    // The package's file in /etc would be found instead.
    QString porQue;
    // The second half needs a machine where no other broker file can be found. If the system
    // folder cannot be hidden the test is skipped with the reason given, after the first half has
    // already been checked.
    if (!OcultarCarpetaDelSistema(porQue))
        GTEST_SKIP() << porQue.toStdString();
    // A new Updater points ProgramFiles at its own folder, from which the broker file is then
    // removed. The earlier one would not do: its variable is replaced here and its file was
    // renamed.
    Updater otro;
    ASSERT_TRUE(QFile::remove(otro.carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini")));
    try {
        otro.Arrancar();
        // Reached only if start-up returns without throwing. Without this line a lookup that
        // quietly found some other file would let the test pass.
        ADD_FAILURE() << "sin error";
    } catch (const ErrorSistema& e) {
        EXPECT_EQ(e.Numero(), 53);
        // Only the start is compared: the heading and the first place tried, followed by the
        // variable it came from. Places tried after that one are left open.
        EXPECT_TRUE(e.Descripcion().startsWith(
            QStringLiteral("No se encontró el archivo del broker. Se buscó en:\n  ") +
            otro.carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini (ProgramFiles)\n")))
            << e.Descripcion().toStdString();
    }
}

// Follows one whole run through the view's record: start-up first, then the run, with each
// caption, batch and yield in its place.
TEST(Actualizacion, ArranqueYEjecucionEnOrden) {
    Updater u;
    // Written before A.sql and with its extension in capitals: the list must not follow the order
    // of creation, and .SQL must count as a script just as .sql does.
    u.carpeta.EscribirArchivo(QStringLiteral("b.SQL"), Insertar(QStringLiteral("b"), 1));
    u.carpeta.EscribirArchivo(QStringLiteral("A.sql"),
                              Insertar(QStringLiteral("A"), 1) + Insertar(QStringLiteral("A"), 2));
    ASSERT_TRUE(u.Arrancar());
    EXPECT_EQ(u.vista.Registro(),
              (QStringList{"temporizador", "lista:A.sql", "lista:b.SQL", "comandos:-x \"y z\""}));

    // Drops what start-up recorded, so the next comparison holds the run alone.
    u.vista.Limpiar();
    // A.sql has two batches and b.SQL one, hence 2 scripts and 3 batches. The batch index starts
    // again at 0 in b.SQL while the count of yields goes on, so its only batch is recorded as
    // batch 0 after 2 yields. Batch 1 of A.sql begins with a line end: a cut takes out the GO
    // alone, and the rest of that line stays with the batch that follows.
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::Terminado);
    // One yield before each batch, after its caption.
    EXPECT_EQ(
        u.vista.Registro(),
        (QStringList{"boton inactivo", "script 0:A.sql",
                     "lote 0 tras 0 cesiones:INSERT INTO T VALUES ('A', 1);\r\n",
                     "lote 1 tras 1 cesiones:\r\nINSERT INTO T VALUES ('A', 2);\r\n",
                     "script 1:b.SQL", "lote 0 tras 2 cesiones:INSERT INTO T VALUES ('b', 1);\r\n",
                     "confirmado:2 scripts, 3 lotes"}));
    EXPECT_EQ(u.pantalla.Cesiones(), 3);
    EXPECT_TRUE(u.pantalla.Mensajes().isEmpty());
    EXPECT_EQ(u.Filas(), (QStringList{"A|1", "A|2", "b|1"}));
}

// An ACCESS program makes start-up return false after an information message. That is an ordinary
// outcome and not an error, so nothing is thrown until the run is asked for all the same.
TEST(Actualizacion, UnaBaseAccessNoSeActualiza) {
    Updater u(QStringLiteral("ACCESS"));
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    EXPECT_FALSE(u.Arrancar());
    // No timer, no list, no connection taken.
    EXPECT_TRUE(u.vista.Registro().isEmpty());
    ASSERT_EQ(u.pantalla.Llamadas().size(), 1);
    const auto& mensaje = u.pantalla.Llamadas().front();
    EXPECT_EQ(mensaje.texto, QStringLiteral("No es necesario aplicar esta actualización."));
    EXPECT_EQ(mensaje.icono, Pantalla::Icono::Informacion);
    EXPECT_EQ(mensaje.titulo, QStringLiteral("dbpatch"));
    // Ejecutar depends on an Arrancar that returned true. After a refusal it throws instead of
    // returning a status, so a caller has to look at the result of Arrancar first.
    EXPECT_THROW(u.actualizacion.Ejecutar(), ErrorSistema);
}

// The failure comes late on purpose: one script is complete and two batches of the next have run,
// so there are four rows to undo, and the index, the script name and the yield count all differ
// from their starting values.
TEST(Actualizacion, FalloEnElTercerLoteDelSegundoScript) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("1.sql"),
                              Insertar(QStringLiteral("1"), 1) + Insertar(QStringLiteral("1"), 2));
    u.carpeta.EscribirArchivo(QStringLiteral("2.sql"),
                              Insertar(QStringLiteral("2"), 1) + Insertar(QStringLiteral("2"), 2) +
                                  "INSERT INTO NoExiste VALUES (1);\r\nGO\r\n" +
                                  Insertar(QStringLiteral("2"), 4));
    ASSERT_TRUE(u.Arrancar());
    u.vista.Limpiar();
    // The database error does not leave Ejecutar as an exception. It is turned into a message and
    // a status, and the caller learns of the failure from that status alone.
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado);

    const QString lote = QStringLiteral("\r\nINSERT INTO NoExiste VALUES (1);\r\n");
    // The text of the failing batch is kept after the run. It is the batch exactly as it was sent,
    // with the line end left over from the GO line before it.
    EXPECT_EQ(u.actualizacion.TextoLote(), lote);
    // The batch is on the clipboard before the message is shown.
    EXPECT_EQ(
        u.vista.Registro().mid(u.vista.Registro().size() - 2),
        (QStringList{"lote 2 tras 4 cesiones:" + lote, "portapapeles tras 0 mensajes:" + lote}));
    ASSERT_EQ(u.pantalla.Mensajes().size(), 1);
    const auto& mensaje = u.pantalla.Llamadas().back();
    // The text is the database's error, the fixed phrase, the script and then "Linea", which is
    // the index of the batch counted from 0 and not a line of the file. The batch follows with no
    // separator: its own leading line end is what puts it on a new line.
    EXPECT_EQ(mensaje.texto, "no such table: NoExiste Actualización Cancelada. Script: 2.sql"
                             " - Linea: 2" +
                                 lote);
    EXPECT_EQ(mensaje.icono, Pantalla::Icono::Critico);
    EXPECT_EQ(mensaje.titulo, QStringLiteral("¡Atencion!"));
    // The rows of 1.sql are gone too, though that script had finished: all the scripts share one
    // transaction.
    EXPECT_TRUE(u.Filas().isEmpty());
}

// Failures that arise outside the execution of a batch still go through the same message, so the
// index and the batch text in it are whatever the run held at that moment.
TEST(Actualizacion, FallosQueNoSonDeUnLote) {
    const QByteArray lote = "INSERT INTO T VALUES ('x', 1);\r\nGO\r\n";
    const struct {
        const char* caso;
        std::function<void(CarpetaPrueba&)> antes;   // before start-up
        std::function<void(CarpetaPrueba&)> despues; // between start-up and the run
        QString mensaje;
    } casos[] = {
        // Opening fails: index 0 and the last batch of the script before.
        {"un script que ya no está",
         [](CarpetaPrueba& c) {
             // Two batches with different values, so that the message can show which one was held:
             // it quotes ('a', 2), the last batch that ran, although the script it names is b.sql.
             const QString a = QStringLiteral("a");
             c.EscribirArchivo(QStringLiteral("a.sql"), Insertar(a, 1) + Insertar(a, 2));
             c.EscribirArchivo(QStringLiteral("b.sql"), Insertar(QStringLiteral("b"), 1));
         },
         [](CarpetaPrueba& c) { QFile::remove(c.Ruta(QStringLiteral("b.sql"))); },
         QStringLiteral("No se encontró el archivo Actualización Cancelada. Script: b.sql"
                        " - Linea: 0\r\nINSERT INTO T VALUES ('a', 2);\r\n")},
        // The batch index is 16-bit: the 32768th batch overflows once it has run.
        {"32768 lotes",
         [&lote](CarpetaPrueba& c) {
             // The indexes go from 0 to 32767, the largest value of a signed 16-bit number. Batch
             // 32767 is executed, and moving on to 32768 is what overflows, so the message gives
             // 32767 and the rows of all the batches are undone.
             c.EscribirArchivo(QStringLiteral("x.sql"), lote.repeated(32768));
         },
         [](CarpetaPrueba&) {},
         QStringLiteral("Desbordamiento Actualización Cancelada. Script: x.sql - Linea: "
                        "32767\r\nINSERT INTO T VALUES ('x', 1);\r\n")},
    };
    for (const auto& caso : casos) {
        Updater u;
        // The scripts must exist before Arrancar, which builds the list the run will follow.
        // Changes made by despues come after that, so a file removed there is still listed and its
        // absence is met only when its turn comes.
        caso.antes(u.carpeta);
        ASSERT_TRUE(u.Arrancar()) << caso.caso;
        caso.despues(u.carpeta);
        EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado) << caso.caso;
        EXPECT_EQ(u.pantalla.Mensajes(), QStringList{caso.mensaje}) << caso.caso;
        EXPECT_TRUE(u.Filas().isEmpty()) << caso.caso;
    }
}

// The other side of the limit: the indexes run from 0 to 32766 and the counter ends at 32767,
// which still fits, so the script is confirmed.
TEST(Actualizacion, UnScriptDe32767LotesSeConfirma) {
    Updater u;
    u.carpeta.EscribirArchivo(
        QStringLiteral("x.sql"),
        QByteArray("INSERT INTO T VALUES ('x', 1);\r\nGO\r\n").repeated(32767));
    ASSERT_TRUE(u.Arrancar());
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::Terminado);
    // Counted by the database, which spares the test a comparison of 32767 separate rows.
    EXPECT_EQ(u.carpeta.Consultar(QStringLiteral("SELECT count(*) FROM T")), QStringList{"32767"});
}

// A request to end the program arrives as an exception out of a yield. It has to pass through
// Ejecutar untouched, with the transaction undone on its way out and no failure message shown.
TEST(Actualizacion, ElFinPedidoEnUnaCesionRevierte) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"),
                              Insertar(QStringLiteral("a"), 1) + Insertar(QStringLiteral("a"), 2));
    ASSERT_TRUE(u.Arrancar());
    // A yield comes before each batch, so the second one falls between the two inserts: the row
    // a|1 has been written and not confirmed when the exception is thrown. With the first yield
    // there would be nothing to undo.
    u.pantalla.FinEnCesion(2);
    EXPECT_THROW(u.actualizacion.Ejecutar(), FinPrograma);
    EXPECT_TRUE(u.pantalla.Mensajes().isEmpty());
    EXPECT_TRUE(u.Filas().isEmpty());
    // The connection is usable again: nothing was left open.
    u.carpeta.EjecutarEnBase(QStringLiteral("INSERT INTO T VALUES ('fuera', 0);"));
    EXPECT_EQ(u.Filas(), QStringList{"fuera|0"});
}

// The check covers all the scripts before the transaction begins. a.sql has nothing wrong with it
// and comes first, yet it does not run either.
TEST(Actualizacion, LosLotesQueTerminanOInicianUnaTransaccionRehusanLaEjecucion) {
    const struct {
        QByteArray lote;
        QString rechazo; // what the message names, after "Script: b.sql - "
    } casos[] = {
        {"INSERT INTO T VALUES ('b', 2);\r\nCOMMIT;\r\n", "Lote: 1 - Línea del lote: 3 - COMMIT"},
        {"commit transaction\r\n", "Lote: 1 - Línea del lote: 2 - commit"},
        {"END\r\n", "Lote: 1 - Línea del lote: 2 - END"},
        {"BEGIN TRANSACTION;\r\n", "Lote: 1 - Línea del lote: 2 - BEGIN"},
        {"ROLLBACK TO a;\r\n", "Lote: 1 - Línea del lote: 2 - ROLLBACK"},
    };
    for (const auto& caso : casos) {
        Updater u;
        u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        u.carpeta.EscribirArchivo(QStringLiteral("b.sql"),
                                  Insertar(QStringLiteral("b"), 1) + caso.lote + "GO\r\n");
        ASSERT_TRUE(u.Arrancar());
        u.vista.Limpiar();
        EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado)
            << caso.rechazo.toStdString();
        // Stops the case here if there is no message, since front() on an empty list is not valid.
        ASSERT_EQ(u.pantalla.Mensajes().size(), 1) << caso.rechazo.toStdString();
        EXPECT_EQ(u.pantalla.Mensajes().front(),
                  QStringLiteral("Actualización rehusada: estos lotes terminan o inician una "
                                 "transacción, lo que confirmaría o revertiría por su cuenta "
                                 "parte de la actualización. No se ejecutó ningún script; la base "
                                 "de datos no se modificó.\nScript: b.sql - ") +
                      caso.rechazo);
        EXPECT_EQ(u.pantalla.Llamadas().back().titulo, QStringLiteral("¡Atencion!"));
        // Nothing ran: no script shown, no batch sent.
        EXPECT_EQ(u.vista.Registro(), QStringList{"boton inactivo"});
        EXPECT_TRUE(u.Filas().isEmpty());
    }
}

// The opposite risk to the test before it: words that look like transaction control but are text,
// comments or part of a trigger or a CASE must not stop a legitimate script.
TEST(Actualizacion, TransaccionEnLiteralesComentariosDisparadoresYCaseSeEjecuta) {
    Updater u;
    // The last insert writes n = 2 and fires the trigger. Its UPDATE turns the first row from 1
    // into 10 and leaves the 2 alone, and its INSERT adds the row with 20, which does not meet the
    // condition n = 2. The three final rows therefore show that the whole body of the trigger was
    // stored, the statement after CASE ... END; included.
    u.carpeta.EscribirArchivo(
        QStringLiteral("a.sql"),
        "INSERT INTO T VALUES ('commit; END', 1); -- COMMIT\r\nGO\r\n"
        "/* ROLLBACK; */ CREATE TRIGGER tr AFTER INSERT ON T WHEN new.n = 2 BEGIN\r\n"
        "  UPDATE T SET n = CASE WHEN n = 1 THEN 10 ELSE n END;\r\n"
        "  INSERT INTO T VALUES ('disparador', 20);\r\nEND;\r\nGO\r\n"
        "INSERT INTO T SELECT CASE WHEN 1 THEN 'case' END, 2;\r\nGO\r\n");
    ASSERT_TRUE(u.Arrancar());
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::Terminado)
        << u.pantalla.Mensajes().join(QLatin1Char('\n')).toStdString();
    // The CASE ... END; inside the trigger's body did not end the trigger.
    EXPECT_EQ(u.Filas(), (QStringList{"commit; END|10", "case|2", "disparador|20"}));
}

TEST(Actualizacion, LaReversionOcurreAntesDelMensaje) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"),
                              Insertar(QStringLiteral("a"), 1) +
                                  "INSERT INTO NoExiste VALUES (1);\r\nGO\r\n");
    ASSERT_TRUE(u.Arrancar());
    // While the message waits, another program can write: no lock is held.
    QString sondeo = QStringLiteral("sin mensaje");
    // The probe captures the local variables by reference. This holds because it is called only
    // from within Ejecutar, while they are still in scope.
    u.pantalla.alMostrar = [&] {
        BaseSqlite::Opciones opciones;
        // With no wait, a lock still held by the run shows up at once as an error. A longer wait
        // would freeze the test, since the run cannot go on until this message returns.
        opciones.esperaMs = 0;
        try {
            auto otra =
                BaseSqlite::Abrir(u.carpeta.Kelvane() + QStringLiteral("/ncm.db"), opciones);
            // BEGIN IMMEDIATE asks for the write lock straight away, where a plain BEGIN would put
            // it off until the first write and so prove nothing. The ROLLBACK gives it back before
            // the count that follows.
            otra->EjecutarTexto(
                QStringLiteral("BEGIN IMMEDIATE; SELECT count(*) FROM T; ROLLBACK;"));
            auto filas = otra->Consultar(QStringLiteral("SELECT count(*) FROM T"));
            // The query has to be moved to its first row before a value can be read from it.
            filas->Paso();
            sondeo = filas->Valor(0).toString();
        } catch (const ErrorSistema& e) {
            // A failed probe leaves its error text in sondeo, so the comparison with "0" below
            // prints the reason instead of a bare mismatch.
            sondeo = e.Descripcion();
        }
    };
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado);
    EXPECT_EQ(sondeo, QStringLiteral("0")); // free, and the row of batch 0 already undone
    // Looked at once more after the run has returned, to see that nothing was written after the
    // message.
    EXPECT_EQ(u.carpeta.Consultar(QStringLiteral("SELECT count(*) FROM T")), QStringList{"0"});
}

// One sentence is stored in five encodings and must give the same row each time. The UTF-16 files
// need their byte order mark; UTF-8 is recognised with or without one, and what has no mark and is
// not valid UTF-8 is read as Windows-1252.
TEST(Actualizacion, LaMismaFilaDesdeCadaCodificacion) {
    // The euro sign matters here: Windows-1252 has it at byte 0x80, where Latin-1 has a control
    // character, so reading the file as Latin-1 would give a different row.
    const QString texto = QStringLiteral("ñandú € ü");
    const QByteArray sentencia =
        QStringLiteral("INSERT INTO T VALUES ('%1', 1);\r\nGO\r\n").arg(texto).toUtf8();
    QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
    // Each UTF-16 unit is split into its two bytes, in both orders. The euro sign, U+20AC, becomes
    // AC 20 in the little-endian copy and 20 AC in the big-endian one.
    for (const QChar c : QString::fromUtf8(sentencia)) {
        const char16_t u = c.unicode();
        utf16le += char(u & 0xFF);
        utf16le += char(u >> 8);
        utf16be += char(u >> 8);
        utf16be += char(u & 0xFF);
    }
    // The Windows-1252 bytes are written as two adjacent literals because a hexadecimal escape
    // takes in as many hex digits as follow it: in "\xF1and" the letter a would be read as part of
    // the number.
    const struct {
        const char* caso;
        QByteArray bytes;
    } casos[] = {
        {"UTF-8", sentencia},
        {"UTF-8 con marca", "\xEF\xBB\xBF" + sentencia},
        {"UTF-16LE con marca", utf16le},
        {"UTF-16BE con marca", utf16be},
        {"Windows-1252", "INSERT INTO T VALUES ('\xF1"
                         "and\xFA \x80 \xFC', 1);\r\nGO\r\n"},
    };
    for (const auto& caso : casos) {
        Updater u;
        u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), caso.bytes);
        ASSERT_TRUE(u.Arrancar());
        EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::Terminado) << caso.caso;
        EXPECT_EQ(u.Filas(), QStringList{texto + QStringLiteral("|1")}) << caso.caso;
    }
}

// Before the transaction: every kind of refusal named in one message, and
// nothing run.
TEST(Actualizacion, LoQueNoSeEjecutariaRehusaLaEjecucion) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), "INSERT INTO T VALUES ('a', 1);\r\n\r\n"
                                                       "INSERT INTO T VALUES ('a', 2);\r\n");
    u.carpeta.EscribirArchivo(QStringLiteral("b.sql"), Insertar(QStringLiteral("b"), 1) + "\n  \n" +
                                                           QByteArray(300, 'x') + "\n");
    // What follows the last GO is only comments, which lose nothing by not being run. The script
    // is therefore missing from the message.
    u.carpeta.EscribirArchivo(QStringLiteral("c.sql"),
                              Insertar(QStringLiteral("c"), 1) + "-- fin\r\n/* nada\r\nmas */\r\n");
    u.carpeta.EscribirArchivo(QStringLiteral("d.sql"), "\xEF\xBB\xBF" +
                                                           Insertar(QStringLiteral("d"), 1) +
                                                           "SELECT '\xFF';\r\nGO\r\n");
    u.carpeta.EscribirArchivo(QStringLiteral("e.sql"), "COMMIT;\r\nGO\r\nSELECT 1;");
    ASSERT_TRUE(u.Arrancar());
    u.vista.Limpiar();
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado);
    // The groups come in a fixed order by kind of fault and not by script, and within a group the
    // scripts keep the order of the list. The sentence saying that nothing was run closes the
    // first group only.
    EXPECT_EQ(u.pantalla.Mensajes(),
              QStringList{
                  QStringLiteral("Actualización rehusada: estos scripts tienen texto que no es "
                                 "válido en la codificación que indica su marca de orden de bytes "
                                 "(UTF-8 o UTF-16). No se ejecutó ningún script; la base de datos "
                                 "no se modificó.\n"
                                 "Script: d.sql - Línea: 3\n"
                                 "Falta una línea GO después de la última sentencia: lo que sigue "
                                 "a la última línea GO de un script, o un script sin ninguna, no "
                                 "se ejecutaría.\n"
                                 "Script: a.sql - Línea: 1 - INSERT INTO T VALUES ('a', 1);\n"
                                 "Script: b.sql - Línea: 5 - ") +
                  QString(100, QLatin1Char('x')) +
                  QStringLiteral("…\n"
                                 "Script: e.sql - Línea: 3 - SELECT 1;\n"
                                 "Estos lotes terminan o inician una transacción, lo que "
                                 "confirmaría o revertiría por su cuenta parte de la "
                                 "actualización.\n"
                                 "Script: e.sql - Lote: 0 - Línea del lote: 1 - COMMIT")});
    EXPECT_EQ(u.pantalla.Llamadas().back().icono, Pantalla::Icono::Critico);
    EXPECT_EQ(u.pantalla.Llamadas().back().titulo, QStringLiteral("¡Atencion!"));
    // Nothing ran: no script shown, no batch sent.
    EXPECT_EQ(u.vista.Registro(), QStringList{"boton inactivo"});
    EXPECT_TRUE(u.Filas().isEmpty());
}

// Names that stand for scripts the run could not apply, a script whose UTF-8
// lines would go in garbled and one that turns on foreign keys (a no-op in the
// run's transaction) refuse the run and the dry run alike: a run that
// confirmed the rest would look like it had applied them.
TEST(Actualizacion, LoQueNoEsUnScriptOMezclaCodificacionesRehusaLaEjecucion) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    u.carpeta.EscribirArchivo(QStringLiteral("m.sql"),
                              "INSERT INTO T VALUES ('caf\xC3\xA9', 1);\r\n"
                              "GO\r\n"
                              "INSERT INTO T VALUES ('ni\xF1o', 2);\r\n"
                              "GO\r\n");
    u.carpeta.EscribirArchivo(QStringLiteral("f.sql"), "PRAGMA foreign_keys = ON;\r\nGO\r\n");
    const QDir dir(u.carpeta.Programa());
    // Opening a FIFO for reading normally waits until something writes to it, so this name has to
    // be recognised by its kind and not by trying to read it.
    ASSERT_EQ(
        mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("tuberia.sql"))).constData(), 0600),
        0);
    // The first argument is what the link points at and the second is the link itself; the target
    // is never created, which is what makes it broken.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("no-existe.sql")),
                            dir.filePath(QStringLiteral("roto.sql"))));
    // A link to its own name can never be resolved. It is reported apart from the broken one,
    // since here the name it points at does exist.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("bucle.sql")),
                            dir.filePath(QStringLiteral("bucle.sql"))));
    // Hidden names and folders stay out of it, as they stay out of the list.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("no-existe.sql")),
                            dir.filePath(QStringLiteral(".oculto.sql"))));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("carpeta.sql")));
    const QString motivos =
        QStringLiteral("estos nombres terminan en .sql pero no son archivos que se puedan leer: "
                       "lo que se quiso aplicar con ellos no se ejecutaría. Renómbrelos o "
                       "quítelos de la carpeta. No se ejecutó ningún script; la base de datos no "
                       "se modificó.\n"
                       "bucle.sql: es un enlace simbólico en bucle\n"
                       "roto.sql: es un enlace simbólico roto: lo que nombra no existe\n"
                       "tuberia.sql: es una tubería con nombre (FIFO), no un archivo\n"
                       "Estos scripts mezclan codificaciones: una línea es texto UTF-8 con "
                       "caracteres no ASCII y otra no es UTF-8 válido. Leídos como Windows-1252, "
                       "sus textos UTF-8 se guardarían alterados (é como Ã©); guárdelos enteros "
                       "en una sola codificación.\n"
                       "Script: m.sql - Línea UTF-8: 1 - Línea no UTF-8: 3\n"
                       "Estos lotes activan las claves foráneas (PRAGMA foreign_keys), lo que "
                       "dentro de la transacción de la actualización no tiene efecto: sus claves "
                       "no se harían cumplir.\n"
                       "Script: f.sql - Lote: 0 - Línea del lote: 1 - PRAGMA foreign_keys = ON");
    ASSERT_TRUE(u.Arrancar());
    // Only the entries of the list are kept, since start-up also records other things. The names
    // that are not readable files are absent from it and yet they refuse the run, so the check has
    // to look at the folder and not just at this list.
    EXPECT_EQ(u.vista.Registro().filter(QStringLiteral("lista:")),
              (QStringList{"lista:a.sql", "lista:f.sql", "lista:m.sql"}));
    u.vista.Limpiar();
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado);
    EXPECT_EQ(u.pantalla.Mensajes(),
              QStringList(QStringLiteral("Actualización rehusada: ") + motivos));
    EXPECT_EQ(u.vista.Registro(), QStringList{"boton inactivo"});
    EXPECT_TRUE(u.Filas().isEmpty());

    // The same faults through the dry run, on a folder of its own. It has no script turning on
    // foreign keys, so its conclusion ends with the mixed encodings.
    Updater c;
    c.carpeta.EscribirArchivo(QStringLiteral("m.sql"), "SELECT 'caf\xC3\xA9';\r\nGO\r\n"
                                                       "SELECT 'ni\xF1o';\r\nGO\r\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("/no-existe/a.sql"),
                            QDir(c.carpeta.Programa()).filePath(QStringLiteral("roto.sql"))));
    // The mode is given at start-up and has to match the method called afterwards: Comprobar here,
    // Ejecutar in the other tests.
    ASSERT_TRUE(
        c.actualizacion.Arrancar(QStringLiteral("--comprobar"), Actualizacion::Modo::Comprobar));
    c.vista.Limpiar();
    EXPECT_EQ(c.actualizacion.Comprobar(), EstadoSalida::NoControlado);
    ASSERT_EQ(c.vista.Registro().size(), 1);
    // The dry run leaves a single record: the listing, a bar and the conclusion. Comparing the end
    // skips the listing. The opening phrase differs from that of the run, but the reasons are
    // worded the same.
    EXPECT_TRUE(c.vista.Registro().front().endsWith(
        QStringLiteral("|La actualización no se aplicaría: estos nombres terminan en .sql pero no "
                       "son archivos que se puedan leer: lo que se quiso aplicar con ellos no se "
                       "ejecutaría. Renómbrelos o quítelos de la carpeta. No se ejecutó ningún "
                       "script; la base de datos no se modificó.\n"
                       "roto.sql: es un enlace simbólico roto: lo que nombra no existe\n"
                       "Estos scripts mezclan codificaciones: una línea es texto UTF-8 con "
                       "caracteres no ASCII y otra no es UTF-8 válido. Leídos como Windows-1252, "
                       "sus textos UTF-8 se guardarían alterados (é como Ã©); guárdelos enteros "
                       "en una sola codificación.\n"
                       "Script: m.sql - Línea UTF-8: 1 - Línea no UTF-8: 3")))
        << c.vista.Registro().front().toStdString();
}

// Scripts the database would refuse as they are cut: the dry run names them,
// and the run does fail there. A first line GO separates nothing and begins
// batch 0; a line inside a multi-line literal that begins with go cuts it
// (doubled quotes and closed names are no such cut).
TEST(Actualizacion, LaComprobacionVeLotesQueLaBaseRechazaria) {
    // These scripts pass the run's own checks and are then refused by the database, so the run
    // must report a cancelled batch and not a refusal. The dry run, which sends nothing, has to
    // foresee it.
    const struct {
        const char* caso;
        QByteArray bytes;
        const char* conclusion; // how the dry run's conclusion ends
        int lote;               // where the run fails
    } casos[] = {
        {"primera línea GO", "GO\r\n" + Insertar(QStringLiteral("s"), 1),
         "estos scripts empiezan con una línea GO: en la primera línea GO no separa (no tiene un "
         "fin de línea antes), así que su lote 0 empezaría con GO, que no es una sentencia, y la "
         "base de datos lo rechazaría. Quite esa línea. No se ejecutó ningún script; la base de "
         "datos no se modificó.\n"
         "Script: s.sql",
         0},
        {"literal cortado",
         "INSERT INTO T VALUES ('it''s', 1);\r\n-- don't\r\nGO\r\n"
         "SELECT 1 AS \"q\"\"\", 2 AS [n];\r\nGO\r\n"
         "INSERT INTO T VALUES ('Poder\r\nGobierno', 1);\r\nGO\r\n",
         "estos lotes terminan dentro de un literal o de un nombre entre comillas: la línea que "
         "los "
         "cortó empieza con GO (o go, Go, gO) pero está dentro de él, y la base de datos "
         "rechazaría "
         "el lote cortado. No se ejecutó ningún script; la base de datos no se modificó.\n"
         "Script: s.sql - Lote: 2 - INSERT INTO T VALUES ('Poder\n"
         "Script: s.sql - Lote: 3 - bierno', 1);",
         2},
        // The dry run used to say the run could start.
        {"carácter nulo",
         Insertar(QStringLiteral("s"), 1) +
             QByteArray("INSERT INTO T VALUES ('s', 2);\r\nSELECT 1;\0\r\nGO\r\n", 48),
         "estos lotes tienen un carácter nulo (byte 0), que la base de datos no acepta en una "
         "sentencia: la ejecución fallaría en ellos y se revertiría. No se ejecutó ningún "
         "script; la base de datos no se modificó.\n"
         "Script: s.sql - Lote: 1 - Línea del lote: 3",
         1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Each mode gets a new Updater, as the first start-up and run must leave nothing behind
        // that the second could notice.
        for (const auto modo : {Actualizacion::Modo::Comprobar, Actualizacion::Modo::Ejecutar}) {
            Updater u;
            u.carpeta.EscribirArchivo(QStringLiteral("s.sql"), caso.bytes);
            ASSERT_TRUE(u.actualizacion.Arrancar(QString(), modo));
            u.vista.Limpiar();
            if (modo == Actualizacion::Modo::Ejecutar) {
                EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado);
                ASSERT_EQ(u.pantalla.Mensajes().size(), 1);
                // Searched for inside the message and not compared whole, because the database's
                // own error text comes first and is not what is being tested.
                EXPECT_TRUE(u.pantalla.Mensajes().front().contains(
                    QStringLiteral("Actualización Cancelada. Script: s.sql - Linea: %1")
                        .arg(caso.lote)))
                    << u.pantalla.Mensajes().front().toStdString();
                // In the cases that fail after batch 0, the rows already inserted must have been
                // undone.
                EXPECT_TRUE(u.Filas().isEmpty());
                continue;
            }
            EXPECT_EQ(u.actualizacion.Comprobar(), EstadoSalida::NoControlado);
            ASSERT_EQ(u.vista.Registro().size(), 1);
            // Only the conclusion is compared, since the listing before the bar is different for
            // each script.
            EXPECT_TRUE(u.vista.Registro().front().endsWith(
                QStringLiteral("|La actualización no se aplicaría: ") +
                QString::fromUtf8(caso.conclusion)))
                << u.vista.Registro().front().toStdString();
        }
    }
}

// A line beginning with GO inside a /* */ comment still cuts the batch. On
// SQLite the cut batch's open comment is taken, and what followed the line
// would run as statements the comment hid (or fail): the run refuses, and the
// dry run says why. Only the last batch, after which nothing runs, may end
// inside a comment that is never closed.
TEST(Actualizacion, UnaLineaGoDentroDeUnComentarioRehusaLaEjecucion) {
    // Shared by both refused cases; each adds the script, the batch index and the first line of
    // the batch that was cut.
    const QString motivo = QStringLiteral(
        "estos lotes terminan dentro de un comentario /* */: la línea que los cortó empieza con "
        "GO (o go, Go, gO) y corta el lote aunque esté dentro del comentario, así que lo que le "
        "sigue se ejecutaría como sentencias aunque el comentario lo ocultaba. Saque esa línea "
        "del comentario o haga que no empiece con GO. No se ejecutó ningún script; la base de "
        "datos no se modificó.\n");
    // In the first case the cut would let ('c', 2) run although the comment hides it. In the
    // second, Gobierno at the start of a line is enough to cut. In the third, batch 1 is the open
    // comment and is also the last, so nothing hidden can follow. In the fourth, the blanks before
    // GO mean the line does not begin with it, and there is no cut inside the comment.
    const struct {
        const char* caso;
        QByteArray bytes;
        QString rechazo; // empty: the run goes on
        QStringList filas;
    } casos[] = {
        {"lo comentado se ejecutaría",
         "INSERT INTO T VALUES ('c', 1);\r\n/* pendiente:\r\nGO\r\n"
         "INSERT INTO T VALUES ('c', 2);\r\nGO\r\n-- */\r\n",
         motivo + QStringLiteral("Script: s.sql - Lote: 0 - INSERT INTO T VALUES ('c', 1);"),
         {}},
        {"Gobierno en un comentario",
         "/* Pedido del\r\nGobierno */\r\nINSERT INTO T VALUES ('g', 1);\r\nGO\r\n",
         motivo + QStringLiteral("Script: s.sql - Lote: 0 - /* Pedido del"),
         {}},
        {"comentario sin cerrar al final",
         "INSERT INTO T VALUES ('u', 1);\r\nGO\r\n/* notas\r\nGO\r\n",
         QString(),
         {"u|1"}},
        {"comentario cerrado sin GO dentro",
         "/* a\r\n   GO b */\r\nINSERT INTO T VALUES ('v', 1);\r\nGO\r\n",
         QString(),
         {"v|1"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        for (const auto modo : {Actualizacion::Modo::Comprobar, Actualizacion::Modo::Ejecutar}) {
            Updater u;
            u.carpeta.EscribirArchivo(QStringLiteral("s.sql"), caso.bytes);
            ASSERT_TRUE(u.actualizacion.Arrancar(QString(), modo));
            u.vista.Limpiar();
            if (modo == Actualizacion::Modo::Comprobar) {
                const int estado = u.actualizacion.Comprobar();
                ASSERT_EQ(u.vista.Registro().size(), 1);
                // An empty refusal means the script is acceptable, and the dry run must then agree
                // with the run: passing what the run refuses, or the reverse, would make it
                // useless as a forecast.
                if (caso.rechazo.isEmpty()) {
                    EXPECT_EQ(estado, EstadoSalida::Terminado)
                        << u.vista.Registro().front().toStdString();
                } else {
                    EXPECT_EQ(estado, EstadoSalida::NoControlado);
                    EXPECT_TRUE(u.vista.Registro().front().endsWith(
                        QStringLiteral("|La actualización no se aplicaría: ") + caso.rechazo))
                        << u.vista.Registro().front().toStdString();
                }
                continue;
            }
            const int estado = u.actualizacion.Ejecutar();
            // Checked for both outcomes: an accepted script leaves its row, and a refused one has
            // an empty list, which shows that its first INSERT was not run either.
            EXPECT_EQ(u.Filas(), caso.filas);
            if (caso.rechazo.isEmpty()) {
                EXPECT_EQ(estado, EstadoSalida::Terminado);
                EXPECT_TRUE(u.pantalla.Mensajes().isEmpty());
            } else {
                EXPECT_EQ(estado, EstadoSalida::NoControlado);
                EXPECT_EQ(u.pantalla.Mensajes(),
                          QStringList{QStringLiteral("Actualización rehusada: ") + caso.rechazo});
            }
        }
    }
}

// SQL Server refuses a batch whose comment is not closed, the last one too:
// the dry run says so, and the run refuses it before its transaction.
TEST(Actualizacion, EnSqlServerTodoLoteQueTerminaEnUnComentarioSeRehusa) {
    // Calls the review directly on a script cut in memory, so the SQL Server rules can be tested
    // without a server or a file. Batch 0 is SELECT 1; and batch 1 is the comment left open.
    RevisionScripts::Leido script;
    script.nombre = QStringLiteral("s.sql");
    script.cortado = Lotes::CortarScript("SELECT 1;\r\nGO\r\n/* notas\r\nGO\r\n");
    const QString sqlServer =
        RevisionScripts::Rechazo({script}, SentenciasDeTransaccion::Dialecto::SqlServer,
                                 RevisionScripts::Alcance::Ejecucion);
    EXPECT_EQ(sqlServer,
              QStringLiteral(
                  "Actualización rehusada: estos lotes terminan dentro de un comentario /* */: la "
                  "línea que los cortó empieza con GO (o go, Go, gO) y corta el lote aunque esté "
                  "dentro del comentario, y la base de datos rechazaría el lote cortado, al que le "
                  "falta el cierre */. Saque esa línea del comentario o haga que no empiece con "
                  "GO. No se ejecutó ningún script; la base de datos no se modificó.\n"
                  "Script: s.sql - Lote: 1 - /* notas"));
    // The same script under SQLite gives an empty text, which means no objection. It is asked with
    // the scope of the dry run, which looks for more than the run does, so the difference comes
    // from the dialect alone.
    EXPECT_TRUE(RevisionScripts::Rechazo({script}, SentenciasDeTransaccion::Dialecto::Sqlite,
                                         RevisionScripts::Alcance::Comprobacion)
                    .isEmpty());
}

// A script that holds no batch (empty, blanks, comments, a lone first line GO)
// runs nothing and is no failure; the console names it apart, so that an
// empty file left by a copy that did not finish does not pass for applied.
TEST(Actualizacion, LosScriptsSinLotesSeNombranAlConfirmar) {
    // Three of the four scripts have nothing to run, each in its own way: no bytes, only blanks
    // and comments, and a GO line alone. None of them may prevent the row of a.sql from being
    // confirmed.
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    u.carpeta.EscribirArchivo(QStringLiteral("b.sql"), "");
    u.carpeta.EscribirArchivo(QStringLiteral("c.sql"), "  \r\n-- nada\r\n/* nada */\r\n");
    u.carpeta.EscribirArchivo(QStringLiteral("d.sql"), "GO\r\n");
    ASSERT_TRUE(u.Arrancar());
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::Terminado);
    EXPECT_EQ(u.Filas(), QStringList{"a|1"});
    // The empty scripts are reported as a note and not as a message, so an operator is not stopped
    // by a window for something that is no failure.
    EXPECT_TRUE(u.pantalla.Mensajes().isEmpty());
    EXPECT_EQ(u.pantalla.Notas(),
              QStringList{QStringLiteral("Estos scripts no tenían ningún lote y no ejecutaron "
                                         "nada: b.sql, c.sql, d.sql.")});

    // A single empty script uses the singular wording. It is also a run without one batch to
    // execute, and that still ends as finished.
    Updater uno;
    uno.carpeta.EscribirArchivo(QStringLiteral("b.sql"), "");
    ASSERT_TRUE(uno.Arrancar());
    EXPECT_EQ(uno.actualizacion.Ejecutar(), EstadoSalida::Terminado);
    EXPECT_EQ(uno.pantalla.Notas(),
              QStringList{QStringLiteral("Este script no tenía ningún lote y no ejecutó nada: "
                                         "b.sql.")});

    // With no empty script there must be no note at all, not even one with an empty list of names.
    Updater ninguno;
    ninguno.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    ASSERT_TRUE(ninguno.Arrancar());
    EXPECT_EQ(ninguno.actualizacion.Ejecutar(), EstadoSalida::Terminado);
    EXPECT_TRUE(ninguno.pantalla.Notas().isEmpty());
}

// A script listed at start-up and replaced before the run by what is no file
// (a FIFO, which would wait for a writer; a folder): the run does not wait, it
// fails at that script and rolls back what ran before it.
TEST(Actualizacion, UnScriptCambiadoPorAlgoQueNoEsUnArchivoFallaSinEsperar) {
    const struct {
        const char* caso;
        // Returns whether the replacement was made, so that a system on which it cannot be made
        // fails the test at that point and not later with a misleading message.
        std::function<bool(const QString&)> cambiar;
        const char* descripcion;
    } casos[] = {
        {"FIFO", [](const QString& ruta) { return ::mkfifo(QFile::encodeName(ruta), 0600) == 0; },
         "Error de acceso a la ruta o el archivo: es una tubería con nombre (FIFO), no un "
         "archivo"},
        {"carpeta", [](const QString& ruta) { return QDir().mkdir(ruta); },
         "Error de acceso a la ruta o el archivo: es una carpeta, no un archivo"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        Updater u;
        u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        u.carpeta.EscribirArchivo(QStringLiteral("b.sql"), Insertar(QStringLiteral("b"), 1));
        ASSERT_TRUE(u.Arrancar());
        const QString b = u.carpeta.Ruta(QStringLiteral("b.sql"));
        // The regular file has to go first, since mkfifo and mkdir both fail on a name that is
        // already taken. By now the name is on the list, so the run will still try to read it.
        ASSERT_TRUE(QFile::remove(b));
        ASSERT_TRUE(caso.cambiar(b));
        EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado);
        ASSERT_EQ(u.pantalla.Mensajes().size(), 1);
        // The index is 0 because no batch of b.sql was reached. The batch text that follows it in
        // the message is not compared.
        EXPECT_TRUE(u.pantalla.Mensajes().front().startsWith(
            QString::fromUtf8(caso.descripcion) +
            QStringLiteral(" Actualización Cancelada. Script: b.sql - Linea: 0")))
            << u.pantalla.Mensajes().front().toStdString();
        EXPECT_TRUE(u.Filas().isEmpty());
    }
}

// A script written to, replaced or removed while the run goes on (a copy into
// the folder that had not finished when it was read): what ran was not its
// whole text, so nothing is committed and the message names it; it used to
// commit what it had read, status 0, and the operator would remove the script
// as applied.
TEST(Actualizacion, UnScriptQueCambiaDuranteLaEjecucionNoSeConfirma) {
    // The change is made while the first batch, which belongs to a.sql, is being passed. The
    // message says that b.sql had 36 bytes when it was read, so its text was taken before the
    // batches began, and only a second look at the file before the commit can notice the change.
    const struct {
        const char* caso;
        // The action returns nothing because the ASSERT macros inside it need a function of type
        // void. A failed one leaves only the action, and the run goes on.
        std::function<void(const QString&)> cambiar;
        const char* ahora; // what the message says of the file before the commit
    } casos[] = {
        {"crece",
         [](const QString& ruta) {
             // Insertar gives 36 bytes here, 30 for the statement and 2 each for a line end, GO
             // and another line end. Appending a second one makes the 72 that the message has to
             // report.
             QFile f(ruta);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(Insertar(QStringLiteral("b"), 2));
         },
         "tenía 72 bytes"},
        {"se reemplaza",
         [](const QString& ruta) {
             // The new text is complete under another name before it takes the place of the
             // script, as a careful copy would do it. It also has 72 bytes, two inserts of 36.
             QFile f(ruta + QStringLiteral(".nuevo"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(Insertar(QStringLiteral("x"), 2) + Insertar(QStringLiteral("x"), 3));
             f.close();
             // A null time means now, so the replacement is certain to carry a later date than the
             // one given to the script below.
             ASSERT_EQ(::utime(QFile::encodeName(f.fileName()).constData(), nullptr), 0);
             // QFile::rename does not overwrite an existing file. The first attempt can therefore
             // fail with the script still there, and the second removes it before renaming.
             ASSERT_TRUE(QFile::rename(f.fileName(), ruta) ||
                         (QFile::remove(ruta) && QFile::rename(f.fileName(), ruta)));
         },
         "tenía 72 bytes"},
        {"se quita", [](const QString& ruta) { ASSERT_TRUE(QFile::remove(ruta)); }, "no existía"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        Updater u;
        u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        u.carpeta.EscribirArchivo(QStringLiteral("b.sql"), Insertar(QStringLiteral("b"), 1));
        // Read at an earlier time than the change, whatever the clock's grain.
        const QByteArray b = QFile::encodeName(u.carpeta.Ruta(QStringLiteral("b.sql")));
        // A fixed moment in the past. A file written and changed within one tick of the clock
        // would otherwise keep the same date.
        const struct utimbuf antes { 1700000000, 1700000000 };
        ASSERT_EQ(::utime(b.constData(), &antes), 0);
        ASSERT_TRUE(u.Arrancar());
        // The hook is called at each batch but the change must happen once: exchange returns the
        // old value of the flag and sets it, so only the first call goes through. The lambda is
        // mutable because the flag is its own copy.
        u.vista.alPasarLote = [&, hecho = false](int) mutable {
            if (!std::exchange(hecho, true))
                caso.cambiar(QFile::decodeName(b));
        };
        EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado);
        ASSERT_EQ(u.pantalla.Mensajes().size(), 1);
        const QString mensaje = u.pantalla.Mensajes().front();
        EXPECT_TRUE(mensaje.startsWith(QStringLiteral(
            "La actualización no se confirmó: estos scripts cambiaron después de leerse, así que "
            "lo que se ejecutó quizá no era su texto completo. Se revirtió y ningún script quedó "
            "aplicado; vuelva a ejecutarla cuando estén completos.\nScript: b.sql - al leerlo "
            "tenía 36 bytes y fecha ")))
            << mensaje.toStdString();
        // The date is not compared, since the replacement gets the current one. The state before
        // the commit is, including the case in which the file no longer exists.
        EXPECT_TRUE(mensaje.contains(QStringLiteral(", antes de confirmar ") +
                                     QString::fromUtf8(caso.ahora)))
            << mensaje.toStdString();
        // Only the script that changed is named. a.sql ran in the same transaction and is undone
        // with it, but there is nothing in it for the operator to complete.
        EXPECT_FALSE(mensaje.contains(QStringLiteral("a.sql"))) << mensaje.toStdString();
        EXPECT_TRUE(u.Filas().isEmpty());
        // The view must not have been told of a confirmation either, as it would contradict the
        // message.
        EXPECT_FALSE(
            u.vista.Registro().join(QLatin1Char('|')).contains(QStringLiteral("confirmado")));
    }
}

// The dry run: every refusal of the run, and what would make it fail on its
// way, with the listing; nothing sent to the database.
TEST(Actualizacion, LaComprobacionNombraTodoLoQueLaDetendria) {
    // Five scripts with different faults, so the dry run has to go on past each of them and report
    // them together. a.sql is the valid one: it shows how a normal script is listed and must not
    // appear in the conclusion.
    Updater u;
    // Batch 1 begins with blank lines and an indented comment. The listing describes a batch by
    // its first line that is not blank, with the indentation removed, so it shows -- dos and not
    // the INSERT.
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1) +
                                                           "\r\n\r\n  -- dos\r\n" +
                                                           Insertar(QStringLiteral("a"), 2));
    u.carpeta.EscribirArchivo(QStringLiteral("b.sql"), Insertar(QStringLiteral("b"), 1));
    // One batch more than the run can count. The dry run finds this by counting and says
    // beforehand where the run would overflow.
    u.carpeta.EscribirArchivo(QStringLiteral("c.sql"),
                              QByteArray("SELECT 1;\r\nGO\r\n").repeated(32768));
    u.carpeta.EscribirArchivo(QStringLiteral("d.sql"), "\xEF\xBB\xBFSELECT '\xFF';\r\nGO\r\n");
    u.carpeta.EscribirArchivo(QStringLiteral("e.sql"), "ROLLBACK;\r\nGO\r\nSELECT 2;\r\n");
    ASSERT_TRUE(
        u.actualizacion.Arrancar(QStringLiteral("--comprobar"), Actualizacion::Modo::Comprobar));
    // Start-up in this mode records an inactive button at the beginning and no timer, unlike a
    // normal start, where the timer is the first entry.
    EXPECT_EQ(u.vista.Registro(),
              (QStringList{"boton inactivo", "lista:a.sql", "lista:b.sql", "lista:c.sql",
                           "lista:d.sql", "lista:e.sql", "comandos:--comprobar"}));
    // Removed after it was listed, so the name is still known but cannot be read. The listing has
    // to say so and carry on with c.sql.
    QFile::remove(u.carpeta.Ruta(QStringLiteral("b.sql")));
    u.vista.Limpiar();
    EXPECT_EQ(u.actualizacion.Comprobar(), EstadoSalida::NoControlado);
    ASSERT_EQ(u.vista.Registro().size(), 1);
    const QString visto = u.vista.Registro().front();
    // The start and the end are compared separately because the 32768 lines of c.sql lie between
    // them. The failure output is cut for the same reason.
    EXPECT_TRUE(visto.startsWith(QStringLiteral("comprobacion rehusada:"
                                                "a.sql: 2 lotes\n"
                                                "  lote 0: INSERT INTO T VALUES ('a', 1);\n"
                                                "  lote 1: -- dos\n"
                                                "b.sql: no se puede leer (No se encontró el "
                                                "archivo)\n"
                                                "c.sql: 32768 lotes\n"
                                                "  lote 0: SELECT 1;\n")))
        << visto.left(300).toStdString();
    // The invalid byte of d.sql is shown as the replacement character, which keeps the batch
    // readable in the listing while the conclusion refuses it. The faults are again grouped by
    // kind, with the script that has too many batches last.
    EXPECT_TRUE(visto.endsWith(QStringLiteral(
        "  lote 32767: SELECT 1;\n"
        "d.sql: 1 lote\n"
        "  lote 0: SELECT '\uFFFD';\n"
        "e.sql: 1 lote\n"
        "  lote 0: ROLLBACK;|"
        "La actualización no se aplicaría: estos scripts tienen texto que no es válido en la "
        "codificación que indica su marca de orden de bytes (UTF-8 o UTF-16). No se ejecutó "
        "ningún script; la base de datos no se modificó.\n"
        "Script: d.sql - Línea: 1\n"
        "Estos scripts no se pueden leer.\n"
        "Script: b.sql - No se encontró el archivo\n"
        "Falta una línea GO después de la última sentencia: lo que sigue a la última línea GO de "
        "un script, o un script sin ninguna, no se ejecutaría.\n"
        "Script: e.sql - Línea: 3 - SELECT 2;\n"
        "Estos lotes terminan o inician una transacción, lo que confirmaría o revertiría por su "
        "cuenta parte de la actualización.\n"
        "Script: e.sql - Lote: 0 - Línea del lote: 1 - ROLLBACK\n"
        "Estos scripts tienen más de 32767 lotes, más de los que la ejecución puede contar: se "
        "desbordaría en el lote 32767 y se revertiría.\n"
        "Script: c.sql - 32768 lotes")))
        << visto.right(1500).toStdString();
    // The whole result goes to the view, so a dry run that finds faults still opens no message.
    EXPECT_TRUE(u.pantalla.Mensajes().isEmpty());
    EXPECT_TRUE(u.Filas().isEmpty());
    // No connection was taken: the run cannot start from here.
    EXPECT_THROW(u.actualizacion.Ejecutar(), ErrorSistema);
}

// A table locked by the run's own connection (SQLITE_LOCKED: a checkpoint asked
// for inside the transaction) is a fault of the script, not another process
// holding the database: retrying later would meet it again.
TEST(Actualizacion, UnBloqueoDeLaPropiaConexionNoEsOtroProceso) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"),
                              Insertar(QStringLiteral("a"), 1) +
                                  "PRAGMA wal_checkpoint(TRUNCATE);\r\nGO\r\n");
    ASSERT_TRUE(u.Arrancar());
    // The status is what separates the two situations: a lock held by another process gives
    // BaseNoDisponible, which invites a later attempt, and this one must not.
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::NoControlado);
    EXPECT_EQ(u.pantalla.Mensajes(),
              QStringList{QStringLiteral("database table is locked Actualización Cancelada. "
                                         "Script: a.sql - Linea: 1\r\nPRAGMA "
                                         "wal_checkpoint(TRUNCATE);\r\n")})
        << u.pantalla.Mensajes().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(u.Filas().isEmpty());
}

TEST(Actualizacion, UnBloqueoMasAllaDeLaEsperaTerminaConEstado3) {
    Updater u;
    u.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    ASSERT_TRUE(u.Arrancar());
    // Taken after start-up, so the lock is first met when the run tries to begin its transaction.
    // The connection is kept in a variable because the lock lasts as long as its transaction.
    const auto otro = u.programa.Bloquear();
    EXPECT_EQ(u.actualizacion.Ejecutar(), EstadoSalida::BaseNoDisponible);
    // Releases the lock before the rows are read at the end of the test.
    otro->EjecutarTexto(QStringLiteral("ROLLBACK"));
    // Nothing had begun, so the text says that no script was run and asks for a later attempt. It
    // has no script name or batch index, unlike the failure of a batch.
    EXPECT_EQ(u.pantalla.Mensajes(),
              QStringList{QStringLiteral(
                  "La base de datos principal está bloqueada por otro proceso: la actualización "
                  "no empezó; vuelva a ejecutarla más tarde.\r\n\r\n(Error 5: database is "
                  "locked)\r\n\r\nNo se ejecutó ningún script; la base de datos no se "
                  "modificó.")});
    EXPECT_EQ(u.pantalla.Llamadas().back().icono, Pantalla::Icono::Critico);
    EXPECT_TRUE(u.Filas().isEmpty());
}

namespace {

// The run on SQL Server, against the recording connection.
struct EnSqlServer {
    // At each message the probe copies what the connection has recorded so far, which is how a
    // test learns whether the ROLLBACK came before the message. It captures this, so the object
    // has to stay where it was built.
    explicit EnSqlServer(const QStringList& scripts) : nombres(scripts) {
        pantalla.alMostrar = [this] { registroAlMostrar = conexion.Registro(); };
    }
    // The file is closed when f goes out of scope, and so its bytes are on disk before Ejecutar
    // reads them. A failed ASSERT returns from this method only, not from the test.
    void Escribir(const QString& nombre, const QByteArray& bytes) {
        QFile f(dir.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Uses EjecucionScripts without the start-up around it. There is no list taken from the
    // folder: the names run are exactly those given to the constructor, in that order, and a file
    // written under another name is ignored.
    int Ejecutar() {
        EjecucionScripts ejecucion(conexion, pantalla, vista, dir.path(),
                                   EjecucionScripts::Dialecto::SqlServer);
        return ejecucion.Ejecutar(nombres);
    }
    QTemporaryDir dir;
    QStringList nombres;
    ConexionGrabadora conexion;
    PantallaSondeada pantalla{QStringLiteral("dbpatch")};
    VistaGrabadora vista{pantalla};
    // Stays empty if no message was shown, so comparing it with a full record also proves that
    // there was one.
    QStringList registroAlMostrar;
};

} // namespace

// In this dialect BEGIN and END also enclose a block of statements, which is harmless. Only a
// BEGIN followed by TRAN opens a transaction, so the check cannot refuse the bare word as it does
// on SQLite.
TEST(EjecucionSqlServer, BloquesPermitidosYTransaccionesRehusadas) {
    const QByteArray bloque = "IF NOT EXISTS (SELECT 1 FROM T)\r\nBEGIN\r\n  INSERT INTO T "
                              "VALUES ('a', 1)\r\nEND\r\nGO\r\n";
    {
        EnSqlServer s({QStringLiteral("a.sql")});
        s.Escribir(QStringLiteral("a.sql"), bloque);
        EXPECT_EQ(s.Ejecutar(), EstadoSalida::Terminado);
        // The batch sent is the file without its last four bytes, GO and a line end. BEGIN and
        // COMMIT around it are the run's own transaction.
        EXPECT_EQ(s.conexion.Registro(),
                  (QStringList{"BEGIN", QString::fromLatin1(bloque.chopped(4)), "COMMIT"}));
    }
    {
        EnSqlServer s({QStringLiteral("a.sql"), QStringLiteral("b.sql")});
        s.Escribir(QStringLiteral("a.sql"), bloque);
        s.Escribir(QStringLiteral("b.sql"), "UPDATE T SET n = 2\r\nGO\r\nBEGIN TRAN\r\nGO\r\n");
        EXPECT_EQ(s.Ejecutar(), EstadoSalida::NoControlado);
        // Refused before the transaction: nothing sent at all.
        EXPECT_TRUE(s.conexion.Registro().isEmpty())
            << s.conexion.Registro().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(s.pantalla.Mensajes().size(), 1);
        EXPECT_TRUE(s.pantalla.Mensajes().front().endsWith(
            QStringLiteral("\nScript: b.sql - Lote: 1 - Línea del lote: 2 - BEGIN TRAN")))
            << s.pantalla.Mensajes().front().toStdString();
    }
}

TEST(EjecucionSqlServer, UnFalloRevierteAntesDelMensaje) {
    EnSqlServer s({QStringLiteral("a.sql")});
    s.Escribir(QStringLiteral("a.sql"),
               "INSERT INTO T VALUES (1)\r\nGO\r\nINSERT INTO X VALUES (2)\r\nGO\r\n");
    // The connection fails on the statement with this text, which is the second batch. The
    // statement is still recorded, as it was sent before it failed.
    s.conexion.FallarSiContiene(QStringLiteral("INTO X"));
    EXPECT_EQ(s.Ejecutar(), EstadoSalida::NoControlado);
    EXPECT_EQ(s.registroAlMostrar, (QStringList{"BEGIN", "INSERT INTO T VALUES (1)\r\n",
                                                "\r\nINSERT INTO X VALUES (2)\r\n", "ROLLBACK"}));
    // The record is the same after the run as it was at the message: nothing was sent later, and
    // there was no second ROLLBACK.
    EXPECT_EQ(s.conexion.Registro(), s.registroAlMostrar);
}

// A refused commit (a full log) after every batch ran: the message says that
// the commit failed and nothing stayed, not that its last batch did.
TEST(EjecucionSqlServer, UnaConfirmacionRehusadaLoDiceYRevierte) {
    EnSqlServer s({QStringLiteral("a.sql")});
    s.Escribir(QStringLiteral("a.sql"),
               "INSERT INTO T VALUES (1)\r\nGO\r\nINSERT INTO T VALUES (2)\r\nGO\r\n");
    s.conexion.FallarAlConfirmar();
    EXPECT_EQ(s.Ejecutar(), EstadoSalida::NoControlado);
    // The failed commit is followed by an explicit ROLLBACK, and both come before the message. A
    // refused COMMIT does not by itself mean that the transaction is gone.
    EXPECT_EQ(s.registroAlMostrar,
              (QStringList{"BEGIN", "INSERT INTO T VALUES (1)\r\n",
                           "\r\nINSERT INTO T VALUES (2)\r\n", "COMMIT (falla)", "ROLLBACK"}));
    // The index reads 0 although batch 1 was the last to run, while the text is still that of
    // batch 1. This is why the first sentence has to say that all the batches were executed and
    // that the commit was what failed.
    EXPECT_EQ(s.pantalla.Mensajes(),
              QStringList{QStringLiteral(
                  "No se pudo confirmar la actualización: el disco o la base de datos están llenos "
                  "(The transaction log for database 'tarifas' is full): todos sus lotes se "
                  "ejecutaron, pero se revirtieron y ningún script quedó aplicado. Actualización "
                  "Cancelada. Script: a.sql - Linea: 0\r\nINSERT INTO T VALUES (2)\r\n")})
        << s.pantalla.Mensajes().join(QLatin1Char('|')).toStdString();
}

TEST(EjecucionSqlServer, UnaTransaccionTerminadaDentroDeUnLoteDetieneLaEjecucion) {
    EnSqlServer s({QStringLiteral("a.sql"), QStringLiteral("b.sql"), QStringLiteral("c.sql")});
    s.Escribir(QStringLiteral("a.sql"), "INSERT INTO T VALUES (1)\r\nGO\r\n");
    s.Escribir(QStringLiteral("b.sql"), "INSERT INTO T VALUES (2)\r\nGO\r\nEXEC('COMMIT')\r\nGO\r\n"
                                        "INSERT INTO T VALUES (3)\r\nGO\r\n");
    s.Escribir(QStringLiteral("c.sql"), "INSERT INTO T VALUES (4)\r\nGO\r\n");
    // The COMMIT is inside a string that the server executes, and the check before the run does
    // not look into literals. The run can therefore learn of it only afterwards, by finding its
    // transaction gone, which is what the connection is made to imitate here.
    s.conexion.TerminarTransaccionSiContiene(QStringLiteral("EXEC('COMMIT')"));
    EXPECT_EQ(s.Ejecutar(), EstadoSalida::NoControlado);
    // Nothing more is sent, and no commit or failure message claims otherwise.
    EXPECT_EQ(s.conexion.Sentencias(),
              (QStringList{"INSERT INTO T VALUES (1)\r\n", "INSERT INTO T VALUES (2)\r\n",
                           "\r\nEXEC('COMMIT')\r\n"}));
    // With its transaction already ended, a COMMIT from the run would have nothing of its own left
    // to confirm.
    EXPECT_FALSE(s.conexion.Registro().contains(QStringLiteral("COMMIT")));
    // The message names what may have stayed: a.sql entirely, and b.sql up to batch 1, the one
    // that ended the transaction. Batch 2 and c.sql are left out because they were never sent. It
    // does not claim that anything was undone, as it can no longer know.
    EXPECT_EQ(s.pantalla.Mensajes(),
              QStringList{QStringLiteral(
                  "La transacción de la actualización terminó dentro del lote 1 del script "
                  "b.sql sin que dbpatch la confirmara ni la revirtiera. Lo que ejecutaron a.sql, "
                  "b.sql (lotes 0 a 1) puede haber quedado confirmado en la base de datos y ya no "
                  "se puede revertir: revise la base de datos. No se ejecutó nada más.")});
}

// A lock held past the server's wait, when the run begins or inside a batch:
// status 3, the clear message, everything rolled back.
TEST(EjecucionSqlServer, UnBloqueoTerminaConEstado3) {
    {
        EnSqlServer s({QStringLiteral("a.sql")});
        s.Escribir(QStringLiteral("a.sql"), "INSERT INTO T VALUES (1)\r\nGO\r\n");
        // Makes the start of the transaction fail, so no batch can have been sent and the message
        // may say that the update did not begin.
        s.conexion.FallarAlIniciar();
        EXPECT_EQ(s.Ejecutar(), EstadoSalida::BaseNoDisponible);
        EXPECT_TRUE(s.conexion.Sentencias().isEmpty());
        ASSERT_EQ(s.pantalla.Mensajes().size(), 1);
        EXPECT_TRUE(s.pantalla.Mensajes().front().startsWith(
            QStringLiteral("La base de datos principal está bloqueada por otro proceso: la "
                           "actualización no empezó; vuelva a ejecutarla más tarde.\r\n\r\n"
                           "(Error 1222: Lock request time out period exceeded.)")))
            << s.pantalla.Mensajes().front().toStdString();
    }
    {
        EnSqlServer s({QStringLiteral("a.sql")});
        s.Escribir(QStringLiteral("a.sql"),
                   "INSERT INTO T VALUES (1)\r\nGO\r\nUPDATE X SET a = 2\r\nGO\r\n");
        // The error number decides the outcome. The same kind of failure without it ends as
        // NoControlado in the test of a failing batch, while 1222, the server's lock timeout,
        // gives BaseNoDisponible.
        s.conexion.FallarSiContiene(QStringLiteral("UPDATE X"), 1222,
                                    QStringLiteral("Lock request time out period exceeded."));
        EXPECT_EQ(s.Ejecutar(), EstadoSalida::BaseNoDisponible);
        EXPECT_EQ(s.registroAlMostrar, (QStringList{"BEGIN", "INSERT INTO T VALUES (1)\r\n",
                                                    "\r\nUPDATE X SET a = 2\r\n", "ROLLBACK"}));
        // The run had begun this time, so the text keeps the script, the index and the batch, and
        // it does not say that the update did not start.
        EXPECT_EQ(s.pantalla.Mensajes(),
                  QStringList{QStringLiteral(
                      "La base de datos principal está bloqueada por otro proceso (Error 1222: "
                      "Lock request time out period exceeded.) Actualización Cancelada. Script: "
                      "a.sql - Linea: 1\r\nUPDATE X SET a = 2\r\n")});
    }
}
