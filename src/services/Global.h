#pragma once

#include "services/Componentes.h"

#include <QString>
#include <QVector>

#include <memory>

class ClassBase;
class Pantalla;

// Program-wide state of tariffload, set once by start-up: the outside
// components, the entity's connection and tag, the program's folder, what the
// command line set, the width list and the one local session. The loads do
// not read it: whoever runs them hands each what it uses (DependenciasCarga).
struct Global {
    int NcmMode = 0;
    // --por-sentencia: the full loads send their statements one by one, each
    // committed on its own, instead of in one transaction per load.
    bool PorSentencia = false;
    // --max-rechazos N: more lines refused than this undo the suffix load; -1
    // when not given (any number is committed).
    int MaxRechazos = -1;
    std::shared_ptr<ISistema> oSistema;
    std::shared_ptr<IManejo> oManejo;
    std::shared_ptr<IBrokerCore> oBroker;
    std::shared_ptr<IConexion> ConexionNCM;
    QString TipoBase; // exactly as the broker returned it
    // The folder of the executable, native separators, no final separator
    // (unless it is the root).
    QString CarpetaPrograma;
    // AnchosNcm: widths of record 1 from the last reading; entry 0 unused.
    QVector<int> AnchosNcm;

    // The loads take their SQL Server statements only for the tag "SQL",
    // blanks around it removed, exact letter case.
    bool EsSqlServer() const;

    // The one shared local database session, created on first use.
    ClassBase& SesionLocal(Pantalla& pantalla);

    Global();
    ~Global();
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

private:
    std::unique_ptr<ClassBase> m_sesionLocal;
};
