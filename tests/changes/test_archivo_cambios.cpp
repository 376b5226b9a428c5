// The nomenclature and suffix change files, on the structure database of a
// temporary program folder: the exact bytes of the change file and of the INI
// record, the refusals before the work table is touched.
#include "support/CarpetaPrueba.h"
#include "support/PantallaGrabadora.h"

#include "Generador.h"
#include "changes/ArchivoCambios.h"
#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ClassFile.h"
#include "services/ErrorSistema.h"
#include "services/Global.h"
#include "services/Texto.h"
#include "structures/Estructuras.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>

#include <optional>

#include <gtest/gtest.h>

namespace {

using Tipo = PantallaGrabadora::Tipo;

// The clock of the runs stands still at this day, so the change file names are known beforehand:
// day, month and year without separators or padding marks, as in c17122025.snt and s17122025.snt.
const QDate kFecha(2025, 12, 17);
// The same day as it is written at the end of a change record and in FECHA of the INI; it must be
// changed together with kFecha.
const QString kFechaRegistro = QStringLiteral("17-12-2025");

// A nomenclature record by its fields (1-based); the others empty.
using Campos = QMap<int, QString>;

// Builds one line of the input file. All 83 positions go to Alinear, with an empty text for a key
// the map lacks, so the list stays in step with the widths. Fields 76 to 83 exist here but not in
// ValoresNcm.
QString LineaNcm(const Campos& campos) {
    QStringList todos;
    for (int k = 1; k <= 83; ++k)
        todos << campos.value(k);
    return Generador::Alinear(todos, Generador::AnchosNomenclatura());
}

// The 75 values the record leaves in aux (the fields are short: no trimming).
QStringList ValoresNcm(const Campos& campos) {
    // The list is 0-based while the map is 1-based: field 4 ends up at index 3, and mid(0, 3) of
    // the result is the key, fields 1 to 3.
    QStringList v;
    for (int k = 1; k <= 75; ++k)
        v << campos.value(k);
    return v;
}

// Gives a record with a few fields filled. The third field belongs to the key and is the same "K"
// for every position, so two positions are told apart by code and suffix.
Campos Posicion(const QString& codigo, const QString& sufijo, const QString& descripcion) {
    return {{1, codigo},
            {2, sufijo},
            {3, QStringLiteral("K")},
            {4, descripcion},
            {10, QStringLiteral("10.00")},
            {40, QStringLiteral("N")}};
}

// One change record: every value in apostrophes and a comma, the marker, the date.
QString Registro(const QStringList& valores, int marca) {
    // The marker is 1 for a new record, 2 for a deleted one and 3 for a modified one. Values are
    // put in as they come, with no escaping, so a test that expects an apostrophe to be replaced
    // must pass the replaced text. The values stay outside the arg pattern, so a percent sign in
    // one would not be taken for a placeholder.
    QString r;
    for (const QString& v : valores)
        r += QLatin1Char('\'') + v + QStringLiteral("',");
    return r + QStringLiteral("'%1','%2'").arg(marca).arg(kFechaRegistro);
}

// One run's surroundings: a temporary program folder, a screen that records its calls and the
// object under test with a fixed date. Declaration order matters, since cambios is built from
// global, pantalla and archivo and archivo from pantalla; moving one below its user would hand
// over an object not yet constructed.
struct Cambios {
    CarpetaPrueba carpeta;
    PantallaGrabadora pantalla;
    Global global;
    ClassFile archivo{pantalla};
    ArchivoCambios cambios{global, pantalla, archivo, [] { return kFecha; }};

