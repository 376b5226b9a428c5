// The processing run end to end on sample files and an embedded main database:
// the programs of a temporary installation run unattended, and the real window
// under the offscreen platform.
#include "support/CarpetaPrueba.h"
#include "support/ImpresionQt.h"
#include "support/PantallaGrabadora.h"

#include "EntornoApp.h"
#include "FrmPrincipal.h"
#include "Generador.h"
#include "Proceso.h"
#include "services/BaseSqlite.h"
#include "services/Fabrica.h"
#include "services/Global.h"
#include "services/PantallaEventos.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString FinDelProceso = QStringLiteral("Fin del proceso");

// An installation with its main database, the broker's file and sample input.
struct Instalacion {
    CarpetaPrueba carpeta;

    explicit Instalacion(bool copiarProgramas = true) : carpeta(copiarProgramas) {
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker(QStringLiteral("SQLITE"));
    }
    void Archivos(const QString& carpetaDatos, const QString& sufijos, int lineasNcm,
                  int lineasSufijos) {
        Generador::OpcionesNcm opciones;
        opciones.lineas = lineasNcm;
        carpeta.EscribirArchivo(carpetaDatos + QStringLiteral("/ncm.txt"),
                                Generador::Archivo(Generador::LineasNcm(opciones)));
        carpeta.EscribirArchivo(carpetaDatos + QLatin1Char('/') + sufijos,
                                Generador::Archivo(Generador::LineasSufijos(lineasSufijos, 2)));
    }
    int Filas(const QString& tabla) {
        return carpeta.Consultar(QStringLiteral("select count(*) from ") + tabla).value(0).toInt();
    }
    void Catalogo(const QString& sql) {
        BaseSqlite::Abrir(carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")))->EjecutarTexto(sql);
    }
    CarpetaPrueba::Resultado Ejecutar(const QStringList& argumentos = {}) {
        return carpeta.Ejecutar(QStringLiteral("tariffload"),
                                QStringList{QStringLiteral("--consola")} + argumentos);
    }
};

std::string Informe(const CarpetaPrueba::Resultado& r) {
    return QStringLiteral("estado %1\n--- salida\n%2\n--- errores\n%3")
        .arg(r.estado)
        .arg(r.salida.right(3000), r.errores)
        .toStdString();
}

} // namespace

TEST(Procesamiento, ElProgramaInstaladoCargaAmbasTablas) {
    Instalacion i;
    // The program as cmake --install leaves it, not the one of the build tree.
    const QString instalado = QStringLiteral(CARPETA_INSTALADA "/tariffload");
    ASSERT_TRUE(QFileInfo::exists(instalado)) << "run through ctest: the install step comes first";
    const QString destino = i.carpeta.Ruta(QStringLiteral("tariffload"));
    ASSERT_TRUE(QFile::remove(destino));
    ASSERT_TRUE(QFile::copy(instalado, destino));
    i.Archivos(QStringLiteral("datos"), QStringLiteral("sufijos.txt"), 40, 250);

    const auto r = i.Ejecutar();
    EXPECT_EQ(r.estado, 0) << Informe(r);
    EXPECT_EQ(r.errores.count(FinDelProceso), 1) << Informe(r);
    EXPECT_EQ(i.Filas(QStringLiteral("NCM")), 40);
    EXPECT_EQ(i.Filas(QStringLiteral("SUFIDOS")), 250);
    EXPECT_EQ(i.Filas(QStringLiteral("SUFIDOS where SUFI2 is null or SUFI2 <> left(SUFIJO, 2)")),
              0);
    EXPECT_EQ(i.Filas(QStringLiteral("CONTROL_FECHA")), 1);
    // The suffix load ran after the nomenclature load and before the end.
    const int ncm = r.salida.indexOf(QStringLiteral("[NCM] FIN DE PROCESO"));
    const int suf = r.salida.indexOf(QStringLiteral("[SUFIJOS] FIN DE PROCESO"));
    EXPECT_GE(ncm, 0) << Informe(r);
    EXPECT_GT(suf, ncm) << Informe(r);
}

