// The console screen on a terminal: the live line is redrawn in place, so it
// must never wrap, whatever the captions hold.
#include "services/PantallaConsola.h"
#include "support/TerminalPrueba.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(PantallaConsola, LaLineaVivaNoPasaDelAnchoDelTerminal) {
    const QString paso = QStringLiteral("[SUFIJOS] Actualizando Sufijos en Base de datos...");
    const QString detalle = QStringLiteral("[SUFIJOS] Borrando Indices y tablas...");
    const struct {
        unsigned short columnas;
        bool entera; // the whole line fits
    } casos[] = {{40, false}, {80, false}, {200, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.columnas);
        const QByteArray salida = Terminal(caso.columnas).Escrito([&](PantallaConsola& pantalla) {
            pantalla.Progreso(60);
            pantalla.Mensaje1(paso);
            pantalla.Mensaje2(detalle);
        });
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

TEST(PantallaConsola, AvanceEstimaElTotalElRitmoYLoQueFalta) {
    const struct {
        qint64 lineas, leidos, total, ms;
        const char* texto;
    } casos[] = {
        {1200, 24000, 100000, 1000, "1200/~5000 líneas (24%)  1200/s  faltan 0:03"},
        // Everything read: the total is exact.
        {5000, 100000, 100000, 2000, "5000/~5000 líneas (100%)  2500/s  faltan 0:00"},
        {3, 30, 0, 0, "3/~3 líneas (100%)"}, // no size known, no time gone
        {100, 1000, 3601000, 100, "100/~360100 líneas (0%)  1000/s  faltan 6:00"},
        {10, 1, 400000, 1000, "10/~4000000 líneas (0%)  10/s  faltan 111:06:39"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(PantallaConsola::TextoAvance(c.lineas, c.leidos, c.total, c.ms),
                  QString::fromUtf8(c.texto));
}

namespace {

// What the screen wrote to a file that is not a terminal.
QString Escrito(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    QByteArray todo;
    char trozo[4096];
    size_t n;
    while ((n = std::fread(trozo, 1, sizeof trozo, f)) > 0)
        todo.append(trozo, qsizetype(n));
    return QString::fromLocal8Bit(todo);
}

// A row loop as the loads run it: progress after each line read, the counter
// after each insert, then the next caption.
void Filas(PantallaConsola& pantalla, int lineas) {
    pantalla.Mensaje1(QStringLiteral("[NCM] Actualizando en Base de datos..."));
    for (int i = 1; i <= lineas; ++i) {
        pantalla.Avance(i, qint64(i) * 100, qint64(lineas) * 100);
        pantalla.Mensaje2(QString::number(i));
    }
    pantalla.Mensaje2(QStringLiteral("Actualizando INDICES..."));
}

} // namespace

TEST(PantallaConsola, EnLineasSimplesLasFilasNoDanUnaLineaCadaUna) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        PantallaConsola pantalla(QStringLiteral("tariffload"), f, f);
        Filas(pantalla, 20000);
    }
    const QStringList lineas = Escrito(f).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::fclose(f);
    // The step, at most an odd progress line, the loop's total, the next step.
    ASSERT_GE(lineas.size(), 3);
    EXPECT_LE(lineas.size(), 4) << lineas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lineas.first().endsWith(QStringLiteral(" [NCM] Actualizando en Base de datos...")));
    EXPECT_TRUE(lineas.at(lineas.size() - 2).contains(QStringLiteral("   20000 líneas en 0:")))
        << lineas.at(lineas.size() - 2).toStdString();
    EXPECT_TRUE(lineas.last().endsWith(QStringLiteral("   Actualizando INDICES...")));
}

TEST(PantallaConsola, ElAvanceSeMuestraEnLineasSimplesYEnElTerminal) {
    // Shown at every line, to see what is shown.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        PantallaConsola pantalla(QStringLiteral("tariffload"), f, f);
        pantalla.Intervalos(0, 0);
        Filas(pantalla, 4);
    }
    const QString plano = Escrito(f);
    std::fclose(f);
    EXPECT_TRUE(plano.contains(QStringLiteral("   1/~4 líneas (25%)"))) << plano.toStdString();
    EXPECT_TRUE(plano.contains(QStringLiteral("   3/~4 líneas (75%)")));
    EXPECT_FALSE(plano.contains(QStringLiteral("   3\n"))) << "a bare counter";

    const QString vivo = QString::fromUtf8(Terminal(100).Escrito([&](PantallaConsola& pantalla) {
        pantalla.Intervalos(0, 0);
        pantalla.Progreso(40);
        Filas(pantalla, 4);
    }));
    // The progress before the caption, which a narrow terminal may cut.
    EXPECT_TRUE(vivo.contains(QStringLiteral("\r[########------------]  40%  2/~4 líneas (50%)")))
        << vivo.toStdString();
    EXPECT_TRUE(vivo.contains(QStringLiteral("  [NCM] Actualizando en Base de datos...")));
    EXPECT_FALSE(vivo.contains(QStringLiteral("datos...  2\x1b"))) << "a bare counter";
    EXPECT_TRUE(vivo.contains(QStringLiteral("datos...  Actualizando INDICES...")));
}

// Redraws are spaced, so the last progress may not have been drawn when a
// message ends the live line: the line left on the screen shows it anyway.
TEST(PantallaConsola, LaLineaQueQuedaMuestraElUltimoAvance) {
    const QByteArray salida = Terminal(100).Escrito([&](PantallaConsola& pantalla) {
        pantalla.Progreso(90);
        pantalla.Mensaje1(QStringLiteral("[SUFIJOS] FIN DE PROCESO"));
        pantalla.Progreso(100);
        pantalla.Mensaje(QStringLiteral("Fin del proceso"), Pantalla::Icono::Informacion,
                         QString());
    });
    const qsizetype fin = salida.indexOf('\n');
    ASSERT_GE(fin, 0) << salida.data();
    const QByteArray ultimo = salida.left(fin).split('\r').last();
    EXPECT_TRUE(ultimo.startsWith("[####################] 100%  [SUFIJOS] FIN DE PROCESO"))
        << ultimo.data();
    EXPECT_TRUE(salida.mid(fin).contains("[tariffload] Fin del proceso\n"));
}

// The change files count their rows in the record counter: on a terminal the
// live line shows it before the captions, so a long run does not look frozen.
TEST(PantallaConsola, ElContadorDeRegistrosSeVeEnElTerminal) {
    const QString vivo = QString::fromUtf8(Terminal(100).Escrito([&](PantallaConsola& pantalla) {
        pantalla.Progreso(40);
        pantalla.Mensaje2(QStringLiteral("Agregando Datos..."));
        pantalla.Registros(QStringLiteral("1234"));
    }));
    const QString ultimo =
        vivo.left(vivo.indexOf(QLatin1Char('\n'))).split(QLatin1Char('\r')).last();
    EXPECT_TRUE(ultimo.startsWith(QStringLiteral("[########------------]  40%  Registros: 1234  ")))
        << vivo.toStdString();
    EXPECT_TRUE(ultimo.contains(QStringLiteral("Agregando Datos...")));
}
