// The window Actualizador under the offscreen platform.
#include "Actualizador.h"
#include "ProgramaInstalado.h"

#include "services/Fabrica.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drives the real window inside the test process: a fixture builds the program folder, the plugin
// factory and the window, and the tests write scripts, call Arrancar and then click, wait for the
// timer or call Comprobar. A subclass records the controls at each yield, and the statuses sent by
// Terminado are collected in a list. Message boxes block the call that opens them, so a polling
// timer reads and closes them from inside. The QApplication is shared by the whole process and
// must exist before the first widget.
QApplication& Aplicacion() {
    // QApplication keeps references to argc and argv, so both must live as long as it does; locals
    // of the call would be left dangling.
    static int argc = 1;
    static char nombre[] = "pruebas_updater";
    static char* argv[] = {nombre, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// What the window shows at each yield of the run.
struct Estado {
    int fila;
    bool botonActivo;
    bool temporizadorActivo;
    QString label2;
    bool operator==(const Estado& o) const {
        return fila == o.fila && botonActivo == o.botonActivo &&
               temporizadorActivo == o.temporizadorActivo && label2 == o.label2;
    }
};

// GoogleTest finds this by argument type and uses it to print the differing states when a
// comparison fails.
void PrintTo(const Estado& e, std::ostream* os) {
    *os << "{" << e.fila << ", " << e.botonActivo << ", " << e.temporizadorActivo << ", "
        << e.label2.toStdString() << "}";
}

class ActualizadorObservado : public Actualizador {
public:
    using Actualizador::Actualizador;
    // The state is taken before the base class yields, so it shows what the run had set and not
    // what events handled during the yield may change.
    void Ceder() override {
        estados.push_back({List1()->currentRow(), cmd_Actualizar()->isEnabled(),
                           Timer1()->isActive(), Label2()->text()});
        Actualizador::Ceder();
    }
    std::vector<Estado> estados;
};

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The application must come before the window, and the folder and factory must outlive the window
// that was built from them.
struct Ventana {
    Ventana() {
        // Set before any test calls Arrancar. It stays in the environment of the process, and the
        // next Ventana replaces it with its own folder.
        qputenv("ProgramFiles", p.carpeta.ProgramFiles().toLocal8Bit());
        QObject::connect(&ventana, &Actualizador::Terminado,
                         [this](int estado) { terminado.push_back(estado); });
    }
    QApplication& app = Aplicacion();
    ProgramaInstalado p;
    FabricaPlugins fabrica{FabricaPlugins::CarpetaComponentes(p.carpeta.Programa())};
    ActualizadorObservado ventana{fabrica, p.carpeta.Programa()};
    // One entry for each time Terminado is emitted, so comparing the whole list also proves that
    // the end is announced only once.
    std::vector<int> terminado;
};

// A twip is 1/1440 inch, so at 96 dots per inch a pixel is 15 twips: 360, 240, 7305, 285 becomes
// 24, 16, 487, 19.
QRect Twips(int izquierda, int arriba, int ancho, int alto) {
    return QRect(izquierda / 15, arriba / 15, ancho / 15, alto / 15);
}

} // namespace

TEST(Ventana, ControlesYArranque) {
    Ventana v;
    auto& w = v.ventana;
    v.p.carpeta.EscribirArchivo(QStringLiteral("b.SQL"), Insertar(QStringLiteral("b"), 1));
    v.p.carpeta.EscribirArchivo(QStringLiteral("A.sql"), Insertar(QStringLiteral("A"), 1));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("dbpatch"));
    EXPECT_EQ(w.size(), QSize(11415 / 15, 4575 / 15));
    EXPECT_EQ(w.Label1()->text(),
              QStringLiteral("Existen nuevas actualizaciones para la base de datos actual"));
    EXPECT_TRUE(w.Label1()->font().bold());
    EXPECT_EQ(w.Label1()->font().pointSize(), 12);
    // Where it was drawn, at least as wide, and wide enough for its text whatever
    // font stands in for Tahoma (up to the button).
    const QRect titulo = w.Label1()->geometry();
    EXPECT_EQ(titulo.topLeft(), Twips(360, 240, 7305, 285).topLeft());
    EXPECT_EQ(titulo.height(), 285 / 15);
    EXPECT_GE(titulo.width(), 7305 / 15);
    // The space up to the button is (9000 - 360) / 15 = 576 pixels. A text wider than that is only
    // required to fill this space, so a wide substitute font does not fail the test.
    EXPECT_GE(titulo.width(), std::min(w.Label1()->sizeHint().width(), (9000 - 360) / 15));
    EXPECT_EQ(w.cmd_Actualizar()->text(), QStringLiteral("Actualizar"));
    EXPECT_EQ(w.cmd_Actualizar()->geometry(), Twips(9000, 210, 1215, 495));
    EXPECT_EQ(w.List1()->geometry(), Twips(510, 990, 6300, 1815));
    EXPECT_FALSE(w.Timer1()->isActive());

    ASSERT_TRUE(w.Arrancar(QStringLiteral("-x")));
    EXPECT_TRUE(w.Timer1()->isActive());
    EXPECT_EQ(w.Timer1()->interval(), 2000);
    ASSERT_EQ(w.List1()->count(), 2);
    // The files were created in the opposite order, and "A" comes before "b" whatever the case, so
    // the list is sorted by name.
    EXPECT_EQ(w.List1()->item(0)->text(), QStringLiteral("A.sql"));
    EXPECT_EQ(w.List1()->item(1)->text(), QStringLiteral("b.SQL"));
    EXPECT_EQ(w.Label2()->text(), QStringLiteral("-x"));
    // The label spans the window less 10 pixels, at 3825 / 15 = 255 pixels from the top.
    EXPECT_EQ(w.Label2()->geometry(), QRect(0, 3825 / 15, w.width() - 10, 330 / 15));
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(237, 237, 237));
    EXPECT_EQ(w.cmd_Actualizar()->palette().color(QPalette::Button), QColor(237, 237, 237));
    EXPECT_TRUE(w.cmd_Actualizar()->isEnabled());
    EXPECT_TRUE(v.terminado.empty());
}

