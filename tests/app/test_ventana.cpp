// The main window under the offscreen platform: its controls as the form lays
// them out, start-up filling it, the one-shot start timer, Escape, the pickers.
#include "ComponentesGrabadores.h"
#include "EntornoApp.h"

#include "FrmPrincipal.h"
#include "PantallaVentana.h"
#include "Version.h"

#include "services/Fabrica.h"
#include "services/Global.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Twips count 1440 to the inch, which makes 15 to a pixel at 96 dpi. The rounding matters where
// the division is not exact: Command2's left of 1898 gives 126.53, so 127 pixels and not 126.
int Px(int twips) {
    return qRound(twips / 15.0);
}

// Tries the four captioned kinds in turn, so that one table can check them all. Whatever is none
// of them, a progress bar for one, gives a null QString, which compares equal to the table's empty
// caption.
QString Rotulo(QWidget* control) {
    if (auto* e = qobject_cast<QLabel*>(control))
        return e->text();
    if (auto* b = qobject_cast<QPushButton*>(control))
        return b->text();
    if (auto* c = qobject_cast<QLineEdit*>(control))
        return c->text();
    if (auto* m = qobject_cast<QGroupBox*>(control))
        return m->title();
    return QString();
}

// Delivers both events straight to the receiver, which need not hold the focus. sendEvent is
// synchronous: what the key sets off directly has run by the time this returns.
void Pulsar(QWidget* receptor, int tecla) {
    QKeyEvent pulsada(QEvent::KeyPress, tecla, Qt::NoModifier);
    QKeyEvent soltada(QEvent::KeyRelease, tecla, Qt::NoModifier);
    QApplication::sendEvent(receptor, &pulsada);
    QApplication::sendEvent(receptor, &soltada);
}

