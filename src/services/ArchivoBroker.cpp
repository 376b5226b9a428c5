#include "services/ArchivoBroker.h"

#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QVariant>

#include <optional>

namespace ArchivoBroker {

namespace {

QString g_indicado;

// The text after "=" of a key in a section of the settings file, blanks around
// it removed; nothing when the file has no such line.
std::optional<QString> TextoEnArchivo(const QString& archivo, const QString& seccion,
                                      const QString& clave) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QString> texto;
    QString actual;
    for (const QString& linea : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString limpia = linea.trimmed();
        if (limpia.startsWith(QLatin1Char('[')) && limpia.endsWith(QLatin1Char(']'))) {
            actual = limpia.mid(1, limpia.size() - 2).trimmed();
            continue;
        }
        const qsizetype igual = limpia.indexOf(QLatin1Char('='));
        if (actual == seccion && igual > 0 && limpia.left(igual).trimmed() == clave)
            texto = limpia.mid(igual + 1).trimmed();
    }
    return texto;
}

// The text up to an inline comment (a ';' after a blank), blanks around it
// removed, as the broker's file is read.
QString SinComentario(const QString& texto) {
    for (qsizetype i = 1; i < texto.size(); ++i)
        if (texto.at(i) == QLatin1Char(';') && texto.at(i - 1).isSpace())
            return texto.left(i).trimmed();
    return texto;
}

struct Lugar {
    QString ruta;
    QString nota; // how the path came about, for the message
};

} // namespace

void Indicar(const QString& ruta) {
    g_indicado = ruta;
}

QString Indicado() {
    return g_indicado;
}

QString CarpetaProgramFiles() {
    QString carpeta = qEnvironmentVariable("ProgramFiles");
    if (carpeta.isEmpty())
        carpeta = QStringLiteral("/opt");
    carpeta = QDir::toNativeSeparators(carpeta);
    while (carpeta.endsWith(Rutas::Separador()))
        carpeta.chop(1);
    return carpeta;
}

// The store reads an unquoted text with commas as a list, and cuts one at any
// ';' as if a comment began there: such a value is taken from its line again,
// as the text it is. Anything that is not text (a number, a @Variant) is
// refused by name, never turned into a folder (an empty one would have the
// bare file name looked up in the working folder).
QString Ubicacion() {
    QSettings ajustes(QStringLiteral("VORSIK"));
    const QVariant valor = ajustes.value(QStringLiteral("DEFAULT/UBICACION"));
    if (!valor.isValid())
        return QString();
    const bool lista = valor.typeId() == QMetaType::QStringList;
    if (lista || valor.typeId() == QMetaType::QString) {
        const auto texto = TextoEnArchivo(ajustes.fileName(), QStringLiteral("DEFAULT"),
                                          QStringLiteral("UBICACION"));
        const bool entreComillas = texto && texto->startsWith(QLatin1Char('"'));
        if (texto && (lista || (!entreComillas && texto->contains(QLatin1Char(';')))))
            return SinComentario(*texto);
        if (!lista)
            return valor.toString();
    }
    throw ErrorSistema(NumeroError::TipoIncompatible,
                       QStringLiteral("El ajuste UBICACION (VORSIK, DEFAULT) no se puede leer "
                                      "como texto"),
                       QStringLiteral("Arranque"));
}

QString Buscar(const QString& indicado, const QString& programFiles,
               const std::function<QString()>& ubicacion,
               const std::function<bool(const QString&)>& existe) {
    QVector<Lugar> probados;
    const auto probar = [&](const QString& ruta, const QString& nota) {
        probados.append({ruta, nota});
        return existe(ruta);
    };
    if (!indicado.isEmpty()) {
        // Named on the command line: no other file may stand in for it.
        if (probar(indicado, QStringLiteral("--broker")))
            return indicado;
    } else {
        const QString bajoProgramFiles =
            programFiles + QDir::toNativeSeparators(QStringLiteral("/Kelvane/") + kNombre);
        if (probar(bajoProgramFiles, QStringLiteral("ProgramFiles")))
            return bajoProgramFiles;
        const QString delSistema = Rutas::Unir(kCarpetaSistema, kNombre);
        if (probar(delSistema, QString()))
            return delSistema;
        // The setting is expected to end with a separator: the name is
        // appended as it is.
        const QString carpeta = ubicacion();
        const QString delUsuario = carpeta + kNombre;
        if (probar(delUsuario, carpeta.isEmpty()
                                   ? QStringLiteral("sin el ajuste UBICACION, la carpeta de "
                                                    "trabajo")
                                   : QStringLiteral("ajuste UBICACION")))
            return delUsuario;
    }
    QString texto = QStringLiteral("No se encontró el archivo del broker. Se buscó en:");
    for (const Lugar& lugar : qAsConst(probados)) {
        texto += QStringLiteral("\n  ") +
                 QDir::toNativeSeparators(QDir::current().absoluteFilePath(lugar.ruta));
        if (!lugar.nota.isEmpty())
            texto += QStringLiteral(" (%1)").arg(lugar.nota);
    }
    texto += QStringLiteral("\nPara indicar otro: --broker FILE, la variable ProgramFiles (su "
                            "carpeta Kelvane) o el ajuste UBICACION (VORSIK, DEFAULT), la "
                            "carpeta del archivo terminada en separador.");
    throw ErrorSistema(NumeroError::ArchivoNoEncontrado, texto, QStringLiteral("Arranque"));
}

QString TextoAyuda() {
    // Laid out as the exit statuses are, so the manual page made from it keeps
    // one entry per place.
    return QStringLiteral("Archivo del broker, el primero que exista:\n"
                          "  1.   el de --broker FILE, y ningún otro\n"
                          "  2.   $ProgramFiles/Kelvane/%1\n"
                          "       (sin la variable ProgramFiles, /opt/Kelvane/%1)\n"
                          "  3.   %2/%1 (instalación con el paquete)\n"
                          "  4.   la carpeta del ajuste UBICACION del usuario (VORSIK, DEFAULT),\n"
                          "       terminada en separador, seguida de %1 (sin el\n"
                          "       ajuste, la carpeta de trabajo)\n"
                          "El nombre del archivo se busca sin distinguir mayúsculas.")
        .arg(kNombre, kCarpetaSistema);
}

} // namespace ArchivoBroker