TEST(Ventana, LaEjecucionSeleccionaElScriptYDesactivaElBoton) {
    Ventana v;
    v.p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1) +
                                                             Insertar(QStringLiteral("a"), 2));
    v.p.carpeta.EscribirArchivo(QStringLiteral("b.sql"), Insertar(QStringLiteral("b"), 1));
    ASSERT_TRUE(v.ventana.Arrancar(QString()));
    v.ventana.show();
    // The click runs the whole update before it returns, so the results can be checked on the next
    // lines without an event loop.
    v.ventana.cmd_Actualizar()->click();

    // One state per batch, not per script: a.sql has two, so row 0 appears twice before row 1. The
    // timer is already stopped at the first yield, so it cannot start a second run. The second
    // text begins with the line end left after the GO before it.
    const std::vector<Estado> esperados = {
        {0, false, false, QStringLiteral("INSERT INTO T VALUES ('a', 1);\r\n")},
        {0, false, false, QStringLiteral("\r\nINSERT INTO T VALUES ('a', 2);\r\n")},
        {1, false, false, QStringLiteral("INSERT INTO T VALUES ('b', 1);\r\n")},
    };
    EXPECT_EQ(v.ventana.estados, esperados);
    EXPECT_EQ(v.terminado, std::vector<int>{0});
    EXPECT_EQ(v.p.Filas(), (QStringList{"a|1", "a|2", "b|1"}));
    // The run happens once: a second click does nothing.
    v.ventana.cmd_Actualizar()->setEnabled(true);
    // A disabled button ignores click(), so without enabling it first this would pass without
    // reaching the handler.
    v.ventana.cmd_Actualizar()->click();
    EXPECT_EQ(v.terminado, std::vector<int>{0});
}

