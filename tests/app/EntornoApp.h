#pragma once

#include "support/CarpetaPrueba.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

#include <csignal>

// The test program of the window layer runs one QApplication (offscreen unless
// QT_QPA_PLATFORM says otherwise) and keeps the per-user settings in a
// temporary XDG_CONFIG_HOME of its own, set before anything reads them.

// Forgets that an earlier test ended the program: the recorded status and
// Qt's request to leave the event loops.
void OlvidarFin();

// The text of the unhandled-error report, as the operator reads it.
QString InformeNoControlado(long numero, const QString& descripcion);

// Writes (or with an invalid value removes) the per-user setting UBICACION.
void EscribirUbicacion(const QVariant& valor);

// Starts a program of the folder with SIGINT and SIGTERM blocked from the
// start, so the signal (Ctrl-C unless told), sent at once, waits for the
// program's own handler instead of racing its installation; then sends it and
// waits for the end. The status is -1 when the program did not end by itself
// (it could not start, crashed or hung).
CarpetaPrueba::Resultado InterrumpirAlEmpezar(const CarpetaPrueba& carpeta, const QString& programa,
                                              const QStringList& argumentos, int senal = SIGINT);

// Answers the modal dialogs of the window as an operator would: every message
// box is recorded and closed with OK; a folder dialog gets the folder set by
// ElegirCarpeta, or is cancelled when none is set.
class RespuestaDialogos : public QObject {
public:
    struct Caja {
        QString titulo;
        QString texto;
        int icono;        // QMessageBox::Icon
        QString detalles; // the box's detailed text
    };

    RespuestaDialogos();
    const QVector<Caja>& Cajas() const { return m_cajas; }
    QStringList Textos() const;
    // Called while each message box is still open (the nested event loop runs).
    void AlMostrar(std::function<void(const Caja&)> accion) { m_alMostrar = std::move(accion); }
    void ElegirCarpeta(const QString& carpeta) { m_carpeta = carpeta; }
    int DialogosCarpeta() const { return m_dialogosCarpeta; }

    // Runs the event loop until the condition holds; false if it never held
    // within the generous limit (a hang, not a measure of speed).
    static bool Esperar(const std::function<bool()>& condicion);

private:
    void Revisar();

    QTimer m_sondeo;
    QVector<Caja> m_cajas;
    std::function<void(const Caja&)> m_alMostrar;
    QString m_carpeta;
    int m_dialogosCarpeta = 0;
};
