// Runs of the installed dbpatch --consola against the embedded main database.
#include "OpcionesDbpatch.h"
#include "ProgramaInstalado.h"

#include "support/BasesQueNoSeAbren.h"
#include "support/Montaje.h"

#include "services/BaseSqlite.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

// The files are created as c, A, b and must run as A, b, c, so the order comes from the names and
// not from the folder. The extension counts in either case (b.SQL runs), while a name that merely
// contains .sql, a hidden file and a directory are passed over. Each script inserts its own name,
// which makes T the record of what ran and when.
TEST(Consola, ScriptsPendientesEnOrdenDeNombre) {
    ProgramaInstalado p;
    auto& c = p.carpeta;
    c.EscribirArchivo(QStringLiteral("c.sql"), Insertar(QStringLiteral("c"), 1));
    c.EscribirArchivo(QStringLiteral("A.sql"), Insertar(QStringLiteral("A"), 1));
    c.EscribirArchivo(QStringLiteral("b.SQL"), Insertar(QStringLiteral("b"), 1));
    c.EscribirArchivo(QStringLiteral("notes.sql.txt"), Insertar(QStringLiteral("notes"), 1));
    c.EscribirArchivo(QStringLiteral(".oculto.sql"), Insertar(QStringLiteral("oculto"), 1));
    // A directory whose name looks like a script's. It could add no row to T, so taking it for a
    // script would have to show in the status or in standard error.
    ASSERT_TRUE(QDir(c.Programa()).mkdir(QStringLiteral("x.sql")));

    const auto r = p.Consola();
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_EQ(p.Filas(), (QStringList{"A|1", "b|1", "c|1"}));
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Script: A.sql")));
    // The program's messages open with a bracketed title, such as [dbpatch] or [¡Atencion!], so
    // the absence of a bracket means that nothing was reported.
    EXPECT_FALSE(r.errores.contains(QLatin1Char('['))) << r.errores.toStdString();
}

// The comparison with ACCESS is exact: lower case, or a space inside the quotes before or after
// the word, makes it another type and the script is applied as usual.
TEST(Consola, SoloLaEtiquetaACCESSExactaSeRehusa) {
    const struct {
        QString tipo;
        bool rehusada;
    } casos[] = {
        {QStringLiteral("ACCESS"), true},
        {QStringLiteral("access"), false},
        {QStringLiteral("\" ACCESS\""), false},
        {QStringLiteral("\"ACCESS \""), false},
    };
    for (const auto& caso : casos) {
        ProgramaInstalado p(caso.tipo);
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        const auto r = p.Consola();
        // Refusing is not a failure: the status is 0 for the four types. What tells the cases
        // apart is the message and whether T received the row.
        EXPECT_EQ(r.estado, 0) << caso.tipo.toStdString() << r.errores.toStdString();
        EXPECT_EQ(r.errores.contains(
                      QStringLiteral("[dbpatch] No es necesario aplicar esta actualización.\n")),
                  caso.rehusada)
            << caso.tipo.toStdString() << ": " << r.errores.toStdString();
        EXPECT_EQ(p.Filas(), caso.rehusada ? QStringList() : QStringList{"a|1"})
            << caso.tipo.toStdString();
    }
}

TEST(Consola, UnFalloRevierteTodoYMuestraScriptYLote) {
    ProgramaInstalado p;
    auto& c = p.carpeta;
    c.EscribirArchivo(QStringLiteral("1.sql"),
                      Insertar(QStringLiteral("1"), 1) + Insertar(QStringLiteral("1"), 2));
    c.EscribirArchivo(QStringLiteral("2.sql"), Insertar(QStringLiteral("2"), 1) +
                                                   Insertar(QStringLiteral("2"), 2) +
                                                   "INSERT INTO NoExiste VALUES (1);\r\nGO\r\n" +
                                                   Insertar(QStringLiteral("2"), 4));
    c.EscribirArchivo(QStringLiteral("3.sql"), Insertar(QStringLiteral("3"), 1));

    const auto r = p.Consola();
    EXPECT_EQ(r.estado, 1);
    // The message, then the failed batch on lines of its own.
    EXPECT_TRUE(r.errores.endsWith(
        QStringLiteral("[¡Atencion!] no such table: NoExiste Actualización Cancelada. "
                       "Script: 2.sql - Linea: 2\n\nINSERT INTO NoExiste VALUES (1);\n")))
        << r.errores.toStdString();
    EXPECT_TRUE(p.Filas().isEmpty());
    EXPECT_FALSE(r.salida.contains(QStringLiteral("3.sql")));
}

