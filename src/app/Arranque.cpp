#include "Arranque.h"

#include "Version.h"

#include "services/ArchivoBroker.h"
#include "services/Fabrica.h"
#include "services/Global.h"
#include "services/Pantalla.h"
#include "services/Texto.h"

#include <QCoreApplication>
#include <QDir>

namespace Arranque {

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

    ISistema& sistema = *global.oSistema;
    global.oBroker->setParametersPath(ArchivoBroker::Buscar(
        ArchivoBroker::Indicado(), sistema.getDirectorioProgramFiles(), ArchivoBroker::Ubicacion,
        [&sistema](const QString& ruta) { return sistema.ExisteArchivo(ruta); }));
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
