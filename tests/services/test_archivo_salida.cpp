// Files written all or nothing: whatever ends the writing, the final name holds
// the earlier file or the new complete one, and no temporary file stays.
#include "support/Montaje.h"

#include "services/ArchivoSalida.h"
#include "services/ErrorSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Temporal = ArchivoSalida::Temporal;

const QByteArray kAnterior = QByteArrayLiteral("anterior\r\n");

// More than one block of the writer's buffer, not a multiple of it.
QByteArray Nuevo() {
    QByteArray b;
    // Lines are added until the size reaches at least 204807 bytes. The numbering makes the
    // content the same on each call, which lets the tests call Nuevo() again as the expected
    // value, and a lost or swapped piece would show.
    for (int i = 0; b.size() < 200 * 1024 + 7; ++i)
        b += "linea " + QByteArray::number(i) + "\r\n";
    return b;
}

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    // The marker text tells a file that can't be opened from one that exists but is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<no existe>");
}

void Escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList Archivos(const QString& carpeta) {
    // Hidden and system entries are included so that a leftover temporary file shows up whatever
    // its name looks like. Sorting by name lets the tests compare whole lists.
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Writes the new content in pieces and ends as fin says.
enum class Fin { Confirmar, Destruir, Descartar, Excepcion };

void EscribirYTerminar(const QString& ruta, Temporal temporal, Fin fin) {
    const QByteArray nuevo = Nuevo();
    // The object is local, so its destructor runs however the function ends, by return or by
    // exception. Two of the endings below depend on that alone.
    ArchivoSalida salida(ruta, temporal);
    ASSERT_TRUE(salida.Abrir()) << salida.Error().toStdString();
    // Pieces of 1000 bytes don't line up with the total size: mid() returns a shorter last piece,
    // which must reach the file too.
    for (qsizetype i = 0; i < nuevo.size(); i += 1000)
        ASSERT_TRUE(salida.Escribir(nuevo.mid(i, 1000)));
    switch (fin) {
    case Fin::Confirmar:
        ASSERT_TRUE(salida.Confirmar()) << salida.Error().toStdString();
        break;
    case Fin::Descartar:
        salida.Descartar();
        break;
    case Fin::Excepcion:
        // Leaves with the file half way through its life; unwinding the stack destroys salida
        // without a Confirmar.
        throw FinPrograma{130};
    case Fin::Destruir:
        break;
    }
}

TEST(ArchivoSalida, ElNombreFinalTieneElAnteriorOElNuevoCompletoYNingunTemporal) {
    const struct {
        Fin fin;
        const char* nombre;
    } casos[] = {{Fin::Confirmar, "confirmado"},
                 {Fin::Destruir, "destruido sin confirmar"},
                 {Fin::Descartar, "descartado"},
                 {Fin::Excepcion, "una excepción en medio"}};
    // Two kinds of temporary, with and without an earlier file, times four endings give 16
    // combinations, each in a fresh folder.
    for (Temporal temporal : {Temporal::SinNombreSiSePuede, Temporal::ConNombre})
        for (bool habiaAnterior : {true, false})
            for (const auto& caso : casos) {
                SCOPED_TRACE(std::string(caso.nombre) +
                             (temporal == Temporal::ConNombre ? ", con nombre" : ", sin nombre") +
                             (habiaAnterior ? ", sobre un archivo anterior" : ", sin anterior"));
                QTemporaryDir dir;
                const QString ruta = dir.filePath(QStringLiteral("c19122026.snt"));
                if (habiaAnterior)
                    Escribir(ruta, kAnterior);
                try {
                    EscribirYTerminar(ruta, temporal, caso.fin);
                } catch (const FinPrograma&) {
                }
                // Confirmar is the one ending that changes the name's content. After the other
                // three the earlier file must be intact or, if there was none, the name must still
                // be absent.
                const QByteArray esperado = caso.fin == Fin::Confirmar ? Nuevo()
                                            : habiaAnterior            ? kAnterior
                                                                       : QByteArray("<no existe>");
                EXPECT_EQ(Leer(ruta), esperado);
                const QStringList quedan = caso.fin == Fin::Confirmar || habiaAnterior
                                               ? QStringList{QStringLiteral("c19122026.snt")}
                                               : QStringList{};
                // The complete listing is compared, so a temporary left under any name makes the
                // case fail.
                EXPECT_EQ(Archivos(dir.path()), quedan);
            }
}

// Without replacing: the new file goes in only where no file is; a file that
// another process put at the name meanwhile stays, and nothing else is left.
TEST(ArchivoSalida, SinReemplazarNoPisaUnArchivoPuestoMientrasTanto) {
    for (Temporal temporal : {Temporal::SinNombreSiSePuede, Temporal::ConNombre})
        for (bool otroEnMedio : {false, true}) {
            SCOPED_TRACE(
                std::string(temporal == Temporal::ConNombre ? "con nombre" : "sin nombre") +
                (otroEnMedio ? ", otro archivo puesto en medio" : ", nombre libre"));
            QTemporaryDir dir;
            const QString ruta = dir.filePath(QStringLiteral("estruc_files.mdb"));
            ArchivoSalida salida(ruta, temporal);
            ASSERT_TRUE(salida.Abrir());
            ASSERT_TRUE(salida.Escribir(Nuevo()));
            // The other file appears after Abrir and before the confirmation, so a check made when
            // opening can't have seen it. The name has to be tested at the moment the new file is
            // put in place.
            if (otroEnMedio)
                Escribir(ruta, kAnterior);
            EXPECT_EQ(salida.ConfirmarSinReemplazar(), !otroEnMedio);
            // An occupied name must give the system's own text for EEXIST; a free one must leave
            // the error empty.
            EXPECT_EQ(salida.Error(),
                      otroEnMedio ? QString::fromLocal8Bit(std::strerror(EEXIST)) : QString());
            EXPECT_EQ(Leer(ruta), otroEnMedio ? kAnterior : Nuevo());
            EXPECT_EQ(Archivos(dir.path()), QStringList{QStringLiteral("estruc_files.mdb")});
        }
}

TEST(ArchivoSalida, ElNuevoConservaLosPermisosDelAnteriorYUnEnlaceSigueSiendoEnlace) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString enlace = dir.filePath(QStringLiteral("vorsik_actual.ini"));
    Escribir(real, kAnterior);
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
    // replacement that didn't copy the mode would be noticed there.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, enlace));

    ArchivoSalida salida(enlace);
    ASSERT_TRUE(salida.Abrir());
    ASSERT_TRUE(salida.Escribir("nuevo"));
    ASSERT_TRUE(salida.Confirmar());

    // Replacing the name of the link itself would turn it into a regular file and leave real.ini
    // with the old content. The new file therefore has to take the place of the link's target.
    EXPECT_TRUE(QFileInfo(enlace).isSymLink());
    EXPECT_EQ(Leer(real), QByteArray("nuevo"));
    struct stat datos {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &datos), 0);
    // The mask 07777 drops the file type bits that st_mode also holds and leaves the permissions.
    EXPECT_EQ(datos.st_mode & 07777, 0640u);
}

