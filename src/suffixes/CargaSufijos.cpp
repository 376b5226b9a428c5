#include "suffixes/CargaSufijos.h"

// Placeholder until the load is built.
CargaSufijos::CargaSufijos(Global& global, Pantalla& pantalla)
    : m_global(global), m_pantalla(pantalla) {}

void CargaSufijos::GenerarSUFCompleto(const QString&, const QString&) {}
