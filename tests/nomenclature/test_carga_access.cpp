// The full nomenclature load end to end on the embedded main database (the
// Access variant): the rows it leaves, the corrections and special positions
// visible in the data afterwards.
#include "EntornoCarga.h"

#include "nomenclature/CargaNomenclatura.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <gtest/gtest.h>

namespace {

using Base = EntornoCarga::Base;
using Tipo = PantallaGrabadora::Tipo;

// The field of the record that lands in NCM column c.
int CampoDeColumna(int c) {
    // Field 40 goes to column 77, and fields 41 to 77 each move down one place to fill the gap:
    // column 40 holds field 41, column 48 holds field 49 and column 76 holds field 77. Columns 1
    // to 39 and 78 to 83 have the number of their field.
    if (c == 77)
        return 40;
    if (c >= 40 && c <= 76)
        return c + 1;
    return c;
}

// The value expected in the table for field k, counted from 1. The text is cut to the catalogue
// width before it is trimmed, so leading blanks use up width. An apostrophe becomes an acute
// accent (0xB4), as the load stores it.
QString Cortado(const QStringList& campos, int k) {
    const int ancho = Generador::AnchosNomenclatura().at(k - 1);
    QString v = Texto::Recortar(campos.at(k - 1).left(ancho));
    return v.replace(QLatin1Char('\''), QChar(0x00B4));
}

// The generated fields of a record with some replaced. The first number of each pair counts fields
// from 1 and the list counts from 0, so {2, " 20"} changes c[1]. A number outside 1 to 83 would
// index past the list.
QStringList Campos(int indice, const QVector<QPair<int, QString>>& cambios) {
    QStringList c = CamposGenerados(indice);
    for (const auto& cambio : cambios)
        c[cambio.first - 1] = cambio.second;
    return c;
}

// The tariff position of a line whose suffix has its three characters.
QString Posicion(const QStringList& campos) {
    // No dot stands between suffix and check character here; that form holds only when code, dot
    // and suffix make 14 characters, as in 9027.90.99.200U.
    return campos.at(0) + QLatin1Char('.') + campos.at(1) + campos.at(2);
}

} // namespace

TEST(CargaNcmAccess, CadaCampoEnSuColumna) {
    EntornoCarga e(Base::Access);
    // Field 2 with a blank before it: every field is trimmed. Fields 40 and 41
    // are told apart from their neighbours.
    const QStringList campos = Campos(20, {{2, QStringLiteral(" 20")},
                                           {4, QStringLiteral("Tornillos de O'Higgins")},
                                           {39, QStringLiteral("39.39")},
                                           {40, QStringLiteral("X")},
                                           {41, QStringLiteral("Y")},
                                           {77, QStringLiteral("Z")},
                                           {78, QStringLiteral("W")},
                                           {83, QStringLiteral("V")}});
    e.Cargar(e.Archivo({LineaNcm(campos)}));
    ASSERT_TRUE(e.pantalla.Mensajes().isEmpty()) << e.pantalla.Mensajes().join('\n').toStdString();

    QStringList columnas;
    for (int c = 1; c <= 83; ++c)
        columnas << QStringLiteral("[%1]").arg(c, 3, 10, QLatin1Char('0'));
    const QStringList fila =
        e.Valor(QStringLiteral("select %1, POSICION_ARANCELARIA from NCM").arg(columnas.join(',')))
            .split(QLatin1Char('|'));
    // 83 columns and the position. A value holding a "|" would be split too and make the count
    // wrong, so this must hold before the fields are compared by index.
    ASSERT_EQ(fila.size(), 84);
    for (int c = 1; c <= 83; ++c)
        EXPECT_EQ(fila.at(c - 1), Cortado(campos, CampoDeColumna(c))) << "columna " << c;
    // These literals go through neither CampoDeColumna nor Cortado, so a mistake in those helpers
    // cannot hide a wrong column here.
    EXPECT_EQ(fila.at(76), QStringLiteral("X")); // [077]
    EXPECT_EQ(fila.at(39), QStringLiteral("Y")); // [040]
    EXPECT_EQ(fila.at(75), QStringLiteral("Z")); // [076]
    EXPECT_EQ(fila.at(77), QStringLiteral("W")); // [078]
    EXPECT_EQ(fila.at(3), QStringLiteral("Tornillos de O´Higgins"));
    EXPECT_EQ(fila.at(1), QStringLiteral("20"));
    // The blank before the suffix is gone before the position is formed. The two characters left
    // make it too short for the joined form, so a dot comes before the check character.
    EXPECT_EQ(fila.at(83), campos.at(0) + QStringLiteral(".20.") + campos.at(2));
}

