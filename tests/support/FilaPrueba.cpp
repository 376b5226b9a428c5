/*
 * Checks that a row handed to a connection as separate values ends up the same as the row written
 * out as SQL text. FilaEnPrueba performs one insertion in the chosen way and turns the outcome,
 * rows or error, into a string. CompararFilasConSusTextos runs a table of cases through it and
 * compares those strings, so an expected failure is matched by number and message just like a
 * stored row. Table PRUEBA is the shared state, and it must exist before FilaEnPrueba is called.
 */
#include "support/FilaPrueba.h"

#include "support/CarpetaPrueba.h"

#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/Texto.h"

#include <QByteArray>
#include <QVector>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The row the UTF-8 texts of the values stand for.
QStringList ComoUtf8(const QStringList& valores) {
    QStringList r;
    for (const QString& v : valores) {
        // Three bytes per UTF-16 unit is the upper bound: "€" is one unit and three bytes, while a
        // surrogate pair is two units and four bytes. EscribirUtf8 returns the end of what it
        // wrote, and the array is cut there.
        QByteArray b(v.size() * 3, Qt::Uninitialized);
        b.truncate(Texto::EscribirUtf8(b.data(), v) - b.data());
        r << QString::fromUtf8(b);
    }
    return r;
}

void Enviar(IConexion& conexion, const QString& sql) {
    conexion.setSql(sql);
    conexion.Ejecutar();
}

} // namespace

QString FilaEnPrueba(IConexion& conexion, CarpetaPrueba& carpeta, const QString& insercion,
                     const QStringList& valores, ComoFila como) {
    // Outside the try: an error while emptying the table is not an outcome of the row, so it
    // propagates instead of becoming an "error N" string.
    Enviar(conexion, QStringLiteral("DELETE FROM PRUEBA"));
    QVector<QStringView> vistas;
    for (const QString& v : valores)
        vistas << QStringView(v);
    QVector<QByteArray> utf8;
    for (const QString& v : valores) {
        QByteArray b(v.size() * 3, Qt::Uninitialized);
        b.truncate(Texto::EscribirUtf8(b.data(), v) - b.data());
        utf8 << b;
    }
    // These views point into utf8, which therefore has to stay alive and unchanged until the
    // insertion returns.
    QVector<QByteArrayView> piezas;
    for (const QByteArray& b : std::as_const(utf8))
        piezas << QByteArrayView(b);
    try {
        if (como == ComoFila::Fila) {
            conexion.InsertarFila(insercion, vistas);
        } else if (como == ComoFila::FilaUtf8) {
            // Told where it holds no NUL, as a load tells it.
            conexion.InsertarFilaUtf8(
                insercion, piezas,
                std::none_of(valores.cbegin(), valores.cend(),
                             [](const QString& v) { return v.contains(QChar(0)); }));
        } else {
            conexion.setSql(IConexion::TextoDeFila(insercion, vistas));
            conexion.Ejecutar();
        }
    } catch (const ErrorSistema& e) {
        return QStringLiteral("error %1: %2").arg(e.Numero()).arg(e.Descripcion());
    }
    // quote() keeps the stored type visible: the text 007 reads '007' with its apostrophes, a
    // number 7 reads 7, and a missing value reads NULL. Joining the bare values would hide such
    // differences.
    return carpeta
        .Consultar(QStringLiteral("select quote(A)||','||quote(B)||','||quote(C) from PRUEBA"))
        .join(QLatin1Char('|'));
}

void CompararFilasConSusTextos(IConexion& conexion, CarpetaPrueba& carpeta) {
    const QString insercion = QStringLiteral("insert into PRUEBA (A,B,C) values (");
    const QString suelto = QString(QChar(0xD800)); // half of a surrogate pair
    const struct {
        const char* nombre;
        QString insercion;
        QStringList valores;
    } casos[] = {
        {"textos y vacío", insercion, {"9027.90.99", "", "  x  "}},
        {"apóstrofes", insercion, {"d'origine", "''", "'"}},
        {"no ASCII", insercion, {"ñandú €", QStringLiteral("\U0001F600"), suelto}},
        {"números como texto", insercion, {"007", "1e3", "-0"}},
        {"un NUL", insercion, {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "", ""}},
        // The engine reads a text only up to a NUL: what comes before it must
        // not run alone.
        {"un NUL en la inserción",
         QStringLiteral("insert into PRUEBA (A,B,C) values (1,2,3)") + QChar(0) +
             QStringLiteral(" values ("),
         {}},
        {"tabla inexistente",
         QStringLiteral("insert into NO_EXISTE (A,B,C) values ("),
         {"1", "2", "3"}},
        {"valores de menos", insercion, {"1", "2"}},
        {"valor rechazado", insercion, {"rechazar", "", ""}},
        // A "?" of the insertion's own, and a statement before the row.
        {"parámetro propio", QStringLiteral("insert into PRUEBA (A,B,C) values (?,"), {"1", "2"}},
        {"dos sentencias",
         QStringLiteral("insert into PRUEBA (A,B,C) values (?,?,?); insert into PRUEBA (A,B,C) "
                        "values ("),
         {"x", "y", "z"}},
    };
    // The columns have no declared type, so SQLite converts nothing on storing, and a text that
    // looks like a number stays a text. The trigger gives the cases an error raised while the
    // statement runs, not while it is prepared.
    Enviar(conexion, QStringLiteral("CREATE TABLE PRUEBA (A, B, C);"
                                    "CREATE TRIGGER rechaza BEFORE INSERT ON PRUEBA WHEN "
                                    "NEW.A = 'rechazar' BEGIN SELECT RAISE(ABORT, 'rechazado'); "
                                    "END"));
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (const auto& caso : casos) {
            SCOPED_TRACE(caso.nombre);
            // The compiler may evaluate the two calls in either order. That does no harm, because
            // each one empties PRUEBA before inserting.
            EXPECT_EQ(
                FilaEnPrueba(conexion, carpeta, caso.insercion, caso.valores, ComoFila::Fila),
                FilaEnPrueba(conexion, carpeta, caso.insercion, caso.valores, ComoFila::Texto));
            // The UTF-8 values: the row of the UTF-16 ones they stand for.
            EXPECT_EQ(
                FilaEnPrueba(conexion, carpeta, caso.insercion, caso.valores, ComoFila::FilaUtf8),
                FilaEnPrueba(conexion, carpeta, caso.insercion, ComoUtf8(caso.valores),
                             ComoFila::Fila));
        }
    // A table made again, its columns elsewhere: the kept statement follows it.
    const QString fila = QStringLiteral("'1','2','3'");
    // Insertion and query both name their columns, so the result must not depend on the table's
    // layout. A statement still bound to the old positions would put 1, 2, 3 into Z, C, B after
    // the change, and the query would give NULL,'3','2'.
    for (ComoFila como : {ComoFila::Fila, ComoFila::FilaUtf8}) {
        EXPECT_EQ(FilaEnPrueba(conexion, carpeta, insercion, {"1", "2", "3"}, como), fila);
        // Dropping the table drops its trigger as well, so the rows from here on are inserted
        // without it.
        Enviar(conexion, QStringLiteral("DROP TABLE PRUEBA; CREATE TABLE PRUEBA (Z, C, B, A)"));
        EXPECT_EQ(FilaEnPrueba(conexion, carpeta, insercion, {"1", "2", "3"}, como), fila);
        // Puts the first layout back, so the next way of handing over the row also meets a change
        // of columns.
        Enviar(conexion, QStringLiteral("DROP TABLE PRUEBA; CREATE TABLE PRUEBA (A, B, C)"));
    }
}
