// What a full load finds in its input file and its catalogue before it touches
// its table: bad input refused with the table as it was, the text encoding
// recognised, the lines left after the empty line that ends the reading.
#include "support/CargasPrueba.h"
#include "support/ImpresionQt.h"

#include "Generador.h"

#include "services/ArchivoEntrada.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>

namespace {

// Encodes each line on its own and puts fin after every one, the last included; an empty fin
// leaves a single line unterminated. For Windows-1252 it borrows Generador::Archivo with a list of
// one line and drops the last two bytes, so it depends on that function closing a line with a
// two-byte ending.
QByteArray Lineas(const QStringList& lineas, bool utf8, const QByteArray& fin = "\r\n") {
    QByteArray bytes;
    for (const QString& l : lineas)
        bytes += (utf8 ? l.toUtf8() : Generador::Archivo({l}).chopped(2)) + fin;
    return bytes;
}

// The same load, count and seed must give the same lines again: tests build a file twice, once to
// load it and once to work out what to expect. For Ncm, options other than the count and the seed
// keep their defaults.
QStringList LineasDe(Carga carga, int cuantas, quint32 semilla) {
    Generador::OpcionesNcm ncm;
    ncm.lineas = cuantas;
    ncm.semilla = semilla;
    return carga == Carga::Ncm ? Generador::LineasNcm(ncm)
                               : Generador::LineasSufijos(cuantas, semilla);
}

// The generated file with one byte of line n (from 1) replaced.
QByteArray ConByte(Carga carga, int n, char byte) {
    QStringList lineas = LineasDe(carga, 60, 2);
    QByteArray bytes = Lineas(lineas, false);
    // Each pass moves inicio past one LF, so after n - 1 passes it is at the first byte of line n;
    // with n = 1 the loop does not run and inicio stays 0. n must not pass the 60 lines generated:
    // indexOf would give -1 and the + 1 would send inicio back to the start of the file.
    int inicio = 0;
    for (int i = 1; i < n; ++i)
        inicio = bytes.indexOf('\n', inicio) + 1;
    // The byte is overwritten, not inserted, so the line keeps its length and its ending, and the
    // byte itself is the one thing wrong with the file.
    bytes[inicio + 3] = byte;
    return bytes;
}

QByteArray Binario() {
    std::mt19937 azar(7);
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes += char(azar() & 0xFF);
    return bytes;
}

// A load over a database that holds a previous complete load of both tables.
struct Previa : CargasPrueba {
    // Both tables are filled first, so a load that emptied its table before refusing the file
    // would show as a difference. The screen is cleared last: tests count messages and expect
    // those of their own load alone.
    Previa() : CargasPrueba(false) {
        Archivos(40, 1);
        Cargar(Carga::Ncm);
        Cargar(Carga::Suf);
        pantalla.Limpiar();
    }
    // Writes just the input of the given load, so the other load's file stays as the constructor
    // left it. The path has to be the one the load reads, which tests get from Origen.
    void Escribir(Carga carga, const QByteArray& bytes) {
        carpeta.EscribirArchivo(carga == Carga::Ncm ? QStringLiteral("datos/ncm.txt")
                                                    : QStringLiteral("datos/sufijos.txt"),
                                bytes);
    }
};

// The table a file that must load gives, with no message.
QStringList Cargada(Carga carga, const QByteArray& archivo) {
    // Each call builds its own database, so results can be compared with each other without one
    // load affecting the next. The check is EXPECT because GoogleTest's ASSERT macros need a
    // function that returns void.
    Previa p;
    p.Escribir(carga, archivo);
    p.Cargar(carga);
    EXPECT_TRUE(p.pantalla.Mensajes().isEmpty()) << p.pantalla.Mensajes().join('\n').toStdString();
    return p.Tabla(carga);
}

} // namespace

