/*
 * Opens a pseudo-terminal and collects the bytes a console screen writes to it. The constructor
 * sets up both ends, and Escrito runs a screen on the slave, adds a sentinel and has LeerHasta
 * read the master up to it.
 */
#include "support/TerminalPrueba.h"

#include "services/PantallaConsola.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

Terminal::Terminal(unsigned short columnas) {
    m_maestro = posix_openpt(O_RDWR | O_NOCTTY);
    // Every failure here leaves m_esclavo null, which Escrito reports as a test failure.
    if (m_maestro < 0 || grantpt(m_maestro) != 0 || unlockpt(m_maestro) != 0)
        return;
    const int fd = open(ptsname(m_maestro), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return;
    termios modo{};
    tcgetattr(fd, &modo);
    cfmakeraw(&modo); // no CR LF translation
    tcsetattr(fd, TCSANOW, &modo);
    winsize tamano{};
    tamano.ws_col = columnas;
    tamano.ws_row = 24;
    ioctl(fd, TIOCSWINSZ, &tamano);
    m_esclavo = fdopen(fd, "w");
}

Terminal::~Terminal() {
    if (m_esclavo)
        std::fclose(m_esclavo);
    if (m_maestro >= 0)
        close(m_maestro);
}

QByteArray Terminal::LeerHasta(const QByteArray& centinela) const {
    QByteArray todo;
    char trozo[4096];
    while (!todo.endsWith(centinela)) {
        pollfd espera{m_maestro, POLLIN, 0};
        // The ten seconds start again with each chunk. On a timeout or a read error, the bytes
        // received so far are returned without the sentinel.
        if (poll(&espera, 1, 10000) <= 0)
            break;
        const ssize_t n = read(m_maestro, trozo, sizeof trozo);
        if (n <= 0)
            break;
        todo.append(trozo, int(n));
    }
    return todo;
}

QByteArray Terminal::Escrito(const std::function<void(PantallaConsola&)>& uso,
                             const QString& programa) const {
    if (!m_esclavo) {
        ADD_FAILURE() << "no pseudo-terminal";
        return QByteArray();
    }
    {
        // The inner block destroys the screen before the sentinel is written, so whatever its
        // destructor prints comes first. The returned bytes include the sentinel.
        PantallaConsola pantalla(programa, m_esclavo, m_esclavo);
        uso(pantalla);
    }
    std::fputs("FIN\n", m_esclavo);
    std::fflush(m_esclavo);
    return LeerHasta("FIN\n");
}
