#pragma once

#include "services/AjustesCarga.h"

#include <QString>
#include <QStringList>

class FabricaObjetos;
class Pantalla;
struct Global;

// Start-up of tariffload, done while the main window loads (or before the
// console run starts): the command line, the outside components, the broker
// pointed at its file, the connection and the tag of the entity "NCM", and
// what the window shows of them.
namespace Arranque {

// What start-up writes into the main window.
struct Campos {
    QString Titulo; // window title
    QString DbType; // caption of Lbl_DbType
    QString TxtNCM; // default nomenclature file
    QString TxtSuf; // default suffix file
};

// The whole command line: the arguments after the program's name joined by
// single spaces.
QString LineaComandos(const QStringList& argumentos);
// The folder of the running executable, native separators.
QString CarpetaEjecutable();
// "TARIFFLOAD v.1.3.58 - " and the build note.
QString Titulo();

// Runs the whole sequence in its order and fills the program-wide state with
// what the command line set (read once, by the option parser). Nothing is
// guarded: any failure passes on to the caller, which reports it as unhandled
// and ends the program.
Campos Iniciar(FabricaObjetos& fabrica, Global& global, const AjustesCarga& ajustes,
               const QString& carpetaPrograma);
// The same with the command line given as one text (OpcionesTariffload::Ajustes).
Campos Iniciar(FabricaObjetos& fabrica, Global& global, const QString& lineaComandos,
               const QString& carpetaPrograma);

// While the main database waits for another process that holds it, the screen
// handles its events (it repaints) and Escape or Ctrl-C give the wait up. The
// screen must outlive the connection's use; EsperarSinPantalla undoes it.
void EsperarConPantalla(Global& global, Pantalla& pantalla);
void EsperarSinPantalla(Global& global);

} // namespace Arranque
