#pragma once

#include "VistaActualizador.h"

#include "support/PantallaGrabadora.h"

#include <QStringList>

#include <functional>

// A view that keeps every call in order, each with the number of yields and
// messages the screen had seen by then.
class VistaGrabadora : public VistaActualizador {
public:
    explicit VistaGrabadora(PantallaGrabadora& pantalla) : m_pantalla(pantalla) {}

    void ActivarTemporizador() override { Anotar(QStringLiteral("temporizador")); }
    void AgregarScript(const QString& nombre) override {
        Anotar(QStringLiteral("lista:") + nombre);
    }
    void MostrarLineaDeComandos(const QString& texto) override {
        Anotar(QStringLiteral("comandos:") + texto);
    }
    void DesactivarBoton() override { Anotar(QStringLiteral("boton inactivo")); }
    void ScriptEnCurso(int posicion, const QString& nombre) override {
        Anotar(QStringLiteral("script %1:%2").arg(posicion).arg(nombre));
    }
    void LoteEnCurso(int indice, const QString& lote) override {
        if (alPasarLote)
            alPasarLote(indice);
        Anotar(QStringLiteral("lote %1 tras %2 cesiones:%3")
                   .arg(indice)
                   .arg(m_pantalla.Cesiones())
                   .arg(lote));
    }
    void CopiarAlPortapapeles(const QString& texto) override {
        Anotar(QStringLiteral("portapapeles tras %1 mensajes:%2")
                   .arg(m_pantalla.Mensajes().size())
                   .arg(texto));
    }

    // The message as the window shows it, through the screen.
    void MensajeDeFallo(const QString& descripcion, const QString& donde,
                        const QString& lote) override {
        m_pantalla.Mensaje(descripcion + donde + lote, Pantalla::Icono::Critico,
                           QStringLiteral("¡Atencion!"));
    }
    void MostrarComprobacion(const QString& listado, const QString& conclusion,
                             bool empezaria) override {
        Anotar(QStringLiteral("comprobacion %1:").arg(empezaria ? "empezaria" : "rehusada") +
               listado + QStringLiteral("|") + conclusion);
    }
    void Confirmado(int scripts, int lotes, qint64) override {
        Anotar(QStringLiteral("confirmado:%1 scripts, %2 lotes").arg(scripts).arg(lotes));
    }

    // Called before each batch is recorded (a test that changes the world
    // while the run goes on).
    std::function<void(int indice)> alPasarLote;

    const QStringList& Registro() const { return m_registro; }
    void Limpiar() { m_registro.clear(); }

private:
    void Anotar(const QString& texto) { m_registro << texto; }
    PantallaGrabadora& m_pantalla;
    QStringList m_registro;
};
