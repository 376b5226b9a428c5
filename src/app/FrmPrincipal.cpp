/*
 * Builds a fixed-size window and runs the nomenclature load from it. The constructor makes the
 * controls, the timer and the screen object; Form_Load then fills Global and the fields, and
 * Mostrar shows the window and reports it ready. The timer and the Procesar button share
 * CmdProcNCM_Click, which leaves its outcome in m_resultado and m_procesado for
 * AvisarInterrupcion. The click handlers work inside Eventos::Proteger, while Escape, closing and
 * reject go through Finalizar. What reads m_global needs Form_Load to have run.
 */
#include "FrmPrincipal.h"

#include "Arranque.h"
#include "DialogoAbrir.h"
#include "OpcionesTariffload.h"
#include "PantallaVentana.h"
#include "Proceso.h"

#include "Verificaciones.h"

#include "changes/ArchivoCambios.h"
#include "changes/Conversiones.h"
#include "nomenclature/CargaNomenclatura.h"
#include "services/BaseLocal.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Estado.h"
#include "services/Global.h"
#include "services/Texto.h"
#include "structures/Clfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

// The form is laid out in twips; 15 twips make one pixel at 96 dots per inch.
int Px(int twips) {
    // Rounds to the nearest pixel instead of cutting: 1898 twips are 126.53 pixels and give 127,
    // while 7245 give exactly 483.
    return qRound(twips / 15.0);
}

// Tahoma where installed, else the nearest sans face at the same size: a
// condensed one first, since Tahoma is narrower than the usual sans faces and
// the captions were fitted to it.
QFont Tahoma(qreal puntos, bool negrita) {
    QFont fuente;
    fuente.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                        QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                        QStringLiteral("DejaVu Sans")});
    fuente.setStyleHint(QFont::SansSerif);
    // The size is set as a real number because the form uses 8.25 and 9.75 points, which a
    // whole-number size would cut to 8 and 9.
    fuente.setPointSizeF(puntos);
    fuente.setBold(negrita);
    return fuente;
}

// A position of the form: left, top, width and height in twips.
struct Twips {
    int izquierda, arriba, ancho, alto;
};

// The parent owns the control through Qt's object tree, so the returned pointer must not be
// deleted by the caller. The position counts from the parent's corner, which for controls in a
// frame is the frame's and not the window's.
template <typename T> T* Crear(QWidget* padre, const char* nombre, const Twips& t) {
    auto* control = new T(padre);
    control->setObjectName(QLatin1String(nombre));
    control->setGeometry(Px(t.izquierda), Px(t.arriba), Px(t.ancho), Px(t.alto));
    return control;
}

QLabel* Etiqueta(QWidget* padre, const char* nombre, const QString& texto, const Twips& t) {
    auto* etiqueta = Crear<QLabel>(padre, nombre, t);
    // Plain text keeps Qt from guessing at markup, so a caption with "<" in it shows as written.
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setText(texto);
    return etiqueta;
}

// A label without a size of its own: as wide and high as its caption.
QLabel* EtiquetaAjustada(QWidget* padre, const char* nombre, const QString& texto, int izquierda,
                         int arriba, const QFont& fuente) {
    auto* etiqueta = Etiqueta(padre, nombre, texto, {izquierda, arriba, 0, 0});
    // The font has to be set before adjustSize, which measures the caption with the font in force.
    // The label does not follow later changes of its text by itself.
    etiqueta->setFont(fuente);
    etiqueta->adjustSize();
    return etiqueta;
}

QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto, const Twips& t) {
    auto* boton = Crear<QPushButton>(padre, nombre, t);
    boton->setText(texto);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever of them has the focus.
    boton->setAutoDefault(false);
    return boton;
}

QProgressBar* Barra(QWidget* padre, const char* nombre, const Twips& t) {
    auto* barra = Crear<QProgressBar>(padre, nombre, t);
    barra->setRange(0, 100);
    barra->setValue(0);
    barra->setTextVisible(false);
    return barra;
}

QGroupBox* Marco(QWidget* padre, const char* nombre, const QString& texto, const Twips& t) {
    auto* marco = Crear<QGroupBox>(padre, nombre, t);
    marco->setTitle(texto);
    return marco;
}

