#include "PantallaVentana.h"

#include "FrmPrincipal.h"
#include "Version.h"

#include "services/ResultadoCarga.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>

namespace {

QMessageBox::Icon IconoCaja(Pantalla::Icono icono) {
    switch (icono) {
    case Pantalla::Icono::Informacion:
        return QMessageBox::Information;
    case Pantalla::Icono::Critico:
        return QMessageBox::Critical;
    case Pantalla::Icono::Exclamacion:
        return QMessageBox::Warning;
    case Pantalla::Icono::Pregunta:
        return QMessageBox::Question;
    case Pantalla::Icono::Ninguno:
        break;
    }
    return QMessageBox::NoIcon;
}

// The labels without a size of their own grow with their caption.
void RotularAjustado(QLabel* etiqueta, const QString& texto) {
    etiqueta->setText(texto);
    etiqueta->adjustSize();
}

} // namespace

PantallaVentana::PantallaVentana(FrmPrincipal& ventana) : m_ventana(ventana) {
    m_relojMensaje2.setSingleShot(true);
    QObject::connect(&m_relojMensaje2, &QTimer::timeout, &m_ventana, [this] { AplicarMensaje2(); });
}

void PantallaVentana::AplicarMensaje2() {
    if (!m_mensaje2Pendiente)
        return;
    m_mensaje2Pendiente = false;
    m_relojMensaje2.stop();
    m_ventana.LbMensaje2->setText(m_mensaje2);
    m_mensaje2Aplicado.start();
}

void PantallaVentana::Mensaje1(const QString& texto) {
    AplicarMensaje2();
    m_ventana.LbMensaje1->setText(texto);
    AtenderPronto();
}
void PantallaVentana::Mensaje2(const QString& texto) {
    m_mensaje2 = texto;
    if (m_mensaje2Pendiente)
        return;
    m_mensaje2Pendiente = true;
    // Runs when the window handles its events (a yield of the load, or the
    // loop) once the interval since the last text has passed.
    const qint64 pasado =
        m_mensaje2Aplicado.isValid() ? m_mensaje2Aplicado.elapsed() : qint64(IntervaloMensaje2Ms);
    m_relojMensaje2.start(int(qMax<qint64>(0, IntervaloMensaje2Ms - pasado)));
}
void PantallaVentana::Progreso(int valor) {
    AplicarMensaje2();
    // The bar would repaint itself at once, and wait for the display to take
    // the picture; it repaints at the next yield, as the captions do.
    m_ventana.PB1->setUpdatesEnabled(false);
    m_ventana.PB1->setValue(valor);
    m_ventana.PB1->setUpdatesEnabled(true);
    AtenderPronto();
}
void PantallaVentana::FechaNcm(const QString& texto) {
    AplicarMensaje2();
    RotularAjustado(m_ventana.Lbl_FechaNCM, texto);
    AtenderPronto();
}
void PantallaVentana::Registros(const QString& texto) {
    AplicarMensaje2();
    m_ventana.LbReg->setText(texto);
    AtenderPronto();
}

void PantallaVentana::CambiarPuntero(Puntero puntero) {
    AplicarMensaje2();
    // The normal pointer is the arrow itself, not whatever the window inherits.
    m_ventana.setCursor(puntero == Puntero::Ocupado ? Qt::WaitCursor : Qt::ArrowCursor);
}

void PantallaVentana::Mensaje(const QString& texto, Icono icono, const QString& titulo) {
    Caja(texto, icono, titulo);
}

void PantallaVentana::Fin(const ResultadoProceso& resultado) {
    const QString aviso = resultado.Aviso();
    Caja(QStringLiteral("Fin del proceso") +
             (aviso.isEmpty() ? QString() : QStringLiteral("\n") + aviso),
         aviso.isEmpty() ? Icono::Informacion : Icono::Exclamacion, QString(),
         resultado.Resumen().join(QLatin1Char('\n')));
}

void PantallaVentana::Caja(const QString& texto, Icono icono, const QString& titulo,
                           const QString& detalles) {
    // After Escape the program is ending: what failed because the operator
    // ended a wait (or anything after) is not put on the screen, not even for
    // the moment the box would take to close. A signal that came since the
    // last yield ends it the same way.
    AtenderInterrupcion();
    if (FinPedido())
        return;
    AplicarMensaje2();
    QString limpio = texto;
    limpio.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox caja(IconoCaja(icono), titulo.isEmpty() ? NombrePrograma() : titulo, limpio,
                     QMessageBox::Ok, &m_ventana);
    if (!detalles.isEmpty())
        caja.setDetailedText(detalles);
    caja.exec();
}

void PantallaVentana::PrepararMensajes() {
    // Never shown: no window of the system is created for it.
    QMessageBox caja(QMessageBox::Information, NombrePrograma(), NombrePrograma(), QMessageBox::Ok,
                     &m_ventana);
    caja.ensurePolished();
    caja.sizeHint();
}

QString PantallaVentana::ElegirCarpeta(const QString& titulo) {
    QFileDialog dialogo(&m_ventana, titulo);
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly);
    dialogo.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialogo.selectedFiles().constFirst());
}

QString PantallaVentana::NombrePrograma() const {
    return Version::NombrePrograma();
}
