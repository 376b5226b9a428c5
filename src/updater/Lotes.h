#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a script is cut into the batches that are sent to the database: its lines,
// the separators normalised to CR LF "GO", and the cut.
namespace Lotes {

// The script text: the lines of the bytes (UTF-8 with or without its mark,
// UTF-16 with its mark, otherwise Windows-1252), each followed by CR LF.
// CR or CR LF end a line; a lone LF stays inside it; a last line without a line
// end is kept.
QString TextoDelScript(const QByteArray& bytes);

// The nine replacements that turn every separator line written go, Go or gO into
// CR LF "GO", applied one after the other in their fixed order.
QString NormalizarSeparadores(QString texto);

// The pieces between the occurrences of CR LF "GO"; an empty text gives none.
QStringList Piezas(const QString& texto);

// The batches of a script: every piece but the last, each followed by CR LF.
QStringList Cortar(const QByteArray& bytes);

// The batches, and how many non-blank lines the last piece (never run) holds.
struct Script {
    QStringList lotes;
    int lineasSinEjecutar = 0;
    bool sinSeparador = false; // no separator at all: the whole text is that piece
};
Script CortarScript(const QByteArray& bytes);

} // namespace Lotes
