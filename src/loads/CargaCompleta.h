#pragma once

#include "services/AjustesCarga.h"
#include "services/ArchivoEntrada.h"
#include "services/Pantalla.h"
#include "services/ResultadoCarga.h"
#include "structures/FilasDeArchivo.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class ClassBase;
class ClassFile;
class ErrorSistema;
class IBrokerCore;
class IConexion;
class IManejo;
class TransaccionCarga;
struct Global;

// What a full load uses, handed to it by whoever runs it.
struct DependenciasCarga {
    IConexion* conexion; // the entity's connection; null when start-up got none
    IBrokerCore* broker; // the dialect's date literals; may be null
    IManejo* manejo;     // the file-utility component; may be null
    ClassBase& sesion;   // the program's one local database session
    Pantalla& pantalla;
    AjustesCarga ajustes;
    QString carpetaPrograma;
    bool sqlServer;          // the SQL Server variant of the statements
    QVector<int>& anchosNcm; // where the widths of record 1 are kept (entry 0 unused)

    // From the program's state (its local session created on first use).
    static DependenciasCarga De(Global& global, Pantalla& pantalla);
};

// The skeleton of a full load, written once: the checks before the first
// change (input file, catalogue, line widths), the load's transaction, the row
// loop with its progress and yields, the regime of each step, and the end. A
// load is a description and the steps that are its own (Pasos).
class CargaCompleta {
public:
    struct Descripcion {
        QString tabla;    // "NCM": the table the messages name
        QString archivo;  // "nomenclatura": "No se encuentra el archivo de nomenclatura"
        QString carga;    // "de la nomenclatura": "no sirve para la carga de la nomenclatura"
        QString apertura; // the first step's caption
        int registro = 0; // of the structure catalogue
        int campos = 0;   // the fields its insert names
        QString insercion;
        int lineasPorLote = 0; // SQL Server's batches
        // Access: a refused row is counted (up to the limit of the settings)
        // and the next line follows; otherwise the refusal passes on.
        bool rechazosContados = false;
        // Every end after the input file opened closes it, sets the arrow and
        // closes the local session; otherwise only a refusal sets the arrow.
        bool cerrarAlTerminar = false;
        Pantalla::Icono iconoLineaLarga = Pantalla::Icono::Exclamacion;
        // Not empty: a statement error before or after the rows is reported
        // with this procedure and the number of the failing statement (Linea),
        // and ends the load; empty: it passes on.
        QString procedimiento;
    };

    // The steps of a load, called in this order.
    class Pasos {
    public:
        virtual ~Pasos() = default;
        // After the input file opened: the steps up to the catalogue.
        virtual void AntesDelCatalogo(CargaCompleta& carga) = 0;
        // The widths of the record (entry 0 unused). Estructuras::CatalogoInvalido
        // refuses the load with its text; Rechazar may too.
        virtual QVector<int> Anchos(CargaCompleta& carga) = 0;
        // The checks passed; nothing is changed yet.
        virtual void AntesDeCambiar(CargaCompleta& carga) = 0;
        // From the first change, in the load's transaction, to the rows.
        virtual void Preparar(CargaCompleta& carga) = 0;
        // How a line becomes its row.
        virtual FilasDeArchivo::Corte Corte(const QVector<int>& anchos) = 0;
        // What the first line shows.
        virtual void PrimeraFila(const FilasDeArchivo::Fila& fila, bool enUtf8) {
            Q_UNUSED(fila);
            Q_UNUSED(enUtf8);
        }
        // Right after the rows.
        virtual void TrasFilas(CargaCompleta& carga, qint64 lineas) {
            Q_UNUSED(carga);
            Q_UNUSED(lineas);
        }
        // The rows are those of the file that was checked: the last steps, the
        // commit (Confirmar) and the note of the lines not read (AvisarSinLeer).
        virtual void Completar(CargaCompleta& carga, qint64 lineas) = 0;
    };

    CargaCompleta(Descripcion descripcion, const DependenciasCarga& dependencias, Pasos& pasos);
    ~CargaCompleta();
    CargaCompleta(const CargaCompleta&) = delete;
    CargaCompleta& operator=(const CargaCompleta&) = delete;

    // Replaces the content of the table with the records of the file. Errors
    // of the row loop pass on as ErrorSistema (Access with rechazosContados:
    // each refused line is counted instead). Returns what the load did.
    ResultadoCarga Ejecutar(const QString& origen);

    // For the steps.
    const DependenciasCarga& Dependencias() const { return m_deps; }
    Pantalla& P() const { return m_deps.pantalla; }
    const QString& Origen() const { return m_origen; }
    const ArchivoEntrada::Revision& Entrada() const { return m_entrada; }
    ClassFile& Archivo() const { return *m_archivo; }
    ResultadoCarga& Resultado() { return m_resultado; }
    // The load's transaction, from the first change; before it the entity's
    // connection (a missing one raises ErrorSistema).
    IConexion& Conexion() const;
    TransaccionCarga& Transaccion() const { return *m_transaccion; }
    // The number of the statement that runs, for a reported error.
    void Linea(int numero) { m_linea = numero; }
    // Access with rechazosContados: more lines refused than the settings allow.
    bool Excedido() const { return m_excedido; }

    // Ends the load before its first change: the text (none: the reason was
    // shown already) and what became of the table, then the end.
    [[noreturn]] void Rechazar(const QString& texto, Pantalla::Icono icono);
    // "No se puede cargar el archivo de ...: problema."
    QString TextoRechazo(const QString& problema) const;
    // Undoes what is still open; the outcome says what stays.
    void Revertir();
    // Commits: the file's rows that stay in the table.
    void Confirmar(qint64 filas);
    // The lines after the empty line that ended the reading.
    void AvisarSinLeer();
    // The arrow, the input file and the local session, as the load ends.
    void Terminar(bool rechazo);

    // Sets Sql and runs it; a failure raises ErrorSistema.
    static void Enviar(IConexion& conexion, const QString& sql);
    // Errors ignored: true when the statement ran.
    static bool EnviarIgnorando(IConexion& conexion, const QString& sql);
    // "Error N (description) in procedure P of Formulario FrmPrincipal" and
    // what follows it.
    static void InformarError(Pantalla& pantalla, const ErrorSistema& error,
                              const QString& procedimiento, const QString& agregado = QString());

private:
    struct Rechazada {};
    // Under the description's regime: false when a reported error ended the load.
    bool Informando(const std::function<void()>& pasos);
    void Comprobar();
    void Iniciar();
    qint64 Filas();
    // False when the file changed while it was read.
    bool SinCambios();

    Descripcion m_d;
    DependenciasCarga m_deps;
    Pasos& m_pasos;
    QString m_origen;
    ResultadoCarga m_resultado;
    ArchivoEntrada::Revision m_entrada;
    std::unique_ptr<TransaccionCarga> m_transaccion;
    std::unique_ptr<ClassFile> m_archivo;
    bool m_archivoAbierto = false;
    QVector<int> m_anchos;
    int m_linea = 0;
    bool m_excedido = false;
};
