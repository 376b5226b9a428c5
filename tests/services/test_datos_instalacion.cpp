// The installation data every load relies on: the installed program folder, the
// catalogue of the structure database and the sample files the generator writes
// for it.
#include "support/CarpetaPrueba.h"

#include "Generador.h"
#include "services/BaseSqlite.h"
#include "services/Texto.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <numeric>

#include <gtest/gtest.h>

namespace {

// Opens the built structure database without write-ahead logging. With it, SQLite would record the
// mode in the file and place companion files beside it, altering a product of the build that the
// tests only read.
std::unique_ptr<BaseSqlite> Estructura() {
    BaseSqlite::Opciones opciones;
    opciones.diarioWal = false;
    return BaseSqlite::Abrir(QStringLiteral(CARPETA_PROGRAMA_COMPILADA "/db/estruc_files.mdb"),
                             opciones);
}

// Gives the field widths of one record type in the order they occupy in a line. The sort by orden
// is essential, as lines are cut by adding widths from the left. The table name is put into the
// text because SQL cannot bind one as a parameter.
QVector<int> Anchos(BaseSqlite& base, const QString& tabla, int id) {
    auto c = base.Consultar(QStringLiteral("select Caracteres from %1 where id = %2 order by orden")
                                .arg(tabla)
                                .arg(id));
    QVector<int> anchos;
    while (c->Paso())
        anchos << c->Valor(0).toInt();
    return anchos;
}

// Lists the columns in the order the table declares them, so comparing lists also checks their
// order. An unknown table gives an empty list and not an error.
QStringList Columnas(BaseSqlite& base, const QString& tabla) {
    auto c = base.Consultar(QStringLiteral("select name from pragma_table_info('%1')").arg(tabla));
    QStringList r;
    while (c->Paso())
        r << c->Valor(0).toString();
    return r;
}

} // namespace

TEST(Instalacion, LaCarpetaInstaladaEsUnProgramaCompleto) {
    const QDir instalada(QStringLiteral(CARPETA_INSTALADA));
    ASSERT_TRUE(instalada.exists()) << "run through ctest: the install step comes first";
    // Ejecutable is a stricter Archivo: it must be a file with contents and also have execute
    // permission.
    enum Tipo { Ejecutable, Archivo, CarpetaVacia };
    const struct {
        const char* ruta;
        Tipo tipo;
    } entradas[] = {
        {"tariffload", Ejecutable},
        {"tariffload-ventana.so", Archivo},
        {"dbpatch", Ejecutable},
        {"components/liblinkbroker.so", Archivo},
        {"components/libarcaz.so", Archivo},
        {"components/libtabula.so", Archivo},
        {"db/estruc_files.mdb", Archivo},
        {"datos", CarpetaVacia},
        {"datosP", CarpetaVacia},
        {"sql/sqlite/main-schema.sql", Archivo},
        {"sql/sqlite/estruc_files.sql", Archivo},
        {"sql/sqlserver/main-schema.sql", Archivo},
    };
    for (const auto& e : entradas) {
        const QFileInfo info(instalada.filePath(QLatin1String(e.ruta)));
        if (e.tipo == CarpetaVacia) {
            // A folder that does not exist has no entries either, so this check is what tells a
            // missing folder from an empty one.
            EXPECT_TRUE(info.isDir()) << e.ruta;
            EXPECT_TRUE(QDir(info.filePath()).isEmpty()) << e.ruta;
        } else {
            EXPECT_TRUE(info.isFile() && info.size() > 0) << e.ruta;
            if (e.tipo == Ejecutable) {
                EXPECT_TRUE(info.isExecutable()) << e.ruta;
            }
        }
    }
    // The installed structure database is the built one, catalogue included.
    BaseSqlite::Opciones opciones;
    // Reading must leave the installed file as it was, without a change of journal mode.
    opciones.diarioWal = false;
    auto base =
        BaseSqlite::Abrir(instalada.filePath(QStringLiteral("db/estruc_files.mdb")), opciones);
    auto c = base->Consultar(QStringLiteral("select count(*) from files where id = 1"));
    ASSERT_TRUE(c->Paso());
    // One row for each field of record 1, the same 83 that the catalogue test counts in the built
    // database.
    EXPECT_EQ(c->Valor(0).toInt(), 83);
}

TEST(Catalogo, RegistrosUnoYDosComoLosLeenLasCargas) {
    auto base = Estructura();
    const QVector<int> registro1 = Anchos(*base, QStringLiteral("files"), 1);
    EXPECT_EQ(registro1, Generador::AnchosNomenclatura());
    EXPECT_EQ(registro1.size(), 83);
    // The sum of the widths is the length of a whole line, which the generator tests use as 587.
    EXPECT_EQ(std::accumulate(registro1.begin(), registro1.end(), 0), 587);
    EXPECT_EQ(Anchos(*base, QStringLiteral("filesP"), 1), registro1);
    // These four widths add up to 166, the length of a suffix line in the generator test.
    EXPECT_EQ(Anchos(*base, QStringLiteral("files"), 2), (QVector<int>{14, 4, 13, 135}));

    auto nombres = base->Consultar(
        QStringLiteral("select nombrecolumna from files where id = 2 order by orden"));
    QStringList vistos;
    while (nombres->Paso())
        vistos << nombres->Valor(0).toString();
    EXPECT_EQ(vistos, (QStringList{"SIM", "SUFIJO", "NORMA", "DETALLE"}));
}

