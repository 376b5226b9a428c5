/* The main job of tariffload written as tightly as plain C on the sqlite3 API
 * allows: the yardstick the whole program is measured against (scripts/bench).
 *
 *   ancla a     BASE CATALOGO NCM.TXT SUFIJOS.TXT
 *   ancla techo BASE CATALOGO NCM.TXT SUFIJOS.TXT
 *
 * "a" opens the database with the settings of the embedded engine (WAL,
 * synchronous NORMAL, a 16 MiB page cache, no mutex); "techo" with the
 * engine's fastest ones (no journal, no sync, an exclusive lock), on a
 * database the caller made with 64 KiB pages: the ceiling of the engine.
 *
 * The same work as the two loads with the tag SQLITE: the widths of records 1
 * and 2 from the catalogue, each file mapped and cut by them up to its end or
 * its first empty line, every field trimmed (the first suffix field kept),
 * every line checked as the program checks its input (no control character
 * but tab, one encoding for the whole file, no line longer than ten records;
 * a file that fails is refused and its load undone, where the program refuses
 * it before it starts), Windows-1252 or UTF-8 to UTF-8 with every apostrophe as
 * the acute accent,
 * the tariff position built from the first three fields; one prepared insert
 * per table with its values bound where they lie; each load one transaction
 * with the same delete, the index PA, CONTROL_FECHA, the corrections, the
 * special positions and the SUFI2 update. */
#include <sqlite3.h>

#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static sqlite3* base;

static void fallar(const char* que, const char* detalle) {
    fprintf(stderr, "ancla: %s: %s\n", que, detalle ? detalle : "");
    exit(1);
}

static void ejecutar(const char* sql) {
    char* error = NULL;
    if (sqlite3_exec(base, sql, NULL, NULL, &error) != SQLITE_OK)
        fallar(sql, error);
}

/* The statements whose failure the loads ignore. */
static void ignorar(const char* sql) {
    sqlite3_exec(base, sql, NULL, NULL, NULL);
}

static sqlite3_stmt* preparar(const char* sql) {
    sqlite3_stmt* s = NULL;
    if (sqlite3_prepare_v3(base, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, NULL) != SQLITE_OK)
        fallar(sql, sqlite3_errmsg(base));
    return s;
}

static void paso(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE)
        fallar("step", sqlite3_errmsg(base));
    sqlite3_reset(s);
}

/* Widths of a record of the catalogue, in order. */
static int anchos_de(const char* catalogo, int registro, int* anchos, int maximo) {
    sqlite3* cat = NULL;
    if (sqlite3_open_v2(catalogo, &cat, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        fallar("no se puede abrir el catálogo", catalogo);
    sqlite3_stmt* s = NULL;
    if (sqlite3_prepare_v2(cat, "select Caracteres from files where id = ? order by orden", -1, &s,
                           NULL) != SQLITE_OK)
        fallar("catálogo", sqlite3_errmsg(cat));
    sqlite3_bind_int(s, 1, registro);
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW && n < maximo)
        anchos[n++] = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(cat);
    return n;
}

/* A mapped input file; utf8 is -1 until a line tells (a BOM, or the first
 * line that is not ASCII: the lines before it read alike both ways). */
typedef struct {
    const unsigned char* datos;
    size_t largo;
    int utf8;
    int marca;
    long ancho; /* of a record, in characters */
} Archivo;

/* UTF-8 that is well formed (no overlong form, no surrogate, nothing above
 * U+10FFFF); *caracteres its UTF-16 units. */
static int es_utf8(const unsigned char* p, const unsigned char* fin, long* caracteres) {
    long unidades = 0;
    while (p < fin) {
        uint64_t ocho;
        while (fin - p >= 8 && (memcpy(&ocho, p, 8), (ocho & 0x8080808080808080ULL) == 0))
            p += 8, unidades += 8;
        if (p == fin)
            break;
        const unsigned char c = *p;
        ++unidades;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        unsigned minimo;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1, cp = c & 0x1F, minimo = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, cp = c & 0x0F, minimo = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, cp = c & 0x07, minimo = 0x10000;
        } else {
            return 0;
        }
        if (fin - p <= n)
            return 0;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return 0;
        p += n + 1;
        if (cp > 0xFFFF)
            ++unidades;
    }
    *caracteres = unidades;
    return 1;
}

