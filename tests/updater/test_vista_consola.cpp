// What dbpatch's console shows of a long run: the scripts always, the batches
// only on a terminal's live line and only a few times a second; the line left
// when a batch fails names that batch.
#include "VistaConsola.h"

#include "services/PantallaConsola.h"
#include "support/TerminalPrueba.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A stream kept in memory: what the screen wrote, each call one plain line.
struct Memoria {
    char* datos = nullptr;
    size_t largo = 0;
    std::FILE* f = open_memstream(&datos, &largo);
    ~Memoria() {
        std::fclose(f);
        std::free(datos);
    }
    QStringList Lineas() {
        std::fflush(f);
        return QString::fromLocal8Bit(datos, qsizetype(largo))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(VistaConsola, LosLotesNoSeMuestranUnoPorUno) {
    for (const bool terminal : {false, true}) {
        Memoria salida, errores;
        ASSERT_TRUE(salida.f && errores.f);
        QElapsedTimer reloj;
        reloj.start();
        {
            PantallaConsola pantalla(QStringLiteral("dbpatch"), salida.f, errores.f);
            VistaConsola vista(pantalla, terminal);
            for (int script = 0; script < 2; ++script) {
                vista.ScriptEnCurso(script, QStringLiteral("s%1.sql").arg(script));
                for (int lote = 0; lote < 2000; ++lote)
                    vista.LoteEnCurso(lote, QStringLiteral("INSERT INTO T VALUES (1);\r\n"));
            }
        }
        const qint64 ms = reloj.elapsed();
        const QStringList lineas = salida.Lineas();
        EXPECT_EQ(lineas.filter(QStringLiteral("Script: s")).size(), 2) << terminal;
        const qsizetype lotes = lineas.filter(QStringLiteral("Lote ")).size();
        if (terminal) {
            // The first of each script, then at most one per interval, however
            // long the loop took (a loaded machine may take seconds).
            EXPECT_GE(lotes, 2);
            EXPECT_LE(lotes, 2 + ms / VistaConsola::kIntervaloLoteMs) << ms << " ms";
            EXPECT_EQ(lineas.filter(QStringLiteral("Lote 0")).size(), 2);
        } else {
            EXPECT_EQ(lotes, 0) << lineas.join(QLatin1Char('|')).toStdString();
        }
    }
}

// On a terminal the line left above the message names the batch the message
// names, though it came too soon to be drawn; dbpatch has no progress, so no
// bar.
TEST(VistaConsola, LaLineaQueQuedaNombraElLoteQueFallo) {
    const QString salida = QString::fromUtf8(Terminal(100).Escrito(
        [](PantallaConsola& pantalla) {
            VistaConsola vista(pantalla, true);
            vista.ScriptEnCurso(0, QStringLiteral("a.sql"));
            for (int lote = 0; lote < 5; ++lote)
                vista.LoteEnCurso(lote, QStringLiteral("SELECT 1\r\n"));
            vista.ScriptEnCurso(1, QStringLiteral("b.sql"));
            vista.LoteEnCurso(0, QStringLiteral("SELECT 1\r\n"));
            vista.LoteEnCurso(1, QStringLiteral("SELECT x\r\n"));
            vista.MensajeDeFallo(
                QStringLiteral("no such column: x"),
                QStringLiteral(" Actualización Cancelada. Script: b.sql - Linea: 1"),
                QStringLiteral("SELECT x\r\n"));
        },
        QStringLiteral("dbpatch")));
    ASSERT_TRUE(salida.endsWith(QStringLiteral("FIN\n"))) << salida.toStdString();
    const qsizetype mensaje = salida.indexOf(QStringLiteral("[¡Atencion!] "));
    ASSERT_GE(mensaje, 0) << salida.toStdString();
    const QString vivo = salida.left(mensaje);
    EXPECT_EQ(vivo.mid(vivo.lastIndexOf(QLatin1Char('\r'))),
              QStringLiteral("\rScript: b.sql  Lote 1\x1b[K\n"))
        << salida.toStdString();
    // The first script's batch is not drawn beside the second's name.
    for (const QString& dibujo : vivo.split(QLatin1Char('\r')))
        EXPECT_FALSE(dibujo.startsWith(QStringLiteral("Script: b.sql  Lote 4")))
            << salida.toStdString();
    EXPECT_FALSE(salida.contains(QLatin1Char('%'))) << salida.toStdString();
    EXPECT_FALSE(salida.contains(QStringLiteral("[-"))) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("Linea: 1\nSELECT x\n")));
}
