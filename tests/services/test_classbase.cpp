// The local database session on real SQLite files: opening, result sets,
// statements, the failure messages and the text helpers.
#include "support/PantallaGrabadora.h"

#include "services/BaseSqlite.h"
#include "services/ClassBase.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Tipo = PantallaGrabadora::Tipo;
using Icono = Pantalla::Icono;

// The session builds its connection text from this prefix followed by the path. The tests compare
// the two literally, so the path must have the same separators the session was given.
const QString kCadena = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

// A temporary folder with a small structure database (catalogue `files` and a
// table `ncm`) and a session on it.
class SesionLocal : public ::testing::Test {
protected:
    // Runs before each test, so each one gets its own folder and fresh rows, and the deletes of
    // one test cannot reach the next. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Native separators, because this exact text is later expected at the end of connection
        // strings and messages.
        ruta = QDir::toNativeSeparators(dir.filePath(QStringLiteral("estruc_files.mdb")));
        BaseSqlite::Opciones crear;
        // Creation has to be asked for. The session's own opening does not do so, as the cases
        // with a missing file check.
        crear.crear = true;
        crear.diarioWal = false;
        // Later tests depend on these counts: three rows with id 1, four rows in all, and two rows
        // in ncm. The NULL name in the third row feeds the checks on null values, and the
        // mixed-case Caracteres column feeds those on column names.
        BaseSqlite::Abrir(ruta, crear)
            ->EjecutarTexto(
                QStringLiteral("create table files (id integer, orden integer, "
                               "nombrecolumna text, Caracteres integer);"
                               "insert into files values (1, 1, 'COD', 4), (1, 2, 'DESC', 30), "
                               "(1, 3, NULL, 2), (2, 1, 'SUF', 3);"
                               "create table ncm (a text); insert into ncm values ('x'), ('y');"));
    }

    // Opens a session on the database and forgets what its screen recorded.
    void Abrir(ClassBase& sesion, PantallaGrabadora& p) {
        // The path goes in before the opening, since AbrirBase takes its file from it and refuses
        // an empty one.
        sesion.PathBaseD(ruta);
        // A fatal assertion in a helper leaves the helper but not the calling test, so after a
        // failed open the test goes on and its own checks fail too.
        ASSERT_TRUE(sesion.AbrirBase());
        // The opening has already recorded a busy and a normal pointer. Clearing them lets the
        // tests count calls from zero.
        p.Limpiar();
    }
    void Abrir() { Abrir(base, pantalla); }

    // Gives the first column of each row as text. It reads through a connection of its own, so it
    // shows what the file holds even when the session under test is closed or has just failed.
    QStringList Filas(const QString& sql) {
        QStringList r;
        auto consulta = BaseSqlite::Abrir(ruta)->Consultar(sql);
        while (consulta->Paso())
            r << consulta->Valor(0).toString();
        return r;
    }

    // Declared first and so destroyed last: the session is gone before the folder and its database
    // file are removed.
    QTemporaryDir dir;
    QString ruta;
    // Must stay above base, which is built with a reference to it. Members are constructed in this
    // order and destroyed in reverse.
    PantallaGrabadora pantalla;
    ClassBase base{pantalla};
};

// The pointer changes in the order they happened, without the messages between them, ready to
// compare with kOcupadoNormal.
QStringList Punteros(const PantallaGrabadora& p) {
    return p.Textos(Tipo::Puntero);
}
// What one opening of a base or of a result set records, whether it works or fails. Two openings
// in a row give the pair twice.
const QStringList kOcupadoNormal{QStringLiteral("ocupado"), QStringLiteral("normal")};

} // namespace

// Without a path the session stops before it turns the pointer busy. The message is therefore the
// single recorded call, which the size check below proves.
TEST_F(SesionLocal, AbrirBaseConCaminoVacioAvisaSinTocarElPuntero) {
    EXPECT_FALSE(base.AbrirBase());
    ASSERT_EQ(pantalla.Llamadas().size(), 1);
    const auto& m = pantalla.Llamadas().at(0);
    EXPECT_EQ(m.tipo, Tipo::Mensaje);
    EXPECT_EQ(m.texto, QStringLiteral("Debe especificar la ubicación de la Base de Datos."));
    EXPECT_EQ(m.icono, Icono::Ninguno);
    EXPECT_EQ(m.titulo, QStringLiteral("tariffload"));
    EXPECT_FALSE(base.IsAbierto());
}

