#include "ScriptsPendientes.h"

#include "services/ErrorSistema.h"
#include "services/Estado.h"
#include "services/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool EsEscape(QChar c) {
    return c.unicode() >= kEscapeBase && c.unicode() <= kEscapeBase + 0xFF;
}

// The name's bytes decoded; a byte that starts no valid sequence becomes its
// escape, so that Bytes() gives the same bytes back.
QString Nombre(const QByteArray& bytes) {
    const QString nombre = QFile::decodeName(bytes);
    if (QFile::encodeName(nombre) == bytes)
        return nombre;
    QString r;
    qsizetype i = 0;
    while (i < bytes.size()) {
        bool hecho = false;
        for (qsizetype largo = 1; largo <= 4 && i + largo <= bytes.size() && !hecho; ++largo) {
            const QByteArray trozo = bytes.mid(i, largo);
            const QString parte = QFile::decodeName(trozo);
            if (!parte.isEmpty() && !parte.contains(QChar::ReplacementCharacter) &&
                QFile::encodeName(parte) == trozo) {
                r += parte;
                i += largo;
                hecho = true;
            }
        }
        if (!hecho)
            r += QChar(char16_t(kEscapeBase + quint8(bytes.at(i++))));
    }
    return r;
}

QByteArray Bytes(const QString& nombre) {
    QByteArray r;
    QString pendiente;
    for (const QChar c : nombre) {
        if (!EsEscape(c)) {
            pendiente += c;
            continue;
        }
        r += QFile::encodeName(pendiente);
        pendiente.clear();
        r += char(c.unicode() - kEscapeBase);
    }
    return r + QFile::encodeName(pendiente);
}

// What QDir::Files without System and Hidden keeps: no FIFOs, sockets or
// devices, no dot files; symbolic links count for what they point at.
bool EsScript(const QByteArray& carpeta, const char* nombre) {
    if (nombre[0] == '.')
        return false;
    struct stat datos {};
    return ::stat((carpeta + '/' + nombre).constData(), &datos) == 0 && S_ISREG(datos.st_mode);
}

QString Hex(int byte) {
    return QStringLiteral("\\x") +
           QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QStringList ListarScriptsPendientes(const QString& carpeta) {
    const QFileInfo info(carpeta);
    if (!info.isDir() || !info.isReadable()) {
        const QString ruta = QDir::toNativeSeparators(carpeta);
        throw Errores::RutaNoEncontrada(QStringLiteral(": ") + ruta);
    }
    // Read directly: QDir leaves out, without a word, the names it cannot decode.
    const QByteArray ruta = QFile::encodeName(carpeta);
    DIR* dir = ::opendir(ruta.constData());
    if (!dir)
        throw Errores::RutaNoEncontrada(QStringLiteral(": ") + QDir::toNativeSeparators(carpeta));
    QStringList scripts;
    while (const dirent* entrada = ::readdir(dir)) {
        if (!EsScript(ruta, entrada->d_name))
            continue;
        const QString nombre = Nombre(QByteArray(entrada->d_name));
        if (nombre.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
            scripts << nombre;
    }
    ::closedir(dir);
    std::sort(scripts.begin(), scripts.end(), [](const QString& a, const QString& b) {
        const int sinCaso = a.compare(b, Qt::CaseInsensitive);
        return sinCaso != 0 ? sinCaso < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    });
    return scripts;
}

QByteArray RutaDeScript(const QString& carpeta, const QString& nombre) {
    return QFile::encodeName(Rutas::ConSeparador(carpeta)) + Bytes(nombre);
}

QString NombreVisible(const QString& nombre) {
    QString r;
    r.reserve(nombre.size());
    for (const QChar c : nombre) {
        const char16_t u = c.unicode();
        if (u == '\n')
            r += QLatin1String("\\n");
        else if (u == '\r')
            r += QLatin1String("\\r");
        else if (u == '\t')
            r += QLatin1String("\\t");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            r += Hex(u);
        else if (EsEscape(c))
            r += Hex(u - kEscapeBase);
        else
            r += c;
    }
    return r;
}

QString CarpetaScripts(const QString& carpetaPrograma) {
    const QString estado = Estado::Carpeta();
    return estado.isEmpty() ? carpetaPrograma : Rutas::Unir(estado, QStringLiteral("scripts"));
}