    // The program folder has to be set before a test calls the generator, because that is how the
    // run reaches this folder's database and not another one. The output folder is made here so
    // that a test can list it even when nothing was written.
    Cambios() {
        global.CarpetaPrograma = carpeta.Programa();
        QDir().mkpath(Salida());
    }
    QString Salida() const { return carpeta.Ruta(QStringLiteral("salida")); }
    QString Estructura() const { return carpeta.Ruta(QStringLiteral("db/estruc_files.mdb")); }
    // Opens its own connection for the call, apart from the session the generator uses. The text
    // may hold several statements separated by semicolons, as the suffix tests pass it.
    void EjecutarLocal(const QString& sql) { BaseSqlite::Abrir(Estructura())->EjecutarTexto(sql); }
    // The insert names no columns, so the list must have one value per column of ncm, in order;
    // ValoresNcm gives the 75. Apostrophes are not doubled, so a value that holds one would break
    // the statement: the record with O'Neil enters through the input file instead.
    void InsertarNcm(const QStringList& valores) {
        QStringList literales;
        for (const QString& v : valores)
            literales << QLatin1Char('\'') + v + QLatin1Char('\'');
        EjecutarLocal(QStringLiteral("insert into ncm values (%1)").arg(literales.join(',')));
    }
    int Cuenta(const QString& tabla) {
        auto c = BaseSqlite::Abrir(Estructura())
                     ->Consultar(QStringLiteral("select count(*) from ") + tabla);
        // The cursor stands before its first row until Paso is called; count(*) gives one row even
        // for an empty table.
        c->Paso();
        return c->Valor(0).toInt();
    }
    // The file name is fixed, so a test has one input at a time and must build it before the run
    // that reads it.
    QString Entrada(const QStringList& lineas) {
        carpeta.EscribirArchivo(QStringLiteral("entrada/nuevo.txt"), Generador::Archivo(lineas));
        return carpeta.Ruta(QStringLiteral("entrada/nuevo.txt"));
    }
    QByteArray Leer(const QString& nombre) {
        QFile f(QDir(Salida()).filePath(nombre));
        // A missing file gives a text no change file holds, so a comparison tells it apart from a
        // file that exists and is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
    }
    // An empty result means the run showed no message. The tests compare or print this text so
    // that a failure shows what the run said.
    QString Mensajes() const { return pantalla.Mensajes().join(QLatin1Char('\n')); }
};

// Expected texts are written here as Unicode, but the change file is compared byte by byte in the
// ANSI encoding, where the accented letters and the acute accent used below differ from their
// UTF-8 form.
QByteArray Bytes(const QString& texto) {
    return Texto::HaciaAnsi(texto);
}

} // namespace

TEST(CambiosNcm, NuevosEliminadosYModificados) {
    // Five records cover the outcomes: one equal on both sides, one only in ncm, one only in the
    // file and two that differ. The differences are at the two sides of the last compared column.
    Cambios c;
    const Campos igual = Posicion("0101.21.00", "100", "Caballos");
    const Campos eliminado = Posicion("0101.29.00", "900", "Los demás");
    Campos modificado = Posicion("8471.30.12", "100", "Portátiles");
    Campos soloDespues = Posicion("8471.30.19", "900", "Otras");
    const Campos nuevo = Posicion("9027.90.99", "200", "Partes de O'Neil");

    // The rows go into ncm before modificado and soloDespues are altered below, so the table keeps
    // the old values and the input file gets the new ones. Altering them earlier would make both
    // sides equal.
    c.InsertarNcm(ValoresNcm(igual));
    c.InsertarNcm(ValoresNcm(eliminado));
    c.InsertarNcm(ValoresNcm(modificado));
    c.InsertarNcm(ValoresNcm(soloDespues));
    // A leftover row in the work table. If the run did not clear aux, the count at the end would
    // be 5 and this key would show up as a new record.
    c.EjecutarLocal(QStringLiteral("insert into aux ([001]) values ('resto de otra corrida')"));
    modificado[31] = QStringLiteral("X");  // the last column compared
    soloDespues[32] = QStringLiteral("Y"); // after [031]: not a modification

    c.cambios.GenerarActualizacion(
        c.Entrada({LineaNcm(igual), LineaNcm(modificado), LineaNcm(soloDespues), LineaNcm(nuevo)}),
        c.Salida());
    ASSERT_EQ(c.Mensajes(), QString()) << c.Mensajes().toStdString();

    // The apostrophe of O'Neil comes out as an acute accent, because in the change file an
    // apostrophe delimits a value.
    Campos nuevoCortado = nuevo;
    nuevoCortado[4] = QStringLiteral("Partes de O´Neil");
    // A deleted record keeps its three key values; the other 72 stay in place as empty values, so
    // the three kinds of record have the same number of columns.
    QStringList claveEliminada = ValoresNcm(eliminado).mid(0, 3);
    for (int k = 4; k <= 75; ++k)
        claveEliminada << QString();
    // Order is new, deleted, modified, with a line break between records and none after the last.
    // soloDespues leaves no trace, though its field 32 differs.
    EXPECT_EQ(c.Leer(QStringLiteral("c17122025.snt")),
              Bytes(Registro(ValoresNcm(nuevoCortado), 1) + QStringLiteral("\r\n") +
                    Registro(claveEliminada, 2) + QStringLiteral("\r\n") +
                    Registro(ValoresNcm(modificado), 3)));
    // The whole INI is compared, so an added key or a changed order fails too. The value of NCM is
    // the bare file name, without its folder.
    EXPECT_EQ(c.Leer(QStringLiteral("vorsik_actual.ini")),
              QByteArray("[GENERAL]\r\nNCM=c17122025.snt\r\n[INFO]\r\nFECHA=17-12-2025\r\n"
                         "PROCESO=2\r\n"));
    // Four lines were loaded, soloDespues among them: a record that counts as unchanged is still
    // in aux.
    EXPECT_EQ(c.Cuenta(QStringLiteral("aux")), 4);
    // The exact list also fixes the order and the absence of repeats. This run stops at 50; the
    // suffix run reports from 60 to 100.
    EXPECT_EQ(c.pantalla.Textos(Tipo::Progreso), QStringList({"10", "20", "30", "35", "40", "50"}));
    EXPECT_EQ(c.pantalla.Textos(Tipo::Registros), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje1).last(), QStringLiteral("Fin de Proceso"));
    EXPECT_EQ(c.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
}