// The check character is joined directly only when code, dot and suffix make exactly 14
// characters. "9027.90.99.200" has 14 and gives 9027.90.99.200U; "9027.90.97.20" has 13 and gives
// 9027.90.97.20.U. An empty suffix still leaves its dot, hence the two dots in 9027.90.98..U, and
// a short code with a full suffix (9027.90.200, 11 characters) gets the extra dot as well.
TEST(CargaNcmAccess, PosicionArancelaria) {
    EntornoCarga e(Base::Access);
    const struct {
        const char* codigo;
        const char* sufijo;
        const char* digito;
        const char* posicion;
    } casos[] = {
        {"9027.90.99", "200", "U", "9027.90.99.200U"}, {"9027.90.98", "", "U", "9027.90.98..U"},
        {"9027.90.97", "20", "U", "9027.90.97.20.U"},  {"9027.90", "200", "U", "9027.90.200.U"},
        {"9027'90.96", "100", "N", "9027´90.96.100N"},
    };
    QStringList lineas;
    for (const auto& caso : casos)
        lineas << LineaNcm(Campos(30, {{1, QString::fromLatin1(caso.codigo)},
                                       {2, QString::fromLatin1(caso.sufijo)},
                                       {3, QString::fromLatin1(caso.digito)}}));
    e.Cargar(e.Archivo(lineas));
    for (const auto& caso : casos) {
        // The row is looked up by the code as stored, with the accent in place of the apostrophe.
        // The raw code would match no row and would also end the SQL literal early. The expected
        // position is read as UTF-8 because it contains that accent.
        const QString codigo = QString::fromLatin1(caso.codigo).replace('\'', QChar(0x00B4));
        EXPECT_EQ(e.Valor(QStringLiteral("select POSICION_ARANCELARIA from NCM where [001] = '%1'")
                              .arg(codigo)),
                  QString::fromUtf8(caso.posicion));
    }
}

// A catalogue whose code field is 11 wide: code and suffix make more than 14
// characters, and the check character is joined with a dot as for fewer.
TEST(CargaNcmAccess, PosicionArancelariaConUnCodigoDeOnce) {
    EntornoCarga e(Base::Access);
    // The width must change before the load, which cuts the lines by this catalogue. The rule of
    // 14 characters stays the same: 9027.90.99X.200 has 15 and gets a dot, while 9027.90.97X.20
    // has 14 and is joined even though its suffix has only two characters.
    e.EjecutarEnEstructura(
        QStringLiteral("update files set Caracteres = 11 where id = 1 and orden = 1"));
    const struct {
        const char* codigo;
        const char* sufijo;
        const char* posicion;
    } casos[] = {
        {"9027.90.99X", "200", "9027.90.99X.200.U"},
        {"9027.90.98", "200", "9027.90.98.200U"},
        {"9027.90.97X", "20", "9027.90.97X.20U"},
    };
    QStringList lineas;
    for (const auto& caso : casos) {
        const QStringList campos = Campos(30, {{1, QString::fromLatin1(caso.codigo)},
                                               {2, QString::fromLatin1(caso.sufijo)},
                                               {3, QStringLiteral("U")}});
        // The first field one character wider than the generator's.
        lineas << campos.at(0).leftJustified(11) + LineaNcm(campos).mid(10);
    }
    e.Cargar(e.Archivo(lineas));
    ASSERT_TRUE(e.pantalla.Mensajes().isEmpty()) << e.pantalla.Mensajes().join('\n').toStdString();
    for (const auto& caso : casos)
        EXPECT_EQ(e.Valor(QStringLiteral("select POSICION_ARANCELARIA from NCM where [001] = '%1'")
                              .arg(QLatin1String(caso.codigo))),
                  QString::fromLatin1(caso.posicion));
}

