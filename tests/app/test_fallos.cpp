// Faults against a main database that holds a previous complete load, with the
// installed tariffload --consola: killed at random moments, another writer
// holding the lock, a full disk, a damaged page. Each table stays exactly as it
// was or becomes exactly the new content, never anything between.
#include "support/CargasPrueba.h"
#include "support/CarpetaPrueba.h"
#include "support/EntornoOdbc.h"
#include "support/ImpresionQt.h"

#include "Generador.h"
#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

#include <csignal>

#include <unistd.h>

namespace {

const QString kBloqueo = QStringLiteral("La base de datos principal está bloqueada por otro "
                                        "proceso: la carga de la tabla %1 no empezó.");

// One content of both input files, with the date the nomenclature file
// carries as its last-modified time.
struct Contenido {
    quint32 semilla;
    QDate fecha;
};
const Contenido kA{11, QDate(2026, 1, 10)};
const Contenido kB{22, QDate(2026, 2, 20)};

class Fallos : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta.Valida());
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker();
    }

    void EscribirNcm(const Contenido& c) {
        Generador::OpcionesNcm ncm;
        ncm.lineas = lineas;
        ncm.semilla = c.semilla;
        carpeta.EscribirArchivo(QStringLiteral("datos/ncm.txt"),
                                Generador::Archivo(Generador::LineasNcm(ncm)));
        QFile f(carpeta.Ruta(QStringLiteral("datos/ncm.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(c.fecha.startOfDay(), QFileDevice::FileModificationTime));
    }
    void EscribirSufijos(const Contenido& c) {
        carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"),
                                Generador::Archivo(Generador::LineasSufijos(lineas, c.semilla)));
    }
    CarpetaPrueba::Resultado Correr(const QStringList& extra = {}) {
        return carpeta.Ejecutar(QStringLiteral("tariffload"),
                                QStringList(QStringLiteral("--consola")) + extra);
    }
    QStringList Tabla(const QString& tabla) {
        return carpeta.Consultar(QStringLiteral("select * from %1 order by rowid").arg(tabla));
    }
    QString Fecha() {
        return carpeta.Consultar(QStringLiteral("select FECHA from CONTROL_FECHA")).join(',');
    }
    QString Integridad() {
        return carpeta.Consultar(QStringLiteral("PRAGMA integrity_check")).join(',');
    }
    std::unique_ptr<BaseSqlite> Conexion() {
        return BaseSqlite::Abrir(QDir(carpeta.Kelvane()).filePath(QStringLiteral("ncm.db")));
    }

    // Both tables loaded from a content with an uninterrupted run.
    struct Estado {
        QStringList ncm;
        QStringList sufidos;
        QString fecha;
    };
    Estado CargarCompleto(const Contenido& c) {
        EscribirNcm(c);
        EscribirSufijos(c);
        const auto r = Correr();
        EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
        return {Tabla(QStringLiteral("NCM")), Tabla(QStringLiteral("SUFIDOS")), Fecha()};
    }

    // The input files of a new content, and another writer holding the main
    // database's write lock.
    std::unique_ptr<BaseSqlite> OtroEscritorConElBloqueo(const Contenido& c) {
        EscribirNcm(c);
        EscribirSufijos(c);
        auto otro = Conexion();
        otro->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
        return otro;
    }

    int lineas = 400;
    CarpetaPrueba carpeta{true};
};

} // namespace

