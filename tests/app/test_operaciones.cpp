// The hidden sorting tool bound in the window, and the three operations of
// the console run end to end on the installed program.
#include "ComponentesGrabadores.h"
#include "EntornoApp.h"
#include "support/CarpetaPrueba.h"
#include "support/ImpresionQt.h"
#include "support/Montaje.h"

#include "FrmPrincipal.h"
#include "Generador.h"
#include "services/BaseSqlite.h"
#include "services/Global.h"
#include "services/PantallaEventos.h"
#include "services/Texto.h"
#include "structures/Clfile.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Builds one line of a suffix file, with the fields padded to the widths of Generador. The third
// field is "N" in all the test's lines, so only code, suffix and description vary.
QString Sufijo(const char* sim, const char* sufijo, const char* detalle) {
    return Generador::Alinear({QString::fromUtf8(sim), QString::fromUtf8(sufijo),
                               QStringLiteral("N"), QString::fromUtf8(detalle)},
                              Generador::AnchosSufijos());
}

// Two lines share the code 8471.30.12 and stand with BB before AA, so sorting by code alone could
// leave them wrong. The apostrophe in O'Neil is there for the replacement expected in kOrdenadas.
const QStringList kDesordenadas = {Sufijo("8471.30.12", "BB", "Segundo"),
                                   Sufijo("0101.21.00", "AA", "Primero"),
                                   Sufijo("8471.30.12", "AA", "De O'Neil")};
// The order is by code and then by suffix. The apostrophe comes out as an acute accent (U+00B4),
// so the sorted file is not just the same lines in another order.
const QStringList kOrdenadas = {Sufijo("0101.21.00", "AA", "Primero"),
                                Sufijo("8471.30.12", "AA", "De O´Neil"),
                                Sufijo("8471.30.12", "BB", "Segundo")};

// A file that cannot be opened gives "(no existe)" and an empty one gives no bytes, so the tests
// can tell them apart. It is not opened in text mode, which keeps the \r\n visible to the
// comparisons.
QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
}

// Opens the local database anew and returns only the first column of the rows, as text and in the
// query's order. A query that needs several fields has to join them, and one with several rows
// needs its own order by.
QStringList FilasLocales(const CarpetaPrueba& carpeta, const QString& sql) {
    auto c = BaseSqlite::Abrir(carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")))->Consultar(sql);
    QStringList filas;
    while (c->Paso())
        filas << c->Valor(0).toString();
    return filas;
}

// The window is built on global, so global must be declared before it: members are constructed in
// this order and destroyed in reverse. All of them, dialogos included, exist before SetUp loads
// the form.
class VentanaOrdenarTest : public testing::Test {
protected:
    void SetUp() override {
        // Called at both ends of the test, so that what it resets neither comes in from an earlier
        // test nor goes on to the next one.
        OlvidarFin();
        // A failed assertion in SetUp keeps the test body from running, so the tests can use the
        // form's controls without checking the load again.
        ASSERT_TRUE(ventana.Form_Load(fabrica, QString(), carpeta.Programa()));
        QDir().mkpath(carpeta.Ruta(QStringLiteral("salida")));
    }
    void TearDown() override { OlvidarFin(); }
    QString Hoy() const { return QDate::currentDate().toString(QStringLiteral("ddMMyyyy")); }

    CarpetaPrueba carpeta;
    FabricaGrabadora fabrica;
    Global global;
    FrmPrincipal ventana{global};
    RespuestaDialogos dialogos;
};

} // namespace