void Colorear(QWidget* control, const QColor& color) {
    // Works on a copy of the control's palette, so the other colour roles stay as they were.
    QPalette paleta = control->palette();
    paleta.setColor(QPalette::WindowText, color);
    control->setPalette(paleta);
}

// The program icon: a ledger page with the tariff code over it.
QPixmap IconoPrograma() {
    QPixmap icono(48, 48);
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn; the corners
    // outside the page stay transparent.
    icono.fill(Qt::transparent);
    QPainter p(&icono);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 1.5));
    p.setBrush(QColor(250, 250, 245));
    p.drawRoundedRect(QRectF(7.5, 3.5, 33, 41), 3, 3);
    p.setPen(QPen(QColor(150, 160, 180), 1));
    // Draws rules at y = 13, 19, 25, 31 and 37. The red band painted afterwards runs from 26 to 42
    // and covers the last two, so the order of drawing matters.
    for (int y = 13; y <= 37; y += 6)
        p.drawLine(12, y, 36, y);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawRoundedRect(QRectF(2, 26, 44, 16), 3, 3);
    QFont fuente = Tahoma(8, true);
    // The pixel size replaces the 8 points, so the letters fit the 16-pixel band whatever the
    // screen's resolution.
    fuente.setPixelSize(12);
    p.setFont(fuente);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 26, 44, 16), Qt::AlignCenter, QStringLiteral("NCM"));
    return icono;
}

} // namespace

// Needs no window, but a QApplication must exist, as for any QPixmap.
QPixmap FrmPrincipal::Icono() {
    return IconoPrograma();
}

