#pragma once

#include <QString>

#include <optional>

// Finds, in a batch, a statement that would end or start a transaction: it
// would commit or undo part of the run's own transaction behind its back.
// Literals, quoted names and comments are never looked into.
//
// SQLite: a statement that begins with BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT
// or RELEASE, the statements cut where the engine's own parser cuts them (so a
// CREATE TRIGGER … BEGIN … END; is one statement, and END inside CASE … END
// begins nothing). SQL Server: COMMIT, ROLLBACK, BEGIN TRAN[SACTION],
// BEGIN DISTRIBUTED, SAVE TRAN[SACTION] anywhere; other BEGIN … END blocks are
// allowed. SQLite also: a PRAGMA foreign_keys that turns the keys on (a no-op
// inside the run's transaction), found with sinEfecto.
namespace SentenciasDeTransaccion {

enum class Dialecto { Sqlite, SqlServer };

struct Hallazgo {
    QString sentencia; // its words as written, "COMMIT" or "begin tran"
    int linea = 0;     // line within the batch, from 1
    // SQLite: PRAGMA foreign_keys = ON, which inside a transaction does
    // nothing: the keys the script means to enforce would not be.
    bool sinEfecto = false;
};

// The first such statement of the batch.
std::optional<Hallazgo> Buscar(const QString& lote, Dialecto dialecto);

} // namespace SentenciasDeTransaccion