// Each failure must leave the session closed and show one message: the error number, a section
// label, the description, a blank line and the connection string. A missing file and a missing
// folder both give SQLite's code 14 (cannot open); a file with other content gives 26 (not a
// database).
TEST_F(SesionLocal, AbrirBaseFallidaMuestraNumeroDescripcionYCadena) {
    QFile basura(dir.filePath(QStringLiteral("basura.mdb")));
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    // 4096 bytes of the letter x lack the header that SQLite expects at the start of a database,
    // so the file exists and can be read but is rejected with 26.
    basura.write(QByteArray(4096, 'x'));
    basura.close();
    const struct {
        QString ruta;
        long numero;
    } casos[] = {
        // A missing file stays missing: never a new empty database.
        {QDir::toNativeSeparators(dir.filePath(QStringLiteral("no_hay.mdb"))), 14},
        {QDir::toNativeSeparators(dir.filePath(QStringLiteral("no_hay/estruc_files.mdb"))), 14},
        {QDir::toNativeSeparators(basura.fileName()), 26},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ruta.toStdString());
        Abrir(); // a failed open also closes what was open
        base.PathBaseD(caso.ruta);
        EXPECT_FALSE(base.AbrirBase(0));
        EXPECT_FALSE(base.IsAbierto());
        EXPECT_EQ(base.CadenaConexion(), kCadena + caso.ruta);
        ASSERT_EQ(pantalla.Mensajes().size(), 1);
        // Abrir() cleared the recorder, so the calls are busy at 0, the message at 1 and normal at
        // 2.
        const auto& m = pantalla.Llamadas().at(1);
        EXPECT_TRUE(m.texto.startsWith(QString::number(caso.numero) +
                                       QStringLiteral("[Abrir Base de Datos] & ")))
            << m.texto.toStdString();
        EXPECT_TRUE(m.texto.endsWith(QStringLiteral("\r\n\r\n") + kCadena + caso.ruta));
        EXPECT_EQ(m.icono, Icono::Ninguno);
        EXPECT_EQ(Punteros(pantalla), kOcupadoNormal);
        // The garbage file was written by this test and does exist, so just the two paths with
        // number 14 are checked to be still absent.
        if (caso.numero == 14) {
            EXPECT_FALSE(QFileInfo::exists(caso.ruta));
        }
    }
}

// AbrirBase works on a session that is already open and records its own pointer pair each time.
// CerrarBase may be called twice, the second time with nothing to close and no message.
TEST_F(SesionLocal, AbrirReabrirYCerrar) {
    base.PathBaseD(ruta);
    EXPECT_TRUE(base.AbrirBase());
    EXPECT_TRUE(base.IsAbierto());
    EXPECT_EQ(base.CadenaConexion(), kCadena + ruta);
    EXPECT_TRUE(base.AbrirBase()); // the loads open the shared session on every run
    EXPECT_TRUE(base.IsAbierto());
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
    EXPECT_EQ(Punteros(pantalla), kOcupadoNormal + kOcupadoNormal);

    base.CerrarBase();
    EXPECT_FALSE(base.IsAbierto());
    base.CerrarBase();
    EXPECT_FALSE(base.IsAbierto());
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
    // With 1 as the second argument the failure is not shown, so the evidence is the 0 returned
    // and the two rows still in the file.
    EXPECT_EQ(base.Ejecutar(QStringLiteral("delete from ncm"), 1), 0);
    EXPECT_EQ(Filas(QStringLiteral("select count(*) from ncm")), QStringList{"2"});
}

