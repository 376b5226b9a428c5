#pragma once

#include <QString>

struct Global;
class Pantalla;

// The full nomenclature load with its corrections and special positions:
// operations of the main window that are logic, run on any screen.
class CargaNomenclatura {
public:
    CargaNomenclatura(Global& global, Pantalla& pantalla);

    // Replaces the content of NCM with the records of the file Origen. Errors of
    // the row loop pass on to the caller as ErrorSistema; the others are
    // reported or ignored step by step.
    void GenerarNCMCompleto(const QString& Origen, const QString& Salida);

private:
    Global& m_global;
    Pantalla& m_pantalla;
};
