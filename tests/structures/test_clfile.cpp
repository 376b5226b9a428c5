// The structured file tool and the sorting run of the hidden frame, on the
// structure database of a temporary program folder.
#include "support/CarpetaPrueba.h"
#include "support/PantallaGrabadora.h"

#include "Generador.h"
#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"
#include "services/PantallaEventos.h"
#include "services/Texto.h"
#include "structures/Clfile.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Passed wherever the tool needs a date, so the output name stays 17122025.txt whatever day the
// tests run.
const QDate kFecha(2025, 12, 17);

// One suffix line: the four fields padded to 14, 4, 13 and 135 characters.
QString Sufijo(const QString& sim, const QString& sufijo, const QString& norma,
               const QString& detalle) {
    // Alinear pads by position, so the order of the list has to match the order of the widths.
    // "0101.21.00" has 10 characters and gets 4 spaces.
    return Generador::Alinear({sim, sufijo, norma, detalle}, Generador::AnchosSufijos());
}

// A fresh temporary program folder with the recording screen and the tool on top of it. clfile is
// built from pantalla and carpeta, and members are built in declaration order, so it has to stay
// below both.
struct Herramienta {
    CarpetaPrueba carpeta;
    PantallaGrabadora pantalla;
    Clfile clfile{pantalla, carpeta.Programa()};

    // The output folder has to be there before a run: writing into a folder that does not exist
    // ends in error 75, as a later case shows.
    Herramienta() { QDir().mkpath(carpeta.Ruta(QStringLiteral("salida"))); }

    QString Estructura() const { return carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")); }
    // Goes to the structure database by its path and not through clfile, so a test can prepare or
    // read rows whatever state the tool is in.
    void EjecutarLocal(const QString& sql) { BaseSqlite::Abrir(Estructura())->EjecutarTexto(sql); }
    QStringList FilasLocales(const QString& sql) {
        auto c = BaseSqlite::Abrir(Estructura())->Consultar(sql);
        QStringList filas;
        while (c->Paso()) {
            QStringList v;
            // An invalid value is spelled out as NULL; otherwise it would look the same as empty
            // text, which leaves nothing between the bars.
            for (int i = 0; i < c->Columnas(); ++i)
                v << (c->Valor(i).isValid() ? c->Valor(i).toString() : QStringLiteral("NULL"));
            filas << v.join(QLatin1Char('|'));
        }
        return filas;
    }
    // Takes raw bytes, so the test itself decides the encoding and the line endings. The name is
    // fixed: an instance has one input file.
    QString Entrada(const QByteArray& bytes) {
        carpeta.EscribirArchivo(QStringLiteral("entrada/sufijos.txt"), bytes);
        return carpeta.Ruta(QStringLiteral("entrada/sufijos.txt"));
    }
    // The trailing slash matters because RutaSalida adds no separator; without it the file would
    // be named salida17122025.txt and land beside the folder.
    QString CarpetaSalida() const { return carpeta.Ruta(QStringLiteral("salida/")); }
    QByteArray Salida() {
        QFile f(OrdenarSufijos::RutaSalida(CarpetaSalida(), kFecha));
        // A file that cannot be opened gives a marker text, so a missing output is told apart from
        // an empty one when a comparison fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(sin salida)");
    }
    bool Ordenar(const QString& entrada) {
        return OrdenarSufijos::Ejecutar(clfile, pantalla, entrada, CarpetaSalida(), kFecha);
    }
};

} // namespace

TEST(OrdenarSufijos, LaSalidaLlevaLaFechaPegadaALaCarpeta) {
    // Day and month take two digits and the year four: 5 March 2026 becomes 05032026. The folder
    // text is used as given, so "/tmp/x" turns into the start of the file name.
    EXPECT_EQ(OrdenarSufijos::RutaSalida(QStringLiteral("C:\\"), kFecha),
              QStringLiteral("C:\\17122025.txt"));
    EXPECT_EQ(OrdenarSufijos::RutaSalida(QStringLiteral("/tmp/x"), QDate(2026, 3, 5)),
              QStringLiteral("/tmp/x05032026.txt"));
}