TEST(ArchivoSalida, UnaCarpetaUnDispositivoOUnaCarpetaInexistenteComoDestinoNoSeAbren) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));
    // In order: a folder, a file in a folder that doesn't exist, an empty name and a device.
    for (const QString& ruta :
         {dir.filePath(QStringLiteral("carpeta")), dir.filePath(QStringLiteral("no/hay.txt")),
          QString(), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(ruta.toStdString());
        ArchivoSalida salida(ruta);
        EXPECT_FALSE(salida.Abrir());
        EXPECT_FALSE(salida.Error().isEmpty());
        // After a failed Abrir the later calls must answer false too, so a caller that checks just
        // the last result still learns of the failure.
        EXPECT_FALSE(salida.Escribir("x"));
        EXPECT_FALSE(salida.Confirmar());
    }
    // The listing takes in files and not folders, so the subfolder made above doesn't count.
    EXPECT_EQ(Archivos(dir.path()), QStringList());
}

TEST(ArchivoSalida, SoloSeReconocenLosTemporalesDeEsteArchivo) {
    // A temporary is the final name, then .parcial-, the writer's process id, a hyphen and six
    // lower-case letters or digits. PidDeTemporal returns that id, or 0 for a name that doesn't
    // fit exactly; a match matters because such files may be deleted.
    const QString final = QStringLiteral("17122025.txt");
    const struct {
        const char* nombre;
        qint64 pid;
    } casos[] = {
        {"17122025.txt.parcial-4242-a1b2c3", 4242}, {"17122025.txt.parcial-1-zzzzzz", 1},
        {"17122025.txt.parcial-4242-a1b2c", 0},   // five letters
        {"17122025.txt.parcial-4242-A1B2C3", 0},  // capitals: not ours
        {"17122025.txt.parcial-0042-a1b2c3", 0},  // no process id begins with 0
        {"17122025.txt.parcial--a1b2c3", 0},      // no process id
        {"17122025.txt.parcial-4242-a1b2c3x", 0}, // something after
        {"18122025.txt.parcial-4242-a1b2c3", 0},  // another file's
        {"x17122025.txt.parcial-4242-a1b2c3", 0},   {"17122025.txt", 0},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(ArchivoSalida::PidDeTemporal(QString::fromLatin1(caso.nombre), final), caso.pid)
            << caso.nombre;
}

// A process id that no longer runs: a child that has ended and been reaped.
pid_t PidTerminado() {
    const pid_t hijo = fork();
    // The child leaves with _exit so that it doesn't run the exit handlers or flush the output
    // buffers copied from the test process.
    if (hijo == 0)
        _exit(0);
    // Until it is reaped, an ended child remains as a zombie and its id still counts as existing.
    waitpid(hijo, nullptr, 0);
    return hijo;
}

TEST(ArchivoSalida, LosTemporalesDeProcesosTerminadosSeBorranAlEscribirElMismoArchivo) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("s19122026.snt"));
    const QString muerto = QString::number(PidTerminado());
    const QString vivo = QString::number(getpid());
    // Just the first of these may be deleted. The second belongs to a process that is running,
    // this one; the third belongs to another final name; the fourth has capitals in its suffix and
    // so isn't recognised.
    const QStringList restos = {
        QStringLiteral("s19122026.snt.parcial-%1-abc123").arg(muerto),
        QStringLiteral("s19122026.snt.parcial-%1-abc123").arg(vivo),
        QStringLiteral("c19122026.snt.parcial-%1-abc123").arg(muerto),
        QStringLiteral("s19122026.snt.parcial-%1-ABC123").arg(muerto),
    };
    for (const QString& nombre : restos)
        Escribir(dir.filePath(nombre), "resto");
    Escribir(ruta, kAnterior);

    ArchivoSalida salida(ruta);
    ASSERT_TRUE(salida.Abrir());
    // mid(1) drops the first leftover, the one that Abrir must have removed. The list is read
    // while salida is still open, so it also shows that the default mode adds no visible name to
    // the folder.
    QStringList esperados = restos.mid(1);
    esperados << QStringLiteral("s19122026.snt");
    esperados.sort();
    EXPECT_EQ(Archivos(dir.path()), esperados);
    salida.Descartar();
    // Opening and discarding cleans up old leftovers but must not touch the final file.
    EXPECT_EQ(Leer(ruta), kAnterior);
}

