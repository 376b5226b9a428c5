// An ODBC driver of the tests' own, in two ways given by its connection string:
// - without REGISTRO: it refuses every connection and echoes the connection
//   string in its messages, as careless drivers do: upper-cased, cut at 512
//   characters and spread over two diagnostic records, the first ending after
//   CORTE=n characters;
// - with REGISTRO=file: it connects and writes to that file, one line each,
//   what it is asked to run (PREPARAR text, EJECUTAR, DIRECTO text). INFO=si|no
//   is what it answers about batches (any other value: nothing), PREPARA=no
//   makes it refuse to prepare a text with a semicolon, RECHAZA=text to prepare
//   a text that contains text, DBMS= names its database. FALLA=text makes it
//   refuse to run every statement that contains text, in its own text or in a
//   value bound to it; EJECUTAR is followed by the bound values, between |. With
//   TRANCOUNT=file it answers SELECT @@TRANCOUNT with the number that file
//   holds when asked (a missing or empty file: an error), so a test can play a
//   server that rolled its transaction back by itself. It keeps the autocommit
//   setting it is given.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Manejador {
    Manejador* padre = nullptr; // a statement's connection
    std::string registros[2];
    int cuantos = 0;
    // A connection's settings.
    std::string registro, info, prepara, dbms = "Falso", falla, trancount;
    // The SQLSTATE of a refused connection (ESTADO= of its string).
    std::string estado = "28000";
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    std::string rechaza;
    // A statement's prepared text and its bound values, and the row of
    // @@TRANCOUNT not yet fetched.
    std::string preparado;
    struct Ligado {
        SQLSMALLINT tipo;
        const void* valor;
        SQLLEN* largo;
    };
    std::vector<Ligado> ligados;
    bool conFila = false, filaPendiente = false;
    SQLINTEGER cuenta = 0;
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

std::string Texto(SQLCHAR* p, SQLINTEGER largo) {
    return largo == SQL_NTS ? std::string(reinterpret_cast<char*>(p))
                            : std::string(reinterpret_cast<char*>(p), size_t(largo));
}

// The value of KEY= in a connection string (keys in upper case), or "".
std::string Valor(const std::string& cadena, const std::string& clave) {
    std::string mayus = cadena;
    for (char& c : mayus)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    size_t i = 0;
    while ((i = mayus.find(clave + "=", i)) != std::string::npos) {
        if (i == 0 || cadena[i - 1] == ';') {
            const size_t inicio = i + clave.size() + 1;
            return cadena.substr(inicio, cadena.find(';', inicio) - inicio);
        }
        ++i;
    }
    return std::string();
}

void Anotar(const Manejador* sentencia, const std::string& linea) {
    if (FILE* f = std::fopen(sentencia->padre->registro.c_str(), "a")) {
        std::fprintf(f, "%s\n", linea.c_str());
        std::fclose(f);
    }
}

// A bound value as UTF-8 (UTF-16 values by their code units, enough for the
// tests' texts).
std::string TextoLigado(const Manejador::Ligado& l) {
    if (l.largo && *l.largo == SQL_NULL_DATA)
        return "NULL";
    std::string r;
    if (l.tipo == SQL_C_WCHAR) {
        const auto* p = static_cast<const SQLWCHAR*>(l.valor);
        const size_t n =
            l.largo && *l.largo != SQL_NTS
                ? size_t(*l.largo) / sizeof(SQLWCHAR)
                : std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(p));
        for (size_t i = 0; i < n; ++i) {
            const unsigned c = p[i];
            if (c < 0x80) {
                r += char(c);
            } else if (c < 0x800) {
                r += char(0xC0 | (c >> 6));
                r += char(0x80 | (c & 0x3F));
            } else {
                r += char(0xE0 | (c >> 12));
                r += char(0x80 | ((c >> 6) & 0x3F));
                r += char(0x80 | (c & 0x3F));
            }
        }
        return r;
    }
    const auto* p = static_cast<const char*>(l.valor);
    return l.largo && *l.largo != SQL_NTS ? std::string(p, size_t(*l.largo)) : std::string(p);
}