// Each section is one pass over its table, but it writes what a lookup of each
// key found: the first row that holds the key, once per row the query keeps,
// in the order of the table (the file's order), however many rows share it.
TEST(CambiosNcm, UnaClaveRepetidaSeEscribeConSuPrimeraFilaEnElOrdenDelArchivo) {
    Cambios c;
    // The keys are out of order on purpose: the file has 9027 before 0101 and ncm has 8000 before
    // 0001, so output sorted by key would not pass.
    const Campos zeta = Posicion("9027.90.99", "200", "Zeta");
    Campos zetaOtra = zeta;
    zetaOtra[4] = QStringLiteral("Zeta otra");
    const Campos alfa = Posicion("0101.21.00", "100", "Alfa");
    const Campos igual = Posicion("5000.00.00", "100", "Igual");
    Campos igualOtra = igual;
    // Same key as Igual but another tenth field, 99.00 against 10.00, so this row is the one that
    // differs from ncm.
    igualOtra[10] = QStringLiteral("99.00");
    const Campos ida = Posicion("8000.00.00", "100", "Ida");
    const Campos antes = Posicion("0001.00.00", "100", "Antes");
    // Ida goes in twice with identical rows, before and after Antes, so its deletion has to appear
    // twice, around that of Antes.
    c.InsertarNcm(ValoresNcm(ida));
    c.InsertarNcm(ValoresNcm(igual));
    c.InsertarNcm(ValoresNcm(antes));
    c.InsertarNcm(ValoresNcm(ida));
    // Of the five lines, Zeta, Alfa and Zeta otra have keys ncm lacks. Both Zeta lines are written
    // with the description "Zeta", that of the first line with their key.
    c.cambios.GenerarActualizacion(c.Entrada({LineaNcm(zeta), LineaNcm(igual), LineaNcm(alfa),
                                              LineaNcm(zetaOtra), LineaNcm(igualOtra)}),
                                   c.Salida());
    ASSERT_EQ(c.Mensajes(), QString()) << c.Mensajes().toStdString();
    // Expected deletion: the three key values, 72 empty ones and marker 2.
    const auto borrado = [](const Campos& campos) {
        QStringList v = ValoresNcm(campos).mid(0, 3);
        for (int k = 4; k <= 75; ++k)
            v << QString();
        return Registro(v, 2);
    };
    // The second Igual differs from the kept one, and its key's first row,
    // which does not, is what is written.
    EXPECT_EQ(c.Leer(QStringLiteral("c17122025.snt")),
              Bytes(Registro(ValoresNcm(zeta), 1) + QStringLiteral("\r\n") +
                    Registro(ValoresNcm(alfa), 1) + QStringLiteral("\r\n") +
                    Registro(ValoresNcm(zeta), 1) + QStringLiteral("\r\n") + borrado(ida) +
                    QStringLiteral("\r\n") + borrado(antes) + QStringLiteral("\r\n") +
                    borrado(ida) + QStringLiteral("\r\n") + Registro(ValoresNcm(igual), 3)));
    // The counts follow the records written, not the distinct keys: Zeta, Alfa, Zeta give 3, and
    // Ida, Antes, Ida give 3.
    const ArchivoCambios::Resumen r = c.cambios.UltimoResumen();
    EXPECT_EQ(r.nuevos, 3);
    EXPECT_EQ(r.eliminados, 3);
    EXPECT_EQ(r.modificados, 1);
    // The indexes the comparison built for itself are gone with it.
    auto indices = BaseSqlite::Abrir(c.Estructura())
                       ->Consultar(QStringLiteral("select group_concat(name, ' ') from (select "
                                                  "name from sqlite_master where type = 'index' "
                                                  "order by name)"));
    // An aggregate without grouping gives a row even when there are no indexes, so the name list
    // below is what decides; the four names are those the database has outside the run.
    ASSERT_TRUE(indices->Paso());
    EXPECT_EQ(indices->Valor(0).toString(), QStringLiteral("001 002 003 sufijos"));
}