TEST_F(Fallos, MatadoEnCualquierMomentoCadaTablaQuedaViejaONueva) {
    lineas = 300;
    const Estado a = CargarCompleto(kA);
    const Estado b = CargarCompleto(kB);
    ASSERT_NE(a.ncm, b.ncm);
    ASSERT_NE(a.sufidos, b.sufidos);
    ASSERT_NE(a.fecha, b.fecha);

    // How long each load takes once the processing starts: the shortest
    // nomenclature load and the longest suffix load of a few runs, as one run
    // alone may be much slower or faster than the next.
    const QByteArray inicio = "[NCM] Abriendo Archivo de Origen";
    // What the program wrote until it reached marca (or ended).
    auto hasta = [](QProcess& p, QByteArray salida, const QByteArray& marca) {
        while (!salida.contains(marca) && p.waitForReadyRead(20000))
            salida += p.readAllStandardOutput();
        return salida;
    };
    auto arrancar = [&](QProcess& p) {
        p.setProcessEnvironment(carpeta.Entorno());
        p.setWorkingDirectory(carpeta.Programa());
        p.start(carpeta.Ruta(QStringLiteral("tariffload")), {QStringLiteral("--consola")});
        return hasta(p, QByteArray(), inicio);
    };
    qint64 nomenclatura = -1; // until the suffix load starts
    qint64 sufijos = 0;       // from then to the end
    qint64 duracion = 0;
    // Each loads the other content, as the runs below do; A is left.
    for (const Contenido& c : {kA, kB, kA}) {
        EscribirNcm(c);
        EscribirSufijos(c);
        QProcess p;
        QByteArray salida = arrancar(p);
        QElapsedTimer reloj;
        reloj.start();
        salida = hasta(p, salida, "[SUFIJOS]");
        const qint64 empiezan = reloj.elapsed();
        ASSERT_TRUE(salida.contains("[SUFIJOS]")) << salida.toStdString();
        ASSERT_TRUE(p.waitForFinished(60000));
        nomenclatura = nomenclatura < 0 ? empiezan : qMin(nomenclatura, empiezan);
        sufijos = qMax(sufijos, reloj.elapsed() - empiezan);
        duracion = qMax(duracion, reloj.elapsed());
    }
    bool ncmEsA = true;
    bool sufEsA = true;

    // Half the moments in each load, each at random within its load. A moment
    // in the suffix load counts from that load's first line: a run slower than
    // the measured one (a busy machine) still reaches it.
    std::mt19937 azar(20261218);
    std::uniform_int_distribution<qint64> enLaNomenclatura(0, nomenclatura);
    std::uniform_int_distribution<qint64> enLosSufijos(0, sufijos);
    int enNcm = 0;
    int enSufijos = 0;
    QElapsedTimer total;
    total.start();
    for (int corrida = 0; corrida < 50; ++corrida) {
        SCOPED_TRACE(corrida);
        // Each run loads the other content of each table.
        EscribirNcm(ncmEsA ? kB : kA);
        EscribirSufijos(sufEsA ? kB : kA);
        QProcess p;
        QByteArray salida = arrancar(p);
        if (corrida % 2 == 0) {
            QThread::msleep(enLaNomenclatura(azar));
        } else {
            salida = hasta(p, salida, "[SUFIJOS]");
            QThread::msleep(enLosSufijos(azar));
        }
        // Killed at once; what it had written tells in which load. (Reading
        // first would let a short load run on into the next.) A run that has
        // ended already has loaded the new content.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            ASSERT_TRUE(p.waitForFinished(10000));
        }
        salida += p.readAllStandardOutput();
        if (salida.contains("[SUFIJOS]"))
            ++enSufijos;
        else
            ++enNcm;

        ASSERT_EQ(Integridad(), QStringLiteral("ok"));
        const QStringList ncm = Tabla(QStringLiteral("NCM"));
        const QStringList sufidos = Tabla(QStringLiteral("SUFIDOS"));
        ASSERT_TRUE(ncm == a.ncm || ncm == b.ncm) << ncm.size() << " filas de NCM";
        ASSERT_TRUE(sufidos == a.sufidos || sufidos == b.sufidos)
            << sufidos.size() << " filas de SUFIDOS";
        ncmEsA = ncm == a.ncm;
        sufEsA = sufidos == a.sufidos;
        // The date goes with the rows it belongs to.
        EXPECT_EQ(Fecha(), ncmEsA ? a.fecha : b.fecha);
    }
    // The moments fell in both loads, and the whole stayed within bounds.
    EXPECT_GE(enNcm, 5);
    EXPECT_GE(enSufijos, 5);
    EXPECT_LT(total.elapsed(), 50 * (duracion + 5000));
}

