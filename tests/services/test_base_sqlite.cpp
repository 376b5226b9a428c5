// The embedded engine's statement runner: statements that differ only in their
// literals share one prepared statement; run that way they must give exactly
// what the text run as written gives (rows, errors, counts), and a change of the
// schema between two runs must not leave a stale form behind.
#include "support/ImpresionQt.h"

#include "services/BaseSqlite.h"
#include "services/ErrorSistema.h"
#include "services/TextoSql.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// The data is chosen for contrast: d has no declared type, so it stores a value in the kind it
// arrives in, while a, b and c convert by affinity, and t already holds a null and a blob. ux_p
// covers just the rows with v > 0, so an upsert on p has to repeat that condition in its conflict
// target. The trigger is created after the 'dup' row, so registro starts empty and later shows
// which inserts into u fired it.
const char* const kEsquema =
    "create table t (a text, b integer, c real, d);"
    "insert into t values ('x', 1, 1.5, 'uno'), ('xy', 2, 2.5, 2), ('z', 3, null, x'41');"
    "create table u (k text primary key, v integer);"
    "insert into u values ('dup', 1);"
    "create table chk (n integer check (n >= 0), m text not null default 'm');"
    "create table p (k text, v integer);"
    "create unique index ux_p on p (k) where v > 0;"
    "create table registro (que text);"
    "create trigger tr_u after insert on u begin insert into registro values ('u ' || new.k); "
    "end;";

// Opening ":memory:" gives a separate private database, so two calls yield twins that differ only
// in reusarSentencias and can be driven side by side.
std::unique_ptr<BaseSqlite> Base(bool reusar) {
    BaseSqlite::Opciones o;
    o.crear = true;
    o.reusarSentencias = reusar;
    auto base = BaseSqlite::Abrir(QStringLiteral(":memory:"), o);
    base->EjecutarTexto(QString::fromUtf8(kEsquema));
    return base;
}

// Folds success and failure into one text, so a single equality checks the change count of a
// statement that worked or both the number and the message of one that failed.
QString Resultado(BaseSqlite& base, const QString& sql) {
    try {
        return QStringLiteral("cambios %1").arg(base.EjecutarTexto(sql));
    } catch (const ErrorSistema& e) {
        return QStringLiteral("error %1: %2").arg(e.Numero()).arg(e.Descripcion());
    }
}

// Steps the query to its end, so the caller cannot read its rows again; an error raised while
// stepping passes through to the caller.
QString Filas(ConsultaSqlite& consulta) {
    QString r;
    while (consulta.Paso()) {
        for (int i = 0; i < consulta.Columnas(); ++i) {
            const QVariant v = consulta.Valor(i);
            // The type goes in front of the value because the integer 5 and the text '5' print
            // alike. An invalid QVariant has no type name, and passing its null pointer on would
            // not do, hence the "null".
            r += QStringLiteral("%1:%2 ").arg(v.typeName() ? v.typeName() : "null", v.toString());
        }
        r += QLatin1Char('\n');
    }
    return r;
}

// Every table's rows with their types, and the schema.
QString Volcado(BaseSqlite& base) {
    // Ordering by name fixes the order of the schema rows, so two databases compare equal by
    // content and not by how the engine happens to scan them.
    QString r = Filas(
        *base.Consultar(QStringLiteral("select type, name, sql from sqlite_schema order by name")));
    QStringList tablas;
    auto consulta =
        base.Consultar(QStringLiteral("select name from sqlite_schema where type = 'table'"));
    while (consulta->Paso())
        tablas << consulta->Valor(0).toString();
    // The brackets are needed for names such as a;b, which one of the cases creates. Rows go by
    // rowid, so a row stored under a different rowid order shows as a difference too.
    for (const QString& t : tablas)
        r += t + QLatin1Char('\n') +
             Filas(*base.Consultar(QStringLiteral("select * from [%1] order by rowid").arg(t)));
    return r;
}