TEST(Procesamiento, UnErrorQueLaCargaInformaLlegaAlFinDelProceso) {
    const struct {
        const char* caso;
        QString preparar; // on the main database
        bool sinSufijos;  // no suffix file in datos/
        QString mensaje;  // part of the error message shown
        int filasNcm, filasSufidos;
    } casos[] = {
        // A special position already loaded from the file: its table's insert
        // fails, the other tables and the suffix load still run.
        {"posicion repetida",
         QStringLiteral("INSERT INTO CODIGOS_RANCHO VALUES ('9027.90.99.200U', 'Rancho', '07');"
                        "INSERT INTO CODIGOS_TRAM VALUES ('9997.00.00.010T', 'TRAM', '07');"),
         false, QStringLiteral("in procedure agregaPosicionesRANCHOS of Formulario FrmPrincipal"),
         20 + 1, 30},
        {"sin archivo de sufijos",
         QStringLiteral("INSERT INTO SUFIDOS (SIM, SUFIJO) VALUES ('previo', 'P1');"), true,
         QStringLiteral("sufijos.txt"), 20, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        Instalacion i;
        i.Archivos(QStringLiteral("datos"), QStringLiteral("sufijos.txt"), 20, 30);
        if (caso.sinSufijos) {
            ASSERT_TRUE(QFile::remove(i.carpeta.Ruta(QStringLiteral("datos/sufijos.txt"))));
        }
        i.carpeta.EjecutarEnBase(caso.preparar);

        const auto r = i.Ejecutar();
        EXPECT_EQ(r.estado, 2) << Informe(r);
        EXPECT_TRUE(r.errores.contains(caso.mensaje)) << Informe(r);
        EXPECT_EQ(r.errores.count(FinDelProceso), 1) << Informe(r);
        EXPECT_GT(r.errores.indexOf(FinDelProceso), r.errores.indexOf(caso.mensaje));
        EXPECT_EQ(i.Filas(QStringLiteral("NCM")), caso.filasNcm);
        EXPECT_EQ(i.Filas(QStringLiteral("SUFIDOS")), caso.filasSufidos);
        if (caso.sinSufijos) {
            // Refused, not created empty.
            EXPECT_FALSE(QFileInfo::exists(i.carpeta.Ruta(QStringLiteral("datos/sufijos.txt"))));
        }
    }
}

TEST(Procesamiento, UnErrorPasadoPorLaCargaTerminaAntesDeLosSufijos) {
    Instalacion i;
    i.Archivos(QStringLiteral("datos"), QStringLiteral("sufijos.txt"), 20, 30);
    // The main database refuses the first insert of the nomenclature, and the
    // row loop passes its error on.
    i.carpeta.EjecutarEnBase(
        QStringLiteral("INSERT INTO SUFIDOS (SIM, SUFIJO) VALUES ('previo', 'P1');"
                       "CREATE TRIGGER rechaza BEFORE INSERT ON NCM BEGIN SELECT RAISE(ABORT, "
                       "'rechazada'); END;"));

    const auto r = i.Ejecutar();
    EXPECT_EQ(r.estado, 1) << Informe(r);
    EXPECT_TRUE(r.errores.contains(QStringLiteral("en tiempo de ejecución"))) << Informe(r);
    EXPECT_FALSE(r.errores.contains(FinDelProceso)) << Informe(r);
    EXPECT_FALSE(r.salida.contains(QStringLiteral("[SUFIJOS]"))) << Informe(r);
    EXPECT_EQ(i.carpeta.Consultar(QStringLiteral("select SIM from SUFIDOS")),
              QStringList{QStringLiteral("previo")});
}

TEST(Procesamiento, NcmModeUnoLeeLosArchivosDeDatosP) {
    Instalacion i;
    i.Archivos(QStringLiteral("datos"), QStringLiteral("sufijos.txt"), 5, 4);
    i.Archivos(QStringLiteral("datosP"), QStringLiteral("sufidos.txt"), 7, 9);

    const auto r = i.Ejecutar({QStringLiteral("-NcmMode=1")});
    EXPECT_EQ(r.estado, 0) << Informe(r);
    EXPECT_EQ(r.errores.count(FinDelProceso), 1) << Informe(r);
    EXPECT_EQ(i.Filas(QStringLiteral("NCM")), 7);
    EXPECT_EQ(i.Filas(QStringLiteral("SUFIDOS")), 9);
}

TEST(Procesamiento, ElArchivoDeSufijosSeLeeCuandoVuelveLaNomenclatura) {
    Instalacion i(false);
    i.Archivos(QStringLiteral("datos"), QStringLiteral("sufijos.txt"), 5, 4);
    Global global;
    i.carpeta.Conectar(global);
    PantallaGrabadora pantalla;
    QStringList pasosAlLeer;
    const QString ncm = i.carpeta.Ruta(QStringLiteral("datos/ncm.txt"));
    const QString sufijos = i.carpeta.Ruta(QStringLiteral("datos/sufijos.txt"));
    Proceso::CmdProcNCM(global, pantalla,
                        {[&] { return ncm; },
                         [&] {
                             pasosAlLeer = pantalla.Textos(PantallaGrabadora::Tipo::Mensaje1);
                             return sufijos;
                         },
                         [] { return QStringLiteral("C:\\"); }});
    // Read once the nomenclature load had returned and before the suffix load.
    ASSERT_FALSE(pasosAlLeer.isEmpty());
    EXPECT_EQ(pasosAlLeer.last(), QStringLiteral("[NCM] FIN DE PROCESO"));
    EXPECT_EQ(pasosAlLeer.filter(QStringLiteral("[SUFIJOS]")), QStringList());
    EXPECT_EQ(pantalla.Mensajes(), QStringList{FinDelProceso});
    EXPECT_EQ(i.Filas(QStringLiteral("SUFIDOS")), 4);
}

namespace {

// The window of this process on an installation: the real components, with
// ProgramFiles pointing at the installation's for as long as it lives.
struct VentanaInstalada {
    Instalacion i{false};
    QByteArray programFilesAntes = qgetenv("ProgramFiles");
    Global global;
    FabricaPlugins fabrica{FabricaPlugins::CarpetaComponentes(i.carpeta.Programa())};
    std::unique_ptr<FrmPrincipal> ventana;
    RespuestaDialogos respuestas;

    VentanaInstalada() {
        OlvidarFin();
        qputenv("ProgramFiles", i.carpeta.ProgramFiles().toLocal8Bit());
        i.Archivos(QStringLiteral("datos"), QStringLiteral("sufijos.txt"), 20, 30);
    }
    ~VentanaInstalada() {
        ventana.reset();
        qputenv("ProgramFiles", programFilesAntes);
        OlvidarFin();
    }
    bool Abrir() {
        ventana = std::make_unique<FrmPrincipal>(global);
        if (!ventana->Form_Load(fabrica, QString(), i.carpeta.Programa()))
            return false;
        ventana->Mostrar();
        return true;
    }
};

} // namespace

TEST(ProcesamientoVentana, EmpiezaSolaAlSegundoYTerminaConLasCargas) {
    VentanaInstalada v;
    ASSERT_TRUE(v.Abrir());
    // Timers of one thread fire in the order they fall due: this look, halfway
    // through what is left of the second, comes before the start timer's tick,
    // however late the loop runs.
    bool mirado = false;
    QString mensaje1Antes = QStringLiteral("?");
    int progresoAntes = -1;
    QTimer::singleShot(v.ventana->Timer1->remainingTime() / 2, [&] {
        mirado = true;
        mensaje1Antes = v.ventana->LbMensaje1->text();
        progresoAntes = v.ventana->PB1->value();
    });
    QString mensaje1, mensaje2, fecha;
    int progreso = -1;
    Qt::CursorShape puntero = Qt::BlankCursor;
    v.respuestas.AlMostrar([&](const RespuestaDialogos::Caja& caja) {
        if (caja.texto != FinDelProceso)
            return;
        mensaje1 = v.ventana->LbMensaje1->text();
        mensaje2 = v.ventana->LbMensaje2->text();
        progreso = v.ventana->PB1->value();
        fecha = v.ventana->Lbl_FechaNCM->text();
        puntero = v.ventana->cursor().shape();
    });
    ASSERT_TRUE(
        RespuestaDialogos::Esperar([&] { return v.respuestas.Textos().contains(FinDelProceso); }));

    EXPECT_TRUE(mirado);
    EXPECT_EQ(mensaje1Antes, QString());
    EXPECT_EQ(progresoAntes, 0);
    EXPECT_EQ(v.respuestas.Textos(), QStringList{FinDelProceso});
    EXPECT_EQ(v.respuestas.Cajas().constLast().icono, int(QMessageBox::Information));
    EXPECT_EQ(mensaje1, QStringLiteral("[SUFIJOS] FIN DE PROCESO"));
    EXPECT_EQ(mensaje2, QStringLiteral("FIN DE PROCESO . . . "));
    EXPECT_EQ(progreso, 100);
    EXPECT_EQ(fecha, Generador::OpcionesNcm().fecha);
    EXPECT_EQ(puntero, Qt::ArrowCursor); // the hourglass ends with the loads
    EXPECT_EQ(v.i.Filas(QStringLiteral("NCM")), 20);
    EXPECT_EQ(v.i.Filas(QStringLiteral("SUFIDOS")), 30);
    EXPECT_TRUE(v.ventana->isVisible());
    EXPECT_EQ(Eventos::EstadoTerminado(), -1);
}

TEST(ProcesamientoVentana, UnErrorPasadoPorLaCargaTerminaConElInforme) {
    VentanaInstalada v;
    v.i.carpeta.EjecutarEnBase(
        QStringLiteral("INSERT INTO SUFIDOS (SIM, SUFIJO) VALUES ('previo', 'P1');"
                       "CREATE TRIGGER rechaza BEFORE INSERT ON NCM BEGIN SELECT RAISE(ABORT, "
                       "'rechazada'); END;"));
    ASSERT_TRUE(v.Abrir());
    ASSERT_TRUE(RespuestaDialogos::Esperar([] { return Eventos::EstadoTerminado() >= 0; }));

    EXPECT_EQ(Eventos::EstadoTerminado(), 1);
    ASSERT_EQ(v.respuestas.Cajas().size(), 1);
    EXPECT_TRUE(
        v.respuestas.Cajas().first().texto.contains(QStringLiteral("en tiempo de ejecución")));
    EXPECT_EQ(v.respuestas.Cajas().first().icono, int(QMessageBox::Critical));
    EXPECT_FALSE(v.ventana->LbMensaje1->text().contains(QStringLiteral("[SUFIJOS]")));
    EXPECT_EQ(v.i.carpeta.Consultar(QStringLiteral("select SIM from SUFIDOS")),
              QStringList{QStringLiteral("previo")});
}

// Another process holds the main database: while the load waits for it the
// window keeps handling its events, and Escape ends the program then, without
// a box and with nothing changed. (A window that did not handle events in the
// wait would see the key only after it, with the lock's box open.)
TEST(ProcesamientoVentana, EscapeDuranteLaEsperaDeUnBloqueoTerminaSinCaja) {
    VentanaInstalada v;
    auto otro = BaseSqlite::Abrir(QDir(v.i.carpeta.Kelvane()).filePath(QStringLiteral("ncm.db")));
    otro->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
    ASSERT_TRUE(v.Abrir());
    QElapsedTimer enLaEspera;
    bool pulsado = false;
    QTimer sonda;
    sonda.setInterval(10);
    const QString ultimoPaso = QStringLiteral("[NCM] Borrando Indices y registros...");
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        if (!enLaEspera.isValid() && v.ventana->LbMensaje1->text() == ultimoPaso)
            enLaEspera.start();
        if (!pulsado && enLaEspera.isValid() && enLaEspera.elapsed() >= 300) {
            pulsado = true;
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(v.ventana.get(), &tecla);
        }
    });
    // Every box that comes on the screen, however briefly.
    struct Cajas : QObject {
        int mostradas = 0;
        bool eventFilter(QObject* objeto, QEvent* evento) override {
            if (evento->type() == QEvent::Show && qobject_cast<QMessageBox*>(objeto))
                ++mostradas;
            return false;
        }
    } cajas;
    qApp->installEventFilter(&cajas);
    sonda.start();
    ASSERT_TRUE(RespuestaDialogos::Esperar([] { return Eventos::EstadoTerminado() >= 0; }));
    qApp->removeEventFilter(&cajas);
    otro->EjecutarTexto(QStringLiteral("ROLLBACK"));

    EXPECT_TRUE(pulsado);
    EXPECT_EQ(Eventos::EstadoTerminado(), 0);
    EXPECT_EQ(cajas.mostradas, 0);
    EXPECT_EQ(v.respuestas.Textos(), QStringList());
    EXPECT_EQ(v.i.Filas(QStringLiteral("NCM")), 0);
}

