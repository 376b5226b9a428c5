// tariffload's command line answered before anything starts: --help,
// --version, a refused option and a window where there is no display, with no
// window, no component and no database.
#include "Arranque.h"
#include "OpcionesTariffload.h"
#include "support/CarpetaPrueba.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row of the table: the arguments passed, the exit code expected and the kind of answer, which
// picks the checks made on both streams. Rows are built by position, so moving a field here
// changes the meaning of the brace lists below.
struct CasoOrdenes {
    const char* nombre;
    QStringList argumentos;
    int estado;
    enum { Uso, Version, Rechazo, SinPantalla } respuesta;
    // Read only for a Rechazo, and without the "tariffload: " prefix, which the check adds. It is
    // decoded as UTF-8 because the messages carry accents.
    const char* motivo; // the first line on standard error of a refusal
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of CasoOrdenes. A
// failing FaltaLaCarpeta then shows "--ordenar-sufijos x.txt" instead of the raw bytes of the
// struct.
void PrintTo(const CasoOrdenes& c, std::ostream* os) {
    *os << c.argumentos.join(QLatin1Char(' ')).toStdString();
}

class OrdenesTest : public testing::TestWithParam<CasoOrdenes> {};

TEST_P(OrdenesTest, ContestaSinVentanaNiBase) {
    const CasoOrdenes& c = GetParam();
    CarpetaPrueba carpeta(true);
    ASSERT_TRUE(carpeta.Valida());
    const QString base = carpeta.CrearBasePrincipal();
    carpeta.EscribirBroker();
    // Taken once the folder is prepared and before the program starts, so that a later time can
    // only come from the run.
    const QDateTime antes = QFileInfo(base).lastModified();

    QProcess proceso;
    QProcessEnvironment entorno = carpeta.Entorno();
    if (c.respuesta == CasoOrdenes::SinPantalla) {
        // Qt can choose its platform from any of these, so all three go: one left over from the
        // desktop or build machine running the tests could let the window open.
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            entorno.remove(QString::fromLatin1(variable));
    } else {
        // A window or any display would abort on a platform that does not exist.
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("ninguna"));
    }
    proceso.setProcessEnvironment(entorno);
    proceso.setWorkingDirectory(carpeta.Programa());
    proceso.start(carpeta.Ruta(QStringLiteral("tariffload")), c.argumentos);
    // A program that stayed in its event loop would not end by itself; the limit of 30 seconds
    // turns that into a failure. A program that could not be started fails here too, before its
    // exit code is read.
    ASSERT_TRUE(proceso.waitForFinished(30000));
    const QString salida = QString::fromLocal8Bit(proceso.readAllStandardOutput());
    const QString errores = QString::fromLocal8Bit(proceso.readAllStandardError());

    // The exit code means something only after a normal exit, so an abort inside Qt is told apart
    // here from a refusal.
    EXPECT_EQ(proceso.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proceso.exitCode(), c.estado) << errores.toStdString();
    // Both streams are compared in each branch: an answer goes to standard output and leaves
    // standard error empty, a refusal does the opposite.
    switch (c.respuesta) {
    case CasoOrdenes::Uso:
        EXPECT_EQ(salida, OpcionesTariffload::Uso());
        EXPECT_EQ(errores, QString());
        break;
    case CasoOrdenes::Version:
        EXPECT_EQ(salida, Arranque::Titulo() + QLatin1Char('\n'));
        // The comparison with Titulo() would pass with any title, since both sides come from the
        // same code. This literal fixes the version and has to change with it.
        EXPECT_TRUE(salida.startsWith(QStringLiteral("TARIFFLOAD v.1.3.58 - ")));
        EXPECT_EQ(errores, QString());
        break;
    case CasoOrdenes::Rechazo:
        EXPECT_EQ(salida, QString());
        // The whole text is compared: for --nada it is "tariffload: opción desconocida: --nada",
        // an empty line and then the usage.
        EXPECT_EQ(errores, QStringLiteral("tariffload: ") + QString::fromUtf8(c.motivo) +
                               QStringLiteral("\n\n") + OpcionesTariffload::Uso());
        break;
    case CasoOrdenes::SinPantalla:
        // Qt would abort with the advice to reinstall: the console is named.
        EXPECT_EQ(salida, QString());
        EXPECT_EQ(errores,
                  QStringLiteral("tariffload: no hay pantalla para la ventana (DISPLAY y "
                                 "WAYLAND_DISPLAY vacías); sin ventana: tariffload --consola\n"));
        break;
    }
    // Both checks are needed: in WAL mode SQLite writes first to the -wal file, so the database
    // could keep its time although something had been written.
    EXPECT_EQ(QFileInfo(base).lastModified(), antes);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("-wal")));
}