TEST(Ventana, ElTemporizadorIniciaLaEjecucionUnaSolaVez) {
    Ventana v;
    v.p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), Insertar(QStringLiteral("a"), 1));
    ASSERT_TRUE(v.ventana.Arrancar(QString()));
    v.ventana.show();
    QEventLoop bucle;
    QObject::connect(&v.ventana, &Actualizador::Terminado, &bucle, &QEventLoop::quit);
    // A limit in case Terminado never comes: the loop ends after a minute, the list is empty and
    // the next check fails instead of the test hanging.
    QTimer::singleShot(60000, &bucle, &QEventLoop::quit);
    bucle.exec();
    EXPECT_EQ(v.terminado, std::vector<int>{0});
    EXPECT_FALSE(v.ventana.Timer1()->isActive());
    EXPECT_EQ(v.p.Filas(), QStringList{"a|1"});
}

TEST(Ventana, UnFalloMuestraElMensajeConElLoteEnElPortapapeles) {
    Ventana v;
    v.p.carpeta.EscribirArchivo(QStringLiteral("a.sql"),
                                Insertar(QStringLiteral("a"), 1) +
                                    "INSERT INTO NoExiste VALUES ('<b>');\r\nGO\r\n");
    ASSERT_TRUE(v.ventana.Arrancar(QString()));
    v.ventana.show();
    // Puts something else on the clipboard first, so finding the batch there later proves that
    // this run copied it.
    QGuiApplication::clipboard()->setText(QStringLiteral("otra cosa"));

    struct {
        QString titulo, texto, portapapeles;
        QMessageBox::Icon icono = QMessageBox::NoIcon;
        Qt::TextFormat formato = Qt::AutoText;
    } visto;
    QTimer sondeo;
    // The click below does not return while the message is open, but the message's own event loop
    // still serves timers. This one finds the box, copies what it shows and accepts it, which lets
    // the click return.
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja)
            return;
        visto = {caja->windowTitle(), caja->text(), QGuiApplication::clipboard()->text(),
                 caja->icon(), caja->textFormat()};
        caja->accept();
    });
    sondeo.start(10);
    v.ventana.cmd_Actualizar()->click();
    sondeo.stop();

    // The failing batch is the second one, so it starts with the line end after the first GO, and
    // the message says Linea: 1.
    const QString lote = QStringLiteral("\r\nINSERT INTO NoExiste VALUES ('<b>');\r\n");
    EXPECT_EQ(visto.titulo, QStringLiteral("¡Atencion!"));
    EXPECT_EQ(visto.texto, QStringLiteral("no such table: NoExiste Actualización Cancelada. "
                                          "Script: a.sql - Linea: 1") +
                               lote);
    EXPECT_EQ(visto.icono, QMessageBox::Critical);
    // As plain text, the "<b>" of the script is shown as written; with automatic format it could
    // be taken for markup.
    EXPECT_EQ(visto.formato, Qt::PlainText);
    EXPECT_EQ(visto.portapapeles, lote);
    EXPECT_EQ(v.terminado, std::vector<int>{1});
    EXPECT_TRUE(v.p.Filas().isEmpty());
}

namespace {

// What a message box showed, taken while it is open; then it is closed.
struct CajaVista {
    QString titulo, texto, detalles, portapapeles;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    // The outer frame with any window decoration, since that is what has to fit on the screen.
    QRect marco;
};

// The action must block until the box is closed, as a click that opens a modal message does; if it
// returned earlier the timer would be stopped before seeing anything. If no box appears, the
// result keeps its empty defaults and the caller's checks fail.
template <typename Accion> CajaVista AlMostrarse(Accion accion) {
    CajaVista visto;
    QTimer sondeo;
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box can be the active modal widget before it is on screen, when its frame is not yet
        // final.
        if (!caja || !caja->isVisible())
            return;
        visto = {caja->windowTitle(),  caja->text(),
                 caja->detailedText(), QGuiApplication::clipboard()->text(),
                 caja->icon(),         caja->frameGeometry()};
        caja->accept();
    });
    sondeo.start(10);
    accion();
    sondeo.stop();
    return visto;
}

