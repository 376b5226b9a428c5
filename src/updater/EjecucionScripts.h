#pragma once

#include "RevisionScripts.h"
#include "SentenciasDeTransaccion.h"
#include "VistaActualizador.h"

#include "services/Componentes.h"
#include "services/ErrorSistema.h"
#include "services/EstadoSalida.h"
#include "services/Pantalla.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The run of dbpatch (cmd_Actualizar_Click): every pending script read, cut
// into batches and sent batch by batch, all of them inside one transaction.
// The first failure rolls everything back, puts the failed batch on the
// clipboard and shows the message "¡Atencion!".
//
// Before the transaction begins every script is checked: text that cannot be
// decoded, text after the last separator line that would not run, statements
// that end or start a transaction, a separator line inside a block comment
// refuse the run, and nothing runs. Ctrl-C or SIGTERM stops the batch under
// way: the run is rolled back and ends as asked.
// After every batch the transaction must still be open: when it is not, the
// run stops there and says what may have stayed in the database.
class EjecucionScripts {
public:
    using Dialecto = SentenciasDeTransaccion::Dialecto;

    EjecucionScripts(IConexionAbierta& oCON, Pantalla& pantalla, VistaActualizador& vista,
                     QString carpetaPrograma, Dialecto dialecto = Dialecto::Sqlite);

    // The exit status (EstadoSalida): Terminado after the commit;
    // NoControlado after a refusal, or a failure rolled back and shown;
    // BaseNoDisponible when another process held the database. Other errors
    // before the transaction has begun, and errors of the failure path itself,
    // pass on to the caller; so does FinPrograma, after the rollback.
    // noScripts: the entries named *.sql that are no script, which refuse the
    // run (ListarScriptsPendientes).
    int Ejecutar(const QStringList& scripts, const QStringList& noScripts = {});

    // The batch last prepared: the failed one after a failure (empty when none
    // was prepared yet).
    const QString& TextoLote() const { return m_textoLote; }

    // What the failure message says after the error's description: "
    // Actualización Cancelada. Script: " and the name, " - Linea: " and the
    // batch index. The batch follows it.
    static QString DondeFallo(const QString& script, int indice);

private:
    using Script = RevisionScripts::Leido;

    // -1 when the transaction has begun, the exit status otherwise.
    int Iniciar();
    // Returns the batches it ran.
    int EjecutarScript(const Script& script);
    // After the commit: the scripts that held no batch, named apart (the
    // console says it on standard error; the status stays 0).
    void AvisarSinLotes(const QVector<Script>& scripts);
    // The description of a commit that failed.
    static QString NoConfirmada(const ErrorSistema& error);
    // The exit status of the failure.
    int Fallar(const QString& descripcion, bool bloqueo = false);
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
