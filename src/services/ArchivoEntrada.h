#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <utility>

class ClassFile;
class QFileDevice;

// The input file of a load, a change file or the structured file tool, looked
// at whole before any table is touched: whether it can be loaded, how its text
// is encoded, and where the reading will stop. Every reader of such a file
// goes through Revisar and then reads with Abrir, so all of them take the same
// file the same way.
namespace ArchivoEntrada {

enum class Codificacion {
    Ansi, // Windows-1252, one byte one character
    Utf8, // valid UTF-8 holding non-ASCII text, or starting with its byte-order mark
};

// What tells a file that changed from the one that was checked.
struct Huella {
    qint64 tamano = -1;
    qint64 modificado = 0; // ms since the epoch
    bool operator==(const Huella& otra) const {
        return tamano == otra.tamano && modificado == otra.modificado;
    }
    bool operator!=(const Huella& otra) const { return !(*this == otra); }
};

struct Revision {
    // Why the file cannot be loaded, naming the line where it applies (a
    // directory or a device, "está vacío", no record before the empty line
    // that ends the reading, a NUL byte or another control character, UTF-16,
    // UTF-8 mixed with other bytes); empty when it can.
    QString problema;
    // The reading would end before its first record (an empty file, or an
    // empty first line): problema says so too. (A file whose lines hold only
    // blanks has a problema without it.)
    bool sinRegistros = false;
    Codificacion codificacion = Codificacion::Ansi;
    // The empty line where the reading stops, when non-blank lines follow it
    // (0 otherwise), and how many of them are left unread.
    int lineaVacia = 0;
    int sinLeer = 0;
    // The lines read whose length, in characters as they will be cut, is
    // greater than every line before them: (line, length).
    QVector<std::pair<int, qint64>> maximos;
    // Size and modification time when the check began.
    Huella huella;
};

// What is at the path (in the file system's bytes) when it is not a regular
// file: a folder, a FIFO, a device or a socket, each called what it is; empty
// for a regular file, and when nothing is there (opening it says why).
QString NoEsArchivo(const QByteArray& ruta);

// Reads the file once, up to the empty line that ends the reading (and past it
// only to count the lines left). A file that cannot be read is a problem too.
// soloWindows1252: the text goes where only Windows-1252 characters are kept
// (SQL Server's text columns): a character outside it is a problem.
Revision Revisar(const QString& ruta, bool soloWindows1252 = false);

// The problem of a line read longer than ten times the record's width (its
// line ends were not recognised); empty when there is none.
QString LineaDemasiadoLarga(const Revision& revision, qint64 anchoRegistro);

// The problem of the lines against their record, once its widths are known: a
// line too long (LineaDemasiadoLarga), or no line that goes past the record's
// first field (a file of something else: every row would hold only that
// field). Empty when there is none; a width of 0 is not checked.
QString LargoDeLineas(const Revision& revision, qint64 anchoRegistro, qint64 anchoPrimerCampo);

// The problem of a file whose size or modification time is no longer what the
// check found; empty when it is unchanged.
QString Cambiado(const QString& ruta, const Revision& revision);

Huella HuellaDe(const QString& ruta);
// "tenía N bytes y fecha dd/MM/yyyy HH:mm:ss.zzz", or "no existía".
QString ComoEra(const Huella& huella);

// Points the file object at the path and opens it for reading with the
// decoder the check chose.
void Abrir(ClassFile& archivo, const QString& ruta, const Revision& revision);

// The note that lines were left after the empty line that ends the reading.
QString NotaSinLeer(const QString& ruta, const Revision& revision);

// Whether the line (its line end included or not) ends the reading: it is
// empty, starts with its line end, or holds only a UTF-8 byte-order mark.
bool EsLineaVacia(QByteArrayView linea);

// Reads a file's lines by large blocks (the file opened unbuffered serves best):
// each line a view of the block, valid until the next call, so a line costs
// neither a call into the file nor a copy of its own.
class LectorLineas {
public:
    explicit LectorLineas(QFileDevice& archivo);
    // The next line, its line end (LF) included; empty at the end of the file.
    // False when the file cannot be read (its errorString says why).
    bool Siguiente(QByteArrayView& linea);
    // Up to n bytes that follow, without taking them: fewer only at the end.
    bool Asomar(qsizetype n, QByteArrayView& inicio);
    // Everything that is left.
    bool Resto(QByteArray& resto);
    // The bytes handed over so far: the position of the reading.
    qint64 Leidos() const { return m_leidos; }

private:
    // At least n bytes in the block past its start, or all that is left.
    bool Llenar(qsizetype n);

    QFileDevice& m_archivo;
    QByteArray m_bloque;
    qsizetype m_inicio = 0; // the first byte not handed over
    qsizetype m_fin = 0;    // the end of what was read
    qint64 m_leidos = 0;
    bool m_agotado = false; // the file gave its last byte
};

// Reads one line, its line end included, into buffer (grown as needed, kept
// by the caller for the next line, so a line costs no allocation): its length
// in bytes, 0 at the end of the file, -1 when the file cannot be read.
qint64 LeerLinea(QFileDevice& archivo, QByteArray& buffer);

} // namespace ArchivoEntrada
