#pragma once

#include "VistaActualizador.h"

#include "services/Componentes.h"
#include "services/Pantalla.h"

#include <QString>
#include <QStringList>

// The run of dbpatch (cmd_Actualizar_Click): every pending script read, cut
// into batches and sent batch by batch, all of them inside one transaction.
// The first failure rolls everything back, puts the failed batch on the
// clipboard and shows the message "¡Atencion!".
class EjecucionScripts {
public:
    EjecucionScripts(IConexionAbierta& oCON, Pantalla& pantalla, VistaActualizador& vista,
                     QString carpetaPrograma);

    // True after the commit; false after a failure was rolled back and shown.
    // Errors before the transaction has begun, and errors of the failure path
    // itself, pass on to the caller; so does FinPrograma, after the rollback.
    bool Ejecutar(const QStringList& scripts);

    // The batch last prepared: the failed one after a failure (empty when none
    // was prepared yet).
    const QString& TextoLote() const { return m_textoLote; }

    static QString TextoFallo(const QString& descripcion, const QString& script, int indice,
                              const QString& lote);

private:
    void EjecutarScript(const QString& nombre);
    void Fallar(const QString& descripcion);

    IConexionAbierta& m_conexion;
    Pantalla& m_pantalla;
    VistaActualizador& m_vista;
    QString m_carpeta;
    QString m_nombreScript;
    qint16 m_indiceLote = 0;
    QString m_textoLote;
};