// Each case spoils one thing, either the input file or the catalogue table files, and leaves the
// rest of a working setup alone. The load must then give one message and leave both the table and
// CONTROL_FECHA as they were.
TEST(EntradaCarga, LoQueNoSePuedeCargarSeRechazaSinTocarLaTabla) {
    // Two ways to miss the 83 fields of record 1. The first removes the row with orden 83 and
    // leaves 82; the second copies the rows with orden 1 to 7 as 101 to 107, and 83 + 7 gives 90.
    const QString catalogo82 = QStringLiteral("DELETE FROM files WHERE id = 1 AND orden = 83");
    const QString catalogo90 = QStringLiteral("INSERT INTO files SELECT 1, orden + 100, 1, 'extra' "
                                              "FROM files WHERE id = 1 AND orden <= 7");
    // valor goes into the statement as raw SQL, so the case decides its type: 2e9 is a numeric
    // literal, while 'abc' carries its own quotes and is text. Field 2 is the one changed, which
    // is why the messages name orden 2.
    auto ancho = [](int registro, const char* valor) {
        return QStringLiteral("UPDATE files SET Caracteres = %1 WHERE id = %2 AND orden = 2")
            .arg(QLatin1String(valor))
            .arg(registro);
    };
    // The load is a member of the case here because the messages depend on it: Ncm is checked
    // against record 1 of the catalogue and Suf against record 2. fragmento is searched for inside
    // the message, so it can leave out the path of the temporary folder.
    const struct {
        const char* nombre;
        Carga carga;
        std::function<void(Previa&, Carga)> preparar;
        QString fragmento; // part of the message
    } casos[] = {
        {"archivo vacío", Carga::Ncm, [](Previa& p, Carga c) { p.Escribir(c, {}); },
         QStringLiteral(": está vacío.")},
        {"archivo vacío", Carga::Suf, [](Previa& p, Carga c) { p.Escribir(c, {}); },
         QStringLiteral(": está vacío.")},
        {"NUL en la línea 1", Carga::Ncm,
         [](Previa& p, Carga c) { p.Escribir(c, ConByte(c, 1, '\0')); },
         QStringLiteral("contiene un carácter nulo (byte 0) en la línea 1.")},
        {"NUL en la línea 50", Carga::Suf,
         [](Previa& p, Carga c) { p.Escribir(c, ConByte(c, 50, '\0')); },
         QStringLiteral("contiene un carácter nulo (byte 0) en la línea 50.")},
        {"NUL en la línea 50", Carga::Ncm,
         [](Previa& p, Carga c) { p.Escribir(c, ConByte(c, 50, '\0')); },
         QStringLiteral("en la línea 50.")},
        {"binario", Carga::Ncm, [](Previa& p, Carga c) { p.Escribir(c, Binario()); },
         QStringLiteral(
             "la línea 1 contiene un carácter de control (byte 0x19), que no es texto.")},
        {"binario", Carga::Suf, [](Previa& p, Carga c) { p.Escribir(c, Binario()); },
         QStringLiteral(
             "la línea 1 contiene un carácter de control (byte 0x19), que no es texto.")},
        {"marca de UTF-8 y una línea que no lo es", Carga::Suf,
         [](Previa& p, Carga c) {
             p.Escribir(c, "\xEF\xBB\xBF" + Lineas(LineasDe(c, 3, 1), true) +
                               "ca\xF1"
                               "a\r\n");
         },
         QStringLiteral("empieza con la marca de UTF-8, pero la línea 4 no es texto UTF-8 válido")},
        {"registro 1 de 82 campos", Carga::Ncm,
         [&](Previa& p, Carga) { p.EnEstructura(catalogo82); },
         QStringLiteral("el registro 1 tiene 82 campos y la carga necesita exactamente 83.")},
        {"registro 1 de 90 campos", Carga::Ncm,
         [&](Previa& p, Carga) { p.EnEstructura(catalogo90); },
         QStringLiteral("el registro 1 tiene 90 campos y la carga necesita exactamente 83.")},
        {"ancho -5", Carga::Ncm, [&](Previa& p, Carga) { p.EnEstructura(ancho(1, "-5")); },
         QStringLiteral("el campo 2 del registro 1 (orden 2, SUFIJO) tiene Caracteres = -5; debe "
                        "ser un número entero de 1 a 10000.")},
        {"ancho 0", Carga::Ncm, [&](Previa& p, Carga) { p.EnEstructura(ancho(1, "0")); },
         QStringLiteral("tiene Caracteres = 0;")},
        {"ancho 2e9", Carga::Ncm, [&](Previa& p, Carga) { p.EnEstructura(ancho(1, "2e9")); },
         QStringLiteral("tiene Caracteres = 2000000000;")},
        {"ancho abc", Carga::Ncm, [&](Previa& p, Carga) { p.EnEstructura(ancho(1, "'abc'")); },
         QStringLiteral("tiene Caracteres = abc;")},
        {"ancho abc", Carga::Suf, [&](Previa& p, Carga) { p.EnEstructura(ancho(2, "'abc'")); },
         QStringLiteral("el campo 2 del registro 2 (orden 2, SUFIJO) tiene Caracteres = abc;")},
        {"ancho 1e10", Carga::Suf, [&](Previa& p, Carga) { p.EnEstructura(ancho(2, "1e10")); },
         QStringLiteral("tiene Caracteres = 10000000000;")},
        {"ancho -5", Carga::Suf, [&](Previa& p, Carga) { p.EnEstructura(ancho(2, "-5")); },
         QStringLiteral("tiene Caracteres = -5;")},
        {"registro 2 de 5 campos", Carga::Suf,
         [](Previa& p, Carga) {
             // Record 2 has orden 1 to 4; a fifth row makes it one field too long.
             p.EnEstructura(QStringLiteral("INSERT INTO files VALUES (2, 5, 10, 'OTRO')"));
         },
         QStringLiteral("el registro 2 tiene 5 campos y la carga necesita exactamente 4.")},
    };
    // Every case gets a new Previa, so a catalogue altered by one does not reach the next.
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.nombre) + " / " + Nombre(caso.carga));
        Previa p;
        // Taken before preparar, so the comparison covers whatever happens from here to the end of
        // the load.
        const QStringList antes = p.Tabla(caso.carga);
        const QStringList fecha =
            p.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA"));
        caso.preparar(p, caso.carga);
        p.Cargar(caso.carga);
        EXPECT_EQ(p.Tabla(caso.carga), antes);
        EXPECT_EQ(p.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA")), fecha);
        // An ASSERT, because first() and last() below need a message to exist. It ends the whole
        // test, not just this case, and the trace set above tells which case it was.
        ASSERT_EQ(p.pantalla.Mensajes().size(), 1)
            << p.pantalla.Mensajes().join('\n').toStdString();
        const QString mensaje = p.pantalla.Mensajes().first();
        EXPECT_TRUE(mensaje.contains(caso.fragmento)) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.endsWith(QStringLiteral("\r\n\r\nLa tabla %1 no se modificó.")
                                         .arg(QLatin1String(Nombre(caso.carga)))))
            << mensaje.toStdString();
        // An error message: the console ends with status 2.
        EXPECT_NE(p.pantalla.Llamadas().last().icono, Pantalla::Icono::Informacion);
        // The refusal leaves the load early, and the pointer must still be back to normal.
        EXPECT_EQ(p.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
    }
}

