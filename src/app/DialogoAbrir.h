#pragma once

#include <QObject>
#include <QString>

// The open-file dialog that Arcaz.CLSISTEMA's ShowOpen shows: the window's, so
// the component links no widgets. It lives as the child of the application
// named kSelectorArchivos, where the component looks for it, from its creation
// to its deletion; the console creates none.
class DialogoAbrir : public QObject {
    Q_OBJECT
public:
    DialogoAbrir();

    // The chosen file, native separators; empty when cancelled. The filter
    // list is the description with "*.extension", then every file.
    Q_INVOKABLE QString ElegirArchivo(const QString& titulo, QObject* propietario,
                                      const QString& extension, const QString& descripcion);
};
