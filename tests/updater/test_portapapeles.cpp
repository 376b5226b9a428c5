// The failed batch on the X11 clipboard while the failure message is open: the
// installed dbpatch in its window on a private Xvfb server, read with xclip.
#include "ProgramaInstalado.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Starts a private X server, runs dbpatch on it with a script whose second batch fails, and polls
// the window tree until the message appears. Only then is the clipboard read, because on X11 the
// program that owns the selection serves its contents and must still be running. Both helper tools
// are run through Salida, with the same environment as dbpatch, so all of them talk to the same
// display.
QByteArray Salida(const QString& programa, const QStringList& argumentos,
                  const QProcessEnvironment& entorno) {
    QProcess proceso;
    proceso.setProcessEnvironment(entorno);
    proceso.start(programa, argumentos);
    // A tool that hangs is killed after ten seconds, and the caller gets whatever it had written
    // by then.
    if (!proceso.waitForFinished(10000))
        proceso.kill();
    proceso.waitForFinished();
    return proceso.readAllStandardOutput();
}

// An X server of its own: -displayfd lets it pick a free display, so parallel
// runs do not collide.
class ServidorX {
public:
    // Waits up to 30 seconds for Xvfb to write its display number on standard output, descriptor
    // 1. On a timeout or an early exit Display() stays empty, which the caller has to check.
    explicit ServidorX(const QString& xvfb) {
        m_proceso.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1024x768x24")});
        QByteArray numero;
        const QDeadlineTimer limite(30000);
        while (!numero.contains('\n') && m_proceso.state() != QProcess::NotRunning &&
               !limite.hasExpired()) {
            m_proceso.waitForReadyRead(500);
            numero += m_proceso.readAllStandardOutput();
        }
        // The number counts only once its line end has arrived, since a read may stop halfway: "9"
        // could be the start of "99". A full line "99" gives ":99".
        if (numero.contains('\n'))
            m_display = QLatin1Char(':') + QString::fromLatin1(numero.trimmed());
    }
    ~ServidorX() {
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(10000))
            m_proceso.kill();
    }
    QString Display() const { return m_display; }

private:
    QProcess m_proceso;
    QString m_display;
};

} // namespace

TEST(Portapapeles, ElLoteFallidoEstaEnElPortapapelesMientrasElMensajeEstaAbierto) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb no está instalado";
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    ASSERT_FALSE(xclip.isEmpty() || xwininfo.isEmpty()) << "faltan xclip o xwininfo";
    ServidorX servidor(xvfb);
    ASSERT_FALSE(servidor.Display().isEmpty()) << "Xvfb no dio un display";

    ProgramaInstalado p;
    // The bytes F1 and FA are ñ and ú in a single-byte encoding and are not valid UTF-8 here. The
    // literal is split after \xf1 because the "a" that follows would otherwise be read as another
    // hex digit.
    p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1) +
                                                           "INSERT INTO NoExiste VALUES ('\xf1"
                                                           "and\xfa');\r\nGO\r\n");
    QProcessEnvironment entorno = p.Entorno();
    entorno.insert(QStringLiteral("DISPLAY"), servidor.Display());
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Settings are looked up under the test's own folder, so those of the user running the test
    // have no effect.
    entorno.insert(QStringLiteral("XDG_CONFIG_HOME"), p.carpeta.Ruta(QStringLiteral("config")));
    entorno.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    entorno.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess dbpatch;
    dbpatch.setProcessEnvironment(entorno);
    dbpatch.start(p.Dbpatch(), QStringList());
    ASSERT_TRUE(dbpatch.waitForStarted());

    // The run starts two seconds after the window; then the message opens.
    bool abierto = false;
    const QDeadlineTimer limite(60000);
    // Stops early if dbpatch ends by itself, so a crash is reported at once with its error output
    // instead of after a minute.
    while (!abierto && dbpatch.state() == QProcess::Running && !limite.hasExpired()) {
        const QString ventanas = QString::fromUtf8(
            Salida(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")}, entorno));
        abierto = ventanas.contains(QStringLiteral("\"¡Atencion!\""));
        if (!abierto)
            QThread::msleep(100);
    }
    ASSERT_TRUE(abierto) << dbpatch.readAllStandardError().toStdString();

    const QByteArray portapapeles =
        Salida(xclip,
               {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                QStringLiteral("-t"), QStringLiteral("UTF8_STRING")},
               entorno);
    // The text arrives as proper UTF-8, and it begins with the line end that followed the previous
    // GO, which belongs to this batch.
    EXPECT_EQ(QString::fromUtf8(portapapeles),
              QStringLiteral("\r\nINSERT INTO NoExiste VALUES ('ñandú');\r\n"));
    // Still open: the program ends only when the message is closed.
    EXPECT_EQ(dbpatch.state(), QProcess::Running);

    // Nobody is there to close the message, so the process is killed; its exit status is not
    // checked.
    dbpatch.kill();
    dbpatch.waitForFinished();
}