// A record without rows keeps the message the load always gave.
TEST(EntradaCarga, RegistroSinFilasConservaSuMensaje) {
    Previa p;
    const QStringList antes = p.Tabla(Carga::Ncm);
    // Removing all the rows of record 1 is a different case from removing one: with 82 rows left
    // the message gives the count, with none it is the older text checked below.
    p.EnEstructura(QStringLiteral("DELETE FROM files WHERE id = 1"));
    p.Cargar(Carga::Ncm);
    EXPECT_EQ(p.Tabla(Carga::Ncm), antes);
    ASSERT_EQ(p.pantalla.Mensajes().size(), 1);
    // Just the end of the text is compared; what comes before the closing parenthesis is left
    // open.
    EXPECT_TRUE(p.pantalla.Mensajes().first().endsWith(QStringLiteral(
        ") in procedure GenerarNCMCompleto of Formulario FrmPrincipal. Linea: 230")));
}

// The same lines in Windows-1252, in UTF-8 and in UTF-8 with its mark load the
// same rows; widths count characters either way.
TEST(EntradaCarga, Utf8YWindows1252CarganLasMismasFilas) {
    for (Carga carga : {Carga::Ncm, Carga::Suf}) {
        SCOPED_TRACE(Nombre(carga));
        // In each line, six characters from position 20 give way to six others, three of them
        // non-ASCII. They take six bytes in Windows-1252 and nine in UTF-8, so a load that cut
        // fields by bytes would shift everything after them by three and the rows would differ.
        QStringList lineas = LineasDe(carga, 5, 3);
        // Non-ASCII text inside a field, widths unchanged.
        for (QString& l : lineas)
            l.replace(20, 6, QStringLiteral("ñandú°"));
        // Empty until the first encoding has loaded; its rows are then the reference for the other
        // two.
        QStringList filas;
        for (const QByteArray& bytes :
             {Lineas(lineas, false), Lineas(lineas, true), "\xEF\xBB\xBF" + Lineas(lineas, true)}) {
            const QStringList tabla = Cargada(carga, bytes);
            // Equal tables are not enough: three loads that garbled the accents in the same way
            // would also be equal, so the text itself is looked for.
            EXPECT_TRUE(tabla.join('\n').contains(QStringLiteral("ñandú°")));
            if (filas.isEmpty())
                filas = tabla;
            else
                EXPECT_EQ(tabla, filas);
        }
    }
}

// The reading stops at the empty line, as it always did, and says so.
TEST(EntradaCarga, LineasDespuesDeLaLineaVaciaSeAvisan) {
    for (Carga carga : {Carga::Ncm, Carga::Suf}) {
        SCOPED_TRACE(Nombre(carga));
        QStringList lineas = LineasDe(carga, 6, 4);
        lineas.insert(3, QString());
        lineas << QString() << QStringLiteral("   ");
        Previa p;
        p.Escribir(carga, Lineas(lineas, false));
        p.Cargar(carga);
        // Stopping early is not an error: the load completes without a message and the warning
        // goes out as a note.
        EXPECT_TRUE(p.pantalla.Mensajes().isEmpty())
            << p.pantalla.Mensajes().join('\n').toStdString();
        EXPECT_EQ(p.pantalla.Notas(),
                  QStringList(QStringLiteral("Nota: la lectura de %1 terminó en la línea vacía 4; "
                                             "3 líneas no vacías que la siguen no se cargaron.")
                                  .arg(p.Origen(carga))));
        // Three rows, not the earlier load's, show that the table was replaced by the lines before
        // the empty one. For Ncm the count takes in just the rows where both [001] and [004] are
        // filled.
        EXPECT_EQ(p.carpeta.Consultar(carga == Carga::Ncm
                                          ? QStringLiteral("select count(*) from NCM where "
                                                           "[001] <> '' and [004] <> ''")
                                          : QStringLiteral("select count(*) from SUFIDOS")),
                  QStringList(QStringLiteral("3")));
    }
}

