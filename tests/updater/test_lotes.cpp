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
        {"a\nb\n", "a\r\nb\r\n"},       // so does a lone LF
        {"a\r\r\nb", "a\r\n\r\nb\r\n"}, // CR, then CR LF: an empty line
        {"a\n\rb", "a\r\n\r\nb\r\n"},   // LF, then CR: an empty line too
        {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
        {"\n", "\r\n"},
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
        // LF line ends: lines like any others.
        {"solo LF", "A\ngo\nB\nGO\nC\nGo\nD\n", {"A\r\r\n", "\r\nB\r\n", "\r\nC\r\r\n"}},
        {"solo LF con GO", "A\nGO\nB\nGO\n", {"A\r\n", "\r\nB\r\n"}},
        {"mezclados", "A\r\nGO\nB\rGO\r\nC\nGO", {"A\r\n", "\r\nB\r\n", "\r\nC\r\n"}},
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

// What would never run: the first line after the last separator (or in a script
// without any) that holds more than blanks and comments.
TEST(Lotes, LoQueNoSeEjecutaria) {
    const struct {
        const char* caso;
        QByteArray bytes;
        int linea;     // 0: everything runs
        QString texto; // that line
    } casos[] = {
        {"todo seguido de GO", "A\r\nGO\r\nB\r\nGO\r\n", 0, ""},
        {"texto tras el ultimo GO", "A\r\nGO\r\n\r\n  B;  \r\nC\r\n", 4, "B;"},
        {"sin separador", "\r\n  A\r\nB\r\n", 2, "A"},
        {"solo comentarios tras el GO", "A\r\nGO\r\n-- fin\r\n/* x\r\n  y */\r\n \t\r\n", 0, ""},
        {"sentencia tras un comentario", "A\r\nGO\r\n-- fin\r\n/* x */ SELECT 1;\r\n", 4,
         "/* x */ SELECT 1;"},
        {"un literal con --", "A\r\nGO\r\n  'a -- b'\r\n", 3, "'a -- b'"},
        {"comentario sin cerrar", "A\r\nGO\r\n/* abierto\r\nSELECT 1;\r\n", 0, ""},
        {"el resto de la linea GO", "A\r\nGOTO x\r\n", 2, "GOTO x"},
        {"go con comentario", "A\r\ngo -- fin\r\n", 0, ""},
        {"solo LF", "A\nGO\nB\n", 3, "B"},
        {"solo CR", "A\rGO\rB", 3, "B"},
        {"mezclados", "A\r\nGO\nB\rGO\r\n\nC", 6, "C"},
        {"vacio", "", 0, ""},
        {"solo blancos", "\r\n  \r\n\t", 0, ""},
        {"solo comentarios", "-- nada\r\n/* nada */", 0, ""},
        // The first line's go separates nothing, but it is no statement either.
        {"solo GO", "GO", 0, ""},
        {"solo go y comentarios", "go\r\n-- c\r\n", 0, ""},
        {"GO y una sentencia", "GO\r\nA\r\n", 2, "A"},
        {"GOTO solo", "GOTO x", 1, "GOTO x"},
    };
    for (const auto& caso : casos) {
        const Lotes::Script script = Lotes::CortarScript(caso.bytes);
        EXPECT_EQ(script.lineaSinEjecutar, caso.linea) << caso.caso;
        EXPECT_EQ(script.textoSinEjecutar, caso.texto) << caso.caso;
        EXPECT_EQ(script.lineaNoDecodificable, 0) << caso.caso;
    }
}

TEST(Lotes, TextoQueNoSePuedeDecodificar) {
    const struct {
        const char* caso;
        QByteArray bytes;
        int linea; // 0: all of it decodes
    } casos[] = {
        {"UTF-8 con marca y un byte malo",
         "\xEF\xBB\xBF"
         "A\r\nB\xFF\r\nGO\r\n",
         2},
        {"UTF-16LE de largo impar",
         QByteArray("\xFF\xFE"
                    "A\0\n\0B\0\n\0G\0O\0\n",
                    15),
         3},
        {"UTF-16BE con un sustituto suelto", QByteArray("\xFE\xFF\0A\0\n\xD8\0\0B", 10), 2},
        {"UTF-16LE bien",
         QByteArray("\xFF\xFE"
                    "A\0\n\0G\0O\0\n\0",
                    12),
         0},
        // Without a mark every byte reads, as Windows-1252.
        {"sin marca", "A\xFF\r\nGO\r\n", 0},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(Lotes::CortarScript(caso.bytes).lineaNoDecodificable, caso.linea) << caso.caso;
}

// Without a mark, a script that is not UTF-8 throughout is read as Windows-1252:
// UTF-8 lines beside lines that are not UTF-8 would go in garbled. One line
// holding both, with every other line ASCII, is Windows-1252 text as well.
TEST(Lotes, CodificacionesMezcladas) {
    const struct {
        const char* caso;
        QByteArray bytes;
        int lineaUtf8; // 0: of one encoding
        int lineaNoUtf8;
    } casos[] = {
        {"UTF-8 y luego Windows-1252", "SELECT 'caf\xC3\xA9';\r\nGO\r\nSELECT 'ni\xF1o';\r\nGO\r\n",
         1, 3},
        {"Windows-1252 y luego UTF-8, con LF", "SELECT 'ni\xF1o';\nGO\nSELECT 'caf\xC3\xA9';\nGO\n",
         3, 1},
        {"líneas terminadas en CR", "SELECT 1;\rSELECT '\xC3\xB1';\rSELECT '\xF1';\rGO\r", 2, 3},
        {"todo UTF-8", "SELECT 'caf\xC3\xA9';\r\nGO\r\nSELECT '\xC3\xB1';\r\nGO\r\n", 0, 0},
        {"todo Windows-1252", "SELECT 'caf\xE9';\r\nGO\r\nSELECT '\xF1';\r\nGO\r\n", 0, 0},
        {"una línea con las dos", "SELECT 'caf\xC3\xA9 \xE9';\r\nGO\r\nSELECT 1;\r\nGO\r\n", 0, 0},
        {"ASCII", "SELECT 1;\r\nGO\r\n", 0, 0},
        // With a mark the encoding is the mark's: a bad byte is undecodable.
        {"marca UTF-8", "\xEF\xBB\xBFSELECT '\xC3\xA9';\r\nSELECT '\xE9';\r\nGO\r\n", 0, 0},
    };
    for (const auto& caso : casos) {
        const Lotes::Script script = Lotes::CortarScript(caso.bytes);
        EXPECT_EQ(script.lineaUtf8, caso.lineaUtf8) << caso.caso;
        EXPECT_EQ(script.lineaNoUtf8, caso.lineaNoUtf8) << caso.caso;
    }
}

// A first line GO separates nothing: with separator lines after it, it begins
// batch 0. Alone it is the whole last piece and runs nothing.
TEST(Lotes, PrimeraLineaGo) {
    const struct {
        const char* caso;
        QByteArray bytes;
        bool primeraLineaGo;
    } casos[] = {
        {"GO y lotes", "GO\r\nSELECT 1;\r\nGO\r\n", true},
        {"solo líneas GO", "GO\nGO\nGO\n", true},
        {"go con blancos y marca", "\xEF\xBB\xBF go \r\nSELECT 1;\r\ngo\r\n", true},
        {"solo una línea GO", "GO\r\n", false},
        {"GOTO en la primera línea", "GOTO fin\r\nGO\r\n", false},
        {"GO en la segunda línea", "SELECT 1;\r\nGO\r\n", false},
        {"vacío", "", false},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(Lotes::CortarScript(caso.bytes).primeraLineaGo, caso.primeraLineaGo) << caso.caso;
}