TEST_F(SesionLocal, AccesoDeSoloLecturaRechazaLosCambios) {
    base.PathBaseD(ruta);
    // Access 1 opens for reading: the delete returns 0, shows one message and leaves both rows.
    ASSERT_TRUE(base.AbrirBase(1));
    EXPECT_EQ(base.Ejecutar(QStringLiteral("delete from ncm")), 0);
    ASSERT_EQ(pantalla.Mensajes().size(), 1);
    EXPECT_EQ(Filas(QStringLiteral("select count(*) from ncm")), QStringList{"2"});
    // Reopening with access 2 needs no CerrarBase in between, and the same delete now removes both
    // rows.
    ASSERT_TRUE(base.AbrirBase(2));
    EXPECT_EQ(base.Ejecutar(QStringLiteral("delete from ncm")), 2);
}

// The file is taken from the Data Source part of a whole connection string. The second case shows
// what is tolerated: a key in lower case, blanks around the equals sign, quotes around the path, a
// blank before the semicolon and further parts after it. Without that part the opening fails with
// a fixed text; with a path to a missing file it fails too.
TEST_F(SesionLocal, AbrirBaseExtTomaElArchivoDeDataSource) {
    const struct {
        QString cadena;
        bool abre;
        QString mensaje; // empty: only checked to be there
    } casos[] = {
        {kCadena + ruta, true, {}},
        {QStringLiteral("Provider=X; data source = \"%1\" ;Persist Security Info=False").arg(ruta),
         true,
         {}},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0"), false,
         QStringLiteral("La cadena de conexión no indica el archivo de la base de datos "
                        "(Data Source).")},
        {kCadena + ruta + QStringLiteral(".falta"), false, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cadena.toStdString());
        // A new screen and session per case, so the message can be looked up at a fixed position
        // and no case inherits an open connection.
        PantallaGrabadora p;
        ClassBase sesion(p);
        EXPECT_EQ(sesion.AbrirBaseExt(caso.cadena), caso.abre);
        EXPECT_EQ(sesion.IsAbierto(), caso.abre);
        EXPECT_EQ(Punteros(p), kOcupadoNormal);
        if (caso.abre) {
            EXPECT_TRUE(p.Mensajes().isEmpty());
            // Sets each value to itself, so the data stays the same for the next case, while the
            // count of 2 proves that the session is on the right file and may write.
            EXPECT_EQ(sesion.Ejecutar(QStringLiteral("update ncm set a = a")), 2);
            // Open already: the connection refuses to be opened again.
            EXPECT_FALSE(sesion.AbrirBaseExt(caso.cadena));
            // Unlike AbrirBase, which reopens in place, a refused second AbrirBaseExt leaves the
            // session closed.
            EXPECT_FALSE(sesion.IsAbierto());
        } else {
            ASSERT_EQ(p.Mensajes().size(), 1);
            EXPECT_EQ(p.Llamadas().at(1).icono, Icono::Ninguno);
            if (!caso.mensaje.isEmpty()) {
                EXPECT_EQ(p.Mensajes().at(0), caso.mensaje);
            }
        }
    }
}