TEST(Consola, UnCaracterNuloEnUnLoteLoHaceFallar) {
    // The engine stops reading a text at a NUL: the batch must fail, not hang
    // or drop what follows it.
    ProgramaInstalado p;
    // No GO line stands between the second insert, the NUL and the third insert, so the three form
    // batch 1, after batch 0 with the first insert. The NUL is added as a char because a literal
    // converted to QByteArray would be cut short at it.
    p.carpeta.EscribirArchivo(QStringLiteral("n.sql"), Insertar(QStringLiteral("n"), 1) +
                                                           "INSERT INTO T VALUES ('n', 2);" + '\0' +
                                                           Insertar(QStringLiteral("n"), 3));
    const auto r =
        p.carpeta.Ejecutar(QStringLiteral("dbpatch"), {QStringLiteral("--consola")}, 60000);
    // Had the engine been given the text up to the NUL, the row n|2 would go in, n|3 would be lost
    // and the status would be 0. The batch has to fail instead, and the row n|1 of batch 0 goes
    // with it.
    EXPECT_EQ(r.estado, 1) << r.errores.toStdString();
    EXPECT_TRUE(r.errores.contains(QStringLiteral(
        "[¡Atencion!] El texto de la sentencia contiene un carácter nulo Actualización "
        "Cancelada. Script: n.sql - Linea: 1\n")))
        << r.errores.toStdString();
    EXPECT_TRUE(p.Filas().isEmpty());
}

// A folder without scripts is a valid run: status 0, no script announced and no message. The
// insert made afterwards must succeed and be the one row in T.
TEST(Consola, SinScriptsConfirmaNadaYTermina) {
    ProgramaInstalado p;
    const auto r = p.Consola();
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.salida.contains(QStringLiteral("Script:")));
    EXPECT_FALSE(r.errores.contains(QLatin1Char('['))) << r.errores.toStdString();
    // No transaction was left behind.
    p.carpeta.EjecutarEnBase(QStringLiteral("INSERT INTO T VALUES ('despues', 0);"));
    EXPECT_EQ(p.Filas(), QStringList{"despues|0"});
}

// Each case starts from a complete installation, breaks one thing through preparar and expects the
// matching report, with a pending script that must not start. The %1 in a report stands for the
// test's ProgramFiles folder and is filled in when the output is compared; in a text without it,
// arg changes nothing.
TEST(Consola, UnArranqueFallidoTerminaConElInforme) {
    const struct {
        const char* caso;
        std::function<void(CarpetaPrueba&)> preparar;
        QString informe;
        int estado; // 3: the database named cannot be opened, a later try may do
    } casos[] = {
        {"sin archivo del broker",
         [](CarpetaPrueba& c) {
             QFile::remove(c.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
         },
         QStringLiteral("error '53' en tiempo de ejecución:\n\nNo se encontró el archivo "
                        "del broker. Se buscó en:\n  %1/Kelvane/LinkBrokerSetup.ini "
                        "(ProgramFiles)\n  /etc/tariffload/LinkBrokerSetup.ini\n"),
         1},
        {"sin Tabula.clManejo",
         [](CarpetaPrueba& c) {
             QDir componentes(c.Ruta(QStringLiteral("components")));
             // QDir matches name filters without regard to case unless told otherwise, so the
             // component's file is found however its name is capitalised.
             for (const QString& n : componentes.entryList({QStringLiteral("*tabula*")}))
                 componentes.remove(n);
         },
         QStringLiteral("error '429' en tiempo de ejecución:\n\nNo se puede crear el "
                        "componente Tabula.clManejo"),
         1},
        {"sin la base de datos",
         [](CarpetaPrueba& c) {
             // The broker's file is still well formed but names a database that does not exist.
             // This is the one case here that ends with 3: the file may appear later, while the
             // other three need the installation to be put right.
             c.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("otra.db"));
         },
         QStringLiteral("error '53' en tiempo de ejecución:\n\nNo existe la base de datos"), 3},
        {"sin Base en el archivo del broker",
         [](CarpetaPrueba& c) { c.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral(" ")); },
         QStringLiteral("error '5' en tiempo de ejecución:\n\nLa entidad NCM no indica Base"), 1},
    };
    // Without a file under ProgramFiles the package's in /etc would be found.
    QString porQue;
    const bool sinSistema = OcultarCarpetaDelSistema(porQue);
    for (const auto& caso : casos) {
        // When the system's folder cannot be hidden, the case that removes the broker's file is
        // skipped, with the reason printed, because the program could find another copy there. The
        // other cases keep a broker's file in the test's own folder and run anyway.
        if (!sinSistema && QByteArray(caso.caso) == "sin archivo del broker") {
            std::printf("[ SIN CASO ] %s: %s\n", caso.caso, qPrintable(porQue));
            continue;
        }
        ProgramaInstalado p;
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        caso.preparar(p.carpeta);
        const auto r = p.Consola();
        EXPECT_EQ(r.estado, caso.estado) << caso.caso;
        // Looks for the report anywhere in standard error, because some of the expected texts are
        // just the beginning of the message.
        EXPECT_TRUE(r.errores.contains(QStringLiteral("[dbpatch] Se ha producido el ") +
                                       caso.informe.arg(p.carpeta.ProgramFiles())))
            << caso.caso << ": " << r.errores.toStdString();
        EXPECT_FALSE(r.salida.contains(QStringLiteral("Script:"))) << caso.caso;
    }
}