namespace {

// The lines every case below starts from: accents inside a field, each line
// exactly its record's width.
QStringList LineasBase(Carga carga) {
    QStringList lineas = LineasDe(carga, 30, 5);
    for (QString& l : lineas)
        l.replace(20, 6, QStringLiteral("ñandú°"));
    return lineas;
}

// The width of a whole record in characters, the sum of its field widths. The 0LL start makes the
// sum 64-bit. The limit of ten records per line is worked out from this value.
qint64 AnchoRegistro(Carga carga) {
    const QVector<int> anchos =
        carga == Carga::Ncm ? Generador::AnchosNomenclatura() : Generador::AnchosSufijos();
    return std::accumulate(anchos.cbegin(), anchos.cend(), 0LL);
}

// The width of the first field in characters. A line that goes no further than this holds no
// record, so the tests cut lines exactly here and one character beyond. value(0) gives 0 if the
// list is empty.
qint64 AnchoPrimerCampo(Carga carga) {
    return (carga == Carga::Ncm ? Generador::AnchosNomenclatura() : Generador::AnchosSufijos())
        .value(0);
}

// Line n (from 1) of the base file in UTF-8 with one more byte in it.
QByteArray Utf8ConByte(Carga carga, int n, char byte) {
    // Offset 40 counts bytes of the encoded line and falls after the accented text put in at
    // character 20. The accents therefore stay whole, and the other lines remain valid UTF-8 with
    // non-ASCII characters, which is what makes the file a mixture.
    QStringList lineas = LineasBase(carga);
    QByteArray bytes;
    for (int i = 0; i < lineas.size(); ++i) {
        QByteArray linea = lineas.at(i).toUtf8();
        if (i + 1 == n)
            linea[40] = byte;
        bytes += linea + "\r\n";
    }
    return bytes;
}

// The base file with the character at a position of line n (from 1).
std::function<QByteArray(Carga)> ConCaracter(int n, int posicion, QChar caracter) {
    // Captures by copy, because the returned function runs long after ConCaracter's arguments are
    // gone. n counts from 1 and posicion from 0; the character replaces another, so the width
    // stays the same.
    return [=](Carga c) {
        QStringList lineas = LineasBase(c);
        lineas[n - 1][posicion] = caracter;
        return Lineas(lineas, false, "\r\n");
    };
}

// The expected text for a control character. It is the same for both loads, so the Carga is
// ignored, and byte is given as the two hexadecimal digits that go after 0x.
std::function<QString(Carga)> Control(int linea, const char* byte) {
    return [=](Carga) {
        return QStringLiteral("la línea %1 contiene un carácter de control (byte 0x%2), que no "
                              "es texto")
            .arg(linea)
            .arg(QLatin1String(byte));
    };
}

// Puts something else under the input file's name. The old file must go first, since mkdir, mkfifo
// and symlink fail if the name exists. A failed ASSERT returns from this function alone: the case
// goes on, but the test is marked as failed.
void Reemplazar(const QString& ruta, const std::function<bool(const QByteArray&)>& crear) {
    QFile::remove(ruta);
    ASSERT_TRUE(crear(QFile::encodeName(ruta))) << ruta.toStdString();
}

} // namespace