// Goes the way of a real mouse, press and release inside the button, instead of calling click(),
// so the button's handling of events while disabled is part of what gets tested.
void Cliquear(QWidget* boton) {
    const QPointF centro = QRectF(boton->rect()).center();
    const QPointF global = boton->mapToGlobal(centro);
    QMouseEvent abajo(QEvent::MouseButtonPress, centro, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The second button argument is the state after the event, hence NoButton once the left one is
    // up.
    QMouseEvent arriba(QEvent::MouseButtonRelease, centro, global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(boton, &abajo);
    QApplication::sendEvent(boton, &arriba);
}

// Runs the application's event loop until the program asks to end; a guard
// ends it with 99 if it never does.
int BucleHastaElFin() {
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // Thirty seconds. The timer is local, so it is gone when the loop ends and cannot cut short
    // the loop of a later call.
    guarda.start(30000);
    // Returns the code given to exit(), which lets a caller tell a program end, 0, from the
    // guard's 99.
    return QCoreApplication::exec();
}

class VentanaTest : public testing::Test {
protected:
    // Runs once the window is already built as a member. The recorded end is read through Eventos
    // without an object, so it is dropped on both sides of a test lest one see the status of
    // another.
    void SetUp() override {
        OlvidarFin();
        EscribirUbicacion(QVariant());
    }
    void TearDown() override { OlvidarFin(); }

    // Does the start-up alone and leaves the window hidden; a test that needs it on screen calls
    // Mostrar() afterwards. False means that the start-up failed.
    bool Cargar(const QString& linea = QString()) {
        return ventana.Form_Load(fabrica, linea, QStringLiteral("/opt/tl"));
    }
    // The closing box's text stands for a processing that ran to its end. The texts stay recorded,
    // so once this is true it remains true for the rest of the test.
    bool HuboFin() const { return dialogos.Textos().contains(QStringLiteral("Fin del proceso")); }

    FabricaGrabadora fabrica;
    Global global;
    // Has to come after global, which its constructor takes. Members are destroyed in reverse
    // order, so the window also goes before the Global and the factory it was loaded with.
    FrmPrincipal ventana{global};
    RespuestaDialogos dialogos;
};

} // namespace

// Positions are relative to the parent. For example Label5, at 1230, 180 and 4335 by 225 twips,
// must sit at 82, 12 and measure 289 by 15 pixels.
TEST_F(VentanaTest, LosControlesEstanDondeLosPoneElFormulario) {
    const struct {
        const char* nombre;
        const char* padre;
        QString rotulo;
        int izquierda, arriba, ancho, alto; // twips; no size: as large as the caption
        bool visible, activo;
    } controles[] = {
        {"Image1", "FrmPrincipal", QString(), 120, 60, 720, 720, true, true},
        {"Label5", "FrmPrincipal", QStringLiteral("PROCESO DE NOMENCLADOR"), 1230, 180, 4335, 225,
         true, true},
        {"Label4", "FrmPrincipal", QStringLiteral("Fecha NCM:"), 2070, 750, 0, 0, true, true},
        {"Lbl_FechaNCM", "FrmPrincipal", QStringLiteral("Leyendo Info..."), 3090, 750, 0, 0, true,
         true},
        {"Lbl_DbType", "FrmPrincipal", QStringLiteral("Base de datos: ..."), 5004, 720, 0, 0, true,
         true},
        {"Frame1", "FrmPrincipal", QStringLiteral("Opciones"), 120, 960, 7005, 2595, true, true},
        {"Label3", "Frame1", QStringLiteral("NCM:"), 135, 270, 0, 0, true, true},
        {"TxtNCM", "Frame1", QString(), 135, 480, 5595, 285, true, true},
        {"CmdExAct", "Frame1", QStringLiteral("Examinar"), 5775, 450, 1095, 285, true, false},
        {"Label2", "Frame1", QStringLiteral("Sufijos:"), 135, 810, 0, 0, true, true},
        {"TxtSuf", "Frame1", QString(), 120, 1020, 5595, 285, true, true},
        {"CmdExSuf", "Frame1", QStringLiteral("Examinar"), 5775, 1035, 1095, 285, true, false},
        {"LbMensaje1", "Frame1", QString(), 135, 1395, 4560, 195, true, true},
        {"PB1", "Frame1", QString(), 135, 1665, 6765, 330, true, true},
        {"CmdProcNCM", "Frame1", QStringLiteral("Procesar"), 5760, 2040, 1095, 285, true, false},
        {"LbMensaje2", "Frame1", QString(), 135, 2085, 4590, 195, true, true},
        {"Label1", "Frame1", QStringLiteral("Salida:"), 525, 2760, 555, 195, false, true},
        {"LbExAct", "Frame1", QStringLiteral("C:\\"), 15, 3090, 5595, 210, false, true},
        {"CmdExSalidaAct", "Frame1", QStringLiteral("Examinar"), 5640, 3090, 1095, 285, false,
         true},
        {"LbReg", "Frame1", QString(), 270, 2745, 1545, 195, true, true},
        {"Frame2", "FrmPrincipal", QStringLiteral("Ordenar Sufijos"), 240, 4350, 4875, 4215, false,
         true},
        {"TxtSufijos", "Frame2", QString(), 135, 315, 3435, 285, true, true},
        {"Cmd", "Frame2", QStringLiteral("Examinar"), 3645, 315, 1095, 285, true, true},
        {"LbEx", "Frame2", QStringLiteral("C:\\"), 135, 765, 3435, 240, true, true},
        {"CmdExSalida", "Frame2", QStringLiteral("Examinar"), 3645, 765, 1095, 285, true, true},
        {"Command2", "Frame2", QStringLiteral("Procesar"), 1898, 1125, 1365, 285, true, true},
        {"PB2", "Frame2", QString(), 135, 1755, 4605, 240, true, true},
    };
    for (const auto& c : controles) {
        SCOPED_TRACE(c.nombre);
        auto* control = ventana.findChild<QWidget*>(QLatin1String(c.nombre));
        // Fatal, because the checks below dereference the pointer.
        ASSERT_NE(control, nullptr);
        // findChild searches every level, so a control put in the wrong frame would still be
        // found; comparing the parent's name catches that.
        EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(c.padre));
        EXPECT_EQ(Rotulo(control), c.rotulo);
        // A zero width marks a label whose size follows its font and text. That varies with the
        // fonts installed, so only its position is compared.
        if (c.ancho > 0)
            EXPECT_EQ(control->geometry(),
                      QRect(Px(c.izquierda), Px(c.arriba), Px(c.ancho), Px(c.alto)));
        else
            EXPECT_EQ(control->pos(), QPoint(Px(c.izquierda), Px(c.arriba)));
        // Inside a hidden frame a control counts as visible to its frame.
        EXPECT_EQ(control->isVisibleTo(control->parentWidget()), c.visible);
        // isEnabled() takes in the parents too: a disabled frame would show up here through the
        // controls expected to be active.
        EXPECT_EQ(control->isEnabled(), c.activo);
    }
    EXPECT_FALSE(ventana.Frame2->isVisibleTo(&ventana));
    EXPECT_FALSE(ventana.Mnueje->isVisible());
    EXPECT_EQ(ventana.Mnueje->text(), QStringLiteral("Ejecutar"));
    // It is the default button and yet disabled, as the table says, so Return in a field must not
    // set it off; LosControlesInactivosNoResponden tries that.
    EXPECT_TRUE(ventana.CmdProcNCM->isDefault());
    EXPECT_EQ(ventana.PB1->minimum(), 0);
    EXPECT_EQ(ventana.PB1->maximum(), 100);
    EXPECT_EQ(ventana.PB1->value(), 0);
    EXPECT_EQ(ventana.Image1->pixmap().size(), QSize(48, 48));
    // The record counter lies below what the frame shows.
    EXPECT_GE(ventana.LbReg->y(), ventana.Frame1->height());
}

