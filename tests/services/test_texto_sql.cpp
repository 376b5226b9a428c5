/*
 * Pins down how SQL text is scanned, and what is built on telling code apart from literals, quoted
 * names and comments: renaming left/right calls for SQLite, cutting a script into statements, and
 * replacing literals by parameters. Most tests are a table of input and expected output run
 * through one parameterized body; the walk over the pieces has a test of its own. The recurring
 * trap is a semicolon, a quote or a function name that sits where it is not code. Unterminated
 * literals are tried as well, and run to the end of the text.
 */
#include "services/TextoSql.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CasoAdaptar {
    const char* texto;
    const char* esperado;
};

class AdaptarParaSqlite : public testing::TestWithParam<CasoAdaptar> {};

// A call is the whole word left or right, in upper or lower case, followed by a parenthesis with
// or without blanks between: "Right (b, 3)" becomes "sql_right (b, 3)". The join in "a left join
// b" and longer names such as leftover( or xleft( stay as they are, and a case that must not
// change has the same text on both sides.
TEST_P(AdaptarParaSqlite, RenombraSoloLasLlamadasEnCodigo) {
    const CasoAdaptar& c = GetParam();
    EXPECT_EQ(TextoSql::AdaptarParaSqlite(QString::fromUtf8(c.texto)),
              QString::fromUtf8(c.esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AdaptarParaSqlite,
    testing::Values(
        CasoAdaptar{"select LEFT(a,2), Right (b, 3) from t",
                    "select sql_left(a,2), sql_right (b, 3) from t"},
        CasoAdaptar{"select 'left(' , [right(x], \"left(\" from t",
                    "select 'left(' , [right(x], \"left(\" from t"},
        CasoAdaptar{"select a -- left(b)\n, left(c,1) /* right( */ from t",
                    "select a -- left(b)\n, sql_left(c,1) /* right( */ from t"},
        CasoAdaptar{"select * from a left join b on 1", "select * from a left join b on 1"},
        CasoAdaptar{"select leftover(a), xleft(b) from t", "select leftover(a), xleft(b) from t"},
        CasoAdaptar{"select 'it''s left(' || left(a,1)", "select 'it''s left(' || sql_left(a,1)"},
        CasoAdaptar{"select 'sin cerrar left(a", "select 'sin cerrar left(a"}));

TEST(RecorrerSql, CubreElTextoEnPiezasSeguidasDeSuClase) {
    const QString texto = QStringLiteral("a 'b''c' [d] \"e\" `x` -- f\ng /* h */ i");
    QString clases;
    int siguiente = 0;
    // Each piece must begin where the one before ended, and the last must end at the text's size;
    // together this rules out gaps and overlaps.
    TextoSql::Recorrer(texto, [&](TextoSql::Clase clase, int inicio, int fin) {
        EXPECT_EQ(inicio, siguiente);
        siguiente = fin;
        // Indexed by the number of the class, so the letters follow the order of the Clase values:
        // code, literal, quoted name, comment. Reordering that enum changes the expected string
        // below.
        const char* letra = "CLNK";
        clases += QLatin1Char(letra[int(clase)]);
    });
    EXPECT_EQ(siguiente, texto.size());
    EXPECT_EQ(clases, QStringLiteral("CLCNCNCNCKCKC"));
}

struct CasoPartir {
    const char* texto;
    // Drops comments from the result; they never cut either way. "select 1 -- x; y" keeps its tail
    // when this is false and becomes "select 1" when it is true.
    bool sinComentarios;
    std::vector<const char*> sentencias;
};

class PartirSentencias : public testing::TestWithParam<CasoPartir> {};

// Statements come back trimmed and without their semicolon. Pieces with nothing but blanks or
// comments give no statement, even when comments are kept. The semicolons inside a trigger's begin
// ... end belong to it, so the cut comes after its end, while an 'end' inside a literal has no
// effect.
TEST_P(PartirSentencias, CortaEnLosPuntoYComaDelCodigo) {
    const CasoPartir& c = GetParam();
    QStringList esperadas;
    for (const char* s : c.sentencias)
        esperadas << QString::fromUtf8(s);
    EXPECT_EQ(TextoSql::PartirSentencias(QString::fromUtf8(c.texto), c.sinComentarios), esperadas);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PartirSentencias,
    testing::Values(
        CasoPartir{"insert into t values (1);\r\n  insert into t values (2)\r\n",
                   false,
                   {"insert into t values (1)", "insert into t values (2)"}},
        CasoPartir{"select 'a;b', [c;d], \"e;f\" from t; select 2;",
                   false,
                   {"select 'a;b', [c;d], \"e;f\" from t", "select 2"}},
        CasoPartir{"CREATE TABLE `a;b` (x); INSERT INTO `a;b` VALUES (1)",
                   false,
                   {"CREATE TABLE `a;b` (x)", "INSERT INTO `a;b` VALUES (1)"}},
        CasoPartir{"select 1 -- x; y\n; /* z; */ select 2",
                   false,
                   {"select 1 -- x; y", "/* z; */ select 2"}},
        CasoPartir{"select 1 -- x; y\n; /* z; */ select 2", true, {"select 1", "select 2"}},
        CasoPartir{" ; -- solo\n ;;/* nada */", false, {}},
        CasoPartir{"select 'sin cerrar; x", false, {"select 'sin cerrar; x"}},
        CasoPartir{"create temp trigger tr after insert on t begin update t set a = 1; "
                   "delete from u; end; select 3",
                   false,
                   {"create temp trigger tr after insert on t begin update t set a = 1; "
                    "delete from u; end",
                    "select 3"}},
        CasoPartir{
            "update t set a = 'end'; select 4", false, {"update t set a = 'end'", "select 4"}}));

} // namespace

namespace {

struct CasoSentencias {
    const char* texto;
    std::vector<const char*> sentencias;
};

class SentenciasSql : public testing::TestWithParam<CasoSentencias> {};

// Here a statement is a range of the text, with fin one past its last character, and it keeps its
// semicolon and leading blanks: "select 1; select 2" gives 0 to 9 and 9 to 18. In a trigger, the
// end of a case expression must not pass for the end of the body, and a table named trigger_log
// must not start one.
TEST_P(SentenciasSql, CortaEnCadaPuntoYComaDeCodigo) {
    const CasoSentencias& c = GetParam();
    const QString texto = QString::fromUtf8(c.texto);
    QStringList obtenidas;
    for (const auto& [inicio, fin] : TextoSql::Sentencias(texto))
        obtenidas << texto.mid(inicio, fin - inicio);
    QStringList esperadas;
    for (const char* s : c.sentencias)
        esperadas << QString::fromUtf8(s);
    EXPECT_EQ(obtenidas, esperadas);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SentenciasSql,
    testing::Values(
        CasoSentencias{"select 1; select 2", {"select 1;", " select 2"}},
        CasoSentencias{"insert into t values ('a;b'); -- c;\n/* d; */",
                       {"insert into t values ('a;b');"}},
        CasoSentencias{"select [a;b], \"c;d\" from t;;  ;", {"select [a;b], \"c;d\" from t;"}},
        CasoSentencias{"  -- nada\n ", {}},
        CasoSentencias{"create temp trigger g after insert on t begin update t set a = case "
                       "when 1 then 'x' end; delete from u; end; select 1",
                       {"create temp trigger g after insert on t begin update t set a = case "
                        "when 1 then 'x' end; delete from u; end;",
                        " select 1"}},
        CasoSentencias{"create table trigger_log (a); select 2",
                       {"create table trigger_log (a);", " select 2"}}));

struct CasoParametrizar {
    const char* sentencia;
    const char* forma; // nullptr: runs as written
    QVariantList valores;
};

class ParametrizarSql : public testing::TestWithParam<CasoParametrizar> {};

TEST_P(ParametrizarSql, SacaLosLiteralesComoValores) {
    const CasoParametrizar& c = GetParam();
    const QString sentencia = QString::fromUtf8(c.sentencia); // the values are views of it
    const auto p = TextoSql::Parametrizar(sentencia);
    if (!c.forma) {
        // The message is evaluated only when the check fails, which is when p holds a value, so
        // reading p->forma is valid here.
        EXPECT_FALSE(p.has_value()) << p->forma.toStdString();
        return;
    }
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->forma, QString::fromUtf8(c.forma));
    QVariantList valores;
    // Turns each value into the type to be compared: integers come from numero, reals are parsed
    // from their text, and blobs are decoded from their hex digits. For strings the text already
    // has doubled quotes made single.
    for (const TextoSql::Valor& v : p->valores)
        valores << (v.entero ? QVariant(qlonglong(v.numero))
                    : v.real ? QVariant(v.texto.toString().toDouble())
                    : v.blob ? QVariant(QByteArray::fromHex(v.texto.toLatin1()))
                             : QVariant(v.texto.toString()));
    // Ends the test on a mismatch, so the loop below cannot index past the shorter list.
    ASSERT_EQ(valores.size(), c.valores.size());
    for (int i = 0; i < c.valores.size(); ++i) {
        // QVariant compares numbers across types, so an integer 1 would equal a real 1.0; the type
        // is checked apart.
        EXPECT_EQ(valores[i].typeId(), c.valores[i].typeId()) << i;
        EXPECT_EQ(valores[i], c.valores[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ParametrizarSql,
    testing::Values(CasoParametrizar{"insert into ncm ([001],[002]) values ('it''s', '')",
                                     "insert into ncm ([001],[002]) values (?, ?)",
                                     {QStringLiteral("it's"), QString()}},
                    CasoParametrizar{"UPDATE t1 SET b = -12, c = 1.5, d = 1e3, e = 0x1F, f = "
                                     "9223372036854775808 WHERE x2 = 007",
                                     "UPDATE t1 SET b = -?, c = ?, d = ?, e = 0x1F, f = "
                                     "9223372036854775808 WHERE x2 = ?",
                                     {qlonglong(12), 1.5, 1000.0, qlonglong(7)}},
                    // Only a whole token is a number: what is glued to it stays.
                    CasoParametrizar{"select 2.5e-3, -0.25, 1., 7.e2, 1.5.2, 1e, 1e+x, 3.5a, .5",
                                     "select ?, -?, ?, ?, 1.5.2, 1e, 1e+x, 3.5a, .5",
                                     {0.0025, 0.25, 1.0, 700.0}},
                    CasoParametrizar{"insert into t values (X'00', x'aBfF', x'', NULL)",
                                     "insert into t values (?, ?, ?, NULL)",
                                     {QByteArray(1, '\0'), QByteArray("\xab\xff"), QByteArray()}},
                    CasoParametrizar{"insert into t values (x'abc')", nullptr, {}},
                    CasoParametrizar{"insert into t values (x'0g')", nullptr, {}},
                    CasoParametrizar{"insert into t values (ax'00')", nullptr, {}},
                    CasoParametrizar{"select b, 'x' from t group by 1 order by 2",
                                     "select b, ? from t group by 1 order by 2",
                                     {QStringLiteral("x")}},
                    CasoParametrizar{"/* 'c' */ select \"a'b\" from t -- 'd'\n where a = 'é'",
                                     "/* 'c' */ select \"a'b\" from t -- 'd'\n where a = ?",
                                     {QStringLiteral("é")}},
                    CasoParametrizar{"create table t (a default 'x')", nullptr, {}},
                    CasoParametrizar{"pragma user_version = 3", nullptr, {}},
                    CasoParametrizar{"insert into t values (?, 'a')", nullptr, {}},
                    CasoParametrizar{"insert into t values (:v, 'a')", nullptr, {}},
                    CasoParametrizar{"insert into t values ('sin cerrar)", nullptr, {}},
                    CasoParametrizar{"insert into t values ('sin cerrar'')", nullptr, {}},
                    CasoParametrizar{"insert into t values ('''', 'a''''b')",
                                     "insert into t values (?, ?)",
                                     {QStringLiteral("'"), QStringLiteral("a''b")}},
                    CasoParametrizar{"'x'", nullptr, {}}));

} // namespace
