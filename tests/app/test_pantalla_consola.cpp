// The console screen on a terminal: the live line is redrawn in place, so it
// must never wrap, whatever the captions hold.
#include "services/PantallaConsola.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal of a given width: the screen writes to its slave side and
// the test reads what reached the master side.
struct Terminal {
    int maestro = -1;
    std::FILE* esclavo = nullptr;

    explicit Terminal(unsigned short columnas) {
        maestro = posix_openpt(O_RDWR | O_NOCTTY);
        if (maestro < 0 || grantpt(maestro) != 0 || unlockpt(maestro) != 0)
            return;
        const int fd = open(ptsname(maestro), O_RDWR | O_NOCTTY);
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
        esclavo = fdopen(fd, "w");
    }
    ~Terminal() {
        if (esclavo)
            std::fclose(esclavo);
        if (maestro >= 0)
            close(maestro);
    }
    // Everything up to the sentinel written after the screen: the terminal
    // hands the bytes over asynchronously, so wait for them (a generous limit
    // against a hang, not a measure of speed).
    QByteArray LeerHasta(const QByteArray& centinela) const {
        QByteArray todo;
        char trozo[4096];
        while (!todo.endsWith(centinela)) {
            pollfd espera{maestro, POLLIN, 0};
            if (poll(&espera, 1, 10000) <= 0)
                break;
            const ssize_t n = read(maestro, trozo, sizeof trozo);
            if (n <= 0)
                break;
            todo.append(trozo, int(n));
        }
        return todo;
    }
};

} // namespace

TEST(PantallaConsola, LaLineaVivaNoPasaDelAnchoDelTerminal) {
    const QString paso = QStringLiteral("[SUFIJOS] Actualizando Sufijos en Base de datos...");
    const QString detalle = QStringLiteral("[SUFIJOS] Borrando Indices y tablas...");
    const struct {
        unsigned short columnas;
        bool entera; // the whole line fits
    } casos[] = {{40, false}, {80, false}, {200, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.columnas);
        Terminal terminal(caso.columnas);
        ASSERT_NE(terminal.esclavo, nullptr);
        {
            PantallaConsola pantalla(QStringLiteral("tariffload"), terminal.esclavo,
                                     terminal.esclavo);
            pantalla.Progreso(60);
            pantalla.Mensaje1(paso);
            pantalla.Mensaje2(detalle);
        }
        std::fputs("FIN\n", terminal.esclavo);
        std::fflush(terminal.esclavo);
        const QByteArray salida = terminal.LeerHasta("FIN\n");
        ASSERT_TRUE(salida.endsWith("FIN\n")) << salida.data();
        // Every redraw starts at the line's beginning and clears what is left.
        for (QByteArray dibujo : salida.split('\r')) {
            dibujo.replace("\x1b[K", "").replace("\n", "").replace("FIN", "");
            EXPECT_LT(QString::fromUtf8(dibujo).size(), int(caso.columnas)) << dibujo.data();
        }
        EXPECT_TRUE(salida.contains("[############--------]  60%"));
        EXPECT_EQ(salida.contains((paso + QStringLiteral("  ") + detalle).toUtf8()), caso.entera);
    }
}