// Every way an input file can fail to be what it must be, each refused before
// the first change with the file, the line and what is wrong; and the near
// misses beside them, which load the same rows as the plain file.
TEST(EntradaCarga, ArchivosMalosYCasiMalos) {
    using Preparar = std::function<void(Previa&, Carga)>;
    // Turns a function that makes bytes into a preparation that writes them as the input of the
    // load. hacer is copied into the result because that runs later, from the loop over the cases.
    const auto bytes = [](std::function<QByteArray(Carga)> hacer) -> Preparar {
        return [hacer](Previa& p, Carga c) { p.Escribir(c, hacer(c)); };
    };
    const auto base = [](Carga c) { return Lineas(LineasBase(c), false, "\r\n"); };
    // The cases do not name a load: the loops at the end run each one for both. An empty problema
    // means the file must load, and an empty comoElArchivo means it must give the rows of the
    // whole base file.
    const struct {
        const char* nombre;
        Preparar preparar;
        // The problem the message names; none: the file loads as the plain one.
        std::function<QString(Carga)> problema;
        // The plain file it loads as, when not the whole base.
        std::function<QByteArray(Carga)> comoElArchivo = nullptr;
    } casos[] = {
        {"cinco líneas vacías", bytes([](Carga) { return QByteArray("\r\n\r\n\r\n\r\n\r\n"); }),
         [](Carga) {
             return QStringLiteral("no tiene registros: la lectura termina en la línea 1, que "
                                   "está vacía");
         }},
        {"primera línea vacía y registros", bytes([base](Carga c) { return "\r\n" + base(c); }),
         [](Carga) {
             return QStringLiteral("no tiene registros: la lectura termina en la línea 1, que "
                                   "está vacía, y 30 líneas no vacías la siguen");
         }},
        {"una marca de UTF-8 sola en la primera línea",
         bytes([](Carga c) { return "\xEF\xBB\xBF\r\n" + Lineas(LineasBase(c), true, "\r\n"); }),
         [](Carga) {
             return QStringLiteral("no tiene registros: la lectura termina en la línea 1, que "
                                   "está vacía, y 30 líneas no vacías la siguen");
         }},
        {"solo una marca de UTF-8", bytes([](Carga) { return QByteArray("\xEF\xBB\xBF"); }),
         [](Carga) {
             return QStringLiteral("no tiene registros: la lectura termina en la línea 1, que "
                                   "está vacía");
         }},
        {"UTF-8 con un byte que no lo es",
         bytes([](Carga c) { return Utf8ConByte(c, 17, '\xE9'); }),
         [](Carga) {
             return QStringLiteral("mezcla codificaciones: la línea 1 es texto UTF-8 con "
                                   "caracteres no ASCII, pero la línea 17 no es texto UTF-8 "
                                   "válido");
         }},
        {"Windows-1252 y después UTF-8",
         bytes([base](Carga c) { return base(c) + Lineas(LineasBase(c).mid(0, 1), true, "\r\n"); }),
         [](Carga) {
             return QStringLiteral("mezcla codificaciones: la línea 31 es texto UTF-8 con "
                                   "caracteres no ASCII, pero la línea 1 no es texto UTF-8 "
                                   "válido");
         }},
        {"líneas terminadas en CR solo",
         bytes([](Carga c) { return Lineas(LineasBase(c), false, "\r"); }),
         [](Carga) {
             return QStringLiteral("la línea 1 contiene un retorno de carro (CR) que no la "
                                   "termina: sus finales de línea no se reconocieron (se esperan "
                                   "CR LF o LF)");
         }},
        {"una línea de más de diez registros", bytes([base](Carga c) {
             QStringList lineas = LineasBase(c);
             // The line already has one record's width W, so adding 9 × W + 1 gives 10 × W + 1,
             // one character over the limit. The last near miss stops at exactly 10 × W and loads.
             lineas[2] += QString(9 * AnchoRegistro(c) + 1, QLatin1Char('x'));
             return Lineas(lineas, false, "\r\n");
         }),
         [](Carga c) {
             return QStringLiteral("la línea 3 tiene %1 caracteres, más de diez veces los %2 de "
                                   "su registro: sus finales de línea no se reconocieron (se "
                                   "esperan CR LF o LF)")
                 .arg(10 * AnchoRegistro(c) + 1)
                 .arg(AnchoRegistro(c));
         }},
        {"solo líneas en blanco",
         bytes([](Carga) { return QByteArray("   \r\n\t\r\n      \r\n"); }),
         [](Carga) { return QStringLiteral("no tiene registros: sus 3 líneas están en blanco"); }},
        {"una línea en blanco sin fin de línea", bytes([](Carga) { return QByteArray("    "); }),
         [](Carga) { return QStringLiteral("no tiene registros: su única línea está en blanco"); }},
        {"líneas en blanco, una vacía y registros",
         bytes([base](Carga c) { return "  \r\n \r\n\r\n" + base(c); }),
         [](Carga) {
             return QStringLiteral("no tiene registros: las 2 líneas antes de la línea vacía 3, "
                                   "que termina la lectura, están en blanco, y 30 líneas no "
                                   "vacías la siguen");
         }},
        {"solo líneas que no pasan del primer campo", bytes([](Carga c) {
             QStringList lineas = LineasBase(c);
             for (QString& l : lineas)
                 l.truncate(AnchoPrimerCampo(c));
             return Lineas(lineas, false, "\r\n");
         }),
         [](Carga c) {
             // All the lines are cut to the same length, so the longest is a tie and the first of
             // them is named. %1 appears twice and one arg fills both.
             return QStringLiteral("no tiene registros: ninguna línea pasa del primer campo de su "
                                   "registro (%1 caracteres); la más larga, la línea 1, tiene %1")
                 .arg(AnchoPrimerCampo(c));
         }},
        {"bytes al azar sin NUL", bytes([](Carga) { return Binario().replace('\0', 'a'); }),
         Control(1, "19")},
        {"DEL en la línea 5", bytes(ConCaracter(5, 30, QChar(0x7F))), Control(5, "7F")},
        {"ESC en la línea 2", bytes(ConCaracter(2, 0, QChar(0x1B))), Control(2, "1B")},
        {"UTF-16 con su marca", bytes([](Carga c) {
             // texto has to be a named variable, since utf16() points into its buffer. Each unit
             // takes two bytes, hence size() * 2, and they are copied in the machine's order,
             // which agrees with the FF FE mark where the low byte comes first. The mark must be
             // recognised before the bytes are checked: the zero bytes of ASCII text would
             // otherwise give the message about a null character.
             const QString texto = LineasBase(c).join(QStringLiteral("\r\n"));
             return QByteArray("\xFF\xFE") +
                    QByteArray(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2);
         }),
         [](Carga) {
             return QStringLiteral("está codificado en UTF-16 (empieza con su marca); guárdelo "
                                   "como UTF-8 o Windows-1252");
         }},
        {"una carpeta",
         [](Previa& p, Carga c) {
             Reemplazar(p.Origen(c), [](const QByteArray& r) { return ::mkdir(r, 0700) == 0; });
         },
         [](Carga) { return QStringLiteral("es una carpeta, no un archivo"); }},
        {"una FIFO",
         [](Previa& p, Carga c) {
             // Opening a FIFO for reading normally waits until somebody opens it for writing. The
             // load has to see what kind of file this is before opening it, or the test would hang
             // here instead of failing.
             Reemplazar(p.Origen(c), [](const QByteArray& r) { return ::mkfifo(r, 0600) == 0; });
         },
         [](Carga) { return QStringLiteral("es una tubería con nombre (FIFO), no un archivo"); }},
        {"/dev/null",
         [](Previa& p, Carga c) {
             // The link must be followed to see the device behind it. Read as a file it would give
             // no bytes, yet the message expected is the one about a device, not the one about an
             // empty file.
             Reemplazar(p.Origen(c),
                        [](const QByteArray& r) { return ::symlink("/dev/null", r) == 0; });
         },
         [](Carga) { return QStringLiteral("es un dispositivo, no un archivo"); }},

        // Near misses.
        {"el archivo simple", bytes(base), nullptr},
        {"sin fin de línea al final", bytes([base](Carga c) { return base(c).chopped(2); }),
         nullptr},
        {"blancos al final de las líneas",
         bytes([](Carga c) { return Lineas(LineasBase(c), false, "    \r\n"); }), nullptr},
        {"UTF-8", bytes([](Carga c) { return Lineas(LineasBase(c), true, "\r\n"); }), nullptr},
        {"UTF-8 con su marca",
         bytes([](Carga c) { return "\xEF\xBB\xBF" + Lineas(LineasBase(c), true, "\r\n"); }),
         nullptr},
        {"LF solo", bytes([](Carga c) { return Lineas(LineasBase(c), false, "\n"); }), nullptr},
        {"una sola línea, un registro completo sin fin de línea",
         bytes([](Carga c) { return Lineas(LineasBase(c).mid(0, 1), false, ""); }), nullptr,
         [](Carga c) { return Lineas(LineasBase(c).mid(0, 1), false, "\r\n"); }},
        {"líneas cortas y una que pasa del primer campo", bytes([](Carga c) {
             QStringList lineas = LineasBase(c).mid(0, 3);
             for (QString& l : lineas)
                 l.truncate(AnchoPrimerCampo(c));
             lineas[1] = LineasBase(c).at(1).left(AnchoPrimerCampo(c) + 1);
             return Lineas(lineas, false, "\r\n");
         }),
         nullptr,
         [](Carga c) {
             // The reference is these same three short lines, because the rows of the 30 full ones
             // would not match.
             QStringList lineas = LineasBase(c).mid(0, 3);
             for (QString& l : lineas)
                 l.truncate(AnchoPrimerCampo(c));
             lineas[1] = LineasBase(c).at(1).left(AnchoPrimerCampo(c) + 1);
             return Lineas(lineas, false, "\r\n");
         }},
        {"una línea de diez registros justos", bytes([](Carga c) {
             QStringList lineas = LineasBase(c);
             lineas[2] += QString(9 * AnchoRegistro(c), QLatin1Char(' '));
             return Lineas(lineas, false, "\r\n");
         }),
         nullptr},
    };
    for (Carga carga : {Carga::Ncm, Carga::Suf}) {
        // What the plain file gives: a near miss must give the same.
        const QStringList esperadas = Cargada(carga, base(carga));
        // Without this, a plain file that lost its accents would become the reference and the near
        // misses would agree with it.
        ASSERT_TRUE(esperadas.join('\n').contains(QStringLiteral("ñandú°")));
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(caso.nombre) + " / " + Nombre(carga));
            Previa p;
            const QStringList antes = p.Tabla(carga);
            const QStringList fecha =
                p.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA"));
            caso.preparar(p, carga);
            p.Cargar(carga);
            // A near miss: no message and the expected rows. The continue below skips the checks
            // that belong to refusals.
            if (!caso.problema) {
                EXPECT_TRUE(p.pantalla.Mensajes().isEmpty())
                    << p.pantalla.Mensajes().join('\n').toStdString();
                EXPECT_EQ(p.Tabla(carga), caso.comoElArchivo
                                              ? Cargada(carga, caso.comoElArchivo(carga))
                                              : esperadas);
                continue;
            }
            EXPECT_EQ(p.Tabla(carga), antes);
            EXPECT_EQ(p.carpeta.Consultar(QStringLiteral("select * from CONTROL_FECHA")), fecha);
            // The whole list is compared, so a second message or any other wording fails. The four
            // values go into a single arg call, which fills the places at once and does not look
            // for %n inside the path.
            EXPECT_EQ(p.pantalla.Mensajes(),
                      QStringList(QStringLiteral("No se puede cargar el archivo de %1 %2: "
                                                 "%3.\r\n\r\nLa tabla %4 no se modificó.")
                                      .arg(carga == Carga::Ncm ? QStringLiteral("nomenclatura")
                                                               : QStringLiteral("sufijos"),
                                           p.Origen(carga), caso.problema(carga),
                                           QLatin1String(Nombre(carga)))));
            // An error message: the console ends with status 2.
            ASSERT_FALSE(p.pantalla.Llamadas().isEmpty());
            EXPECT_NE(p.pantalla.Llamadas().last().icono, Pantalla::Icono::Informacion);
            EXPECT_EQ(p.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
        }
    }
}