// Walks one result set through its whole life: positions, rewinding, nulls, the end, a change in
// the table behind it, and reuse for a query without rows.
TEST_F(SesionLocal, ConjuntoVuelveAlPrimeroYDaPosiciones) {
    Abrir();
    // The caller owns the result set and AbrirRS fills the pointer. The same variable is passed
    // again further down to open another query.
    std::unique_ptr<ConjuntoLocal> rs;
    base.AbrirRS(rs, QStringLiteral("select * from files where id = 1 order by orden"));
    ASSERT_TRUE(rs && rs->Abierto());
    EXPECT_TRUE(pantalla.Mensajes().isEmpty());
    EXPECT_EQ(Punteros(pantalla), kOcupadoNormal);
    // The row count is known before any move: of the four rows in the table, three have id 1.
    EXPECT_EQ(rs->Filas(), 3);
    EXPECT_TRUE(base.IsRecord(rs.get()));
    // The first pass ends beyond the last row, so the second one proves that MoverPrimero can come
    // back from there and that the positions start again at 1.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        rs->MoverPrimero();
        QStringList nombres;
        QVector<int> posiciones;
        while (!rs->Fin()) {
            posiciones << rs->Posicion();
            // Column names are matched without regard to case: the table declares nombrecolumna.
            // The NULL in the third row becomes an empty string through toString().
            nombres << rs->Valor(QStringLiteral("NOMBRECOLUMNA")).toString();
            rs->MoverSiguiente();
        }
        EXPECT_EQ(posiciones, QVector<int>({1, 2, 3}));
        EXPECT_EQ(nombres, QStringList({"COD", "DESC", ""}));
    }
    rs->MoverPrimero();
    EXPECT_EQ(rs->Valor(QStringLiteral("caracteres")).toInt(), 4);
    rs->MoverSiguiente();
    rs->MoverSiguiente();
    EXPECT_FALSE(rs->Valor(QStringLiteral("nombrecolumna")).isValid()); // null
    // Misuse of an open set is reported by an exception, so a caller that may ask for an unknown
    // column has to catch ErrorSistema.
    EXPECT_THROW(rs->Valor(QStringLiteral("no_hay")), ErrorSistema);
    // From row 3 this move is allowed and reaches the end. Moving again from there throws, and so
    // does reading a column that exists, because there is no current row.
    rs->MoverSiguiente();
    EXPECT_TRUE(rs->Fin());
    EXPECT_THROW(rs->MoverSiguiente(), ErrorSistema);
    EXPECT_THROW(rs->Valor(QStringLiteral("orden")), ErrorSistema);

    // The catalogue can change behind a result set: it keeps what it read.
    EXPECT_EQ(base.Ejecutar(QStringLiteral("delete from files")), 4);
    rs->MoverPrimero();
    EXPECT_EQ(rs->Valor(QStringLiteral("orden")).toInt(), 1);

    // The table is empty by now. The set opens properly but stands at the beginning and the end at
    // once, IsRecord is false, and even MoverPrimero throws. Callers must therefore check for rows
    // before they rewind.
    base.AbrirRS(rs, QStringLiteral("select * from files"), 11, 1);
    ASSERT_TRUE(rs->Abierto());
    EXPECT_TRUE(rs->Fin());
    EXPECT_TRUE(rs->Principio());
    EXPECT_FALSE(base.IsRecord(rs.get()));
    EXPECT_THROW(rs->MoverPrimero(), ErrorSistema);
}

// A failed AbrirRS does not throw and does not leave a null pointer: the caller gets a set that is
// closed. The reason goes to the screen, between the busy and the normal pointer.
TEST_F(SesionLocal, AbrirRsFallidoMuestraElMensajeCritico) {
    const struct {
        QString sql;
        // When false the session has no connection, which leads to 3704.
        bool abrir;
        QStringList previos; // plain messages before the critical one
        QString prefijo;     // of the critical message
        // The text after ORIGEN: SQLite when the engine rejected the statement, ClassBase when the
        // session itself refused because it was closed.
        QString origen;
    } casos[] = {
        {QString(),
         true,
         {QStringLiteral("Debe ingresar una instruccion SQL o el nombre de una Tabla")},
         QStringLiteral("21 / "),
         QStringLiteral("SQLite")},
        {QStringLiteral("   "),
         true,
         {QStringLiteral("Debe ingresar una instruccion SQL o el nombre de una Tabla")},
         QStringLiteral("21 / "),
         QStringLiteral("SQLite")},
        {QStringLiteral("select * from nada"),
         true,
         {},
         QStringLiteral("1 / no such table: nada"),
         QStringLiteral("SQLite")},
        {QStringLiteral("select * from files"),
         false,
         {},
         QStringLiteral("3704 / No se permite realizar esta operación si el objeto está cerrado."),
         QStringLiteral("ClassBase")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sql.toStdString());
        PantallaGrabadora p;
        ClassBase sesion(p);
        if (caso.abrir)
            Abrir(sesion, p);
        std::unique_ptr<ConjuntoLocal> rs;
        sesion.AbrirRS(rs, caso.sql);
        ASSERT_TRUE(rs);
        EXPECT_FALSE(rs->Abierto());
        const auto& llamadas = p.Llamadas();
        // The three fixed calls are busy, the critical message and normal. An empty statement adds
        // one plain message and gives 1 + 3 = 4 calls; a missing table adds none and gives 3.
        ASSERT_EQ(llamadas.size(), caso.previos.size() + 3);
        EXPECT_EQ(llamadas.first().texto, QStringLiteral("ocupado"));
        for (int i = 0; i < caso.previos.size(); ++i) {
            EXPECT_EQ(llamadas.at(1 + i).texto, caso.previos.at(i));
            EXPECT_EQ(llamadas.at(1 + i).icono, Icono::Ninguno);
        }
        // The last call restores the pointer, so the critical message is the one before it,
        // however many plain ones came first.
        const auto& critico = llamadas.at(llamadas.size() - 2);
        EXPECT_EQ(critico.icono, Icono::Critico);
        EXPECT_EQ(critico.titulo, QStringLiteral("tariffload"));
        EXPECT_TRUE(critico.texto.startsWith(caso.prefijo)) << critico.texto.toStdString();
        EXPECT_TRUE(critico.texto.endsWith(
            QStringLiteral("\r\n\r\nSeccion CLASSDB.AbrirRs, ORIGEN: ") + caso.origen))
            << critico.texto.toStdString();
        // A failure must not leave the user with a busy pointer.
        EXPECT_EQ(p.PunteroActual(), Pantalla::Puntero::Normal);
        EXPECT_EQ(llamadas.last().tipo, Tipo::Puntero);
    }
}