TEST_F(VentanaOrdenarTest, ElSelectorYElBotonOrdenanHaciaLaCarpetaElegida) {
    carpeta.EscribirArchivo(QStringLiteral("entrada/s.txt"), Generador::Archivo(kDesordenadas));
    ventana.TxtSufijos->setText(carpeta.Ruta(QStringLiteral("entrada/s.txt")));
    // The answer is set before the click because click() runs the button's handler before it
    // returns.
    dialogos.ElegirCarpeta(carpeta.Ruta(QStringLiteral("salida")));
    ventana.CmdExSalida->click();
    EXPECT_EQ(ventana.LbEx->text(), carpeta.Ruta(QStringLiteral("salida")));
    // The date is glued to the folder's name as the caption holds it.
    ventana.LbEx->setText(ventana.LbEx->text() + QLatin1Char('/'));
    // The output path is caption, date and ".txt" in a row: with the slash, "salida/" on 9 March
    // 2025 gives "salida/09032025.txt". Without it the file would be "salida09032025.txt", next to
    // the folder and not in it.
    ventana.Command2->click();
    // The button finishes without any message, unlike the hidden menu entry, which says "Listo".
    EXPECT_EQ(dialogos.Textos(), QStringList());
    EXPECT_EQ(Leer(carpeta.Ruta(QStringLiteral("salida/")) + Hoy() + QStringLiteral(".txt")),
              Generador::Archivo(kOrdenadas));
    EXPECT_EQ(Eventos::EstadoTerminado(), -1);
}

TEST_F(VentanaOrdenarTest, ElSelectorDeArchivoLlenaTxtSufijosYCancelarLoVacia) {
    carpeta.EscribirArchivo(QStringLiteral("entrada/s.txt"), Generador::Archivo(kDesordenadas));
    const QString elegido = carpeta.Ruta(QStringLiteral("entrada/s.txt"));
    dialogos.ElegirCarpeta(elegido);
    ventana.Cmd->click();
    // Both sides go through cleanPath so that a difference in separators or redundant parts of the
    // path does not fail the test.
    EXPECT_EQ(QDir::cleanPath(ventana.TxtSufijos->text()), QDir::cleanPath(elegido));
    // An empty path is what a cancelled dialog returns. The count of two shows that the second
    // click did open the dialog, so the emptied field comes from cancelling.
    dialogos.ElegirCarpeta(QString());
    ventana.Cmd->click();
    EXPECT_EQ(dialogos.DialogosCarpeta(), 2);
    EXPECT_EQ(ventana.TxtSufijos->text(), QString());
}

TEST_F(VentanaOrdenarTest, ElMenuOcultoOrdenaElArchivoDeSufijosDelProgramaYDiceListo) {
    carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"), Generador::Archivo(kDesordenadas));
    EXPECT_FALSE(ventana.Mnueje->isVisible());
    // Triggered from code because a hidden entry cannot be picked in the menu. It takes no path
    // from the window: it reads datos/sufijos.txt and writes sufidos plus the date in the
    // program's folder.
    ventana.Mnueje->trigger();
    EXPECT_EQ(dialogos.Textos(), QStringList(QStringLiteral("Listo")));
    EXPECT_EQ(Leer(carpeta.Ruta(QStringLiteral("sufidos")) + Hoy() + QStringLiteral(".txt")),
              Generador::Archivo(kOrdenadas));

    // Without the file: its message, no "Listo", sufidos as it was.
    dialogos.AlMostrar(nullptr);
    QFile::remove(carpeta.Ruta(QStringLiteral("datos/sufijos.txt")));
    ventana.Mnueje->trigger();
    // The texts add up over the test: position 0 is still the "Listo" of the first run and
    // position 1 the new message. A size of two also rules out a second "Listo", and is asserted
    // first because at(1) needs it.
    ASSERT_EQ(dialogos.Textos().size(), 2);
    EXPECT_TRUE(dialogos.Textos().at(1).startsWith(QStringLiteral("No se encontró el archivo: ")));
    // The three rows are those of the first run: a missing file has to be noticed before the table
    // is emptied.
    EXPECT_EQ(FilasLocales(carpeta, QStringLiteral("select count(*) from sufidos")),
              QStringList(QStringLiteral("3")));
}

