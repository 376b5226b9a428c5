#pragma once

#include <QString>

// The folder of writable state that a build for the package names
// (/var/lib/tariffload); empty for an installation folder, where everything
// the programs write or are given stays in the program folder.
namespace Estado {
QString Carpeta();
} // namespace Estado
