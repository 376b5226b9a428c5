// tariffload --consola run end to end in a temporary program folder: exit
// statuses, what goes to standard output and the messages on standard error.
#include "EntornoApp.h"
#include "support/CarpetaPrueba.h"
#include "support/Montaje.h"

#include "Generador.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class ConsolaTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta.Valida());
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker();
        // Small valid input in both layouts, so a run has nothing to complain of.
        Generador::OpcionesNcm ncm;
        ncm.lineas = 5;
        const QByteArray nomenclatura = Generador::Archivo(Generador::LineasNcm(ncm));
        const QByteArray sufijos = Generador::Archivo(Generador::LineasSufijos(5, 1));
        carpeta.EscribirArchivo(QStringLiteral("datos/ncm.txt"), nomenclatura);
        carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"), sufijos);
        carpeta.EscribirArchivo(QStringLiteral("datosP/ncm.txt"), nomenclatura);
        carpeta.EscribirArchivo(QStringLiteral("datosP/sufidos.txt"), sufijos);
    }

    CarpetaPrueba::Resultado Correr(const QStringList& argumentos = {}) {
        return carpeta.Ejecutar(QStringLiteral("tariffload"),
                                QStringList(QStringLiteral("--consola")) + argumentos);
    }
    void EscribirUbicacion(const QString& valor) {
        QSettings ajustes(carpeta.Configuracion() + QStringLiteral("/VORSIK.conf"),
                          QSettings::IniFormat);
        ajustes.setValue(QStringLiteral("DEFAULT/UBICACION"), valor);
    }
    // The broker's file out of the program-files folder: in cfg/ beside it.
    QString MoverBrokerACfg() {
        const QString cfg = carpeta.ProgramFiles() + QStringLiteral("/../cfg");
        EXPECT_TRUE(QDir().mkpath(cfg));
        QFile f(cfg + QStringLiteral("/LinkBrokerSetup.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[NCM]\r\nTipo=SQLITE\r\nMotor=sqlite\r\nBase=%1\r\n")
                    .arg(carpeta.Kelvane() + QStringLiteral("/ncm.db"))
                    .toUtf8());
        EXPECT_TRUE(QFile::remove(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini")));
        return QDir::cleanPath(cfg);
    }

    static QString Informe(long numero, const QString& descripcion) {
        return QStringLiteral("[tariffload] ") + InformeNoControlado(numero, descripcion);
    }

    CarpetaPrueba carpeta{true};
};

} // namespace

TEST_F(ConsolaTest, UnaCorridaLimpiaTerminaConCeroYAvisaElFin) {
    const auto r = Correr();
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_EQ(r.errores, QStringLiteral("[tariffload] Fin del proceso\n"));
    EXPECT_TRUE(r.salida.contains(QStringLiteral("TARIFFLOAD v.1.3.58 - ")))
        << r.salida.toStdString();
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Base de datos: SQLITE\n")));
    EXPECT_TRUE(r.salida.contains(QStringLiteral("NCM: ") + carpeta.Programa() +
                                  QStringLiteral("/datos/ncm.txt\n")));
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Sufijos: ") + carpeta.Programa() +
                                  QStringLiteral("/datos/sufijos.txt\n")));
    // Not a terminal: each row loop ends in one line with its total, and no
    // line carries a bare row counter.
    EXPECT_EQ(r.salida.count(QRegularExpression(QStringLiteral("\\d   5 líneas en 0:\\d\\d"))), 2)
        << r.salida.toStdString();
    EXPECT_FALSE(r.salida.contains(QRegularExpression(QStringLiteral("  \\d+\n"))));
}

TEST_F(ConsolaTest, ElModoAlternativoTomaDatosP) {
    const auto r = Correr({QStringLiteral("-NcmMode=1")});
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_EQ(r.errores.count(QStringLiteral("Fin del proceso")), 1);
    EXPECT_TRUE(r.salida.contains(QStringLiteral("NCM: ") + carpeta.Programa() +
                                  QStringLiteral("/datosP/ncm.txt\n")));
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Sufijos: ") + carpeta.Programa() +
                                  QStringLiteral("/datosP/sufidos.txt\n")));
}