TEST(OrdenarSufijos, DevuelveElArchivoOrdenadoPorSimYSufijo) {
    Herramienta h;
    // The SIM of 11 characters keeps its trailing spaces; " 7 " is stored
    // trimmed and written back padded; the apostrophe comes out as "´"; the
    // empty line ends the input, so the line after it is not loaded.
    const QStringList lineas = {
        Sufijo(QStringLiteral("8471.30.12"), QStringLiteral("BB"), QStringLiteral("R 12/99"),
               QStringLiteral("Portátiles")),
        Sufijo(QStringLiteral("0101.21.00"), QStringLiteral("ZZ"), QString(),
               QStringLiteral("Caballos de \"raza\" pura")),
        Sufijo(QStringLiteral("8471.30.12"), QStringLiteral(" 7 "), QStringLiteral("N"),
               QStringLiteral("De O'Higgins")),
        Sufijo(QStringLiteral("0101.21.00.1"), QStringLiteral("AA"), QStringLiteral("X"),
               QStringLiteral("Otros")),
        QString(),
        Sufijo(QStringLiteral("0000.00.00"), QStringLiteral("00"), QString(), QStringLiteral("no")),
    };
    const QString entrada = h.Entrada(Generador::Archivo(lineas));
    // The old file is longer than the four expected lines of 166 characters, so writing over it
    // without truncating would leave x characters at the end and fail the comparison.
    h.carpeta.EscribirArchivo(QStringLiteral("salida/17122025.txt"),
                              QByteArray(4000, 'x')); // replaced, not appended to
    // A row from an earlier run. It is absent from the expected output, so the run has to empty
    // the table before filling it.
    h.EjecutarLocal(QStringLiteral("insert into sufidos values ('viejo','1','','')"));

    ASSERT_TRUE(h.Ordenar(entrada));
    EXPECT_TRUE(h.pantalla.Mensajes().isEmpty()) << h.pantalla.Mensajes().join('\n').toStdString();
    // The table is queried because the output cannot show this: there the suffix is padded again,
    // and "7" would look the same whether or not it had been stored trimmed.
    EXPECT_EQ(
        h.FilasLocales(QStringLiteral("select SIM, SUFIJO from sufidos where SIM like "
                                      "'8471%' order by SUFIJO")),
        QStringList({QStringLiteral("8471.30.12    |7"), QStringLiteral("8471.30.12    |BB")}));
    // At equal SIM the suffix decides, and the digit 7 goes before BB. Between the two 0101 rows
    // the eleventh character decides: the padding space goes before the point of "0101.21.00.1".
    const QStringList esperadas = {
        Sufijo(QStringLiteral("0101.21.00"), QStringLiteral("ZZ"), QString(),
               QStringLiteral("Caballos de \"raza\" pura")),
        Sufijo(QStringLiteral("0101.21.00.1"), QStringLiteral("AA"), QStringLiteral("X"),
               QStringLiteral("Otros")),
        Sufijo(QStringLiteral("8471.30.12"), QStringLiteral("7"), QStringLiteral("N"),
               QStringLiteral("De O´Higgins")),
        Sufijo(QStringLiteral("8471.30.12"), QStringLiteral("BB"), QStringLiteral("R 12/99"),
               QStringLiteral("Portátiles")),
    };
    EXPECT_EQ(h.Salida(), Generador::Archivo(esperadas));
    // 14 + 4 + 13 + 135 = 166, the length of a full record without its line ending.
    EXPECT_EQ(esperadas.at(0).size(), 166);
}