TEST(CargaNcmAccess, LineasCortasYLineaVaciaQueTerminaLaLectura) {
    EntornoCarga e(Base::Access);
    // The line ends inside field 4: ten characters of code, three of suffix, one check character
    // and the start of the description. The fields after it are stored as empty text, not as NULL,
    // and the position is still formed.
    const QString corta = QStringLiteral("1234.56.78001ZDescripción corta");
    e.Cargar(e.Archivo(
        {corta, LineaNcm(CamposGenerados(40)), QString(), LineaNcm(CamposGenerados(41))}));
    // Three records are in the file, but the empty line stands before the last one, so only two
    // rows arrive.
    EXPECT_EQ(e.Valor(QStringLiteral("select count(*) from NCM")), QStringLiteral("2"));
    EXPECT_EQ(e.Valor(QStringLiteral("select [004], [005], [083], POSICION_ARANCELARIA from NCM "
                                     "where [001] = '1234.56.78'")),
              QStringLiteral("Descripción corta|||1234.56.78.001Z"));
    // The screen shows the number of each record read. The index step follows directly after "2",
    // so the record behind the empty line was not even counted.
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje2).mid(0, 3),
              QStringList({QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("Actualizando INDICES...")}));
    // The date of the first line only (the short one has none).
    EXPECT_EQ(e.pantalla.Textos(Tipo::FechaNcm), QStringList({QString()}));
}

TEST(CargaNcmAccess, PosicionesRepetidasSeGuardanYPANoSeCrea) {
    EntornoCarga e(Base::Access);
    const QString linea = LineaNcm(CamposGenerados(50));
    e.Cargar(e.Archivo({linea, linea, LineaNcm(CamposGenerados(51))}));
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje2).mid(0, 3),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(e.Valor(QStringLiteral("select count(*) from NCM")), QStringLiteral("3"));
    // PA is unique on the position, so it cannot be built over the two equal rows. The load keeps
    // the rows, goes on without the index and shows no message, as the checks below require.
    EXPECT_TRUE(e.Filas(QStringLiteral("select name from sqlite_master where type = 'index' and "
                                       "name = 'PA'"))
                    .isEmpty());
    EXPECT_TRUE(e.pantalla.Mensajes().isEmpty());
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1).last(), QStringLiteral("[NCM] FIN DE PROCESO"));

    // A second load of distinct lines gets PA back.
    e.Cargar(e.ArchivoGenerado(3));
    // The name is compared without case because sqlite_master keeps the table name as it was
    // written when the table was created. PA must be the only index on the table.
    EXPECT_EQ(e.Filas(QStringLiteral("select name from sqlite_master where type = 'index' and "
                                     "tbl_name = 'NCM' collate nocase")),
              QStringList({QStringLiteral("PA")}));
}