TEST(Catalogo, TablasLocales) {
    auto base = Estructura();
    // Column names are numbers padded with zeros to three digits, from 001 to 075.
    QStringList setenta_y_cinco;
    for (int i = 1; i <= 75; ++i)
        setenta_y_cinco << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(Columnas(*base, QStringLiteral("ncm")), setenta_y_cinco);
    EXPECT_EQ(Columnas(*base, QStringLiteral("aux")), setenta_y_cinco);
    const QStringList sufijos{"SIM", "SUFIJO", "NORMA", "DETALLE"};
    EXPECT_EQ(Columnas(*base, QStringLiteral("sufidos")), sufijos);
    EXPECT_EQ(Columnas(*base, QStringLiteral("sufidos_aux")), sufijos);
    auto indices = base->Consultar(
        QStringLiteral("select name from sqlite_master where type = 'index' order by name"));
    QStringList vistos;
    while (indices->Paso())
        vistos << indices->Valor(0).toString();
    // SQLite also lists the indexes it makes for primary keys and unique columns, so this exact
    // list allows none of those.
    EXPECT_EQ(vistos, (QStringList{"001", "002", "003", "sufijos"}));
}

TEST(Generador, LineasDeNomenclaturaSegunElRegistroUno) {
    Generador::OpcionesNcm opciones;
    opciones.lineas = 2000;
    opciones.fecha = QStringLiteral("17/11/2026");
    const QStringList lineas = Generador::LineasNcm(opciones);
    ASSERT_EQ(lineas.size(), 2000);
    const QVector<int> anchos = Generador::AnchosNomenclatura();
    QSet<QString> posiciones;
    bool apostrofe = false;
    bool acento = false;
    for (const QString& linea : lineas) {
        // Stops the test at once, since cutting a line of another length would give misplaced
        // fields and misleading errors.
        ASSERT_EQ(linea.size(), 587);
        int inicio = 0;
        QStringList campos;
        // Each field starts where the previous ones end, and its padding blanks are trimmed after
        // the cut.
        for (int ancho : anchos) {
            campos << linea.mid(inicio, ancho).trimmed();
            inicio += ancho;
        }
        // Counting from zero, so this is the sixty-fourth field, and it holds the date given in
        // the options.
        EXPECT_EQ(campos.at(63), QStringLiteral("17/11/2026"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}$"))
                        .match(campos.at(0))
                        .hasMatch())
            << campos.at(0).toStdString();
        // Builds the full position from the first three fields: 9027.90.99, a dot, then the next
        // two joined, as in 9027.90.99.200U. A set keeps one copy of repeated values, so fewer
        // than 2000 at the end means duplicates.
        posiciones.insert(campos.at(0) + QLatin1Char('.') + campos.at(1) + campos.at(2));
        apostrofe = apostrofe || campos.at(3).contains(QLatin1Char('\''));
        acento = acento || campos.at(3).contains(QChar(u'á'));
    }
    EXPECT_EQ(posiciones.size(), 2000) << "posiciones repetidas";
    EXPECT_TRUE(posiciones.contains(QStringLiteral("9027.90.99.200U")));
    EXPECT_TRUE(apostrofe);
    EXPECT_TRUE(acento);
}

TEST(Generador, ArchivosDeterministasEnWindows1252ConCrLf) {
    Generador::OpcionesNcm a;
    a.lineas = 50;
    // A copy that differs only in the seed, so a difference in the bytes can come from nothing
    // else.
    Generador::OpcionesNcm b = a;
    b.semilla = 2;
    const QByteArray bytes = Generador::Archivo(Generador::LineasNcm(a));
    EXPECT_EQ(bytes, Generador::Archivo(Generador::LineasNcm(a)));
    EXPECT_NE(bytes, Generador::Archivo(Generador::LineasNcm(b)));
    // One byte per character plus CR LF gives 50 * 589 = 29450. In UTF-8 the accented letters
    // would take two bytes and exceed it.
    EXPECT_EQ(bytes.size(), 50 * (587 + 2));
    EXPECT_EQ(bytes.count("\r\n"), 50);
    EXPECT_TRUE(bytes.contains('\xE1')) << "á como un solo byte";

    const QByteArray sufijos = Generador::Archivo(Generador::LineasSufijos(30, 1));
    EXPECT_EQ(sufijos.size(), 30 * (166 + 2));
    // Decoding and encoding again must give back the same bytes, so no character is lost or
    // replaced on the way.
    EXPECT_EQ(Texto::HaciaAnsi(Texto::DesdeAnsi(sufijos)), sufijos);
}