// A child writes part of the file and waits; SIGKILL ends it where no cleanup
// can run.
pid_t HijoEscribiendo(const QString& ruta, Temporal temporal) {
    // The pipe tells the parent when the data has been written, so the kill doesn't arrive before
    // there is a temporary file to leave behind.
    int tubo[2];
    if (pipe(tubo) != 0)
        return -1;
    const pid_t hijo = fork();
    if (hijo == 0) {
        close(tubo[0]);
        ArchivoSalida salida(ruta, temporal);
        // Two rounds make over 400 KB, so data has gone past the writer's buffer by the time the
        // child reports.
        const bool ok = salida.Abrir() && salida.Escribir(Nuevo()) && salida.Escribir(Nuevo());
        const char listo = ok ? '1' : '0';
        (void)!write(tubo[1], &listo, 1);
        // pause() returns after a handled signal, hence the loop. The child must not leave this
        // block: it would run salida's destructor and go on with the parent's tests.
        for (;;)
            pause();
    }
    // With the parent's copy of the write end closed, read() returns 0 if the child dies before
    // reporting; otherwise it would wait forever.
    close(tubo[1]);
    char listo = 0;
    const bool leido = read(tubo[0], &listo, 1) == 1;
    close(tubo[0]);
    // A child that failed to write is waiting in the loop above, so it has to be killed and reaped
    // before -1 is returned.
    if (!leido || listo != '1') {
        kill(hijo, SIGKILL);
        waitpid(hijo, nullptr, 0);
        return -1;
    }
    return hijo;
}

