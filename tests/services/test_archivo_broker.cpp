// Where both programs look for the broker's file: the order of the places, the
// file named on the command line, and the message that lists what was tried.
#include "services/ArchivoBroker.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include "support/ImpresionQt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// These three paths match what Busqueda supplies: /pf is the program folder it passes, /cfg/ is
// its default setting, and the path under /etc is fixed in the lookup itself. Existence is
// answered from a list, so the tests that use them don't depend on the disk.
const QString kProgramFiles = QStringLiteral("/pf/Kelvane/LinkBrokerSetup.ini");
const QString kSistema = QStringLiteral("/etc/tariffload/LinkBrokerSetup.ini");
const QString kUsuario = QStringLiteral("/cfg/LinkBrokerSetup.ini");

// One lookup over a set of existing files; every question asked is kept.
struct Busqueda {
    QStringList existentes;
    // Stands for the file named with --broker; empty means that none was given.
    QString indicado;
    QString ubicacion = QStringLiteral("/cfg/");
    // Grows with each lookup on the same object, so a test that searches twice must clear it
    // before checking the second search.
    QStringList preguntas;
    int lecturasUbicacion = 0;

    QString Buscar() {
        // The setting and the existence test are passed as functions, which lets the struct count
        // when the setting is really read and log each path in the order it is asked about.
        return ArchivoBroker::Buscar(
            indicado, QStringLiteral("/pf"),
            [this] {
                ++lecturasUbicacion;
                return ubicacion;
            },
            [this](const QString& ruta) {
                preguntas << ruta;
                return existentes.contains(ruta);
            });
    }
    // The message of a lookup that finds nothing.
    QString Fallo() {
        // Reaching the end of the try block means that a file was found, which is recorded as a
        // failure, and an empty text is returned. Exceptions of other types pass through to the
        // test framework.
        try {
            Buscar();
        } catch (const ErrorSistema& e) {
            // A wrong number is reported without leaving the function, so the caller still gets
            // the text to compare.
            EXPECT_EQ(e.Numero(), NumeroError::ArchivoNoEncontrado);
            return e.Descripcion();
        }
        ADD_FAILURE() << "sin error";
        return QString();
    }
};

} // namespace

