#pragma once

#include <QString>

struct ResultadoProceso;

// The screen port: all the loads know of a window. Implemented by the windows,
// by the console, and by a recording screen in the tests.
class Pantalla {
public:
    enum class Icono { Ninguno, Informacion, Critico, Exclamacion, Pregunta };
    enum class Puntero { Normal, Ocupado };

    virtual ~Pantalla() = default;

    virtual void Mensaje1(const QString& texto) = 0; // LbMensaje1: step caption
    virtual void Mensaje2(const QString& texto) = 0; // LbMensaje2: detail caption
    // LbMensaje2 := the line counter of a row loop, in decimal digits, once a
    // line: a screen that does not show every one need not write it.
    virtual void Contador(qint64 lineas) { Mensaje2(QString::number(lineas)); }
    virtual void Progreso(int valor) = 0;             // PB1, 0..100
    virtual void FechaNcm(const QString& texto) = 0;  // Lbl_FechaNCM
    virtual void Registros(const QString& texto) = 0; // LbReg
    virtual void CambiarPuntero(Puntero puntero) = 0;
    // Lets the screen handle pending events; throws FinPrograma when the
    // operator asked to end (Escape, Ctrl-C).
    virtual void Ceder() = 0;
    // One step of a long work: its caption, its progress (none below 0), then
    // a yield, so the step shows before its work.
    void Paso(const QString& leyenda, int progreso = -1) {
        Mensaje1(leyenda);
        if (progreso >= 0)
            Progreso(progreso);
        Ceder();
    }
    // A step between two progress values: the first, the step, the second,
    // and a yield.
    void Paso(int antes, const QString& leyenda, int despues) {
        Progreso(antes);
        Paso(leyenda);
        Progreso(despues);
        Ceder();
    }
    // As many yields as told, one after another (after each field of a line):
    // a screen that yields by time looks at it once.
    virtual void CederVarias(int veces) {
        for (int i = 0; i < veces; ++i)
            Ceder();
    }
    // While the database waits for another process that holds it: lets the
    // screen handle pending events without throwing; false once the operator
    // asked to end, so the wait is given up. A screen without events waits.
    virtual bool SeguirEsperando() { return true; }
    // Within a row loop, after each line read: the lines done so far, and the
    // bytes of the input read against its size (what the total is estimated
    // from). Called for every line, so a screen that shows it must keep the
    // call to a clock read; the window and the recording screen ignore it.
    virtual void Avance(qint64 lineas, qint64 bytesLeidos, qint64 bytesTotales) {
        Q_UNUSED(lineas);
        Q_UNUSED(bytesLeidos);
        Q_UNUSED(bytesTotales);
    }
    // Modal message with one OK button; an empty title means the program's name.
    virtual void Mensaje(const QString& texto, Icono icono = Icono::Ninguno,
                         const QString& titulo = QString()) = 0;
    // The end of the processing run: "Fin del proceso", with what the run did.
    // A screen without a place for the summary shows the bare message.
    virtual void Fin(const ResultadoProceso& resultado) {
        Q_UNUSED(resultado);
        Mensaje(QStringLiteral("Fin del proceso"), Icono::Informacion);
    }
    // A remark that is no error and asks nothing of the operator (the console
    // writes it on standard error); a screen without a place for it drops it.
    virtual void Nota(const QString& texto) { Q_UNUSED(texto); }
    // The folder chooser: the chosen folder's path, or empty text when cancelled.
    virtual QString ElegirCarpeta(const QString& titulo) {
        Q_UNUSED(titulo);
        return QString();
    }
};