// Another process holds the write lock from before the run and past the busy
// timeout: each load ends at once with the message, nothing changes.
TEST_F(Fallos, OtroEscritorConElBloqueoDetieneCadaCargaAntesDeCambiarNada) {
    const Estado a = CargarCompleto(kA);
    const auto otro = OtroEscritorConElBloqueo(kB);
    QElapsedTimer reloj;
    reloj.start();
    const auto r = Correr();
    const qint64 ms = reloj.elapsed();
    otro->EjecutarTexto(QStringLiteral("ROLLBACK"));

    // Worth a retry: the scheduler tells it from a bad file.
    EXPECT_EQ(r.estado, 3) << r.errores.toStdString();
    EXPECT_TRUE(r.errores.contains(kBloqueo.arg(QStringLiteral("NCM")))) << r.errores.toStdString();
    EXPECT_TRUE(r.errores.contains(kBloqueo.arg(QStringLiteral("SUFIDOS"))));
    EXPECT_TRUE(r.errores.contains(QStringLiteral("[tariffload] Fin del proceso")));
    // About one busy timeout (5 s) per load, not one per statement.
    EXPECT_LT(ms, 30000);
    EXPECT_EQ(Tabla(QStringLiteral("NCM")), a.ncm);
    EXPECT_EQ(Tabla(QStringLiteral("SUFIDOS")), a.sufidos);
    EXPECT_EQ(Fecha(), a.fecha);
}