TEST(OrdenarSufijos, InterrumpidoAlCargarDejaSufidosComoEstabaYNoEscribeSalida) {
    Herramienta h;
    QStringList lineas;
    // The two-digit, zero-filled counter gives fifty different codes, from 0101.21.00 to
    // 0101.21.49.
    for (int i = 0; i < 50; ++i)
        lineas << Sufijo(QStringLiteral("0101.21.%1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("AA"), QString(), QStringLiteral("x"));
    const QString entrada = h.Entrada(Generador::Archivo(lineas));
    h.EjecutarLocal(QStringLiteral("insert into sufidos values ('viejo','1','','')"));
    // The end has to fall after some rows have gone in and before the last: at the 25th of 50
    // lines there is work to undo.
    h.pantalla.FinEnCesion(100); // within the 25th line
    // The end of the program leaves Ordenar as an exception and not as a false result, so the
    // filling has to be undone while the stack unwinds.
    EXPECT_THROW(h.Ordenar(entrada), FinPrograma);
    // Finding the old row alone proves two things: the emptying was undone, and so were the rows
    // inserted before the interruption.
    EXPECT_EQ(h.FilasLocales(QStringLiteral("select SIM from sufidos")),
              QStringList(QStringLiteral("viejo")));
    EXPECT_FALSE(QFile::exists(OrdenarSufijos::RutaSalida(h.CarpetaSalida(), kFecha)));
}

TEST(OrdenarSufijos, UnArchivoQueNoSeAbreOVacioNoTocaSufidos) {
    // Two of the inputs sit right at a limit. Ten records take 10 x 166 = 1660 characters, so a
    // line of 1661 is the shortest that exceeds them; "0101.21.00.000" fills the 14 characters of
    // the first field exactly and leaves nothing for the second.
    const struct {
        const char* nombre;
        // nullopt means that no file is created at all; an empty array creates a file of zero
        // bytes. The two give different messages.
        std::optional<QByteArray> contenido;
        // The start of the message, up to the path; the path is appended when checking because it
        // depends on the temporary folder.
        QString mensaje;
    } casos[] = {
        {"no existe", std::nullopt, QStringLiteral("No se encontró el archivo: ")},
        {"vacio", QByteArray(), QStringLiteral("El archivo de sufijos no tiene registros: ")},
        {"primera linea vacia", QByteArray("\r\n0101\r\n"),
         QStringLiteral("El archivo de sufijos no tiene registros: ")},
        // The check of the loads' files.
        {"solo la marca de UTF-8 en la primera linea", QByteArray("\xEF\xBB\xBF\r\n0101\r\n"),
         QStringLiteral("El archivo de sufijos no tiene registros: ")},
        {"lineas terminadas en CR", QByteArray("0101 a\r0102 b\r"),
         QStringLiteral("No se puede usar el archivo ")},
        {"UTF-8 mezclado", QByteArray("0101 \xC3\xB1\r\n0102 \xF1\r\n"),
         QStringLiteral("No se puede usar el archivo ")},
        {"una linea de mas de diez registros", QByteArray(1661, 'x') + "\r\n",
         QStringLiteral("No se puede usar el archivo ")},
        // Rows of empty fields, or of the first field alone (14 characters).
        {"solo lineas en blanco", QByteArray("   \r\n\t\r\n"),
         QStringLiteral("No se puede usar el archivo ")},
        {"lineas que no pasan del primer campo", QByteArray("0101.21.00\r\n0101.21.00.000\r\n"),
         QStringLiteral("No se puede usar el archivo ")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Built anew for each case, so neither rows nor files pass from one to the next.
        Herramienta h;
        h.EjecutarLocal(QStringLiteral("insert into sufidos values ('viejo','1','','')"));
        const QString entrada = caso.contenido ? h.Entrada(*caso.contenido)
                                               : h.carpeta.Ruta(QStringLiteral("no/hay.txt"));
        // An unusable input is an ordinary result: false and one message on the screen, with no
        // exception.
        EXPECT_FALSE(h.Ordenar(entrada));
        // Fatal on purpose, since the next check reads element 0.
        ASSERT_EQ(h.pantalla.Mensajes().size(), 1);
        EXPECT_TRUE(h.pantalla.Mensajes().at(0).startsWith(caso.mensaje + entrada))
            << h.pantalla.Mensajes().at(0).toStdString();
        EXPECT_EQ(h.FilasLocales(QStringLiteral("select SIM from sufidos")),
                  QStringList(QStringLiteral("viejo")));
        EXPECT_FALSE(QFile::exists(OrdenarSufijos::RutaSalida(h.CarpetaSalida(), kFecha)));
        // A refused input must still be on disk afterwards. The case without a file is left out by
        // has_value.
        EXPECT_FALSE(caso.contenido.has_value() && !QFile::exists(entrada));
    }
}

TEST(Clfile, ElRegistroUnoLlenaNcmConSusPrimerosSetentaYCincoCampos) {
    Herramienta h;
    Generador::OpcionesNcm opciones;
    opciones.lineas = 2;
    const QStringList lineas = Generador::LineasNcm(opciones);
    h.clfile.Path_File(h.Entrada(Generador::Archivo(lineas)));
    h.clfile.Path_Salida(h.CarpetaSalida() + QStringLiteral("sufidos.txt"));
    h.clfile.vEstructura(1);
    // Put in before the run and expected in the output: filling with record 1 loads ncm and must
    // leave the rows of sufidos alone.
    h.EjecutarLocal(QStringLiteral("insert into sufidos values ('0101.21.00    ','AA','N','D')"));
    ASSERT_TRUE(h.clfile.Abrir());
    // Called without an argument, unlike the failure test below, which asks for the filling to
    // stay pending until Escrib.
    h.clfile.InsertStruc();
    h.clfile.Escrib();
    EXPECT_TRUE(h.pantalla.Mensajes().isEmpty()) << h.pantalla.Mensajes().join('\n').toStdString();

    // Generated again from the same options, so they match the first line of the input. Column
    // [075] is index 74 here, and its value is cut to the field width before trimming, as the tool
    // would read it from the line.
    const QStringList campos = Generador::CamposNcm(0, opciones);
    const QVector<int> anchos = Generador::AnchosNomenclatura();
    EXPECT_EQ(h.FilasLocales(QStringLiteral("select count(*) from ncm")), QStringList("2"));
    // The first field kept as cut (padded), the later ones trimmed.
    EXPECT_EQ(h.FilasLocales(QStringLiteral("select [001], [002], [075] from ncm limit 1")),
              QStringList(Generador::Alinear({campos.at(0)}, {anchos.at(0)}) + QLatin1Char('|') +
                          Texto::Recortar(campos.at(1)) + QLatin1Char('|') +
                          Texto::Recortar(campos.at(74).left(anchos.at(74)))));
    // Escrib writes sufidos whatever the record.
    QFile salida(h.CarpetaSalida() + QStringLiteral("sufidos.txt"));
    ASSERT_TRUE(salida.open(QIODevice::ReadOnly));
    // The input held ncm lines, yet the file contains the one sufidos row inserted by hand, padded
    // to the full record.
    EXPECT_EQ(salida.readAll(),
              Generador::Archivo({Sufijo(QStringLiteral("0101.21.00"), QStringLiteral("AA"),
                                         QStringLiteral("N"), QStringLiteral("D"))}));
}

// A value that does not fit, a null, or an output that cannot be created stops
// the writing; the filling goes with it: sufidos stays as it was, and no
// output file is there.
TEST(Clfile, UnValorQueNoCabeONuloOUnaSalidaImposibleDetienenLaEscrituraYElLlenado) {
    const struct {
        const char* nombre;
        // Null when the output path alone causes the failure; no trigger is created then.
        const char* fila; // added by the filling itself, through a trigger
        const char* salida;
        // The error number expected from Escrib. "AAAAA" gives 5 because it has five characters
        // for a suffix field of four.
        long numero;
    } casos[] = {
        {"nulo", "insert into sufidos values ('0101', 'AA', NULL, 'D')", "s.txt", 94},
        {"largo", "insert into sufidos values ('0101', 'AAAAA', 'N', 'D')", "s.txt", 5},
        {"carpeta que no existe", nullptr, "no/hay/s.txt", 75},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Herramienta h;
        h.EjecutarLocal(QStringLiteral("insert into sufidos values ('viejo','1','','')"));
        // The bad row has to arrive during the filling, so that undoing the filling removes it
        // too. Its SIM is 0101, which does not meet the condition, so it cannot fire the trigger
        // again.
        if (caso.fila)
            h.EjecutarLocal(QStringLiteral("create trigger malo after insert on sufidos when "
                                           "new.SIM = 'x' begin %1; end")
                                .arg(QLatin1String(caso.fila)));
        // SIM x, and a suffix past it: a line of the first field alone is no record.
        h.clfile.Path_File(h.Entrada(QByteArray("x             A\r\n")));
        const QString salida = h.CarpetaSalida() + QLatin1String(caso.salida);
        h.clfile.Path_Salida(salida);
        h.clfile.vEstructura(2);
        ASSERT_TRUE(h.clfile.Abrir());
        // HastaEscrib ties the filling to the writing: it has succeeded here, but an error in
        // Escrib still takes it back.
        ASSERT_TRUE(h.clfile.InsertStruc(Clfile::Llenado::HastaEscrib));
        try {
            h.clfile.Escrib();
            ADD_FAILURE() << "sin error";
        } catch (const ErrorSistema& e) {
            EXPECT_EQ(e.Numero(), caso.numero);
            // The equality works in both directions: error 75 must end with this sentence, and the
            // other two must not.
            EXPECT_TRUE(e.Descripcion().endsWith(QStringLiteral(
                            ". La tabla local sufidos no se modificó.")) == (caso.numero == 75))
                << e.Descripcion().toStdString();
        }
        // Neither the loaded line nor the row added by the trigger remains, and the row removed by
        // the filling is back.
        EXPECT_EQ(h.FilasLocales(QStringLiteral("select SIM from sufidos")),
                  QStringList(QStringLiteral("viejo")));
        // An empty listing also rules out a partly written s.txt from the cases where the folder
        // exists.
        EXPECT_EQ(QDir(h.CarpetaSalida()).entryList(QDir::Files), QStringList());
    }
}

// The tool reads its file as the loads read theirs: UTF-8 as UTF-8.
TEST(OrdenarSufijos, UnArchivoUtf8SeLeeComoUtf8) {
    Herramienta h;
    const QString linea = Sufijo(QStringLiteral("0101.21.00"), QStringLiteral("AA"),
                                 QStringLiteral("N"), QStringLiteral("Ñandú con €"));
    // Ñ and ú take two bytes each and € takes three, so the 166 characters become 170 bytes. The
    // widths have to be applied to decoded characters, not to bytes.
    ASSERT_TRUE(h.Ordenar(h.Entrada(linea.toUtf8() + "\r\n")));
    EXPECT_TRUE(h.pantalla.Mensajes().isEmpty()) << h.pantalla.Mensajes().join('\n').toStdString();
    EXPECT_EQ(h.FilasLocales(QStringLiteral("select DETALLE from sufidos")),
              QStringList(QStringLiteral("Ñandú con €")));
    // Compared with what Archivo makes of the same text, not with the input bytes, so the output
    // need not repeat the encoding of the input.
    EXPECT_EQ(h.Salida(), Generador::Archivo({linea}));
}

// The file grown while the tool reads it: sufidos as it was, no output file.
TEST(OrdenarSufijos, UnArchivoQueCambiaAlLeerseNoTocaSufidos) {
    Herramienta h;
    const QString entrada = h.Entrada(Generador::Archivo(Generador::LineasSufijos(20, 1)));
    h.EjecutarLocal(QStringLiteral("insert into sufidos values ('viejo','1','','')"));
    // Changes the file from inside a yield, when the tool has already begun its work on it.
    h.pantalla.EnCesion(10, [&] {
        QFile f(entrada);
        // A fatal check inside a lambda leaves the lambda alone, and the test goes on; the checks
        // below would then fail because the file never grew.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("mas\r\n");
    });
    // Unlike an interruption, a changed file is reported on the screen and returned as false.
    EXPECT_FALSE(h.Ordenar(entrada));
    ASSERT_EQ(h.pantalla.Mensajes().size(), 1);
    const QString mensaje = h.pantalla.Mensajes().at(0);
    EXPECT_TRUE(mensaje.startsWith(
        QStringLiteral("No se puede usar el archivo %1: cambió mientras se leía: ").arg(entrada)))
        << mensaje.toStdString();
    // Start and end are checked separately, so the detail of the change between them can vary. The
    // ending tells the user that the table kept its rows.
    EXPECT_TRUE(
        mensaje.endsWith(QStringLiteral(".\r\n\r\nLa tabla local sufidos no se modificó.")));
    EXPECT_EQ(h.FilasLocales(QStringLiteral("select SIM from sufidos")),
              QStringList(QStringLiteral("viejo")));
    EXPECT_FALSE(QFile::exists(OrdenarSufijos::RutaSalida(h.CarpetaSalida(), kFecha)));
}
