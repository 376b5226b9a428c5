// The Windows-1252 codec: one byte one character, all 256 bytes both ways.
#include "services/Texto.h"

#include <gtest/gtest.h>

TEST(TextoAnsi, LosDoscientosCincuentaYSeisBytesVanYVuelven) {
    // Without Qt's converter the codec falls back to Latin-1 and the bytes
    // 0x80-0x9F would silently change meaning: fail loudly instead.
    ASSERT_TRUE(Texto::HayConversor("windows-1252"));
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos += char(b);
    const QString texto = Texto::DesdeAnsi(todos);
    ASSERT_EQ(texto.size(), 256);
    EXPECT_EQ(Texto::HaciaAnsi(texto), todos);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(Texto::HaciaAnsi(QString(texto.at(b))), QByteArray(1, char(b)));
    }
}

TEST(TextoAnsi, CaracteresDeLaZonaAltaYLosCincoIndefinidos) {
    const struct {
        unsigned char byte;
        char16_t caracter;
    } casos[] = {
        {0x80, u'\u20AC'},
        {0x8A, u'\u0160'},
        {0x96, u'\u2013'},
        {0x9F, u'\u0178'},
        {0xB4, u'\u00B4'},
        {0xD1, u'\u00D1'},
        {0xF1, u'\u00F1'},
        {0x00, u'\u0000'},
        // Undefined in the code page: the C1 controls of the same number.
        {0x81, u'\u0081'},
        {0x8D, u'\u008D'},
        {0x8F, u'\u008F'},
        {0x90, u'\u0090'},
        {0x9D, u'\u009D'},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(int(caso.byte));
        const QByteArray byte(1, char(caso.byte));
        EXPECT_EQ(Texto::DesdeAnsi(byte), QString(QChar(caso.caracter)));
        EXPECT_EQ(Texto::HaciaAnsi(QString(QChar(caso.caracter))), byte);
    }
}