// CustomizeWindowHint drops the default decorations, so the window has only the title, system menu
// and close button listed here.
FrmPrincipal::FrmPrincipal(Global& global, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_global(global) {
    // Active from the window's creation: the building of the window and the
    // start-up fall within the one-second wait.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The callback uses m_pantalla, which is created further down. That holds because a tick is
    // delivered only by an event loop, and none runs inside this constructor.
    m_inicio = std::make_unique<Proceso::Inicio>(*Timer1, [this] { CmdProcNCM_Click(); });
    Timer1->start();
    setObjectName(QStringLiteral("FrmPrincipal"));
    // 7245 by 3720 twips make 483 by 248 pixels; what lies beyond is out of the operator's sight.
    setFixedSize(Px(7245), Px(3720));
    setSizeGripEnabled(false);
    setFont(Tahoma(8.25, false));
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(paleta);
    setAutoFillBackground(true);
    const QPixmap icono = IconoPrograma();
    setWindowIcon(icono);

    const QString examinar = QStringLiteral("Examinar");
    // 720 twips are 48 pixels, the size of the icon, so it shows unscaled and uncut.
    Image1 = Etiqueta(this, "Image1", QString(), {120, 60, 720, 720});
    Image1->setPixmap(icono);
    Label5 =
        Etiqueta(this, "Label5", QStringLiteral("PROCESO DE NOMENCLADOR"), {1230, 180, 4335, 225});
    Label5->setFont(Tahoma(9.75, true));
    Colorear(Label5, QColor(255, 0, 0));
    Label4 = EtiquetaAjustada(this, "Label4", QStringLiteral("Fecha NCM:"), 2070, 750,
                              Tahoma(8.25, true));
    Lbl_FechaNCM = EtiquetaAjustada(this, "Lbl_FechaNCM", QStringLiteral("Leyendo Info..."), 3090,
                                    750, Tahoma(8.25, true));
    Colorear(Lbl_FechaNCM, QColor(0, 0, 255));
    Lbl_DbType = EtiquetaAjustada(this, "Lbl_DbType", QStringLiteral("Base de datos: ..."), 5004,
                                  720, Tahoma(9, true));

    Frame1 = Marco(this, "Frame1", QStringLiteral("Opciones"), {120, 960, 7005, 2595});
    Label3 = EtiquetaAjustada(Frame1, "Label3", QStringLiteral("NCM:"), 135, 270, font());
    TxtNCM = Crear<QLineEdit>(Frame1, "TxtNCM", {135, 480, 5595, 285});
    CmdExAct = Boton(Frame1, "CmdExAct", examinar, {5775, 450, 1095, 285});
    Label2 = EtiquetaAjustada(Frame1, "Label2", QStringLiteral("Sufijos:"), 135, 810, font());
    TxtSuf = Crear<QLineEdit>(Frame1, "TxtSuf", {120, 1020, 5595, 285});
    CmdExSuf = Boton(Frame1, "CmdExSuf", examinar, {5775, 1035, 1095, 285});
    LbMensaje1 = Etiqueta(Frame1, "LbMensaje1", QString(), {135, 1395, 4560, 195});
    PB1 = Barra(Frame1, "PB1", {135, 1665, 6765, 330});
    CmdProcNCM = Boton(Frame1, "CmdProcNCM", QStringLiteral("Procesar"), {5760, 2040, 1095, 285});
    CmdProcNCM->setDefault(true);
    LbMensaje2 = Etiqueta(Frame1, "LbMensaje2", QString(), {135, 2085, 4590, 195});
    // This label and the next two controls start at 2760 twips or lower in a frame 2595 high, so
    // they would be clipped even if shown. LbExAct still matters: its text is the output folder
    // handed to the processing.
    Label1 = Etiqueta(Frame1, "Label1", QStringLiteral("Salida:"), {525, 2760, 555, 195});
    LbExAct = Etiqueta(Frame1, "LbExAct", QStringLiteral("C:\\"), {15, 3090, 5595, 210});
    CmdExSalidaAct = Boton(Frame1, "CmdExSalidaAct", examinar, {5640, 3090, 1095, 285});
    // Below the frame's visible area: only the change-file operations write it.
    LbReg = Etiqueta(Frame1, "LbReg", QString(), {270, 2745, 1545, 195});

    // Starts at 4350 twips, below the window's 3720, and is hidden further down as well. Its
    // fields still hold what Command2_Click reads.
    Frame2 = Marco(this, "Frame2", QStringLiteral("Ordenar Sufijos"), {240, 4350, 4875, 4215});
    TxtSufijos = Crear<QLineEdit>(Frame2, "TxtSufijos", {135, 315, 3435, 285});
    Cmd = Boton(Frame2, "Cmd", examinar, {3645, 315, 1095, 285});
    LbEx = Etiqueta(Frame2, "LbEx", QStringLiteral("C:\\"), {135, 765, 3435, 240});
    CmdExSalida = Boton(Frame2, "CmdExSalida", examinar, {3645, 765, 1095, 285});
    Command2 = Boton(Frame2, "Command2", QStringLiteral("Procesar"), {1898, 1125, 1365, 285});
    PB2 = Barra(Frame2, "PB2", {135, 1755, 4605, 240});

    // A menu bar whose only entry is hidden shows no bar at all. It stays in
    // the window: asking the desktop for a menu of its own costs a round trip
    // to the session bus at start-up, for a bar that never shows.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // The attribute above must be set before this line, since the menu bar decides on a native
    // counterpart while it is being constructed.
    auto* menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("Menu"));
    Mnueje = menu->addAction(QStringLiteral("Ejecutar"));
    Mnueje->setObjectName(QStringLiteral("Mnueje"));
    Mnueje->setVisible(false);
    menu->hide();

    // Withheld from the operator: the timer is the only way in.
    CmdExAct->setEnabled(false);
    CmdExSuf->setEnabled(false);
    // Disabling stops clicks only. The timer's callback calls CmdProcNCM_Click directly and still
    // gets through.
    CmdProcNCM->setEnabled(false);
    // The casts give the braced list a single element type, without which the loop does not
    // compile. Hiding Frame2 hides its children with it.
    for (QWidget* oculto : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(LbExAct),
                            static_cast<QWidget*>(CmdExSalidaAct), static_cast<QWidget*>(Frame2)})
        oculto->hide();

    // Comes after the controls, so the screen object receives a form whose widgets exist, and
    // before the signal watch below, which needs it.
    m_pantalla = std::make_unique<PantallaVentana>(*this);

    connect(CmdProcNCM, &QPushButton::clicked, this, &FrmPrincipal::CmdProcNCM_Click);
    connect(CmdExAct, &QPushButton::clicked, this, &FrmPrincipal::CmdExAct_Click);
    connect(CmdExSuf, &QPushButton::clicked, this, &FrmPrincipal::CmdExSuf_Click);
    connect(CmdExSalidaAct, &QPushButton::clicked, this, &FrmPrincipal::CmdExSalidaAct_Click);
    connect(Cmd, &QPushButton::clicked, this, &FrmPrincipal::Cmd_Click);
    connect(CmdExSalida, &QPushButton::clicked, this, &FrmPrincipal::CmdExSalida_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmPrincipal::Command2_Click);
    connect(Mnueje, &QAction::triggered, this, &FrmPrincipal::Mnueje_Click);

    m_dialogoAbrir = new DialogoAbrir;
    // Installed on the application, the filter sees the events of other windows too, which is why
    // eventFilter checks the window.
    qApp->installEventFilter(this);
    // An idle window, or one with a box open, ends on a signal too.
    m_pantalla->VigilarInterrupcion(*this);
}

