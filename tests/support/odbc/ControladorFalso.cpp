// An ODBC driver of the tests' own that refuses every connection and echoes the
// connection string it received in its messages, as careless drivers do: upper
// cased, cut at 512 characters and spread over two diagnostic records, the
// first ending where the string's own CORTE=n says (n characters).
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Manejador {
    std::string registros[2];
    int cuantos = 0;
};

SQLRETURN Copiar(const std::string& texto, SQLCHAR* destino, SQLSMALLINT capacidad,
                 SQLSMALLINT* largo) {
    if (largo)
        *largo = SQLSMALLINT(texto.size());
    if (!destino || capacidad <= 0)
        return SQL_SUCCESS_WITH_INFO;
    const size_t n = std::min(texto.size(), size_t(capacidad - 1));
    std::memcpy(destino, texto.data(), n);
    destino[n] = 0;
    return n < texto.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT, SQLHANDLE, SQLHANDLE* salida) {
    *salida = new Manejador;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT, SQLHANDLE h) {
    delete static_cast<Manejador*>(h);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC conexion, SQLHWND, SQLCHAR* entrada,
                                   SQLSMALLINT largoEntrada, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                   SQLUSMALLINT) {
    std::string cadena = largoEntrada == SQL_NTS
                             ? std::string(reinterpret_cast<char*>(entrada))
                             : std::string(reinterpret_cast<char*>(entrada), size_t(largoEntrada));
    for (char& c : cadena)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    size_t corte = cadena.size() / 2;
    const size_t clave = cadena.find("CORTE=");
    if (clave != std::string::npos)
        corte = size_t(std::atoi(cadena.c_str() + clave + 6));
    cadena = cadena.substr(0, 512);
    corte = std::min(corte, cadena.size());
    auto* m = static_cast<Manejador*>(conexion);
    m->registros[0] = cadena.substr(0, corte);
    m->registros[1] = cadena.substr(corte);
    m->cuantos = 2;
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE h, SQLSMALLINT numero, SQLCHAR* estado,
                                SQLINTEGER* nativo, SQLCHAR* texto, SQLSMALLINT capacidad,
                                SQLSMALLINT* largo) {
    auto* m = static_cast<Manejador*>(h);
    if (!m || numero < 1 || numero > m->cuantos)
        return SQL_NO_DATA;
    if (estado)
        std::memcpy(estado, "28000", 6);
    if (nativo)
        *nativo = 0;
    return Copiar(m->registros[numero - 1], texto, capacidad, largo);
}

} // extern "C"