TEST(CargaNcmAccess, CorreccionesFijasEnLosDatos) {
    EntornoCarga e(Base::Access);
    // The generated file starts with the positions the corrections name.
    QStringList lineas = Generador::LineasNcm(Generador::OpcionesNcm{30});
    // The added lines carry suffixes that the generated positions do not use, to tell a correction
    // made by code alone from one made by code and suffix.
    lineas << LineaNcm(Campos(60, {{1, QStringLiteral("8473.30.99")}, {2, QStringLiteral("555")}}));
    lineas << LineaNcm(Campos(61, {{1, QStringLiteral("9504.50.00")}, {2, QStringLiteral("999")}}));
    lineas << LineaNcm(Campos(62, {{1, QStringLiteral("8507.80.00")}, {2, QStringLiteral("999")}}));
    e.Cargar(e.Archivo(lineas));
    ASSERT_TRUE(e.pantalla.Mensajes().isEmpty()) << e.pantalla.Mensajes().join('\n').toStdString();

    auto valor = [&](const char* columnas, const char* codigo, const char* sufijo) {
        return e.Valor(
            QStringLiteral("select %1 from NCM where [001] = '%2' and [002] = '%3'")
                .arg(QLatin1String(columnas), QLatin1String(codigo), QLatin1String(sufijo)));
    };
    // [048] of 8473.30.99 depends on the suffix: 910 and 100 give 3, 990 gives 1. [012] of
    // 9504.50.00 becomes 01 for the added suffix 999 too, so that correction goes by code alone.
    // The rows of 9027.90.99 check four columns at once, joined by "|".
    const struct {
        const char* columnas;
        const char* codigo;
        const char* sufijo;
        const char* esperado;
    } casos[] = {
        {"[048]", "4901.99.00", "990", "0"},
        {"[048]", "8473.30.99", "910", "3"},
        {"[048]", "8473.30.99", "100", "3"},
        {"[048]", "8473.30.99", "990", "1"},
        {"[048]", "8523.40.22", "000", "3"},
        {"[012]", "9504.50.00", "000", "01"},
        {"[012]", "9504.50.00", "999", "01"},
        {"[012]", "8507.80.00", "000", "07"},
        {"[020]", "5903.20.00", "100", ""},
        {"[020]", "6214.40.00", "000", ""},
        {"[015],[016],[021],[048]", "9027.90.99", "200", "00.00|00.00|00.00|0"},
        {"[015],[016],[021],[048]", "9027.90.99", "100", "00.00|00.00|00.00|0"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(valor(caso.columnas, caso.codigo, caso.sufijo), QLatin1String(caso.esperado))
            << caso.columnas << " " << caso.codigo << "." << caso.sufijo;
    // Suffixes not named keep what the file gave.
    const QStringList otra = Campos(60, {{1, QStringLiteral("8473.30.99")}});
    // Column [048] is filled from field 49, hence the 49 here, while [012] has the number of its
    // own field. The suffix is left out of these Campos calls because only the one field is
    // compared.
    EXPECT_EQ(valor("[048]", "8473.30.99", "555"), Cortado(otra, 49));
    const QStringList otra2 = Campos(62, {});
    EXPECT_EQ(valor("[012]", "8507.80.00", "999"), Cortado(otra2, 12));
}

TEST(CargaNcmAccess, PosicionesEspecialesYAnulacionDeTasas) {
    EntornoCarga e(Base::Access);
    const QString largo = QString(300, QLatin1Char('x'));
    // The rows must be in the code tables before the load, which turns each one into a new NCM
    // row. The third value of each row ends up in [012].
    e.Ejecutar(
        QStringLiteral("INSERT INTO CODIGOS_RANCHO VALUES ('1111.11.11.111R', 'Rancho de a bordo', "
                       "'01');"
                       "INSERT INTO CODIGOS_SOLICITUDPARTICULAR VALUES ('2222.22.22.222P', "
                       "'Solicitud', '02');"
                       "INSERT INTO CODIGOS_TRAM VALUES ('9027.90.99.200Z', '%1', '07');")
            .arg(largo));
    e.Cargar(e.ArchivoGenerado(12));
    ASSERT_TRUE(e.pantalla.Mensajes().isEmpty()) << e.pantalla.Mensajes().join('\n').toStdString();
    // The load takes the position apart again: 1111.11.11.111R gives the code 1111.11.11, the
    // suffix 111 and the check character R, without the dot between code and suffix.
    EXPECT_EQ(e.Valor(QStringLiteral("select [001],[002],[003],[004],[012] from NCM where "
                                     "POSICION_ARANCELARIA = '1111.11.11.111R'")),
              QStringLiteral("1111.11.11|111|R|Rancho de a bordo|01"));
    EXPECT_EQ(e.Valor(QStringLiteral("select [001],[002],[003],[012] from NCM where "
                                     "POSICION_ARANCELARIA = '2222.22.22.222P'")),
              QStringLiteral("2222.22.22|222|P|02"));
    // The description cut to 250; the rates zeroed by the correction that runs last.
    EXPECT_EQ(e.Valor(QStringLiteral("select [001],[002],[003],length([004]),[012],[015],[016],"
                                     "[021],[048] from NCM where POSICION_ARANCELARIA = "
                                     "'9027.90.99.200Z'")),
              QStringLiteral("9027.90.99|200|Z|250|07|00.00|00.00|00.00|0"));
}

TEST(CargaNcmAccess, PosicionEspecialYaPresenteFallaConSuMensaje) {
    EntornoCarga e(Base::Access);
    // The file holds 9027.90.99.200U already: PA refuses the TRAM insert.
    e.Ejecutar(QStringLiteral("INSERT INTO CODIGOS_TRAM VALUES ('9027.90.99.200U', 'Otra', '07');"
                              "INSERT INTO CODIGOS_CHAS_CAPE VALUES ('4901.99.00.990K');"));
    e.Cargar(e.ArchivoGenerado(12));
    // One message and no more: the refused insert is reported, but it does not end the load. PA
    // has to exist before the special positions are inserted, or the duplicate would get in.
    ASSERT_EQ(e.pantalla.Mensajes().size(), 1);
    // Only the end is compared, because the start holds the number and text of the database error.
    EXPECT_TRUE(e.pantalla.Mensajes().first().endsWith(
        QStringLiteral(") in procedure agregaPosicionesTRAM of Formulario FrmPrincipal")));
    // The later operations still ran.
    EXPECT_EQ(e.Valor(QStringLiteral("select [076] from NCM where POSICION_ARANCELARIA = "
                                     "'4901.99.00.990K'")),
              QStringLiteral("*"));
    // The row that came from the file is the one that stays.
    EXPECT_EQ(e.Valor(QStringLiteral("select count(*) from NCM where POSICION_ARANCELARIA = "
                                     "'9027.90.99.200U'")),
              QStringLiteral("1"));
}

TEST(CargaNcmAccess, MarcasChasCape) {
    // The mark is given in field 77, which the load stores in column [076]. Two lines bring an "S"
    // and the third brings nothing.
    const QStringList lineas = {
        LineaNcm(Campos(70, {{1, QStringLiteral("7000.00.01")}, {77, QStringLiteral("S")}})),
        LineaNcm(Campos(71, {{1, QStringLiteral("7000.00.02")}, {77, QStringLiteral("S")}})),
        LineaNcm(Campos(72, {{1, QStringLiteral("7000.00.03")}, {77, QString()}})),
    };
    {
        // No rows: [076] as the file gave it.
        EntornoCarga e(Base::Access);
        e.Cargar(e.Archivo(lineas));
        EXPECT_EQ(e.Filas(QStringLiteral("select [076] from NCM order by [001]")),
                  QStringList({QStringLiteral("S"), QStringLiteral("S"), QString()}));
    }
    {
        EntornoCarga e(Base::Access);
        // With rows in the table, the marks of the file no longer count: [076] is emptied in every
        // row, and only the listed position gets "*". The position is built from the same record
        // 72 as the loaded line, so that suffix and check character agree. The value with a quote
        // and the NULL must pass without a message.
        e.Ejecutar(QStringLiteral("INSERT INTO CODIGOS_CHAS_CAPE VALUES ('%1');"
                                  "INSERT INTO CODIGOS_CHAS_CAPE VALUES ('O''Brien');"
                                  "INSERT INTO CODIGOS_CHAS_CAPE VALUES (NULL);")
                       .arg(Posicion(Campos(72, {{1, QStringLiteral("7000.00.03")}}))));
        e.Cargar(e.Archivo(lineas));
        EXPECT_TRUE(e.pantalla.Mensajes().isEmpty())
            << e.pantalla.Mensajes().join('\n').toStdString();
        EXPECT_EQ(e.Filas(QStringLiteral("select [076] from NCM order by [001]")),
                  QStringList({QString(), QString(), QStringLiteral("*")}));
    }
}

TEST(CargaNcmAccess, TablaDeBienesDeCapital) {
    {
        // No prefixes: the table keeps its former content.
        EntornoCarga e(Base::Access);
        // This row is what shows whether the table was rebuilt: it survives here, and it is gone
        // below, where there are prefixes.
        e.Ejecutar(QStringLiteral("INSERT INTO NCM_BienDeCapital VALUES ('anterior')"));
        e.Cargar(e.ArchivoGenerado(12));
        EXPECT_EQ(e.Filas(QStringLiteral("select NCM from NCM_BienDeCapital")),
                  QStringList({QStringLiteral("anterior")}));
    }
    EntornoCarga e(Base::Access);
    // The prefixes 8473 and 8473.30 both match the three 8473.30.99 positions, which must still be
    // entered once each. The prefix with a quote matches nothing but must not break the statement,
    // and the last one is a whole position that matches itself.
    e.Ejecutar(QStringLiteral("INSERT INTO NCM_BienDeCapital VALUES ('anterior');"
                              "INSERT INTO CODIGOS_BK VALUES ('8473');"
                              "INSERT INTO CODIGOS_BK VALUES ('8473.30');"
                              "INSERT INTO CODIGOS_BK VALUES ('9''9');"
                              "INSERT INTO CODIGOS_BK VALUES ('4901.99.00.990K');"));
    // The same position twice in the file: NCM has no PA, still entered once.
    QStringList lineas = Generador::LineasNcm(Generador::OpcionesNcm{12});
    lineas << lineas.at(4);
    // The second round starts from the table the first one made and must give the same four rows.
    // Limpiar comes first, so that the message check covers only the current load.
    for (int vez = 0; vez < 2; ++vez) {
        e.pantalla.Limpiar();
        e.Cargar(e.Archivo(lineas));
        EXPECT_TRUE(e.pantalla.Mensajes().isEmpty())
            << e.pantalla.Mensajes().join('\n').toStdString();
        EXPECT_EQ(
            e.Filas(QStringLiteral("select NCM from NCM_BienDeCapital order by NCM")),
            QStringList({QStringLiteral("4901.99.00.990K"), QStringLiteral("8473.30.99.100B"),
                         QStringLiteral("8473.30.99.910A"), QStringLiteral("8473.30.99.990C")}));
    }
    // The table was made again with its unique index.
    EXPECT_EQ(e.Filas(QStringLiteral("select name from sqlite_master where type = 'index' and "
                                     "tbl_name = 'NCM_BienDeCapital'")),
              QStringList({QStringLiteral("IX_NCMBIENDECAPITAL")}));
}

TEST(CargaNcmAccess, ImpuestosInternosSinRepetirSINDEC) {
    EntornoCarga e(Base::Access);
    // Field 41 is stored in column [040], and a "*" there marks a position for impuestos_internos.
    // The third line has no mark, so its position must not appear in the result.
    QStringList lineas = {
        LineaNcm(Campos(80, {{1, QStringLiteral("8000.00.01")}, {41, QStringLiteral("*")}})),
        LineaNcm(Campos(81, {{1, QStringLiteral("8000.00.02")}, {41, QStringLiteral("*")}})),
        LineaNcm(Campos(82, {{1, QStringLiteral("8000.00.03")}, {41, QString()}})),
    };
    // A marked position twice in the file: NCM gets no PA and holds it twice.
    lineas << lineas.at(0);
    const QString p1 = Posicion(Campos(80, {{1, QStringLiteral("8000.00.01")}}));
    // A row with another DECRETO does not count as present: the position still gets its own SINDEC
    // row beside this one.
    e.Ejecutar(QStringLiteral("INSERT INTO impuestos_internos VALUES ('%1', 'OTRO')").arg(p1));
    // A SINDEC row without a position must not hide every other position.
    e.Ejecutar(QStringLiteral("INSERT INTO impuestos_internos VALUES (NULL, 'SINDEC')"));
    const QString origen = e.Archivo(lineas);
    e.Cargar(origen);
    // The same file again must add nothing, since each marked position has its SINDEC row by now.
    e.Cargar(origen);
    // substr keeps the ten characters of the code, so the expected rows do not depend on the
    // generated suffixes. ifnull gives the row without a position a visible name, and the order by
    // both columns fixes the sequence.
    EXPECT_EQ(e.Filas(QStringLiteral("select ifnull(substr(NCM, 1, 10), 'NULL'), DECRETO from "
                                     "impuestos_internos order by 1, 2")),
              QStringList({QStringLiteral("8000.00.01|OTRO"), QStringLiteral("8000.00.01|SINDEC"),
                           QStringLiteral("8000.00.02|SINDEC"), QStringLiteral("NULL|SINDEC")}));
}

TEST(CargaNcmAccess, ControlFechaDeDatosNcmTxt) {
    EntornoCarga e(Base::Access);
    e.Archivo({QStringLiteral("otra cosa")});
    // The time is set after the file is written, because writing would replace it with the present
    // time. Noon keeps the date well away from midnight.
    e.FechaDeArchivo(QStringLiteral("datos/ncm.txt"), QDateTime(QDate(2025, 3, 4), QTime(12, 0)));
    // The file loaded is another one; the date is always that of datos/ncm.txt.
    const QString origen =
        e.Archivo({LineaNcm(CamposGenerados(0))}, QStringLiteral("datosP/ncm.txt"));
    // An older row is already there; the load must leave one row with the new date, not a second
    // row.
    e.Ejecutar(QStringLiteral("INSERT INTO CONTROL_FECHA VALUES ('2000-01-01', '2000-01-01')"));
    e.Cargar(origen);
    EXPECT_EQ(e.Filas(QStringLiteral("select FECHAPROC, FECHA from CONTROL_FECHA")),
              QStringList({QStringLiteral("2025-03-04|2025-03-04")}));
    // The same date is shown as day, month and year. Day 4 and month 3 differ, so swapping them
    // would be noticed.
    EXPECT_EQ(CargaNomenclatura(e.global, e.pantalla).obtieneFechaNcm(),
              QStringLiteral("04/03/2025"));
}

TEST(CargaNcmAccess, SinDatosNcmTxtLaCargaSigue) {
    EntornoCarga e(Base::Access);
    // The input goes to datosP, so there is a file to load but none at datos/ncm.txt to take the
    // date from.
    const QString origen =
        e.Archivo({LineaNcm(CamposGenerados(0))}, QStringLiteral("datosP/ncm.txt"));
    e.Cargar(origen);
    EXPECT_TRUE(e.pantalla.Mensajes().isEmpty()) << e.pantalla.Mensajes().join('\n').toStdString();
    // Without the file both dates are NULL, but the row itself is there, although the test
    // inserted none.
    EXPECT_EQ(e.Filas(QStringLiteral("select FECHAPROC, FECHA from CONTROL_FECHA")),
              QStringList({QStringLiteral("NULL|NULL")}));
    // The rates of the 9027.90.99 position are still zeroed, so the missing date did not cut off
    // the corrections.
    EXPECT_EQ(e.Valor(QStringLiteral("select [015] from NCM where [002] = '200'")),
              QStringLiteral("00.00"));
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1).last(), QStringLiteral("[NCM] FIN DE PROCESO"));
    // Called directly, the method throws for the missing file; during the load the same lack stops
    // nothing and shows no message.
    EXPECT_THROW(CargaNomenclatura(e.global, e.pantalla).obtieneFechaNcm(), ErrorSistema);
}

