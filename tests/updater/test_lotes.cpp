// Cutting a script into batches: bytes in, batches out.
#include "Lotes.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

std::string Visible(const QStringList& lotes) {
    QStringList partes;
    for (QString lote : lotes)
        partes << QLatin1Char('[') +
                      lote.replace(QLatin1Char('\r'), QLatin1String("\\r"))
                          .replace(QLatin1Char('\n'), QLatin1String("\\n")) +
                      QLatin1Char(']');
    return partes.join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST(Lotes, LineasDelScript) {
    const struct {
        QByteArray bytes;
        QString texto;
    } casos[] = {
        {"", ""},
        {"a", "a\r\n"}, // a last line without a line end
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},       // a lone CR ends a line
        {"a\nb\n", "a\nb\n\r\n"},       // a lone LF stays inside the line
        {"a\r\r\nb", "a\r\n\r\nb\r\n"}, // CR, then CR LF: an empty line
        {"\r\n", "\r\n"},
        {"caf\xe9 \x80", "café €\r\n"}, // Windows-1252
    };
    for (const auto& caso : casos)
        EXPECT_EQ(Lotes::TextoDelScript(caso.bytes), caso.texto) << caso.bytes.toStdString();
}

TEST(Lotes, CorteEnLasLineasGO) {
    const struct {
        const char* caso;
        QByteArray bytes;
        QStringList lotes;
    } casos[] = {
        {"GO con CR LF", "A\r\nGO\r\nB\r\nGO\r\n", {"A\r\n", "\r\nB\r\n"}},
        // The LF rules match go, Go and gO first and leave the CR of the line before.
        {"go con CR LF", "A\r\ngo\r\nB\r\nGO\r\n", {"A\r\r\n", "\r\nB\r\n"}},
        {"Go con CR LF", "A\r\nGo\r\nB\r\nGo\r\n", {"A\r\r\n", "\r\nB\r\r\n"}},
        {"gO con CR LF", "A\r\ngO\r\n", {"A\r\r\n"}},
        {"solo CR", "A\rgo\rB\rGO\r", {"A\r\r\n", "\r\nB\r\n"}},
        // LF line ends: one line; go, Go and gO separate, GO does not.
        {"solo LF", "A\ngo\nB\nGO\nC\nGo\nD\n", {"A\r\n", "\nB\nGO\nC\r\n"}},
        {"solo LF con GO", "A\nGO\nB\n", {}},
        // A line that only begins with go separates; its rest begins the next batch.
        {"GOTO", "A\r\nGOTO x\r\nB\r\nGO\r\n", {"A\r\n", "TO x\r\nB\r\n"}},
        {"Gobierno", "A\r\nGobierno\r\nB\r\nGO\r\n", {"A\r\r\n", "bierno\r\nB\r\n"}},
        {"go -- fin", "A\r\ngo -- fin\r\nGO\r\n", {"A\r\r\n", " -- fin\r\n"}},
        // Nothing before the first line: a separator there stays in the first batch.
        {"GO en la primera linea", "GO\r\nA\r\nGO\r\n", {"GO\r\nA\r\n"}},
        {"go en la primera linea", "go\r\nA\r\nGO\r\n", {"go\r\nA\r\n"}},
        // Whatever follows the last separator is not run.
        {"texto tras el ultimo GO", "A\r\nGO\r\nB\r\n", {"A\r\n"}},
        {"sin separador", "A\r\nB\r\n", {}},
        {"ultima linea GO sin fin", "A\r\nGO", {"A\r\n"}},
        {"dos GO seguidos", "A\r\nGO\r\nGO\r\n", {"A\r\n", "\r\n"}},
        {"archivo vacio", "", {}},
        {"solo GO", "GO", {}},
        {"solo GO con fin", "GO\r\n", {}},
        {"Windows-1252", "SELECT '\xf1\x80'\r\nGO\r\n", {"SELECT 'ñ€'\r\n"}},
    };
    for (const auto& caso : casos) {
        const QStringList lotes = Lotes::Cortar(caso.bytes);
        EXPECT_EQ(lotes, caso.lotes) << caso.caso << ": " << Visible(lotes);
    }
}