// A main database that cannot be opened: nothing is applied, and the status
// says whether to try again later (3) or to call someone (1).
TEST(Consola, UnaBaseQueNoSePuedeAbrirTerminaConTresSoloSiPuedePasar) {
    for (const BaseQueNoSeAbre& caso : BasesQueNoSeAbren()) {
        SCOPED_TRACE(caso.caso);
        ProgramaInstalado p;
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        // What preparar returns keeps the database unopenable for as long as it lives, so it has
        // to outlast the run. An empty result means that this machine cannot produce the
        // condition, and the case is skipped with a printed note.
        auto sostener = caso.preparar(p.carpeta);
        if (!sostener) {
            std::printf("[ SIN CASO ] %s: no se puede preparar aquí\n", caso.caso);
            continue;
        }
        const auto r = p.Consola();
        // Let go once the run has ended and before Filas opens the same database to read T.
        sostener.reset();
        EXPECT_EQ(r.estado, caso.estado) << r.errores.toStdString();
        EXPECT_TRUE(r.errores.startsWith(QStringLiteral("[dbpatch] Se ha producido el error ")))
            << r.errores.toStdString();
        EXPECT_TRUE(r.errores.contains(caso.causa)) << r.errores.toStdString();
        EXPECT_FALSE(r.salida.contains(QStringLiteral("Script:")));
        // The preparation may have changed which database the broker's file names, so the file is
        // written again with its default values before T is read.
        p.carpeta.EscribirBroker();
        EXPECT_TRUE(p.Filas().isEmpty());
    }
}