// The file cut short or grown while its rows are sent (at the 20th row, when
// the reading ahead may have reached any point of it): the load is undone and
// says so, whatever it had read.
TEST(EntradaCarga, UnArchivoQueCambiaDuranteLaCargaSeDeshace) {
    // The change is made from inside the load through a hook of the test screen, so no second
    // thread or timing is needed.
    const struct {
        const char* nombre;
        std::function<void(QFile&)> cambiar;
    } casos[] = {
        {"truncado", [](QFile& f) { ASSERT_TRUE(f.resize(f.size() / 3)); }},
        {"con líneas agregadas",
         [](QFile& f) {
             // The lines added are those of Suf for both loads; what they hold does not matter,
             // just that the file grows.
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(Generador::Archivo(LineasBase(Carga::Suf)));
             f.close();
         }},
    };
    for (Carga carga : {Carga::Ncm, Carga::Suf}) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(caso.nombre) + " / " + Nombre(carga));
            Previa p;
            const QStringList antes = p.Tabla(carga);
            // With 1500 lines the load is far from finished at row 20, when the file changes.
            p.Escribir(carga, Lineas(LineasDe(carga, 1500, 9), false));
            QFile archivo(p.Origen(carga));
            const qint64 tamano = archivo.size();
            // Stays at -1 until the hook runs, which lets the test know whether the change took
            // place.
            qint64 despues = -1;
            // Called during Cargar with the progress text; the change is made when that text is
            // "20". It captures by reference, which holds because the variables live until after
            // Cargar returns.
            p.pantalla.alMensaje2 = [&](const QString& texto) {
                if (texto != QLatin1String("20"))
                    return;
                caso.cambiar(archivo);
                // Asks for the size again through a new QFileInfo, so that the number expected in
                // the message is the one on disk after the change.
                despues = QFileInfo(p.Origen(carga)).size();
            };
            p.Cargar(carga);
            // If the hook had not run, the file would have loaded normally and the checks below
            // would be about another situation.
            ASSERT_GT(despues, -1);
            // Rows had already been sent when the file changed, so equality here means they were
            // undone, not that nothing was sent.
            EXPECT_EQ(p.Tabla(carga), antes);
            ASSERT_EQ(p.pantalla.Mensajes().size(), 1);
            const QString mensaje = p.pantalla.Mensajes().first();
            // The message holds two dates the test does not know, so it is checked in three pieces
            // around them: the start with the old size, the middle with the new size and the end.
            EXPECT_TRUE(mensaje.startsWith(
                QStringLiteral("No se puede cargar el archivo de %1 %2: cambió mientras se leía: "
                               "al empezar tenía %3 bytes y fecha ")
                    .arg(carga == Carga::Ncm ? QStringLiteral("nomenclatura")
                                             : QStringLiteral("sufijos"),
                         p.Origen(carga))
                    .arg(tamano)))
                << mensaje.toStdString();
            EXPECT_TRUE(mensaje.contains(
                QStringLiteral(", al terminar la lectura tenía %1 bytes y fecha ").arg(despues)))
                << mensaje.toStdString();
            EXPECT_TRUE(mensaje.endsWith(QStringLiteral(".\r\n\r\nLa tabla %1 no se modificó.")
                                             .arg(QLatin1String(Nombre(carga)))))
                << mensaje.toStdString();
            EXPECT_EQ(p.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
        }
    }
}