static long suma(const int* anchos, int n) {
    long total = 0;
    for (int k = 0; k < n; ++k)
        total += anchos[k];
    return total;
}

static Archivo mapear(const char* ruta, long ancho) {
    Archivo a = {NULL, 0, -1, 0, ancho};
    const int fd = open(ruta, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        fallar("no se puede abrir", ruta);
    a.largo = (size_t)st.st_size;
    if (a.largo == 0)
        fallar("está vacío", ruta);
    void* m = mmap(NULL, a.largo, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED)
        fallar("no se puede mapear", ruta);
    madvise(m, a.largo, MADV_SEQUENTIAL);
    a.datos = m;
    close(fd);
    if (a.largo >= 2 &&
        (memcmp(a.datos, "\xFF\xFE", 2) == 0 || memcmp(a.datos, "\xFE\xFF", 2) == 0))
        fallar("está codificado en UTF-16 o UTF-32", ruta);
    if (a.largo >= 3 && memcmp(a.datos, "\xEF\xBB\xBF", 3) == 0) {
        a.utf8 = 1;
        a.marca = 1;
        a.datos += 3;
        a.largo -= 3;
    }
    return a;
}

/* The check of one line as the program makes it: no control character but
 * tab (eight bytes at a time: a word of printable ASCII costs a few
 * operations), the encoding of the first line that is not ASCII kept by every
 * later one, and no line longer than ten records (its line ends were not
 * recognised). */
static int es_control[256];

static void revisar(Archivo* a, const unsigned char* linea, size_t largo) {
    const uint64_t unos = 0x0101010101010101ULL, altos = 0x8080808080808080ULL;
    uint64_t todos = 0;
    size_t i = 0;
    for (; i + 8 <= largo; i += 8) {
        uint64_t w;
        memcpy(&w, linea + i, 8);
        todos |= w;
        const uint64_t del = w ^ 0x7F7F7F7F7F7F7F7FULL;
        if ((((w - 0x20 * unos) & ~w) | ((del - unos) & ~del)) & altos)
            for (size_t j = i; j < i + 8; ++j)
                if (es_control[linea[j]])
                    fallar("una línea contiene un carácter de control", NULL);
    }
    for (; i < largo; ++i) {
        todos |= linea[i];
        if (es_control[linea[i]])
            fallar("una línea contiene un carácter de control", NULL);
    }
    long caracteres = (long)largo;
    if (todos & altos) {
        const int utf8 = es_utf8(linea, linea + largo, &caracteres);
        if (a->utf8 < 0)
            a->utf8 = utf8;
        else if (a->utf8 != utf8)
            fallar(a->marca ? "empieza con la marca de UTF-8, pero una línea no es UTF-8"
                            : "mezcla codificaciones",
                   NULL);
        if (!utf8)
            caracteres = (long)largo;
    }
    if (caracteres > 10 * a->ancho)
        fallar("una línea tiene más de diez veces el ancho de su registro", NULL);
}

/* Windows-1252 to UTF-8, the apostrophe as the acute accent; the five bytes
 * the code page leaves undefined as the C1 controls of the same number. */
static unsigned char ansi[256][4]; /* length, then the bytes */

static void preparar_ansi(void) {
    static const unsigned short c1[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int b = 0; b < 256; ++b) {
        unsigned cp = b >= 0x80 && b < 0xA0 ? c1[b - 0x80] : (unsigned)b;
        if (b == '\'')
            cp = 0xB4;
        unsigned char* u = ansi[b];
        if (cp < 0x80) {
            u[0] = 1, u[1] = (unsigned char)cp;
        } else if (cp < 0x800) {
            u[0] = 2, u[1] = (unsigned char)(0xC0 | (cp >> 6)),
            u[2] = (unsigned char)(0x80 | (cp & 0x3F));
        } else {
            u[0] = 3, u[1] = (unsigned char)(0xE0 | (cp >> 12));
            u[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F)),
            u[3] = (unsigned char)(0x80 | (cp & 0x3F));
        }
    }
}