// The same through the SQLite ODBC driver, whose transaction takes the lock
// only at its first change: each load ends there, as locked (3), and nothing
// changes; no later row goes on in autocommit.
TEST_F(Fallos, PorOdbcOtroEscritorConElBloqueoTerminaCadaCargaSinCambiarNada) {
    const Estado a = CargarCompleto(kA);
    QString falta;
    ASSERT_TRUE(EntornoOdbc::Preparar(&falta)) << falta.toStdString();
    QFile broker(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"));
    ASSERT_TRUE(broker.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broker.write(
        QStringLiteral("[NCM]\r\nTipo=SQLITE\r\nMotor=odbc\r\nConexion=Driver=%1;Database=%2;"
                       "Timeout=200\r\n")
            .arg(EntornoOdbc::ControladorSqlite(),
                 QDir(carpeta.Kelvane()).filePath(QStringLiteral("ncm.db")))
            .toUtf8());
    broker.close();
    const auto otro = OtroEscritorConElBloqueo(kB);
    const auto r = Correr();
    otro->EjecutarTexto(QStringLiteral("ROLLBACK"));

    EXPECT_EQ(r.estado, 3) << r.errores.toStdString();
    for (const char* tabla : {"NCM", "SUFIDOS"})
        EXPECT_TRUE(r.errores.contains(
            QStringLiteral("La carga de la tabla %1 se canceló: la base de datos está bloqueada "
                           "por otro proceso.")
                .arg(QLatin1String(tabla))))
            << r.errores.toStdString();
    EXPECT_EQ(Tabla(QStringLiteral("NCM")), a.ncm);
    EXPECT_EQ(Tabla(QStringLiteral("SUFIDOS")), a.sufidos);
    EXPECT_EQ(Fecha(), a.fecha);
}

// Ctrl-C or SIGTERM while the load waits for another process's lock: the wait
// is given up at once and the run ends as interrupted (130) or stopped (143,
// saying so), not as locked, with nothing changed.
TEST_F(Fallos, CtrlCDuranteLaEsperaDeUnBloqueoTerminaComoInterrumpido) {
    const Estado a = CargarCompleto(kA);
    const struct {
        int senal;
        int estado;
        const char* aviso; // on standard error; none for Ctrl-C
    } casos[] = {
        {SIGINT, 130, nullptr},
        {SIGTERM, 143, "[tariffload] Terminado por SIGTERM: la carga en curso se revirtió.\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.senal);
        const auto otro = OtroEscritorConElBloqueo(kB);
        QProcess p;
        p.setProcessEnvironment(carpeta.Entorno());
        p.setWorkingDirectory(carpeta.Programa());
        p.start(carpeta.Ruta(QStringLiteral("tariffload")), {QStringLiteral("--consola")});
        // The last step before the load takes the lock.
        QByteArray salida;
        while (!salida.contains("[NCM] Borrando Indices") && p.waitForReadyRead(20000))
            salida += p.readAllStandardOutput();
        ASSERT_TRUE(salida.contains("[NCM] Borrando Indices")) << salida.toStdString();
        QThread::msleep(300);
        ASSERT_EQ(::kill(pid_t(p.processId()), caso.senal), 0);
        QElapsedTimer reloj;
        reloj.start();
        ASSERT_TRUE(p.waitForFinished(20000));
        const qint64 ms = reloj.elapsed();
        otro->EjecutarTexto(QStringLiteral("ROLLBACK"));
        salida += p.readAllStandardOutput();
        const QString errores = QString::fromUtf8(p.readAllStandardError());

        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), caso.estado) << errores.toStdString();
        // Well before the rest of the wait (some 4.7 s) would have run out.
        EXPECT_LT(ms, 4000);
        EXPECT_FALSE(errores.contains(kBloqueo.arg(QStringLiteral("NCM"))))
            << errores.toStdString();
        if (caso.aviso) {
            EXPECT_TRUE(errores.endsWith(QString::fromUtf8(caso.aviso))) << errores.toStdString();
        }
        EXPECT_FALSE(salida.contains("[SUFIJOS]"));
        EXPECT_EQ(Tabla(QStringLiteral("NCM")), a.ncm);
        EXPECT_EQ(Tabla(QStringLiteral("SUFIDOS")), a.sufidos);
        EXPECT_EQ(Fecha(), a.fecha);
    }
}

// A signal after the nomenclature load has committed: the suffix load does not
// run (or is undone) and the notice says which table had already changed, for
// Ctrl-C too, which is silent only while nothing has.
TEST_F(Fallos, UnaSenalTrasUnaCargaConfirmadaNombraLaTablaQueCambio) {
    lineas = 2000;
    const Estado b = CargarCompleto(kB);
    const Estado a = CargarCompleto(kA);
    const struct {
        int senal;
        int estado;
        const char* aviso;
    } casos[] = {
        {SIGTERM, 143,
         "[tariffload] Terminado por SIGTERM: la carga en curso se revirtió; antes se había "
         "confirmado la tabla NCM.\n"},
        {SIGINT, 130,
         "[tariffload] Interrumpido (Ctrl-C): la carga en curso se revirtió; antes se había "
         "confirmado la tabla NCM.\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.senal);
        EscribirNcm(kA);
        EscribirSufijos(kA);
        ASSERT_EQ(Correr().estado, 0);
        EscribirNcm(kB);
        EscribirSufijos(kB);
        QProcess p;
        p.setProcessEnvironment(carpeta.Entorno());
        p.setWorkingDirectory(carpeta.Programa());
        p.start(carpeta.Ruta(QStringLiteral("tariffload")), {QStringLiteral("--consola")});
        // Its last step: no yield is left before its commit.
        QByteArray salida;
        while (!salida.contains("[NCM] FIN DE PROCESO") && p.waitForReadyRead(20000))
            salida += p.readAllStandardOutput();
        ASSERT_TRUE(salida.contains("[NCM] FIN DE PROCESO")) << salida.toStdString();
        ASSERT_EQ(::kill(pid_t(p.processId()), caso.senal), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString errores = QString::fromUtf8(p.readAllStandardError());

        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), caso.estado) << errores.toStdString();
        EXPECT_TRUE(errores.endsWith(QString::fromUtf8(caso.aviso))) << errores.toStdString();
        EXPECT_EQ(Tabla(QStringLiteral("NCM")), b.ncm);
        EXPECT_EQ(Fecha(), b.fecha);
        EXPECT_EQ(Tabla(QStringLiteral("SUFIDOS")), a.sufidos);
    }
}

// The log's reader goes away after its second line (| head), while the loads
// still work: they go on to their end and the status says so, instead of a
// death by SIGPIPE at a write after NCM's commit.
TEST_F(Fallos, UnLectorDeLaSalidaQueSeVaNoCambiaElResultado) {
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    const QString head = QStandardPaths::findExecutable(QStringLiteral("head"));
    if (bash.isEmpty() || head.isEmpty())
        GTEST_SKIP() << "sin bash o head";
    lineas = 2000;
    const Estado b = CargarCompleto(kB);
    CargarCompleto(kA);
    EscribirNcm(kB);
    EscribirSufijos(kB);
    QProcess p;
    p.setProcessEnvironment(carpeta.Entorno());
    p.setWorkingDirectory(carpeta.Programa());
    p.start(bash, {QStringLiteral("-c"),
                   QStringLiteral("\"$0\" --consola | \"$1\" -n 2 >/dev/null; "
                                  "exit ${PIPESTATUS[0]}"),
                   carpeta.Ruta(QStringLiteral("tariffload")), head});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(Tabla(QStringLiteral("NCM")), b.ncm);
    EXPECT_EQ(Tabla(QStringLiteral("SUFIDOS")), b.sufidos);
    EXPECT_EQ(Fecha(), b.fecha);
}

// The window run unattended, as it starts its loads one second after it
// opens: a scheduler stopping it (SIGTERM) or Ctrl-C in the terminal that
// started it ends it as the console ends: in the middle of the nomenclature
// load that load is rolled back; with the last box open (the window stays
// until closed) the loads stay committed. The status is the signal's, never 0
// nor a death by the signal, and standard error says what the run left.
TEST_F(Fallos, LaVentanaDetenidaPorUnaSenalTerminaComoLaConsola) {
    lineas = 4000;
    const Estado b = CargarCompleto(kB);
    const Estado a = CargarCompleto(kA);
    ASSERT_NE(a.ncm, b.ncm);
    // Whether the load under way holds the main database's write lock now.
    auto cargando = [this] { return carpeta.EscrituraTomada(); };
    const struct {
        const char* caso;
        int senal;
        bool conLaCajaDelFin; // else in the nomenclature load
        int estado;
        const char* aviso; // the end of standard error; empty: no notice
        const Estado& queda;
    } casos[] = {
        {"SIGTERM en la nomenclatura", SIGTERM, false, 143,
         "[tariffload] Terminado por SIGTERM: la carga en curso se revirtió.\n", a},
        {"Ctrl-C en la nomenclatura", SIGINT, false, 130, "", a},
        {"SIGTERM con la caja del fin", SIGTERM, true, 143,
         "[tariffload] Terminado por SIGTERM: llegó tarde; las cargas terminaron y se "
         "confirmaron en las tablas NCM y SUFIDOS.\n",
         b},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        ASSERT_EQ(CargarCompleto(kA).ncm, a.ncm);
        EscribirNcm(kB);
        EscribirSufijos(kB);
        QProcess p;
        p.setProcessEnvironment(carpeta.Entorno());
        p.setWorkingDirectory(carpeta.Programa());
        p.start(carpeta.Ruta(QStringLiteral("tariffload")), QStringList());
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer reloj;
        reloj.start();
        const auto llegado = [&] {
            if (caso.conLaCajaDelFin)
                return Tabla(QStringLiteral("SUFIDOS")) == b.sufidos && !cargando();
            return cargando();
        };
        while (!llegado() && reloj.elapsed() < 60000 && p.state() == QProcess::Running)
            QThread::msleep(10);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        // The box of the end comes after the commit.
        if (caso.conLaCajaDelFin)
            QThread::msleep(500);
        ASSERT_EQ(::kill(pid_t(p.processId()), caso.senal), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString errores = QString::fromUtf8(p.readAllStandardError());

        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), caso.estado) << errores.toStdString();
        if (*caso.aviso)
            EXPECT_TRUE(errores.endsWith(QString::fromUtf8(caso.aviso))) << errores.toStdString();
        else
            EXPECT_FALSE(errores.contains(QStringLiteral("[tariffload]"))) << errores.toStdString();
        EXPECT_EQ(Integridad(), QStringLiteral("ok"));
        EXPECT_EQ(Tabla(QStringLiteral("NCM")), caso.queda.ncm);
        EXPECT_EQ(Fecha(), caso.queda.fecha);
        EXPECT_EQ(Tabla(QStringLiteral("SUFIDOS")), caso.queda.sufidos);
    }
}

