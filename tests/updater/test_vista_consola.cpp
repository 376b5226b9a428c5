// What dbpatch's console shows of a long run: the scripts always, the batches
// only on a terminal's live line and only a few times a second.
#include "VistaConsola.h"

#include "services/PantallaConsola.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The lines the screen wrote, each screen call being one plain line.
QStringList Lineas(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    QByteArray todo;
    char trozo[4096];
    size_t n;
    while ((n = std::fread(trozo, 1, sizeof(trozo), f)) > 0)
        todo.append(trozo, qsizetype(n));
    return QString::fromLocal8Bit(todo).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(VistaConsola, LosLotesNoSeMuestranUnoPorUno) {
    for (const bool terminal : {false, true}) {
        std::FILE* salida = std::tmpfile();
        std::FILE* errores = std::tmpfile();
        ASSERT_TRUE(salida && errores);
        {
            PantallaConsola pantalla(QStringLiteral("dbpatch"), salida, errores);
            VistaConsola vista(pantalla, terminal);
            for (int script = 0; script < 2; ++script) {
                vista.ScriptEnCurso(script, QStringLiteral("s%1.sql").arg(script));
                for (int lote = 0; lote < 2000; ++lote)
                    vista.LoteEnCurso(lote, QStringLiteral("INSERT INTO T VALUES (1);\r\n"));
            }
        }
        const QStringList lineas = Lineas(salida);
        EXPECT_EQ(lineas.filter(QStringLiteral("Script: s")).size(), 2) << terminal;
        const qsizetype lotes = lineas.filter(QStringLiteral("Lote ")).size();
        if (terminal) {
            // The first of each script, then at most one per interval.
            EXPECT_GE(lotes, 2);
            EXPECT_LE(lotes, 6);
            EXPECT_EQ(lineas.filter(QStringLiteral("Lote 0")).size(), 2);
        } else {
            EXPECT_EQ(lotes, 0) << lineas.join(QLatin1Char('|')).toStdString();
        }
        std::fclose(salida);
        std::fclose(errores);
    }
}