// The last box after a full run, a run with refused lines and one with lines
// left after the empty line: its text and details say what the loads did, and
// a run that did less than a full one does not look like one.
TEST(ProcesamientoVentana, LaCajaDelFinDiceLoQueHicieronLasCargas) {
    const QString nada = QStringLiteral("0 líneas rechazadas, 0 líneas sin leer, T s");
    const struct {
        const char* caso;
        std::function<void(VentanaInstalada&)> preparar;
        QString texto;
        int icono;
        QString sufidos; // its line of the details
    } casos[] = {
        {"completa", [](VentanaInstalada&) {}, FinDelProceso, int(QMessageBox::Information),
         QStringLiteral("SUFIDOS: 30 filas confirmadas, ") + nada},
        {"con líneas rechazadas",
         [](VentanaInstalada& v) {
             // Lines 2 and 3 (suffixes B01 and C02).
             v.i.carpeta.EjecutarEnBase(QStringLiteral(
                 "CREATE TRIGGER rechaza BEFORE INSERT ON SUFIDOS WHEN NEW.SUFIJO IN "
                 "('B01','C02') BEGIN SELECT RAISE(ABORT, 'no'); END;"));
         },
         FinDelProceso + QStringLiteral("\nNo se cargó todo: 2 líneas rechazadas (ver los "
                                        "detalles)."),
         int(QMessageBox::Warning),
         QStringLiteral("SUFIDOS: 28 filas confirmadas, 2 líneas rechazadas, 0 líneas sin leer, "
                        "T s; rechazos en %1.rechazos.txt")},
        {"con líneas sin leer",
         [](VentanaInstalada& v) {
             QStringList lineas = Generador::LineasSufijos(30, 2);
             lineas.insert(27, QString());
             v.i.carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"),
                                         Generador::Archivo(lineas));
         },
         FinDelProceso + QStringLiteral("\nNo se cargó todo: 3 líneas sin leer (ver los "
                                        "detalles)."),
         int(QMessageBox::Warning),
         QStringLiteral("SUFIDOS: 27 filas confirmadas, 0 líneas rechazadas, 3 líneas sin leer, "
                        "T s")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        VentanaInstalada v;
        caso.preparar(v);
        ASSERT_TRUE(v.Abrir());
        ASSERT_TRUE(RespuestaDialogos::Esperar([&] {
            return !v.respuestas.Cajas().isEmpty() &&
                   v.respuestas.Cajas().constLast().texto.startsWith(FinDelProceso);
        }));
        const RespuestaDialogos::Caja& fin = v.respuestas.Cajas().constLast();
        EXPECT_EQ(fin.texto, caso.texto);
        EXPECT_EQ(fin.icono, caso.icono);
        QString detalles = fin.detalles;
        detalles.replace(QRegularExpression(QStringLiteral("\\d+\\.\\d s")), QStringLiteral("T s"));
        EXPECT_EQ(detalles,
                  QStringLiteral("NCM: 20 filas confirmadas, ") + nada + QLatin1Char('\n') +
                      caso.sufidos.arg(v.i.carpeta.Ruta(QStringLiteral("datos/sufijos.txt"))));
    }
}