// The exit codes follow the kind of answer: 0 for usage and version, 2 for a refusal, 1 for the
// missing display. The lambda at the end makes nombre part of the test's name, so it must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Casos, OrdenesTest,
    testing::Values(
        CasoOrdenes{"Ayuda", {"--help"}, 0, CasoOrdenes::Uso, ""},
        CasoOrdenes{
            "AyudaEnConsola", {"--consola", "-NcmMode=1", "--help"}, 0, CasoOrdenes::Uso, ""},
        CasoOrdenes{"Version", {"--version"}, 0, CasoOrdenes::Version, ""},
        CasoOrdenes{
            "Desconocida", {"--nada"}, 2, CasoOrdenes::Rechazo, "opción desconocida: --nada"},
        // Refused before --help is answered, and in the console as in the window.
        CasoOrdenes{"DesconocidaAntesQueAyuda",
                    {"--consola", "--help", "--ncmmode=1"},
                    2,
                    CasoOrdenes::Rechazo,
                    "opción desconocida: --ncmmode=1"},
        // A name is matched whole, never by its beginning.
        CasoOrdenes{"MasQueConsola",
                    {"--consolax"},
                    2,
                    CasoOrdenes::Rechazo,
                    "opción desconocida: --consolax"},
        CasoOrdenes{
            "MasQueAyuda", {"--helpx"}, 2, CasoOrdenes::Rechazo, "opción desconocida: --helpx"},
        // An operation without all its values starts nothing.
        CasoOrdenes{"FaltaLaCarpeta",
                    {"--ordenar-sufijos", "x.txt"},
                    2,
                    CasoOrdenes::Rechazo,
                    "--ordenar-sufijos necesita FILE OUTDIR"},
        CasoOrdenes{"FaltaLaCarpetaEnConsola",
                    {"--consola", "--cambios-ncm", "x.txt"},
                    2,
                    CasoOrdenes::Rechazo,
                    "--cambios-ncm necesita FILE OUTDIR"},
        CasoOrdenes{"FaltaElArchivo",
                    {"--consola", "--cargar-ncm-local"},
                    2,
                    CasoOrdenes::Rechazo,
                    "--cargar-ncm-local necesita FILE"},
        CasoOrdenes{"VentanaSinPantalla", {"-NcmMode=1"}, 1, CasoOrdenes::SinPantalla, ""}),
    [](const testing::TestParamInfo<CasoOrdenes>& info) { return info.param.nombre; });

} // namespace

TEST(UsoTariffload, NombraLasOpcionesLosEstadosYElArchivoDelBroker) {
    const QString uso = OpcionesTariffload::Uso();
    // The exit codes are searched with their line break and indentation, so that a 2 or a 130
    // elsewhere in the text does not count as the entry of the list.
    for (const char* parte :
         {"--consola", "-NcmMode=1", "--help", "--version", "\n  130 ", "\n  2 ",
          "Kelvane/LinkBrokerSetup.ini", "UBICACION", "--broker FILE",
          "/etc/tariffload/LinkBrokerSetup.ini", "Base local de estructuras: db/estruc_files.mdb"})
        EXPECT_TRUE(uso.contains(QString::fromUtf8(parte))) << parte;
}

// What the command line sets for the loads, read once from the arguments as
// the program gets them.
TEST(AjustesTariffload, LaLineaDeComandosLeidaUnaVez) {
    using Modo = TransaccionCarga::Modo;
    // A maxRechazos of -1 is what comes out when the option is not given, which keeps it apart
    // from an explicit 0. "/x-NcmMode=10" gives 1 because it contains "-NcmMode=1"; the two
    // arguments "-NcmMode=" and "1" are joined as "-NcmMode= 1", and the space breaks the match.
    const struct {
        QStringList argumentos;
        int ncmMode;
        Modo modo;
        int maxRechazos;
    } casos[] = {
        {{}, 0, Modo::Transaccion, -1},
        {{QStringLiteral("--consola"), QStringLiteral("-NcmMode=1")}, 1, Modo::Transaccion, -1},
        // Anywhere in the text, exact letter case.
        {{QStringLiteral("/x-NcmMode=10")}, 1, Modo::Transaccion, -1},
        {{QStringLiteral("-ncmmode=1")}, 0, Modo::Transaccion, -1},
        {{QStringLiteral("-NcmMode="), QStringLiteral("1")}, 0, Modo::Transaccion, -1},
        {{QStringLiteral("--consola"), QStringLiteral("--por-sentencia")},
         0,
         Modo::PorSentencia,
         -1},
        {{QStringLiteral("--max-rechazos"), QStringLiteral("0")}, 0, Modo::Transaccion, 0},
        // The last one given counts.
        {{QStringLiteral("--max-rechazos"), QStringLiteral("7"), QStringLiteral("--por-sentencia"),
          QStringLiteral("--max-rechazos"), QStringLiteral("12")},
         0,
         Modo::PorSentencia,
         12},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.argumentos.join(QLatin1Char(' ')).toStdString());
        const Opciones::Lectura lectura =
            Opciones::Leer(OpcionesTariffload::Tabla(), caso.argumentos);
        // The rows have to be accepted by the option table too, even "/x-NcmMode=10"; an invalid
        // reading ends the test here, before settings are taken from it.
        ASSERT_TRUE(lectura.Valida()) << lectura.Error().toStdString();
        // The settings can be taken from the parsed reading or from the arguments joined by
        // spaces. Both ways must give the same values, so a change in one has to be made in the
        // other.
        for (const AjustesCarga& a :
             {OpcionesTariffload::Ajustes(lectura),
              OpcionesTariffload::Ajustes(caso.argumentos.join(QLatin1Char(' ')))}) {
            EXPECT_EQ(a.NcmMode, caso.ncmMode);
            EXPECT_EQ(a.modo, caso.modo);
            EXPECT_EQ(a.maxRechazos, caso.maxRechazos);
        }
    }
}
