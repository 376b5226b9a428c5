// Where the local structure database is opened: the program folder's db/, or a
// folder of state seeded from it on first use.
#include "services/BaseLocal.h"

#include "support/ImpresionQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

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

TEST(BaseLocal, LaAyudaDiceDondeEsta) {
    EXPECT_EQ(BaseLocal::TextoAyuda(),
              QStringLiteral("Base local de estructuras: db/estruc_files.mdb de la carpeta del "
                             "programa."));
}
