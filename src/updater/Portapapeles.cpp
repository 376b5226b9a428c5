/*
 * Replaces the clipboard's content with a text, provided the running application object is a
 * QGuiApplication.
 */
#include "Portapapeles.h"

#include <QClipboard>
#include <QGuiApplication>

void PonerEnPortapapeles(const QString& texto) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QClipboard* portapapeles = QGuiApplication::clipboard();
    portapapeles->clear();
    portapapeles->setText(texto);
}