TEST_F(ConsolaTest, LaUbicacionDelUsuarioLocalizaElArchivoDelBroker) {
    // The package's file in /etc would be found before the setting is read.
    QString porQue;
    if (!OcultarCarpetaDelSistema(porQue))
        GTEST_SKIP() << porQue.toStdString();
    const QString cfg = MoverBrokerACfg();
    EscribirUbicacion(cfg + QStringLiteral("/"));
    const auto bien = Correr();
    EXPECT_EQ(bien.estado, 0) << bien.errores.toStdString();
    EXPECT_EQ(bien.errores, QStringLiteral("[tariffload] Fin del proceso\n"));

    // Without the final separator the name is glued to the folder's.
    EscribirUbicacion(cfg);
    const auto mal = Correr();
    EXPECT_EQ(mal.estado, 1);
    EXPECT_TRUE(mal.errores.startsWith(
        Informe(53, QStringLiteral("No se encontró el archivo del broker. Se buscó en:"))))
        << mal.errores.toStdString();
    EXPECT_TRUE(mal.errores.contains(QStringLiteral("\n  ") + cfg +
                                     QStringLiteral("LinkBrokerSetup.ini (ajuste UBICACION)\n")))
        << mal.errores.toStdString();
}

TEST_F(ConsolaTest, ElArchivoIndicadoConBrokerSeLeeSinBuscarOtro) {
    const QString cfg = MoverBrokerACfg();
    const auto bien =
        Correr({QStringLiteral("--broker"), cfg + QStringLiteral("/LinkBrokerSetup.ini")});
    EXPECT_EQ(bien.estado, 0) << bien.errores.toStdString();
    EXPECT_EQ(bien.errores, QStringLiteral("[tariffload] Fin del proceso\n"));

    // Named and missing: the program-files folder is not tried in its place.
    carpeta.EscribirBroker();
    const auto mal = Correr({QStringLiteral("--broker"), cfg + QStringLiteral("/otro.ini")});
    EXPECT_EQ(mal.estado, 1);
    EXPECT_TRUE(mal.errores.startsWith(
        Informe(53, QStringLiteral("No se encontró el archivo del broker. Se buscó en:\n  ") + cfg +
                        QStringLiteral("/otro.ini (--broker)\nPara indicar otro: "))))
        << mal.errores.toStdString();
}

TEST_F(ConsolaTest, LaUbicacionConComasOPuntoYComaSeLeeComoTexto) {
    // The package's file in /etc would be found before the setting is read.
    QString porQue;
    if (!OcultarCarpetaDelSistema(porQue))
        GTEST_SKIP() << porQue.toStdString();
    // The folder of the broker's file has a comma or a semicolon; a stray file
    // in the working folder would answer with another tag if the setting were
    // read empty.
    const QString cfg = MoverBrokerACfg();
    carpeta.EscribirArchivo(QStringLiteral("LinkBrokerSetup.ini"),
                            "[NCM]\r\nTipo=EXTRAVIADO\r\nMotor=sqlite\r\nBase=otra.db\r\n");
    const QString conf = carpeta.Configuracion() + QStringLiteral("/VORSIK.conf");
    ASSERT_TRUE(QDir().mkpath(carpeta.Configuracion()));
    // As an operator writes it, unquoted.
    auto escribir = [&](const QByteArray& valor) {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[DEFAULT]\nUBICACION=" + valor + "\n");
    };
    const struct {
        const char* nombre;
        const char* comentario; // after the folder, on its line
    } carpetas[] = {
        {",dir", ""},
        {";dir", ""},
        {",d;ir", "  ; la carpeta del broker"},
    };
    QString actual = cfg;
    for (const auto& c : carpetas) {
        SCOPED_TRACE(c.nombre);
        const QString otra = cfg + QString::fromUtf8(c.nombre);
        ASSERT_TRUE(QDir().rename(actual, otra));
        actual = otra;
        escribir(otra.toUtf8() + "/" + c.comentario);
        const auto bien = Correr();
        EXPECT_EQ(bien.estado, 0) << bien.errores.toStdString();
        EXPECT_EQ(bien.errores, QStringLiteral("[tariffload] Fin del proceso\n"));
        EXPECT_TRUE(bien.salida.contains(QStringLiteral("Base de datos: SQLITE\n")))
            << bien.salida.toStdString();
    }

    // A value of another kind is named, not taken as a folder: a point, and
    // a number as another program leaves it.
    for (const QByteArray& valor :
         {QByteArray("@Point(1 2)"), QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)")}) {
        SCOPED_TRACE(valor.toStdString());
        escribir(valor);
        const auto mal = Correr();
        EXPECT_EQ(mal.estado, 1);
        EXPECT_EQ(mal.errores, Informe(13, QStringLiteral("El ajuste UBICACION (VORSIK, DEFAULT) "
                                                          "no se puede leer como texto")) +
                                   QLatin1Char('\n'));
        EXPECT_FALSE(mal.salida.contains(QStringLiteral("Base de datos")));
    }
}

