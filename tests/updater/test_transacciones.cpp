// The search for statements that would end or start the run's transaction.
#include "SentenciasDeTransaccion.h"

#include <gtest/gtest.h>

using SentenciasDeTransaccion::Buscar;
using SentenciasDeTransaccion::Dialecto;

namespace {

struct Caso {
    const char* lote;
    const char* sentencia; // the words found; nullptr: allowed
    // Counted from 1 within the batch; CR LF, LF and a lone CR each end a line. Rows that are
    // allowed put 0 here, which is not compared.
    int linea;
};

// Taking the array by reference lets the compiler deduce N, so rows can be added without keeping a
// count.
template <size_t N> void Comprobar(const Caso (&casos)[N], Dialecto dialecto) {
    for (const Caso& caso : casos) {
        const auto hallazgo = Buscar(QString::fromUtf8(caso.lote), dialecto);
        if (!caso.sentencia) {
            // The message is built only when the check fails, that is, when hallazgo holds a
            // value, so reading it there is valid.
            EXPECT_FALSE(hallazgo) << caso.lote << " -> " << hallazgo->sentencia.toStdString();
            continue;
        }
        // Must be an ASSERT: the next lines read the result, which is empty when nothing was
        // found. It leaves this function, so the remaining rows of the table are not tried.
        ASSERT_TRUE(hallazgo) << caso.lote;
        // The words keep the case they had in the script, so "commit" is not reported as "COMMIT".
        EXPECT_EQ(hallazgo->sentencia, QString::fromUtf8(caso.sentencia)) << caso.lote;
        EXPECT_EQ(hallazgo->linea, caso.linea) << caso.lote;
    }
}

} // namespace

TEST(SentenciasDeTransaccion, EnSqlite) {
    const Caso casos[] = {
        {"INSERT INTO T VALUES (1);\r\nCOMMIT;\r\n", "COMMIT", 2},
        {"\r\ncommit transaction\r\n", "commit", 2},
        {"END", "END", 1},
        {"UPDATE T SET n = 1; end transaction;", "end", 1},
        {"BEGIN TRANSACTION;\r\nINSERT INTO T VALUES (1);\r\n", "BEGIN", 1},
        {"begin immediate", "begin", 1},
        {"ROLLBACK", "ROLLBACK", 1},
        {"SAVEPOINT a;\nINSERT INTO T VALUES (1);\nRELEASE a;", "SAVEPOINT", 1},
        {"INSERT INTO T VALUES (1);\rrelease a;", "release", 2},
        {"/* inicio */ -- comentario\r\n  COMMIT", "COMMIT", 2},
        {"INSERT INTO T VALUES ('a;b');COMMIT", "COMMIT", 1},
        // Allowed: inside literals, names, comments; not at a statement start.
        {"INSERT INTO T VALUES ('commit');\r\n", nullptr, 0},
        {"INSERT INTO T VALUES ('x'';COMMIT;');\r\n", nullptr, 0},
        {"SELECT \"commit\", [end] FROM T;\r\n", nullptr, 0},
        {"SELECT `a;COMMIT` FROM T;\r\n", nullptr, 0},
        {"INSERT INTO T VALUES (';--'); COMMIT;", "COMMIT", 1},
        {"INSERT INTO T VALUES ('; /* '); -- */ COMMIT\r\nEND", "END", 2},
        {"-- COMMIT\r\n/* ROLLBACK; END; */\r\nSELECT 1;\r\n", nullptr, 0},
        {"SELECT CASE WHEN n > 1 THEN 'a' ELSE 'b' END FROM T;\r\n", nullptr, 0},
        {"CREATE TRIGGER tr AFTER INSERT ON T BEGIN\r\n  UPDATE T SET n = 0;\r\n"
         "  INSERT INTO T VALUES ('t', 1);\r\nEND;\r\nINSERT INTO T VALUES ('x', 2);\r\n",
         nullptr, 0},
        {"CREATE TEMP TRIGGER tr BEFORE DELETE ON T BEGIN SELECT RAISE(ABORT, 'no'); END;", nullptr,
         0},
        // After a trigger has ended, the next statement is looked at again.
        {"CREATE TRIGGER tr AFTER INSERT ON T BEGIN UPDATE T SET n = 0; END;\r\nCOMMIT;", "COMMIT",
         2},
        {"SELECT 1 AS begin_x, savepoint_n FROM T", nullptr, 0},
        {"", nullptr, 0},
    };
    Comprobar(casos, Dialecto::Sqlite);
}