TEST(CambiosNcm, SinCambiosQuedanDosSaltos) {
    Cambios c;
    const Campos uno = Posicion("0101.21.00", "100", "Caballos");
    c.InsertarNcm(ValoresNcm(uno));
    // The trailing slash checks that an output folder given this way leads to the same file.
    c.cambios.GenerarActualizacion(c.Entrada({LineaNcm(uno)}), c.Salida() + QLatin1Char('/'));
    EXPECT_EQ(c.Mensajes(), QString());
    // The three sections are joined by line breaks even when empty: nothing, break, nothing,
    // break, nothing. The file is still written.
    EXPECT_EQ(c.Leer(QStringLiteral("c17122025.snt")), QByteArray("\r\n\r\n"));
}

// The record of vorsik_actual.ini that cannot be written (a folder in its
// place): the change file is there, but the run does not end as if its work
// were done; a message says what is missing.
TEST(CambiosNcm, UnRegistroQueNoSePuedeEscribirSeDice) {
    Cambios c;
    const Campos uno = Posicion("0101.21.00", "100", "Caballos");
    // A folder that already has the INI's name makes opening it for writing fail whatever the
    // user's permissions are, which a read-only file would not ensure.
    ASSERT_TRUE(QDir().mkpath(c.Salida() + QStringLiteral("/vorsik_actual.ini")));
    c.cambios.GenerarActualizacion(c.Entrada({LineaNcm(uno)}), c.Salida());
    // ncm has no rows, so the one line is new; the two breaks after it belong to the empty deleted
    // and modified sections.
    EXPECT_EQ(c.Leer(QStringLiteral("c17122025.snt")),
              Bytes(Registro(ValoresNcm(uno), 1)) + QByteArray("\r\n\r\n"));
    ASSERT_EQ(c.pantalla.Mensajes().size(), 1) << c.Mensajes().toStdString();
    // Between this beginning and the ending checked below comes the reason of the failure, which
    // is left unchecked because its text depends on the system.
    EXPECT_TRUE(c.pantalla.Mensajes().at(0).startsWith(
        QStringLiteral("No se pudo registrar el archivo de cambios c17122025.snt en %1: ")
            .arg(c.Salida() + QStringLiteral("/vorsik_actual.ini"))))
        << c.Mensajes().toStdString();
    EXPECT_TRUE(c.pantalla.Mensajes().at(0).endsWith(
        QStringLiteral(". El archivo de cambios se escribió, pero %1 sigue como estaba.")
            .arg(c.Salida() + QStringLiteral("/vorsik_actual.ini"))));
    // The last call must not look like the notice of a finished run.
    EXPECT_NE(c.pantalla.Llamadas().last().icono, Pantalla::Icono::Informacion);
}

