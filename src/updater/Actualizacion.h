#pragma once

#include "EjecucionScripts.h"
#include "VistaActualizador.h"

#include "services/Componentes.h"
#include "services/Fabrica.h"
#include "services/Pantalla.h"

#include <QString>
#include <QStringList>

#include <memory>

// The state and work of dbpatch without its window: start-up (the broker, the
// refusal of an Access database, the connection, the pending scripts) and the
// run. The window and the console each give it their screen and view.
class Actualizacion {
public:
    Actualizacion(FabricaObjetos& fabrica, Pantalla& pantalla, VistaActualizador& vista,
                  QString carpetaPrograma);

    // Start-up, in its fixed order. False when the program must end at once
    // (the database is Access). Raises what it meets: start-up catches nothing
    // (a main database that is busy or out of reach is the broker's
    // BaseNoDisponible).
    enum class Modo {
        Ejecutar,
        // --comprobar: the broker's file read for the database's kind only, no
        // connection, no timer; Comprobar in place of the run.
        Comprobar,
    };
    bool Arrancar(const QString& lineaComandos, Modo modo = Modo::Ejecutar);

    // The dry run: every pending script read and cut, listed with its batches,
    // and every refusal or failure the run would meet, shown through the view.
    // Nothing is sent anywhere. Confirmado when the run would start,
    // NoAplicado otherwise.
    int Comprobar();

    // cmd_Actualizar_Click: the exit status (EstadoSalida); every message has
    // been shown.
    int Ejecutar();

    const QStringList& Pendientes() const { return m_pendientes; }
    // The batch last prepared by the run (the failed one after a failure).
    QString TextoLote() const;

private:
    // The pending scripts into the view, and the command line.
    void Listar(const QString& lineaComandos);

    FabricaObjetos& m_fabrica;
    Pantalla& m_pantalla;
    VistaActualizador& m_vista;
    QString m_carpeta;
    std::shared_ptr<IBrokerCore> m_DAM;
    std::shared_ptr<IConexion> m_conexionNCM; // keeps oCON alive
    IConexionAbierta* oCON = nullptr;
    // The tag's kind of database, as the loads read it: SQL is SQL Server.
    EjecucionScripts::Dialecto m_dialecto = EjecucionScripts::Dialecto::Sqlite;
    QStringList m_pendientes;
    // Entries named *.sql that are no script: they refuse the run.
    QStringList m_noScripts;
    std::unique_ptr<EjecucionScripts> m_ejecucion;
};