// A damaged page of NCM: the emptying fails, the load ends with its message,
// and no page of NCM is written; the suffix load still runs.
TEST_F(Fallos, UnaPaginaDanadaDeNcmNoSeToca) {
    const Estado a = CargarCompleto(kA);
    const QString ruta = QDir(carpeta.Kelvane()).filePath(QStringLiteral("ncm.db"));
    QVector<int> paginas;
    int tamano = 0;
    {
        auto bd = Conexion();
        bd->EjecutarTexto(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        auto c = bd->Consultar(QStringLiteral("select pageno from dbstat where name = 'NCM'"));
        while (c->Paso())
            paginas << c->Valor(0).toInt();
        auto t = bd->Consultar(QStringLiteral("PRAGMA page_size"));
        ASSERT_TRUE(t->Paso());
        tamano = t->Valor(0).toInt();
    }
    ASSERT_GT(paginas.size(), 3);
    auto leerPaginas = [&] {
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray todas;
        for (int n : paginas) {
            f.seek(qint64(n - 1) * tamano);
            todas += f.read(tamano);
        }
        return todas;
    };
    {
        // A page in the middle of the table: garbage over all of it.
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(paginas.at(paginas.size() / 2) - 1) * tamano);
        f.write(QByteArray(tamano, '\x5A'));
    }
    const QByteArray antes = leerPaginas();
    EscribirNcm(kB);
    EscribirSufijos(kB);
    const auto r = Correr();
    EXPECT_EQ(r.estado, 2) << r.errores.toStdString();
    EXPECT_TRUE(r.errores.contains(QStringLiteral("La tabla NCM no se modificó.")))
        << r.errores.toStdString();
    EXPECT_EQ(leerPaginas(), antes);
    EXPECT_NE(Tabla(QStringLiteral("SUFIDOS")), a.sufidos);
}

