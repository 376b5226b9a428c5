#include "services/ClassFile.h"

#include "services/ArchivoSalida.h"
#include "services/Texto.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray kSaltoLinea = QByteArrayLiteral("\r\n");

// The lines of the file, each with its own line end as it was.
QByteArrayList Lineas(const QByteArray& contenido) {
    QByteArrayList lineas;
    qsizetype i = 0;
    while (i < contenido.size()) {
        const qsizetype fin = contenido.indexOf('\n', i);
        if (fin < 0) {
            lineas << contenido.mid(i);
            break;
        }
        lineas << contenido.mid(i, fin - i + 1);
        i = fin + 1;
    }
    return lineas;
}

QString Cuerpo(const QByteArray& linea) {
    QByteArray b = linea;
    if (b.endsWith('\n'))
        b.chop(1);
    if (b.endsWith('\r'))
        b.chop(1);
    return Texto::DesdeAnsi(b).trimmed();
}

// The name of a section header line; nothing for any other line.
std::optional<QString> Seccion(const QString& cuerpo) {
    if (!cuerpo.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const int cierre = cuerpo.indexOf(QLatin1Char(']'));
    return (cierre < 0 ? cuerpo.mid(1) : cuerpo.mid(1, cierre - 1)).trimmed();
}

// The key of a key line; nothing for comments and lines without "=".
std::optional<QString> Clave(const QString& cuerpo) {
    const int igual = cuerpo.indexOf(QLatin1Char('='));
    if (cuerpo.startsWith(QLatin1Char(';')) || igual < 0)
        return std::nullopt;
    return cuerpo.left(igual).trimmed();
}

void TerminarLinea(QByteArray& linea) {
    if (!linea.endsWith('\n'))
        linea += kSaltoLinea;
}

// Two runs that write the same file at once would each put back the other's
// earlier content, losing its keys: the folder is held while the file is read,
// changed and replaced (a writer holds it for milliseconds). Held only by
// writers of this module; a file system without locks on folders gives none,
// as before. A holder that does not let go (a run stopped with Ctrl-Z, a hung
// disk) is waited for a bounded time, as the main database's lock is, so that
// a scheduled run ends with a message instead of hanging.
class CarpetaRetenida {
public:
    CarpetaRetenida(const QString& archivo, const std::function<bool()>& seguir) {
        m_carpeta = QFileInfo(archivo).absolutePath();
        m_fd = ::open(QFile::encodeName(m_carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        int libre;
        while ((libre = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (libre != 0 && errno == EWOULDBLOCK)
            Esperar(seguir);
        // Any other failure: no locks here, written as before.
    }
    ~CarpetaRetenida() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CarpetaRetenida(const CarpetaRetenida&) = delete;
    CarpetaRetenida& operator=(const CarpetaRetenida&) = delete;

    // Why the folder could not be held; empty when it is (or has no locks).
    const QString& Problema() const { return m_problema; }

private:
    // The lock is waited for by a thread blocked in the kernel, which takes it
    // the moment it is let go. Trying again at intervals would almost never
    // find free a folder that another writer takes again at once (a run
    // writing many records), and would give up on a writer that is not stuck.
    // A wait given up leaves the descriptor to that thread: it lets the lock
    // go as soon as it gets it.
    struct Espera {
        std::mutex m;
        std::condition_variable cambio;
        bool terminada = false;
        bool abandonada = false;
    };
    void Esperar(const std::function<bool()>& seguir) {
        const auto espera = std::make_shared<Espera>();
        {
            // Ctrl-C and SIGTERM stay for the program's own thread, as before.
            sigset_t senales;
            sigset_t antes;
            sigemptyset(&senales);
            sigaddset(&senales, SIGINT);
            sigaddset(&senales, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &senales, &antes);
            const auto mascara =
                qScopeGuard([&antes] { pthread_sigmask(SIG_SETMASK, &antes, nullptr); });
            std::thread([espera, fd = m_fd] {
                while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
                }
                const std::lock_guard<std::mutex> cerrojo(espera->m);
                if (espera->abandonada) {
                    ::close(fd);
                    return;
                }
                espera->terminada = true;
                espera->cambio.notify_all();
            }).detach();
        }
        QElapsedTimer reloj;
        reloj.start();
        std::unique_lock<std::mutex> cerrojo(espera->m);
        // Leaving without the lock (the limit, the screen's answer, an error
        // from the screen) hands the descriptor over to the thread.
        const auto alSalir = qScopeGuard([&] {
            if (!cerrojo.owns_lock())
                cerrojo.lock();
            if (!espera->terminada) {
                espera->abandonada = true;
                m_fd = -1;
            }
        });
        while (!espera->cambio.wait_for(cerrojo, std::chrono::milliseconds(10),
                                        [&] { return espera->terminada; })) {
            // The screen's answer may take its time: the thread is not kept
            // from saying it got the lock meanwhile.
            cerrojo.unlock();
            QString problema;
            if (seguir && !seguir())
                problema = QStringLiteral("se dejó de esperar a otro proceso que escribía en la "
                                          "carpeta %1")
                               .arg(m_carpeta);
            else if (reloj.elapsed() >= ArchivosINI::kEsperaCarpetaMs)
                problema = QStringLiteral("otro proceso retiene la carpeta %1 para escribir en "
                                          "ella desde hace más de %2 s")
                               .arg(m_carpeta)
                               .arg(ArchivosINI::kEsperaCarpetaMs / 1000);
            cerrojo.lock();
            if (!problema.isEmpty() && !espera->terminada) {
                m_problema = problema;
                return;
            }
        }
    }

    QString m_carpeta;
    QString m_problema;
    int m_fd = -1;
};

bool TieneSaltos(const QString& texto) {
    return texto.contains(QLatin1Char('\r')) || texto.contains(QLatin1Char('\n'));
}

// Puts the key's line into the lines of the file: in place of the key's own
// line in the section, after the section's last line that is not blank, or in
// a new section at the end.
void Poner(QByteArrayList& lineas, const QString& seccion, const QString& clave,
           const QString& valor) {
    const QString claveIni = clave.toUpper();
    const QByteArray nueva = Texto::HaciaAnsi(claveIni + QLatin1Char('=') + valor) + kSaltoLinea;
    const QString nombreSeccion = seccion.trimmed();

    int encabezado = -1;
    for (int i = 0; i < lineas.size() && encabezado < 0; ++i) {
        const auto nombre = Seccion(Cuerpo(lineas.at(i)));
        if (nombre && nombre->compare(nombreSeccion, Qt::CaseInsensitive) == 0)
            encabezado = i;
    }
    if (encabezado < 0) {
        if (!lineas.isEmpty())
            TerminarLinea(lineas.last());
        lineas << Texto::HaciaAnsi(QLatin1Char('[') + seccion + QLatin1Char(']')) + kSaltoLinea
               << nueva;
    } else {
        int ultima = encabezado; // the section's last line that is not blank
        int existente = -1;
        for (int i = encabezado + 1; i < lineas.size(); ++i) {
            const QString cuerpo = Cuerpo(lineas.at(i));
            if (Seccion(cuerpo))
                break;
            if (!cuerpo.isEmpty())
                ultima = i;
            const auto nombre = Clave(cuerpo);
            if (nombre && nombre->compare(claveIni, Qt::CaseInsensitive) == 0) {
                existente = i;
                break;
            }
        }
        if (existente >= 0) {
            lineas[existente] = nueva;
        } else {
            TerminarLinea(lineas[ultima]);
            lineas.insert(ultima + 1, nueva);
        }
    }
}

} // namespace

namespace ArchivosINI {

void EscribirINI(const QString& seccion, const QString& clave, const QString& valor,
                 const QString& archivo) {
    // Every failure is silent here: the callers that must know ask EscribirClaves.
    (void)EscribirClaves(archivo, {{seccion, clave, valor}});
}

QString EscribirClaves(const QString& archivo, const QVector<Entrada>& entradas,
                       const std::function<bool()>& seguirEsperando) {
    if (archivo.isEmpty())
        return QStringLiteral("no se indicó el archivo");
    // A line break inside a name or a value would write other lines than the
    // one key: such a write is refused.
    for (const Entrada& e : entradas)
        if (TieneSaltos(e.seccion) || TieneSaltos(e.clave) || TieneSaltos(e.valor))
            return QStringLiteral("la clave %1 lleva un salto de línea").arg(e.clave);
    const CarpetaRetenida retenida(archivo, seguirEsperando);
    if (!retenida.Problema().isEmpty())
        return retenida.Problema();
    QByteArray contenido;
    if (QFileInfo::exists(archivo)) {
        QFile leido(archivo);
        if (!leido.open(QIODevice::ReadOnly))
            return leido.errorString();
        contenido = leido.readAll();
    }
    QByteArrayList lineas = Lineas(contenido);
    for (const Entrada& e : entradas)
        Poner(lineas, e.seccion, e.clave, e.valor);
    // One replacement of the file for all the keys: a record is never half
    // written, whatever ends the run.
    ArchivoSalida salida(archivo);
    if (!salida.Abrir())
        return salida.Error();
    for (const QByteArray& linea : lineas)
        if (!salida.Escribir(linea))
            return salida.Error();
    if (!salida.Confirmar())
        return salida.Error();
    return QString();
}

} // namespace ArchivosINI
