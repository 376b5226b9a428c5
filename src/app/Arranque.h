#pragma once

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
// 1 when the command line holds "-NcmMode=1" anywhere (exact letter case).
int NcmModeDe(const QString& lineaComandos);
// True when the command line holds the word "--por-sentencia".
bool PorSentenciaDe(const QString& lineaComandos);
// The N of "--max-rechazos N" (a whole number from 0); -1 when the command line
// does not hold it, or holds no such number after it.
int MaxRechazosDe(const QString& lineaComandos);
// The folder of the running executable, native separators.
QString CarpetaEjecutable();
// "TARIFFLOAD v.1.3.58 - " and the build note.
QString Titulo();

// Runs the whole sequence in its order and fills the program-wide state.
// Nothing is guarded: any failure passes on to the caller, which reports it as
// unhandled and ends the program.
Campos Iniciar(FabricaObjetos& fabrica, Global& global, const QString& lineaComandos,
               const QString& carpetaPrograma);

// While the main database waits for another process that holds it, the screen
// handles its events (it repaints) and Escape or Ctrl-C give the wait up. The
// screen must outlive the connection's use; EsperarSinPantalla undoes it.
void EsperarConPantalla(Global& global, Pantalla& pantalla);
void EsperarSinPantalla(Global& global);

} // namespace Arranque
