#include "ScriptsPendientes.h"

#include "services/ArchivoEntrada.h"
#include "services/ErrorSistema.h"
#include "services/Estado.h"
#include "services/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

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

bool EsSql(const QString& nombre) {
    return nombre.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive);
}

// What a visible entry named *.sql is when it is no script: empty when it is
// a regular file (a symbolic link counts for what it points at), else what it
// is, as a refusal names it. A folder is no file at all, and nobody takes it
// for a script: nullopt, it is left out without a word.
std::optional<QString> QueEs(const QByteArray& ruta) {
    struct stat datos {};
    if (::stat(ruta.constData(), &datos) == 0) {
        if (S_ISDIR(datos.st_mode))
            return std::nullopt;
        return S_ISREG(datos.st_mode) ? QString() : ArchivoEntrada::NoEsArchivo(ruta);
    }
    const int causa = errno;
    if (::lstat(ruta.constData(), &datos) == 0 && S_ISLNK(datos.st_mode))
        switch (causa) {
        case ELOOP:
            return QStringLiteral("es un enlace simbólico en bucle");
        case ENOENT:
            return QStringLiteral("es un enlace simbólico roto: lo que nombra no existe");
        default:
            return QStringLiteral("es un enlace simbólico a algo que no se puede leer (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(causa)));
        }
    return QString::fromLocal8Bit(std::strerror(causa));
}

// Every visible entry of the folder whose name ends with ".sql" in any letter
// case, with what QueEs says of it. Read directly: QDir leaves out, without a
// word, the names it cannot decode.
QVector<std::pair<QString, QString>> EntradasSql(const QString& carpeta) {
    const QFileInfo info(carpeta);
    if (!info.isDir() || !info.isReadable()) {
        const QString ruta = QDir::toNativeSeparators(carpeta);
        throw Errores::RutaNoEncontrada(QStringLiteral(": ") + ruta);
    }
    const QByteArray ruta = QFile::encodeName(carpeta);
    DIR* dir = ::opendir(ruta.constData());
    if (!dir)
        throw Errores::RutaNoEncontrada(QStringLiteral(": ") + QDir::toNativeSeparators(carpeta));
    QVector<std::pair<QString, QString>> entradas;
    while (const dirent* entrada = ::readdir(dir)) {
        // Hidden, as QDir::Files without Hidden leaves them out.
        if (entrada->d_name[0] == '.')
            continue;
        const QString nombre = Nombre(QByteArray(entrada->d_name));
        if (!EsSql(nombre))
            continue;
        if (const auto noEs = QueEs(ruta + '/' + entrada->d_name))
            entradas.push_back({nombre, *noEs});
    }
    ::closedir(dir);
    return entradas;
}

void Ordenar(QStringList& nombres) {
    std::sort(nombres.begin(), nombres.end(), [](const QString& a, const QString& b) {
        const int sinCaso = a.compare(b, Qt::CaseInsensitive);
        return sinCaso != 0 ? sinCaso < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    });
}

QString Hex(int byte) {
    return QStringLiteral("\\x") +
           QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QStringList ListarScriptsPendientes(const QString& carpeta, QStringList* noScripts) {
    QStringList scripts;
    QStringList otros;
    QHash<QString, QString> queEs;
    for (const auto& [nombre, noEs] : EntradasSql(carpeta)) {
        if (noEs.isEmpty()) {
            scripts << nombre;
            continue;
        }
        otros << nombre;
        queEs.insert(nombre, noEs);
    }
    Ordenar(scripts);
    if (noScripts) {
        Ordenar(otros);
        noScripts->clear();
        for (const QString& nombre : qAsConst(otros))
            *noScripts << NombreVisible(nombre) + QStringLiteral(": ") + queEs.value(nombre);
    }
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
