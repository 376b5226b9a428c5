#include "Actualizador.h"

#include "Portapapeles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Positions are kept in twips, as the window was drawn: 15 twips a pixel.
constexpr int Px(int twips) {
    return twips / 15;
}

const QColor kFondo(237, 237, 237);

QMessageBox::Icon IconoDe(Pantalla::Icono icono) {
    // In the order of Pantalla::Icono.
    static const QMessageBox::Icon kIconos[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                                QMessageBox::Critical, QMessageBox::Warning,
                                                QMessageBox::Question};
    return kIconos[int(icono)];
}

// A batch as the failure message shows it: a few dozen lines of a width that
// fits a screen; "…" where something was left out. A box the size of a
// megabyte batch would take long to lay out and spread far off the screen.
constexpr int kLineasMostradas = 24;
constexpr int kAnchoMostrado = 100;

QString Recortado(const QString& lote, bool& recortado) {
    QString corto;
    const qsizetype largo = lote.size();
    qsizetype inicio = 0;
    int lineas = 0;
    recortado = false;
    while (inicio < largo) {
        if (lineas == kLineasMostradas) {
            recortado = true;
            corto += QStringLiteral("…");
            break;
        }
        qsizetype fin = inicio;
        while (fin < largo && lote.at(fin) != QLatin1Char('\r') &&
               lote.at(fin) != QLatin1Char('\n'))
            ++fin;
        qsizetype siguiente = fin;
        if (siguiente < largo && lote.at(siguiente) == QLatin1Char('\r'))
            ++siguiente;
        if (siguiente < largo && lote.at(siguiente) == QLatin1Char('\n'))
            ++siguiente;
        if (fin - inicio > kAnchoMostrado) {
            recortado = true;
            corto += QStringView(lote).mid(inicio, kAnchoMostrado);
            corto += QStringLiteral("…");
            corto += QStringView(lote).mid(fin, siguiente - fin);
        } else {
            corto += QStringView(lote).mid(inicio, siguiente - inicio);
        }
        inicio = siguiente;
        ++lineas;
    }
    return corto;
}

} // namespace

Actualizador::Actualizador(FabricaObjetos& fabrica, const QString& carpeta, QWidget* parent)
    : QWidget(parent), m_actualizacion(fabrica, *this, *this, carpeta),
      m_Label1(new QLabel(QStringLiteral("Existen nuevas actualizaciones para la base de datos "
                                         "actual"),
                          this)),
      m_cmdActualizar(new QPushButton(QStringLiteral("Actualizar"), this)),
      m_List1(new QListWidget(this)), m_Label2(new QLabel(this)), m_Timer1(new QTimer(this)) {
    setWindowTitle(NombrePrograma());
    resize(Px(11415), Px(4575));

    QFont titulo(QStringLiteral("Tahoma"), 12);
    titulo.setBold(true);
    m_Label1->setFont(titulo);
    // Drawn for Tahoma: a wider font standing in for it must not cut the heading,
    // which may grow up to the button.
    const int anchoTitulo = std::min(m_Label1->sizeHint().width(), Px(9000) - Px(360));
    m_Label1->setGeometry(Px(360), Px(240), std::max(Px(7305), anchoTitulo), Px(285));
    m_cmdActualizar->setGeometry(Px(9000), Px(210), Px(1215), Px(495));
    m_List1->setGeometry(Px(510), Px(990), Px(6300), Px(1815));
    // Batches are SQL, never markup.
    m_Label2->setTextFormat(Qt::PlainText);
    m_Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_Label2->setGeometry(0, Px(3825), width() - Px(150), Px(330));

    m_Timer1->setInterval(2000);
    connect(m_Timer1, &QTimer::timeout, this, &Actualizador::Timer1_Timer);
    connect(m_cmdActualizar, &QPushButton::clicked, this, &Actualizador::cmd_Actualizar_Click);

    if (const QScreen* pantalla = QGuiApplication::primaryScreen())
        move(pantalla->availableGeometry().center() - rect().center());
}

Actualizador::~Actualizador() = default;

bool Actualizador::Arrancar(const QString& lineaComandos) {
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, kFondo);
    setPalette(paleta);
    setAutoFillBackground(true);
    try {
        if (!m_actualizacion.Arrancar(lineaComandos))
            return false;
    } catch (...) {
        // The report is shown in a message loop: the tick must not start a run.
        m_Timer1->stop();
        throw;
    }
    QPalette boton = m_cmdActualizar->palette();
    boton.setColor(QPalette::Button, kFondo);
    m_cmdActualizar->setPalette(boton);
    m_Label2->setGeometry(0, m_Label2->y(), width() - Px(150), m_Label2->height());
    m_arrancado = true;
    return true;
}

void Actualizador::Timer1_Timer() {
    m_Timer1->stop();
    cmd_Actualizar_Click();
}

void Actualizador::cmd_Actualizar_Click() {
    if (!m_arrancado || m_enCurso)
        return;
    m_enCurso = true;
    // A click before the first tick: the tick must not start a second run from
    // a yield of this one.
    m_Timer1->stop();
    int estado = 1;
    const bool normal =
        Eventos::Proteger(*this, [this, &estado] { estado = m_actualizacion.Ejecutar() ? 0 : 1; });
    emit Terminado(normal ? estado : Eventos::EstadoTerminado());
}

void Actualizador::closeEvent(QCloseEvent* evento) {
    // The run ends the program itself, after the commit or the rollback.
    if (m_enCurso) {
        evento->ignore();
        return;
    }
    QWidget::closeEvent(evento);
}

void Actualizador::Mensaje1(const QString& texto) {
    m_Label2->setText(texto);
}
void Actualizador::Mensaje2(const QString& texto) {
    m_Label2->setText(texto);
}

void Actualizador::CambiarPuntero(Puntero puntero) {
    if (puntero == Puntero::Ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Actualizador::Mensaje(const QString& texto, Icono icono, const QString& titulo) {
    QMessageBox caja(IconoDe(icono), titulo.isEmpty() ? NombrePrograma() : titulo, texto,
                     QMessageBox::Ok, isVisible() ? this : nullptr);
    // Messages carry SQL and error texts, never markup.
    caja.setTextFormat(Qt::PlainText);
    caja.exec();
}

void Actualizador::ActivarTemporizador() {
    m_Timer1->start();
}
void Actualizador::AgregarScript(const QString& nombre) {
    m_List1->addItem(nombre);
}
void Actualizador::MostrarLineaDeComandos(const QString& texto) {
    m_Label2->setText(texto);
}
void Actualizador::DesactivarBoton() {
    m_cmdActualizar->setEnabled(false);
}

void Actualizador::ScriptEnCurso(int posicion, const QString& nombre) {
    m_List1->setCurrentRow(posicion);
    m_Label2->setText(nombre);
}

void Actualizador::LoteEnCurso(int, const QString& lote) {
    m_Label2->setText(lote);
}

void Actualizador::CopiarAlPortapapeles(const QString& texto) {
    PonerEnPortapapeles(texto);
}

void Actualizador::MensajeDeFallo(const QString& encabezado, const QString& lote) {
    bool recortado = false;
    const QString corto = Recortado(lote, recortado);
    QMessageBox caja(QMessageBox::Critical, QStringLiteral("¡Atencion!"), encabezado + corto,
                     QMessageBox::Ok, isVisible() ? this : nullptr);
    caja.setTextFormat(Qt::PlainText);
    // The whole message stays within reach, to be read or copied.
    if (recortado)
        caja.setDetailedText(encabezado + lote);
    caja.exec();
}
