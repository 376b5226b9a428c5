#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A file written all or nothing. The bytes go to a temporary file in the final
// file's folder; Confirmar flushes and syncs it, puts it in place of the final
// name with one rename and syncs the folder. Any other end (the object
// destroyed without Confirmar: an error, an exception, Ctrl-C or SIGTERM ending
// the run) removes the temporary file and leaves the earlier file as it was.
//
// Where the file system allows it the temporary file has no name until
// Confirmar, so not even a kill leaves it behind. A named one is
// "<name>.parcial-<pid>-<6 letters or digits>" next to the final file; one
// left by a process that no longer runs (a kill in the instant between naming
// and renaming, or a file system without unnamed files) is removed by the next
// writer of the same name.
class ArchivoSalida {
public:
    enum class Temporal { SinNombreSiSePuede, ConNombre };

    explicit ArchivoSalida(QString ruta, Temporal temporal = Temporal::SinNombreSiSePuede);
    ~ArchivoSalida();
    ArchivoSalida(const ArchivoSalida&) = delete;
    ArchivoSalida& operator=(const ArchivoSalida&) = delete;

    // Creates the temporary file (and removes the stale ones of the same name).
    // False when the folder cannot take it, or the final name is a folder or a
    // file that may not be written: Error() says why.
    bool Abrir();
    bool Abierto() const { return m_fd >= 0; }
    // False when the bytes could not be written (a full disk): the file is then
    // only good for discarding.
    bool Escribir(QByteArrayView bytes);
    // Puts the complete file in place of the final name. False when it could
    // not (the earlier file stays and the temporary file is removed).
    bool Confirmar();
    // Puts the complete file at the final name only while no file holds it (a
    // file another process put there meanwhile stays): false with EEXIST then.
    bool ConfirmarSinReemplazar();
    // Removes the temporary file; the earlier file stays. Never fails.
    void Descartar() noexcept;

    // The final path.
    const QString& Ruta() const { return m_ruta; }
    // The system's description of the last failure ("No space left on device").
    QString Error() const;
    // The last failure was a refused permission or a read-only file system.
    bool PermisoDenegado() const;

    // The process id of a temporary file of this class for the final file
    // nombreFinal (names without folder); 0 for any other name.
    static qint64 PidDeTemporal(const QString& nombre, const QString& nombreFinal);
    // Removes the named temporary files of the final path ruta whose process
    // no longer runs.
    static void LimpiarRestos(const QString& ruta);

private:
    bool Fallar(int codigo);
    bool Vaciar();
    bool CrearConNombre();
    bool Nombrar();
    bool Enlazar(const QByteArray& nativo);
    bool Poner(bool reemplazar);

    QString m_ruta;     // as given
    QString m_destino;  // the file the rename replaces (a link's target)
    QString m_temporal; // the named temporary file; empty while it has no name
    Temporal m_modo;
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_pendiente;
};