/* One field: where its UTF-8 text starts in the line buffer, its bytes and
 * its characters. */
typedef struct {
    const char* texto;
    int bytes;
    int caracteres;
} Campo;

static char* buffer;
static size_t capacidad;

/* Cuts one line by the widths into campos, the texts written to the buffer.
 * The line as it lies in the file, without its line end. */
static void cortar(const Archivo* a, const unsigned char* linea, size_t largo, const int* anchos,
                   int n, int primero_entero, Campo* campos) {
    if (capacidad < largo * 3 + 16) {
        capacidad = largo * 3 + 16;
        buffer = realloc(buffer, capacidad);
        if (!buffer)
            fallar("memoria", NULL);
    }
    char* escrito = buffer;
    const unsigned char* p = linea;
    const unsigned char* const fin = linea + largo;
    for (int k = 0; k < n; ++k) {
        const unsigned char* inicio = p;
        int unidades = 0;
        if (a->utf8 != 1) {
            p = (size_t)(fin - p) > (size_t)anchos[k] ? p + anchos[k] : fin;
        } else {
            while (p < fin && unidades < anchos[k]) {
                const unsigned char c = *p;
                const int n8 = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                p += n8 <= fin - p ? n8 : fin - p;
                unidades += n8 == 4 ? 2 : 1;
            }
        }
        const unsigned char* final = p;
        if (!(primero_entero && k == 0)) {
            while (inicio < final && *inicio == ' ')
                ++inicio;
            while (final > inicio && final[-1] == ' ')
                --final;
        }
        campos[k].texto = escrito;
        if (a->utf8 != 1) {
            campos[k].caracteres = (int)(final - inicio);
            for (const unsigned char* q = inicio; q < final; ++q) {
                const unsigned char* u = ansi[*q];
                if (u[0] == 1) {
                    *escrito++ = (char)u[1];
                } else {
                    memcpy(escrito, u + 1, u[0]);
                    escrito += u[0];
                }
            }
        } else {
            int caracteres = 0;
            for (const unsigned char* q = inicio; q < final; ++q) {
                if ((*q & 0xC0) != 0x80)
                    caracteres += *q >= 0xF0 ? 2 : 1;
                if (*q == '\'') {
                    *escrito++ = (char)0xC2;
                    *escrito++ = (char)0xB4;
                } else {
                    *escrito++ = (char)*q;
                }
            }
            campos[k].caracteres = caracteres;
        }
        campos[k].bytes = (int)(escrito - campos[k].texto);
    }
}

/* Walks the lines up to the end or the first empty line. */
typedef void (*PorLinea)(const Archivo* a, const unsigned char* linea, size_t largo);

static void recorrer(Archivo* a, PorLinea por_linea) {
    const unsigned char* p = a->datos;
    const unsigned char* const fin = a->datos + a->largo;
    while (p < fin) {
        const unsigned char* nl = memchr(p, '\n', (size_t)(fin - p));
        const unsigned char* siguiente = nl ? nl + 1 : fin;
        const unsigned char* final = nl ? nl : fin;
        if (final > p && final[-1] == '\r')
            --final;
        if (final == p) {
            if (p == a->datos)
                fallar("no tiene registros: la primera línea está vacía", NULL);
            break;
        }
        revisar(a, p, (size_t)(final - p));
        por_linea(a, p, (size_t)(final - p));
        p = siguiente;
    }
}

#define CAMPOS_NCM 83
static int anchos_ncm[CAMPOS_NCM + 1];
static int anchos_suf[8];
static sqlite3_stmt* insertar;
static Campo campos[CAMPOS_NCM + 1];