// Each case is refused with a single message. The row put in aux beforehand must survive, which
// shows that the refusal comes before the table is cleared.
TEST(CambiosNcm, UnOrigenQueFaltaOVacioNoTocaAux) {
    const struct {
        const char* nombre;
        QString origen; // relative to the program folder; blank: as given
        // Without a value no file is created; an empty array creates a file of zero bytes. That is
        // what separates the "no existe" case from "vacio".
        std::optional<QByteArray> contenido;
        QString mensaje;
    } casos[] = {
        {"en blanco", QStringLiteral("   "), std::nullopt,
         QStringLiteral("Falta seleccionar el archivo origen")},
        {"no existe", QStringLiteral("entrada/no.txt"), std::nullopt,
         QStringLiteral("No se encuentra el archivo origen: ")},
        {"vacio", QStringLiteral("entrada/vacio.txt"), QByteArray(),
         QStringLiteral("El archivo origen no tiene registros: ")},
        // The check of the loads' files.
        {"solo la marca de UTF-8", QStringLiteral("entrada/marca.txt"),
         QByteArray("\xEF\xBB\xBF\r\n0101\r\n"),
         QStringLiteral("El archivo origen no tiene registros: ")},
        {"lineas terminadas en CR", QStringLiteral("entrada/cr.txt"), QByteArray("0101\r0102\r"),
         QStringLiteral("No se puede usar el archivo origen ")},
        {"una linea de mas de diez registros", QStringLiteral("entrada/larga.txt"),
         QByteArray(20000, 'x'), QStringLiteral("No se puede usar el archivo origen ")},
        // Rows of empty fields, or of the code alone (10 characters).
        {"solo lineas en blanco", QStringLiteral("entrada/blancos.txt"),
         QByteArray("  \r\n    \r\n\r\n"), QStringLiteral("No se puede usar el archivo origen ")},
        {"lineas que no pasan del primer campo", QStringLiteral("entrada/cortas.txt"),
         QByteArray("0101\r\n0101.21.00\r\n"),
         QStringLiteral("No se puede usar el archivo origen ")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Cambios c;
        c.EjecutarLocal(QStringLiteral("insert into aux ([001]) values ('queda')"));
        // A blank origin goes through as it is: joined to the program folder it would become a
        // path and the case would test something else.
        const bool enBlanco = caso.origen.trimmed().isEmpty();
        const QString origen = enBlanco ? caso.origen : c.carpeta.Ruta(caso.origen);
        if (caso.contenido)
            c.carpeta.EscribirArchivo(caso.origen, *caso.contenido);
        c.cambios.GenerarActualizacion(origen, c.Salida());
        ASSERT_EQ(c.pantalla.Mensajes().size(), 1);
        // The messages about a file go on with its full path, so the path is part of the expected
        // beginning; the one for a blank origin ends without it.
        EXPECT_TRUE(c.pantalla.Mensajes().at(0).startsWith(caso.mensaje + (enBlanco ? "" : origen)))
            << c.Mensajes().toStdString();
        EXPECT_EQ(c.Cuenta(QStringLiteral("aux")), 1);
        EXPECT_EQ(QDir(c.Salida()).entryList(QDir::Files), QStringList());
        // The run neither creates a missing origin nor removes one it has refused.
        EXPECT_EQ(QFile::exists(origen), caso.contenido.has_value());
    }
}

// Escape in the middle of the filling: the work table keeps its rows, seen
// through the session itself (which would still see an open transaction's
// rows), and no lock is left on the file.
TEST(CambiosNcm, UnaInterrupcionAlLlenarDejaLaTablaDeTrabajoComoEstaba) {
    // The same interruption is tried on both work tables, since the nomenclature and suffix runs
    // fill different ones.
    const struct {
        const char* tabla;
        int cesionesPorLinea; // one per field cut
    } casos[] = {{"aux", Estructuras::CamposLocalesNcm}, {"sufidos_aux", 4}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tabla);
        Cambios c;
        // Comparing with a QLatin1String compares the text; two plain char pointers would compare
        // addresses.
        const bool ncm = caso.tabla == QLatin1String("aux");
        // The brackets are needed because a column name that begins with a digit is not a valid
        // bare identifier in SQL.
        const QString columna = ncm ? QStringLiteral("[001]") : QStringLiteral("SIM");
        const QString tabla = QString::fromLatin1(caso.tabla);
        c.EjecutarLocal(QStringLiteral("insert into %1 (%2) values ('queda')").arg(tabla, columna));
        Generador::OpcionesNcm opciones;
        // Twenty lines are enough for the interruption to fall inside the seventh, with rows
        // already inserted and others still to come.
        opciones.lineas = 20;
        const QString entrada =
            c.Entrada(ncm ? Generador::LineasNcm(opciones) : Generador::LineasSufijos(20, 1));
        // Five yields before the first line, then a few lines in.
        c.pantalla.FinEnCesion(5 + 6 * caso.cesionesPorLinea + 2);
        // For the suffixes the yield is 5 + 6 x 4 + 2 = 31: six whole lines and two fields of the
        // seventh. The exception must reach the caller and not be turned into a message.
        if (ncm)
            EXPECT_THROW(c.cambios.GenerarActualizacion(entrada, c.Salida()), FinPrograma);
        else
            EXPECT_THROW(c.cambios.GenerarSufijos(entrada, c.Salida()), FinPrograma);
        // The run's own session is asked for again, not a new connection: another connection would
        // not see uncommitted rows and would find one row even if the transaction were still open.
        ClassBase& sesion = c.global.SesionLocal(c.pantalla);
        ASSERT_TRUE(sesion.IsAbierto());
        std::unique_ptr<ConjuntoLocal> filas;
        sesion.AbrirRS(filas, QStringLiteral("select %1 from %2").arg(columna, tabla), 1, 0);
        ASSERT_TRUE(filas && filas->Abierto());
        ASSERT_EQ(filas->Filas(), 1);
        EXPECT_EQ(filas->Valor(filas->Columnas().at(0)).toString(), QStringLiteral("queda"));
        // With no waiting time, a lock still held makes the statement fail at once. BEGIN
        // IMMEDIATE asks for the write lock without changing data, and ROLLBACK gives it back.
        BaseSqlite::Opciones sinEspera;
        sinEspera.diarioWal = false;
        sinEspera.esperaMs = 0;
        EXPECT_NO_THROW(BaseSqlite::Abrir(c.Estructura(), sinEspera)
                            ->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK")));
        EXPECT_EQ(QDir(c.Salida()).entryList(QDir::Files), QStringList());
    }
}

// The new file grown while it is read (at a yield after its check): the work
// table stays as it was and no change file is written.
TEST(CambiosNcm, UnOrigenQueCambiaAlLeerseNoTocaAux) {
    Cambios c;
    c.EjecutarLocal(QStringLiteral("insert into aux ([001]) values ('queda')"));
    Generador::OpcionesNcm opciones;
    opciones.lineas = 20;
    const QString entrada = c.Entrada(Generador::LineasNcm(opciones));
    // The tenth yield falls after the five that come before the first line, so reading has begun.
    // The file is closed when f goes out of scope, so the added bytes are on disk before the run
    // goes on.
    c.pantalla.EnCesion(10, [&] {
        QFile f(entrada);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("mas\r\n");
    });
    c.cambios.GenerarActualizacion(entrada, c.Salida());
    ASSERT_EQ(c.pantalla.Mensajes().size(), 1);
    const QString mensaje = c.pantalla.Mensajes().at(0);
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("No se puede usar el archivo origen %1: cambió "
                                                  "mientras se leía: ")
                                       .arg(entrada)))
        << mensaje.toStdString();
    // The user is told that the work table is intact; the count below checks that this is true.
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral(".\r\n\r\nLa tabla aux no se modificó.")));
    EXPECT_EQ(c.Cuenta(QStringLiteral("aux")), 1);
    EXPECT_EQ(QDir(c.Salida()).entryList(QDir::Files), QStringList());
}

