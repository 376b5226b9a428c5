#pragma once

#include "services/PantallaEventos.h"
#include "services/ResultadoCarga.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A screen that keeps every call in order, so a test can assert the exact
// sequence of captions, progress values and messages.
class PantallaGrabadora : public PantallaEventos {
public:
    enum class Tipo { Mensaje1, Mensaje2, Progreso, FechaNcm, Registros, Puntero, Ceder, Mensaje };
    struct Llamada {
        Tipo tipo;
        QString texto; // caption, date, message text; progress as digits
        Icono icono = Icono::Ninguno;
        QString titulo;
        Puntero puntero = Puntero::Normal;
    };

    explicit PantallaGrabadora(QString nombre = QStringLiteral("tariffload"));

    void Mensaje1(const QString& texto) override;
    void Mensaje2(const QString& texto) override;
    void Progreso(int valor) override;
    void FechaNcm(const QString& texto) override;
    void Registros(const QString& texto) override;
    void CambiarPuntero(Puntero puntero) override;
    void Ceder() override;
    // Every yield is recorded, one by one.
    void CederVarias(int veces) override { Pantalla::CederVarias(veces); }
    void Mensaje(const QString& texto, Icono icono, const QString& titulo) override;
    QString ElegirCarpeta(const QString& titulo) override;
    void Nota(const QString& texto) override { m_notas << texto; }
    // Kept, then shown as the bare message, as a screen without details does.
    void Fin(const ResultadoProceso& resultado) override;
    // The outcomes of the processing runs that ended, in order.
    const QVector<ResultadoProceso>& Resultados() const { return m_resultados; }
    const QStringList& Notas() const { return m_notas; }
    QString NombrePrograma() const override { return m_nombre; }

    const QVector<Llamada>& Llamadas() const { return m_llamadas; }
    // The texts of the calls of one kind, in order (progress as digits; the
    // pointer as "ocupado"/"normal").
    QStringList Textos(Tipo tipo) const;
    QStringList Mensajes() const { return Textos(Tipo::Mensaje); }
    // The calls except yields, as "kind:text" lines, for sequence assertions.
    QStringList Secuencia() const;
    int Cesiones() const { return m_cesiones; }
    Puntero PunteroActual() const { return m_puntero; }
    void Limpiar();

    // The n-th yield (1-based) throws FinPrograma, as Escape would.
    void FinEnCesion(int n) { m_finEnCesion = n; }
    // Runs the action at the n-th yield (1-based): something that happens
    // while the work is under way.
    void EnCesion(int n, std::function<void()> accion) {
        m_enCesion = n;
        m_accionEnCesion = std::move(accion);
    }
    // What ElegirCarpeta answers.
    void RespuestaCarpeta(const QString& respuesta) { m_respuestaCarpeta = respuesta; }

private:
    QString m_nombre;
    QVector<Llamada> m_llamadas;
    int m_cesiones = 0;
    int m_finEnCesion = 0;
    int m_enCesion = 0;
    std::function<void()> m_accionEnCesion;
    Puntero m_puntero = Puntero::Normal;
    QString m_respuestaCarpeta;
    QStringList m_notas;
    QVector<ResultadoProceso> m_resultados;
};