// The disk fills up in the middle of the rows: both tables as before, a
// reported error or the error passed on, never status 0. A small tmpfs holds
// the database where the test may mount one; otherwise the loads run in this
// process with the page limit set on their own connection.
TEST_F(Fallos, DiscoLlenoDejaLasTablasComoEstaban) {
    const Estado a = CargarCompleto(kA);
    const QString montaje = carpeta.Ruta(QStringLiteral("lleno"));
    ASSERT_TRUE(QDir().mkpath(montaje));
    bool tmpfs = false;
    if (geteuid() == 0) {
        auto bd = Conexion();
        bd->EjecutarTexto(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 ocupado = QFileInfo(carpeta.Kelvane() + QStringLiteral("/ncm.db")).size();
        tmpfs =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=%1k").arg(ocupado / 1024 + 96),
                               QStringLiteral("tmpfs"), montaje}) == 0;
    }
    if (tmpfs) {
        struct Desmontar {
            QString ruta;
            ~Desmontar() { QProcess::execute(QStringLiteral("umount"), {ruta}); }
        } desmontar{montaje};
        ASSERT_TRUE(QFile::copy(carpeta.Kelvane() + QStringLiteral("/ncm.db"),
                                montaje + QStringLiteral("/ncm.db")));
        carpeta.EscribirBroker(QStringLiteral("SQLITE"), montaje + QStringLiteral("/ncm.db"));
        lineas = 1500;
        EscribirNcm(kB);
        EscribirSufijos(kB);
        const auto r = Correr();
        EXPECT_NE(r.estado, 0) << r.errores.toStdString();
        EXPECT_TRUE(r.errores.contains(QStringLiteral("full"))) << r.errores.toStdString();
        // The cause in the operator's words, not only the engine's.
        EXPECT_TRUE(r.errores.contains(QStringLiteral("el disco o la base de datos están llenos")))
            << r.errores.toStdString();
        const QString base = QStringLiteral("lleno/ncm.db");
        auto bd = BaseSqlite::Abrir(carpeta.Ruta(base));
        QStringList ncm, suf;
        for (auto [tabla, filas] : {std::pair{"NCM", &ncm}, std::pair{"SUFIDOS", &suf}}) {
            auto c = bd->Consultar(
                QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(tabla)));
            while (c->Paso()) {
                QStringList columnas;
                for (int i = 0; i < c->Columnas(); ++i) {
                    const QVariant v = c->Valor(i);
                    columnas << (v.isValid() ? v.toString() : QStringLiteral("NULL"));
                }
                *filas << columnas.join(QLatin1Char('|'));
            }
        }
        EXPECT_EQ(ncm, a.ncm);
        EXPECT_EQ(suf, a.sufidos);
        return;
    }

    for (Carga carga : {Carga::Ncm, Carga::Suf}) {
        SCOPED_TRACE(Nombre(carga));
        CargasPrueba c(false);
        c.Archivos(200, 1);
        c.Cargar(Carga::Ncm);
        c.Cargar(Carga::Suf);
        const QStringList antes = c.Tabla(carga);
        c.Archivos(1500, 2);
        c.pantalla.Limpiar();
        IConexionAbierta& propia = c.global.ConexionNCM->GetAssemblyConnection();
        propia.EjecutarTexto(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        auto cuenta = c.SegundaConexion()->Consultar(QStringLiteral("PRAGMA page_count"));
        ASSERT_TRUE(cuenta->Paso());
        propia.EjecutarTexto(
            QStringLiteral("PRAGMA max_page_count = %1").arg(cuenta->Valor(0).toInt() + 20));
        bool pasado = false;
        try {
            c.Cargar(carga);
        } catch (const ErrorSistema& e) {
            pasado = true; // the rows' regime on this kind: passed on (status 1)
            EXPECT_EQ(e.Numero(), 13);
        }
        if (!pasado) {
            ASSERT_EQ(c.pantalla.Mensajes().size(), 1);
            EXPECT_TRUE(c.pantalla.Mensajes().first().contains(
                QStringLiteral("el disco o la base de datos están llenos")));
        }
        EXPECT_EQ(c.Tabla(carga), antes);
        EXPECT_EQ(c.carpeta.Consultar(QStringLiteral("PRAGMA integrity_check")),
                  QStringList(QStringLiteral("ok")));
    }
}

