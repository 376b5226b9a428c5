// Ctrl-C and SIGTERM sent to the installed dbpatch while a batch that would
// never end runs, in the console and in the window, on the embedded engine and
// through the SQLite ODBC driver: the batch stops at once, the run is rolled
// back, and the program ends with the signal's status.
#include "ProgramaInstalado.h"

#include "support/EntornoOdbc.h"
#include "support/ImpresionQt.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A script that changes what was there, then a batch whose second statement
// would count for ever: the change is made and the write lock held when the
// signal comes.
const QByteArray kSinFin = "INSERT INTO T VALUES ('antes', 1);\r\nGO\r\n"
                           "UPDATE T SET n = n + 100;\r\n"
                           "INSERT INTO T SELECT 'sinfin', count(*) FROM (WITH RECURSIVE c(x) AS "
                           "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c);\r\nGO\r\n";

void UsarOdbc(ProgramaInstalado& p) {
    QString falta;
    ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
    QFile broker(p.carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
    ASSERT_TRUE(broker.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broker.write(QStringLiteral("[NCM]\r\nTipo=SQLITE\r\nMotor=odbc\r\nConexion=Driver=%1;"
                                "Database=%2\r\n")
                     .arg(QLatin1String(EntornoOdbc::kSqlite),
                          QDir(p.carpeta.Kelvane()).filePath(QStringLiteral("ncm.db")))
                     .toUtf8());
}

} // namespace

TEST(Senales, UnLoteSinFinSeDetieneRevierteYTerminaConElEstadoDeLaSenal) {
    const struct {
        const char* caso;
        bool odbc;
        bool consola;
        int senal;
        int estado;
        const char* errores; // the console's standard error
    } casos[] = {
        {"consola SIGTERM", false, true, SIGTERM, 143,
         "[dbpatch] Terminado por SIGTERM: la ejecución se revirtió.\n"},
        {"consola Ctrl-C", false, true, SIGINT, 130, ""},
        {"consola ODBC SIGTERM", true, true, SIGTERM, 143,
         "[dbpatch] Terminado por SIGTERM: la ejecución se revirtió.\n"},
        {"consola ODBC Ctrl-C", true, true, SIGINT, 130, ""},
        {"ventana SIGTERM", false, false, SIGTERM, 143, nullptr},
        {"ventana ODBC SIGTERM", true, false, SIGTERM, 143, nullptr},
        {"ventana Ctrl-C", false, false, SIGINT, 130, nullptr},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        ProgramaInstalado p;
        p.carpeta.EjecutarEnBase(QStringLiteral("INSERT INTO T VALUES ('ya', 1);"));
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), kSinFin);
        if (caso.odbc)
            UsarOdbc(p);

        QProcess proceso;
        proceso.setProcessEnvironment(p.Entorno());
        RetenerCtrlCHastaElManejador(proceso);
        proceso.start(p.Dbpatch(),
                      caso.consola ? QStringList{QStringLiteral("--consola")} : QStringList{});
        ASSERT_TRUE(proceso.waitForStarted());
        // The run holds the lock from its first change to its end: seen from
        // here, the endless batch is under way.
        const QDeadlineTimer limite(30000);
        bool tomada = false;
        while (!(tomada = p.carpeta.EscrituraTomada()) && proceso.state() == QProcess::Running &&
               !limite.hasExpired())
            QThread::msleep(50);
        ASSERT_TRUE(tomada) << proceso.readAllStandardError().toStdString();
        // What the run did is not seen outside its transaction.
        EXPECT_EQ(p.Filas(), QStringList{"ya|1"});
        QThread::msleep(200);
        ASSERT_EQ(::kill(pid_t(proceso.processId()), caso.senal), 0);
        if (!proceso.waitForFinished(20000)) {
            proceso.kill();
            proceso.waitForFinished();
            ADD_FAILURE() << "the batch went on after the signal";
            continue;
        }

        EXPECT_EQ(proceso.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proceso.exitCode(), caso.estado);
        const QString errores = QString::fromUtf8(proceso.readAllStandardError());
        if (caso.errores) {
            EXPECT_EQ(errores, QString::fromUtf8(caso.errores));
        }
        EXPECT_FALSE(QString::fromUtf8(proceso.readAllStandardOutput())
                         .contains(QStringLiteral("confirmada")));
        EXPECT_FALSE(p.carpeta.EscrituraTomada());
        EXPECT_EQ(p.carpeta.Consultar(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        EXPECT_EQ(p.Filas(), QStringList{"ya|1"});
    }
}

// The window waiting for its start tick, or showing why the run was refused:
// a signal ends it at once with its status, and nothing is applied.
TEST(Senales, LaVentanaQueEsperaTerminaConElEstadoDeLaSenal) {
    const struct {
        const char* caso;
        QByteArray script;
        int senal;
        int estado;
    } casos[] = {
        {"antes del temporizador", "INSERT INTO T VALUES ('a', 1);\r\nGO\r\n", SIGTERM, 143},
        {"con el rechazo abierto", "COMMIT;\r\nGO\r\n", SIGTERM, 143},
        {"Ctrl-C con el rechazo abierto", "COMMIT;\r\nGO\r\n", SIGINT, 130},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        ProgramaInstalado p;
        p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), caso.script);
        QProcess proceso;
        proceso.setProcessEnvironment(p.Entorno());
        RetenerCtrlCHastaElManejador(proceso);
        proceso.start(p.Dbpatch(), QStringList{});
        ASSERT_TRUE(proceso.waitForStarted());
        // Before the tick (2 s), or well after it, with the refusal shown.
        QThread::msleep(caso.script.startsWith("COMMIT") ? 3500 : 800);
        ASSERT_EQ(proceso.state(), QProcess::Running);
        ASSERT_EQ(::kill(pid_t(proceso.processId()), caso.senal), 0);
        if (!proceso.waitForFinished(10000)) {
            proceso.kill();
            proceso.waitForFinished();
            ADD_FAILURE() << "the window went on after the signal";
            continue;
        }
        EXPECT_EQ(proceso.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proceso.exitCode(), caso.estado);
        EXPECT_TRUE(p.Filas().isEmpty());
    }
}

// The log's reader goes away after the second line, while the run still works:
// the run goes on, and the status tells what happened to the database, not the
// death of a write after the commit.
TEST(Senales, UnLectorDeLaSalidaQueSeVaNoCambiaElResultado) {
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    const QString head = QStandardPaths::findExecutable(QStringLiteral("head"));
    if (bash.isEmpty() || head.isEmpty())
        GTEST_SKIP() << "sin bash o head";
    ProgramaInstalado p;
    p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    p.carpeta.EscribirArchivo(
        QStringLiteral("b.sql"),
        "INSERT INTO T SELECT 'b', count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
        "SELECT x + 1 FROM c LIMIT 2000000) SELECT x FROM c);\r\nGO\r\n");
    QProcess proceso;
    proceso.setProcessEnvironment(p.Entorno());
    proceso.start(bash, {QStringLiteral("-c"),
                         QStringLiteral("\"$0\" --consola | \"$1\" -n 2 >/dev/null; "
                                        "exit ${PIPESTATUS[0]}"),
                         p.Dbpatch(), head});
    ASSERT_TRUE(proceso.waitForFinished(60000));
    EXPECT_EQ(proceso.exitCode(), 0) << proceso.readAllStandardError().toStdString();
    EXPECT_EQ(p.Filas(), (QStringList{"a|1", "b|2000000"}));
}