// Takes a function instead of a ready query so that an error raised while preparing is caught here
// as well as one raised while stepping. The query it returns is owned by a temporary that lives
// until Filas has read it through.
QString FilasOError(const std::function<std::unique_ptr<ConsultaSqlite>()>& consultar) {
    try {
        return Filas(*consultar());
    } catch (const ErrorSistema& e) {
        return QStringLiteral("error %1: %2").arg(e.Numero()).arg(e.Descripcion());
    }
}

// One group of statements that share a pair of databases: what a statement leaves behind is the
// starting point of the next one, so their order matters.
struct Caso {
    const char* nombre;
    std::vector<const char*> sentencias; // run in order, each twice
};

// Adds nothing to the fixture but the parameter. The parametrised tests are registered under the
// prefix Casos/, so the plain tests further down can use the same suite name.
class ReusoDeSentencias : public testing::TestWithParam<Caso> {};

// Runs a case on twin databases, one reusing statements and one running the text as written, and
// compares the outcome and a full dump after each run. The first difference ends the test, since
// from then on the twins would no longer start from the same state.
TEST_P(ReusoDeSentencias, DaLoMismoQueElTextoTalCual) {
    auto reusada = Base(true);
    auto tal = Base(false);
    for (const char* s : GetParam().sentencias) {
        const QString sql = QString::fromUtf8(s);
        // The second pass repeats the same text, when a form kept from the first can be used
        // again. It often takes another path: an insert that worked may now break a unique key,
        // and a create finds its table already there, and both databases must agree on that as
        // well.
        for (int vez = 0; vez < 2; ++vez) {
            ASSERT_EQ(Resultado(*reusada, sql), Resultado(*tal, sql)) << s;
            ASSERT_EQ(Volcado(*reusada), Volcado(*tal)) << s;
        }
        // A query's rows through its parametrised form, as a fuzzer compares them.
        // A form the engine refuses runs as written: nothing to compare.
        const QString adaptado = TextoSql::AdaptarParaSqlite(sql);
        // The row comparison needs a text that can be parametrised, holds a single statement and
        // begins with "select"; the cases that begin with "with" or "values" are compared only
        // through Resultado and Volcado above.
        const auto p = TextoSql::Parametrizar(adaptado);
        if (p && TextoSql::Sentencias(adaptado).size() == 1 &&
            adaptado.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
            if (auto consulta = reusada->ConsultarParametrizada(*p)) {
                // The lambda moves the query out, so it can be called just once, which is what
                // FilasOError does. The other side prepares the original text, not the adapted
                // one.
                EXPECT_EQ(FilasOError([&] { return std::move(consulta); }),
                          FilasOError([&] { return tal->Consultar(sql); }))
                    << s;
            }
        }
    }
}

