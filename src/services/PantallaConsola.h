#pragma once

#include "services/PantallaEventos.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// The screen of unattended runs. Captions and progress go to standard output: a
// live line with a bar on a terminal, plain timestamped lines otherwise (the
// record counter at most once a second). Every message goes to standard error
// as "[title] text" and is answered at once. Ctrl-C is the console's Escape.
class PantallaConsola : public PantallaEventos {
public:
    explicit PantallaConsola(QString nombrePrograma, std::FILE* salida = stdout,
                             std::FILE* errores = stderr);
    ~PantallaConsola() override;

    void Mensaje1(const QString& texto) override;
    void Mensaje2(const QString& texto) override;
    void Progreso(int valor) override;
    void FechaNcm(const QString& texto) override;
    void Registros(const QString& texto) override;
    void CambiarPuntero(Puntero puntero) override;
    void Ceder() override;
    void Mensaje(const QString& texto, Icono icono, const QString& titulo) override;
    // On standard error, without changing the exit status.
    void Nota(const QString& texto) override;
    QString NombrePrograma() const override { return m_nombre; }

    // 0 when no error message was shown, 2 otherwise (any message but an
    // information one counts as an error message).
    int EstadoSalida() const { return m_huboError ? 2 : 0; }
    // Prints a text on standard error as it is (dbpatch's failed batch).
    void EscribirError(const QString& texto);
    // Prints a line of information on standard output, apart from the live line
    // (what a window would show at start-up: title, database, files).
    void Informar(const QString& texto);

    // SIGINT sets a flag that the next yield turns into the end with status 130.
    // SIGINT is also unblocked: a mask inherited from the parent must not
    // swallow Ctrl-C.
    static void InstalarInterrupcion();
    static bool InterrupcionPedida();

private:
    void Linea(const QString& texto, bool esContador = false);
    void Redibujar(bool forzar);

    QString m_nombre;
    std::FILE* m_salida;
    std::FILE* m_errores;
    bool m_terminal;
    bool m_huboError = false;
    QString m_mensaje1;
    QString m_mensaje2;
    int m_progreso = 0;
    QElapsedTimer m_ultimoContador;
    QElapsedTimer m_ultimoDibujo;
    bool m_lineaViva = false;
};