SQLRETURN Error(Manejador* m, const std::string& texto) {
    m->registros[0] = texto;
    m->cuantos = 1;
    return SQL_ERROR;
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT tipo, SQLHANDLE entrada, SQLHANDLE* salida) {
    auto* m = new Manejador;
    if (tipo == SQL_HANDLE_STMT)
        m->padre = static_cast<Manejador*>(entrada);
    *salida = m;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT, SQLHANDLE h) {
    delete static_cast<Manejador*>(h);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC conexion, SQLINTEGER atributo, SQLPOINTER valor,
                                    SQLINTEGER) {
    if (atributo == SQL_ATTR_AUTOCOMMIT)
        static_cast<Manejador*>(conexion)->autocommit = SQLULEN(reinterpret_cast<uintptr_t>(valor));
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC conexion, SQLINTEGER, SQLPOINTER valor, SQLINTEGER,
                                    SQLINTEGER*) {
    if (valor)
        *static_cast<SQLULEN*>(valor) = static_cast<Manejador*>(conexion)->autocommit;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC conexion, SQLHWND, SQLCHAR* entrada,
                                   SQLSMALLINT largoEntrada, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                   SQLUSMALLINT) {
    std::string cadena = Texto(entrada, largoEntrada);
    auto* m = static_cast<Manejador*>(conexion);
    m->registro = Valor(cadena, "REGISTRO");
    if (!m->registro.empty()) {
        m->info = Valor(cadena, "INFO");
        m->prepara = Valor(cadena, "PREPARA");
        if (!Valor(cadena, "DBMS").empty())
            m->dbms = Valor(cadena, "DBMS");
        m->falla = Valor(cadena, "FALLA");
        m->rechaza = Valor(cadena, "RECHAZA");
        m->trancount = Valor(cadena, "TRANCOUNT");
        return SQL_SUCCESS;
    }
    for (char& c : cadena)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string estado = Valor(cadena, "ESTADO");
    if (estado.size() == 5)
        m->estado = estado;
    size_t corte = cadena.size() / 2;
    const std::string valor = Valor(cadena, "CORTE");
    if (!valor.empty())
        corte = size_t(std::atoi(valor.c_str()));
    cadena = cadena.substr(0, 512);
    corte = std::min(corte, cadena.size());
    m->registros[0] = cadena.substr(0, corte);
    m->registros[1] = cadena.substr(corte);
    m->cuantos = 2;
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC conexion, SQLUSMALLINT tipo, SQLPOINTER valor,
                             SQLSMALLINT capacidad, SQLSMALLINT* largo) {
    auto* m = static_cast<Manejador*>(conexion);
    const bool dice = m->info == "si" || m->info == "no";
    switch (tipo) {
    case SQL_DBMS_NAME:
        return Copiar(m->dbms, static_cast<SQLCHAR*>(valor), capacidad, largo);
    case SQL_DRIVER_NAME:
        return Copiar("controlador_falso.so", static_cast<SQLCHAR*>(valor), capacidad, largo);
    case SQL_DRIVER_ODBC_VER:
        return Copiar("03.00", static_cast<SQLCHAR*>(valor), capacidad, largo);
    case SQL_MULT_RESULT_SETS:
        if (!dice)
            return Error(m, "sin respuesta");
        return Copiar(m->info == "si" ? "Y" : "N", static_cast<SQLCHAR*>(valor), capacidad, largo);
    case SQL_BATCH_SUPPORT:
        if (!dice)
            return Error(m, "sin respuesta");
        *static_cast<SQLUINTEGER*>(valor) = m->info == "si" ? SQL_BS_ROW_COUNT_EXPLICIT : 0;
        return SQL_SUCCESS;
    default:
        return Error(m, "sin respuesta");
    }
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT sentencia, SQLCHAR* texto, SQLINTEGER largo) {
    auto* m = static_cast<Manejador*>(sentencia);
    m->preparado = Texto(texto, largo);
    Anotar(m, "PREPARAR " + m->preparado);
    if (m->padre->prepara == "no" && m->preparado.find(';') != std::string::npos)
        return Error(m, "una sola sentencia por texto");
    if (!m->padre->rechaza.empty() && m->preparado.find(m->padre->rechaza) != std::string::npos)
        return Error(m, "no se prepara: " + m->padre->rechaza);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT sentencia, SQLUSMALLINT numero, SQLSMALLINT,
                                   SQLSMALLINT tipo, SQLSMALLINT, SQLULEN, SQLSMALLINT,
                                   SQLPOINTER valor, SQLLEN, SQLLEN* largo) {
    auto* m = static_cast<Manejador*>(sentencia);
    if (numero < 1)
        return Error(m, "parámetro 0");
    if (m->ligados.size() < numero)
        m->ligados.resize(numero);
    m->ligados[numero - 1] = {tipo, valor, largo};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT sentencia) {
    auto* m = static_cast<Manejador*>(sentencia);
    std::string linea = "EJECUTAR", valores = m->preparado;
    for (size_t i = 0; i < m->ligados.size(); ++i) {
        const std::string v = TextoLigado(m->ligados[i]);
        linea += (i ? "|" : " ") + v;
        valores += "\n" + v;
    }
    Anotar(m, linea);
    if (!m->padre->falla.empty() && valores.find(m->padre->falla) != std::string::npos)
        return Error(m, "falla pedida: " + m->padre->falla);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT sentencia, SQLCHAR* texto, SQLINTEGER largo) {
    auto* m = static_cast<Manejador*>(sentencia);
    const std::string sql = Texto(texto, largo);
    Anotar(m, "DIRECTO " + sql);
    if (m->padre->prepara == "no" && sql.find(';') != std::string::npos)
        return Error(m, "una sola sentencia por texto");
    if (!m->padre->falla.empty() && sql.find(m->padre->falla) != std::string::npos)
        return Error(m, "falla pedida: " + m->padre->falla);
    if (sql == "SELECT @@TRANCOUNT" && !m->padre->trancount.empty()) {
        FILE* f = std::fopen(m->padre->trancount.c_str(), "r");
        int cuenta = 0;
        const bool leida = f && std::fscanf(f, "%d", &cuenta) == 1;
        if (f)
            std::fclose(f);
        if (!leida)
            return Error(m, "sin @@TRANCOUNT");
        m->cuenta = cuenta;
        m->conFila = m->filaPendiente = true;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT sentencia) {
    auto* m = static_cast<Manejador*>(sentencia);
    if (!m->filaPendiente)
        return SQL_NO_DATA;
    m->filaPendiente = false;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT sentencia, SQLUSMALLINT columna, SQLSMALLINT tipo,
                             SQLPOINTER valor, SQLLEN, SQLLEN* indicador) {
    auto* m = static_cast<Manejador*>(sentencia);
    if (!m->conFila || m->filaPendiente || columna != 1 ||
        (tipo != SQL_C_SLONG && tipo != SQL_C_LONG))
        return Error(m, "sin dato");
    *static_cast<SQLINTEGER*>(valor) = m->cuenta;
    if (indicador)
        *indicador = sizeof(SQLINTEGER);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT) {
    return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT sentencia, SQLSMALLINT* columnas) {
    *columnas = static_cast<Manejador*>(sentencia)->conFila ? 1 : 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT, SQLLEN* filas) {
    *filas = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE h, SQLSMALLINT numero, SQLCHAR* estado,
                                SQLINTEGER* nativo, SQLCHAR* texto, SQLSMALLINT capacidad,
                                SQLSMALLINT* largo) {
    auto* m = static_cast<Manejador*>(h);
    if (!m || numero < 1 || numero > m->cuantos)
        return SQL_NO_DATA;
    if (estado)
        std::memcpy(estado, m->estado.c_str(), 6);
    if (nativo)
        *nativo = 0;
    return Copiar(m->registros[numero - 1], texto, capacidad, largo);
}

// The driver manager counts the records through this before it reads them.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT, SQLHANDLE h, SQLSMALLINT numero, SQLSMALLINT campo,
                                  SQLPOINTER valor, SQLSMALLINT, SQLSMALLINT*) {
    auto* m = static_cast<Manejador*>(h);
    if (!m || numero != 0 || campo != SQL_DIAG_NUMBER)
        return SQL_ERROR;
    *static_cast<SQLINTEGER*>(valor) = m->cuantos;
    return SQL_SUCCESS;
}

} // extern "C"