// Each group aims at a place where replacing a literal could change the meaning. In "order by 2"
// the 2 names a column, and as a bound value it would sort nothing; in "from 't'" the quoted text
// is a table name. 9223372036854775808 is one past the largest 64-bit integer, so the engine reads
// it as a real. In the schema group the inserts into p differ only in 's', 's2', 's3' and 's4',
// while p gains a column, disappears and returns with its columns swapped; the second run of 's'
// fails on ux_p because v = 1 is above 0.
INSTANTIATE_TEST_SUITE_P(
    Casos, ReusoDeSentencias,
    testing::Values(
        Caso{"afinidad",
             {"insert into t (a, b, c, d) values ('007', '007', '1.0', '007')",
              "insert into t (a, b, c, d) values (5, 5, 5, 5)",
              "insert into t (a, b) values ('1', '1.0')",
              "select a, b, c, d from t where b = '2' or a = 5 or c = '1.5'"}},
        Caso{"numeros",
             {"insert into t (b) values (9223372036854775807)",
              "insert into t (b) values (9223372036854775808)",
              "insert into t (b) values (-9223372036854775808)",
              "insert into t (b) values (0x1F), (1e3), (.5), (1.), (-0)",
              "select 9223372036854775807 + 1, 5 / 2, 5 / '2', '5' + 3, typeof(1)",
              "select abs(-9223372036854775808)"}},
        Caso{"decimales negativos y blobs",
             {"insert into t (a, b, c, d) values (0.1, 2.5e-3, -1.25, 1e308)",
              "insert into t (a, b, c, d) values (0.30000000000000004, 1e400, -0.0, 7.)",
              "insert into t (a, b, c, d) values (123456789012345678901234567890.5, "
              "0.1e-320, 00.50, 4.35)",
              "insert into t (a, b, c, d) values (x'00ff', X'', x'414243', -x'01')",
              "insert into t (a, b) values ('2024-01-31', 'O''Neil ñandú')",
              "select a = 0.1, b > 2.4e-3, typeof(c), d / 0.5, quote(a) from t where c <> 1.5",
              "select 0.1 + 0.2, 1 / 3.0, '0.25' = 0.25, x'41' = 'A', length(x'0000')",
              "update t set c = c * 1.5 where b < 1e3 order by 1.5 limit 2"}},
        Caso{"columnas por numero",
             {"select a, b from t order by 2 desc", "select b % 2, count(*) from t group by 1",
              "insert into p (k, v) select a, b from t union all select 'q', 9 order by 2"}},
        Caso{"literales que son nombres",
             {"select * from 't' where a = 'x'", "insert into 't' (a) values ('n')",
              "select a as 'alias' from t", "update t set 'b' = 7 where a = 'x'"}},
        Caso{"textos",
             {"insert into t (a) values ('it''s'), (''), ('€ ñ ´'), ('a;b')",
              "insert into t (a) values (X'41'), (x'')", "select 'a' || 'b', 'it''s'",
              "insert into t (a) values ('\xf0\x9f\x98\x80 ok')",
              "select count(*) from t where a in ('x', 'y') or a like 'x%' escape '\\'",
              "select 1 where 'a' = 'A' collate nocase"}},
        Caso{"funciones de la casa",
             {"select left('abcdef', 2), right('abcdef', 2), len('abc ')",
              "update t set a = left(a, 1) where b = 2", "select left('x')"}},
        Caso{"errores",
             {"insert into u (k, v) values ('dup', 2)", "insert into chk (n) values (-1)",
              "insert into chk (n, m) values (1, null)", "insert into t (zz) values (1)",
              "select * from no_hay where a = 'x'", "insert into t (a) values ('sin cerrar)",
              "insert into t (a) values (N'x')", "insert into t values ('uno')",
              "select 1 from t limit 'x'"}},
        Caso{"restricciones y disparadores",
             {"insert into u (k, v) values ('a', 1)", "replace into u (k, v) values ('dup', 3)",
              "insert or ignore into u (k, v) values ('dup', 4)",
              "insert into u (k, v) values ('b', 1) on conflict (k) do update set v = v + 1",
              "insert into p (k, v) values ('a', 1) on conflict (k) where v > 0 do update set "
              "v = v + 1",
              "insert into u (k, v) values ('r', 5) returning k, v * 2"}},
        Caso{"varias sentencias",
             {"update t set a = 'p' where b = 1; update t set a = 'q' where b = 2",
              "insert into t (a) values ('a;b'); insert into t (a) values ('c') ;  -- 'd';",
              "insert into t (a) values ('1'); insert into t (zz) values ('2'); insert into t "
              "(a) values ('3')",
              "create trigger tr_t after delete on t begin insert into registro values "
              "(case when old.b > 1 then 'mayor' end); end; delete from t where b = 2",
              "with c(x) as (values (1), (2)) insert into t (b) select x from c",
              "values ('a', 1), ('b', 2)", "insert into t (a) values (?)",
              "insert into t (a) values (:v, 'x')",
              "CREATE TABLE `a;b` (x); INSERT INTO `a;b` VALUES (1)",
              "insert into `a;b` (`x`) values ('`;'); select `x` from `a;b` where x = 1"}},
        Caso{"cambios de esquema",
             {"insert into p (k, v) values ('s', 1)", "alter table p add w text default 'w'",
              "insert into p (k, v) values ('s2', 1)", "drop table p",
              "insert into p (k, v) values ('s3', 1)", "create table p (v integer, k text)",
              "insert into p (k, v) values ('s4', 1)", "drop index ux_p on p",
              "create index ix_t on t (a); drop index ix_t on t",
              "create index ix_v on t (a); ; drop index ix_v on t; insert into t (a) values "
              "('tras')"}}),
    [](const testing::TestParamInfo<Caso>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // "columnas por numero" becomes "columnas_por_numero".
        return QString::fromUtf8(info.param.nombre)
            .replace(QLatin1Char(' '), QLatin1Char('_'))
            .toStdString();
    });

