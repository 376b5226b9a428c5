// The Windows-1252 codec: one byte one character, all 256 bytes both ways.
#include "services/Texto.h"

#include <QStringDecoder>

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

// The input check reads UTF-8 as Qt's decoder does: the same verdict on every
// edge of the form, and the same length of text where it is valid. Each case
// sits after a run of ASCII longer than a word, and alone.
TEST(TextoUtf8, ElMismoVeredictoQueElDecodificadorDeQt) {
    const char* const casos[] = {
        "",
        "abc",
        "caf\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80", // above U+FFFF: two units
        "\xEF\xBF\xBE",     // a noncharacter, still valid
        "\xF4\x8F\xBF\xBF", // U+10FFFF
        "\xEF\xBB\xBF"
        "a",                // a mark is a character
        "\xC3",             // cut short
        "\xE2\x82",         //
        "\xC0\x80",         // overlong
        "\xC1\xBF",         //
        "\xE0\x9F\xBF",     //
        "\xF0\x8F\xBF\xBF", //
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xF5\x80\x80\x80", //
        "\x80",             // a lone continuation
        "caf\xE9",          // Windows-1252
        "\xC3\xA9\xC3",     //
        "\xE2\x28\xA1",     // a continuation missing
    };
    for (const char* caso : casos) {
        for (const QByteArray& bytes :
             {QByteArray(caso), QByteArray("0123456789abcdef") + caso + "xyz"}) {
            SCOPED_TRACE(bytes.toHex().toStdString());
            QStringDecoder qt(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                        QStringDecoder::Flag::ConvertInitialBom);
            const QString texto = qt.decode(bytes);
            qsizetype unidades = -1;
            const bool valido = Texto::EsUtf8(bytes, &unidades);
            EXPECT_EQ(valido, !qt.hasError());
            if (valido) {
                EXPECT_EQ(unidades, texto.size());
            }
        }
    }
}