TEST(CambiosSufijos, NuevosEliminadosModificadosYLaClaveDeOnceCaracteres) {
    Cambios c;
    const auto linea = [](const char* sim, const char* sufijo, const char* norma,
                          const char* detalle) {
        // Takes plain char texts and pads them to the widths of the suffix file, so the SIM
        // shorter than its field reaches the run with trailing spaces.
        return Generador::Alinear({QString::fromUtf8(sim), QString::fromUtf8(sufijo),
                                   QString::fromUtf8(norma), QString::fromUtf8(detalle)},
                                  Generador::AnchosSufijos());
    };
    // Ten characters of code and four spaces, 14 in all. The change record keeps this padding in
    // SIM, while the other fields come out trimmed.
    const QString sim = QStringLiteral("0101.21.00    "); // as the file's first field is cut
    // Kept in sufidos as the structured file tool leaves it: SIM with its
    // padding, the rest trimmed. "AB'C" reaches the lookup of a deleted record.
    c.EjecutarLocal(
        QStringLiteral("insert into sufidos values ('0101.21.00    ', 'AA', 'R1', 'Igual');"
                       "insert into sufidos values ('0101.21.00    ', 'BB', 'R1', 'Viejo');"
                       "insert into sufidos values ('AB''C', 'ZZ', 'R9', 'Se va');"
                       "insert into sufidos values ('8471.30.12 ', 'CC', 'R1', 'Clave corta');"));
    // Against sufidos, AA is equal and gives no record, BB changes in norm and detail, CC changes
    // in norm and DD is new. AB'C is absent from the file and so is deleted.
    c.cambios.GenerarSufijos(c.Entrada({linea("0101.21.00", "AA", "R1", "Igual"),
                                        linea("0101.21.00", "BB", "R2", "Nuevo"),
                                        linea("8471.30.12", "CC", "R3", "Clave corta"),
                                        linea("9999.99.99", "DD", "", "Agregado")}),
                             c.Salida());
    ASSERT_EQ(c.Mensajes(), QString()) << c.Mensajes().toStdString();

    // The CC key is stored with 11 characters and read with 14, yet it counts as the same key: one
    // modified record, not a deletion and an addition. It is written with the padding of the file.
    // The apostrophe of AB'C stays as stored.
    EXPECT_EQ(c.Leer(QStringLiteral("s17122025.snt")),
              Bytes(Registro({QStringLiteral("9999.99.99    "), "DD", "", "Agregado"}, 1) +
                    QStringLiteral("\r\n") + Registro({QStringLiteral("AB'C"), "ZZ", "", ""}, 2) +
                    QStringLiteral("\r\n") + Registro({sim, "BB", "R2", "Nuevo"}, 3) +
                    QStringLiteral("\r\n") +
                    Registro({QStringLiteral("8471.30.12    "), "CC", "R3", "Clave corta"}, 3)));
    // A suffix run writes its own key and no INFO section, unlike a nomenclature run.
    EXPECT_EQ(c.Leer(QStringLiteral("vorsik_actual.ini")),
              QByteArray("[GENERAL]\r\nSUF=s17122025.snt\r\n"));
    EXPECT_EQ(c.pantalla.Textos(Tipo::Progreso),
              QStringList({"60", "70", "80", "85", "90", "100"}));
    EXPECT_EQ(c.pantalla.Textos(Tipo::Mensaje1).last(), QStringLiteral("Fin de Proceso"));
}

