/*
 * Mounts small tmpfs file systems for tests, either on a test's folder or over the broker's system
 * folder. MontajeTmpfs runs the mount and umount programs and remembers whether mounting worked,
 * which decides whether the later steps do anything. OcultarCarpetaDelSistema uses system calls
 * instead, since the new namespace must belong to the calling thread.
 */
#include "support/Montaje.h"

#include "services/ArchivoBroker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

MontajeTmpfs::MontajeTmpfs(QString carpeta, qint64 kib) : m_carpeta(std::move(carpeta)) {
    // Root is tested first, so an ordinary user's run does not even create the folder.
    if (geteuid() != 0 || !QDir().mkpath(m_carpeta))
        return;
    QProcess mount;
    mount.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=%1k").arg(kib), QStringLiteral("tmpfs"), m_carpeta});
    m_montado = mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit &&
                mount.exitCode() == 0;
}

MontajeTmpfs::~MontajeTmpfs() {
    // The lazy option detaches the mount even while a file in it is still open.
    if (m_montado)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_carpeta});
}

bool MontajeTmpfs::SoloLectura() {
    return m_montado &&
           QProcess::execute(QStringLiteral("mount"),
                             {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_carpeta}) == 0;
}

bool OcultarCarpetaDelSistema(QString& porQue) {
    const QByteArray carpeta = QFile::encodeName(ArchivoBroker::kCarpetaSistema);
    if (!QFileInfo::exists(ArchivoBroker::kCarpetaSistema))
        return true;
    // Reads errno, so it has to be called straight after the system call that failed.
    const auto fallo = [&porQue, &carpeta](const char* paso) {
        porQue = QStringLiteral("%1 existe en esta máquina y no se puede ocultar (%2: %3)")
                     .arg(QString::fromLocal8Bit(carpeta), QLatin1String(paso),
                          QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    // The mounts below stay in this namespace: the machine's are not touched.
    if (::unshare(CLONE_NEWNS) != 0)
        return fallo("unshare");
    // A new namespace keeps the propagation of the mounts it copies. Where those are shared, the
    // tmpfs below would also appear on the machine, so this step must come first.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fallo("mount --make-rprivate /");
    if (::mount("tmpfs", carpeta.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        return fallo("mount tmpfs");
    return true;
}
