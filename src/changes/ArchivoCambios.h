#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class ClassBase;
class ClassFile;
class ConjuntoLocal;
class Pantalla;
struct Global;

// The change files: a new nomenclature or suffix file is loaded into a local
// work table of estruc_files.mdb (aux, sufidos_aux), compared with the copy
// the structured file tool keeps there (ncm, sufidos), and the new, deleted
// and modified records are written to "c"/"s" + ddmmyyyy + ".snt" in the
// output folder, with their entry in vorsik_actual.ini there. Everything is
// local: the main database is never used.
class ArchivoCambios {
public:
    using Reloj = std::function<QDate()>;

    // archivo: the window's shared text-file object, used for the input and
    // then for the change file. reloj gives the date of the run and of each
    // record.
    ArchivoCambios(Global& global, Pantalla& pantalla, ClassFile& archivo,
                   Reloj reloj = &QDate::currentDate);

    // Nomenclature (record 1, its first 75 fields, all trimmed).
    void GenerarActualizacion(const QString& Origen, const QString& Salida);
    // Suffixes (record 2, the first field kept as cut).
    void GenerarSufijos(const QString& Origen, const QString& Salida);

    // The records of each section of the last change file written.
    struct Resumen {
        long nuevos = 0;
        long eliminados = 0;
        long modificados = 0;
        // The record file that kept its earlier content although the change
        // file was written; empty when the record went in.
        QString sinRegistrar;
    };
    Resumen UltimoResumen() const { return m_resumen; }

    // The change file's name for a run date: prefix + ddmmyyyy + ".snt".
    static QString NombreArchivo(const QString& prefijo, const QDate& fecha);

private:
    struct Variante;
    struct Corrida;
    void Generar(const Variante& v, const QString& Origen, const QString& Salida);
    // The steps of a run; false when it ended there (its message shown).
    bool Comprobar(Corrida& c);
    bool Llenar(Corrida& c, ClassBase& base);
    bool Estructura(Corrida& c, ClassBase& base, std::unique_ptr<ConjuntoLocal>& estructura);
    bool Escribir(Corrida& c, ClassBase& base);
    void Registrar(Corrida& c, ClassBase& base);
    // The text of one section (see Seccion in the .cpp).
    QString TextoSeccion(Corrida& c, ClassBase& base, const QString& consulta, const QString& marca,
                         bool soloClave, const QString& guardando, long& cuenta);

    Global& m_global;
    Pantalla& m_pantalla;
    ClassFile& m_archivo;
    Reloj m_reloj;
    Resumen m_resumen;
};
