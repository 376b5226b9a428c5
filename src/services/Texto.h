#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Files are single-byte text: Windows-1252 (the ANSI code page) and IBM850 (the
// OEM code page), one byte one character, all 256 bytes mapped both ways.
namespace Texto {
QString DesdeAnsi(QByteArrayView bytes);
// Writes the UTF-8 form of a UTF-16 text at destino (room for 3 bytes per
// unit) and returns the end; a lone surrogate becomes "?", as in
// QString::toUtf8, by which a statement run as written reaches the engine.
// nulo, when given, is set when the text holds a NUL.
char* EscribirUtf8(char* destino, QStringView texto, bool* nulo = nullptr);
// The UTF-8 bytes of each Windows-1252 byte (at most 3), as DesdeAnsi decodes it.
struct Utf8DeAnsi {
    char bytes[256][3];
    unsigned char largo[256];
};
const Utf8DeAnsi& TablaUtf8DeAnsi();
QByteArray HaciaAnsi(const QString& texto);
// The position of the first character that Windows-1252 cannot represent (of
// the first half of a surrogate pair), -1 when every one has its byte.
qsizetype PrimerNoAnsi(QStringView texto);
QString DesdeOem(const QByteArray& bytes);
QByteArray HaciaOem(const QString& texto);
// The text of a file whose encoding is not fixed: UTF-8 after a UTF-8
// byte-order mark or when the bytes are valid UTF-8, UTF-16 after its mark,
// otherwise Windows-1252. The mark is not part of the text. noDecodificable,
// when given, tells whether text after a mark was not valid in the mark's
// encoding (each bad sequence became U+FFFD); without a mark every byte reads.
QString DesdeArchivo(const QByteArray& bytes, bool* noDecodificable = nullptr);
// True when Qt has a converter for the name (the tests pin it).
bool HayConversor(const char* nombre);
// True when every byte is below 0x80: such a text is the same in UTF-8 and in
// Windows-1252, one character per byte. One OR per byte, which the compiler
// takes by the dozen.
inline bool EsAscii(QByteArrayView bytes) {
    unsigned char todos = 0;
    for (const char c : bytes)
        todos |= static_cast<unsigned char>(c);
    return todos < 0x80;
}
// True when the bytes are well-formed UTF-8 (no overlong form, no surrogate,
// nothing above U+10FFFF, no sequence cut short), as Qt's decoder reads them
// without error; unidades, when given, is then set to the length of their text
// in UTF-16 units.
bool EsUtf8(QByteArrayView bytes, qsizetype* unidades = nullptr);
// Removes the spaces (only spaces) at both ends, as the system's Trim does.
QString Recortar(const QString& texto);
// The same on a view, without a copy.
QStringView RecortarVista(QStringView texto);
} // namespace Texto

// Paths: the native separator, one added unless present, none doubled.
namespace Rutas {
QChar Separador();
// The text followed by the native separator unless it already ends with one;
// an empty text gives the separator alone.
QString ConSeparador(const QString& carpeta);
// carpeta + separator (unless present) + the relative path with native separators.
QString Unir(const QString& carpeta, const QString& relativa);
// The existing file at the path, its name matched without regard to letter case
// in its folder (the exact name first); empty text when there is none.
QString BuscarArchivo(const QString& ruta);
} // namespace Rutas
