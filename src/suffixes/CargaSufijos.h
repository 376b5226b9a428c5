#pragma once

#include <QString>

struct Global;
class Pantalla;

// The full suffix load: an operation of the main window that is logic.
class CargaSufijos {
public:
    CargaSufijos(Global& global, Pantalla& pantalla);

    // Replaces the content of SUFIDOS with the records of the file Origen. On
    // SQL Server an insert batch that fails passes on as ErrorSistema. A file
    // that does not exist, or a catalogue without record 2, is refused with a
    // message before SUFIDOS is touched.
    void GenerarSUFCompleto(const QString& Origen, const QString& Salida);

private:
    void Enviar(const QString& sentencia);
    void EnviarIgnorandoError(const QString& sentencia);
    // db/estruc_files.mdb below the program folder.
    QString RutaEstructuras() const;

    Global& m_global;
    Pantalla& m_pantalla;
};