// What each statement reports as changed: the rows it inserted, updated or
// deleted, and none for a change of the schema after them.
struct CasoCambios {
    const char* sentencia;
    // The count expected for the whole text, which may hold several statements: inserting 'n4' and
    // then creating and dropping a table gives 1.
    long cambios;
};

// The parameter is the value of reusarSentencias, so both ways of running are held to the same
// fixed counts and not merely to each other.
class RegistrosAfectados : public testing::TestWithParam<bool> {};

TEST_P(RegistrosAfectados, CuentaSoloLoQueCadaSentenciaCambio) {
    auto base = Base(GetParam());
    // The list is one sequence on one database, so moving or removing an entry changes the counts
    // after it. The first insert adds n1, n2 and n3, which is why the update with like 'n%' gives
    // 3. The engine's own change counter keeps its last value through a create or drop, so the
    // zeros right after an insert or update would show a stale count being reported. The last
    // update gives 3 for n, n2 and n3 in u.
    const CasoCambios casos[] = {
        {"insert into t (a) values ('n1'), ('n2'), ('n3')", 3},
        {"create index ix_a on t (a)", 0},
        {"drop index ix_a", 0},
        {"create index ix_a on t (a)", 0},
        {"drop index ix_a on t", 0},
        {"update t set c = 0 where a like 'n%'", 3},
        {"update t set c = 0 where a = 'nadie'", 0},
        {"insert into t (a) values ('n4'); create table v (a); drop table v", 1},
        {"select count(*) from t", 0},
        {"delete from t where a = 'n4'", 1},
        // The trigger's row in registro is not the statement's.
        {"insert into u (k) values ('n')", 1},
        {"insert into u (k) values ('n2'), ('n3')", 2},
        {"create table w (a)", 0},
        {"update u set v = 7 where k like 'n%'", 3},
        {"drop table w", 0},
    };
    for (const CasoCambios& c : casos)
        EXPECT_EQ(base->EjecutarTexto(QString::fromUtf8(c.sentencia)), c.cambios) << c.sentencia;
}

INSTANTIATE_TEST_SUITE_P(Modos, RegistrosAfectados, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "reusadas" : "tal_cual"; });

// A number of the text keeps its kind when the cache binds it: an integer
// stays an integer in a column of no affinity, and compares as one.
TEST(ReusoDeSentencias, LosNumerosSeLiganComoNumeros) {
    auto base = Base(true);
    // The first round prepares the forms and the second finds them ready, so the kind of a number
    // is checked both on a new form and on a reused one.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez ? "forma reusada" : "forma nueva");
        // Clears the three rows of the schema, and in the second round those of the first, so that
        // the list of types and the count of 3 below cover just the three inserts that follow.
        base->EjecutarTexto(QStringLiteral("delete from t"));
        base->EjecutarTexto(QStringLiteral("insert into t (d) values (5)"));
        // Differs from the insert before it only in the quotes. Column d has no affinity to
        // convert the value, so typeof shows exactly the kind that was bound.
        base->EjecutarTexto(QStringLiteral("insert into t (d) values ('5')"));
        base->EjecutarTexto(QStringLiteral("insert into t (d) values (5.5)"));
        auto tipos = base->Consultar(QStringLiteral("select group_concat(typeof(d)) from t"));
        ASSERT_TRUE(tipos->Paso());
        EXPECT_EQ(tipos->Valor(0).toString(), QStringLiteral("integer,text,real"));
        // An integer is less than any text: bound as text, 5 < 10 would be false.
        EXPECT_EQ(base->EjecutarTexto(QStringLiteral("update t set a = 'menor' where 5 < 10")), 3);
    }
}

