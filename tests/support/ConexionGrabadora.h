#pragma once

#include "services/Componentes.h"
#include "services/ErrorSistema.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// The connection of a main database that cannot run here (SQL Server): keeps
// every statement sent and every query asked, in order, and can be told to fail
// the n-th statement or a statement that contains a text.
class ConexionGrabadora : public IConexion, public IConexionAbierta {
public:
    struct Filas {
        QStringList columnas;
        QVector<QVector<QVariant>> filas;
    };

    void setSql(const QString& sql) override { m_sql = sql; }
    QString Sql() const override { return m_sql; }
    void Ejecutar() override;
    bool crearrs(std::unique_ptr<IConjuntoRegistros>& rs) override;
    IConexionAbierta& GetAssemblyConnection() override { return *this; }

    void IniciarTransaccion() override;
    void ConfirmarTransaccion() override;
    void RevertirTransaccion() override;
    bool EnTransaccion() const override { return m_enTransaccion; }
    void EjecutarTexto(const QString& texto) override;

    // Every statement passed to Ejecutar / EjecutarTexto, failed ones included.
    const QStringList& Sentencias() const { return m_sentencias; }
    // Queries of crearrs, in order.
    const QStringList& Consultas() const { return m_consultas; }
    // Statements, queries ("?" + text) and transaction calls (BEGIN, COMMIT,
    // ROLLBACK; "ROLLBACK (motor)" when the engine ended it), in order.
    const QStringList& Registro() const { return m_registro; }

    // The n-th statement (1-based, counting every Ejecutar) raises the error.
    void FallarEnSentencia(int n, long numero = 2627,
                           QString descripcion = QStringLiteral("Violation of constraint"));
    // Every statement containing the text (case-sensitive) raises the error.
    void FallarSiContiene(const QString& texto, long numero = 208,
                          QString descripcion = QStringLiteral("Invalid object name"));
    // Every statement containing the text fails and the engine rolls the open
    // transaction back by itself, as SQL Server does after a deadlock.
    void RevertirSiContiene(const QString& texto, long numero = 1205,
                            QString descripcion = QStringLiteral("Transaction was deadlocked"));
    // IniciarTransaccion raises the error (a lock held by another session).
    void FallarAlIniciar(long numero = 1222,
                         QString descripcion = QStringLiteral("Lock request time out period "
                                                              "exceeded."));
    // ConfirmarTransaccion raises the error and leaves the transaction open
    // (the log is full); the registry shows "COMMIT (falla)".
    void FallarAlConfirmar(long numero = 9002,
                           QString descripcion = QStringLiteral("The transaction log for "
                                                                "database 'tarifas' is full"));
    // A query containing the text answers these rows (none: crearrs false).
    void ResponderConsulta(const QString& contiene, Filas filas);
    // A query containing the text raises an error.
    void FallarConsulta(const QString& contiene, long numero = 208,
                        QString descripcion = QStringLiteral("Invalid object name"));
    // A statement containing the text ends the transaction without failing, as
    // a COMMIT sent by the server itself (dynamic SQL) would.
    void TerminarTransaccionSiContiene(const QString& texto) { m_terminaTransaccion << texto; }
    void Limpiar();

private:
    struct Regla {
        int enSentencia = 0;
        QString contiene;
        long numero = 0;
        QString descripcion;
        bool revierte = false;
    };
    void Enviar(const QString& texto);

    QString m_sql;
    QStringList m_sentencias;
    QStringList m_consultas;
    QStringList m_registro;
    QVector<Regla> m_reglas;
    QVector<QPair<QString, Filas>> m_respuestas;
    QVector<Regla> m_fallosConsulta;
    bool m_enTransaccion = false;
    QStringList m_terminaTransaccion;
    bool m_fallarAlIniciar = false;
    Regla m_falloInicio;
    bool m_fallarAlConfirmar = false;
    Regla m_falloConfirmacion;
};