FrmPrincipal::~FrmPrincipal() {
    // Its parent is the application, not this form, so it would otherwise outlive the window and
    // still be found by name.
    delete m_dialogoAbrir.data();
    // The connection's wait handler refers to m_pantalla, so it is taken off here, before the
    // members are destroyed.
    Arranque::EsperarSinPantalla(m_global);
}

// The options are parsed before the guarded form is entered, so a failure in the parsing goes to
// the caller and not to Proteger.
bool FrmPrincipal::Form_Load(FabricaObjetos& fabrica, const QString& lineaComandos,
                             const QString& carpetaPrograma) {
    return Form_Load(fabrica, OpcionesTariffload::Ajustes(lineaComandos), carpetaPrograma);
}

// Returns Proteger's result, false when start-up ended the program. A failure inside
// Arranque::Iniciar leaves the fields with the constructor's placeholders.
bool FrmPrincipal::Form_Load(FabricaObjetos& fabrica, const AjustesCarga& ajustes,
                             const QString& carpetaPrograma) {
    return Eventos::Proteger(*m_pantalla, [&] {
        const Arranque::Campos campos =
            Arranque::Iniciar(fabrica, m_global, ajustes, carpetaPrograma);
        // Has to follow Iniciar, which is what sets the connection; before it the call would do
        // nothing.
        Arranque::EsperarConPantalla(m_global, *m_pantalla);
        setWindowTitle(campos.Titulo);
        Lbl_DbType->setText(campos.DbType);
        // The label was sized for its placeholder caption, and a longer text would be cut without
        // this.
        Lbl_DbType->adjustSize();
        TxtNCM->setText(campos.TxtNCM);
        TxtSuf->setText(campos.TxtSuf);
    });
}

void FrmPrincipal::Mostrar() {
    // A dialog without a parent that was never moved is centred on its screen
    // by Qt, frame included.
    show();
    // The wait for the tick is idle time: the end box is prepared in it.
    QTimer::singleShot(0, this, [this] { m_pantalla->PrepararMensajes(); });
    // Comes last, so readiness is reported only once the window is shown and the preparation of
    // the box is queued.
    m_inicio->Listo();
}

void FrmPrincipal::CmdProcNCM_Click() {
    Eventos::Proteger(*m_pantalla, [this] {
        // The paths and the folder go in as functions, so the processing reads each field when it
        // asks for it and not at the moment of the click.
        Proceso::CmdProcNCM(m_global, *m_pantalla,
                            {[this] { return TxtNCM->text(); }, [this] { return TxtSuf->text(); },
                             [this] { return LbExAct->text(); }},
                            m_resultado);
        // Reached only when the processing returns. An exception skips it, and AvisarInterrupcion
        // then relies on the tables m_resultado holds as confirmed.
        m_procesado = true;
    });
}

