#pragma once

#include <QString>

struct Global;
class Pantalla;

// The full suffix load: an operation of the main window that is logic.
class CargaSufijos {
public:
    CargaSufijos(Global& global, Pantalla& pantalla);

    // Replaces the content of SUFIDOS with the records of the file Origen. On
    // SQL Server an insert batch that fails passes on as ErrorSistema.
    void GenerarSUFCompleto(const QString& Origen, const QString& Salida);

private:
    Global& m_global;
    Pantalla& m_pantalla;
};
