#pragma once

#include "services/ArchivoEntrada.h"

#include <QDate>
#include <QString>

#include <memory>

class ClassBase;
class ClassFile;
class TransaccionLocal;
class Pantalla;

// The structured file tool: loads a fixed-width file into a local table of
// estruc_files.mdb by one record of the catalogue (1: ncm, any other: sufidos)
// and writes sufidos back out sorted by SIM and SUFIJO, 14/4/13/135 characters
// left-aligned, Windows-1252, CR LF. Everything it touches is local; it never
// yields to the screen while it works.
class Clfile {
public:
    Clfile(Pantalla& pantalla, QString carpetaPrograma);
    ~Clfile();

    QString Path_Salida() const { return m_pathSalida; }
    void Path_Salida(const QString& valor) { m_pathSalida = valor; }
    // Closes the input stream.
    void Cerrar();
    // Writes the output file from sufidos, on the session InsertStruc opened,
    // all or nothing: the earlier file stays until the new one is complete.
    // Then it confirms an InsertStruc filling left open for it, so the table and
    // the file change together. A null value or one longer than its field stops it with
    // ErrorSistema, and so does an output file that cannot be created or
    // written; the filling is then undone.
    void Escrib();
    // How InsertStruc's filling ends: confirmed at once, or left open for Escrib
    // to confirm with its file (a later InsertStruc or the tool's end undoes it).
    enum class Llenado { Confirmado, HastaEscrib };
    // Replaces the content of the record's local table with the lines of the
    // input file, up to its end or its first empty line; closes the stream.
    // A refused statement is reported by the session and the next line
    // follows; without an open input stream it raises ErrorSistema. A line
    // longer than ten times the record, or a file that changed while it was
    // read, leaves the table as it was (the message shown) and answers false.
    bool InsertStruc(Llenado llenado = Llenado::Confirmado);
    void vEstructura(int vInt) { m_estructura = vInt; }
    void Path_File(const QString& valor) { m_pathFile = valor; }
    QString Path_File() const { return m_pathFile; }
    // Opens Path_File for reading without creating it, after the check the
    // loads make of their files; a failure is shown with its description
    // alone and answers false.
    bool Abrir();
    // True when the open input holds no record: it ends, or its first line is
    // empty, before any line.
    bool SinRegistros();

private:
    ClassBase& Sesion();

    Pantalla& m_pantalla;
    QString m_carpetaPrograma;
    QString m_pathFile;
    QString m_pathSalida;
    int m_estructura = 0;
    std::unique_ptr<ClassBase> m_sesion;
    std::unique_ptr<ClassFile> m_entrada;
    ArchivoEntrada::Revision m_revision;         // of the file Abrir opened
    std::unique_ptr<TransaccionLocal> m_llenado; // InsertStruc's, until Escrib
};

// The sorting run of the hidden "Ordenar Sufijos" frame and of its menu entry.
namespace OrdenarSufijos {

// The output path: the folder as given, followed directly (no separator
// added) by the date as ddmmyyyy and ".txt".
QString RutaSalida(const QString& carpeta, const QDate& fecha);

// Path_File := entrada, Path_Salida := RutaSalida(carpeta, fecha), record 2,
// then Abrir, InsertStruc and Escrib. A file that cannot be opened, or that
// holds no record, ends the run before sufidos is touched (its message is
// shown) and answers false. Errors of the tool pass on.
bool Ejecutar(Clfile& herramienta, Pantalla& pantalla, const QString& entrada,
              const QString& carpeta, const QDate& fecha);

} // namespace OrdenarSufijos

// The reference of the nomenclature change file: a nomenclature file loaded
// into the local table ncm by record 1, as the tool loads sufidos by record 2.
namespace NcmLocal {

// Path_File := entrada, record 1, then Abrir and InsertStruc. A file that
// cannot be opened, or that holds no record, leaves ncm as it was (its message
// is shown) and answers false. Errors of the tool pass on.
bool Cargar(Clfile& herramienta, Pantalla& pantalla, const QString& entrada);

} // namespace NcmLocal
