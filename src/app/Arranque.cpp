#include "Arranque.h"

#include "Version.h"

#include "services/ErrorSistema.h"
#include "services/Fabrica.h"
#include "services/Global.h"
#include "services/Pantalla.h"
#include "services/Texto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <optional>

namespace Arranque {

namespace {

// Where the broker's file lives below the program-files folder.
QString ArchivoBajoProgramFiles(ISistema& sistema) {
    return sistema.getDirectorioProgramFiles() +
           QDir::toNativeSeparators(QStringLiteral("/Kelvane/LinkBrokerSetup.ini"));
}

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

// The per-user folder of the broker's file; empty when never set. The store
// reads an unquoted text with commas as a list, and cuts one at any ';' as if
// a comment began there: such a value is taken from its line again, as the
// text it is. Anything that is not text (a number, a @Variant) is refused by
// name, never turned into a folder (an empty one would have the bare file name
// looked up in the working folder).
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

} // namespace

QString LineaComandos(const QStringList& argumentos) {
    return argumentos.mid(1).join(QLatin1Char(' '));
}

int NcmModeDe(const QString& lineaComandos) {
    if (Texto::Recortar(lineaComandos).isEmpty())
        return 0;
    return lineaComandos.contains(QLatin1String("-NcmMode=1"), Qt::CaseSensitive) ? 1 : 0;
}

bool PorSentenciaDe(const QString& lineaComandos) {
    return lineaComandos.split(QLatin1Char(' '), Qt::SkipEmptyParts)
        .contains(QLatin1String("--por-sentencia"));
}

int MaxRechazosDe(const QString& lineaComandos) {
    const QStringList palabras = lineaComandos.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype i = palabras.lastIndexOf(QLatin1String("--max-rechazos"));
    if (i < 0 || i + 1 >= palabras.size())
        return -1;
    bool numero = false;
    const int n = palabras.at(i + 1).toInt(&numero);
    return numero && n >= 0 ? n : -1;
}

QString CarpetaEjecutable() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString Titulo() {
    return QStringLiteral("%1 v.%2.%3.%4 - %5")
        .arg(Version::Producto())
        .arg(Version::Mayor())
        .arg(Version::Menor())
        .arg(Version::Revision())
        .arg(Version::Comentario());
}

Campos Iniciar(FabricaObjetos& fabrica, Global& global, const QString& lineaComandos,
               const QString& carpetaPrograma) {
    global.NcmMode = NcmModeDe(lineaComandos);
    global.PorSentencia = PorSentenciaDe(lineaComandos);
    global.MaxRechazos = MaxRechazosDe(lineaComandos);

    global.oSistema = fabrica.Crear<ISistema>(QStringLiteral("Arcaz.CLSISTEMA"));
    global.oManejo = fabrica.Crear<IManejo>(QStringLiteral("Arcaz.clManejo"));
    global.oBroker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));

    // The setting is expected to end with a separator: the name is appended as
    // it is, and whether that file exists is left to the broker.
    if (global.oSistema->ExisteArchivo(ArchivoBajoProgramFiles(*global.oSistema)))
        global.oBroker->setParametersPath(ArchivoBajoProgramFiles(*global.oSistema));
    else
        global.oBroker->setParametersPath(Ubicacion() + QStringLiteral("LinkBrokerSetup.ini"));
    global.oBroker->LoadParameters();

    global.ConexionNCM = global.oBroker->getDataConnectionByEntity(QStringLiteral("NCM"));
    global.TipoBase = global.oBroker->getDataConnectionTag(QStringLiteral("NCM"));

    global.CarpetaPrograma = carpetaPrograma;
    const QString datos = Rutas::ConSeparador(carpetaPrograma) +
                          QDir::toNativeSeparators(global.NcmMode == 1 ? QStringLiteral("datosP/")
                                                                       : QStringLiteral("datos/"));
    Campos campos;
    campos.Titulo = Titulo();
    campos.DbType = QStringLiteral("Base de datos: ") + global.TipoBase;
    campos.TxtNCM = datos + QStringLiteral("ncm.txt");
    campos.TxtSuf = datos + (global.NcmMode == 1 ? QStringLiteral("sufidos.txt")
                                                 : QStringLiteral("sufijos.txt"));
    return campos;
}

void EsperarConPantalla(Global& global, Pantalla& pantalla) {
    if (global.ConexionNCM)
        global.ConexionNCM->AlEsperarBloqueo([&pantalla] { return pantalla.SeguirEsperando(); });
}

void EsperarSinPantalla(Global& global) {
    if (global.ConexionNCM)
        global.ConexionNCM->AlEsperarBloqueo({});
}

} // namespace Arranque