// SQL Server's text columns keep Windows-1252: a character outside it would
// arrive as "?", so a UTF-8 file holding one is refused before anything is
// sent, naming its line and the character. The embedded engine keeps it.
TEST(EntradaCarga, ConSqlServerLoQueWindows1252NoRepresentaSeRechaza) {
    // nombrado both gives the text expected and chooses the branch: when it is empty the character
    // must load. The euro is the near miss, non-ASCII but present in Windows-1252.
    const struct {
        const char* nombre;
        QString caracter;
        QString nombrado; // in the message; empty: loads
    } casos[] = {
        {"omega", QStringLiteral("Ω"), QStringLiteral("«Ω» (U+03A9)")},
        {"fuera del plano básico", QStringLiteral("😀"), QStringLiteral("«😀» (U+1F600)")},
        {"euro, que Windows-1252 tiene", QStringLiteral("€"), QString()},
    };
    for (Carga carga : {Carga::Ncm, Carga::Suf}) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(caso.nombre) + " / " + Nombre(carga));
            QStringList lineas = LineasBase(carga);
            lineas[6].replace(40, caso.caracter.size(), caso.caracter);
            const QByteArray archivo = Lineas(lineas, true, "\r\n");

            // Built with true, this setup sends its statements to grabadora, where the test reads
            // them. There is no earlier load, so any statement found belongs to this one.
            CargasPrueba sql(true);
            sql.carpeta.EscribirArchivo(carga == Carga::Ncm ? QStringLiteral("datos/ncm.txt")
                                                            : QStringLiteral("datos/sufijos.txt"),
                                        archivo);
            sql.Cargar(carga);
            if (caso.nombrado.isEmpty()) {
                EXPECT_TRUE(sql.pantalla.Mensajes().isEmpty())
                    << sql.pantalla.Mensajes().join('\n').toStdString();
                EXPECT_TRUE(sql.grabadora->Sentencias().join('\n').contains(caso.caracter));
            } else {
                // An empty list shows that the refusal comes before any statement is sent, not
                // after some that are undone.
                EXPECT_EQ(sql.grabadora->Sentencias(), QStringList());
                EXPECT_EQ(sql.pantalla.Mensajes(),
                          QStringList(QStringLiteral("No se puede cargar el archivo de %1 %2: la "
                                                     "línea 7 tiene el carácter %3, que "
                                                     "Windows-1252 no representa: SQL Server lo "
                                                     "guardaría como «?».\r\n\r\nLa tabla %4 no "
                                                     "se modificó.")
                                          .arg(carga == Carga::Ncm ? QStringLiteral("nomenclatura")
                                                                   : QStringLiteral("sufijos"),
                                               sql.Origen(carga), caso.nombrado,
                                               QLatin1String(Nombre(carga)))));
            }

            // The same bytes load with the embedded engine in all three cases, so the refusal
            // depends on the destination and not on the file.
            EXPECT_TRUE(Cargada(carga, archivo).join('\n').contains(caso.caracter));
        }
    }
}