TEST(CargaNcmAccess, ArchivoInexistenteNoTocaNCM) {
    EntornoCarga e(Base::Access);
    // This load gives the table three rows to lose. They are still there after the failed one, so
    // a missing input file is noticed before NCM is emptied.
    e.Cargar(e.ArchivoGenerado(3));
    e.pantalla.Limpiar();
    e.Cargar(e.carpeta.Ruta(QStringLiteral("datos/otro.txt")));
    EXPECT_EQ(e.Valor(QStringLiteral("select count(*) from NCM")), QStringLiteral("3"));
    ASSERT_EQ(e.pantalla.Mensajes().size(), 1);
    EXPECT_TRUE(e.pantalla.Mensajes().first().contains(e.carpeta.Ruta("datos/otro.txt")));
    // The warning is the last call but one on the screen, because the load makes one more call
    // after showing it.
    EXPECT_EQ(e.pantalla.Llamadas().at(e.pantalla.Llamadas().size() - 2).icono,
              Pantalla::Icono::Exclamacion);
}

// A record 1 of other than 83 fields makes the first insert fail, and that
// ends the load with the error passed on.
// A record layout the insert cannot take is refused before NCM is touched.
TEST(CargaNcmAccess, RegistroDeOtroNumeroDeCamposNoTocaLaTabla) {
    EntornoCarga e(Base::Access);
    // A load that got as far as replacing the content of NCM would remove this row.
    e.Ejecutar(QStringLiteral("INSERT INTO NCM ([001]) VALUES ('previa')"));
    // Without its last entry the catalogue describes a record of 82 fields.
    e.EjecutarEnEstructura(QStringLiteral("DELETE FROM files WHERE id = 1 AND orden = 83"));
    e.Cargar(e.ArchivoGenerado(2));
    // AnchosNcm has 83 entries even now, while the message below counts 82 fields, so its size
    // must not be taken for the number of fields.
    EXPECT_EQ(e.global.AnchosNcm.size(), 83);
    EXPECT_EQ(e.Filas(QStringLiteral("select [001] from NCM")),
              QStringList{QStringLiteral("previa")});
    ASSERT_EQ(e.pantalla.Mensajes().size(), 1);
    EXPECT_TRUE(e.pantalla.Mensajes().first().endsWith(
        QStringLiteral("el registro 1 tiene 82 campos y la carga necesita exactamente "
                       "83.\r\n\r\nLa tabla NCM no se modificó.")))
        << e.pantalla.Mensajes().first().toStdString();
}