// Ejecutar returns the number of rows affected, after cutting the outer blanks and turning
// character 141 into a space.
TEST_F(SesionLocal, EjecutarRecortaYEnviaElCaracter141ComoEspacio) {
    Abrir();
    EXPECT_EQ(base.Ejecutar(QStringLiteral("  delete from ncm where a = 'x'  ")), 1);
    // 0x8D is 141. SQLite takes characters above 0x7F as part of a name, so without the
    // replacement this would be a syntax error; the 2 shows that both rows went in.
    EXPECT_EQ(base.Ejecutar(QStringLiteral("insert into ncm values ('a')") + QChar(0x8D) +
                            QStringLiteral(",('b')")),
              2);
    // The row x was deleted above, y remains from SetUp, and a and b come from the insert.
    EXPECT_EQ(Filas(QStringLiteral("select a from ncm order by a")), QStringList({"a", "b", "y"}));
    // Success leaves the pointer alone.
    EXPECT_TRUE(pantalla.Llamadas().isEmpty());
}

// Every failure returns 0 and sets the pointer to normal. What varies is the text shown, which
// depends on the cause and on invisible.
TEST_F(SesionLocal, EjecutarFallidoSegunInvisible) {
    // The expected message for this statement has a plain space in the same place, so the text
    // shown is the one sent to the engine, not the one received.
    const QString tabulado = QStringLiteral("delete from") + QChar(0x8D) + QStringLiteral("nada");
    // The engine stops reading at a NUL: a failure, never a hang or a lost rest.
    const QString conNulo =
        QStringLiteral("select 1;") + QChar(0) + QStringLiteral("delete from ncm");
    const struct {
        QString sql;
        // In these cases 0 and 2 show the critical message and 1 hides it. The notice about the
        // missing SQL parameter is not covered by this: blanks with 1 still show it.
        short invisible;
        bool abrir;
        QStringList mensajes;
    } casos[] = {
        {QStringLiteral("  delete from nada  "),
         0,
         true,
         {QStringLiteral("1 / no such table: nada\r\n\r\nSeccion: clBASE.Ejecutar\r\n"
                         "delete from nada")}},
        {tabulado,
         2,
         true,
         {QStringLiteral("1 / no such table: nada\r\n\r\nSeccion: clBASE.Ejecutar\r\n"
                         "delete from nada")}},
        {QStringLiteral("delete from nada"), 1, true, {}},
        {conNulo,
         0,
         true,
         {QStringLiteral("1 / El texto de la sentencia contiene un carácter nulo\r\n\r\n"
                         "Seccion: clBASE.Ejecutar\r\n") +
          conNulo}},
        {QStringLiteral("   "),
         0,
         true,
         {QStringLiteral("Falta Parametro SQL"),
          QStringLiteral("-2147217908 / No se ha establecido el texto del comando para el "
                         "objeto de comando.\r\n\r\nSeccion: clBASE.Ejecutar\r\n")}},
        {QStringLiteral("   "), 1, true, {QStringLiteral("Falta Parametro SQL")}},
        {QStringLiteral("delete from ncm"),
         0,
         false,
         {QStringLiteral("3704 / No se permite realizar esta operación si el objeto está "
                         "cerrado.\r\n\r\nSeccion: clBASE.Ejecutar\r\ndelete from ncm")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sql.toStdString() + " invisible " + std::to_string(caso.invisible));
        PantallaGrabadora p;
        ClassBase sesion(p);
        if (caso.abrir)
            Abrir(sesion, p);
        EXPECT_EQ(sesion.Ejecutar(caso.sql, caso.invisible), 0);
        EXPECT_EQ(p.Mensajes(), caso.mensajes);
        for (const auto& l : p.Llamadas()) {
            if (l.tipo == Tipo::Mensaje) {
                // Messages from a failed execution carry the clBASE section line and the critical
                // icon. The missing-parameter notice has neither, and that is how the loop tells
                // them apart.
                EXPECT_EQ(l.icono, l.texto.contains(QStringLiteral("clBASE")) ? Icono::Critico
                                                                              : Icono::Ninguno);
            }
        }
        // Ejecutar does not turn the pointer busy itself. On failure it sets normal once, as its
        // last call, so that a caller who had set it busy is not left that way.
        EXPECT_EQ(p.Textos(Tipo::Puntero), QStringList{QStringLiteral("normal")});
        EXPECT_EQ(p.Llamadas().last().tipo, Tipo::Puntero);
    }
    // Two of the cases carry a delete on ncm, one behind a NUL and one on a closed session. Both
    // rows still being there proves that neither was run.
    EXPECT_EQ(Filas(QStringLiteral("select count(*) from ncm")), QStringList{"2"});
}

// A null pointer and a closed set both give false and one message, but with different numbers: 91
// for no object, 3704 for a closed one.
TEST_F(SesionLocal, IsRecordSinConjuntoAvisa) {
    EXPECT_FALSE(base.IsRecord(nullptr));
    EXPECT_EQ(pantalla.Mensajes(),
              QStringList{QStringLiteral("91 [clsBase.IsRecord] Variable de tipo Object o la "
                                         "variable de bloque With no está establecida")});
    pantalla.Limpiar();
    // A result set built directly, without AbrirRS, starts closed.
    ConjuntoLocal cerrado;
    EXPECT_FALSE(base.IsRecord(&cerrado));
    ASSERT_EQ(pantalla.Mensajes().size(), 1);
    EXPECT_TRUE(pantalla.Mensajes().at(0).startsWith(QStringLiteral("3704 [clsBase.IsRecord] ")));
}

// The separator is added when it is not there yet, so the call can be repeated on its own result.
// An empty text becomes the separator alone.
TEST(AyudasDeTexto, PonerBarraConElSeparadorNativo) {
    const QString s = Rutas::Separador();
    EXPECT_EQ(ClassBase::PonerBarra(QStringLiteral("datos")), QStringLiteral("datos") + s);
    EXPECT_EQ(ClassBase::PonerBarra(QStringLiteral("datos") + s), QStringLiteral("datos") + s);
    EXPECT_EQ(ClassBase::PonerBarra(QString()), s);
}

TEST(AyudasDeTexto, ValoresNulosVaciosYApostrofes) {
    const QVariant nulo;
    // A variant that has the type of a text but holds no value. It must count as empty just like
    // the untyped one.
    const QVariant nuloTexto = QVariant(QMetaType::fromType<QString>());
    EXPECT_TRUE(ClassBase::IsEmpty(nulo));
    EXPECT_TRUE(ClassBase::IsEmpty(nuloTexto));
    EXPECT_TRUE(ClassBase::IsEmpty(QStringLiteral("   ")));
    EXPECT_FALSE(ClassBase::IsEmpty(QStringLiteral(" 0 ")));
    // The number zero is a value, not an absence, and so is the text 0 between blanks.
    EXPECT_FALSE(ClassBase::IsEmpty(0));

    EXPECT_EQ(ClassBase::IsTrNull(nulo), QString());
    EXPECT_EQ(ClassBase::IsTrNull(QStringLiteral("  x  ")), QStringLiteral("x"));
    EXPECT_EQ(ClassBase::IsTrNull(12), QStringLiteral("12"));

    // The result is the tail of an SQL condition, to be put right after a column name; this
    // explains the leading space. A null needs its own form because in SQL a comparison with =
    // does not match nulls.
    EXPECT_EQ(ClassBase::IsTrNullEx(nulo), QStringLiteral(" is null"));
    EXPECT_EQ(ClassBase::IsTrNullEx(QStringLiteral(" x ")), QStringLiteral(" = 'x'"));
    // An apostrophe inside an SQL literal is written twice. Left single, the literal would end
    // after the d and the rest would be read as SQL.
    EXPECT_EQ(ClassBase::IsTrNullEx(QStringLiteral("d'Arco")), QStringLiteral(" = 'd''Arco'"));

    EXPECT_EQ(ClassBase::CambiarXPunto(QStringLiteral("1,5,7")), QStringLiteral("1.5.7"));
}

// Both functions return exactly as many characters as the width asks for. A longer text is cut and
// keeps its beginning in both, so abcdef at width 3 gives abc whichever side the blanks would go.
TEST(AyudasDeTexto, CamposDeAnchoFijo) {
    const struct {
        QString texto;
        // The width may be a number, a numeric text or null. Anything that gives no usable width
        // (negative, not numeric, null, infinite or as large as 1e12) yields an empty text.
        QVariant ancho;
        // Here the blanks go in front and the text ends up on the right; in the next field they go
        // behind it.
        QString derecha;   // AgregarSpc
        QString izquierda; // AgregarSpc2
    } casos[] = {
        {"ab", 5, "   ab", "ab   "},
        {"abcdef", 3, "abc", "abc"},
        {"abc", 3, "abc", "abc"},
        {"", 2, "  ", "  "},
        {"ab", 0, "", ""},
        {"ab", -1, "", ""},
        {"ab", QStringLiteral("4"), "  ab", "ab  "},
        {"ab", 2.5, "ab", "ab"}, // rounded to the even neighbour
        {"ab", 3.5, "  ab", "ab  "},
        {"ab", QStringLiteral("x"), "", ""},
        {"ab", QVariant(), "", ""},
        {"ab", std::numeric_limits<double>::infinity(), "", ""},
        {"ab", 1e12, "", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto.toStdString() + " / " + caso.ancho.toString().toStdString());
        EXPECT_EQ(ClassBase::AgregarSpc(caso.texto, caso.ancho), caso.derecha);
        EXPECT_EQ(ClassBase::AgregarSpc2(caso.texto, caso.ancho), caso.izquierda);
    }
}

TEST(AyudasDeTexto, EsNumeroEnElFormatoRegional) {
    // A default-constructed QLocale takes the current default, kept here to be restored at the
    // end.
    const QLocale anterior;
    // In this locale the comma separates decimals and the point groups thousands. The expected
    // texts depend on it, not on the settings of the machine that runs the test.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    PantallaGrabadora p;
    ClassBase sesion(p);
    const struct {
        QVariant valor;
        QString resultado;
    } casos[] = {
        {QVariant(), "0"},
        {QStringLiteral("  "), "0"},
        {QStringLiteral("abc"), "0"},
        {QStringLiteral(" 12 "), "12"},
        {QStringLiteral("1,5"), "1,5"},
        {QStringLiteral("2.5"), "2,5"}, // the program's own point format is understood too
        {0.25, "0,25"},
        {qlonglong(-7), "-7"},
        {1234567.5, "1234567,5"}, // no group separators
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor.toString().toStdString());
        // Null, blank or non-numeric values become 0 without a message. The rest is trimmed and
        // rewritten with the decimal comma, so 0.25 comes back as 0,25.
        EXPECT_EQ(sesion.EsNumero(caso.valor), caso.resultado);
    }
    EXPECT_TRUE(p.Mensajes().isEmpty());

    // Infinity is the case that does show a message, and it returns an empty text rather than 0.
    EXPECT_EQ(sesion.EsNumero(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(p.Mensajes(), QStringList{QStringLiteral("6 [ClassBase.EsNumero] Desbordamiento")});
    // The default locale belongs to the whole process, so tests that run later would see it.
    QLocale::setDefault(anterior);
}
