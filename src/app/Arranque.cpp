/*
 * Builds the program-wide state a run works from and returns the texts that the window or the
 * console shows. The components are created first, then the broker is pointed at its parameter
 * file and loads it, and only after that are the connection and the base type of "NCM" asked for.
 * Both forms of Iniciar end in that one sequence. The wait handlers act on the connection it
 * leaves in Global, so they have an effect only afterwards.
 */
#include "Arranque.h"

#include "OpcionesTariffload.h"
#include "Version.h"

#include "services/ArchivoBroker.h"
#include "services/Fabrica.h"
#include "services/Global.h"
#include "services/Pantalla.h"
#include "services/Texto.h"

#include <QCoreApplication>
#include <QDir>

namespace Arranque {

// Nothing is quoted in the join, so an argument that holds a space cannot be told from two
// arguments afterwards.
QString LineaComandos(const QStringList& argumentos) {
    return argumentos.mid(1).join(QLatin1Char(' '));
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
    return Iniciar(fabrica, global, OpcionesTariffload::Ajustes(lineaComandos), carpetaPrograma);
}

Campos Iniciar(FabricaObjetos& fabrica, Global& global, const AjustesCarga& ajustes,
               const QString& carpetaPrograma) {
    global.NcmMode = ajustes.NcmMode;
    global.PorSentencia = ajustes.modo == TransaccionCarga::Modo::PorSentencia;
    global.MaxRechazos = ajustes.maxRechazos;

    global.oSistema = fabrica.Crear<ISistema>(QStringLiteral("Arcaz.CLSISTEMA"));
    global.oManejo = fabrica.Crear<IManejo>(QStringLiteral("Arcaz.clManejo"));
    global.oBroker = fabrica.Crear<IBrokerCore>(QStringLiteral("LinkBroker.BrokerCore"));

    ISistema& sistema = *global.oSistema;
    // The search tests files through the system component, so oSistema must exist by now.
    global.oBroker->setParametersPath(ArchivoBroker::Buscar(
        ArchivoBroker::Indicado(), sistema.getDirectorioProgramFiles(), ArchivoBroker::Ubicacion,
        [&sistema](const QString& ruta) { return sistema.ExisteArchivo(ruta); }));
    global.oBroker->LoadParameters();

    global.ConexionNCM = global.oBroker->getDataConnectionByEntity(QStringLiteral("NCM"));
    global.TipoBase = global.oBroker->getDataConnectionTag(QStringLiteral("NCM"));

    global.CarpetaPrograma = carpetaPrograma;
    // NcmMode 1 gives datosP with ncm.txt and sufidos.txt; another value gives datos with ncm.txt
    // and sufijos.txt.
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
    // A null connection has no wait to handle and is passed over.
    if (global.ConexionNCM)
        global.ConexionNCM->AlEsperarBloqueo([&pantalla] { return pantalla.SeguirEsperando(); });
}

void EsperarSinPantalla(Global& global) {
    if (global.ConexionNCM)
        global.ConexionNCM->AlEsperarBloqueo({});
}

} // namespace Arranque