// The new suffixes come sorted by SIM and SUFIJO, trailing spaces not
// counting; a key held twice is written with its first row each time.
TEST(CambiosSufijos, LosNuevosVanPorClaveYUnaClaveRepetidaConSuPrimeraFila) {
    Cambios c;
    const auto linea = [](const char* sim, const char* sufijo, const char* detalle) {
        return Generador::Alinear({QString::fromUtf8(sim), QString::fromUtf8(sufijo),
                                   QStringLiteral("N"), QString::fromUtf8(detalle)},
                                  Generador::AnchosSufijos());
    };
    const auto sim = [](const char* texto) {
        // Pads the code to the 14 characters that SIM has when it is cut from the file.
        return QString::fromUtf8(texto).leftJustified(14, QLatin1Char(' '));
    };
    // '2000' and '2000  ' are the same key with different padding, and so are '1000' and '1000 '.
    // Both pairs count as a repeated key.
    c.EjecutarLocal(QStringLiteral("insert into sufidos values ('2000', 'B', 'N', 'Viejo');"
                                   "insert into sufidos values ('2000  ', 'B', 'N', 'Repetido');"
                                   "insert into sufidos values ('1000', 'A', 'N', 'Se va');"
                                   "insert into sufidos values ('1000 ', 'A', 'X', 'Otra');"));
    // The lines with 3000 come as B, A, A, and 0500 comes after them, so neither the SIM nor the
    // SUFIJO order is that of the file.
    c.cambios.GenerarSufijos(c.Entrada({linea("3000", "B", "Tres B"), linea("2000", "B", "Nuevo"),
                                        linea("3000", "A", "Tres A"), linea("0500", "Z", "Uno"),
                                        linea("3000", "A", "Tres A otra")}),
                             c.Salida());
    ASSERT_EQ(c.Mensajes(), QString()) << c.Mensajes().toStdString();
    // Both 3000 A records say "Tres A", from the first line with that key. Both deletions show
    // '1000' without the space of the second row. The single 2000 line is written twice because
    // two stored rows match it and differ from it.
    EXPECT_EQ(c.Leer(QStringLiteral("s17122025.snt")),
              Bytes(Registro({sim("0500"), "Z", "N", "Uno"}, 1) + QStringLiteral("\r\n") +
                    Registro({sim("3000"), "A", "N", "Tres A"}, 1) + QStringLiteral("\r\n") +
                    Registro({sim("3000"), "A", "N", "Tres A"}, 1) + QStringLiteral("\r\n") +
                    Registro({sim("3000"), "B", "N", "Tres B"}, 1) + QStringLiteral("\r\n") +
                    Registro({"1000", "A", "", ""}, 2) + QStringLiteral("\r\n") +
                    Registro({"1000", "A", "", ""}, 2) + QStringLiteral("\r\n") +
                    Registro({sim("2000"), "B", "N", "Nuevo"}, 3) + QStringLiteral("\r\n") +
                    Registro({sim("2000"), "B", "N", "Nuevo"}, 3)));
}

