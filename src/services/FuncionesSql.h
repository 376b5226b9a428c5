#pragma once

struct sqlite3;

// The functions of SQL Server and Access that the loads' statements call and
// SQLite lacks: LEFT and RIGHT (as sql_left and sql_right), LEN and GETDATE.
void RegistrarFuncionesSql(sqlite3* base);
