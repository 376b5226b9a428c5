#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// The input file of a full load, looked at whole before any table is touched:
// whether it can be loaded, how its text is encoded, and where the reading will
// stop.
namespace ArchivoEntrada {

enum class Codificacion {
    Ansi, // Windows-1252, one byte one character
    Utf8, // valid UTF-8 holding non-ASCII text, or starting with its byte-order mark
};

struct Revision {
    // Why the file cannot be loaded ("está vacío", a NUL byte in line N, a line
    // that is not UTF-8 after a UTF-8 mark); empty when it can.
    QString problema;
    Codificacion codificacion = Codificacion::Ansi;
    // The empty line where the reading stops, when non-blank lines follow it
    // (0 otherwise), and how many of them are left unread.
    int lineaVacia = 0;
    int sinLeer = 0;
};

// Reads the file once. A file that cannot be read is a problem too.
Revision Revisar(const QString& ruta);

// The note that lines were left after the empty line that ends the reading.
QString NotaSinLeer(const QString& ruta, const Revision& revision);

// Reads one line, its line end included, into buffer (grown as needed, kept
// by the caller for the next line, so a line costs no allocation): its length
// in bytes, 0 at the end of the file, -1 when the file cannot be read.
qint64 LeerLinea(QFileDevice& archivo, QByteArray& buffer);

} // namespace ArchivoEntrada
