/*
 * Records what the program under test shows on its screen, and can interrupt the work at a chosen
 * yield. The calls that show something append to one list, from which Textos and Secuencia build
 * what a test asserts. Ceder also counts, and that count triggers the armed action or the end of
 * the program.
 */
#include "support/PantallaGrabadora.h"

PantallaGrabadora::PantallaGrabadora(QString nombre) : m_nombre(std::move(nombre)) {}

void PantallaGrabadora::Mensaje1(const QString& texto) {
    m_llamadas.push_back({Tipo::Mensaje1, texto});
}
void PantallaGrabadora::Mensaje2(const QString& texto) {
    m_llamadas.push_back({Tipo::Mensaje2, texto});
}
void PantallaGrabadora::Progreso(int valor) {
    m_llamadas.push_back({Tipo::Progreso, QString::number(valor)});
}
void PantallaGrabadora::FechaNcm(const QString& texto) {
    m_llamadas.push_back({Tipo::FechaNcm, texto});
}
void PantallaGrabadora::Registros(const QString& texto) {
    m_llamadas.push_back({Tipo::Registros, texto});
}
void PantallaGrabadora::CambiarPuntero(Puntero puntero) {
    m_puntero = puntero;
    Llamada l{Tipo::Puntero,
              puntero == Puntero::Ocupado ? QStringLiteral("ocupado") : QStringLiteral("normal")};
    l.puntero = puntero;
    m_llamadas.push_back(l);
}
void PantallaGrabadora::Ceder() {
    ++m_cesiones;
    m_llamadas.push_back({Tipo::Ceder, QString()});
    // The action runs before the check for an end, so an end it requests takes effect in this same
    // yield. Counting starts at 1, which leaves 0 to mean that nothing is armed.
    if (m_enCesion > 0 && m_cesiones == m_enCesion && m_accionEnCesion)
        m_accionEnCesion();
    if (m_finEnCesion > 0 && m_cesiones == m_finEnCesion)
        PedirFin(0);
    if (FinPedido())
        throw FinPrograma{0};
}
void PantallaGrabadora::Mensaje(const QString& texto, Icono icono, const QString& titulo) {
    Llamada l{Tipo::Mensaje, texto};
    l.icono = icono;
    l.titulo = titulo.isEmpty() ? m_nombre : titulo;
    m_llamadas.push_back(l);
}
QString PantallaGrabadora::ElegirCarpeta(const QString&) {
    return m_respuestaCarpeta;
}

QStringList PantallaGrabadora::Textos(Tipo tipo) const {
    QStringList r;
    for (const auto& l : m_llamadas)
        if (l.tipo == tipo)
            r << l.texto;
    return r;
}

QStringList PantallaGrabadora::Secuencia() const {
    // Indexed by the value of Tipo, so the order must match the enum. "Ceder" is filtered out
    // below, but its entry keeps "Mensaje" at index 7.
    static const char* nombres[] = {"Mensaje1",  "Mensaje2", "Progreso", "FechaNcm",
                                    "Registros", "Puntero",  "Ceder",    "Mensaje"};
    QStringList r;
    for (const auto& l : m_llamadas)
        if (l.tipo != Tipo::Ceder)
            r << QStringLiteral("%1:%2").arg(QLatin1String(nombres[int(l.tipo)]), l.texto);
    return r;
}

void PantallaGrabadora::Limpiar() {
    // Notes, outcomes, pointer and armed yields are kept. As the count restarts, an armed n refers
    // to the n-th yield after this call.
    m_llamadas.clear();
    m_cesiones = 0;
}

void PantallaGrabadora::Fin(const ResultadoProceso& resultado) {
    m_resultados.push_back(resultado);
    PantallaEventos::Fin(resultado);
}