// The check reads a line sixteen, then eight bytes at a time, then byte by
// byte: a control character at any place of a line is found there and named,
// a tab and the bytes above 0x7F are text, and one non-ASCII character
// anywhere tells the encoding.
TEST(EntradaCarga, CadaLugarDeUnaLineaSeRevisa) {
    // Calls ArchivoEntrada::Revisar directly, without a load or a database, which keeps a file for
    // each place and byte cheap. The folder and the file go away when carpeta is destroyed.
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString ruta = carpeta.filePath(QStringLiteral("entrada.txt"));
    constexpr int kLargo = 47; // 2 × 16 + 8 + 7
    const auto revisar = [&](int lugar, const QByteArray& poner) {
        QByteArray linea(kLargo, 'a');
        linea.replace(lugar, poner.size(), poner);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("primera\r\n" + linea + "\r\n");
        // Closed before the check, so that what was buffered is on disk when Revisar opens the
        // file by its path.
        f.close();
        return ArchivoEntrada::Revisar(ruta);
    };
    for (int lugar = 0; lugar < kLargo; ++lugar) {
        SCOPED_TRACE(lugar);
        // 0x00 and 0x1F are the two ends of the low control range, and 0x7F stands alone above the
        // printable characters. QByteArray(1, byte) is needed for the zero: built from a C string
        // it would be empty.
        for (const char byte : {'\0', '\x01', '\x1F', '\x7F'}) {
            const ArchivoEntrada::Revision r = revisar(lugar, QByteArray(1, byte));
            EXPECT_TRUE(r.problema.contains(QStringLiteral("línea 2"))) << r.problema.toStdString();
        }
        // A line that starts with a CR is an empty line: the reading ends there.
        if (lugar > 0) {
            // In the last place the line ends in CR CR LF: one CR belongs to the ending and the
            // other is still reported.
            EXPECT_TRUE(revisar(lugar, "\r").problema.contains(QStringLiteral("retorno de carro")));
        }
        // The tab is a control code accepted as text; the space (0x20) and "~" (0x7E) sit right
        // beside the refused 0x1F and 0x7F, so a limit off by one would show. With nothing but
        // ASCII the encoding given is Ansi.
        for (const QByteArray& texto : {QByteArray("\t"), QByteArray(" "), QByteArray("~")}) {
            const ArchivoEntrada::Revision r = revisar(lugar, texto);
            EXPECT_TRUE(r.problema.isEmpty()) << r.problema.toStdString();
            EXPECT_EQ(r.codificacion, ArchivoEntrada::Codificacion::Ansi);
        }
        // A lone 0xE9 needs continuation bytes to be UTF-8 and finds "a" or the end of the line,
        // so the file is taken as Windows-1252 and not as damaged UTF-8.
        const ArchivoEntrada::Revision ansi = revisar(lugar, "\xE9");
        EXPECT_TRUE(ansi.problema.isEmpty()) << ansi.problema.toStdString();
        EXPECT_EQ(ansi.codificacion, ArchivoEntrada::Codificacion::Ansi);
        // Two bytes do not fit in the last place: at 46 they would reach 48 and make the line
        // longer than the 47 being tested.
        if (lugar + 2 <= kLargo) {
            // The pair also falls across the edges between blocks: at place 15 its first byte is
            // the last of the first sixteen and its second opens the next. It must still be read
            // as one character.
            const ArchivoEntrada::Revision utf8 = revisar(lugar, "\xC3\xA9");
            EXPECT_TRUE(utf8.problema.isEmpty()) << utf8.problema.toStdString();
            EXPECT_EQ(utf8.codificacion, ArchivoEntrada::Codificacion::Utf8);
        }
    }
}