TEST_F(VentanaTest, MarcoFijoSinMinimizarNiMaximizarGrisYCentrado) {
    // An equal minimum and maximum leave the operator no other size to drag the window to.
    EXPECT_EQ(ventana.minimumSize(), QSize(483, 248));
    EXPECT_EQ(ventana.maximumSize(), QSize(483, 248));
    const Qt::WindowFlags banderas = ventana.windowFlags();
    EXPECT_FALSE(banderas & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(banderas & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(banderas & Qt::WindowCloseButtonHint);
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    // Stopped before its tick can start the processing, which would change labels and open boxes
    // while the window is measured and painted.
    ventana.Timer1->stop();
    EXPECT_TRUE(ventana.isVisible());
    EXPECT_EQ(ventana.size(), QSize(483, 248));
    const QPoint desvio =
        ventana.frameGeometry().center() - ventana.screen()->availableGeometry().center();
    // Centres are whole pixels, so a half can be lost on each axis: one pixel off per axis, two in
    // all, still counts as centred.
    EXPECT_LE(desvio.manhattanLength(), 2)
        << ventana.frameGeometry().x() << "," << ventana.frameGeometry().y() << " "
        << ventana.screen()->availableGeometry().width() << "x"
        << ventana.screen()->availableGeometry().height();

    const QImage imagen = ventana.grab().toImage();
    // Both points are bare window. Frame1 ends at 475, 237 pixels, while the second point of this
    // 483 by 248 window is 480, 245.
    EXPECT_EQ(QColor(imagen.pixel(2, 2)), QColor(224, 224, 224));
    EXPECT_EQ(QColor(imagen.pixel(ventana.width() - 3, ventana.height() - 3)),
              QColor(224, 224, 224));
    // The heading paints red, the date blue.
    auto hayColor = [&imagen](QWidget* control, auto condicion) {
        const QRect zona(control->mapTo(control->window(), QPoint(0, 0)), control->size());
        // bottom() and right() of a QRect are the last row and column inside it, hence the <= in
        // both loops.
        for (int y = zona.top(); y <= zona.bottom(); ++y)
            for (int x = zona.left(); x <= zona.right(); ++x)
                if (condicion(QColor(imagen.pixel(x, y))))
                    return true;
        return false;
    };
    // Wide margins instead of the pure colour, since smoothing blends the edges of the letters
    // with the grey behind them.
    auto rojo = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    auto azul = [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; };
    EXPECT_TRUE(hayColor(ventana.Label5, rojo));
    EXPECT_TRUE(hayColor(ventana.Lbl_FechaNCM, azul));
}

TEST_F(VentanaTest, FuentesTahomaConSuTamanoYPeso) {
    const struct {
        QWidget* control;
        qreal puntos;
        bool negrita;
    } casos[] = {
        {ventana.Label5, 9.75, true},
        {ventana.Label4, 8.25, true},
        {ventana.Lbl_FechaNCM, 8.25, true},
        {ventana.Lbl_DbType, 9, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.control->objectName().toStdString());
        const QFont fuente = caso.control->font();
        // Fatal, as constFirst() needs a list that is not empty.
        ASSERT_FALSE(fuente.families().isEmpty());
        // font() tells the family asked for and not the one found, so this holds on a machine
        // without Tahoma too; there the sans serif hint guides the substitute.
        EXPECT_EQ(fuente.families().constFirst(), QStringLiteral("Tahoma"));
        EXPECT_EQ(fuente.styleHint(), QFont::SansSerif);
        EXPECT_DOUBLE_EQ(fuente.pointSizeF(), caso.puntos);
        EXPECT_EQ(fuente.bold(), caso.negrita);
    }
}

TEST_F(VentanaTest, ElArranqueLlenaTituloEtiquetaYRutas) {
    // The blanks show that nothing trims the type: the label's own blank and the leading one here
    // make two after the colon, and Global keeps both ends.
    fabrica.registro.tipo = QStringLiteral(" SQL ");
    ASSERT_TRUE(Cargar(QStringLiteral("-NcmMode=1")));
    EXPECT_EQ(ventana.windowTitle(),
              QStringLiteral("TARIFFLOAD v.1.3.58 - ") + Version::Comentario());
    EXPECT_EQ(ventana.Lbl_DbType->text(), QStringLiteral("Base de datos:  SQL "));
    // The label was made as large as its first caption, so it has to grow with the new text or the
    // end would be cut off.
    EXPECT_GE(ventana.Lbl_DbType->width(), ventana.Lbl_DbType->sizeHint().width());
    EXPECT_EQ(ventana.TxtNCM->text(), QStringLiteral("/opt/tl/datosP/ncm.txt"));
    EXPECT_EQ(ventana.TxtSuf->text(), QStringLiteral("/opt/tl/datosP/sufidos.txt"));
    EXPECT_EQ(global.TipoBase, QStringLiteral(" SQL "));
    EXPECT_FALSE(ventana.isVisible());
    EXPECT_TRUE(dialogos.Cajas().isEmpty());
}

TEST_F(VentanaTest, UnArranqueQueFallaMuestraElInformeYTerminaConUno) {
    // The recording component raises this number and description when the named call comes; the
    // same pair has to come back in the report shown to the operator.
    fabrica.registro.fallarEn = QStringLiteral("LoadParameters");
    fabrica.registro.numeroFallo = 53;
    fabrica.registro.descripcionFallo = QStringLiteral("No se puede leer la configuración");
    EXPECT_FALSE(Cargar());
    // Fatal because of the constFirst() below, and it also shows that one failure gives one box.
    ASSERT_EQ(dialogos.Cajas().size(), 1);
    const auto& caja = dialogos.Cajas().constFirst();
    EXPECT_EQ(caja.texto,
              InformeNoControlado(53, QStringLiteral("No se puede leer la configuración")));
    EXPECT_EQ(caja.titulo, QStringLiteral("tariffload"));
    EXPECT_EQ(caja.icono, int(QMessageBox::Critical));
    // Status 1 tells a failure from the 0 of an end the operator asked for; -1 stands for no end
    // at all.
    EXPECT_EQ(Eventos::EstadoTerminado(), 1);
    EXPECT_FALSE(ventana.isVisible());
    EXPECT_TRUE(ventana.windowTitle().isEmpty());
}

TEST_F(VentanaTest, ElTemporizadorArrancaUnaSolaVezYLaVentanaQuedaAbierta) {
    // It counts from the window's creation, start-up included.
    EXPECT_TRUE(ventana.Timer1->isActive());
    EXPECT_EQ(ventana.Timer1->interval(), 1000);
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    // Starts as true, so the test also fails if the callback never sees the closing box.
    bool activoAlTerminar = true;
    // Runs while the box is on screen, which is when the timer's state matters; after the wait
    // below it could no longer be told what it was then.
    dialogos.AlMostrar([&](const RespuestaDialogos::Caja& caja) {
        if (caja.texto == QLatin1String("Fin del proceso"))
            activoAlTerminar = ventana.Timer1->isActive();
    });
    ASSERT_TRUE(RespuestaDialogos::Esperar([&] { return HuboFin(); }));
    // While the last message was open its nested event loop ran: a live timer
    // would have started the processing again there.
    EXPECT_FALSE(activoAlTerminar);
    EXPECT_FALSE(ventana.Timer1->isActive());
    EXPECT_EQ(dialogos.Textos().count(QStringLiteral("Fin del proceso")), 1);
    const auto& ultima = dialogos.Cajas().constLast();
    EXPECT_EQ(ultima.texto, QStringLiteral("Fin del proceso"));
    EXPECT_EQ(ultima.icono, int(QMessageBox::Information));
    EXPECT_EQ(ultima.titulo, QStringLiteral("tariffload"));
    // The end of the processing is not the end of the program: the window stays and no status is
    // recorded.
    EXPECT_TRUE(ventana.isVisible());
    EXPECT_EQ(Eventos::EstadoTerminado(), -1);
}

TEST_F(VentanaTest, UnTicAntesDeTerminarElArranqueEsperaAQueLaVentanaSeMuestre) {
    // A start-up that handles events past the second (a box it shows, a slow
    // connection's prompt): the tick comes, the processing waits for the window.
    ASSERT_TRUE(RespuestaDialogos::Esperar([&] { return !ventana.Timer1->isActive(); }));
    ASSERT_TRUE(Cargar());
    // Gives a processing started too early the chance to show itself. Without handling events
    // here, the two empty checks would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogos.Cajas().isEmpty());
    EXPECT_TRUE(ventana.LbMensaje1->text().isEmpty());
    // Showing the window is what lets the held-back processing go; the count below makes sure that
    // it runs once.
    ventana.Mostrar();
    ASSERT_TRUE(RespuestaDialogos::Esperar([&] { return HuboFin(); }));
    EXPECT_EQ(dialogos.Textos().count(QStringLiteral("Fin del proceso")), 1);
    EXPECT_FALSE(ventana.Timer1->isActive());
}

TEST_F(VentanaTest, EscapeEnCualquierControlTerminaEnSeguida) {
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    // A control that would keep every key for itself: the window sees it first.
    struct Tragateclas : QWidget {
        using QWidget::QWidget;
        // Counts the keys that got as far as the control, which must stay at 0.
        int vistas = 0;
        // An accepted key does not climb to the parents, so the window can see Escape only by
        // catching it before it is delivered here.
        void keyPressEvent(QKeyEvent* evento) override {
            ++vistas;
            evento->accept();
        }
    };
    auto* receptor = new Tragateclas(ventana.Frame1);
    receptor->setFocus();
    // Before the timer's tick: the program ends and the processing never runs.
    QTimer::singleShot(0, receptor, [receptor] { Pulsar(receptor, Qt::Key_Escape); });
    // The key posted above is sent only once this loop runs. Sent earlier, its exit would find no
    // loop to end and the guard would answer with 99.
    EXPECT_EQ(BucleHastaElFin(), 0);
    EXPECT_EQ(Eventos::EstadoTerminado(), 0);
    EXPECT_EQ(receptor->vistas, 0);
    EXPECT_FALSE(HuboFin());
}

TEST_F(VentanaTest, EscapeConLaVentanaEnReposoTerminaConCero) {
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    // Waits for the closing box, so Escape is tried on an idle window and does not break into a
    // processing.
    ASSERT_TRUE(RespuestaDialogos::Esperar([&] { return HuboFin(); }));
    for (QWidget* receptor :
         {static_cast<QWidget*>(&ventana), static_cast<QWidget*>(ventana.Frame1),
          static_cast<QWidget*>(ventana.TxtNCM)}) {
        SCOPED_TRACE(receptor->objectName().toStdString());
        // Each receiver needs an end of its own: the status 0 left by the round before would
        // satisfy the check below.
        OlvidarFin();
        QTimer::singleShot(0, receptor, [receptor] { Pulsar(receptor, Qt::Key_Escape); });
        EXPECT_EQ(BucleHastaElFin(), 0);
        EXPECT_EQ(Eventos::EstadoTerminado(), 0);
    }
}

TEST_F(VentanaTest, EscapeDuranteUnaCargaTerminaEnLaCesionSiguiente) {
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    ventana.Timer1->stop();
    PantallaVentana& pantalla = ventana.Puerto();
    // With nothing pressed a yield just returns, so the exception further down can be put down to
    // the key alone.
    EXPECT_NO_THROW(pantalla.Ceder());
    // No event loop runs here, as in the middle of a load. The key press itself returns normally;
    // the end comes out of the next yield as an exception, on the stack of the loading code, which
    // it unwinds.
    Pulsar(ventana.TxtNCM, Qt::Key_Escape);
    try {
        pantalla.Ceder();
        ADD_FAILURE() << "la cesión no terminó el programa";
    } catch (const FinPrograma& fin) {
        EXPECT_EQ(fin.estado, 0);
    }
}

TEST_F(VentanaTest, ElDetalleMuestraElUltimoTextoSinPasarPorCadaUno) {
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    ventana.Timer1->stop();
    PantallaVentana& pantalla = ventana.Puerto();
    // Waits instead of comparing at once, because a text held back reaches the label only after
    // events have been handled.
    const auto muestra = [&](const QString& texto) {
        return RespuestaDialogos::Esperar([&] { return ventana.LbMensaje2->text() == texto; });
    };
    // A row loop: one text per line, far more often than the label repaints.
    for (int linea = 1; linea <= 1000; ++linea)
        pantalla.Mensaje2(QString::number(linea));
    ASSERT_TRUE(muestra(QStringLiteral("1000")));
    // Right after a text was shown: the next one waits, but with nothing else
    // changing it still shows.
    pantalla.Mensaje2(QStringLiteral("1001"));
    EXPECT_TRUE(muestra(QStringLiteral("1001")));
    // Any other change of the screen shows the waiting text first, at once.
    pantalla.Mensaje2(QStringLiteral("1002"));
    pantalla.Mensaje2(QStringLiteral("1003"));
    // By now 1003 has replaced 1002 as the waiting text. The progress change writes it to the
    // label before returning, so the check that follows needs no wait.
    pantalla.Progreso(50);
    EXPECT_EQ(ventana.LbMensaje2->text(), QStringLiteral("1003"));
}

TEST_F(VentanaTest, UnCambioDePasoSePintaEnLaCesionSiguiente) {
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    ventana.Timer1->stop();
    PantallaVentana& pantalla = ventana.Puerto();
    // Whether one yield right after the events were handled handles them
    // again, after the change.
    const auto atiendeTras = [&](const std::function<void()>& cambio) {
        QObject contexto; // drops the calls still pending when it goes
        bool atendido = false;
        QTimer::singleShot(0, &contexto, [&] { atendido = true; });
        // Yields until one of them handles events, which puts the measurement right after a
        // handling, the moment when further yields are expected to do nothing.
        while (!atendido)
            pantalla.Ceder();
        atendido = false;
        QTimer::singleShot(0, &contexto, [&] { atendido = true; });
        // The control measurement: if this yield handled events with nothing changed, a true
        // answer after the change would prove nothing.
        pantalla.Ceder();
        if (atendido)
            ADD_FAILURE() << "the yield right after handled the events again";
        // The probe is still pending at this point, so the single yield after the change decides
        // the answer.
        cambio();
        pantalla.Ceder();
        return atendido;
    };
    const struct {
        const char* cambio;
        std::function<void()> hacer;
        bool pronto;
    } casos[] = {
        {"Mensaje1", [&] { pantalla.Mensaje1(QStringLiteral("[NCM] Leyendo estructura...")); },
         true},
        {"Progreso", [&] { pantalla.Progreso(30); }, true},
        {"FechaNcm", [&] { pantalla.FechaNcm(QStringLiteral("01/02/2025")); }, true},
        {"Registros", [&] { pantalla.Registros(QStringLiteral("7")); }, true},
        // The row counter does not hurry the yield.
        {"Mensaje2", [&] { pantalla.Mensaje2(QStringLiteral("12")); }, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cambio);
        EXPECT_EQ(atiendeTras(caso.hacer), caso.pronto);
    }
}

TEST_F(VentanaTest, CerrarLaVentanaTerminaElPrograma) {
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    ventana.Timer1->stop();
    // Posted so that the window closes inside the loop below, whose exit code is what gets
    // checked.
    QTimer::singleShot(0, &ventana, [this] { ventana.close(); });
    EXPECT_EQ(BucleHastaElFin(), 0);
    EXPECT_EQ(Eventos::EstadoTerminado(), 0);
}

TEST_F(VentanaTest, LosControlesInactivosNoResponden) {
    ASSERT_TRUE(Cargar());
    ventana.Mostrar();
    ventana.Timer1->stop();
    // Forgets the calls the start-up made, so that the empty list below speaks for the clicks and
    // the key alone.
    fabrica.registro.llamadas.clear();
    for (QWidget* boton :
         {static_cast<QWidget*>(ventana.CmdExAct), static_cast<QWidget*>(ventana.CmdExSuf),
          static_cast<QWidget*>(ventana.CmdProcNCM)})
        Cliquear(boton);
    // Enter would press the default button, the processing one.
    Pulsar(ventana.TxtNCM, Qt::Key_Return);
    // Lets whatever the clicks may have queued run before the lists are looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fabrica.registro.llamadas.isEmpty());
    EXPECT_TRUE(dialogos.Cajas().isEmpty());
    EXPECT_EQ(ventana.TxtNCM->text(), QStringLiteral("/opt/tl/datos/ncm.txt"));
}

TEST_F(VentanaTest, LosSelectoresDeArchivoReemplazanElTexto) {
    ASSERT_TRUE(Cargar());
    const struct {
        QPushButton* boton;
        QLineEdit* caja;
        QString llamada;
        QString respuesta;
    } casos[] = {
        {ventana.CmdExAct, ventana.TxtNCM,
         QStringLiteral("ShowOpen:Archivo NCM.TXT|txt|Archivo de Nomenclador"),
         QStringLiteral("/otro/ncm.txt")},
        {ventana.CmdExSuf, ventana.TxtSuf,
         QStringLiteral("ShowOpen:Archivo SUFIJOS.TXT|txt|Archivo de sufijos"),
         QStringLiteral("/otro/sufijos.txt")},
        // Cancelled: the empty answer replaces the text too.
        {ventana.CmdExAct, ventana.TxtNCM,
         QStringLiteral("ShowOpen:Archivo NCM.TXT|txt|Archivo de Nomenclador"), QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.llamada.toStdString());
        fabrica.registro.llamadas.clear();
        fabrica.registro.respuestaAbrir = caso.respuesta;
        // The form leaves these buttons disabled, and click() does nothing on a disabled button.
        caso.boton->setEnabled(true);
        caso.boton->click();
        // Compares the whole list, so a second call fails just as a wrong title, extension or
        // description does.
        EXPECT_EQ(fabrica.registro.llamadas, QStringList(caso.llamada));
        // The owner handed to the picker has to be the window itself and not the button pressed.
        EXPECT_EQ(fabrica.registro.ultimoPropietario.data(), &ventana);
        EXPECT_EQ(caso.caja->text(), caso.respuesta);
    }
}

TEST_F(VentanaTest, ElSelectorDeCarpetaGuardaLaRespuestaSinRecortar) {
    ASSERT_TRUE(Cargar());
    QTemporaryDir raiz;
    // A folder name with a blank at each end: trimming the answer would name a different folder.
    const QString conBlanco = QDir::toNativeSeparators(raiz.filePath(QStringLiteral(" salida ")));
    ASSERT_TRUE(QDir().mkpath(conBlanco));
    ventana.CmdExSalidaAct->setEnabled(true);
    ventana.CmdExSalidaAct->setVisible(true);

    // No folder has been set as the answer yet. Unlike the file pickers, where cancelling empties
    // the field, this one keeps what the label had.
    ventana.CmdExSalidaAct->click(); // cancelled
    EXPECT_EQ(dialogos.DialogosCarpeta(), 1);
    EXPECT_EQ(ventana.LbExAct->text(), QStringLiteral("C:\\"));

    dialogos.ElegirCarpeta(conBlanco);
    ventana.CmdExSalidaAct->click();
    EXPECT_EQ(dialogos.DialogosCarpeta(), 2);
    EXPECT_EQ(ventana.LbExAct->text(), conBlanco);
    EXPECT_TRUE(dialogos.Cajas().isEmpty());
}

TEST_F(VentanaTest, UnErrorDeUnSelectorTerminaConElInforme) {
    ASSERT_TRUE(Cargar());
    fabrica.registro.fallarEn = QStringLiteral("ShowOpen");
    fabrica.registro.numeroFallo = 5;
    fabrica.registro.descripcionFallo = QStringLiteral("Diálogo roto");
    ventana.CmdExAct->setEnabled(true);
    ventana.CmdExAct->click();
    // The whole list again: the report comes once, and no other box goes with it.
    EXPECT_EQ(dialogos.Textos(),
              QStringList(InformeNoControlado(5, QStringLiteral("Diálogo roto"))));
    EXPECT_EQ(Eventos::EstadoTerminado(), 1);
    EXPECT_EQ(ventana.TxtNCM->text(), QStringLiteral("/opt/tl/datos/ncm.txt"));
}

// The real Arcaz.CLSISTEMA links no widgets: its ShowOpen shows the dialog
// that the window puts on the application, and without a window asks no one.
TEST(DialogoAbrir, ElDelComponenteEsElDeLaVentanaYSinVentanaNoHayNinguno) {
    // There is no fixture here, so the recorded end is dropped by hand, now and on the last line.
    OlvidarFin();
    CarpetaPrueba carpeta;
    FabricaPlugins fabrica(FabricaPlugins::CarpetaComponentes(carpeta.Programa()));
    const auto sistema = fabrica.Crear<ISistema>(QStringLiteral("Arcaz.CLSISTEMA"));
    const QString elegido = carpeta.Ruta(QStringLiteral("datos/ncm.txt"));
    // The file has to exist for the dialog to select and accept it.
    carpeta.EscribirArchivo(QStringLiteral("datos/ncm.txt"), QByteArray("x\r\n"));

    // What the dialog showed, and the file the operator picks (none: cancel).
    struct Visto {
        QString titulo;
        QStringList filtros;
        QWidget* padre = nullptr;
        int veces = 0;
    } visto;
    QString respuesta;
    QTimer sondeo;
    // ShowOpen does not return while its dialog is open, so the answer has to come from a timer
    // that ticks inside the dialog's own event loop.
    sondeo.setInterval(5);
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        // The cast is null both when no modal window is open and when the open one is no file
        // dialog; either way the poll looks again 5 ms later.
        auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialogo || !dialogo->isVisible() || dialogo->property("respondido").toBool())
            return;
        // The mark stays on the dialog, so ticks that arrive while it closes neither answer it
        // again nor raise the count.
        dialogo->setProperty("respondido", true);
        // The right side is built before the assignment, so the count it reads is the old one. All
        // is copied now, while the dialog is still open.
        visto = {dialogo->windowTitle(), dialogo->nameFilters(), dialogo->parentWidget(),
                 visto.veces + 1};
        if (respuesta.isEmpty()) {
            dialogo->reject();
            return;
        }
        dialogo->selectFile(respuesta);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialogo)->accept();
    });
    sondeo.start();
    const auto abrir = [&](QObject* propietario) {
        return sistema->ShowOpen(QStringLiteral("Archivo NCM.TXT"), propietario,
                                 QStringLiteral("txt"), QStringLiteral("Archivo de Nomenclador"));
    };

    EXPECT_EQ(abrir(nullptr), QString());
    // An empty result alone could also come from a dialog that the poll cancelled; the count shows
    // that none opened.
    EXPECT_EQ(visto.veces, 0);
    {
        // Lives in a block of its own, so that the window is destroyed before the last call.
        Global global;
        FrmPrincipal ventana(global);
        // The dialog's loop handles timers too, and a tick in there could start the processing
        // behind it.
        ventana.Timer1->stop();
        respuesta = elegido;
        EXPECT_EQ(abrir(&ventana), QDir::toNativeSeparators(elegido));
        EXPECT_EQ(visto.veces, 1);
        EXPECT_EQ(visto.titulo, QStringLiteral("Archivo NCM.TXT"));
        EXPECT_EQ(visto.filtros, QStringList({QStringLiteral("Archivo de Nomenclador (*.txt)"),
                                              QStringLiteral("Todos los archivos (*)")}));
        EXPECT_EQ(visto.padre, &ventana);
        // With no answer set, the poll rejects the dialog, as an operator who cancels would.
        respuesta.clear();
        EXPECT_EQ(abrir(&ventana), QString());
        EXPECT_EQ(visto.veces, 2);
    }
    // The window gone, its dialog goes with it.
    EXPECT_EQ(abrir(nullptr), QString());
    // Still the two dialogs of the block above: the last call opened none.
    EXPECT_EQ(visto.veces, 2);
    OlvidarFin();
}
