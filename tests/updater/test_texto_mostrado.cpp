// Text cut to what a message box can show.
#include "TextoMostrado.h"

#include <gtest/gtest.h>

// Each row gives Recortar a text and a maximum number of lines, then checks the text cut, the
// lines kept and whether anything was removed. Lines are also cut at 100 characters, and an
// ellipsis marks either kind of cut.
TEST(TextoMostrado, RecorteDeLineasYAncho) {
    const QString ancha = QString(150, QLatin1Char('x'));
    const QString emoji = QStringLiteral("😀");
    // The emoji takes two UTF-16 units, at positions 99 and 100, so a cut at 100 would split it;
    // the cut falls back to 99.
    const QString conEmoji = QString(99, QLatin1Char('a')) + emoji + QStringLiteral("b");
    const struct {
        const char* caso;
        QString texto;
        int lineas;
        QString esperado;
        int lineasEsperadas;
        bool recortado;
    } casos[] = {
        {"cabe", QStringLiteral("a\r\nb\nc\rd"), 4, QStringLiteral("a\r\nb\nc\rd"), 4, false},
        {"sobran lineas", QStringLiteral("a\r\nb\r\nc\r\n"), 2, QStringLiteral("a\r\nb\r\n…"), 2,
         true},
        {"una linea ancha", ancha + QStringLiteral("\r\ny"), 4,
         QString(100, QLatin1Char('x')) + QStringLiteral("…\r\ny"), 2, true},
        // A character outside the BMP is never cut in half.
        {"sin medio caracter", conEmoji, 1, QString(99, QLatin1Char('a')) + QStringLiteral("…"), 1,
         true},
        {"sin lineas", QStringLiteral("a"), 0, QStringLiteral("…"), 0, true},
        {"vacio", QString(), 3, QString(), 0, false},
    };
    for (const auto& caso : casos) {
        const TextoMostrado::Corte corte = TextoMostrado::Recortar(caso.texto, caso.lineas);
        EXPECT_EQ(corte.texto, caso.esperado) << caso.caso;
        // The ellipsis standing for dropped lines is not counted: three lines cut to two give 2.
        EXPECT_EQ(corte.lineas, caso.lineasEsperadas) << caso.caso;
        EXPECT_EQ(corte.recortado, caso.recortado) << caso.caso;
    }
}
