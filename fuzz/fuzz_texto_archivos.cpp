// The decoding of input files: random bytes through the Windows-1252 and OEM
// converters, through the choice between UTF-8, UTF-16 and Windows-1252 of the
// files whose encoding is not fixed, and through ClassFile's line reading of a
// real file, and through the check of input files. One byte is one character both ways in the code
// pages, valid UTF-8 is read as UTF-8 and anything else as Windows-1252, and the lines read are the
// file's bytes in order.
#include "Comprobar.h"

#include "services/ArchivoEntrada.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"
#include "support/PantallaGrabadora.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

void LeerPorLineas(const QByteArray& bytes) {
    const QString ruta = Fuzz::Carpeta().filePath(QStringLiteral("entrada.txt"));
    {
        QFile f(ruta);
        COMPROBAR(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        COMPROBAR(f.write(bytes) == bytes.size());
    }
    PantallaGrabadora pantalla;
    ClassFile archivo(pantalla);
    archivo.Ubicacion_Archivo(ruta);
    archivo.Abrir_Archivo(1);
    COMPROBAR(archivo.Archivo_Estado());
    qsizetype posicion = 0;
    // The loads read until FindeArchivo: the end, or an empty line.
    while (!archivo.FindeArchivo()) {
        COMPROBAR(posicion < bytes.size());
        const QString linea = archivo.LeerLinea();
        COMPROBAR(!linea.contains(QLatin1Char('\n')));
        const QByteArray crudo = Texto::HaciaAnsi(linea);
        COMPROBAR(bytes.mid(posicion, crudo.size()) == crudo);
        posicion += crudo.size();
        if (bytes.mid(posicion, 2) == "\r\n")
            posicion += 2;
        else if (bytes.mid(posicion, 1) == "\n")
            posicion += 1;
        else if (bytes.mid(posicion) == "\r")
            posicion += 1; // a CR that ends the file ends the last line too
        else
            COMPROBAR(posicion == bytes.size());
    }
    // The reading ends at the end, or at a line that starts with its line end
    // or holds only a UTF-8 byte-order mark.
    COMPROBAR(ArchivoEntrada::EsLineaVacia(QByteArrayView(bytes).sliced(posicion)));
    if (posicion == bytes.size()) {
        bool fallo = false;
        try {
            archivo.LeerLinea();
        } catch (const ErrorSistema&) {
            fallo = true; // reading past the end fails, as the loads expect
        }
        COMPROBAR(fallo);
    }
    archivo.Cerrar_Archivo();
    COMPROBAR(pantalla.Mensajes().isEmpty());
}

// A file the check accepts reads, with the decoder it chose, into text with no
// control character but tab, and UTF-8 lines lose nothing.
void RevisarYLeer(const QByteArray& bytes) {
    const QString ruta = Fuzz::Carpeta().filePath(QStringLiteral("entrada.txt"));
    const ArchivoEntrada::Revision revision = ArchivoEntrada::Revisar(ruta, true);
    COMPROBAR(revision.problema.isEmpty() || !revision.problema.contains(QChar(0)));
    COMPROBAR(!revision.sinRegistros || !revision.problema.isEmpty());
    if (!revision.problema.isEmpty())
        return;
    PantallaGrabadora pantalla;
    ClassFile archivo(pantalla);
    ArchivoEntrada::Abrir(archivo, ruta, revision);
    COMPROBAR(archivo.Archivo_Estado());
    int lineas = 0;
    while (!archivo.FindeArchivo()) {
        const QString linea = archivo.LeerLinea();
        ++lineas;
        for (const QChar c : linea)
            COMPROBAR(c == QLatin1Char('\t') || (c.unicode() >= 0x20 && c.unicode() != 0x7F));
        if (revision.codificacion == ArchivoEntrada::Codificacion::Utf8) {
            COMPROBAR(!linea.contains(QChar::ReplacementCharacter) ||
                      bytes.contains("\xEF\xBF\xBD"));
            COMPROBAR(Texto::PrimerNoAnsi(linea) < 0);
        }
    }
    COMPROBAR(lineas > 0);
    archivo.Cerrar_Archivo();
    COMPROBAR(ArchivoEntrada::Cambiado(ruta, revision).isEmpty());
}

void ElegirCodificacion(const QByteArray& bytes) {
    const QString texto = Texto::DesdeArchivo(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // The mark is dropped once: a second one is text of the file.
        COMPROBAR(texto == QString::fromUtf8(bytes));
        return;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Whole, well-formed UTF-16 comes back to its bytes; Qt's decoder drops
        // a second mark right after the first.
        const bool le = bytes.startsWith("\xFF\xFE");
        QStringEncoder utf16(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        const QByteArray vuelta = utf16.encode(texto);
        if (!utf16.hasError() && bytes.size() % 2 == 0 &&
            !texto.contains(QChar::ReplacementCharacter))
            COMPROBAR(vuelta == bytes.mid(2) ||
                      (bytes.mid(2, 2) == bytes.left(2) && vuelta == bytes.mid(4)));
        return;
    }
    const bool utf8Valido = QString::fromUtf8(bytes).toUtf8() == bytes;
    COMPROBAR(texto == (utf8Valido ? QString::fromUtf8(bytes) : Texto::DesdeAnsi(bytes)));
}

// The check's reading of UTF-8 gives Qt's decoder's verdict, and the same
// length of text.
void Utf8ComoQt(const QByteArray& bytes) {
    QStringDecoder qt(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString texto = qt.decode(bytes);
    qsizetype unidades = -1;
    const bool valido = Texto::EsUtf8(bytes, &unidades);
    COMPROBAR(valido == !qt.hasError());
    COMPROBAR(!valido || unidades == texto.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QByteArray bytes = Fuzz::Bytes(datos, largo);

    const QString ansi = Texto::DesdeAnsi(bytes);
    COMPROBAR(ansi.size() == bytes.size());
    COMPROBAR(Texto::HaciaAnsi(ansi) == bytes);

    const QString oem = Texto::DesdeOem(bytes);
    COMPROBAR(oem.size() == bytes.size());
    COMPROBAR(Texto::HaciaOem(oem) == bytes);

    ElegirCodificacion(bytes);
    Utf8ComoQt(bytes);
    LeerPorLineas(bytes);
    RevisarYLeer(bytes);
    return 0;
}
