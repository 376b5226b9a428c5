#include "services/ClassBase.h"

#include "services/BaseSqlite.h"

// Placeholder until the local session is built; replaced by its implementation.
ClassBase::ClassBase(Pantalla& pantalla) : m_pantalla(pantalla) {}
ClassBase::~ClassBase() = default;