TEST_F(ConsolaTest, UnFalloDelArranqueTerminaConUnoYElInforme) {
    QString porQue;
    if (!OcultarCarpetaDelSistema(porQue))
        GTEST_SKIP() << porQue.toStdString();
    // No file under the program-files folder, none in /etc and no setting: the
    // bare name in the working folder, the program's.
    ASSERT_TRUE(QFile::remove(carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini")));
    const auto sinBroker = Correr();
    EXPECT_EQ(sinBroker.estado, 1);
    EXPECT_EQ(sinBroker.errores,
              Informe(53, QStringLiteral("No se encontró el archivo del broker. Se buscó en:\n"
                                         "  %1/LinkBrokerSetup.ini (ProgramFiles)\n"
                                         "  /etc/tariffload/LinkBrokerSetup.ini\n"
                                         "  %2/LinkBrokerSetup.ini (sin el ajuste UBICACION, la "
                                         "carpeta de trabajo)\n"
                                         "Para indicar otro: --broker FILE, la variable "
                                         "ProgramFiles (su carpeta Kelvane) o el ajuste "
                                         "UBICACION (VORSIK, DEFAULT), la carpeta del archivo "
                                         "terminada en separador.")
                              .arg(carpeta.Kelvane(), carpeta.Programa())) +
                  QLatin1Char('\n'));
    EXPECT_FALSE(sinBroker.salida.contains(QStringLiteral("TARIFFLOAD")));

    carpeta.EscribirBroker();
    QDir componentes(carpeta.Ruta(QStringLiteral("components")));
    for (const QString& plugin :
         componentes.entryList({QStringLiteral("*linkbroker*")}, QDir::Files))
        ASSERT_TRUE(componentes.remove(plugin));
    const auto sinComponente = Correr();
    EXPECT_EQ(sinComponente.estado, 1);
    EXPECT_TRUE(sinComponente.errores.startsWith(
        Informe(429, QStringLiteral("No se puede crear el componente LinkBroker.BrokerCore"))))
        << sinComponente.errores.toStdString();
    EXPECT_FALSE(sinComponente.errores.contains(QStringLiteral("Fin del proceso")));
}

TEST_F(ConsolaTest, CtrlCTerminaConCientoTreinta) {
    const auto interrumpido =
        InterrumpirAlEmpezar(carpeta, QStringLiteral("tariffload"), {QStringLiteral("--consola")});
    EXPECT_EQ(interrumpido.estado, 130);
    EXPECT_FALSE(interrumpido.errores.contains(QStringLiteral("Fin del proceso")));
}

TEST_F(ConsolaTest, SigtermTerminaConCientoCuarentaYTresYLoDice) {
    const auto terminado = InterrumpirAlEmpezar(carpeta, QStringLiteral("tariffload"),
                                                {QStringLiteral("--consola")}, SIGTERM);
    EXPECT_EQ(terminado.estado, 143);
    EXPECT_FALSE(terminado.errores.contains(QStringLiteral("Fin del proceso")));
    EXPECT_TRUE(terminado.errores.endsWith(
        QStringLiteral("[tariffload] Terminado por SIGTERM: la carga en curso se revirtió.\n")))
        << terminado.errores.toStdString();
}

// An input file that is not what a load needs ends the run with status 2, its
// message on standard error, and the table of the previous complete load.
TEST_F(ConsolaTest, UnArchivoDeEntradaMaloTerminaConDosYLaTablaComoEstaba) {
    ASSERT_EQ(Correr().estado, 0);
    const QString filas = QStringLiteral("select count(*) from NCM");
    const QStringList antes = carpeta.Consultar(filas);
    ASSERT_NE(antes, QStringList(QStringLiteral("0")));
    const struct {
        const char* nombre;
        QByteArray bytes;
        QString problema;
    } casos[] = {
        {"cinco líneas vacías", QByteArray("\r\n\r\n\r\n\r\n\r\n"),
         QStringLiteral("no tiene registros: la lectura termina en la línea 1, que está vacía")},
        {"líneas terminadas en CR solo", QByteArray("0101.21.00 100 A\r0101.29.00 100 B\r"),
         QStringLiteral("la línea 1 contiene un retorno de carro (CR) que no la termina: sus "
                        "finales de línea no se reconocieron (se esperan CR LF o LF)")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        carpeta.EscribirArchivo(QStringLiteral("datos/ncm.txt"), caso.bytes);
        const auto r = Correr();
        EXPECT_EQ(r.estado, 2);
        EXPECT_TRUE(r.errores.contains(
            QStringLiteral("[tariffload] No se puede cargar el archivo de nomenclatura %1: %2.\n\n"
                           "La tabla NCM no se modificó.\n")
                .arg(carpeta.Programa() + QStringLiteral("/datos/ncm.txt"), caso.problema)))
            << r.errores.toStdString();
        EXPECT_EQ(carpeta.Consultar(filas), antes);
    }
}