// The local database on a read-only mount: the menu entry says so once, and
// neither sorts nor says "Listo" (it used to show a box for every line, then
// write the earlier sufidos out as the sorted file).
TEST_F(VentanaOrdenarTest, UnaBaseLocalDeSoloLecturaSeDiceUnaVezYNoSeOrdena) {
    carpeta.EscribirArchivo(QStringLiteral("datos/sufijos.txt"), Generador::Archivo(kDesordenadas));
    const QString base = carpeta.Ruta(QStringLiteral("db/estruc_files.mdb"));
    // Read before mounting, because the mount hides what the db folder held; the copy is then
    // written into the tmpfs.
    const QByteArray antes = Leer(base);
    // The size is counted in units of 1024 bytes, rounded down, plus 64: a database of 100000
    // bytes gives 97 + 64 = 161. The margin makes up for the rounding and leaves some room for the
    // file system.
    MontajeTmpfs tmpfs(carpeta.Ruta(QStringLiteral("db")), antes.size() / 1024 + 64);
    if (!tmpfs.Montado())
        GTEST_SKIP() << "hace falta montar un tmpfs (root con permiso de montar)";
    {
        // The inner block closes the file before the mount turns read-only: closing flushes the
        // buffered bytes, and Linux refuses to remount read-only while a file is open for writing.
        QFile f(base);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(antes), antes.size());
    }
    ASSERT_TRUE(tmpfs.SoloLectura());
    ventana.Mnueje->trigger();
    // One text for three input lines: the failure is reported for the operation, not for each
    // line. It is asserted because front() needs an element.
    ASSERT_EQ(dialogos.Textos().size(), 1)
        << dialogos.Textos().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogos.Textos().front().startsWith(
        QStringLiteral("No se puede escribir la base local de estructuras %1: ").arg(base)))
        << dialogos.Textos().front().toStdString();
    EXPECT_TRUE(dialogos.Textos().front().endsWith(
        QStringLiteral("No se modificó ninguna tabla local ni se escribió ningún archivo.")));
    EXPECT_EQ(Leer(carpeta.Ruta(QStringLiteral("sufidos")) + Hoy() + QStringLiteral(".txt")),
              QByteArray("(no existe)"));
    // Compared byte by byte, so a change that left the row counts alone would show as well.
    EXPECT_EQ(Leer(base), antes);
}

namespace {

// Runs the installed program as a separate process for each operation, so only files and databases
// carry over from one run to the next. A test can therefore prepare tables before a run and read
// them after it.
class OperacionesConsolaTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(carpeta.Valida());
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker();
        // The folder has to exist beforehand: the program refuses a missing output folder instead
        // of creating it, as RechazosYEstadosDeSalida checks.
        QDir().mkpath(carpeta.Ruta(QStringLiteral("salida")));
    }
    CarpetaPrueba::Resultado Correr(const QStringList& argumentos) {
        return carpeta.Ejecutar(QStringLiteral("tariffload"), argumentos);
    }
    // Always writes the same file, so a second call replaces the first input. That works because
    // Correr has returned before the next input is written.
    QString Entrada(const QStringList& lineas) {
        carpeta.EscribirArchivo(QStringLiteral("entrada/nuevo.txt"), Generador::Archivo(lineas));
        return carpeta.Ruta(QStringLiteral("entrada/nuevo.txt"));
    }
    QString Salida() const { return carpeta.Ruta(QStringLiteral("salida")); }
    QString Hoy() const { return QDate::currentDate().toString(QStringLiteral("ddMMyyyy")); }

    CarpetaPrueba carpeta{true};
};

} // namespace

TEST_F(OperacionesConsolaTest, OrdenarSufijos) {
    // The output argument ends in a slash because the date is glued to it here as in the window.
    const auto r = Correr({QStringLiteral("--consola"), QStringLiteral("--ordenar-sufijos"),
                           Entrada(kDesordenadas), Salida() + QLatin1Char('/')});
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_EQ(r.errores, QString());
    const QString archivo = Salida() + QLatin1Char('/') + Hoy() + QStringLiteral(".txt");
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Archivo ordenado: ") + archivo))
        << r.salida.toStdString();
    EXPECT_EQ(Leer(archivo), Generador::Archivo(kOrdenadas));
    // Nothing of the automatic processing ran.
    EXPECT_EQ(carpeta.Consultar(QStringLiteral("select count(*) from SUFIDOS")),
              QStringList(QStringLiteral("0")));
}

