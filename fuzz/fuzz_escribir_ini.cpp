// EscribirINI on random existing files. Input: a section line, a key line, a
// value line, then the file's bytes. Whatever the file holds, the write must not
// fail; for plain names the key's line is in the file afterwards, and writing the
// same key again changes nothing.
#include "Comprobar.h"

#include "services/ClassFile.h"
#include "services/Texto.h"

#include <QFile>

namespace {

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Names a reader finds again exactly as written: letters, digits and a few signs,
// nothing trimmed away, no '=' or ']' that would end them early, no ';' that
// would start a comment.
bool NombreLlano(const QString& nombre) {
    if (nombre.isEmpty())
        return false;
    for (QChar c : nombre) {
        const char a = c.toLatin1();
        const bool llano = (a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z') ||
                           (a >= '0' && a <= '9') || a == '_' || a == '.' || a == '-';
        if (!llano)
            return false;
    }
    return true;
}

bool ValorLlano(const QString& valor) {
    for (QChar c : valor)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    QByteArray resto = Fuzz::Bytes(datos, largo);
    const QString seccion = Texto::DesdeAnsi(Fuzz::PrimeraLinea(resto));
    const QString clave = Texto::DesdeAnsi(Fuzz::PrimeraLinea(resto));
    const QString valor = Texto::DesdeAnsi(Fuzz::PrimeraLinea(resto));

    const QString ruta = Fuzz::Carpeta().filePath(QStringLiteral("vorsik_actual.ini"));
    {
        QFile f(ruta);
        COMPROBAR(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        COMPROBAR(f.write(resto) == resto.size());
    }
    ArchivosINI::EscribirINI(seccion, clave, valor, ruta);
    const QByteArray escrito = Leer(ruta);

    if (!NombreLlano(seccion) || !NombreLlano(clave) || !ValorLlano(valor))
        return 0;
    const QByteArray linea = Texto::HaciaAnsi(clave.toUpper() + QLatin1Char('=') + valor) + "\r\n";
    COMPROBAR(escrito.startsWith(linea) || escrito.contains("\n" + linea));
    ArchivosINI::EscribirINI(seccion, clave, valor, ruta);
    COMPROBAR(Leer(ruta) == escrito);
    return 0;
}