static void fila_ncm(const Archivo* a, const unsigned char* linea, size_t largo) {
    cortar(a, linea, largo, anchos_ncm, CAMPOS_NCM, 0, campos);
    /* Code "." suffix, and the check character without a dot only after 14
     * characters. */
    char posicion[256];
    int bytes = 0;
    int caracteres = 0;
    for (int k = 0; k < 3; ++k) {
        const Campo* c = &campos[k];
        if (caracteres == 14) {
            if (bytes + c->bytes < (int)sizeof posicion)
                memcpy(posicion + bytes, c->texto, (size_t)c->bytes), bytes += c->bytes;
            break;
        }
        if (k > 0 && bytes < (int)sizeof posicion)
            posicion[bytes++] = '.', ++caracteres;
        if (bytes + c->bytes < (int)sizeof posicion)
            memcpy(posicion + bytes, c->texto, (size_t)c->bytes), bytes += c->bytes;
        caracteres += c->caracteres;
    }
    for (int k = 0; k < CAMPOS_NCM; ++k)
        sqlite3_bind_text(insertar, k + 1, campos[k].texto, campos[k].bytes, SQLITE_STATIC);
    sqlite3_bind_text(insertar, CAMPOS_NCM + 1, posicion, bytes, SQLITE_STATIC);
    paso(insertar);
}

static void fila_sufijo(const Archivo* a, const unsigned char* linea, size_t largo) {
    cortar(a, linea, largo, anchos_suf, 4, 1, campos);
    for (int k = 0; k < 4; ++k)
        sqlite3_bind_text(insertar, k + 1, campos[k].texto, campos[k].bytes, SQLITE_STATIC);
    paso(insertar);
}

/* The insert of the nomenclature load: field 40 goes to [077], fields 41 to 77
 * to [040]..[076]. */
static void texto_insert_ncm(char* sql, size_t tam) {
    size_t n = (size_t)snprintf(sql, tam, "insert into ncm (");
    for (int k = 1; k <= CAMPOS_NCM; ++k) {
        const int columna = k <= 39 ? k : k == 40 ? 77 : k <= 77 ? k - 1 : k;
        n += (size_t)snprintf(sql + n, tam - n, "[%03d],", columna);
    }
    n += (size_t)snprintf(sql + n, tam - n, "[POSICION_ARANCELARIA]) values (?");
    for (int k = 1; k <= CAMPOS_NCM; ++k)
        n += (size_t)snprintf(sql + n, tam - n, ",?");
    snprintf(sql + n, tam - n, ")");
}

static const char* const iva[] = {
    "update ncm set [048] = '3' where [001] = '8473.30.99' and [002] = '910'",
    "update ncm set [048] = '3' where [001] = '8523.40.22'",
    "update ncm set [048] = '2' where [001] = '2711.12.90'",
    "update ncm set [048] = '3' where [001] = '4902.90.00' and [002] = '990'",
    "update ncm set [048] = '3' where [001] = '4902.90.00' and [002] = '920'",
    "update ncm set [048] = '3' where [001] = '8473.30.99' and [002] = '100'",
    "update ncm set [048] = '1' where [001] = '8473.30.99' and [002] = '990'",
    "update ncm set [048] = '3' where [001] = '9016.00.10' and [002] = '100'",
    "update ncm set [048] = '3' where [001] = '9016.00.10' and [002] = '900'",
    "update ncm set [048] = '3' where [001] = '9016.00.90' and [002] = '100'",
    "update ncm set [048] = '3' where [001] = '9018.90.40' and [002] = '100'",
    "update ncm set [048] = '1' where [001] = '9406.00.99' and [002] = '900'",
    "update ncm set [048] = '2' where [001] = '1515.90.90' and [002] = '990'",
    "update ncm set [048] = '3' where [001] = '1905.90.90' and [002] = '690'",
    "update ncm set [048] = '3' where [001] = '6911.10.90' and [002] = '900'",
    "update ncm set [048] = '3' where [001] = '7609.00.00' and [002] = '000'",
    "update ncm set [048] = '3' where [001] = '8205.59.00' and [002] = '900'",
    "update ncm set [048] = '3' where [001] = '8413.91.00'",
    "update ncm set [048] = '3' where [001] = '8421.29.90' and [002] = '900'",
    "update ncm set [048] = '3' where [001] = '8523.29.19' and [002] in "
    "('211','212','213','221','222','223','224','225')",
    "update ncm set [048] = '3' where [001] = '8523.29.33' and [002] in ('219')",
    "update ncm set [048] = '3' where [001] = '8523.40.21' and [002] = '100'",
    "update ncm set [048] = '3' where [001] = '8523.40.29' and [002] = '300'",
    "update ncm set [048] = '3' where [001] = '8523.40.29' and [002] = '221'",
    "update ncm set [048] = '3' where [001] = '8523.40.29' and [002] = '222'",
    "update ncm set [048] = '3' where [001] = '8523.40.29' and [002] = '225'",
    "update ncm set [048] = '3' where [001] = '8523.51.00'",
    "update ncm set [048] = '3' where [001] = '8524.31.00'",
    "update ncm set [048] = '3' where [001] = '9701.10.00' and [002] = '190'",
    "update ncm set [048] = '2' where [001] = '8523.49.90' and [002] = '300'",
    "update ncm set [048] = '2' where [001] = '8523.51.90' and [002] = '900'",
    "update ncm set [048] = '0' where [001] = '4901.99.00' and [002] = '990'",
    "update ncm set [048] = '1' where [001] = '8421.21.00' and [002] = '900'",
    "update ncm set [012] = '07' where [001] = '8507.80.00' and [002] = '000'",
    "update ncm set [012] = '01' where [001] = '9504.50.00'",
    "update ncm set [020] = '' where [001] = '5903.20.00'",
    "update ncm set [020] = '' where [001] = '6214.40.00'",
};

