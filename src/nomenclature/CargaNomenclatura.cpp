#include "nomenclature/CargaNomenclatura.h"

// Placeholder until the load is built.
CargaNomenclatura::CargaNomenclatura(Global& global, Pantalla& pantalla)
    : m_global(global), m_pantalla(pantalla) {}

void CargaNomenclatura::GenerarNCMCompleto(const QString&, const QString&) {}