TEST(ReusoDeSentencias, UnaConsultaTerminadaNoRetieneLaBase) {
    // A cached statement left open would keep its read transaction and block
    // another connection's commit in rollback-journal mode.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BaseSqlite::Opciones o;
    o.crear = true;
    // In WAL mode a reader does not block a writer's commit, so a statement left open would go
    // unnoticed; the rollback journal makes it visible.
    o.diarioWal = false;
    // With no wait, a lock still held becomes an error at once instead of a pause that might hide
    // it.
    o.esperaMs = 0;
    const QString ruta = dir.filePath(QStringLiteral("b.db"));
    auto una = BaseSqlite::Abrir(ruta, o);
    una->EjecutarTexto(QStringLiteral("create table t (a); insert into t values ('x')"));
    auto otra = BaseSqlite::Abrir(ruta, o);
    for (int i = 0; i < 3; ++i) {
        // The select has one row to give. If the runner stopped on that row without resetting the
        // statement, its shared lock would remain and the other connection's insert could not
        // commit. Further rounds check the same after the statement has already been run.
        una->EjecutarTexto(QStringLiteral("select * from t where a = 'x'"));
        EXPECT_EQ(otra->EjecutarTexto(QStringLiteral("insert into t values ('y')")), 1);
    }
}

// Another connection holds the write lock: the wait calls the hook between its
// tries, gives up when the hook says so or raises, goes on when the lock is let
// go, and without an answer from the hook lasts the busy timeout.
TEST(EsperaDeBloqueo, ElGanchoSeLlamaEntreIntentosYPuedeAbandonarla) {
    const struct {
        const char* nombre;
        // The 20 s of the first three cases is far longer than they need, so what ends the wait
        // there is the hook or the released lock and not the timeout; the last case uses 200 ms
        // because it has to run out.
        int esperaMs;
        // Calls are counted from 1, so a 0 here or in abandonarEn means that it never happens.
        int soltarEn;    // at this call the other connection lets its lock go
        int abandonarEn; // at this call the hook answers false
        bool lanzar;
        // Whether the waiting connection gets its transaction in the end.
        bool empieza;
    } casos[] = {
        {"abandona al tercer intento", 20000, 0, 3, false, false},
        {"lanza: cuenta como abandono", 20000, 0, 0, true, false},
        {"el bloqueo se suelta durante la espera", 20000, 4, 0, false, true},
        {"sin abandono, hasta el tiempo de espera", 200, 0, 0, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString ruta = dir.filePath(QStringLiteral("b.db"));
        BaseSqlite::Opciones o;
        o.crear = true;
        auto otra = BaseSqlite::Abrir(ruta, o);
        // Leaves the transaction open on purpose: "begin immediate" takes the write lock without
        // writing anything, and the second connection runs into it.
        otra->EjecutarTexto(QStringLiteral("create table t (a); begin immediate"));
        o.esperaMs = c.esperaMs;
        auto una = BaseSqlite::Abrir(ruta, o);
        int llamadas = 0;
        una->AlEsperarBloqueo([&] {
            ++llamadas;
            // In the release case the fourth call rolls back and still answers true, so the engine
            // tries once more and succeeds; the count therefore stays at 4.
            if (llamadas == c.soltarEn)
                otra->EjecutarTexto(QStringLiteral("rollback"));
            if (c.lanzar)
                throw std::runtime_error("gancho");
            return llamadas != c.abandonarEn;
        });
        bool empezo = false;
        int numero = 0;
        try {
            una->EjecutarTexto(QStringLiteral("begin immediate"));
            empezo = true;
        } catch (const ErrorSistema& e) {
            numero = e.Numero();
        }
        EXPECT_EQ(empezo, c.empieza);
        EXPECT_EQ(numero, c.empieza ? 0 : 5); // SQLITE_BUSY
        // The exact counts prove that no further try follows an answer of false, an exception or
        // the release of the lock. With the timeout alone the number of calls depends on timing,
        // so only more than one is required.
        if (c.abandonarEn > 0)
            EXPECT_EQ(llamadas, c.abandonarEn);
        else if (c.soltarEn > 0)
            EXPECT_EQ(llamadas, c.soltarEn);
        else if (c.lanzar)
            EXPECT_EQ(llamadas, 1);
        else
            EXPECT_GT(llamadas, 1);
        if (empezo)
            una->EjecutarTexto(QStringLiteral("rollback"));
    }
}

// With the checkpoints on their own thread a large commit returns before its
// pages are in the file; they still reach it while the connection stays open
// and goes on committing, and closing leaves one whole file.
TEST(PuntosDeControlAparte, LasPaginasLleganAlArchivoConLaConexionAbierta) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ruta = dir.filePath(QStringLiteral("b.db"));
    BaseSqlite::Opciones o;
    o.crear = true;
    o.puntosAparte = true;
    auto base = BaseSqlite::Abrir(ruta, o);
    base->EjecutarTexto(QStringLiteral("create table t (n integer, x text)"));
    // Some 10 MB a commit, more than twice the engine's threshold (1000 pages of 4 KiB).
    auto confirmar = [&](int vuelta) {
        // Round v inserts n from v * 10000 + 1 to v * 10000 + 10000, so numbers never repeat
        // between rounds. hex(zeroblob(500)) is a text of 1000 characters, which makes 10000 rows
        // some 10 MB. The explicit begin and commit put them in a single transaction.
        base->EjecutarTexto(QStringLiteral("begin; insert into t with recursive c(i) as (select 1 "
                                           "union all select i + 1 from c where i < 10000) select "
                                           "i + %1, hex(zeroblob(500)) from c; commit")
                                .arg(vuelta * 10000));
    };
    // Until the file holds at least the bytes, or a generous limit passes.
    auto esperarArchivo = [&](qint64 bytes) {
        QElapsedTimer reloj;
        reloj.start();
        // Looks at the main file alone: in WAL mode a commit goes to the -wal file first, and the
        // main one grows when a checkpoint copies the pages over. Polling is needed because that
        // happens on another thread, at no fixed moment after the commit.
        while (QFileInfo(ruta).size() < bytes && reloj.elapsed() < 20000)
            QThread::msleep(10);
        return QFileInfo(ruta).size() >= bytes;
    };
    const QString wal = ruta + QStringLiteral("-wal");
    for (int vuelta = 0; vuelta < 4; ++vuelta) {
        confirmar(vuelta);
        // The bound counts only the text of the rows, so a complete file is always larger:
        // 10,000,000 bytes after the first round and 40,000,000 after the fourth.
        ASSERT_TRUE(esperarArchivo((vuelta + 1) * 10000 * 1000)) << vuelta;
    }
    auto otra = BaseSqlite::Abrir(ruta);
    // Four rounds of 10000 rows make 40000. The plain count would reveal lost rows, and the
    // distinct one a row present twice in place of another.
    auto filas = otra->Consultar(QStringLiteral("select count(*), count(distinct n) from t"));
    ASSERT_TRUE(filas->Paso());
    EXPECT_EQ(filas->Valor(0).toInt(), 40000);
    EXPECT_EQ(filas->Valor(1).toInt(), 40000);
    // The order matters: the query goes before the connection it reads from, and base goes last,
    // because the engine folds in and removes the -wal file when the last connection closes.
    filas.reset();
    otra.reset();
    base.reset();
    EXPECT_FALSE(QFileInfo::exists(wal));
    auto despues = BaseSqlite::Abrir(ruta);
    auto integridad = despues->Consultar(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(integridad->Paso());
    EXPECT_EQ(integridad->Valor(0).toString(), QStringLiteral("ok"));
}

} // namespace