// Kills the program in the middle of its transaction and checks that the database comes back to
// its contents of before: rows, tables and internal consistency.
TEST(Consola, MatadoAMitadDeUnScriptLargoDejaLaBaseComoEstaba) {
    ProgramaInstalado p;
    auto& c = p.carpeta;
    // These two rows show a change that survived. The first batch of largo.sql turns them into 101
    // and 102 and the third deletes the 102, so a run left half applied would read antes|101 in
    // place of antes|1 and antes|2. The 50000 rows between those batches carry 400 hexadecimal
    // digits each, about 20 MB.
    c.EjecutarEnBase(QStringLiteral("INSERT INTO T VALUES ('antes', 1);"
                                    "INSERT INTO T VALUES ('antes', 2);"));
    // Enough rows to spill past the page cache, changes to what was there, and
    // a next script whose batch never ends, so the kill always lands after the
    // changes and before the commit.
    c.EscribirArchivo(QStringLiteral("largo.sql"),
                      "UPDATE T SET n = n + 100;\r\nGO\r\n"
                      "INSERT INTO T SELECT hex(randomblob(200)), x FROM (WITH RECURSIVE "
                      "c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 50000) "
                      "SELECT x FROM c);\r\nGO\r\n"
                      "DELETE FROM T WHERE script = 'antes' AND n = 102;\r\nGO\r\n"
                      "CREATE TABLE Nueva (a);\r\nGO\r\n");
    // The name sorts after largo.sql, which puts this script second. Its recursion has no LIMIT,
    // so count(*) never gets a last row to return.
    c.EscribirArchivo(QStringLiteral("sinfin.sql"),
                      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                      "SELECT count(*) FROM c;\r\nGO\r\n");
    // The names in the schema before the run. The last batch of largo.sql creates Nueva, which
    // would be an extra name in the second listing if it survived.
    const QStringList tablasAntes =
        c.Consultar(QStringLiteral("SELECT name FROM sqlite_master ORDER BY name"));

    QProcess proceso;
    proceso.setProcessEnvironment(p.Entorno());
    proceso.start(p.Dbpatch(), {QStringLiteral("--consola")});
    ASSERT_TRUE(proceso.waitForStarted());
    QByteArray salida;
    const QDeadlineTimer limite(60000);
    // Output arrives in pieces, so it is gathered until the announcement of sinfin.sql is
    // complete. That line means that the batches of largo.sql are done. The loop also ends if the
    // program exits or after 60 seconds, and the assertion below then shows what was read.
    while (!salida.contains("Script: sinfin.sql") && proceso.state() == QProcess::Running &&
           !limite.hasExpired()) {
        proceso.waitForReadyRead(1000);
        salida += proceso.readAllStandardOutput();
    }
    ASSERT_TRUE(salida.contains("Script: sinfin.sql"))
        << salida.toStdString() << proceso.readAllStandardError().toStdString();
    // On Unix this is SIGKILL, which a process cannot catch: the program has no chance to roll
    // back or to tidy its files. Discarding the unfinished transaction is left to the next
    // connection that opens the database.
    proceso.kill();
    ASSERT_TRUE(proceso.waitForFinished());

    // This query is the first to open the database after the kill, so the recovery happens here. A
    // sound database answers with the single row ok.
    EXPECT_EQ(c.Consultar(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    EXPECT_EQ(p.Filas(), (QStringList{"antes|1", "antes|2"}));
    EXPECT_EQ(c.Consultar(QStringLiteral("SELECT name FROM sqlite_master ORDER BY name")),
              tablasAntes);
}

// Ctrl-C or SIGTERM while the run waits for another process's lock: the wait
// is given up at once and the run ends as interrupted (130) or stopped (143,
// saying so), with nothing applied and no failure reported.
TEST(Consola, CtrlCDuranteLaEsperaDeUnBloqueoTerminaComoInterrumpido) {
    // The statuses follow the shell's convention of 128 plus the signal's number: 130 for SIGINT
    // (2) and 143 for SIGTERM (15). The text is the whole of standard error, so Ctrl-C must leave
    // it empty.
    const struct {
        int senal;
        int estado;
        const char* errores;
    } casos[] = {
        {SIGINT, 130, ""},
        {SIGTERM, 143, "[dbpatch] Terminado por SIGTERM: la ejecución se revirtió.\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.senal);
        ProgramaInstalado p;
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        // Taken before the program starts, so that its own attempt at the write lock has to wait.
        const auto otro = p.Bloquear();

        QProcess proceso;
        proceso.setProcessEnvironment(p.Entorno());
        RetenerCtrlCHastaElManejador(proceso);
        proceso.start(p.Dbpatch(), {QStringLiteral("--consola")});
        ASSERT_TRUE(proceso.waitForStarted());
        // Time for the program to start and reach the wait before the signal is sent.
        QThread::msleep(500);
        // From the signal: the start-up of a slow machine is not the wait's.
        QElapsedTimer reloj;
        reloj.start();
        ASSERT_EQ(::kill(pid_t(proceso.processId()), caso.senal), 0);
        // The limit is well above the 4 seconds checked below, so an ending that is merely late is
        // reported with its measured time and does not stop the test here.
        ASSERT_TRUE(proceso.waitForFinished(20000));
        const qint64 ms = reloj.elapsed();
        // The lock is released after the program has ended. Released earlier, it could let the run
        // go on, and the test would no longer show that the signal cut the wait short.
        otro->EjecutarTexto(QStringLiteral("ROLLBACK"));
        const QString errores = QString::fromUtf8(proceso.readAllStandardError());

        // The program must handle the signal and exit by itself. A process killed by the signal
        // would be a CrashExit, and its exit code would mean nothing.
        EXPECT_EQ(proceso.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proceso.exitCode(), caso.estado) << errores.toStdString();
        // Well before the engine's wait (5 s) would have run out.
        EXPECT_LT(ms, 4000);
        EXPECT_EQ(errores, QString::fromUtf8(caso.errores));
        EXPECT_TRUE(p.Filas().isEmpty());
        // A write from another connection has to go through, which a transaction or lock still
        // held would prevent.
        p.carpeta.EjecutarEnBase(QStringLiteral("INSERT INTO T VALUES ('despues', 0);"));
        EXPECT_EQ(p.Filas(), QStringList{"despues|0"});
    }
}

// A lock held by another process past the engine's wait (5 s): nothing applied,
// the clear message, and 3, so that a scheduler tries again later. The dry run
// connects to nothing: it answers at once, lock or no database at all.
TEST(Consola, UnBloqueoMasAllaDeLaEsperaTerminaConEstado3YComprobarNoLoEspera) {
    // One lock serves two runs. The dry run must answer within 4 seconds with status 0, and then
    // the real run waits until the engine gives up. Afterwards the dry run is repeated with a
    // database that does not exist.
    ProgramaInstalado p;
    p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    const auto otro = p.Bloquear();
    QElapsedTimer reloj;
    reloj.start();
    const auto prueba = p.carpeta.Ejecutar(
        QStringLiteral("dbpatch"), {QStringLiteral("--consola"), QStringLiteral("--comprobar")});
    EXPECT_LT(reloj.elapsed(), 4000);
    EXPECT_EQ(prueba.estado, 0) << prueba.errores.toStdString();
    const auto r = p.Consola();
    // Rolled back after the real run has returned, so that run saw the lock for the whole of its
    // wait. From here on Filas can read T without meeting it.
    otro->EjecutarTexto(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(r.estado, 3) << r.errores.toStdString();
    // Compared whole, so that nothing else may be printed. Error 5 is SQLite's SQLITE_BUSY. The
    // message must also say that no script ran, since the run gave up before the first one.
    EXPECT_EQ(r.errores, QStringLiteral("[¡Atencion!] La base de datos principal está bloqueada "
                                        "por otro proceso: la actualización no empezó; vuelva a "
                                        "ejecutarla más tarde.\n\n(Error 5: database is "
                                        "locked)\n\nNo se ejecutó ningún script; la base de "
                                        "datos no se modificó.\n"));
    EXPECT_FALSE(r.salida.contains(QStringLiteral("confirmada"))) << r.salida.toStdString();
    EXPECT_TRUE(p.Filas().isEmpty());

    p.carpeta.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("otra.db"));
    const auto sinBase = p.carpeta.Ejecutar(
        QStringLiteral("dbpatch"), {QStringLiteral("--consola"), QStringLiteral("--comprobar")});
    EXPECT_EQ(sinBase.estado, 0) << sinBase.errores.toStdString();
    // SQLite creates a missing file when it opens one for writing with its usual flags. The file's
    // absence shows that the dry run did not leave a new, empty database behind.
    EXPECT_FALSE(QFileInfo::exists(p.carpeta.Kelvane() + QStringLiteral("/otra.db")));
}

// A COMMIT inside a script would end the run's transaction and make the earlier batches permanent,
// beyond the reach of a later rollback. The scripts are therefore checked before any of them
// starts: a.sql is harmless and comes first, yet it is neither announced nor applied.
TEST(Consola, UnScriptConCommitSeRehusaYNadaSeAplica) {
    ProgramaInstalado p;
    p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    p.carpeta.EscribirArchivo(QStringLiteral("b.sql"),
                              Insertar(QStringLiteral("b"), 1) + "COMMIT;\r\nGO\r\n");
    const auto r = p.Consola();
    EXPECT_EQ(r.estado, 1);
    EXPECT_TRUE(r.errores.contains(QStringLiteral("\nScript: b.sql - Lote: 1 - Línea del lote: 2 "
                                                  "- COMMIT\n")))
        << r.errores.toStdString();
    // Standard output is where a script is announced as it starts. The "Script: b.sql" of the
    // refusal goes to standard error and does not count here.
    EXPECT_FALSE(r.salida.contains(QStringLiteral("Script:"))) << r.salida.toStdString();
    EXPECT_TRUE(p.Filas().isEmpty());
}

// File names are bytes to Linux, and these two hold a byte that is not valid UTF-8 and a
// terminal's escape sequence. Both files must be found, opened and run, while the output shows the
// odd bytes as \xFF and \x1B.
TEST(Consola, NombresConBytesNoValidosOControlesSeEjecutanYSeMuestranEscapados) {
    ProgramaInstalado p;
    const QByteArray carpeta = QFile::encodeName(p.carpeta.Programa()) + '/';
    // The files are written with fopen, which takes the bytes of the name as they are. A name
    // passed through QString would be decoded and encoded again, and the \xff might not come out
    // the same.
    for (const QByteArray& crudo : {QByteArray("a\xff.sql"), QByteArray("b\x1b[2Jc.sql")}) {
        FILE* archivo = std::fopen((carpeta + crudo).constData(), "w");
        ASSERT_TRUE(archivo);
        // The row holds the length of the name in bytes, a plain text that still tells the files
        // apart: 2 + 4 = 6 for the first and 6 + 4 = 10 for the second. The expected rows 6|1 and
        // 10|1 thus also show the order.
        std::fputs(Insertar(QString::number(crudo.size()), 1).constData(), archivo);
        std::fclose(archivo);
    }
    const auto r = p.Consola();
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Script: a\\xFF.sql"))) << r.salida.toStdString();
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Script: b\\x1B[2Jc.sql")))
        << r.salida.toStdString();
    // A raw escape character would let a file's name act on the terminal; the sequence used here
    // clears the screen.
    EXPECT_FALSE(r.salida.contains(QLatin1Char('\x1b')));
    EXPECT_EQ(p.Filas(), (QStringList{"6|1", "10|1"}));
}

namespace {

// The main database's folder as a run found it: every file (the database, its
// journal), with its size and modification time.
QStringList EstadoDeLaBase(const QString& carpeta) {
    // Listed by name, so that two listings of an unchanged folder are equal. A journal left by a
    // run would be an extra entry, and the times carry milliseconds so that a rewrite of the same
    // size shows too.
    QStringList estado;
    for (const QFileInfo& info : QDir(carpeta).entryInfoList(QDir::Files, QDir::Name))
        estado << QStringLiteral("%1 %2 %3")
                      .arg(info.fileName(), QString::number(info.size()),
                           info.lastModified().toString(Qt::ISODateWithMs));
    return estado;
}

// Standard output without the time at the start of each line (a log's).
QString SinHoras(QString salida) {
    // With MultilineOption the ^ matches after each line break and not just at the start of the
    // text. A line such as "12:34:56.789 a.sql: 2 lotes" becomes "a.sql: 2 lotes".
    static const QRegularExpression hora(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "),
                                         QRegularExpression::MultilineOption);
    return salida.remove(hora);
}

QByteArray Contenido(const QString& ruta) {
    QFile archivo(ruta);
    // A file that cannot be opened is recorded as a failure, but the test goes on with empty
    // contents.
    EXPECT_TRUE(archivo.open(QIODevice::ReadOnly)) << ruta.toStdString();
    return archivo.readAll();
}

} // namespace

// Every line end, and text that a separator line does not follow. The dry run
// (--comprobar) gives each the run's verdict and leaves the database as it was;
// the run then does what the verdict said.
TEST(Consola, LineasGoYTextoQueNoSeEjecutariaConYSinComprobar) {
    // The part shared by the refusals of the last two cases. Each adds the line, counted from 1 in
    // the file, and the statement found there.
    const QString rehusada = QStringLiteral(
        "falta una línea GO después de la última sentencia: lo que sigue a la última línea GO "
        "de un script, o un script sin ninguna, no se ejecutaría. No se ejecutó ningún script; "
        "la base de datos no se modificó.\nScript: a.sql - ");
    const struct {
        const char* caso;
        QByteArray bytes;
        int estado;
        QStringList filas;
        QString listado; // what the dry run lists on standard output
        QString mensaje; // the run: standard output for 0, the message for 1
    } casos[] = {
        {"CR LF",
         "INSERT INTO T VALUES ('x', 1);\r\nGO\r\nINSERT INTO T VALUES ('x', 2);\r\ngo\r\n",
         0,
         {"x|1", "x|2"},
         "a.sql: 2 lotes\n  lote 0: INSERT INTO T VALUES ('x', 1);\n"
         "  lote 1: INSERT INTO T VALUES ('x', 2);\n",
         "Actualización confirmada: 1 script y 2 lotes aplicados en "},
        {"LF",
         "INSERT INTO T VALUES ('x', 1);\nGO\nINSERT INTO T VALUES ('x', 2);\nGO\n",
         0,
         {"x|1", "x|2"},
         "a.sql: 2 lotes\n",
         "Actualización confirmada: 1 script y 2 lotes"},
        {"CR",
         "INSERT INTO T VALUES ('x', 1);\rGO\rINSERT INTO T VALUES ('x', 2);\rGo\r",
         0,
         {"x|1", "x|2"},
         "a.sql: 2 lotes\n",
         "Actualización confirmada: 1 script y 2 lotes"},
        {"mezclados",
         "INSERT INTO T VALUES ('x', 1);\r\nGO\nINSERT INTO T VALUES ('x', 2);\rGO\r\n"
         "INSERT INTO T VALUES ('x', 3);\nGO",
         0,
         {"x|1", "x|2", "x|3"},
         "a.sql: 3 lotes\n",
         "Actualización confirmada: 1 script y 3 lotes"},
        {"solo comentarios tras el ultimo GO",
         "INSERT INTO T VALUES ('x', 1);\nGO\n-- fin\n/* nada\nmás */\n\n",
         0,
         {"x|1"},
         "a.sql: 1 lote\n",
         "Actualización confirmada: 1 script y 1 lote aplicados"},
        {"vacio",
         "",
         0,
         {},
         "a.sql: 0 lotes\n",
         "Actualización confirmada: 1 script y 0 lotes aplicados"},
        {"texto tras el ultimo GO",
         "INSERT INTO T VALUES ('x', 1);\nGO\n\nINSERT INTO T VALUES ('x', 2);\n",
         1,
         {},
         "a.sql: 1 lote\n",
         rehusada + "Línea: 4 - INSERT INTO T VALUES ('x', 2);\n"},
        {"sin separador",
         "-- alta\r\nINSERT INTO T VALUES ('x', 1);",
         1,
         {},
         "a.sql: 0 lotes\n",
         rehusada + "Línea: 2 - INSERT INTO T VALUES ('x', 1);\n"},
    };
    for (const auto& caso : casos) {
        ProgramaInstalado p;
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), caso.bytes);
        const QString base = p.carpeta.Kelvane() + QStringLiteral("/ncm.db");
        // State and contents are both taken before the dry run, so a change would show either in
        // the listing of the folder or in the bytes of the database.
        const QStringList antes = EstadoDeLaBase(p.carpeta.Kelvane());
        const QByteArray contenido = Contenido(base);
        // So that a write during the dry run would show in the modification time.
        QThread::msleep(20);

        auto prueba =
            p.carpeta.Ejecutar(QStringLiteral("dbpatch"),
                               {QStringLiteral("--consola"), QStringLiteral("--comprobar")});
        // The times go first: the checks below compare the beginning of the output and whole lines
        // at its end.
        prueba.salida = SinHoras(prueba.salida);
        EXPECT_EQ(prueba.estado, caso.estado) << caso.caso << prueba.errores.toStdString();
        EXPECT_TRUE(prueba.salida.startsWith(caso.listado))
            << caso.caso << ": " << prueba.salida.toStdString();
        if (caso.estado == 0) {
            // Takes the count for the closing line out of the expected listing: from "a.sql: 2
            // lotes" and the lines after it, the first line is kept, and then what follows the
            // colon, "2 lotes". Singular and plural are thus checked along with the number.
            const QString lotes =
                caso.listado.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(": "), 1);
            EXPECT_TRUE(prueba.salida.endsWith(
                QStringLiteral("\nLa actualización puede empezar: 1 script y %1.\n").arg(lotes)))
                << caso.caso << ": " << prueba.salida.toStdString();
            EXPECT_TRUE(prueba.errores.isEmpty()) << caso.caso << prueba.errores.toStdString();
        } else {
            // The dry run gives the same reason and position as the real run. Just the opening
            // differs: "no se aplicaría" here, "Actualización rehusada" below.
            EXPECT_EQ(prueba.errores, QStringLiteral("[¡Atencion!] La actualización no se "
                                                     "aplicaría: ") +
                                          caso.mensaje)
                << caso.caso;
        }
        // Compared before Filas opens the database, so that whatever has changed can be put down
        // to the dry run.
        EXPECT_EQ(EstadoDeLaBase(p.carpeta.Kelvane()), antes) << caso.caso;
        // Compared inside EXPECT_TRUE, so a difference does not print the whole database.
        EXPECT_TRUE(Contenido(base) == contenido) << caso.caso;
        EXPECT_TRUE(p.Filas().isEmpty()) << caso.caso;

        // The real run uses the folder just as the dry run left it, so the two verdicts are about
        // the same script and the same database.
        const auto r = p.Consola();
        EXPECT_EQ(r.estado, caso.estado) << caso.caso << r.errores.toStdString();
        EXPECT_EQ(p.Filas(), caso.filas) << caso.caso;
        // Among the cases that end with 0, the empty script is the one that leaves no rows, which
        // is why caso.filas decides below whether the notice about scripts without batches is
        // expected.
        if (caso.estado == 0) {
            EXPECT_TRUE(r.salida.contains(caso.mensaje))
                << caso.caso << ": " << r.salida.toStdString();
            // A script that ran nothing is named apart, without an error.
            EXPECT_EQ(r.errores, caso.filas.isEmpty()
                                     ? QStringLiteral("[dbpatch] Este script no tenía ningún lote "
                                                      "y no ejecutó nada: a.sql.\n")
                                     : QString())
                << caso.caso;
        } else {
            EXPECT_EQ(r.errores,
                      QStringLiteral("[¡Atencion!] Actualización rehusada: ") + caso.mensaje)
                << caso.caso;
            EXPECT_FALSE(r.salida.contains(QStringLiteral("Script:"))) << caso.caso;
        }
    }
}

TEST(UsoDbpatch, NombraElArchivoDelBrokerComoTariffload) {
    // The text is asked of the class directly, without starting the program. The parts are looked
    // for separately, so the layout around them is free to change.
    const QString uso = OpcionesDbpatch::Uso();
    for (const char* parte :
         {"--broker FILE", "$ProgramFiles/Kelvane/LinkBrokerSetup.ini",
          "/opt/Kelvane/LinkBrokerSetup.ini", "/etc/tariffload/LinkBrokerSetup.ini", "UBICACION",
          // A build for an installation folder: the scripts stay next to the program.
          "Carpeta de los scripts: la del programa."})
        EXPECT_TRUE(uso.contains(QString::fromUtf8(parte))) << parte;
}

// Help, version and wrong arguments must be answered before anything is applied. Each case has a
// pending script and a database, so a run started by mistake would show in T or in the file's
// time. Help wins over --consola, and an unknown option, including one that differs in case or has
// extra letters, ends with 2.
TEST(Consola, AyudaVersionYOpcionDesconocidaNoTocanNada) {
    const struct {
        QStringList argumentos;
        int estado;
        QString salida;  // what standard output starts with
        QString errores; // what standard error starts with
        // Defaults to false, so the case without arguments is the one that has to give it.
        bool sinPantalla = false;
    } casos[] = {
        {{"--help"}, 0, QStringLiteral("Uso: dbpatch [opciones]\n"), QString()},
        {{"--consola", "--help"}, 0, QStringLiteral("Uso: dbpatch [opciones]\n"), QString()},
        {{"--version"}, 0, QStringLiteral("dbpatch v."), QString()},
        {{"--consola", "--rapido"},
         2,
         QString(),
         QStringLiteral("dbpatch: opción desconocida: --rapido\n\nUso: dbpatch [opciones]\n")},
        {{"--Consola"}, 2, QString(), QStringLiteral("dbpatch: opción desconocida: --Consola\n")},
        // A name is matched whole, never by its beginning.
        {{"--consolax"},
         2,
         QString(),
         QStringLiteral("dbpatch: opción desconocida: --consolax\n\nUso: dbpatch [opciones]\n")},
        {{"--helpx"}, 2, QString(), QStringLiteral("dbpatch: opción desconocida: --helpx\n")},
        // Qt would abort with the advice to reinstall: the console is named.
        {{},
         1,
         QString(),
         QStringLiteral("dbpatch: no hay pantalla para la ventana (DISPLAY y WAYLAND_DISPLAY "
                        "vacías); sin ventana: dbpatch --consola\n"),
         true},
    };
    for (const auto& caso : casos) {
        const std::string nombre = caso.argumentos.join(QLatin1Char(' ')).toStdString();
        ProgramaInstalado p;
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
        const QString base = p.carpeta.Kelvane() + QStringLiteral("/ncm.db");
        const QDateTime antes = QFileInfo(base).lastModified();
        // So that a write during the run would show in the modification time.
        QThread::msleep(20);
        QProcessEnvironment entorno = p.carpeta.Entorno();
        // All three have to go: QT_QPA_PLATFORM can select a platform that needs no display, and
        // either of the other two could lead the program to a real one.
        if (caso.sinPantalla)
            for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                entorno.remove(QString::fromLatin1(variable));
        QProcess proceso;
        proceso.setProcessEnvironment(entorno);
        proceso.setWorkingDirectory(p.carpeta.Programa());
        proceso.start(p.Dbpatch(), caso.argumentos);
        ASSERT_TRUE(proceso.waitForFinished(30000)) << nombre;
        CarpetaPrueba::Resultado r;
        // A crash becomes -1, which no case expects, so it cannot pass for a normal ending.
        r.estado = proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -1;
        r.salida = QString::fromUtf8(proceso.readAllStandardOutput());
        r.errores = QString::fromUtf8(proceso.readAllStandardError());
        EXPECT_EQ(r.estado, caso.estado) << nombre << r.errores.toStdString();
        // Without a display the message must be the whole of standard error. The check of its
        // beginning below would still pass if Qt added lines of its own after it.
        if (caso.sinPantalla) {
            EXPECT_EQ(r.errores, caso.errores);
        }
        EXPECT_TRUE(r.salida.startsWith(caso.salida)) << nombre << r.salida.toStdString();
        EXPECT_TRUE(r.errores.startsWith(caso.errores)) << nombre << r.errores.toStdString();
        // Any text starts with an empty string, so the checks above prove nothing for a stream
        // that should be silent. Those streams are checked here and below for being empty.
        if (caso.salida.isEmpty()) {
            EXPECT_TRUE(r.salida.isEmpty()) << nombre << r.salida.toStdString();
        }
        if (caso.errores.isEmpty()) {
            EXPECT_TRUE(r.errores.isEmpty()) << nombre << r.errores.toStdString();
        }
        // Read before Filas opens the database, and compared with the time noted before the
        // program started.
        EXPECT_EQ(QFileInfo(base).lastModified(), antes) << nombre;
        EXPECT_TRUE(p.Filas().isEmpty()) << nombre;
    }
    // The version line carries the commit the build was made from.
    ProgramaInstalado p;
    const auto r = p.carpeta.Ejecutar(QStringLiteral("dbpatch"), {QStringLiteral("--version")});
    // The whole output must be one line of the form "dbpatch v.1.2.3 - abc1234": three numbers,
    // then a word without spaces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dbpatch v\\.\\d+\\.\\d+\\.\\d+ - \\S+\n$"))
                    .match(r.salida)
                    .hasMatch())
        << r.salida.toStdString();
}