namespace {

// The installed tariffload and its window module in place of the build's.
void CopiarInstalado(Instalacion& i) {
    for (const char* archivo : {"tariffload", "tariffload-ventana.so"}) {
        const QString instalado = QStringLiteral(CARPETA_INSTALADA "/") + QLatin1String(archivo);
        ASSERT_TRUE(QFileInfo::exists(instalado))
            << "run through ctest: the install step comes first";
        const QString destino = i.carpeta.Ruta(QLatin1String(archivo));
        QFile::remove(destino);
        ASSERT_TRUE(QFile::copy(instalado, destino));
    }
}

} // namespace

// The installed program in its window, started through a link from another
// folder (as /usr/bin/tariffload): it finds its window module beside its own
// file, and the module takes from the command line what main would have set
// (--broker, -NcmMode=1). The window stays open at the end: the test ends it
// once both tables are loaded.
TEST(ProcesamientoVentana, ElProgramaInstaladoAbreSuVentanaConSuLineaDeOrdenes) {
    Instalacion i;
    CopiarInstalado(i);
    i.Archivos(QStringLiteral("datosP"), QStringLiteral("sufidos.txt"), 7, 9);
    // Only where --broker says: the usual place holds none.
    const QString broker = i.carpeta.Kelvane() + QStringLiteral("/otro.ini");
    ASSERT_TRUE(
        QFile::rename(i.carpeta.Kelvane() + QStringLiteral("/LinkBrokerSetup.ini"), broker));
    QTemporaryDir enlaces;
    const QString enlace = enlaces.filePath(QStringLiteral("tariffload"));
    ASSERT_TRUE(QFile::link(i.carpeta.Ruta(QStringLiteral("tariffload")), enlace));

    QProcess proceso;
    proceso.setProcessEnvironment(i.carpeta.Entorno());
    proceso.setWorkingDirectory(enlaces.path());
    proceso.start(enlace, {QStringLiteral("-NcmMode=1"), QStringLiteral("--broker"), broker});
    ASSERT_TRUE(proceso.waitForStarted());
    QDeadlineTimer limite(60000);
    while (i.Filas(QStringLiteral("SUFIDOS")) < 9 && proceso.state() == QProcess::Running &&
           !limite.hasExpired())
        proceso.waitForFinished(50);
    EXPECT_EQ(proceso.state(), QProcess::Running)
        << "estado " << proceso.exitCode() << ": "
        << QString::fromUtf8(proceso.readAllStandardError()).toStdString();
    proceso.kill();
    proceso.waitForFinished();
    EXPECT_EQ(i.Filas(QStringLiteral("NCM")), 7);
    EXPECT_EQ(i.Filas(QStringLiteral("SUFIDOS")), 9);
}

