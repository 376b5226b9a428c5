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

// The main database is busy or out of reach, and a later try may succeed:
// another process holds its lock, an I/O error, its file or folder is missing
// or cannot be reached, the server refused or did not answer. A file that is
// no database, is damaged or is read-only is a plain ErrorSistema: a retry
// would meet it again. Nothing was changed.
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

// The errors the system raises itself, each number named once here. Most stand for a
// runtime error the messages have always shown, so they keep its number and its text; a
// case may add its detail after the text (": path", " (column)").
namespace NumeroError {
constexpr long ErrorDeAplicacion = 5; // also "invalid procedure call or argument"
constexpr long Desbordamiento = 6;
constexpr long SinMemoria = 7;
constexpr long TipoIncompatible = 13;
constexpr long NombreIncorrecto = 52;
constexpr long ArchivoNoEncontrado = 53;
constexpr long ModoIncorrecto = 54;
constexpr long ErrorES = 57;
constexpr long FinDeArchivo = 62;
constexpr long PermisoDenegado = 70;
constexpr long ErrorDeAcceso = 75;
constexpr long RutaNoEncontrada = 76;
constexpr long SinObjeto = 91;
constexpr long UsoNoValidoDeNull = 94;
constexpr long NoSePuedeCrearObjeto = 429;
constexpr long SinRegistroActual = 3021;
constexpr long BaseDeDatos = 3146;
constexpr long ElementoNoEncontrado = 3265;
constexpr long ObjetoCerrado = 3704;
constexpr long ObjetoAbierto = 3705;
constexpr long SinTextoDeComando = -2147217908L;
} // namespace NumeroError

// An error of the catalogue below: its number and its text.
struct ErrorConocido {
    long numero;
    const char* texto; // UTF-8

    ErrorSistema operator()(const QString& detalle = QString(),
                            const QString& origen = QString()) const {
        return ErrorSistema(numero, QString::fromUtf8(texto) + detalle, origen);
    }
};

namespace Errores {
inline constexpr ErrorConocido ArgumentoNoValido{NumeroError::ErrorDeAplicacion,
                                                 "Argumento o llamada a procedimiento no válida"};
inline constexpr ErrorConocido Desbordamiento{NumeroError::Desbordamiento, "Desbordamiento"};
inline constexpr ErrorConocido SinMemoria{NumeroError::SinMemoria, "Memoria insuficiente"};
inline constexpr ErrorConocido TipoIncompatible{NumeroError::TipoIncompatible,
                                                "No coinciden los tipos"};
inline constexpr ErrorConocido NombreIncorrecto{NumeroError::NombreIncorrecto,
                                                "Nombre o número de archivo incorrecto"};
inline constexpr ErrorConocido ArchivoNoEncontrado{NumeroError::ArchivoNoEncontrado,
                                                   "No se encontró el archivo"};
inline constexpr ErrorConocido ModoIncorrecto{NumeroError::ModoIncorrecto,
                                              "Modo de archivo incorrecto"};
inline constexpr ErrorConocido ErrorES{NumeroError::ErrorES, "Error de E/S de dispositivo"};
inline constexpr ErrorConocido FinDeArchivo{NumeroError::FinDeArchivo,
                                            "La entrada pasó del final del archivo"};
inline constexpr ErrorConocido PermisoDenegado{NumeroError::PermisoDenegado, "Permiso denegado"};
inline constexpr ErrorConocido ErrorDeAcceso{NumeroError::ErrorDeAcceso,
                                             "Error de acceso a la ruta o el archivo"};
inline constexpr ErrorConocido RutaNoEncontrada{NumeroError::RutaNoEncontrada,
                                                "No se ha encontrado la ruta de acceso"};
inline constexpr ErrorConocido SinObjeto{
    NumeroError::SinObjeto,
    "Variable de tipo Object o la variable de bloque With no está establecida"};
inline constexpr ErrorConocido UsoNoValidoDeNull{NumeroError::UsoNoValidoDeNull,
                                                 "Uso no válido de Null"};
inline constexpr ErrorConocido SinRegistroActual{
    NumeroError::SinRegistroActual,
    "BOF o EOF es True, o el registro actual se eliminó. La operación solicitada requiere un "
    "registro actual."};
inline constexpr ErrorConocido ElementoNoEncontrado{
    NumeroError::ElementoNoEncontrado,
    "No se encontró el elemento en la colección que corresponde con el nombre o el ordinal "
    "solicitado"};
inline constexpr ErrorConocido ObjetoCerrado{
    NumeroError::ObjetoCerrado, "No se permite realizar esta operación si el objeto está cerrado."};
inline constexpr ErrorConocido ObjetoAbierto{
    NumeroError::ObjetoAbierto, "No se permite realizar esta operación si el objeto está abierto."};
inline constexpr ErrorConocido SinTextoDeComando{
    NumeroError::SinTextoDeComando,
    "No se ha establecido el texto del comando para el objeto de comando."};
} // namespace Errores