TEST(ArchivoBroker, ElPrimeroQueExisteEnSuOrden) {
    // In each row the expected questions end with the chosen path: the search stops at the first
    // hit and doesn't ask about later places.
    const struct {
        const char* caso;
        QStringList existentes;
        QString elegido;
        QStringList preguntas;
    } casos[] = {
        {"todos", {kProgramFiles, kSistema, kUsuario}, kProgramFiles, {kProgramFiles}},
        {"el del sistema antes que el del usuario",
         {kSistema, kUsuario},
         kSistema,
         {kProgramFiles, kSistema}},
        {"solo el del usuario", {kUsuario}, kUsuario, {kProgramFiles, kSistema, kUsuario}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        Busqueda b;
        b.existentes = caso.existentes;
        EXPECT_EQ(b.Buscar(), caso.elegido);
        EXPECT_EQ(b.preguntas, caso.preguntas);
        // The setting is read only when it is needed: a broken one does not
        // stop a start-up that never reaches it.
        EXPECT_EQ(b.lecturasUbicacion, caso.elegido == kUsuario ? 1 : 0);
    }
}

TEST(ArchivoBroker, LaUbicacionSeUneSinSeparador) {
    // The location is put before the file name exactly as written. Without its final slash, /cfg
    // yields /cfgLinkBrokerSetup.ini, and an empty location yields the bare name, which is
    // relative to the working folder.
    const struct {
        QString ubicacion;
        QString ruta;
    } casos[] = {
        {QStringLiteral("/cfg/"), QStringLiteral("/cfg/LinkBrokerSetup.ini")},
        {QStringLiteral("/cfg"), QStringLiteral("/cfgLinkBrokerSetup.ini")},
        {QString(), QStringLiteral("LinkBrokerSetup.ini")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ruta.toStdString());
        Busqueda b;
        b.ubicacion = caso.ubicacion;
        // Just this path exists, so the two earlier places fail and the search gets as far as the
        // setting.
        b.existentes = {caso.ruta};
        EXPECT_EQ(b.Buscar(), caso.ruta);
    }
}

TEST(ArchivoBroker, ElArchivoIndicadoEsElUnico) {
    Busqueda b;
    b.indicado = QStringLiteral("/srv/otro.ini");
    // The ProgramFiles file exists too, so the single question checked below proves that a named
    // file bypasses the usual order instead of merely coming first.
    b.existentes = {kProgramFiles, b.indicado};
    EXPECT_EQ(b.Buscar(), b.indicado);
    EXPECT_EQ(b.preguntas, QStringList{b.indicado});

    // Missing, no other file stands in for it, and the message names it alone.
    b.existentes = {kProgramFiles, kSistema, kUsuario};
    b.preguntas.clear();
    const QString mensaje = b.Fallo();
    EXPECT_EQ(b.preguntas, QStringList{b.indicado});
    EXPECT_EQ(b.lecturasUbicacion, 0);
    // The line breaks on both sides pin the path to a line of its own, with the option that
    // supplied it in parentheses.
    EXPECT_TRUE(mensaje.contains(QStringLiteral("\n  /srv/otro.ini (--broker)\n")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(kProgramFiles));
}

TEST(ArchivoBroker, SinArchivoElMensajeNombraCadaRutaYComoIndicarOtra) {
    Busqueda b;
    // The whole text is compared, so a new place or a changed order has to be reflected here.
    // Paths that come from a variable or a setting carry its name, while the fixed one stands
    // alone.
    EXPECT_EQ(b.Fallo(),
              QStringLiteral("No se encontró el archivo del broker. Se buscó en:\n"
                             "  /pf/Kelvane/LinkBrokerSetup.ini (ProgramFiles)\n"
                             "  /etc/tariffload/LinkBrokerSetup.ini\n"
                             "  /cfg/LinkBrokerSetup.ini (ajuste UBICACION)\n"
                             "Para indicar otro: --broker FILE, la variable ProgramFiles (su "
                             "carpeta Kelvane) o el ajuste UBICACION (VORSIK, DEFAULT), la "
                             "carpeta del archivo terminada en separador."));

    // Without the setting the bare name is looked up in the working folder:
    // the message says which folder that was.
    b.ubicacion.clear();
    EXPECT_TRUE(b.Fallo().contains(QStringLiteral("\n  ") +
                                   QDir::current().absoluteFilePath(ArchivoBroker::kNombre) +
                                   QStringLiteral(" (sin el ajuste UBICACION, la carpeta de "
                                                  "trabajo)\n")));
}

TEST(ArchivoBroker, LaCarpetaDeProgramFiles) {
    // qgetenv gives a null array for an unset variable and a non-null one for an empty value. The
    // restore at the end relies on that difference to put back the exact earlier state.
    const QByteArray antes = qgetenv("ProgramFiles");
    const struct {
        QByteArray variable;
        QString carpeta;
    } casos[] = {
        {"/srv/pf", QStringLiteral("/srv/pf")},
        {"/srv/pf//", QStringLiteral("/srv/pf")},
        {"", QStringLiteral("/opt")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.variable.constData());
        // The empty row means that the variable is removed, not set to an empty text; the folder
        // then falls back to /opt.
        if (caso.variable.isEmpty())
            qunsetenv("ProgramFiles");
        else
            qputenv("ProgramFiles", caso.variable);
        // EXPECT lets the test go on after a mismatch, so the restore below still runs and later
        // tests in the process see the original variable.
        EXPECT_EQ(ArchivoBroker::CarpetaProgramFiles(), caso.carpeta);
    }
    if (antes.isNull())
        qunsetenv("ProgramFiles");
    else
        qputenv("ProgramFiles", antes);
}

TEST(ArchivoBroker, ConArchivosRealesElNombreNoDistingueMayusculas) {
    // dbpatch's test of existence: the file as the broker will find it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Kelvane")));
    // The name on disk is in lower case on purpose. The lookup asks for LinkBrokerSetup.ini, and
    // Rutas::BuscarArchivo has to find the file all the same.
    QFile f(dir.path() + QStringLiteral("/Kelvane/linkbrokersetup.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString ruta = ArchivoBroker::Buscar(
        QString(), dir.path(), [] { return QString(); },
        [](const QString& r) { return !Rutas::BuscarArchivo(r).isEmpty(); });
    // The result keeps the spelling that was asked for, not the one on disk, so whoever opens this
    // path has to ignore case as well.
    EXPECT_EQ(ruta, dir.path() + QStringLiteral("/Kelvane/LinkBrokerSetup.ini"));
}

TEST(ArchivoBroker, LaAyudaNombraElOrden) {
    const QString ayuda = ArchivoBroker::TextoAyuda();
    qsizetype desde = 0;
    for (const char* parte :
         {"--broker FILE", "$ProgramFiles/Kelvane/LinkBrokerSetup.ini",
          "/opt/Kelvane/LinkBrokerSetup.ini", "/etc/tariffload/LinkBrokerSetup.ini", "UBICACION"}) {
        // Each search starts where the previous part was found, so the parts must appear in this
        // order and not just somewhere in the text.
        const qsizetype en = ayuda.indexOf(QString::fromUtf8(parte), desde);
        EXPECT_GE(en, 0) << parte;
        // A missing part gives -1; qMax then keeps the earlier position, and the remaining parts
        // are still checked from there.
        desde = qMax(desde, en);
    }
}