// A database made by opening a missing file gets pages of 64 KiB, in WAL or
// not; one that exists keeps the size it was made with.
TEST(BaseNueva, PaginasDe64KiBSoloSiNoExistia) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto pagina = [](BaseSqlite& base) {
        auto consulta = base.Consultar(QStringLiteral("PRAGMA page_size"));
        return consulta->Paso() ? consulta->Valor(0).toString() : QString();
    };
    for (bool wal : {true, false}) {
        BaseSqlite::Opciones o;
        o.crear = true;
        o.diarioWal = wal;
        // A file of its own for each mode, so that both start out missing.
        const QString ruta = dir.filePath(wal ? QStringLiteral("wal.db") : QStringLiteral("no.db"));
        {
            // The inner block closes the connection, so the check after it reads the size stored
            // in the file and not a setting of the connection that made it.
            auto base = BaseSqlite::Abrir(ruta, o);
            base->EjecutarTexto(QStringLiteral("create table t (x)"));
            EXPECT_EQ(pagina(*base), QStringLiteral("65536")) << wal;
        }
        EXPECT_EQ(pagina(*BaseSqlite::Abrir(ruta, o)), QStringLiteral("65536")) << wal;
    }
    const QString vieja = dir.filePath(QStringLiteral("vieja.db"));
    // The old file is made with the engine directly, since creating it through BaseSqlite would
    // already give it the large pages. The page size has to be set before the first table is
    // written, as it is fixed from then on.
    sqlite3* crudo = nullptr;
    ASSERT_EQ(sqlite3_open(vieja.toUtf8().constData(), &crudo), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(crudo, "PRAGMA page_size=1024; create table t (x)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(crudo);
    BaseSqlite::Opciones o;
    // Permission to create stays on, to show that it is the file's existence, and not this option,
    // that decides the page size.
    o.crear = true;
    EXPECT_EQ(pagina(*BaseSqlite::Abrir(vieja, o)), QStringLiteral("1024"));
}

// An index is built on a smaller page cache (its sort would otherwise take as
// much again): however the build ends, the connection gets its cache back.
TEST(ConstruccionDeIndice, LaCacheVuelveAsuTamanoTermineComoTermine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BaseSqlite::Opciones o;
    o.crear = true;
    auto base = BaseSqlite::Abrir(dir.filePath(QStringLiteral("indices.db")), o);
    // Asks the connection itself each time, because cache_size belongs to the connection and is
    // not stored in the file.
    const auto cache = [&] {
        auto consulta = base->Consultar(QStringLiteral("PRAGMA cache_size"));
        return consulta->Paso() ? consulta->Valor(0).toString() : QString();
    };
    const QString inicial = cache();
    // A negative cache_size is an amount in KiB, so -16384 is 16 MiB.
    EXPECT_EQ(inicial, QStringLiteral("-16384"));
    // 'a' appears twice in k, so a unique index on k fails while it is being built, whereas the
    // values of v are distinct and can be indexed.
    base->EjecutarTexto(QStringLiteral("create table t (k text, v integer);"
                                       "insert into t values ('a', 1), ('b', 2), ('a', 3)"));
    // The endings covered are a build that succeeds, one that fails on duplicates, the same
    // failure inside a transaction after another index was built, and a name already taken. The
    // order counts: the last case needs the ix_k of the first, and it runs inside the transaction
    // that the third leaves open.
    const struct {
        const char* sentencia;
        const char* resultado;
    } casos[] = {
        {"create index ix_k on t (k)", "cambios 0"},
        {"create unique index ux_k on t (k)", "error 19: UNIQUE constraint failed: t.k"},
        {"begin; create index ix_v on t (v); create unique index ux_k on t (k)",
         "error 19: UNIQUE constraint failed: t.k"},
        {"create unique index ix_k on t (v)", "error 1: index ix_k already exists"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Resultado(*base, QString::fromUtf8(c.sentencia)), QString::fromUtf8(c.resultado))
            << c.sentencia;
        EXPECT_EQ(cache(), inicial) << c.sentencia;
    }
    // A uniqueness failure undoes only its own statement, so the transaction begun in the third
    // case is still open, and with it the uncommitted ix_v.
    EXPECT_TRUE(base->EnTransaccion());
    EXPECT_EQ(Resultado(*base, QStringLiteral("rollback")), QStringLiteral("cambios 0"));
    // Undoing the index builds must not disturb the cache size either, as it is a setting of the
    // connection and not part of the transaction.
    EXPECT_EQ(cache(), inicial);
}