static void especiales_desde(const char* tabla) {
    char sql[512];
    snprintf(sql, sizeof sql,
             "INSERT INTO NCM([001],[002],[003],[004],[012],[POSICION_ARANCELARIA]) SELECT "
             "substr(CODIGO,1,10),substr(substr(CODIGO,-4),1,3),substr(CODIGO,-1),"
             "substr(TEXTO,1,250),UNIDAD,CODIGO FROM %s",
             tabla);
    ejecutar(sql);
}

/* The codes of a code table, read first (the statements may rebuild a
 * table), each then run through a prepared statement; the first statement,
 * when the table has rows, before them. */
static void por_codigo(const char* consulta, const char* antes, const char* cada,
                       const char* sufijo) {
    sqlite3_stmt* q = preparar(consulta);
    char codigos[256][64];
    int n = 0;
    int hay = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        hay = 1;
        if (sqlite3_column_type(q, 0) != SQLITE_NULL && n < 256)
            snprintf(codigos[n++], sizeof codigos[0], "%s%s",
                     (const char*)sqlite3_column_text(q, 0), sufijo);
    }
    sqlite3_finalize(q);
    if (!hay)
        return;
    if (antes)
        ejecutar(antes);
    sqlite3_stmt* s = preparar(cada);
    for (int i = 0; i < n; ++i) {
        sqlite3_bind_text(s, 1, codigos[i], -1, SQLITE_STATIC);
        paso(s);
    }
    sqlite3_finalize(s);
}

