#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary program folder built like an installation: the programs, the
// plugins of components/, db/estruc_files.mdb, empty datos/ and datosP/; and a
// program-files folder beside it with Kelvane/LinkBrokerSetup.ini pointing at an
// embedded main database created from sql/sqlite/main-schema.sql.
struct Global;

class CarpetaPrueba {
public:
    // copiarProgramas: also copy tariffload (with its window module) and dbpatch
    // (for runs of the programs).
    explicit CarpetaPrueba(bool copiarProgramas = false);

    bool Valida() const { return m_dir.isValid(); }
    // The program folder (native separators, no final separator).
    QString Programa() const;
    // The program-files folder (what ProgramFiles points at).
    QString ProgramFiles() const;
    QString Kelvane() const;
    QString Ruta(const QString& relativa) const; // below the program folder

    // Creates <ProgramFiles>/Kelvane/<base> from main-schema.sql (once) and
    // returns its path.
    QString CrearBasePrincipal(const QString& base = QStringLiteral("ncm.db"));
    // Writes the broker's file; nombre lets a test use another letter case.
    void EscribirBroker(const QString& tipo = QStringLiteral("SQLITE"),
                        const QString& base = QStringLiteral("ncm.db"),
                        const QString& nombre = QStringLiteral("LinkBrokerSetup.ini"),
                        const QString& extra = QString());
    // Points a program state at this folder the way start-up does: the real
    // broker from the folder's components, its tag for NCM, the program folder;
    // and, when conexionReal, the broker's connection to the main database.
    void Conectar(Global& global, bool conexionReal = true) const;
    // Runs SQL on the main database (setup and checks of the tests).
    void EjecutarEnBase(const QString& sql, const QString& base = QStringLiteral("ncm.db"));
    // Rows of a query on the main database, each as its columns joined by "|".
    QStringList Consultar(const QString& sql, const QString& base = QStringLiteral("ncm.db"));
    // Whether another process holds the main database's write lock now, asked
    // without waiting and without changing the file's journal. A moment when
    // the file cannot even be read (another connection opening or closing it)
    // answers false, so that a loop waiting for the lock asks again.
    bool EscrituraTomada(const QString& base = QStringLiteral("ncm.db")) const;
    // Writes bytes to a file below the program folder.
    void EscribirArchivo(const QString& relativa, const QByteArray& bytes);

    // Runs a program of the folder with ProgramFiles set to ProgramFiles().
    struct Resultado {
        int estado = -1;
        QString salida;
        QString errores;
    };
    Resultado Ejecutar(const QString& programa, const QStringList& argumentos,
                       int esperaMs = 120000) const;
    // The environment of those runs, for a test that drives the process itself.
    QProcessEnvironment Entorno() const;
    // The per-user configuration folder of those runs (XDG_CONFIG_HOME).
    QString Configuracion() const;

private:
    QTemporaryDir m_dir;
};

// Path of a file of the source tree.
QString RutaFuente(const QString& relativa);

// SIGINT and SIGTERM held blocked in the child from before its exec, so that a
// Ctrl-C or a SIGTERM sent early waits for the program's own handler instead of
// killing it.
void RetenerCtrlCHastaElManejador(QProcess& proceso);
