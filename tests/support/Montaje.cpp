#include "support/Montaje.h"

#include <QDir>
#include <QProcess>

#include <unistd.h>

MontajeTmpfs::MontajeTmpfs(QString carpeta, qint64 kib) : m_carpeta(std::move(carpeta)) {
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
    if (m_montado)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_carpeta});
}

bool MontajeTmpfs::SoloLectura() {
    return m_montado &&
           QProcess::execute(QStringLiteral("mount"),
                             {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_carpeta}) == 0;
}
