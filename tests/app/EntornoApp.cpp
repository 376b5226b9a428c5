/*
 * Gives window-layer tests a Qt application, private settings and helpers that stand in for the
 * operator. A global test environment creates the application before the tests and destroys it
 * after them. The helpers reset a recorded program end, write a setting, or start a child program
 * and signal it. The dialog answerer polls with a timer because a modal dialog holds its caller in
 * a nested event loop, where timers still fire.
 */
#include "EntornoApp.h"

#include "services/PantallaEventos.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>

namespace {

class EntornoApp : public testing::Environment {
public:
    void SetUp() override {
        m_configuracion = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_configuracion->path().toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override {
        // The application goes first, while its settings folder still exists.
        m_app.reset();
        m_configuracion.reset();
    }

private:
    // QApplication keeps references to argc and argv, so they are members declared before m_app
    // and outlive it.
    int m_argc = 1;
    char m_nombre[16] = "pruebas_app";
    char* m_argv[2] = {m_nombre, nullptr};
    std::unique_ptr<QTemporaryDir> m_configuracion;
    std::unique_ptr<QApplication> m_app;
};

// GoogleTest takes ownership of the environment and deletes it; registering during static
// initialization puts it in place before the tests run.
[[maybe_unused]] testing::Environment* const g_entorno =
    testing::AddGlobalTestEnvironment(new EntornoApp);

} // namespace

void OlvidarFin() {
    Eventos::OlvidarTerminacion();
    // QCoreApplication::exec clears a pending exit when it returns.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    // Returns once the timer set above fires; without that timer the loop would have nothing to
    // end it.
    QCoreApplication::exec();
}

QString InformeNoControlado(long numero, const QString& descripcion) {
    // The description is inserted last, so a %1 inside it stays as written.
    return QStringLiteral("Se ha producido el error '%1' en tiempo de ejecución:\n\n%2")
        .arg(numero)
        .arg(descripcion);
}

void EscribirUbicacion(const QVariant& valor) {
    QSettings ajustes(QStringLiteral("VORSIK"));
    if (valor.isValid())
        ajustes.setValue(QStringLiteral("DEFAULT/UBICACION"), valor);
    else
        ajustes.remove(QStringLiteral("DEFAULT/UBICACION"));
    ajustes.sync();
}

RespuestaDialogos::RespuestaDialogos() {
    m_sondeo.setInterval(5);
    QObject::connect(&m_sondeo, &QTimer::timeout, this, [this] { Revisar(); });
    m_sondeo.start();
}

QStringList RespuestaDialogos::Textos() const {
    QStringList textos;
    for (const Caja& caja : m_cajas)
        textos << caja.texto;
    return textos;
}

void RespuestaDialogos::Revisar() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* caja = qobject_cast<QMessageBox*>(modal)) {
        // The timer can fire again while an answered box is still open, for instance if
        // m_alMostrar runs events, so the mark keeps the box from being recorded twice.
        if (!caja->isVisible() || caja->property("respondida").toBool())
            return;
        caja->setProperty("respondida", true);
        const Caja vista{caja->windowTitle(), caja->text(), int(caja->icon()),
                         caja->detailedText()};
        m_cajas.push_back(vista);
        if (m_alMostrar)
            m_alMostrar(vista);
        caja->button(QMessageBox::Ok)->click();
    } else if (auto* dialogo = qobject_cast<QFileDialog*>(modal)) {
        if (!dialogo->isVisible() || dialogo->property("respondida").toBool())
            return;
        dialogo->setProperty("respondida", true);
        ++m_dialogosCarpeta;
        if (m_carpeta.isEmpty()) {
            dialogo->reject();
            return;
        }
        dialogo->selectFile(m_carpeta);
        // accept is protected in QFileDialog but public in QDialog; being virtual, the call still
        // reaches QFileDialog's version.
        static_cast<QDialog*>(dialogo)->accept();
    }
}

bool RespuestaDialogos::Esperar(const std::function<bool()>& condicion) {
    QDeadlineTimer limite(60000);
    while (!condicion()) {
        if (limite.hasExpired())
            return false;
        // Sleeps until an event arrives, so the condition and the limit are looked at again only
        // after one.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

CarpetaPrueba::Resultado InterrumpirAlEmpezar(const CarpetaPrueba& carpeta, const QString& programa,
                                              const QStringList& argumentos, int senal) {
    CarpetaPrueba::Resultado resultado;
    QProcess proceso;
    proceso.setProcessEnvironment(carpeta.Entorno());
    proceso.setWorkingDirectory(carpeta.Programa());
    RetenerCtrlCHastaElManejador(proceso);
    proceso.start(carpeta.Ruta(programa), argumentos);
    if (!proceso.waitForStarted()) {
        ADD_FAILURE() << "no arrancó: " << programa.toStdString();
        return resultado;
    }
    EXPECT_EQ(::kill(pid_t(proceso.processId()), senal), 0);
    if (!proceso.waitForFinished(120000)) {
        ADD_FAILURE() << "no terminó: " << programa.toStdString();
        proceso.kill();
        proceso.waitForFinished();
        return resultado;
    }
    resultado.salida = QString::fromUtf8(proceso.readAllStandardOutput());
    resultado.errores = QString::fromUtf8(proceso.readAllStandardError());
    // After a crash the exit code means nothing, so the status keeps its initial value.
    if (proceso.exitStatus() == QProcess::NormalExit)
        resultado.estado = proceso.exitCode();
    return resultado;
}
