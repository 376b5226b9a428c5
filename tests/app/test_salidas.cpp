// The files of the side tools against an earlier complete output of the same
// name, on the installed tariffload: killed, interrupted or stopped at random
// moments, a full disk and a read-only output folder. The file is always the
// earlier one or the new complete one, never cut; no temporary file stays; the
// sorting's sufidos changes only with its file.
#include "support/CarpetaPrueba.h"
#include "support/Montaje.h"

#include "Generador.h"
#include "services/ArchivoSalida.h"
#include "services/BaseSqlite.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

#include <cerrno>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

enum class Herramienta { Ordenar, CambiosNcm, CambiosSufijos };

struct CasoHerramienta {
    const char* nombre;
    Herramienta herramienta;
};

std::ostream& operator<<(std::ostream& os, const CasoHerramienta& c) {
    return os << c.nombre;
}

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("(no existe)");
}

void Escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << ruta.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What the output folder and the local database hold at one moment.
struct Estado {
    QByteArray salida;
    QByteArray ini;
    QStringList sufidos;
    QStringList trabajo; // aux or sufidos_aux
};

class Salidas : public testing::TestWithParam<CasoHerramienta> {
protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta.Valida());
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker();
        carpeta_ = carpeta.Ruta(QStringLiteral("salida"));
        ASSERT_TRUE(QDir().mkpath(carpeta_));
    }

    Herramienta H() const { return GetParam().herramienta; }
    QString Hoy() const { return QDate::currentDate().toString(QStringLiteral("ddMMyyyy")); }
    QString NombreSalida() const {
        switch (H()) {
        case Herramienta::Ordenar:
            return Hoy() + QStringLiteral(".txt");
        case Herramienta::CambiosNcm:
            return QStringLiteral("c") + Hoy() + QStringLiteral(".snt");
        case Herramienta::CambiosSufijos:
            return QStringLiteral("s") + Hoy() + QStringLiteral(".snt");
        }
        return QString();
    }
    QString SalidaEn(const QString& carpeta) const {
        return carpeta + QLatin1Char('/') + NombreSalida();
    }
    static QString IniEn(const QString& carpeta) {
        return carpeta + QStringLiteral("/vorsik_actual.ini");
    }
    QString Tabla() const {
        return H() == Herramienta::CambiosNcm ? QStringLiteral("aux")
                                              : QStringLiteral("sufidos_aux");
    }

    // The input of one content (a seed) of the tool's kind.
    QString Entrada(quint32 semilla, int lineas) {
        QStringList texto;
        if (H() == Herramienta::CambiosNcm) {
            Generador::OpcionesNcm opciones;
            opciones.lineas = lineas;
            opciones.semilla = semilla;
            texto = Generador::LineasNcm(opciones);
        } else {
            texto = Generador::LineasSufijos(lineas, semilla);
        }
        const QString relativa = QStringLiteral("entrada/%1.txt").arg(semilla);
        carpeta.EscribirArchivo(relativa, Generador::Archivo(texto));
        return carpeta.Ruta(relativa);
    }
    QStringList Argumentos(const QString& entrada, const QString& salida) const {
        switch (H()) {
        case Herramienta::Ordenar:
            return {QStringLiteral("--consola"), QStringLiteral("--ordenar-sufijos"), entrada,
                    salida + QLatin1Char('/')};
        case Herramienta::CambiosNcm:
            return {QStringLiteral("--consola"), QStringLiteral("--cambios-ncm"), entrada, salida};
        case Herramienta::CambiosSufijos:
            return {QStringLiteral("--consola"), QStringLiteral("--cambios-sufijos"), entrada,
                    salida};
        }
        return {};
    }
    CarpetaPrueba::Resultado Correr(const QString& entrada, const QString& salida) {
        return carpeta.Ejecutar(QStringLiteral("tariffload"), Argumentos(entrada, salida));
    }
    // Sends the signal to a tool that waits, and its standard error once it
    // ended, which must be well before its wait (5 s) would have run out.
    static QString Senalar(QProcess& p, int senal) {
        QElapsedTimer reloj;
        reloj.start();
        ::kill(pid_t(p.processId()), senal);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_LT(reloj.elapsed(), 4000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return QString::fromUtf8(p.readAllStandardError());
    }
    // Starts the tool on the new input, for a test that signals it.
    void Lanzar(QProcess& p) {
        p.setProcessEnvironment(carpeta.Entorno());
        p.setWorkingDirectory(carpeta.Programa());
        RetenerCtrlCHastaElManejador(p);
        p.start(carpeta.Ruta(QStringLiteral("tariffload")), Argumentos(entradaB, carpeta_));
        ASSERT_TRUE(p.waitForStarted());
    }

    QString Estructura() const { return carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")); }
    QStringList Filas(const QString& tabla) {
        auto c = BaseSqlite::Abrir(Estructura())
                     ->Consultar(QStringLiteral("select * from %1 order by 1, 2").arg(tabla));
        QStringList filas;
        while (c->Paso()) {
            QStringList v;
            for (int i = 0; i < c->Columnas(); ++i)
                v << c->Valor(i).toString();
            filas << v.join(QLatin1Char('|'));
        }
        return filas;
    }
    Estado Leido(const QString& carpeta) {
        return {Leer(SalidaEn(carpeta)), Leer(IniEn(carpeta)), Filas(QStringLiteral("sufidos")),
                Filas(Tabla())};
    }
    // Puts back the earlier output and the local database as they were.
    void Restaurar(const QString& carpeta, const Estado& e, const QByteArray& base) {
        Escribir(SalidaEn(carpeta), e.salida);
        if (e.ini != "(no existe)")
            Escribir(IniEn(carpeta), e.ini);
        for (const char* resto : {"-journal", "-wal", "-shm"})
            QFile::remove(Estructura() + QLatin1String(resto));
        Escribir(Estructura(), base);
    }
    // The files of the folder that are not the tool's outputs.
    QStringList Ajenos(const QString& carpeta) {
        QStringList ajenos = QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
        ajenos.removeAll(NombreSalida());
        ajenos.removeAll(QStringLiteral("vorsik_actual.ini"));
        return ajenos;
    }

    // An earlier complete output (content A) and the new one (content B), both
    // to the output folder; the local database as A left it.
    void Preparar(int lineas) {
        entradaA = Entrada(11, lineas);
        entradaB = Entrada(22, lineas);
        const auto a = Correr(entradaA, carpeta_);
        ASSERT_EQ(a.estado, 0) << a.errores.toStdString();
        antes = Leido(carpeta_);
        baseA = Leer(Estructura());
        QElapsedTimer reloj;
        reloj.start();
        const auto b = Correr(entradaB, carpeta_);
        duracionMs = reloj.elapsed();
        ASSERT_EQ(b.estado, 0) << b.errores.toStdString();
        despues = Leido(carpeta_);
        ASSERT_NE(antes.salida, despues.salida);
        ASSERT_NE(antes.salida, QByteArray("(no existe)"));
        Restaurar(carpeta_, antes, baseA);
    }

    CarpetaPrueba carpeta{true};
    QString carpeta_;
    QString entradaA, entradaB;
    Estado antes, despues;
    QByteArray baseA;
    qint64 duracionMs = 0;
};

TEST_P(Salidas, MatadaInterrumpidaOTerminadaEnCualquierMomentoDejaElArchivoViejoONuevo) {
    Preparar(H() == Herramienta::CambiosNcm ? 600 : 2500);
    std::mt19937 azar(20261219);
    const struct {
        int senal;
        int estado;
        const char* texto;
    } senales[] = {{SIGKILL, -1, ""},
                   {SIGINT, 130, "Interrumpido (Ctrl-C): "},
                   {SIGTERM, 143, "Terminado por SIGTERM: "}};
    // The processes killed so far: a temporary file of one of them stays until a
    // later run gets as far as writing the same name.
    QSet<qint64> matados;
    for (const auto& s : senales) {
        int nuevos = 0;
        for (int vez = 0; vez < 20; ++vez) {
            SCOPED_TRACE(testing::Message() << "señal " << s.senal << ", vez " << vez);
            const int esperaMs = int(azar() % quint32(duracionMs));
            QProcess p;
            ASSERT_NO_FATAL_FAILURE(Lanzar(p));
            const qint64 pid = p.processId();
            if (s.senal == SIGKILL)
                matados.insert(pid);
            QThread::msleep(esperaMs);
            ::kill(pid_t(pid), s.senal);
            ASSERT_TRUE(p.waitForFinished(60000));
            const QString errores = QString::fromUtf8(p.readAllStandardError());
            const bool acabo = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            const Estado e = Leido(carpeta_);

            // Whole, never cut: the earlier file or the new one.
            EXPECT_TRUE(e.salida == antes.salida || e.salida == despues.salida)
                << e.salida.size() << " bytes";
            EXPECT_TRUE(e.ini == antes.ini || e.ini == despues.ini);
            if (H() == Herramienta::Ordenar) {
                EXPECT_TRUE(e.sufidos == antes.sufidos || e.sufidos == despues.sufidos);
                // The table never changes without its file.
                EXPECT_FALSE(e.sufidos == despues.sufidos && e.salida == antes.salida);
                // Handled signals end at a yield, never between the two.
                if (s.senal != SIGKILL) {
                    EXPECT_EQ(e.sufidos == despues.sufidos, e.salida == despues.salida);
                }
            } else {
                // The reference table is only read.
                EXPECT_EQ(e.sufidos, antes.sufidos);
            }
            if (acabo) {
                // Sent after the end: the run was complete.
                EXPECT_EQ(e.salida, despues.salida);
            } else if (s.senal == SIGKILL) {
                EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
            } else {
                EXPECT_EQ(p.exitCode(), s.estado) << errores.toStdString();
                EXPECT_TRUE(errores.contains(QLatin1String(s.texto))) << errores.toStdString();
            }
            // A kill may leave a named temporary file of its own; it stays until
            // a later run reaches the writing of that name (which may itself be
            // killed sooner). Ctrl-C and SIGTERM remove theirs.
            for (const QString& nombre : Ajenos(carpeta_)) {
                const qint64 de =
                    qMax(ArchivoSalida::PidDeTemporal(nombre, NombreSalida()),
                         ArchivoSalida::PidDeTemporal(nombre, QStringLiteral("vorsik_actual.ini")));
                EXPECT_TRUE(matados.contains(de)) << nombre.toStdString();
            }
            nuevos += e.salida == despues.salida;
            Restaurar(carpeta_, antes, baseA);
        }
        // The moments fell on both sides of the end of the writing.
        EXPECT_LT(nuevos, 20);
    }
    const auto ultima = Correr(entradaB, carpeta_);
    EXPECT_EQ(ultima.estado, 0) << ultima.errores.toStdString();
    EXPECT_EQ(Leer(SalidaEn(carpeta_)), despues.salida);
    EXPECT_EQ(Ajenos(carpeta_), QStringList());
}

// The output folder on a tmpfs that is full, or mounted read-only: the run says
// so and fails, the earlier files and the local tables stay as they were.
TEST_P(Salidas, UnDiscoLlenoOUnaCarpetaDeSoloLecturaNoTocanNadaAnterior) {
    Preparar(H() == Herramienta::CambiosNcm ? 300 : 1000);
    for (bool soloLectura : {false, true}) {
        SCOPED_TRACE(soloLectura ? "solo lectura" : "disco lleno");
        const QString montaje =
            carpeta.Ruta(soloLectura ? QStringLiteral("solo") : QStringLiteral("lleno"));
        MontajeTmpfs tmpfs(montaje, (antes.salida.size() + antes.ini.size()) / 1024 + 64);
        if (!tmpfs.Montado())
            GTEST_SKIP() << "hace falta montar un tmpfs (root con permiso de montar)";
        Restaurar(montaje, antes, baseA);
        if (soloLectura) {
            ASSERT_TRUE(tmpfs.SoloLectura());
        } else {
            // Everything but a few pages taken.
            QFile relleno(montaje + QStringLiteral("/relleno"));
            ASSERT_TRUE(relleno.open(QIODevice::WriteOnly));
            const QByteArray bloque(4096, 'x');
            while (relleno.write(bloque) == bloque.size() && relleno.flush()) {
            }
            relleno.close();
            relleno.resize(qMax<qint64>(0, relleno.size() - 3 * 4096));
        }
        const auto r = Correr(entradaB, montaje);
        const QString causa = QString::fromLocal8Bit(std::strerror(soloLectura ? EROFS : ENOSPC));
        const int estado = H() == Herramienta::Ordenar ? 1 : 2;
        EXPECT_EQ(r.estado, estado) << r.errores.toStdString();
        EXPECT_TRUE(r.errores.contains(causa)) << r.errores.toStdString();
        const QString sinCambios = H() == Herramienta::Ordenar
                                       ? QStringLiteral("La tabla local sufidos no se modificó.")
                                       : QStringLiteral("La tabla %1 no se modificó.").arg(Tabla());
        if (soloLectura || H() == Herramienta::Ordenar) {
            EXPECT_TRUE(r.errores.contains(sinCambios)) << r.errores.toStdString();
        }
        const Estado e = Leido(montaje);
        EXPECT_EQ(e.salida, antes.salida);
        EXPECT_EQ(e.ini, antes.ini);
        EXPECT_EQ(e.sufidos, antes.sufidos);
        // The change files' work table is rebuilt before the sections are
        // written: only a folder that cannot be written at all is found first.
        if (soloLectura || H() == Herramienta::Ordenar) {
            EXPECT_EQ(e.trabajo, antes.trabajo);
        }
        QStringList ajenos = Ajenos(montaje);
        ajenos.removeAll(QStringLiteral("relleno"));
        EXPECT_EQ(ajenos, QStringList());
    }
}

// The local database on a read-only mount (as the installed copy is for a
// user outside the package's group): the tool is refused before it starts,
// with one message, instead of reporting every row it failed to write and
// then writing its output from what the tables held before.
TEST_P(Salidas, UnaBaseLocalQueNoSePuedeEscribirSeRehusaAntesDeEmpezar) {
    Preparar(300);
    MontajeTmpfs tmpfs(carpeta.Ruta(QStringLiteral("db")), baseA.size() / 1024 + 64);
    if (!tmpfs.Montado())
        GTEST_SKIP() << "hace falta montar un tmpfs (root con permiso de montar)";
    Escribir(Estructura(), baseA);
    ASSERT_TRUE(tmpfs.SoloLectura());
    const auto r = Correr(entradaB, carpeta_);
    EXPECT_EQ(r.estado, 2) << r.errores.toStdString();
    // One message, whatever the engine says of the mount.
    EXPECT_TRUE(r.errores.startsWith(
        QStringLiteral("[tariffload] No se puede escribir la base local de estructuras %1: ")
            .arg(Estructura())))
        << r.errores.toStdString();
    EXPECT_TRUE(r.errores.endsWith(
        QStringLiteral(".\n\nNo se modificó ninguna tabla local ni se escribió ningún archivo.\n")))
        << r.errores.toStdString();
    EXPECT_EQ(r.errores.count(QStringLiteral("[tariffload]")), 1) << r.errores.toStdString();
    EXPECT_FALSE(r.salida.contains(QStringLiteral("Archivo"))) << r.salida.toStdString();
    EXPECT_EQ(Leer(SalidaEn(carpeta_)), antes.salida);
    EXPECT_EQ(Leer(IniEn(carpeta_)), antes.ini);
    EXPECT_EQ(Leer(Estructura()), baseA);
    EXPECT_EQ(Ajenos(carpeta_), QStringList());
}

// Another run writing the local database when the tool starts: the check
// waits for it, and Ctrl-C or SIGTERM gives the wait up and ends the run with
// the signal's status, nothing touched. The wait went on deaf to the signal,
// and a refusal whose message the signal silenced ended with 0.
TEST_P(Salidas, UnaSenalDuranteLaEsperaDeLaBaseLocalTerminaConSuEstado) {
    entradaB = Entrada(22, 50);
    // Read before the lock is taken: closing any descriptor of the file would
    // drop this process's locks on it.
    const QByteArray base = Leer(Estructura());
    BaseSqlite::Opciones opciones;
    opciones.diarioWal = false;
    const auto otra = BaseSqlite::Abrir(Estructura(), opciones);
    otra->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
    for (const int senal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(senal);
        QProcess p;
        ASSERT_NO_FATAL_FAILURE(Lanzar(p));
        QThread::msleep(500);
        const QString errores = Senalar(p, senal);
        EXPECT_EQ(p.exitCode(), senal == SIGTERM ? 143 : 130) << errores.toStdString();
        EXPECT_EQ(errores, QStringLiteral("[tariffload] %1: la operación no empezó; no se "
                                          "modificó nada.\n")
                               .arg(senal == SIGTERM ? QStringLiteral("Terminado por SIGTERM")
                                                     : QStringLiteral("Interrumpido (Ctrl-C)")));
        EXPECT_EQ(QDir(carpeta_).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    otra->EjecutarTexto(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Leer(Estructura()), base);
}

// The change files' record, while another run holds the output folder for its
// own write of it and does not let go (stopped with Ctrl-Z): the run waits a
// bounded time and says the record was not written (2), or gives the wait up
// at Ctrl-C (130); the change file is the new one, the record as it was. It
// used to wait for ever, Ctrl-C and SIGTERM included.
class SalidasConRegistro : public Salidas {};

TEST_P(SalidasConRegistro, OtroEscritorQueRetieneLaCarpetaSeEsperaConLimite) {
    Preparar(300);
    const int retenida = ::open(QFile::encodeName(carpeta_).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(retenida, 0);
    ASSERT_EQ(::flock(retenida, LOCK_EX), 0);
    const QString ini = IniEn(carpeta_);
    const QString sinRegistro =
        QStringLiteral("[tariffload] No se pudo registrar el archivo de cambios %1 en %2: %3. El "
                       "archivo de cambios se escribió, pero %2 sigue como estaba.\n")
            .arg(NombreSalida(), ini);

    const auto r = Correr(entradaB, carpeta_);
    EXPECT_EQ(r.estado, 2) << r.errores.toStdString();
    EXPECT_TRUE(r.errores.endsWith(sinRegistro.arg(
        QStringLiteral("otro proceso retiene la carpeta %1 para escribir en ella desde hace más "
                       "de 5 s")
            .arg(carpeta_))))
        << r.errores.toStdString();
    EXPECT_EQ(Leer(SalidaEn(carpeta_)), despues.salida);
    EXPECT_EQ(Leer(ini), antes.ini);
    Restaurar(carpeta_, antes, baseA);

    QProcess p;
    ASSERT_NO_FATAL_FAILURE(Lanzar(p));
    // The change file in place: the record comes next.
    QElapsedTimer espera;
    espera.start();
    while (Leer(SalidaEn(carpeta_)) != despues.salida && espera.elapsed() < 60000)
        QThread::msleep(10);
    const QString errores = Senalar(p, SIGINT);
    EXPECT_EQ(p.exitCode(), 130) << errores.toStdString();
    // Its message is not shown after Ctrl-C (as for a lock of the main
    // database): the notice says what stayed.
    EXPECT_EQ(errores, QStringLiteral("[tariffload] Interrumpido (Ctrl-C): se escribió %1, pero no "
                                      "su registro en %2, que sigue como estaba.\n")
                           .arg(SalidaEn(carpeta_), ini));
    EXPECT_EQ(Leer(ini), antes.ini);
    ::close(retenida);
    EXPECT_EQ(Ajenos(carpeta_), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Herramientas, SalidasConRegistro,
    testing::Values(CasoHerramienta{"CambiosNcm", Herramienta::CambiosNcm},
                    CasoHerramienta{"CambiosSufijos", Herramienta::CambiosSufijos}),
    [](const testing::TestParamInfo<CasoHerramienta>& i) { return std::string(i.param.nombre); });

INSTANTIATE_TEST_SUITE_P(
    Herramientas, Salidas,
    testing::Values(CasoHerramienta{"Ordenar", Herramienta::Ordenar},
                    CasoHerramienta{"CambiosNcm", Herramienta::CambiosNcm},
                    CasoHerramienta{"CambiosSufijos", Herramienta::CambiosSufijos}),
    [](const testing::TestParamInfo<CasoHerramienta>& i) { return std::string(i.param.nombre); });

} // namespace