std::string Tamano(const QRect& marco) {
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    return std::to_string(marco.width()) + "x" + std::to_string(marco.height()) + " en " +
           std::to_string(pantalla.width()) + "x" + std::to_string(pantalla.height());
}

} // namespace

// A batch of megabytes, and an engine text as long (an unclosed literal the
// engine quotes whole): the box fits the screen, and its details, the clipboard
// and the place of the failure keep everything.
TEST(Ventana, UnFalloEnormeCabeEnLaPantalla) {
    // 34 bytes by 50000 lines is 1.7 MB; with the wide line of about 300 KB added, the batch comes
    // to 2 MB.
    const QByteArray lineas = QByteArray("INSERT INTO NoExiste VALUES (1);\r\n").repeated(50000);
    const QByteArray ancha = "SELECT '" + QByteArray(300000, 'x') + "';\r\n";
    const QByteArray abierta = "SELECT '" + QByteArray(300000, 'x') + "\r\n";
    const struct {
        const char* caso;
        QByteArray lote;
        QString error;   // how the engine's text begins
        QString empieza; // how the batch shown begins
    } casos[] = {
        // Many lines, and one line far wider than any screen.
        {"un lote de 2 MB", lineas + ancha, QStringLiteral("no such table: NoExiste"),
         QStringLiteral("INSERT INTO NoExiste")},
        {"un literal sin cerrar", abierta, QStringLiteral("unrecognized token: \"'xxx"),
         QStringLiteral("SELECT 'xxx")},
    };
    for (const auto& caso : casos) {
        Ventana v;
        // The GO line ends the batch even when the literal before it is still open: the batch
        // expected below stops just before GO in both cases.
        v.p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), caso.lote + "GO\r\n");
        ASSERT_TRUE(v.ventana.Arrancar(QString())) << caso.caso;
        v.ventana.show();
        const CajaVista visto = AlMostrarse([&] { v.ventana.cmd_Actualizar()->click(); });

        const QString lote = QString::fromLatin1(caso.lote);
        const QString donde = QStringLiteral(" Actualización Cancelada. Script: a.sql - Linea: 0");
        // The details box keeps the lines, each CR LF as one line break.
        const qsizetype finError = visto.detalles.indexOf(donde);
        // Everything before this position is the engine's own text, so it must be found and must
        // not be at the very start.
        ASSERT_GT(finError, 0) << caso.caso;
        EXPECT_TRUE(visto.detalles.startsWith(caso.error)) << caso.caso;
        EXPECT_TRUE(visto.detalles.mid(finError) ==
                    QString(donde + lote).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
            << caso.caso << ": " << visto.detalles.left(200).toStdString();
        // Compared inside EXPECT_TRUE, not with EXPECT_EQ, so that a failure prints the size and
        // not megabytes of text.
        EXPECT_TRUE(visto.portapapeles == lote) << caso.caso << visto.portapapeles.size();
        EXPECT_TRUE(visto.texto.startsWith(caso.error)) << caso.caso;
        EXPECT_TRUE(visto.texto.contains(donde + caso.empieza))
            << caso.caso << ": " << visto.texto.left(400).toStdString();
        EXPECT_TRUE(visto.texto.contains(QStringLiteral("…"))) << caso.caso;
        EXPECT_LE(visto.texto.count(QLatin1Char('\n')), 40) << caso.caso;
        // 40 lines of at most 110 characters make 4400, so the visible text stays small however
        // large the batch is.
        EXPECT_LE(visto.texto.size(), 40 * 110) << caso.caso;
        const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(pantalla.contains(visto.marco)) << caso.caso << ": " << Tamano(visto.marco);
        EXPECT_EQ(v.terminado, std::vector<int>{1}) << caso.caso;
    }
}

