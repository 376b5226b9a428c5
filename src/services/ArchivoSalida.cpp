#include "services/ArchivoSalida.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kParcial = QStringLiteral(".parcial-");
// Writes are gathered up to this size: the sorted file comes a line at a time.
constexpr qsizetype kBloque = 64 * 1024;

QByteArray Nativa(const QString& ruta) {
    return QFile::encodeName(ruta);
}

QString NombreTemporal(const QString& destino) {
    static const char kLetras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString sufijo;
    for (int i = 0; i < 6; ++i)
        sufijo += QLatin1Char(kLetras[QRandomGenerator::global()->bounded(36)]);
    return destino + kParcial + QString::number(getpid()) + QLatin1Char('-') + sufijo;
}

bool ProcesoVivo(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The rename is only lasting once the folder that holds it is on disk.
void SincronizarCarpeta(const QString& carpeta) {
    const int fd = ::open(Nativa(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ArchivoSalida::ArchivoSalida(QString ruta, Temporal temporal)
    : m_ruta(std::move(ruta)), m_modo(temporal) {}

ArchivoSalida::~ArchivoSalida() {
    Descartar();
}

bool ArchivoSalida::Fallar(int codigo) {
    m_error = codigo;
    return false;
}

QString ArchivoSalida::Error() const {
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

bool ArchivoSalida::PermisoDenegado() const {
    return m_error == EACCES || m_error == EPERM || m_error == EROFS;
}

qint64 ArchivoSalida::PidDeTemporal(const QString& nombre, const QString& nombreFinal) {
    if (!nombre.startsWith(nombreFinal + kParcial))
        return 0;
    static const QRegularExpression kResto(QStringLiteral("^([1-9][0-9]{0,9})-[a-z0-9]{6}$"));
    const auto m = kResto.match(QStringView(nombre).mid(nombreFinal.size() + kParcial.size()));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

void ArchivoSalida::LimpiarRestos(const QString& ruta) {
    const QFileInfo info(ruta);
    const QString final = info.fileName();
    QDir carpeta = info.absoluteDir();
    const QStringList candidatos =
        carpeta.entryList({final + kParcial + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& nombre : candidatos) {
        const qint64 pid = PidDeTemporal(nombre, final);
        if (pid > 0 && !ProcesoVivo(pid))
            carpeta.remove(nombre);
    }
}

bool ArchivoSalida::Abrir() {
    Descartar();
    m_error = 0;
    if (m_ruta.isEmpty())
        return Fallar(ENOENT);
    const QFileInfo info(m_ruta);
    // A link stays a link: the file it points to is replaced.
    m_destino =
        info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray destino = Nativa(m_destino);
    struct stat anterior {};
    const bool existe = ::stat(destino.constData(), &anterior) == 0;
    if (existe && S_ISDIR(anterior.st_mode))
        return Fallar(EISDIR);
    // A device or a pipe is not a file to put another in place of.
    if (existe && !S_ISREG(anterior.st_mode))
        return Fallar(EINVAL);
    // A file that may not be written is not replaced behind its back.
    if (existe && ::access(destino.constData(), W_OK) != 0)
        return Fallar(errno);
    const QString carpeta = QFileInfo(m_destino).absolutePath();
    LimpiarRestos(m_destino);

#ifdef O_TMPFILE
    if (m_modo == Temporal::SinNombreSiSePuede) {
        m_fd = ::open(Nativa(carpeta).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // A file system without unnamed files says so in one of these ways.
        if (m_fd < 0 && errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL)
            return Fallar(errno);
    }
#endif
    if (m_fd < 0 && !CrearConNombre())
        return false;
    // The new file keeps the permissions of the one it replaces.
    if (existe)
        ::fchmod(m_fd, anterior.st_mode & 07777);
    return true;
}

bool ArchivoSalida::CrearConNombre() {
    for (int intento = 0; intento < 100; ++intento) {
        const QString nombre = NombreTemporal(m_destino);
        m_fd = ::open(Nativa(nombre).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporal = nombre;
            return true;
        }
        if (errno != EEXIST)
            return Fallar(errno);
    }
    return Fallar(EEXIST);
}

bool ArchivoSalida::Vaciar() {
    const char* datos = m_pendiente.constData();
    qsizetype falta = m_pendiente.size();
    while (falta > 0) {
        const ssize_t n = ::write(m_fd, datos, size_t(falta));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_pendiente.clear();
            return Fallar(n < 0 ? errno : ENOSPC);
        }
        datos += n;
        falta -= n;
    }
    m_pendiente.clear();
    return true;
}

bool ArchivoSalida::Escribir(QByteArrayView bytes) {
    if (m_fd < 0)
        return Fallar(EBADF);
    if (m_error != 0)
        return false;
    m_pendiente.append(bytes);
    return m_pendiente.size() < kBloque || Vaciar();
}

// Links the unnamed file under the name nativo; false with errno set (EEXIST
// when the name is taken).
bool ArchivoSalida::Enlazar(const QByteArray& nativo) {
    const QByteArray propio = "/proc/self/fd/" + QByteArray::number(m_fd);
    int r = ::linkat(AT_FDCWD, propio.constData(), AT_FDCWD, nativo.constData(), AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
    // Without /proc the descriptor itself may be linked.
    if (r != 0 && errno == ENOENT)
        r = ::linkat(m_fd, "", AT_FDCWD, nativo.constData(), AT_EMPTY_PATH);
#endif
    return r == 0;
}

// Gives the unnamed file a name of its own in the folder, to be renamed.
bool ArchivoSalida::Nombrar() {
    for (int intento = 0; intento < 100; ++intento) {
        const QString nombre = NombreTemporal(m_destino);
        if (Enlazar(Nativa(nombre))) {
            m_temporal = nombre;
            return true;
        }
        if (errno != EEXIST)
            return Fallar(errno);
    }
    return Fallar(EEXIST);
}

bool ArchivoSalida::Confirmar() {
    return Poner(true);
}

bool ArchivoSalida::ConfirmarSinReemplazar() {
    return Poner(false);
}

bool ArchivoSalida::Poner(bool reemplazar) {
    if (m_fd < 0)
        return Fallar(EBADF);
    if (m_error != 0 || !Vaciar() || ::fsync(m_fd) != 0) {
        if (m_error == 0)
            m_error = errno;
        Descartar();
        return false;
    }
    const QByteArray destino = Nativa(m_destino);
    bool puesto = false;
    if (reemplazar) {
        if (m_temporal.isEmpty() && !Nombrar()) {
            Descartar();
            return false;
        }
        puesto = ::rename(Nativa(m_temporal).constData(), destino.constData()) == 0;
    } else {
        // A link never replaces: the name is the first writer's.
        puesto = m_temporal.isEmpty()
                     ? Enlazar(destino)
                     : ::link(Nativa(m_temporal).constData(), destino.constData()) == 0;
    }
    if (!puesto) {
        m_error = errno;
        Descartar();
        return false;
    }
    if (!reemplazar && !m_temporal.isEmpty())
        ::unlink(Nativa(m_temporal).constData());
    m_temporal.clear();
    const int cierre = ::close(m_fd);
    m_fd = -1;
    SincronizarCarpeta(QFileInfo(m_destino).absolutePath());
    // The data were synced before the rename: a late close error changes nothing.
    (void)cierre;
    return true;
}

void ArchivoSalida::Descartar() noexcept {
    m_pendiente.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporal.isEmpty()) {
        ::unlink(Nativa(m_temporal).constData());
        m_temporal.clear();
    }
}
