#include "Actualizador.h"

#include "Portapapeles.h"
#include "TextoMostrado.h"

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

// The details of a box whose text was cut keep the whole of it, to be read or
// copied.
void Mostrar(QMessageBox& caja, const QString& completo, bool recortado) {
    caja.setTextFormat(Qt::PlainText);
    if (recortado)
        caja.setDetailedText(completo);
    caja.exec();
}

// Lines of the failure message's description and place shown at most: the rest
// of the box is for the batch.
constexpr int kLineasError = 6;
constexpr int kLineasLugar = 2;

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
    // Ctrl-C or SIGTERM while no batch runs (waiting for the tick, a message
    // open) ends the program with the signal's status.
    VigilarInterrupcion(*this);

    if (const QScreen* pantalla = QGuiApplication::primaryScreen())
        move(pantalla->availableGeometry().center() - rect().center());
}

Actualizador::~Actualizador() = default;

bool Actualizador::Arrancar(const QString& lineaComandos, Actualizacion::Modo modo) {
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, kFondo);
    setPalette(paleta);
    setAutoFillBackground(true);
    try {
        if (!m_actualizacion.Arrancar(lineaComandos, modo))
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
    // The dry run never starts the run.
    m_arrancado = modo == Actualizacion::Modo::Ejecutar;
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
        Eventos::Proteger(*this, [this, &estado] { estado = m_actualizacion.Ejecutar(); });
    emit Terminado(normal ? estado : Eventos::EstadoTerminado());
}

void Actualizador::Comprobar() {
    int estado = EstadoSalida::NoControlado;
    const bool normal =
        Eventos::Proteger(*this, [this, &estado] { estado = m_actualizacion.Comprobar(); });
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
    const TextoMostrado::Corte corte = TextoMostrado::Recortar(texto);
    QMessageBox caja(IconoDe(icono), titulo.isEmpty() ? NombrePrograma() : titulo, corte.texto,
                     QMessageBox::Ok, isVisible() ? this : nullptr);
    // Messages carry SQL and error texts, never markup.
    Mostrar(caja, texto, corte.recortado);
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

void Actualizador::MostrarComprobacion(const QString& listado, const QString& conclusion,
                                       bool empezaria) {
    // The answer first: a long listing is what gets cut.
    const TextoMostrado::Corte respuesta =
        TextoMostrado::Recortar(conclusion, TextoMostrado::kLineas / 2);
    const QString separacion = listado.isEmpty() ? QString() : QStringLiteral("\n\n");
    const TextoMostrado::Corte lista =
        TextoMostrado::Recortar(listado, TextoMostrado::kLineas - respuesta.lineas - 1);
    QMessageBox caja(empezaria ? QMessageBox::Information : QMessageBox::Critical,
                     empezaria ? NombrePrograma() : QStringLiteral("¡Atencion!"),
                     respuesta.texto + separacion + lista.texto, QMessageBox::Ok,
                     isVisible() ? this : nullptr);
    Mostrar(caja, conclusion + separacion + listado, respuesta.recortado || lista.recortado);
}

void Actualizador::MensajeDeFallo(const QString& descripcion, const QString& donde,
                                  const QString& lote) {
    // The engine's own text may be as long as the batch (an unclosed literal
    // it quotes): every part is cut alike, and the place of the failure always
    // shows.
    const TextoMostrado::Corte error = TextoMostrado::Recortar(descripcion, kLineasError);
    const TextoMostrado::Corte lugar = TextoMostrado::Recortar(donde, kLineasLugar);
    const TextoMostrado::Corte batch =
        TextoMostrado::Recortar(lote, TextoMostrado::kLineas - error.lineas - lugar.lineas);
    QMessageBox caja(QMessageBox::Critical, QStringLiteral("¡Atencion!"),
                     error.texto + lugar.texto + batch.texto, QMessageBox::Ok,
                     isVisible() ? this : nullptr);
    Mostrar(caja, descripcion + donde + lote,
            error.recortado || lugar.recortado || batch.recortado);
}