// --comprobar in the window: the listing and the verdict in one box, the
// button never active, the database untouched; the end with the verdict's
// status.
TEST(Ventana, LaComprobacionMuestraElListadoYTermina) {
    // The second script also holds a COMMIT, but what is reported is the missing GO after it.
    const struct {
        const char* caso;
        QByteArray bytes;
        int estado;
        QMessageBox::Icon icono;
        QString texto; // how the box's text begins
    } casos[] = {
        {"empezaría", Insertar(QStringLiteral("a"), 1) + Insertar(QStringLiteral("a"), 2), 0,
         QMessageBox::Information,
         QStringLiteral("La actualización puede empezar: 1 script y 2 lotes.\n\na.sql: 2 lotes\n"
                        "  lote 0: INSERT INTO T VALUES ('a', 1);\n")},
        {"rehusada", Insertar(QStringLiteral("a"), 1) + "COMMIT;\r\n", 1, QMessageBox::Critical,
         QStringLiteral("La actualización no se aplicaría: falta una línea GO después de la "
                        "última sentencia")},
    };
    for (const auto& caso : casos) {
        Ventana v;
        v.p.carpeta.EscribirArchivo(QStringLiteral("a.sql"), caso.bytes);
        // In this mode Arrancar fills the list but starts no timer and leaves the button disabled;
        // the check begins when Comprobar is called.
        ASSERT_TRUE(v.ventana.Arrancar(QString(), Actualizacion::Modo::Comprobar)) << caso.caso;
        EXPECT_FALSE(v.ventana.Timer1()->isActive()) << caso.caso;
        EXPECT_FALSE(v.ventana.cmd_Actualizar()->isEnabled()) << caso.caso;
        EXPECT_EQ(v.ventana.List1()->count(), 1) << caso.caso;
        v.ventana.show();
        // A click that reached the button anyway starts nothing.
        v.ventana.cmd_Actualizar_Click();
        // The handler was called directly just before, since click() on the disabled button would
        // not reach it. Had it started a run, a second status or a row in T would show below.
        const CajaVista visto = AlMostrarse([&] { v.ventana.Comprobar(); });
        EXPECT_EQ(visto.icono, caso.icono) << caso.caso;
        EXPECT_TRUE(visto.texto.startsWith(caso.texto))
            << caso.caso << ": " << visto.texto.toStdString();
        EXPECT_EQ(v.terminado, std::vector<int>{caso.estado}) << caso.caso;
        EXPECT_TRUE(v.p.Filas().isEmpty()) << caso.caso;
    }
}

// Hundreds of scripts: the answer stays at the top of a box that fits, the
// whole listing in its details.
TEST(Ventana, UnaComprobacionLargaCabeEnLaPantalla) {
    Ventana v;
    // Padding to three digits makes name order equal to number order, so s299.sql is certain to be
    // last. With three batches in each of 300 scripts, the total is 900.
    for (int i = 0; i < 300; ++i)
        v.p.carpeta.EscribirArchivo(QStringLiteral("s%1.sql").arg(i, 3, 10, QLatin1Char('0')),
                                    Insertar(QStringLiteral("s"), i).repeated(3));
    ASSERT_TRUE(v.ventana.Arrancar(QString(), Actualizacion::Modo::Comprobar));
    v.ventana.show();
    const CajaVista visto = AlMostrarse([&] { v.ventana.Comprobar(); });
    EXPECT_TRUE(visto.texto.startsWith(
        QStringLiteral("La actualización puede empezar: 300 scripts y 900 lotes.\n\n")));
    // Checking the end of the details shows that the listing was not cut there. The line end at
    // the start of the second and third batches is left out of their lines.
    EXPECT_TRUE(
        visto.detalles.endsWith(QStringLiteral("s299.sql: 3 lotes\n"
                                               "  lote 0: INSERT INTO T VALUES ('s', 299);\n"
                                               "  lote 1: INSERT INTO T VALUES ('s', 299);\n"
                                               "  lote 2: INSERT INTO T VALUES ('s', 299);")))
        << visto.detalles.right(300).toStdString();
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(pantalla.contains(visto.marco)) << Tamano(visto.marco);
}