void FrmPrincipal::AvisarInterrupcion(int estado) const {
    // Ctrl-C stays silent unless a table had already changed.
    const QString aviso = PantallaEventos::AvisoInterrupcion(
        estado, m_resultado.DetalleInterrupcion(m_procesado, m_global.PorSentencia),
        m_procesado || !m_resultado.Confirmadas().isEmpty());
    if (aviso.isEmpty())
        return;
    // Both texts go into one arg call, so a "%2" within the program's name would not be taken for
    // the place of the notice.
    const QByteArray texto =
        QStringLiteral("[%1] %2\n").arg(m_pantalla->NombrePrograma(), aviso).toLocal8Bit();
    std::fwrite(texto.constData(), 1, size_t(texto.size()), stderr);
}

// Needs oSistema, which start-up creates. The form goes along as the owner, so that the dialog can
// open over it.
void FrmPrincipal::CmdExAct_Click() {
    Eventos::Proteger(*m_pantalla, [this] {
        TxtNCM->setText(m_global.oSistema->ShowOpen(QStringLiteral("Archivo NCM.TXT"), this,
                                                    QStringLiteral("txt"),
                                                    QStringLiteral("Archivo de Nomenclador")));
    });
}

void FrmPrincipal::CmdExSuf_Click() {
    Eventos::Proteger(*m_pantalla, [this] {
        TxtSuf->setText(m_global.oSistema->ShowOpen(QStringLiteral("Archivo SUFIJOS.TXT"), this,
                                                    QStringLiteral("txt"),
                                                    QStringLiteral("Archivo de sufijos")));
    });
}

void FrmPrincipal::CmdExSalidaAct_Click() {
    Eventos::Proteger(*m_pantalla, [this] {
        const QString carpeta =
            Archivo().ObtenerDirectorio(*m_pantalla, QStringLiteral("Seleccionar Carpeta"));
        // A result that is empty after Recortar counts as no choice and keeps the former folder,
        // which CmdProcNCM_Click passes on.
        if (!Texto::Recortar(carpeta).isEmpty())
            LbExAct->setText(carpeta);
    });
}

// Goes straight to Qt's dialog, so unlike CmdExAct_Click and CmdExSuf_Click it needs nothing from
// m_global.
void FrmPrincipal::Cmd_Click() {
    Eventos::Proteger(*m_pantalla, [this] {
        TxtSufijos->setText(QFileDialog::getOpenFileName(
            this, QString(), QString(), QStringLiteral("Texto (*.txt);;Todos los Archivos (*)")));
    });
}

void FrmPrincipal::CmdExSalida_Click() {
    Eventos::Proteger(*m_pantalla, [this] {
        const QString carpeta =
            Archivo().ObtenerDirectorio(*m_pantalla, QStringLiteral("Seleccionar Carpeta"));
        if (!Texto::Recortar(carpeta).isEmpty())
            LbEx->setText(carpeta);
    });
}

void FrmPrincipal::Command2_Click() {
    Eventos::Proteger(*m_pantalla, [this] {
        // The check comes first, so a refusal leaves before Herramienta builds its Clfile or any
        // sorting begins.
        if (!BaseLocal::Escribible(*m_pantalla, m_global.CarpetaPrograma))
            return;
        OrdenarSufijos::Ejecutar(Herramienta(), *m_pantalla, TxtSufijos->text(), LbEx->text(),
                                 QDate::currentDate());
    });
}

// The same sorting as Command2_Click, but on fixed paths instead of the fields, and "Listo"
// appears only when Ejecutar returns true.
void FrmPrincipal::Mnueje_Click() {
    Eventos::Proteger(*m_pantalla, [this] {
        if (!BaseLocal::Escribible(*m_pantalla, m_global.CarpetaPrograma))
            return;
        if (OrdenarSufijos::Ejecutar(Herramienta(), *m_pantalla, EntradaMnueje(), SalidaMnueje(),
                                     QDate::currentDate()))
            m_pantalla->Mensaje(QStringLiteral("Listo"), Pantalla::Icono::Ninguno, QString());
    });
}

QString FrmPrincipal::EntradaMnueje() const {
    return Rutas::Unir(m_global.CarpetaPrograma, QStringLiteral("datos/sufijos.txt"));
}

