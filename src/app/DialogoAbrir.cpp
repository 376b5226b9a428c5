/*
 * Shows a modal dialog for one existing file and returns its path, from an object that callers
 * find by name under the application, which must therefore exist first.
 */
#include "DialogoAbrir.h"

#include "services/Componentes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QWidget>

DialogoAbrir::DialogoAbrir() : QObject(QCoreApplication::instance()) {
    setObjectName(QLatin1String(kSelectorArchivos));
}

QString DialogoAbrir::ElegirArchivo(const QString& titulo, QObject* propietario,
                                    const QString& extension, const QString& descripcion) {
    const QString filtro = QStringLiteral("%1 (*.%2);;%3 (*)")
                               .arg(descripcion, extension, QStringLiteral("Todos los archivos"));
    // An owner that is not a widget casts to null, and the dialog then opens without a parent.
    QFileDialog dialogo(qobject_cast<QWidget*>(propietario), titulo, QString(), filtro);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setDefaultSuffix(extension);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialogo.selectedFiles().constFirst());
}