// The structure catalogue cannot be read: the session reports its failure,
// then the load reports the reading's error with its statement number.
TEST(CargaNcmAccess, CatalogoIlegibleSeInformaConLinea230) {
    EntornoCarga e(Base::Access);
    e.EjecutarEnEstructura(QStringLiteral("DROP TABLE files"));
    e.Cargar(e.ArchivoGenerado(2));
    const QStringList m = e.pantalla.Mensajes();
    // Both messages are needed: the first names the section where the query failed, the second the
    // procedure of the load and its statement number.
    ASSERT_EQ(m.size(), 2);
    EXPECT_TRUE(m.at(0).contains(QStringLiteral("Seccion CLASSDB.AbrirRs, ORIGEN: ")));
    EXPECT_TRUE(m.at(1).endsWith(QStringLiteral(
        ") in procedure GenerarNCMCompleto of Formulario FrmPrincipal. Linea: 230")));
    // The last step announced is the reading of the structure, so the load stopped there and did
    // not reach its closing message.
    EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1).last(),
              QStringLiteral("[NCM] Leyendo estructura..."));
}

// NcmMode 1 opens the rows of filesP (never read); the widths stay those of files.
TEST(CargaNcmAccess, ModoUnoAbreFilesP) {
    for (int modo : {0, 1}) {
        SCOPED_TRACE(modo);
        EntornoCarga e(Base::Access);
        e.global.NcmMode = modo;
        // With filesP gone, only a load that opens it can fail, which makes the use of the table
        // visible.
        e.EjecutarEnEstructura(QStringLiteral("DROP TABLE filesP"));
        e.Cargar(e.ArchivoGenerado(2));
        // Mode 1 reports the missing table once and mode 0 never touches it. The checks after this
        // one are the same for both modes: the two records are loaded and the process reaches its
        // end.
        EXPECT_EQ(e.pantalla.Mensajes().size(), modo == 1 ? 1 : 0);
        EXPECT_EQ(e.Valor(QStringLiteral("select count(*) from NCM")), QStringLiteral("2"));
        EXPECT_EQ(e.pantalla.Textos(Tipo::Mensaje1).last(), QStringLiteral("[NCM] FIN DE PROCESO"));
    }
}