// The run fails once the input has been accepted. The one line would be a new record, so there is
// something to write, and still no partial file may remain.
TEST(CambiosNcm, UnaConsultaQueFallaONoHallaSuFilaNoDejaArchivo) {
    const struct {
        const char* nombre;
        const char* preparar;
        QString primerMensaje;
    } casos[] = {
        {"sin tabla ncm", "drop table ncm", QStringLiteral("1 / no such table: ncm")},
        // A key of nulls is listed as deleted and then has no row that equals it.
        {"clave nula", "insert into ncm ([004]) values ('sin clave')",
         QStringLiteral("No se encontró la fila de la clave  /  /  para el archivo de cambios.")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Cambios c;
        // The preparation comes before the run because it changes the database the run will find:
        // one case takes away the table, the other adds a row whose three key columns are null.
        c.EjecutarLocal(QString::fromLatin1(caso.preparar));
        c.cambios.GenerarActualizacion(c.Entrada({LineaNcm(Posicion("0101.21.00", "100", "A"))}),
                                       c.Salida());
        // The cause is looked for at the start of the first message and the consequence at the end
        // of the last, which holds whether the run shows one message or several.
        ASSERT_FALSE(c.pantalla.Mensajes().isEmpty());
        EXPECT_TRUE(c.pantalla.Mensajes().first().startsWith(caso.primerMensaje))
            << c.Mensajes().toStdString();
        EXPECT_TRUE(c.pantalla.Mensajes().last().endsWith(
            QStringLiteral("No se escribió el archivo de cambios c17122025.snt.")));
        EXPECT_EQ(QDir(c.Salida()).entryList(QDir::Files), QStringList());
        // The mouse pointer must return to normal on the failing path too, not just after a
        // complete run.
        EXPECT_EQ(c.pantalla.PunteroActual(), Pantalla::Puntero::Normal);
    }
}
