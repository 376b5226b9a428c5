// What dbpatch's console shows of a long run: the scripts always, the batches
// only on a terminal's live line and only a few times a second.
#include "VistaConsola.h"

#include "services/PantallaConsola.h"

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
        {
            PantallaConsola pantalla(QStringLiteral("dbpatch"), salida.f, errores.f);
            VistaConsola vista(pantalla, terminal);
            for (int script = 0; script < 2; ++script) {
                vista.ScriptEnCurso(script, QStringLiteral("s%1.sql").arg(script));
                for (int lote = 0; lote < 2000; ++lote)
                    vista.LoteEnCurso(lote, QStringLiteral("INSERT INTO T VALUES (1);\r\n"));
            }
        }
        const QStringList lineas = salida.Lineas();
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
    }
}
