#pragma once

#include "SentenciasDeTransaccion.h"
#include "VistaActualizador.h"

#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/Pantalla.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The run of dbpatch (cmd_Actualizar_Click): every pending script read, cut
// into batches and sent batch by batch, all of them inside one transaction.
// The first failure rolls everything back, puts the failed batch on the
// clipboard and shows the message "¡Atencion!".
//
// Before the transaction begins every batch is searched for statements that
// end or start a transaction; a run with any is refused and nothing runs.
// After every batch the transaction must still be open: when it is not, the
// run stops there and says what may have stayed in the database.
class EjecucionScripts {
public:
    using Dialecto = SentenciasDeTransaccion::Dialecto;

    EjecucionScripts(IConexionAbierta& oCON, Pantalla& pantalla, VistaActualizador& vista,
                     QString carpetaPrograma, Dialecto dialecto = Dialecto::Sqlite);

    // True after the commit; false after a refusal, or a failure rolled back
    // and shown. Errors before the transaction has begun, and errors of the
    // failure path itself, pass on to the caller; so does FinPrograma, after
    // the rollback.
    bool Ejecutar(const QStringList& scripts);

    // The batch last prepared: the failed one after a failure (empty when none
    // was prepared yet).
    const QString& TextoLote() const { return m_textoLote; }

    // The failure message: the heading, then the batch.
    static QString EncabezadoFallo(const QString& descripcion, const QString& script, int indice);
    static QString TextoFallo(const QString& descripcion, const QString& script, int indice,
                              const QString& lote);

private:
    struct Script {
        QString nombre;
        QStringList lotes;
        int lineasSinEjecutar = 0;
        bool sinSeparador = false;
        std::optional<ErrorSistema> error; // raised when its turn comes
    };

    QVector<Script> Leer(const QStringList& nombres) const;
    // The refusal message, or empty text when no batch ends or starts a
    // transaction.
    QString Rehusar(const QVector<Script>& scripts) const;
    void EjecutarScript(const Script& script);
    void Fallar(const QString& descripcion);
    void TransaccionCerrada(const QVector<Script>& scripts, int posicion);

    IConexionAbierta& m_conexion;
    Pantalla& m_pantalla;
    VistaActualizador& m_vista;
    QString m_carpeta;
    Dialecto m_dialecto;
    QString m_nombreScript;
    qint16 m_indiceLote = 0;
    QString m_textoLote;
};