// Lines after the empty line that ends the reading: a note on standard error,
// the exit status unchanged; --por-sentencia is taken by the console too.
TEST_F(Fallos, LasLineasSinLeerSeAvisanSinCambiarElEstado) {
    lineas = 5;
    EscribirNcm(kA);
    QStringList sufijos = Generador::LineasSufijos(6, 1);
    sufijos.insert(4, QString());
    carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"), Generador::Archivo(sufijos));
    for (const QStringList& extra :
         {QStringList(), QStringList(QStringLiteral("--por-sentencia"))}) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        const auto r = Correr(extra);
        EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
        EXPECT_TRUE(r.errores.contains(
            QStringLiteral("[tariffload] Nota: la lectura de %1 terminó en la línea vacía 5; 2 "
                           "líneas no vacías que la siguen no se cargaron.\n")
                .arg(carpeta.Ruta(QStringLiteral("datos/sufijos.txt")))))
            << r.errores.toStdString();
        EXPECT_EQ(Tabla(QStringLiteral("SUFIDOS")).size(), 4);
    }
}

// The side tools stop at the same empty line: they say so as the loads do. A
// change file left the unread lines out of the comparison (those in the local
// table came out as deleted records) without a word, status 0.
TEST_F(Fallos, LasHerramientasTambienAvisanLasLineasSinLeer) {
    QStringList sufijos = Generador::LineasSufijos(6, 1);
    sufijos.insert(4, QString());
    carpeta.EscribirArchivo(QStringLiteral("entrada/sufijos.txt"), Generador::Archivo(sufijos));
    Generador::OpcionesNcm opciones;
    opciones.lineas = 6;
    QStringList ncm = Generador::LineasNcm(opciones);
    ncm.insert(4, QString());
    carpeta.EscribirArchivo(QStringLiteral("entrada/ncm.txt"), Generador::Archivo(ncm));
    const QString suf = carpeta.Ruta(QStringLiteral("entrada/sufijos.txt"));
    const QString nom = carpeta.Ruta(QStringLiteral("entrada/ncm.txt"));
    const QString salida = carpeta.Ruta(QStringLiteral("entrada"));
    const struct {
        QStringList argumentos;
        QString archivo;
    } casos[] = {
        {{QStringLiteral("--ordenar-sufijos"), suf, salida + QLatin1Char('/')}, suf},
        {{QStringLiteral("--cambios-sufijos"), suf, salida}, suf},
        {{QStringLiteral("--cargar-ncm-local"), nom}, nom},
        {{QStringLiteral("--cambios-ncm"), nom, salida}, nom},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.argumentos.first().toStdString());
        const auto r = Correr(caso.argumentos);
        EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
        EXPECT_EQ(r.errores,
                  QStringLiteral("[tariffload] Nota: la lectura de %1 terminó en la línea vacía 5; "
                                 "2 líneas no vacías que la siguen no se cargaron.\n")
                      .arg(caso.archivo));
    }
}
