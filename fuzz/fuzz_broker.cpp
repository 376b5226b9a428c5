// The broker's file reader on random files: it reads anything without failing,
// and every section it reports is found again by its name in any letter case.
#include "Comprobar.h"

#include "ConfiguracionBroker.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QByteArray bytes = Fuzz::Bytes(datos, largo);
    const QString ruta = Fuzz::Carpeta().filePath(QStringLiteral("LinkBrokerSetup.ini"));
    {
        QFile f(ruta);
        COMPROBAR(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        COMPROBAR(f.write(bytes) == bytes.size());
    }
    ConfiguracionBroker configuracion;
    configuracion.Cargar(ruta);
    COMPROBAR(configuracion.Carpeta() == Fuzz::Carpeta().path());
    for (const char* seccion : {"NCM", "ncm", " Ncm "}) {
        const QString nombre = QString::fromLatin1(seccion);
        for (const char* clave : {"Tipo", "Motor", "Base", "Conexion", "ClaveEntorno"}) {
            const QString valor = configuracion.Valor(nombre, QString::fromLatin1(clave));
            // A value never spans lines.
            COMPROBAR(!valor.contains(QLatin1Char('\n')));
            COMPROBAR(valor == configuracion.Valor(QStringLiteral("NCM"),
                                                   QString::fromLatin1(clave).toUpper()));
            if (!valor.isEmpty())
                COMPROBAR(configuracion.TieneSeccion(nombre));
        }
    }
    return 0;
}