TEST(ArchivoSalida, UnProcesoMatadoNoDejaTemporalOElSiguienteLoBorra) {
    for (Temporal temporal : {Temporal::SinNombreSiSePuede, Temporal::ConNombre}) {
        const bool conNombre = temporal == Temporal::ConNombre;
        SCOPED_TRACE(conNombre ? "con nombre" : "sin nombre");
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("17122025.txt"));
        Escribir(ruta, kAnterior);
        const pid_t hijo = HijoEscribiendo(ruta, temporal);
        ASSERT_GT(hijo, 0);
        ASSERT_EQ(kill(hijo, SIGKILL), 0);
        // Reaping comes before the next writer opens the file: a zombie would still look like a
        // live owner, and its temporary would be kept.
        ASSERT_EQ(waitpid(hijo, nullptr, 0), hijo);

        EXPECT_EQ(Leer(ruta), kAnterior);
        // Unnamed, the file went with the process (ext4 and tmpfs have them).
        QStringList esperados = {QStringLiteral("17122025.txt")};
        // The child's id is known but the six characters after it aren't, so the expected name
        // stops at the hyphen.
        if (conNombre)
            esperados << QStringLiteral("17122025.txt.parcial-%1-").arg(hijo);
        QStringList hay = Archivos(dir.path());
        // The final name is a prefix of the temporary's and sorts first, which puts the temporary
        // at index 1. The size check avoids indexing past the end when it is missing; the
        // comparison below then fails normally.
        if (conNombre && hay.size() == 2)
            hay[1].chop(6);
        EXPECT_EQ(hay, esperados);

        // The next writer uses the default mode in both rounds, so it must also remove a leftover
        // made by the other mode.
        ArchivoSalida siguiente(ruta);
        ASSERT_TRUE(siguiente.Abrir());
        EXPECT_EQ(Archivos(dir.path()), QStringList{QStringLiteral("17122025.txt")});
    }
}

TEST(ArchivoSalida, UnDiscoLlenoDejaElArchivoAnteriorYNingunTemporal) {
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("lleno"));
    // Declared after dir and so destroyed before it, which means the mount object is gone by the
    // time the temporary folder is removed.
    MontajeTmpfs montaje(carpeta, 64);
    if (!montaje.Montado())
        GTEST_SKIP() << "hace falta montar un tmpfs (root con permiso de montar)";
    const QString ruta = carpeta + QStringLiteral("/c19122026.snt");
    Escribir(ruta, kAnterior);
    for (Temporal temporal : {Temporal::SinNombreSiSePuede, Temporal::ConNombre}) {
        ArchivoSalida salida(ruta, temporal);
        ASSERT_TRUE(salida.Abrir());
        bool escrito = true;
        // Ten rounds would write about 2 MB; the loop stops at the first write that reports the
        // full disk.
        for (int i = 0; i < 10 && escrito; ++i)
            escrito = salida.Escribir(Nuevo());
        // Because of buffering, the lack of space may appear in Escribir or not until Confirmar,
        // and either is accepted. Confirmar isn't called after a failed write.
        EXPECT_FALSE(escrito && salida.Confirmar());
        EXPECT_EQ(salida.Error(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        salida.Descartar();
        EXPECT_EQ(Leer(ruta), kAnterior);
        // Both modes use the same folder in turn, so something left by the first round would also
        // spoil the second.
        EXPECT_EQ(Archivos(carpeta), QStringList{QStringLiteral("c19122026.snt")});
    }
}

TEST(ArchivoSalida, UnaCarpetaDeSoloLecturaNoSeAbreYElAnteriorQueda) {
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("solo"));
    MontajeTmpfs montaje(carpeta, 64);
    if (!montaje.Montado())
        GTEST_SKIP() << "hace falta montar un tmpfs (root con permiso de montar)";
    const QString ruta = carpeta + QStringLiteral("/17122025.txt");
    Escribir(ruta, kAnterior);
    // The earlier file has to be written before this point, since nothing can be created
    // afterwards. A read-only mount stops root as well, which removing the folder's write
    // permission wouldn't do.
    ASSERT_TRUE(montaje.SoloLectura());
    for (Temporal temporal : {Temporal::SinNombreSiSePuede, Temporal::ConNombre}) {
        ArchivoSalida salida(ruta, temporal);
        EXPECT_FALSE(salida.Abrir());
        // A read-only file system reports an error code of its own, EROFS, different from the
        // usual denied access, and PermisoDenegado has to cover it.
        EXPECT_TRUE(salida.PermisoDenegado()) << salida.Error().toStdString();
        EXPECT_EQ(Leer(ruta), kAnterior);
    }
    EXPECT_EQ(Archivos(carpeta), QStringList{QStringLiteral("17122025.txt")});
}

} // namespace