// Only the output moves to Estado's folder when there is one; EntradaMnueje reads from the program
// folder in both cases.
QString FrmPrincipal::SalidaMnueje() const {
    // With the package the program folder is not the operator's to write.
    const QString carpeta =
        Estado::Carpeta().isEmpty() ? m_global.CarpetaPrograma : Estado::Carpeta();
    return Rutas::Unir(carpeta, QStringLiteral("sufidos"));
}

// Runs outside Eventos::Proteger, so a failure reaches the caller. The ArchivoCambios object lasts
// for one statement, while the ClassFile it works with belongs to the form and is reused by later
// calls.
void FrmPrincipal::GenerarActualizacion(const QString& Origen, const QString& Salida) {
    if (!BaseLocal::Escribible(*m_pantalla, m_global.CarpetaPrograma))
        return;
    ArchivoCambios(m_global, *m_pantalla, Archivo()).GenerarActualizacion(Origen, Salida);
}

void FrmPrincipal::GenerarSufijos(const QString& Origen, const QString& Salida) {
    if (!BaseLocal::Escribible(*m_pantalla, m_global.CarpetaPrograma))
        return;
    ArchivoCambios(m_global, *m_pantalla, Archivo()).GenerarSufijos(Origen, Salida);
}

bool FrmPrincipal::VerificarEjecucion() {
    // The connection is null until start-up sets it, and this turns that case into an exception
    // instead of a null dereference.
    if (!m_global.ConexionNCM)
        throw Errores::SinObjeto();
    return Verificaciones::VerificarEjecucion(*m_global.ConexionNCM);
}

bool FrmPrincipal::VerificarVersion() {
    return Verificaciones::VerificarVersion();
}

// Builds a loader for this call alone from the present m_global, so no loader object is kept from
// one step to the next.
void FrmPrincipal::agrega076DjcpPosteriormente() {
    CargaNomenclatura(DependenciasCarga::De(m_global, *m_pantalla)).agrega076DjcpPosteriormente();
}

void FrmPrincipal::agregaPosicionesImpuestoPais() {
    CargaNomenclatura(DependenciasCarga::De(m_global, *m_pantalla)).agregaPosicionesImpuestoPais();
}

QString FrmPrincipal::ASCIIaANSI(const QString& tx0) {
    return Conversiones::ASCIIaANSI(tx0);
}

// Gives a QVariant where ASCIIaANSI gives a QString, so the caller has to convert it to use it as
// text.
QVariant FrmPrincipal::ANSIaASCII(const QString& tx0) {
    return Conversiones::ANSIaASCII(tx0);
}

// Built on first use and not in the constructor, because CarpetaPrograma is filled only by
// start-up. Later calls return the same object, which the form owns, so the reference is good only
// while the form lives.
Clfile& FrmPrincipal::Herramienta() {
    if (!m_herramienta)
        m_herramienta = std::make_unique<Clfile>(*m_pantalla, m_global.CarpetaPrograma);
    return *m_herramienta;
}

// Created once and shared by the folder choosers and the change-file operations, which therefore
// work on one ClassFile and must not overlap.
ClassFile& FrmPrincipal::Archivo() {
    if (!m_archivo)
        m_archivo = std::make_unique<ClassFile>(*m_pantalla);
    return *m_archivo;
}

// The order of the tests matters: the event type makes the key cast valid, and isWidgetType the
// widget cast. Comparing window() with this leaves Escape alone in message boxes and file dialogs,
// which are windows of their own. Returning true consumes the key, so QDialog does not turn it
// into a reject as well.
bool FrmPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape && objeto->isWidgetType() &&
        static_cast<QWidget*>(objeto)->window() == this) {
        Finalizar();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// Accepts the event here without calling QDialog::closeEvent, which would call reject on a visible
// dialog and so run Finalizar a second time.
void FrmPrincipal::closeEvent(QCloseEvent* evento) {
    Finalizar();
    evento->accept();
}

void FrmPrincipal::reject() {
    Finalizar();
    QDialog::reject();
}

// Status 0 goes to the screen and to Eventos alike, so leaving by hand counts as a clean end.
void FrmPrincipal::Finalizar() {
    m_pantalla->PedirFin(0);
    Eventos::Terminar(0);
}