// Without a module that runs, the window does not open and says why, naming
// the console; the main database is not touched.
TEST(ProcesamientoVentana, SinSuModuloLaVentanaNoAbreYLoDice) {
    const QString modulo = QStringLiteral("tariffload-ventana.so");
    const struct {
        const char* caso;
        QByteArray contenido; // the module's file holds this
        const char* copia;    // or is a copy of this file of the folder
        QString motivo;       // after "no se puede abrir la ventana: "; %1 the module's path
        bool delCargador;     // the loader's reason follows, in parentheses
    } casos[] = {
        {"falta", QByteArray(), nullptr, QStringLiteral("falta %1"), false},
        {"no es una biblioteca", QByteArray(200, 'x'), nullptr,
         QStringLiteral("%1 no se puede cargar ("), true},
        {"otra biblioteca", QByteArray(), "funcionessql.so",
         QStringLiteral("%1 no tiene la entrada tariffload_ventana"), false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        Instalacion i;
        i.Archivos(QStringLiteral("datos"), QStringLiteral("sufijos.txt"), 5, 4);
        const QString ruta = i.carpeta.Ruta(modulo);
        ASSERT_TRUE(QFile::remove(ruta));
        if (caso.copia) {
            ASSERT_TRUE(QFile::copy(i.carpeta.Ruta(QLatin1String(caso.copia)), ruta));
        }
        if (!caso.contenido.isNull())
            i.carpeta.EscribirArchivo(modulo, caso.contenido);
        const auto r = i.carpeta.Ejecutar(QStringLiteral("tariffload"), {});
        EXPECT_EQ(r.estado, 1) << Informe(r);
        EXPECT_EQ(r.salida, QString());
        const QString antes =
            QStringLiteral("tariffload: no se puede abrir la ventana: ") + caso.motivo.arg(ruta);
        const QString despues = QStringLiteral("; sin ventana: tariffload --consola\n");
        if (caso.delCargador) {
            EXPECT_TRUE(r.errores.startsWith(antes + ruta)) << Informe(r);
            EXPECT_TRUE(r.errores.endsWith(QLatin1Char(')') + despues)) << Informe(r);
        } else {
            EXPECT_EQ(r.errores, antes + despues);
        }
        EXPECT_EQ(i.Filas(QStringLiteral("NCM")), 0);
        // The console does not need it.
        const auto consola = i.Ejecutar();
        EXPECT_EQ(consola.estado, 0) << Informe(consola);
        EXPECT_EQ(i.Filas(QStringLiteral("NCM")), 5);
    }
}

// The console runs load neither Qt Widgets nor Qt Gui (nor what they bring):
// only the window's module links them. The dynamic loader's own record of
// every file it opened tells.
TEST(Procesamiento, LaConsolaNoCargaWidgetsNiGui) {
    Instalacion i;
    CopiarInstalado(i);
    i.Archivos(QStringLiteral("datos"), QStringLiteral("sufijos.txt"), 5, 4);
    QTemporaryDir salida;
    const struct {
        const char* caso;
        QStringList argumentos;
    } casos[] = {
        {"carga", {QStringLiteral("--consola")}},
        {"operacion",
         {QStringLiteral("--consola"), QStringLiteral("--ordenar-sufijos"),
          i.carpeta.Ruta(QStringLiteral("datos/sufijos.txt")), salida.path() + QLatin1Char('/')}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        QTemporaryDir registro;
        QProcess proceso;
        QProcessEnvironment entorno = i.carpeta.Entorno();
        entorno.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        entorno.insert(QStringLiteral("LD_DEBUG_OUTPUT"), registro.filePath(QStringLiteral("ld")));
        proceso.setProcessEnvironment(entorno);
        proceso.start(i.carpeta.Ruta(QStringLiteral("tariffload")), caso.argumentos);
        ASSERT_TRUE(proceso.waitForFinished(120000));
        EXPECT_EQ(proceso.exitCode(), 0) << proceso.readAllStandardError().toStdString();
        QString abiertos;
        for (const QFileInfo& archivo : QDir(registro.path()).entryInfoList(QDir::Files)) {
            QFile f(archivo.filePath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            abiertos += QString::fromLocal8Bit(f.readAll());
        }
        // The record names the plugins, so it is the one of this run.
        EXPECT_TRUE(abiertos.contains(QStringLiteral("libarcaz.so")));
        for (const char* biblioteca : {"libQt6Widgets", "libQt6Gui", "tariffload-ventana"})
            EXPECT_FALSE(abiertos.contains(QLatin1String(biblioteca))) << biblioteca;
    }
}
