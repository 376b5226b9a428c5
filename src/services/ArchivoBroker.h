#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Where both programs find the broker's file, in one order:
//   1. the file named by --broker (then only that one);
//   2. $ProgramFiles/Kelvane/LinkBrokerSetup.ini (without the variable, /opt);
//   3. /etc/tariffload/LinkBrokerSetup.ini, where the package keeps it;
//   4. the folder of the per-user setting UBICACION followed directly by
//      LinkBrokerSetup.ini (no setting: the bare name, in the working folder).
// The name is matched without regard to letter case in its folder.
namespace ArchivoBroker {

inline const QString kNombre = QStringLiteral("LinkBrokerSetup.ini");
// The system-wide folder of the file in a package installation.
inline const QString kCarpetaSistema = QStringLiteral("/etc/tariffload");

// The file named on the command line (--broker FILE); empty for none. Set once
// by main before start-up.
void Indicar(const QString& ruta);
QString Indicado();

// The program-files folder: the variable ProgramFiles, else /opt; native
// separators, no final separator.
QString CarpetaProgramFiles();

// The per-user folder of the broker's file; empty when never set. A value that
// is not text raises an error naming the setting.
QString Ubicacion();

// The first place of the order that holds the file, as it was built. existe
// answers whether a path holds it; programFiles is the program-files folder;
// ubicacion is asked only when the places before it hold nothing. When none
// holds it, raises an error that lists every path tried and how to name
// another.
QString Buscar(const QString& indicado, const QString& programFiles,
               const std::function<QString()>& ubicacion,
               const std::function<bool(const QString&)>& existe);

// The order above as the usage text gives it.
QString TextoAyuda();

} // namespace ArchivoBroker