static void cargar_ncm(const char* catalogo, const char* ruta) {
    if (anchos_de(catalogo, 1, anchos_ncm, CAMPOS_NCM + 1) != CAMPOS_NCM)
        fallar("el registro 1 no tiene 83 campos", catalogo);
    Archivo a = mapear(ruta, suma(anchos_ncm, CAMPOS_NCM));
    ejecutar("BEGIN IMMEDIATE");
    ignorar("DROP INDEX IF EXISTS [001]; DROP INDEX IF EXISTS [001002]; "
            "DROP INDEX IF EXISTS [002]; DROP INDEX IF EXISTS [003]; "
            "DROP INDEX IF EXISTS [001002003]; DROP INDEX IF EXISTS ix_ncm001002003; "
            "DROP INDEX IF EXISTS [PA]");
    ejecutar("delete from ncm");
    char sql[4096];
    texto_insert_ncm(sql, sizeof sql);
    insertar = preparar(sql);
    recorrer(&a, fila_ncm);
    sqlite3_finalize(insertar);
    ignorar("CREATE UNIQUE INDEX [PA] ON ncm ([POSICION_ARANCELARIA] asc)");
    ejecutar("delete from CONTROL_FECHA");
    /* The date of the file, as a literal of the embedded engine. */
    struct stat st;
    if (stat(ruta, &st) != 0)
        fallar("stat", ruta);
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    snprintf(
        sql, sizeof sql,
        "insert into CONTROL_FECHA (FECHAPROC,FECHA) values ('%04d-%02d-%02d','%04d-%02d-%02d')",
        t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    ejecutar(sql);
    /* The corrections pick their rows by code and suffix. */
    ejecutar("CREATE INDEX [001002] ON ncm ([001], [002])");
    for (size_t i = 0; i < sizeof iva / sizeof iva[0]; ++i)
        ejecutar(iva[i]);
    especiales_desde("CODIGOS_RANCHO");
    especiales_desde("CODIGOS_SOLICITUDPARTICULAR");
    especiales_desde("CODIGOS_TRAM");
    por_codigo("Select NCM From CODIGOS_CHAS_CAPE", "Update NCM set [076] = ''",
               "Update NCM set [076] = '*' where POSICION_ARANCELARIA = ?", "");
    por_codigo("Select NCM From CODIGOS_BK",
               "DROP TABLE NCM_BienDeCapital; "
               "CREATE TABLE NCM_BienDeCapital (NCM varchar(15) NOT NULL); "
               "CREATE UNIQUE INDEX IX_NCMBIENDECAPITAL ON NCM_BienDeCapital (NCM ASC)",
               "INSERT INTO NCM_BienDeCapital (NCM) SELECT DISTINCT POSICION_ARANCELARIA FROM NCM "
               "WHERE POSICION_ARANCELARIA LIKE ? AND POSICION_ARANCELARIA NOT IN (SELECT NCM FROM "
               "NCM_BienDeCapital)",
               "%");
    ejecutar("INSERT INTO impuestos_internos(NCM,DECRETO) SELECT DISTINCT POSICION_ARANCELARIA "
             "NCM,'SINDEC' DECRETO FROM ncm WHERE [040] = '*' AND POSICION_ARANCELARIA NOT IN "
             "(SELECT NCM FROM impuestos_internos where DECRETO ='SINDEC')");
    ejecutar("update ncm set [015] = '00.00', [016] = '00.00', [021] = '00.00', [048] = '0' "
             "where [001] = '9027.90.99' and [002] = '200'");
    ejecutar("update ncm set [015] = '00.00', [016] = '00.00', [021] = '00.00', [048] = '0' "
             "where [001] = '9027.90.99' and [002] = '100'");
    ejecutar("DROP INDEX [001002]");
    ejecutar("COMMIT");
}

static void cargar_sufijos(const char* catalogo, const char* ruta) {
    if (anchos_de(catalogo, 2, anchos_suf, 8) != 4)
        fallar("el registro 2 no tiene 4 campos", catalogo);
    Archivo a = mapear(ruta, suma(anchos_suf, 4));
    ejecutar("BEGIN IMMEDIATE");
    ignorar("DROP INDEX IF EXISTS SIM; DROP INDEX IF EXISTS ix_sufidos_sim");
    ejecutar("delete from SUFIDOS");
    insertar = preparar("insert into SUFIDOS (SIM,SUFIJO,NORMA,DETALLE) values (?,?,?,?)");
    recorrer(&a, fila_sufijo);
    sqlite3_finalize(insertar);
    ejecutar("Update SUFIDOS SET SUFI2 = substr(sufijo,1,2)");
    ejecutar("COMMIT");
}

int main(int argc, char** argv) {
    if (argc != 6 || (strcmp(argv[1], "a") != 0 && strcmp(argv[1], "techo") != 0)) {
        fprintf(stderr, "uso: ancla a|techo BASE CATALOGO NCM.TXT SUFIJOS.TXT\n");
        return 2;
    }
    const int techo = strcmp(argv[1], "techo") == 0;
    preparar_ansi();
    for (int c = 0; c < 0x20; ++c)
        es_control[c] = c != '\t';
    es_control[0x7F] = 1;
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_open_v2(argv[2], &base, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) !=
        SQLITE_OK)
        fallar("no se puede abrir la base", argv[2]);
    if (techo)
        ejecutar("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                 "PRAGMA cache_size=-16384;");
    else
        ejecutar("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-16384;");
    cargar_ncm(argv[3], argv[4]);
    cargar_sufijos(argv[3], argv[5]);
    if (sqlite3_close(base) != SQLITE_OK)
        fallar("close", sqlite3_errmsg(base));
    free(buffer);
    return 0;
}
