// The OEM (IBM850) and ANSI (Windows-1252) conversions of the main window.
#include "changes/Conversiones.h"
#include "services/Texto.h"

#include <gtest/gtest.h>

namespace {

QString Ansi(const QByteArray& bytes) {
    return Texto::DesdeAnsi(bytes);
}

} // namespace

TEST(Conversiones, LaEnieDeLaConsolaVaYVuelve) {
    ASSERT_TRUE(Texto::HayConversor("IBM850"));
    // ñ is byte 0xA4 in the OEM code page; read as ANSI that byte is "¤".
    const QString oem = Ansi(QByteArray("Ca\xA4"
                                        "a",
                                        4));
    const QString ansi = Conversiones::ASCIIaANSI(oem);
    EXPECT_EQ(ansi, QStringLiteral("Caña"));
    EXPECT_EQ(Conversiones::ANSIaASCII(ansi).toString(), oem);
    EXPECT_EQ(Texto::HaciaAnsi(Conversiones::ANSIaASCII(QStringLiteral("Ñandú")).toString()),
              QByteArray("\xA5"
                         "and\xA3",
                         5));
}

TEST(Conversiones, CasosDeAmbosSentidos) {
    const struct {
        const char* nombre;
        QString argumento;
        QString aAnsi;
        QString aOem;
    } casos[] = {
        {"vacio", QString(), QString(), QString()},
        {"ascii", QStringLiteral("AZaz09 -.,"), QStringLiteral("AZaz09 -.,"),
         QStringLiteral("AZaz09 -.,")},
        // "°€" is ANSI 0xB0 0x80. Read as OEM: a shade block, absent from
        // Windows-1252, and "Ç". As OEM text: "°" is OEM 0xF8 (ANSI "ø"), and
        // IBM850 has no "€".
        {"sin equivalente", Ansi("\xB0\x80"), QStringLiteral("?Ç"), QStringLiteral("ø?")},
        // Not even ANSI text: each UTF-16 unit becomes one "?".
        {"fuera del ansi", QStringLiteral("aΩ😀b"), QStringLiteral("a???b"),
         QStringLiteral("a???b")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const QString aAnsi = Conversiones::ASCIIaANSI(caso.argumento);
        const QVariant aOem = Conversiones::ANSIaASCII(caso.argumento);
        EXPECT_EQ(aAnsi, caso.aAnsi);
        EXPECT_EQ(aOem.typeId(), QMetaType::QString);
        EXPECT_EQ(aOem.toString(), caso.aOem);
        EXPECT_EQ(aAnsi.size(), caso.argumento.size());
        EXPECT_EQ(aOem.toString().size(), caso.argumento.size());
    }
}
