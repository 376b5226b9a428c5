#pragma once

#include <QString>

#include <exception>
#include <string>

// The one error type of the system: what the messages need to show.
// A statement that fails in the main database raises it; the local services
// catch it and report it themselves.
class ErrorSistema : public std::exception {
public:
    ErrorSistema(long numero, QString descripcion, QString origen = QString())
        : m_numero(numero), m_descripcion(std::move(descripcion)), m_origen(std::move(origen)),
          m_utf8(m_descripcion.toStdString()) {}

    long Numero() const { return m_numero; }
    const QString& Descripcion() const { return m_descripcion; }
    const QString& Origen() const { return m_origen; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    long m_numero;
    QString m_descripcion;
    QString m_origen;
    std::string m_utf8;
};

// The main database cannot be reached: its file cannot be opened, the
// connection failed. Nothing was changed; a later try may succeed.
class BaseNoDisponible : public ErrorSistema {
public:
    using ErrorSistema::ErrorSistema;
    explicit BaseNoDisponible(const ErrorSistema& causa)
        : ErrorSistema(causa.Numero(), causa.Descripcion(), causa.Origen()) {}
};

// Not an error: unwinds to main and ends the program with the given status
// (Escape in the window, Ctrl-C in the console, or a run that ends the program).
struct FinPrograma {
    int estado = 0;
};

// Error numbers of our own, for failures that have no engine behind them.
namespace NumeroError {
constexpr long NoSePuedeCrearObjeto = 429;
constexpr long ArchivoNoEncontrado = 53;
constexpr long Desbordamiento = 6;
constexpr long ErrorDeAplicacion = 5;
constexpr long TipoIncompatible = 13;
constexpr long BaseDeDatos = 3146;
} // namespace NumeroError