TEST_F(OperacionesConsolaTest, CambiosDeNomenclaturaYDeSufijos) {
    Generador::OpcionesNcm opciones;
    opciones.lineas = 3;
    const auto ncm = Correr({QStringLiteral("--consola"), QStringLiteral("--cambios-ncm"),
                             Entrada(Generador::LineasNcm(opciones)), Salida()});
    EXPECT_EQ(ncm.estado, 0) << ncm.errores.toStdString();
    const QString cambiosNcm = Salida() + QStringLiteral("/c") + Hoy() + QStringLiteral(".snt");
    // The change file takes the folder without a final slash: the name is the folder, "/c", the
    // date and ".snt".
    EXPECT_TRUE(ncm.salida.contains(QStringLiteral("Archivo de cambios: ") + cambiosNcm));
    EXPECT_TRUE(
        ncm.salida.contains(QStringLiteral("Registros nuevos: 3, eliminados: 0, modificados: 0\n")))
        << ncm.salida.toStdString();
    // The local ncm is empty: three new records, no deleted, no modified.
    const QList<QByteArray> lineas = Leer(cambiosNcm).split('\n');
    // The file holds the new, the deleted and the modified records, with \r\n between records and
    // between the groups. Three new ones and two empty groups make three records ending in \r, a
    // lone \r and an empty rest: five pieces when split at \n.
    ASSERT_EQ(lineas.size(), 5) << Leer(cambiosNcm).toStdString();
    EXPECT_TRUE(lineas.at(2).endsWith(
        QByteArray("'1','") + QDate::currentDate().toString("dd-MM-yyyy").toLatin1() + "'\r"));
    EXPECT_EQ(lineas.at(3), QByteArray("\r"));
    EXPECT_EQ(lineas.at(4), QByteArray());

    const auto suf = Correr({QStringLiteral("--consola"), QStringLiteral("--cambios-sufijos"),
                             Entrada(kDesordenadas), Salida()});
    EXPECT_EQ(suf.estado, 0) << suf.errores.toStdString();
    // The record names the change files of both kinds, although this last run only compared
    // suffixes. The first %1 and the second take the same date, so both names belong to the same
    // day.
    EXPECT_EQ(Leer(Salida() + QStringLiteral("/vorsik_actual.ini")),
              QStringLiteral("[GENERAL]\r\nNCM=c%1.snt\r\nSUF=s%1.snt\r\n[INFO]\r\nFECHA=%2\r\n"
                             "PROCESO=2\r\n")
                  .arg(Hoy(), QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")))
                  .toLatin1());
}

// An operator keeps the last nomenclature file in the local ncm and compares
// the next one with it: the change file lists what changed between the two
// files, and nothing once the second is kept in its turn.
TEST_F(OperacionesConsolaTest, LaTablaLocalNcmGuardaUnArchivoYLosCambiosLoComparanConOtro) {
    // Four records serve both files: 0, 1 and 2 go in the earlier one; 0 with a change, 2 and 3 in
    // the next. That gives one modified, one deleted, one unchanged and one new record.
    Generador::OpcionesNcm opciones;
    QVector<QStringList> campos;
    for (int i = 0; i < 4; ++i)
        campos << Generador::CamposNcm(i, opciones);
    auto linea = [](const QStringList& c) {
        return Generador::Alinear(c, Generador::AnchosNomenclatura());
    };
    carpeta.EscribirArchivo(
        QStringLiteral("entrada/anterior.txt"),
        Generador::Archivo({linea(campos[0]), linea(campos[1]), linea(campos[2])}));
    // The next file: the first record with another description, the second
    // gone, a fourth one new.
    QStringList modificado = campos[0];
    // Only field 3 changes. The key is fields 0 to 2, so the record must count as modified and not
    // as one deleted and one new.
    modificado[3] = QStringLiteral("Otra descripción");
    carpeta.EscribirArchivo(
        QStringLiteral("entrada/siguiente.txt"),
        Generador::Archivo({linea(modificado), linea(campos[2]), linea(campos[3])}));
    const QString anterior = carpeta.Ruta(QStringLiteral("entrada/anterior.txt"));
    const QString siguiente = carpeta.Ruta(QStringLiteral("entrada/siguiente.txt"));
    const QString cambios = Salida() + QStringLiteral("/c") + Hoy() + QStringLiteral(".snt");
    const QString hoy = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    // A change record: the 75 fields as cut (a deleted one keeps only its key),
    // the marker and the date.
    auto registro = [&](const QStringList& c, const char* marca, bool soloClave) {
        QString texto;
        for (int k = 0; k < 75; ++k) {
            QString valor = c.at(k).left(Generador::AnchosNomenclatura().at(k)).trimmed();
            valor.replace(QLatin1Char('\''), QChar(0x00B4));
            texto += QStringLiteral("'%1',").arg(soloClave && k > 2 ? QString() : valor);
        }
        return texto + QStringLiteral("'%1','%2'").arg(QLatin1String(marca), hoy);
    };
    // Joins the three key columns, as clave does with the fields. Sorting by the joined text lets
    // the result be compared with a list ordered by QStringList::sort.
    auto claves = [&] {
        return FilasLocales(carpeta,
                            QStringLiteral("select [001] || [002] || [003] from ncm order by 1"));
    };
    auto clave = [](const QStringList& c) { return c.at(0) + c.at(1) + c.at(2); };

    const auto guardada =
        Correr({QStringLiteral("--consola"), QStringLiteral("--cargar-ncm-local"), anterior});
    EXPECT_EQ(guardada.estado, 0) << guardada.errores.toStdString();
    EXPECT_EQ(guardada.errores, QString());
    EXPECT_TRUE(
        guardada.salida.contains(QStringLiteral("Tabla local ncm cargada desde ") + anterior))
        << guardada.salida.toStdString();
    QStringList guardadas{clave(campos[0]), clave(campos[1]), clave(campos[2])};
    guardadas.sort();
    EXPECT_EQ(claves(), guardadas);

    const auto comparada =
        Correr({QStringLiteral("--consola"), QStringLiteral("--cambios-ncm"), siguiente, Salida()});
    EXPECT_EQ(comparada.estado, 0) << comparada.errores.toStdString();
    // Marker 1 is new, 2 deleted and 3 modified, and the groups come in that order. The unchanged
    // campos[2] does not appear, and there is no \r\n after the last record.
    EXPECT_EQ(Texto::DesdeAnsi(Leer(cambios)),
              registro(campos[3], "1", false) + QStringLiteral("\r\n") +
                  registro(campos[1], "2", true) + QStringLiteral("\r\n") +
                  registro(modificado, "3", false));

    // The second file kept in its turn: compared again, nothing changed.
    EXPECT_EQ(Correr({QStringLiteral("--consola"), QStringLiteral("--cargar-ncm-local"), siguiente})
                  .estado,
              0);
    EXPECT_EQ(
        Correr({QStringLiteral("--consola"), QStringLiteral("--cambios-ncm"), siguiente, Salida()})
            .estado,
        0);
    // With the three groups empty only the two separators between them are left, so a file without
    // changes is four bytes long and not empty.
    EXPECT_EQ(Leer(cambios), QByteArray("\r\n\r\n"));

    // campos[1] is gone from the keys: loading a file replaces the table's content and does not
    // add to it.
    QStringList ultimas{clave(campos[0]), clave(campos[2]), clave(campos[3])};
    ultimas.sort();
    EXPECT_EQ(claves(), ultimas);

    // A file that is not there, or holds no record, leaves the table as it was.
    carpeta.EscribirArchivo(QStringLiteral("entrada/vacio.txt"), QByteArray("\r\n"));
    // The two refusals are compared whole. The second file exists but holds just a line break, so
    // it passes the check for a missing file and must be stopped for having no records.
    const struct {
        QString archivo;
        QString mensaje;
    } rechazos[] = {
        {anterior + QStringLiteral(".no"),
         QStringLiteral("[tariffload] No se encontró el archivo: ") + anterior +
             QStringLiteral(".no\n")},
        {carpeta.Ruta(QStringLiteral("entrada/vacio.txt")),
         QStringLiteral("[tariffload] El archivo de nomenclatura no tiene registros: ") +
             carpeta.Ruta(QStringLiteral("entrada/vacio.txt")) +
             QStringLiteral("\n\nLa tabla local ncm no se modificó.\n")},
    };
    for (const auto& rechazo : rechazos) {
        SCOPED_TRACE(rechazo.archivo.toStdString());
        const auto r = Correr(
            {QStringLiteral("--consola"), QStringLiteral("--cargar-ncm-local"), rechazo.archivo});
        EXPECT_EQ(r.estado, 2);
        EXPECT_EQ(r.errores, rechazo.mensaje);
        // Checked after each refusal, so a load that emptied the table before reading its file
        // would be caught in the row that caused it.
        EXPECT_EQ(claves(), ultimas);
    }
}

TEST_F(OperacionesConsolaTest, RechazosYEstadosDeSalida) {
    // This row is the witness of the test: a refused operation that had already emptied
    // sufidos_aux would lose it.
    BaseSqlite::Abrir(carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")))
        ->EjecutarTexto(QStringLiteral("insert into sufidos_aux values ('queda', '1', '', '')"));
    const QString entrada = Entrada(kDesordenadas);
    // The first two rows are refused for the command line itself and begin with "tariffload: ";
    // the last two reach the operation, whose messages begin with "[tariffload] ".
    const struct {
        const char* nombre;
        QStringList argumentos;
        int estado;
        QString error;
    } casos[] = {
        {"sin consola",
         {QStringLiteral("--cambios-sufijos"), entrada, Salida()},
         2,
         QStringLiteral("tariffload: --cambios-sufijos va con --consola\n")},
        {"dos a la vez",
         {QStringLiteral("--consola"), QStringLiteral("--cambios-ncm"), entrada, Salida(),
          QStringLiteral("--cambios-sufijos"), entrada, Salida()},
         2,
         QStringLiteral("tariffload: una sola operación por vez: --cambios-ncm, "
                        "--cambios-sufijos\n")},
        {"sin carpeta de salida",
         {QStringLiteral("--consola"), QStringLiteral("--cambios-sufijos"), entrada,
          Salida() + QStringLiteral("/no")},
         2,
         QStringLiteral("[tariffload] No existe la carpeta de salida: ") + Salida() +
             QStringLiteral("/no\n")},
        {"sin archivo",
         {QStringLiteral("--consola"), QStringLiteral("--cambios-sufijos"),
          entrada + QStringLiteral(".no"), Salida()},
         2,
         QStringLiteral("[tariffload] No se encuentra el archivo origen: ") + entrada +
             QStringLiteral(".no")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const auto r = Correr(caso.argumentos);
        EXPECT_EQ(r.estado, caso.estado);
        // Only the beginning is compared, so text after the message does not matter, but nothing
        // may come before it.
        EXPECT_TRUE(r.errores.startsWith(caso.error)) << r.errores.toStdString();
    }
    EXPECT_EQ(FilasLocales(carpeta, QStringLiteral("select SIM from sufidos_aux")),
              QStringList(QStringLiteral("queda")));
    EXPECT_EQ(QDir(Salida()).entryList(QDir::Files), QStringList());

    // A local table that is gone: the session's messages, then the
    // unhandled-error report of the sorted output.
    BaseSqlite::Abrir(carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")))
        ->EjecutarTexto(QStringLiteral("drop table sufidos"));
    // Uses the same input as the refusals, now without the sufidos table. The exit code is 1 and
    // not 2, which separates an error during the work from a request that was refused.
    const auto roto = Correr({QStringLiteral("--consola"), QStringLiteral("--ordenar-sufijos"),
                              entrada, Salida() + QLatin1Char('/')});
    EXPECT_EQ(roto.estado, 1) << roto.errores.toStdString();
    EXPECT_TRUE(roto.errores.contains(QStringLiteral("Se ha producido el error '3704'")))
        << roto.errores.toStdString();
}

TEST_F(OperacionesConsolaTest, CtrlCTerminaConCientoTreintaAntesDeVaciarAux) {
    // If the operation got as far as emptying aux, this row would be gone; finding it afterwards
    // shows that the interruption came first.
    BaseSqlite::Abrir(carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")))
        ->EjecutarTexto(QStringLiteral("insert into aux ([001]) values ('queda')"));
    Generador::OpcionesNcm opciones;
    opciones.lineas = 3;
    const QString entrada = Entrada(Generador::LineasNcm(opciones));
    const auto interrumpido = InterrumpirAlEmpezar(
        carpeta, QStringLiteral("tariffload"),
        {QStringLiteral("--consola"), QStringLiteral("--cambios-ncm"), entrada, Salida()});
    // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl+C. The
    // usage text lists the same code.
    EXPECT_EQ(interrumpido.estado, 130);
    EXPECT_EQ(FilasLocales(carpeta, QStringLiteral("select [001] from aux")),
              QStringList(QStringLiteral("queda")));
    EXPECT_EQ(QDir(Salida()).entryList(QDir::Files), QStringList());
}

// The local database on a tmpfs too small for the filling: the engine's
// failure ends the operation with one message, the local table and the earlier
// output as they were, and no INI record (it used to report the failed
// statement, then write the output from whatever the tables held).
TEST_F(OperacionesConsolaTest, UnaBaseLocalLlenaCancelaElLlenadoSinEscribirNada) {
    const QString base = carpeta.Ruta(QStringLiteral("db/estruc_files.mdb"));
    const QByteArray antes = Leer(base);
    // Only the db folder is on the small file system. The input and the output folder stay outside
    // it, so an output that was not written comes from the cancelled operation and not from lack
    // of room there.
    MontajeTmpfs tmpfs(carpeta.Ruta(QStringLiteral("db")), 1200);
    if (!tmpfs.Montado())
        GTEST_SKIP() << "hace falta montar un tmpfs (root con permiso de montar)";
    {
        QFile f(base);
        // The mount stays writable, unlike in the read-only test: the filling has to start and
        // fail halfway for lack of space.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(antes), antes.size());
    }
    carpeta.EscribirArchivo(QStringLiteral("entrada/grande.txt"),
                            Generador::Archivo(Generador::LineasSufijos(20000, 7)));
    const QString entrada = carpeta.Ruta(QStringLiteral("entrada/grande.txt"));
    const QString ini = Salida() + QStringLiteral("/vorsik_actual.ini");
    // Each row pairs an operation with the file it would write and the local table it fills. The
    // sorting one takes its folder with a slash, since the date is glued to it.
    const struct {
        const char* operacion;
        QString salida;
        QString archivo;
        const char* tabla;
    } casos[] = {
        {"--cambios-sufijos", Salida(), Salida() + QStringLiteral("/s") + Hoy() + ".snt",
         "sufidos_aux"},
        {"--ordenar-sufijos", Salida() + QLatin1Char('/'),
         Salida() + QLatin1Char('/') + Hoy() + QStringLiteral(".txt"), "sufidos"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.operacion);
        {
            // Stands for the output of an earlier run of the same day, under the very name this
            // run would use. The block closes it before the program starts, so its bytes are on
            // disk.
            QFile anterior(caso.archivo);
            ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
            anterior.write("anterior\r\n");
        }
        // Counted before each run and compared afterwards, so the check holds whatever number of
        // rows the table has: the half-made filling must be undone.
        const QStringList filas = FilasLocales(
            carpeta, QStringLiteral("select count(*) from %1").arg(QLatin1String(caso.tabla)));
        const auto r = Correr(
            {QStringLiteral("--consola"), QLatin1String(caso.operacion), entrada, caso.salida});
        EXPECT_EQ(r.estado, 2) << r.errores.toStdString();
        const QString final =
            QStringLiteral("La tabla local %1 no se modificó.").arg(QLatin1String(caso.tabla));
        // Exactly one: with 20000 lines to insert, a message for each failed statement would
        // repeat it.
        EXPECT_EQ(r.errores.count(final), 1) << r.errores.toStdString();
        EXPECT_TRUE(r.errores.contains(QStringLiteral("el disco o la base de datos están llenos")))
            << r.errores.toStdString();
        EXPECT_FALSE(r.salida.contains(QStringLiteral("Fin de Proceso"))) << r.salida.toStdString();
        EXPECT_EQ(Leer(caso.archivo), QByteArray("anterior\r\n"));
        // The INI record must not name a change file that was not written, so a cancelled
        // operation may not create it.
        EXPECT_EQ(Leer(ini), QByteArray("(no existe)"));
        EXPECT_EQ(
            FilasLocales(carpeta,
                         QStringLiteral("select count(*) from %1").arg(QLatin1String(caso.tabla))),
            filas);
    }
}
