#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a script is cut into the batches that are sent to the database: its lines,
// the separators normalised to CR LF "GO", and the cut.
namespace Lotes {

// The script text: the lines of the bytes (UTF-8 with or without its mark,
// UTF-16 with its mark, otherwise Windows-1252), each followed by CR LF.
// CR LF, CR or LF alone end a line; a last line without a line end is kept.
QString TextoDelScript(const QByteArray& bytes);

// The nine replacements that turn every separator line written go, Go or gO into
// CR LF "GO", applied one after the other in their fixed order.
QString NormalizarSeparadores(QString texto);

// The pieces between the occurrences of CR LF "GO"; an empty text gives none.
QStringList Piezas(const QString& texto);

// The batches of a script: every piece but the last, each followed by CR LF.
QStringList Cortar(const QByteArray& bytes);

// Where, in the last piece, the first thing lies that is neither a blank nor a
// comment: it would never run. -1 when there is none. A piece that begins the
// script (no separator before it) may begin with its first line's go, which is
// no statement either.
qsizetype PrimeroSinEjecutar(QStringView pieza, bool inicioDelScript);

// The first line of a batch that is not blank, without its blanks around.
QString PrimeraLinea(const QString& lote);

// A script cut into batches, with what keeps it from running as written.
struct Script {
    QStringList lotes;
    // The first line (from 1) after the last separator line, or in a script
    // without any, that holds more than blanks and comments; 0 when none does.
    int lineaSinEjecutar = 0;
    QString textoSinEjecutar; // that line, without its blanks around
    // The first line (from 1) holding text that is not valid in the encoding
    // its byte-order mark names; 0 when all of it is.
    int lineaNoDecodificable = 0;
    // Without a byte-order mark, a text that is not UTF-8 throughout is read
    // as Windows-1252: when some of its lines are UTF-8 with non-ASCII text,
    // these would go in garbled (é as Ã©). The first such line and the first
    // line that is not UTF-8 (from 1); 0 when the text is of one encoding.
    int lineaUtf8 = 0;
    int lineaNoUtf8 = 0;
    // Its first line is a line GO and separator lines follow: with no line
    // end before it that GO separates nothing and begins batch 0, which the
    // database will refuse.
    bool primeraLineaGo = false;
};
Script CortarScript(const QByteArray& bytes);

} // namespace Lotes
