#pragma once

#include <QString>

// The build's version information: product, numbers and the build note.
namespace Version {
inline QString Producto() {
    return QStringLiteral("TARIFFLOAD");
}
inline int Mayor() {
    return VERSION_MAYOR;
}
inline int Menor() {
    return VERSION_MENOR;
}
inline int Revision() {
    return VERSION_REVISION;
}
inline QString Comentario() {
    return QStringLiteral(COMENTARIO_VERSION);
}
// The title of messages that name none.
inline QString NombrePrograma() {
    return QStringLiteral("tariffload");
}
} // namespace Version
