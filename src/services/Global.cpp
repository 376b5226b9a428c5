/*
 * Tests the database tag and builds the local session on first request; later calls ignore their
 * pantalla argument.
 */
#include "services/Global.h"

#include "services/ClassBase.h"
#include "services/Texto.h"

Global::Global() = default;
Global::~Global() = default;

bool Global::EsSqlServer() const { return Texto::Recortar(TipoBase) == QLatin1String("SQL"); }

ClassBase& Global::SesionLocal(Pantalla& pantalla) {
    if (!m_sesionLocal)
        m_sesionLocal = std::make_unique<ClassBase>(pantalla);
    return *m_sesionLocal;
}
