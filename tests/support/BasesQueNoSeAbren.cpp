/*
 * Builds a table of ways in which a main database can fail to open. Each row pairs the expected
 * exit status and a piece of the expected report with a function that stages the failure in a test
 * folder and points the broker's file at it. Building the table touches no disk; the staging
 * happens when a test calls the row's function. The handle it gives back has to outlive the run
 * under test, because dropping it can release a lock or give permissions back.
 */
#include "support/BasesQueNoSeAbren.h"

#include "support/CarpetaPrueba.h"
#include "support/Montaje.h"

#include "services/BaseSqlite.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The zero is never read. A non-null pointer says the case is staged with nothing to hold, where
// null would say it could not be staged.
std::shared_ptr<void> Nada() {
    return std::make_shared<int>(0);
}

// A copy of ncm.db in a folder of its own that nobody may write, root included
// (a read-only tmpfs); without root the permissions do it.
std::shared_ptr<void> SoloLectura(CarpetaPrueba& c) {
    const QString carpeta = c.Kelvane() + QStringLiteral("/solo-lectura");
    const QString copia = carpeta + QStringLiteral("/ncm.db");
    auto montaje = std::make_shared<MontajeTmpfs>(carpeta, 4096);
    // Root ignores permission bits, so without the mount the folder would stay writable and the
    // case would prove nothing.
    if (geteuid() == 0 && !montaje->Montado())
        return nullptr;
    // Copied after the mount, since mounting over the folder would hide a file placed there
    // earlier. QFile::copy does not overwrite, so a copy left by an earlier call also ends in
    // null.
    if (!QDir().mkpath(carpeta) || !QFile::copy(c.Kelvane() + QStringLiteral("/ncm.db"), copia))
        return nullptr;
    if (montaje->Montado()) {
        if (!montaje->SoloLectura())
            return nullptr;
    } else {
        QFile::setPermissions(copia, QFileDevice::ReadOwner);
        // The folder loses its write bit too, because SQLite creates its journal files beside the
        // database. The execute bit stays so that the path can still be walked.
        QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    c.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("solo-lectura/ncm.db"));
    // The deleter frees nothing itself: its captured montaje keeps the mount alive as long as the
    // handle. It gives the write bits back so that the temporary folder can be removed.
    return std::shared_ptr<void>(montaje.get(), [montaje, carpeta, copia](void*) {
        QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
}

} // namespace

QVector<BaseQueNoSeAbre> BasesQueNoSeAbren() {
    return {
        {"falta el archivo", 3, QStringLiteral("No existe la base de datos de la entidad NCM"),
         [](CarpetaPrueba& c) {
             c.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("otra.db"));
             return Nada();
         }},
        {"falta su carpeta", 3, QStringLiteral("No existe la base de datos de la entidad NCM"),
         [](CarpetaPrueba& c) {
             c.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("no-esta/ncm.db"));
             return Nada();
         }},
        {"no es una base de datos", 1, QStringLiteral("texto.db: file is not a database"),
         [](CarpetaPrueba& c) {
             QFile f(c.Kelvane() + QStringLiteral("/texto.db"));
             // The file needs some content, as SQLite takes an empty one for a new database. The
             // five bytes may wait in QFile's buffer until f is destroyed on return, which is
             // still before the run.
             if (!f.open(QIODevice::WriteOnly) || f.write("hola\n") != 5)
                 return std::shared_ptr<void>();
             c.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("texto.db"));
             return Nada();
         }},
        // Not missing: a retry would meet them again. They used to be said
        // missing, status 3, and retried.
        {"una carpeta en su lugar", 1,
         QStringLiteral("La base de datos de la entidad NCM no se puede abrir: "),
         [](CarpetaPrueba& c) {
             if (!QDir().mkpath(c.Kelvane() + QStringLiteral("/carpeta.db")))
                 return std::shared_ptr<void>();
             c.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("carpeta.db"));
             return Nada();
         }},
        {"una tubería con nombre en su lugar", 1,
         QStringLiteral("/tuberia.db es una tubería con nombre (FIFO), no un archivo"),
         [](CarpetaPrueba& c) {
             if (::mkfifo(QFile::encodeName(c.Kelvane() + QStringLiteral("/tuberia.db")), 0600) !=
                 0)
                 return std::shared_ptr<void>();
             c.EscribirBroker(QStringLiteral("SQLITE"), QStringLiteral("tuberia.db"));
             return Nada();
         }},
        {"de solo lectura", 1, QStringLiteral("No se puede abrir la base de datos"), SoloLectura},
        // Its journal back to a rollback one, so that this run's switch to WAL
        // needs the lock the other writer holds.
        {"otro escritor con BEGIN IMMEDIATE", 3, QStringLiteral("ncm.db: database is locked"),
         [](CarpetaPrueba& c) -> std::shared_ptr<void> {
             std::shared_ptr<BaseSqlite> otro =
                 BaseSqlite::Abrir(c.Kelvane() + QStringLiteral("/ncm.db"));
             // Must come before BEGIN, as SQLite does not leave WAL mode inside a transaction.
             otro->EjecutarTexto(QStringLiteral("PRAGMA journal_mode=DELETE"));
             otro->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
             c.EscribirBroker();
             // The open connection is itself the handle, so the write lock lasts until the test
             // drops it.
             return otro;
         }},
    };
}