// Inside the run's transaction PRAGMA foreign_keys does nothing: turning the
// keys on would look done and not be. Turning them off, reading the setting and
// other pragmas change nothing the script relies on.
TEST(SentenciasDeTransaccion, ClavesForaneasQueNoSeActivarian) {
    const Caso casos[] = {
        {"PRAGMA foreign_keys = ON;\r\nDELETE FROM P;\r\n", "PRAGMA foreign_keys = ON", 1},
        {"DELETE FROM P;\r\npragma main.foreign_keys=1", "pragma main.foreign_keys=1", 2},
        {"SELECT 1; PRAGMA foreign_keys = true;", "PRAGMA foreign_keys = true", 1},
        {"PRAGMA foreign_keys(yes)", "PRAGMA foreign_keys(yes)", 1},
        {"PRAGMA foreign_keys = OFF;", nullptr, 0},
        {"PRAGMA foreign_keys;\r\nSELECT 1;", nullptr, 0},
        {"PRAGMA foreign_key_list(T);", nullptr, 0},
        {"PRAGMA defer_foreign_keys = ON;", nullptr, 0},
        {"SELECT 'PRAGMA foreign_keys = ON';", nullptr, 0},
        {"-- PRAGMA foreign_keys = ON\r\nSELECT 1;", nullptr, 0},
    };
    Comprobar(casos, Dialecto::Sqlite);
    // Comprobar does not look at sinEfecto, so the rows that were found are searched again to
    // check it.
    for (const Caso& caso : casos)
        if (caso.sentencia)
            EXPECT_TRUE(Buscar(QString::fromUtf8(caso.lote), Dialecto::Sqlite)->sinEfecto)
                << caso.lote;
    // A COMMIT would really end the transaction, so it must not carry the flag.
    EXPECT_FALSE(Buscar(QStringLiteral("COMMIT"), Dialecto::Sqlite)->sinEfecto);
    // SQL Server has no such pragma.
    EXPECT_FALSE(Buscar(QStringLiteral("PRAGMA foreign_keys = ON"), Dialecto::SqlServer));
}

TEST(SentenciasDeTransaccion, EnSqlServer) {
    const Caso casos[] = {
        {"INSERT INTO T VALUES (1)\r\nCOMMIT\r\n", "COMMIT", 2},
        {"commit transaction", "commit", 1},
        {"BEGIN TRAN", "BEGIN TRAN", 1},
        {"\r\nbegin  /* x */ transaction t1", "begin transaction", 2},
        {"BEGIN DISTRIBUTED TRANSACTION", "BEGIN DISTRIBUTED", 1},
        {"SAVE TRAN p", "SAVE TRAN", 1},
        {"IF @@ERROR <> 0\r\nBEGIN\r\n  ROLLBACK\r\nEND", "ROLLBACK", 3},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH ROLLBACK TRAN END CATCH", "ROLLBACK", 1},
        // Allowed: blocks, END alone, words in literals, names and comments.
        {"IF NOT EXISTS (SELECT 1 FROM T)\r\nBEGIN\r\n  INSERT INTO T VALUES (1)\r\nEND\r\n",
         nullptr, 0},
        {"SELECT CASE WHEN n > 1 THEN 1 END FROM T", nullptr, 0},
        {"EXEC('COMMIT')", nullptr, 0},
        {"SELECT [commit], \"rollback\" FROM T -- COMMIT", nullptr, 0},
        {"DECLARE @commit INT; SELECT #rollback.a FROM #rollback", nullptr, 0},
        {"END", nullptr, 0},
        {"CREATE TRIGGER tr ON T AFTER INSERT AS BEGIN SET NOCOUNT ON END", nullptr, 0},
    };
    Comprobar(casos, Dialecto::SqlServer);
}
