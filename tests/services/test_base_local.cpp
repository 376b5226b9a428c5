// Where the local structure database is opened: the program folder's db/, or a
// folder of state seeded from it on first use.
#include "services/BaseLocal.h"
#include "services/BaseSqlite.h"

#include "support/ImpresionQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no se puede leer)");
}

void Escribir(const QString& ruta, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A program folder with its installed copy, and a folder of state beside it.
struct Carpetas {
    Carpetas() { Escribir(Instalada(), "instalada"); }
    QString Programa() const { return dir.path() + QStringLiteral("/opt/tariffload"); }
    QString Instalada() const { return Programa() + QStringLiteral("/db/estruc_files.mdb"); }
    QString Estado() const { return dir.path() + QStringLiteral("/var/lib/tariffload"); }
    QString Propia() const { return Estado() + QStringLiteral("/estruc_files.mdb"); }
    QTemporaryDir dir;
};

// Whether this process holds a file of the folder open (named or not), asked
// until it does or 10 s have passed.
bool CopiaAbierta(const QString& carpeta) {
    for (int i = 0; i < 2000; ++i) {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System)) {
            char destino[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), destino,
                                         sizeof destino);
            if (n > 0 && QFile::decodeName(QByteArray(destino, int(n)))
                             .startsWith(carpeta + QLatin1Char('/')))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

TEST(BaseLocal, SinCarpetaDeEstadoLaDeLaCarpetaDelPrograma) {
    Carpetas c;
    ASSERT_TRUE(QDir().mkpath(c.Estado()));
    EXPECT_EQ(BaseLocal::Ruta(c.Programa(), QString()), c.Instalada());
    EXPECT_FALSE(QFile::exists(c.Propia()));
    // The build of the tests is one for an installation folder.
    EXPECT_EQ(BaseLocal::Ruta(c.Programa()), c.Instalada());
}

TEST(BaseLocal, LaPrimeraVezSeCopiaEnLaCarpetaDeEstado) {
    Carpetas c;
    ASSERT_TRUE(QDir().mkpath(c.Estado()));
    EXPECT_EQ(BaseLocal::Ruta(c.Programa(), c.Estado()), c.Propia());
    EXPECT_EQ(Leer(c.Propia()), QByteArray("instalada"));
    // Its group writes it too, whatever the creator's umask.
    EXPECT_TRUE(QFile::permissions(c.Propia()).testFlag(QFileDevice::WriteGroup));
    // Nothing else is left in the folder (no temporary copy).
    EXPECT_EQ(QDir(c.Estado()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("estruc_files.mdb")});

    // From then on the copy is what is opened, as it was written; the
    // installed one does not replace it.
    Escribir(c.Propia(), "escrita");
    Escribir(c.Instalada(), "actualizada por el paquete");
    EXPECT_EQ(BaseLocal::Ruta(c.Programa(), c.Estado()), c.Propia());
    EXPECT_EQ(Leer(c.Propia()), QByteArray("escrita"));
}

// The first copy while it is written (the installed copy given through a FIFO
// holds the copy in the middle): the folder of state shows no name of it, so
// a kill then leaves nothing; and a copy another run put in place meanwhile
// (and may have written since) is kept and opened, not replaced. The copy
// used to have a name throughout (a kill left it behind) and to be renamed
// over the other run's database.
TEST(BaseLocal, LaCopiaSinTerminarNoTieneNombreYNoReemplazaLaDeOtraCorrida) {
    for (bool otra : {false, true}) {
        SCOPED_TRACE(otra ? "otra corrida copia antes" : "sola");
        Carpetas c;
        ASSERT_TRUE(QDir().mkpath(c.Estado()));
        QFile::remove(c.Instalada());
        ASSERT_EQ(::mkfifo(QFile::encodeName(c.Instalada()).constData(), 0600), 0);
        QString abierta;
        std::thread copia([&] { abierta = BaseLocal::Ruta(c.Programa(), c.Estado()); });
        QFile escritor(c.Instalada());
        ASSERT_TRUE(escritor.open(QIODevice::WriteOnly));
        escritor.write("instalada");
        escritor.flush();
        // The copy is open for writing before the installed one is read.
        EXPECT_TRUE(CopiaAbierta(c.Estado()));
        EXPECT_EQ(QDir(c.Estado()).entryList(QDir::Files | QDir::Hidden), QStringList());
        if (otra)
            Escribir(c.Propia(), "de otra corrida");
        escritor.close();
        copia.join();
        EXPECT_EQ(abierta, c.Propia());
        EXPECT_EQ(Leer(c.Propia()), otra ? QByteArray("de otra corrida") : QByteArray("instalada"));
        EXPECT_EQ(QDir(c.Estado()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("estruc_files.mdb")});
    }
}

TEST(BaseLocal, SinPoderCopiarLaInstaladaQueSeLee) {
    const struct {
        const char* caso;
        std::function<void(const Carpetas&)> preparar;
    } casos[] = {
        {"sin la carpeta de estado", [](const Carpetas&) {}},
        {"un archivo en su lugar",
         [](const Carpetas& c) { Escribir(c.Estado(), "no es una carpeta"); }},
        {"sin la copia instalada",
         [](const Carpetas& c) {
             QDir().mkpath(c.Estado());
             QFile::remove(c.Instalada());
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        Carpetas c;
        caso.preparar(c);
        EXPECT_EQ(BaseLocal::Ruta(c.Programa(), c.Estado()), c.Instalada());
        EXPECT_FALSE(QFileInfo(c.Propia()).isFile());
    }
}

TEST(BaseLocal, UnaCarpetaDeEstadoAjenaNoSeToca) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes any folder";
    Carpetas c;
    ASSERT_TRUE(QDir().mkpath(c.Estado()));
    ASSERT_TRUE(QFile::setPermissions(c.Estado(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(BaseLocal::Ruta(c.Programa(), c.Estado()), c.Instalada());
    QFile::setPermissions(c.Estado(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QDir(c.Estado()).isEmpty());
}

// Another run writing the local database (a change file filling its work
// table) when the check comes: the check waits for it like any statement (the
// engine's busy timeout) instead of refusing at once. It used to hold its read
// of the first page while asking to write, which the engine refuses without
// waiting: of two operations started together the second ended with
// "database is locked", status 2, however short the first one's write was.
TEST(BaseLocal, LaComprobacionEsperaAOtraCorridaQueEscribe) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("estruc_files.mdb"));
    BaseSqlite::Opciones opciones;
    opciones.crear = true;
    opciones.diarioWal = false;
    auto otra = BaseSqlite::Abrir(ruta, opciones);
    otra->EjecutarTexto(QStringLiteral("CREATE TABLE sufidos (x); PRAGMA user_version = 7"));
    otra->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO sufidos VALUES (1)"));
    std::thread termina([&otra] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        otra->EjecutarTexto(QStringLiteral("COMMIT"));
    });
    EXPECT_EQ(BaseLocal::NoSePuedeEscribir(ruta), QString());
    termina.join();
    const auto version = otra->Consultar(QStringLiteral("PRAGMA user_version"));
    ASSERT_TRUE(version->Paso());
    EXPECT_EQ(version->Valor(0).toLongLong(), 7);
}

TEST(BaseLocal, LaAyudaDiceDondeEsta) {
    EXPECT_EQ(BaseLocal::TextoAyuda(),
              QStringLiteral("Base local de estructuras: db/estruc_files.mdb de la carpeta del "
                             "programa."));
}
